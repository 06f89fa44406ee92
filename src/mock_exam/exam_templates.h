#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// Server templates of a subject's mock exam: the built-in table of each exam subject's full question bank, the
// strict check of a template against it, its merge into a configuration, and configurations rebuilt from a
// frozen paper so that a started exam keeps the shape it was drawn with.
namespace zedo::mock_exam {

using base::Value;

class ExamTemplateClient;

/// A copy of the built-in table: `schema_version` 1 and the twenty `subjects` rows.
Value template_catalog();

/// A copy of the row of the code; base::ValueError "未找到当前科目的模拟考试模板" for an unknown code.
Value subject_template(std::string_view subject_code);

/// The row's section titles in order.
std::vector<std::string> full_bank_titles(std::string_view subject_code);

/// A copy of a valid server template of the subject; base::ValueError with the first rule it breaks.
Value validate_template(const Value& profile, std::string_view subject_code);

/// A new configuration with a valid template merged in: titles, counts, points, length and `_template_revision`.
/// The input is not changed. Throws base::ValueError for an invalid template or a configuration whose sections
/// do not match the subject's row.
Value apply_template(const Value& config, const Value& profile, std::string_view subject_code);

/// A shallow copy of the configuration with the paper's `sections`, `duration_minutes` and `total_score` and
/// its `template_revision` (0 when absent) as `_template_revision`. A paper that is no non-empty map leaves the
/// copy unchanged; a paper of another subject or without those fields throws base::ValueError.
Value config_from_frozen_paper(const Value& config, const Value& paper, std::string_view subject_code);

/// The minimal configuration for continuing a saved paper without the live catalogue: the paper must pass the
/// check of its kind (see exam_kinds.h: the Python check for 66, the Office check for 14 and 15, "考试存档试卷不完整"),
/// which may add the kind's keys; other codes, and a kind without a check, are refused with "当前科目尚未实现考试恢复".
/// Throws base::ValueError.
Value resume_config(const Value& paper, std::string_view subject_code);

/// The configuration with the fresh or cached template merged in, or an unchanged copy when the exam is off,
/// the subject takes no templates, no template is available or anything fails. `client` null uses a default
/// client. Throws only for a code the built-in table does not know.
Value resolve_template(const Value& config, std::string_view subject_code, const ExamTemplateClient* client = nullptr);

} // namespace zedo::mock_exam
