#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

class MsPresentationScorer;

/// The candidate folder of one MS presentation question (MSPRESENT-Q001 to Q032, and MSPRESENT-CH001 to
/// CH080 for the chapter questions). Installs and restores go through the spreadsheet session's file layer,
/// which sees an adapted copy of the record; a question whose materials lack the presentation (the student
/// creates it) installs them without requiring it. Scoring reads the live presentation with the difference
/// scorer; no registered total applies.
///
/// Create it with wps_spreadsheet_scoring::make_session<MsPresentationSession>(work_root, question, ...).
class MsPresentationSession : public wps_spreadsheet_scoring::WpsSpreadsheetSession {
public:
    /// Throws ValueError "workspace and asset roots overlap" or one of the question id messages before anything
    /// is created, then the errors of the spreadsheet session's constructor. A null scorer is created on the
    /// first score for the question and the session's asset root.
    MsPresentationSession(wps_spreadsheet_scoring::SessionKey key, const std::filesystem::path& work_root,
                          const base::Value& question,
                          const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                          std::shared_ptr<MsPresentationScorer> scorer = nullptr);
    MsPresentationSession(const MsPresentationSession&) = delete;
    MsPresentationSession& operator=(const MsPresentationSession&) = delete;

    /// The record as given (question() is the adapted copy).
    const base::Value& presentation_question() const { return m_presentation_question; }
    /// The candidate folder joined with the presentation's file name; it need not exist.
    std::filesystem::path candidate_presentation_path() const;
    std::filesystem::path candidate_file_path() const override { return candidate_presentation_path(); }

    std::filesystem::path extract_resources() override;
    std::filesystem::path extract_step_resources(const std::string& step_id) override;

protected:
    /// Scores the live presentation: the whole question, or the rules of one practice step.
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

    std::pair<std::string, int> _canonical_question_id(const base::Value& value) const override;
    std::string _canonical_practice_step_id(const std::string& value) const override;
    std::string _candidate_file_name() const override;
    void _require_candidate_in_entries(const std::vector<wps_spreadsheet_scoring::DeclaredFile>& entries,
                                       const std::string& description) const override;
    std::string _scorer_missing_message() const override { return "MS presentation scorer is not configured"; }

private:
    bool lists_candidate(const base::Value* files) const;
    std::filesystem::path install_without_candidate(const std::function<std::filesystem::path()>& install);

    base::Value m_presentation_question;
    std::shared_ptr<MsPresentationScorer> m_scorer;
    bool m_scratch_install = false;
};

} // namespace zedo::subjects
