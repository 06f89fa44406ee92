/*
 * Keeps the candidate folder of a question that may accept several documents and scores the first
 * one present. Every lookup of the document goes through the accepted list, resolved afresh from
 * the question and the folder on each call. Installs are handed to the base session and then leave
 * a marker naming the snapshot put in place, while restoring entries clears it. Scoring computes a
 * result first, then uses the marker to look up a captured result that may replace it.
 */
#include "subjects/ms_office/word_session.h"

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_bank_checks.h"
#include "subjects/ms_office/word_calibration.h"
#include "subjects/ms_office/word_reference_scores.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;
using wps_spreadsheet_scoring::DeclaredFile;

namespace {

// A symbolic link counts as absent even when it points to a regular file, because the status is
// that of the link itself. A missing or unreadable path gives false rather than an exception,
// since the error code is taken and dropped.
bool regular_file_no_follow(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

} // namespace

MsWordSession::MsWordSession(wps_spreadsheet_scoring::SessionKey key, const fs::path& work_root,
                             const Value& question, wps_word_scoring::WordSessionOptions options)
    : WpsWordSession(key, work_root, question, std::move(options))
{
}

std::vector<std::pair<std::string, fs::path>> MsWordSession::accepted_documents() const
{
    const fs::path folder = candidate_folder();
    std::vector<std::pair<std::string, fs::path>> documents;
    for (const std::string& listed : ms_word_candidate_documents(question())) {
        const std::string name = wps_word_scoring::word_safe_relative_path(Value(listed));
        // Normalising folds any ".." before the containment checks below, so they judge the path
        // that will really be used.
        const fs::path joined = (folder / base::utf8_path(name)).lexically_normal();
        // One bad entry raises for the whole list, so even a question whose first document is
        // present cannot be scored.
        if (!base::_is_lexically_within(folder, joined) || !base::_is_within(folder, joined)) {
            throw ValueError("candidate document escaped work root");
        }
        documents.emplace_back(name, joined);
    }
    return documents;
}

std::string MsWordSession::_candidate_file_name() const
{
    // Listed order decides: with the second and third documents present and the first absent, the
    // second one's name is returned.
    for (const auto& [name, path] : accepted_documents()) {
        if (regular_file_no_follow(path)) {
            return name;
        }
    }
    return WpsWordSession::_candidate_file_name();
}

std::vector<fs::path> MsWordSession::candidate_document_paths() const
{
    std::vector<fs::path> present;
    for (const auto& [name, path] : accepted_documents()) {
        if (regular_file_no_follow(path)) {
            present.push_back(path);
        }
    }
    // Keeps the list from ever being empty, which the front() call in candidate_document_path
    // relies on; the path added here need not exist.
    if (present.empty()) {
        present.push_back(WpsWordSession::candidate_document_path());
    }
    return present;
}

fs::path MsWordSession::candidate_document_path() const
{
    return candidate_document_paths().front();
}

// One entry matching any accepted document is enough; an empty entry list or an empty document
// list raises.
void MsWordSession::_require_candidate_in_entries(const std::vector<DeclaredFile>& entries,
                                                  const std::string& description) const
{
    const std::vector<std::string> documents = ms_word_candidate_documents(question());
    const bool any = std::any_of(entries.begin(), entries.end(), [&](const DeclaredFile& entry) {
        return std::any_of(documents.begin(), documents.end(), [&](const std::string& document) {
            return ms_word_checks::path_identity(entry.path) == ms_word_checks::path_identity(document);
        });
    });
    if (!any) {
        throw ValueError(description + " is missing the candidate document");
    }
}

fs::path MsWordSession::extract_resources()
{
    const fs::path folder = WpsWordSession::extract_resources();
    // Set after the base call returns, so an exception there skips it; emplace replaces whatever
    // pair an earlier install left.
    m_marker.emplace(WHOLE_SNAPSHOT_ID, "material");
    return folder;
}

fs::path MsWordSession::extract_step_resources(const std::string& step_id)
{
    const fs::path folder = WpsWordSession::extract_step_resources(step_id);
    m_marker.emplace(step_id, "material");
    return folder;
}

fs::path MsWordSession::apply_step_answer(const std::string& step_id)
{
    const fs::path folder = WpsWordSession::apply_step_answer(step_id);
    m_marker.emplace(step_id, "answer");
    return folder;
}

fs::path MsWordSession::apply_full_score_answer()
{
    const fs::path folder = WpsWordSession::apply_full_score_answer();
    m_marker.emplace(WHOLE_SNAPSHOT_ID, "answer");
    return folder;
}

std::vector<std::string> MsWordSession::copy_original_entries(const Value& paths)
{
    // Cleared before the restore, so a restore that throws halfway also leaves no marker and later
    // scores stay computed.
    m_marker.reset();
    return WpsWordSession::copy_original_entries(paths);
}

Value MsWordSession::score_candidate(const std::optional<std::string>& step_id)
{
    // The document session's own registered totals are switched off (_reference_step_total), so this is the
    // computed score; the captured result replaces it only while the marker's snapshot is still in place.
    Value result = WpsWordSession::score_candidate(step_id);
    // With the marker on step A, a request for step B returns the computed result, while a request
    // without a step goes on to the lookup.
    if (!m_marker || (step_id && m_marker->first != *step_id)) {
        return result;
    }
    const std::optional<CapturedReference> captured =
        captured_reference_for_snapshot(question(), candidate_document_path(), m_marker->first, m_marker->second);
    // A whole-question score needs the captured total; a step score sums its own rules' captured share.
    if (!captured || (!step_id && !captured->total_units)) {
        return result;
    }
    const Value* rules = question().get("scoring_rules");
    const Value all_rules = rules != nullptr ? *rules : Value::list();
    return calibrated_ms_word_result(result, all_rules,
                                     step_id ? practice_step_reference(result, all_rules, *captured) : *captured);
}

} // namespace zedo::subjects
