#pragma once

#include "base/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::subjects {

// The text functions that give the keys of a Python question's scoring points their meaning. They run nothing,
// write nothing and never change their arguments. Configuration faults raise base::PatternError (the same kind an
// invalid pattern raises), so that one handler in the scorer reports both as a pattern fault of the condition.

/// A rule value turned into text the way the rule files' own language prints it: texts as they are, integers in
/// decimal, floats in their shortest round-trip form ("2.0"), true/false as "True"/"False", null as "None",
/// lists and maps in their printed form.
std::string scoring_text(const base::Value& value);

/// The map entry `key` of `options` when `options` is a map holding it with a non-null value, else nullptr.
const base::Value* scoring_option(const base::Value* options, std::string_view key);

/// Compares an expected text with an actual text under a point's (or output-file rule's) options: an optional
/// `capture_regex` first narrows the actual text to its group 1; "regex" searches the expected pattern with "."
/// matching line breaks; otherwise case folding (`case_sensitive` exactly false), blank removal
/// (`ignore_all_blanks` exactly true), `ignored_characters` and `ignored_words` apply, then "equals" compares for
/// equality and every other match type for containment. Malformed options give false; invalid patterns raise
/// base::PatternError.
bool matches_scoring_text(std::string_view expected, std::string_view actual, std::string_view match_type = "contains",
                          const base::Value* options = nullptr);

/// The part of a student's source that a source check compares: full-line comments and ASCII spaces removed on
/// request, then at most one selector (`source_find_text`, `source_region_selector`, `source_row_selector`,
/// `source_capture_regex`) applied. Raises base::PatternError with the fault's message.
std::string source_text_for_scoring(std::string_view content, const base::Value* options);

/// A property of a file's text selected by a `file_text_query` ("whole_text", "all", "text_equals",
/// "literal_find", "line", "line_count_at_most", "first_line", "distinct_literals"). Raises base::PatternError for
/// a malformed query or a missing line.
std::string file_text_for_scoring(std::string_view content, const base::Value* query);

/// Answers a retained-output query over the standard output of an earlier run: "True" or "False" per group,
/// joined by "|". Raises base::PatternError for a malformed query.
std::string cached_output_find_value(std::string_view stdout_text, const base::Value* rule);

/// The output a run condition compares: standard output followed by standard error, or standard output alone
/// under `output_stream` "stdout" (without line breaks under `join_stdout_lines`). Raises base::PatternError for
/// a configuration the point may not have.
std::string runtime_output_for_scoring(const base::Value& point, std::string_view stdout_text,
                                       std::string_view stderr_text);

/// The key a scorer sets on its own copy of a point that is checked by a question-specific output check; the
/// output-stream rules refuse to combine with it.
inline constexpr std::string_view kTopTenCheckKey = "__top_ten_check";

/// The branch scores of a point under `alternative_score_mode` "max" (nothing without that key): each branch's
/// `score`, else the point's, in branch order; one entry when `branches` is not a non-empty list. Raises
/// base::ValueError for an unknown mode, malformed branches, an invalid score or a branch above the point.
std::optional<std::vector<base::Value>> resolve_alternative_scores(const base::Value& point,
                                                                   const base::Value& branches);

/// A number given as a number (never a boolean); nothing for any other value.
std::optional<double> scoring_number(const base::Value& value);

} // namespace zedo::subjects
