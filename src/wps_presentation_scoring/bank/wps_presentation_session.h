#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_presentation_scoring {

/// A presentation question as the spreadsheet session's file layer reads it: a copy with `id` set to
/// `session_id`, `candidate_workbook` the question's `candidate_presentation`, and each practice step's
/// `materials_dir`/`answer_dir` its `step_materials_dir`/`step_answers_dir` (null where absent).
base::Value presentation_record_for_sheet_session(const base::Value& question, const std::string& session_id);

/// The candidate folder of one WPS presentation question. Installs and restores go through the spreadsheet
/// session's transactional file layer, which sees an adapted copy of the record; scoring reads the live
/// presentation with the presentation scorer. A whole-question score of an untouched shipped snapshot that
/// this object's own install put in place is projected to the snapshot's registered total.
///
/// Create it with wps_spreadsheet_scoring::make_session<WpsPresentationSession>(work_root, question[, asset_root]).
class WpsPresentationSession : public wps_spreadsheet_scoring::WpsSpreadsheetSession {
public:
    /// Throws ValueError "workspace and asset roots overlap" or "question id must be canonical WPSPRESENT-QNNN"
    /// before anything is created, then the errors of the spreadsheet session's constructor.
    WpsPresentationSession(wps_spreadsheet_scoring::SessionKey key, const std::filesystem::path& work_root,
                           const base::Value& question,
                           const std::optional<std::filesystem::path>& asset_root = std::nullopt);
    // A copy would carry a marker that its own installs never wrote.
    WpsPresentationSession(const WpsPresentationSession&) = delete;
    WpsPresentationSession& operator=(const WpsPresentationSession&) = delete;

    /// The record as given; scoring and calibration use it (question() is the adapted copy).
    const base::Value& presentation_question() const { return m_presentation_question; }
    /// The candidate folder joined with the presentation's file name; it need not exist.
    std::filesystem::path candidate_presentation_path() const;
    std::filesystem::path candidate_file_path() const override { return candidate_presentation_path(); }
    /// A copy of the marker {question_id, step_id, kind} of the install that put the tree in place, or null.
    base::Value reference_snapshot() const;

    std::filesystem::path extract_resources() override;
    std::filesystem::path extract_step_resources(const std::string& step_id) override;
    std::filesystem::path apply_step_answer(const std::string& step_id) override;
    std::filesystem::path apply_full_score_answer() override;
    std::vector<std::string> copy_original_entries(const base::Value& paths) override;

protected:
    /// Scores the live presentation: the whole question, or one practice step's rules. A whole-question score
    /// of an untouched snapshot of step materials or answers (or the full answer of question 20) reports the
    /// registered total in two projected rows and keeps the scored rows and sums under `raw_*` keys.
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

    void initialise() override;
    /// Accepts "WPSPRESENT-Qnnn" and the adapted "WPSSHEET-Qnnn" form, both returned as the presentation id.
    std::pair<std::string, int> _canonical_question_id(const base::Value& value) const override;
    std::string _canonical_practice_step_id(const std::string& value) const override;
    std::string _candidate_file_name() const override;
    /// The projection onto a registered total; an empty step id stands for a whole-question snapshot.
    base::Value _calibrated_reference_result(const base::Value& result, const base::Value& reference_units,
                                             const std::string& step_id,
                                             const std::string& snapshot_kind) const override;
    /// Records which install put the current tree in place ("whole_materials", "materials", "answers",
    /// "full_answer"); installs of derived sessions call it after they succeed.
    void _set_reference_snapshot(const std::optional<std::string>& step_id, const std::string& kind);

private:
    struct Marker {
        std::string question_id;
        std::optional<std::string> step_id;
        std::string kind;
    };

    const Marker* trusted_marker() const;
    base::Value calibrated(const base::Value& result, const Marker& marker) const;

    base::Value m_presentation_question;
    std::optional<Marker> m_marker;
};

} // namespace zedo::wps_presentation_scoring
