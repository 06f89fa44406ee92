#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_word_scoring/engine.h"

namespace zedo::wps_word_scoring {

/// How a document session is set up besides its work root and record.
struct WordSessionOptions {
    std::optional<std::filesystem::path> asset_root;  ///< absent: the default content root
    std::shared_ptr<HybridWpsWordScorer> scorer;      ///< null: a scorer whose project root is the asset root
    std::shared_ptr<wps_spreadsheet_scoring::SessionFileSystem> file_system; ///< null: the operating system's
    /// Set: scores the verified copy's document instead of the hybrid scorer (a chapter question scored by an
    /// explicit, reviewed rule subset brings its own scorer).
    wps_spreadsheet_scoring::WorkbookScorer document_scorer;
};

/// The candidate folder of one document operation question. Installs, restores and scoring go through the
/// spreadsheet session's transactional file layer (staged copies, rollback, a verified score copy); this
/// class supplies the document bank's identifiers, the hybrid scorer, the step-answer baselines and the
/// registered totals of untouched practice-step snapshots.
class WpsWordSession : public wps_spreadsheet_scoring::WpsSpreadsheetSession {
public:
    /// Use wps_spreadsheet_scoring::make_session<WpsWordSession>(work_root, question, options).
    WpsWordSession(wps_spreadsheet_scoring::SessionKey key, const std::filesystem::path& work_root,
                   const base::Value& question, WordSessionOptions options = {});

    /// The question's candidate document under the candidate folder; it need not exist.
    std::filesystem::path candidate_document_path() const { return candidate_workbook_path(); }
    /// The one document the student edits.
    std::vector<std::filesystem::path> candidate_document_paths() const { return {candidate_document_path()}; }

protected:
    /// The whole question, or one practice step's rules (whose baseline rules then compare with the step's
    /// answer document). A whole-question score of an untouched step snapshot reports the registered total
    /// and keeps the computed one as `raw_earned_units`.
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

    std::pair<std::string, int> _canonical_question_id(const base::Value& value) const override;
    std::string _canonical_practice_step_id(const std::string& value) const override;
    std::string _candidate_file_name() const override;
    void _require_candidate_in_entries(const std::vector<wps_spreadsheet_scoring::DeclaredFile>& entries,
                                       const std::string& description) const override;
    const base::Value& _practice_step(const std::string& step_id) const override;
    std::vector<wps_spreadsheet_scoring::DeclaredFile>
    _validate_snapshot_directory(const std::filesystem::path& directory, const base::Value& entries,
                                 const std::string& description) const override;
    base::Value _calibrated_reference_result(const base::Value& result, const base::Value& reference_units,
                                             const std::string& step_id,
                                             const std::string& snapshot_kind) const override;
    std::optional<long> _reference_step_total(const std::filesystem::path& copy_document, const std::string& step_id,
                                              const std::string& kind) const override;
    std::optional<long> _reference_full_answer_total(const std::filesystem::path&) const override
    {
        return std::nullopt;
    }
    std::string _scorer_missing_message() const override { return "WPS word scorer is not configured"; }

private:
    static wps_spreadsheet_scoring::SessionOptions base_options(const WordSessionOptions& options,
                                                                const WpsWordSession* session);
    base::Value score_document(const std::string& document_path, const base::Value& rules) const;
    base::Value step_baseline_rules(const base::Value& rules, const std::string& step_id) const;

    std::shared_ptr<HybridWpsWordScorer> m_word_scorer;
    std::optional<std::string> m_scoring_step;
};

/// The laxer relative-path check of the document sessions: "." is accepted; empty, absolute and climbing
/// paths are refused with ValueError "unsafe relative path: '<value>'". Returns the normalised "/" form.
std::string word_safe_relative_path(const base::Value& value);

} // namespace zedo::wps_word_scoring
