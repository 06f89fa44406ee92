#pragma once

#include <cstddef>
#include <string>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The subject name that subject 66's records carry in their tags.
inline constexpr const char* PYTHON66_SUBJECT_NAME = "二级Python语言程序设计";

/// The built-in default of the two subject-66 sections (`DEFAULT_CATALOG` of this module): `python_home` with
/// its four feature groups and `python_question_bank` with its two chapters and ten knowledge points. Parsed
/// once; callers receive a copy.
Value python66_default_catalog();

/// A deep copy of `catalog` whose `python_home` and `python_question_bank` are replaced by their runtime forms.
/// Missing members are defaulted, never an error; every other top-level member is kept.
Value normalize_python66_catalog(const Value& catalog);

/// The growing chapter and knowledge-point lists that choice records join while a bank is normalised.
struct ChoiceBankContext {
    Value chapters = Value::list();
    Value knowledge_points = Value::list();
    std::string subject_name;
};

/// One catalogue choice record of subject 65 or 66 at raw position `position` (from 1), or null when the raw
/// entry is dropped (not a mapping, or neither title nor question image). New knowledge points join `context`.
Value normalize_catalog_choice(const Value& raw, std::size_t position, ChoiceBankContext& context);

} // namespace zedo::subjects
