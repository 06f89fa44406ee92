#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"
#include "wps_spreadsheet_scoring/session/file_system.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"
#include "wps_spreadsheet_scoring/session/snapshot.h"

namespace zedo::wps_spreadsheet_scoring {

/// What scores a workbook: the path of the scored copy's workbook and a deep copy of the rules.
using WorkbookScorer = std::function<base::Value(const std::string& workbook_path, const base::Value& rules)>;

/// (practice step id, "material" or "answer") of the step snapshot that the last install put in place.
using ReferenceState = std::optional<std::pair<std::string, std::string>>;

/// How a session is set up besides its work root and record.
struct SessionOptions {
    std::optional<std::filesystem::path> asset_root;  ///< absent: the default content root
    WorkbookScorer scorer;                            ///< empty: scoring is refused
    std::shared_ptr<SessionFileSystem> file_system;   ///< null: the operating system's
    TreeLimits score_limits;                          ///< bounds of the folder that scoring copies and hashes
    /// Whether the candidate file is an office package, which `score` looks at before the scorer reads it; a
    /// scorer of files that are no packages turns it off.
    bool candidate_is_package = true;
};

/// The content root used when none is given: `KARVO_ZEDO_CONTENT_ROOT` when set and not blank, else the
/// folder of the running program.
std::filesystem::path default_asset_root();

class WpsSpreadsheetSession;

/// Only make_session creates sessions: it runs the constructor and then the second construction phase, in
/// which the hooks of the most derived class are in effect.
class SessionKey {
    SessionKey() = default;
    template <class Session, class... Args> friend std::unique_ptr<Session> make_session(Args&&... args);
};

/// Builds a session of class `Session` (this class or one derived from it) and completes it.
template <class Session, class... Args> std::unique_ptr<Session> make_session(Args&&... args);

/// The candidate folder of one spreadsheet operation question: installs declared snapshots as whole-folder
/// transactions, restores original files and scores a verified copy. It is also the hardened file layer that
/// the presentation and MS Office sessions extend through its hooks.
class WpsSpreadsheetSession : public OperationQuestionSession {
public:
    /// Keeps a copy of the record and prepares the work and asset roots (creating only the work root).
    WpsSpreadsheetSession(SessionKey key, const std::filesystem::path& work_root, const base::Value& question,
                          SessionOptions options = {});

    std::filesystem::path candidate_folder() const override { return m_candidate_folder; }
    std::filesystem::path candidate_file_path() const override { return candidate_workbook_path(); }
    /// The candidate folder joined with the candidate file name, checked to stay inside the folder.
    std::filesystem::path candidate_workbook_path() const;

    std::filesystem::path extract_resources() override;
    std::filesystem::path extract_step_resources(const std::string& step_id) override;
    std::filesystem::path apply_step_answer(const std::string& step_id) override;
    std::filesystem::path apply_full_score_answer() override;
    base::Value original_entries() const override;
    std::vector<std::string> copy_original_entries(const base::Value& paths) override;

    const base::Value& question() const { return m_question; }
    const std::filesystem::path& work_root() const { return m_work_root; }
    const std::filesystem::path& asset_root() const { return m_asset_root; }
    const std::filesystem::path& question_root() const { return m_question_root; }
    const std::string& question_id() const { return m_question_id; }
    int question_ordinal() const { return m_question_ordinal; }
    const ReferenceState& reference_step_snapshot() const { return m_reference_step_snapshot; }
    bool reference_full_answer_snapshot() const { return m_reference_full_answer_snapshot; }
    /// Internal folders whose removal failed; each later operation retries them once.
    const std::vector<std::filesystem::path>& deferred_cleanup() const { return m_deferred_cleanup; }

protected:
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

    /// The second construction phase: id checks, the question root, the candidate file name, and the return
    /// of a candidate folder that an ended process left under its rollback name.
    virtual void initialise();

