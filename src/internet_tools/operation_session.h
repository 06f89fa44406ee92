#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

/// What the practice pages and the mock exam use of the two simple operation sessions (file operations and
/// internet questions). Each session serves one question record and owns its candidate folder.
class OperationQuestionSession {
public:
    virtual ~OperationQuestionSession() = default;

    /// The folder the student works in; it may not exist before the first extraction.
    virtual const std::filesystem::path& candidate_folder() const = 0;
    /// Rebuilds the question's folder from its record; returns the candidate folder.
    virtual std::filesystem::path extract_resources() = 0;
    /// Copies of the record's original entries (maps with `path` and, for files and folders, `kind`).
    virtual base::Value original_entries() const = 0;
    /// Recreates the chosen original entries; returns the full paths written, in record order.
    virtual std::vector<std::string> copy_original_entries(const std::vector<std::string>& relative_paths) = 0;
    /// The `SimpleScoreResult` map: `score`, `max_score` and one row per rule under `rows`.
    virtual base::Value score() = 0;
    /// Puts the folder (and the recorded state) into a full-score state; returns the candidate folder.
    virtual std::filesystem::path apply_full_score_answer() = 0;
};

/// One row of a `SimpleScoreResult`: the rule's display texts, its points and whether it held.
base::Value score_row(std::size_t ordinal, const base::Value& max_points, bool correct, const base::Value& rule,
                      const char* default_knowledge_point, const base::Value& standard_answer);

} // namespace zedo::internet_tools
