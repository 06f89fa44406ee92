#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::subjects {

/// (snapshot id, "material" or "answer") of the snapshot that the last install put in place; the snapshot id
/// is a practice step id or WHOLE_SNAPSHOT_ID.
using MsWordSnapshotMarker = std::optional<std::pair<std::string, std::string>>;

/// The candidate folder of one MS Word question. Installs, restores and scoring are those of the document
/// session; what differs is that a question may accept several documents (the first one present is scored)
/// and that a score of an untouched snapshot reports the result that the reference scoring captured for it,
/// rows included, keeping the computed total as `raw_earned_units`.
class MsWordSession : public wps_word_scoring::WpsWordSession {
public:
    /// Use wps_spreadsheet_scoring::make_session<MsWordSession>(work_root, question, options).
    MsWordSession(wps_spreadsheet_scoring::SessionKey key, const std::filesystem::path& work_root,
                  const base::Value& question, wps_word_scoring::WordSessionOptions options = {});

    /// The accepted documents present as files in the candidate folder, in listed order; when none is, the
    /// primary document's path alone. Raises ValueError "candidate document escaped work root" for an
    /// accepted document that would lie outside the candidate folder.
    std::vector<std::filesystem::path> candidate_document_paths() const;
    /// The first of candidate_document_paths(): the document that is scored and opened.
    std::filesystem::path candidate_document_path() const;

    /// Install the whole material or full answer (marker WHOLE_SNAPSHOT_ID) or a practice step's snapshot
    /// (marker: that step); a failed install keeps the marker.
    std::filesystem::path extract_resources() override;
    std::filesystem::path extract_step_resources(const std::string& step_id) override;
    std::filesystem::path apply_step_answer(const std::string& step_id) override;
    std::filesystem::path apply_full_score_answer() override;
    /// Clears the marker, then restores the named original entries.
    std::vector<std::string> copy_original_entries(const base::Value& paths) override;

    const MsWordSnapshotMarker& reference_snapshot_marker() const { return m_marker; }

protected:
    /// The computed score, calibrated to the captured result when the marker's snapshot is still in place:
    /// a whole-question score for any marker, a practice-step score only for that step's own marker.
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

    std::string _candidate_file_name() const override;
    void _require_candidate_in_entries(const std::vector<wps_spreadsheet_scoring::DeclaredFile>& entries,
                                       const std::string& description) const override;
    /// The registered totals of the document bank belong to its own questions and never apply here.
    std::optional<long> _reference_step_total(const std::filesystem::path&, const std::string&,
                                              const std::string&) const override
    {
        return std::nullopt;
    }

private:
    /// The accepted documents in the "/" form, each paired with its path under the candidate folder.
    std::vector<std::pair<std::string, std::filesystem::path>> accepted_documents() const;

    MsWordSnapshotMarker m_marker;
};

} // namespace zedo::subjects