    // Hooks that derived sessions override.
    virtual std::pair<std::string, int> _canonical_question_id(const base::Value& value) const;
    virtual std::string _canonical_practice_step_id(const std::string& value) const;
    virtual std::string _candidate_file_name() const;
    virtual void _require_candidate_in_entries(const std::vector<DeclaredFile>& entries,
                                               const std::string& description) const;
    virtual const base::Value& _practice_step(const std::string& step_id) const;
    virtual std::vector<DeclaredFile> _validate_snapshot_directory(const std::filesystem::path& directory,
                                                                   const base::Value& entries,
                                                                   const std::string& description) const;
    virtual void _replace_candidate_tree(const std::filesystem::path& source, const base::Value* entries,
                                         const ReferenceState& reference_state);
    /// The reference-total projection of a scorer's result; the result unchanged when it does not qualify.
    virtual base::Value _calibrated_reference_result(const base::Value& result, const base::Value& reference_units,
                                                     const std::string& step_id,
                                                     const std::string& snapshot_kind) const;
    /// The registered total of an untouched step snapshot in the score copy, else nothing.
    virtual std::optional<long> _reference_step_total(const std::filesystem::path& copy_workbook,
                                                      const std::string& step_id, const std::string& kind) const;
    /// The registered total of an untouched full answer in the score copy, else nothing.
    virtual std::optional<long> _reference_full_answer_total(const std::filesystem::path& copy_workbook) const;
    bool candidate_is_office_package() const override { return m_candidate_is_package; }
    /// The refusal of a session built without a scorer.
    virtual std::string _scorer_missing_message() const { return "WPS spreadsheet scorer is not configured"; }

    // Guards shared with derived sessions.
    /// A safe relative path joined under `root`, kept inside it lexically and once links are resolved.
    std::pair<std::filesystem::path, std::filesystem::path>
    _path_under(const std::filesystem::path& root, const std::string& value, const std::string& label) const;
    /// A declared directory under the asset root, spelled exactly and free of links.
    std::filesystem::path _resolved_asset_directory(const base::Value& value) const;
    /// Validates a question-level snapshot named by two record fields, with the candidate check.
    std::pair<std::filesystem::path, base::Value> _question_snapshot(const std::string& dir_field,
                                                                     const std::string& files_field,
                                                                     const std::string& description) const;
    /// Validates a practice-step snapshot, with the candidate check.
    std::pair<std::filesystem::path, base::Value> _practice_snapshot(const std::string& step_id, bool answer) const;
    SessionFileSystem& file_system() const { return *m_file_system; }

private:
    template <class Session, class... Args> friend std::unique_ptr<Session> make_session(Args&&... args);

    // The transaction steps (session_transaction.cpp).
    void retry_deferred_cleanup();
    void prepare_question_root();
    void separation_check(const std::filesystem::path& source) const;
    void target_check() const;
    std::optional<TreeSignature> live_signature() const;
    std::filesystem::path fresh_sibling(const std::filesystem::path& target, const std::string& kind) const;
    void discard_controlled_path(const std::filesystem::path& path) const;
    void discard_or_defer(const std::filesystem::path& path, int tries);
    void install_staged_tree(const std::filesystem::path& stage, const ReferenceState& reference_state,
                             const std::optional<TreeSignature>& expected_live_signature);
    void recover_crash_left_rollback();
    // Restoring originals (session_restore.cpp).
    std::vector<DeclaredFile> select_original_files(const std::filesystem::path& materials,
                                                    const std::vector<DeclaredFile>& declared,
                                                    const base::Value& paths) const;
    void prepare_restore_place(const std::filesystem::path& stage, const std::string& relative);
    void stage_restored_files(const std::filesystem::path& stage, const std::filesystem::path& materials,
                              const std::vector<DeclaredFile>& selected, bool copy_live);
    // Scoring (session_score.cpp).
    std::filesystem::path verified_live_workbook() const;
    base::Value score_copy(const std::filesystem::path& copy, const TreeSignature& live, const base::Value& rules,
                           bool whole_question) const;

    base::Value m_question;
    WorkbookScorer m_scorer;
    std::shared_ptr<SessionFileSystem> m_file_system;
    TreeLimits m_score_limits;
    bool m_candidate_is_package = true;
    ReferenceState m_reference_step_snapshot;
    bool m_reference_full_answer_snapshot = false;
    std::vector<std::filesystem::path> m_deferred_cleanup;
    std::filesystem::path m_work_root;
    std::filesystem::path m_asset_root;
    std::string m_question_id;
    int m_question_ordinal = 0;
    std::filesystem::path m_question_root;
    std::filesystem::path m_candidate_folder;
};

template <class Session, class... Args> std::unique_ptr<Session> make_session(Args&&... args)
{
    auto session = std::make_unique<Session>(SessionKey{}, std::forward<Args>(args)...);
    static_cast<WpsSpreadsheetSession&>(*session).initialise();
    return session;
}

} // namespace zedo::wps_spreadsheet_scoring
