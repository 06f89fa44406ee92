#pragma once

#include "base/value.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zedo::subjects {

/// The merged view of a question record: a copy of its map `payload` (when it has one) with the record's own
/// top-level keys laid over it. A record that is not a map gives an empty map.
base::Value question_view(const base::Value& question);

/// The first non-empty of the view's keys (absent, null, empty text and zero fall through), as trimmed text.
std::string first_non_empty_text(const base::Value& view, std::initializer_list<std::string_view> keys);

/// A rules folder name for a question identity: letters, digits, "-", "_" and "." kept, anything else written
/// as "_", leading and trailing "." and "_" removed, "question" when nothing is left.
std::string safe_question_folder(std::string_view identity);

/// The rules file of a question under `content_root`: `assets/scoring/python_2`, the scope folder (when the
/// question names a scope and the file exists there), the question's folder and `scoring.json`. The file need
/// not exist.
std::filesystem::path scoring_file_for_question(const base::Value& question, const std::filesystem::path& content_root);

/// The question's scoring configuration as an independent copy: its embedded `scoring_config` (when not null),
/// else the rules file parsed as UTF-8 JSON. Checks that `points` is a non-empty list of maps with valid scores
/// adding up to more than 0 and valid branch scores. Raises base::ValueError with the fault's message.
base::Value load_scoring_config(const base::Value& question, const std::filesystem::path& content_root);

/// The practice page's lookup: the identity is `internal_id` alone, the scope comes from the type "简单应用题",
/// "基本操作题", "综合应用题" or the tags' category, and the file is looked up under `rules_root` (the page's
/// `assets/scoring/python_2`).
std::filesystem::path practice_scoring_file_for_question(const base::Value& question,
                                                         const std::filesystem::path& rules_root);

/// The practice page's loading: nothing for a missing file; the parsed configuration otherwise, without
/// structural checks. Raises base::ValueError "评分配置文件无法读取：<path>\n\n<reason>" for a file that cannot
/// be read or parsed (the page shows it in its error box).
std::optional<base::Value> load_practice_scoring_config(const std::filesystem::path& file);

/// A point's `score` (or any score value) as a finite number that is not negative, reading numeric text too;
/// nothing otherwise.
std::optional<double> point_score_number(const base::Value* score);

} // namespace zedo::subjects
