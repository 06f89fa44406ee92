#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/value.h"
#include "internet_tools/operation_session.h"

namespace zedo::internet_tools {

/// The session of one Windows file-operation question: prepares its candidate folder with the entries and
/// attributes the question starts from, restores chosen originals, scores the folder's final state against the
/// question's rules and can put the folder into a full-score state. It keeps no state besides the folder: every
/// result is read from the file system at the time of the call.
class WpsBasicOperationSession : public OperationQuestionSession {
public:
    /// Computes the folders (`work_root` resolved through its existing ancestors); touches nothing on disk.
    WpsBasicOperationSession(const std::filesystem::path& work_root, const base::Value& question);

    const std::filesystem::path& work_root() const { return m_work_root; }
    const base::Value& question() const { return m_question; }
    /// `question_NNN` in the work root, NNN the record's ordinal with leading zeros.
    const std::filesystem::path& question_root() const { return m_question_root; }
    const std::filesystem::path& candidate_folder() const override { return m_candidate_folder; }

    /// Removes the question's folder (read-only and hidden entries included) and creates the initial entries
    /// in record order. ValueError "question root escaped work root" when the folder resolves elsewhere.
    std::filesystem::path extract_resources() override;
    /// Copies of the record's `initial_entries` maps.
    base::Value original_entries() const override;
    /// Recreates every initial entry whose path equals a given path or lies below a given folder (compared
    /// without case, either separator); existing files keep their content, flags return to the record's.
    std::vector<std::string> copy_original_entries(const std::vector<std::string>& relative_paths) override;
    /// Scores every rule: it earns its whole points when all its conditions hold.
    base::Value score() override;
    /// Creates, removes and flags entries as the rules ask, strictly in rule and condition order.
    std::filesystem::path apply_full_score_answer() override;

private:
    bool condition_holds(const base::Value& condition) const;
    void apply_condition(const base::Value& condition);

    std::filesystem::path m_work_root;
    base::Value m_question;
    std::filesystem::path m_question_root;
    std::filesystem::path m_candidate_folder;
};

/// The conditions of a rule: its non-empty `conditions` list, else the rule map itself.
base::Value::Items rule_conditions(const base::Value& rule);

} // namespace zedo::internet_tools
