/*
 * Runs a presentation question on top of the spreadsheet session: the base class handles the files
 * from an adapted copy of the record, while scoring uses the record as given. Each install
 * override lets the base do its work and then notes in m_marker which snapshot was put in place.
 * Restoring single entries clears that note. score_candidate later reads it to decide whether a
 * whole-question result may be projected onto a registered total.
 */
#include "wps_presentation_scoring/bank/wps_presentation_session.h"

#include "base/errors.h"
#include "base/paths.h"
#include "wps_presentation_scoring/bank/reference_scores.h"
#include "wps_presentation_scoring/bank/session_ids.h"
#include "wps_presentation_scoring/rules/engine.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const char* const NON_CANONICAL_ID = "question id must be canonical WPSPRESENT-QNNN";

// Gives nothing for a record that is not a map, or whose id is missing, not text or outside 1 to
// 20. adapted_record relies on this before it edits the copy as a map.
std::optional<int> record_number(const Value& question)
{
    const Value* id = question.is_map() ? question.get("id") : nullptr;
    return id != nullptr && id->is_text() ? presentation_question_number(id->as_text()) : std::nullopt;
}

Value field_or_null(const Value& record, std::string_view key)
{
    const Value* value = record.get(key);
    return value != nullptr ? *value : Value();
}

// The record in the spreadsheet layer's terms: its id, candidate file and step folders under the names that
// layer reads. The question-level snapshot fields already carry the names it expects.
Value adapted_record(const fs::path& work_root, const Value& question, const std::optional<fs::path>& asset_root)
{
    // Both roots are made absolute before the overlap test, so a relative work root is compared on
    // the same terms as the asset root.
    const fs::path assets = fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root());
    if (base::_paths_overlap(fs::absolute(work_root), assets)) {
        throw ValueError("workspace and asset roots overlap");
    }
    const std::optional<int> number = record_number(question);
    if (!number) {
        throw ValueError(NON_CANONICAL_ID);
    }
    // "WPSPRESENT-Q" is 12 characters long, so question 7 leaves "007" and becomes
    // "WPSSHEET-Q007".
    return presentation_record_for_sheet_session(question, "WPSSHEET-Q" + presentation_question_id(*number).substr(12));
}

wps_spreadsheet_scoring::SessionOptions base_options(const std::optional<fs::path>& asset_root)
{
    wps_spreadsheet_scoring::SessionOptions options;
    options.asset_root = asset_root;
    return options;
}

} // namespace

Value presentation_record_for_sheet_session(const Value& question, const std::string& session_id)
{
    Value adapted = question;
    base::Map& map = adapted.as_map();
    map.set("id", session_id);
    map.set("candidate_workbook", field_or_null(question, "candidate_presentation"));
    // Steps that are not maps stay as they are. In the others the two folder names are overwritten
    // even when the source field is absent, so a stale "materials_dir" or "answer_dir" from the
    // input cannot survive.
    if (Value* steps = map.find("practice_steps"); steps != nullptr && steps->is_sequence()) {
        for (Value& step : steps->items()) {
            if (step.is_map()) {
                step.as_map().set("materials_dir", field_or_null(step, "step_materials_dir"));
                step.as_map().set("answer_dir", field_or_null(step, "step_answers_dir"));
            }
        }
    }
    return adapted;
}

// adapted_record runs while the base's arguments are evaluated, so its errors come before the base
// constructor starts. m_presentation_question is filled after that constructor returns, so code
// running inside it must not read this member.
WpsPresentationSession::WpsPresentationSession(wps_spreadsheet_scoring::SessionKey key, const fs::path& work_root,
                                               const Value& question, const std::optional<fs::path>& asset_root)
    : WpsSpreadsheetSession(key, work_root, adapted_record(work_root, question, asset_root), base_options(asset_root)),
      m_presentation_question(question)
{
}

// The id can be dereferenced as text because adapted_record has already refused records without a
// canonical one. The link check must precede the base's initialise, and its varied errors are
// reported as one message.
void WpsPresentationSession::initialise()
{
    // The question root may not be, or pass through, a link even when the link stays inside the work root.
    const fs::path root = work_root() / base::utf8_path(m_presentation_question.get("id")->as_text());
    try {
        wps_spreadsheet_scoring::reject_existing_reparse_components(root);
    } catch (const ValueError&) {
        throw ValueError("question root escaped work root");
    }
    WpsSpreadsheetSession::initialise();
}

std::pair<std::string, int> WpsPresentationSession::_canonical_question_id(const Value& value) const
{
    if (!value.is_text()) {
        throw ValueError(NON_CANONICAL_ID);
    }
    const std::string& text = value.as_text();
    std::optional<int> number = presentation_question_number(text);
    // "WPSSHEET-Q" is 10 characters long, so "WPSSHEET-Q007" is rebuilt as "WPSPRESENT-Q007" and
    // goes through the same digit and range checks. Both forms return the presentation id and 7.
    if (!number && text.starts_with("WPSSHEET-Q")) {
        // The adapted form that the spreadsheet layer's constructor passes here.
        number = presentation_question_number("WPSPRESENT-Q" + text.substr(10));
    }
    if (!number) {
        throw ValueError("question id must be canonical WPSPRESENT-Q001 through WPSPRESENT-Q020");
    }
    return {presentation_question_id(*number), *number};
}

std::string WpsPresentationSession::_canonical_practice_step_id(const std::string& value) const
{
    const std::optional<std::pair<int, int>> numbers = practice_step_numbers(value);
    if (!numbers) {
        throw ValueError("practice step id must be canonical");
    }
    // In question 3, "Q003-S02" passes and "Q004-S02" does not. Step 0 has to be refused here
    // because practice_step_numbers accepts it.
    if (numbers->first != question_ordinal() || numbers->second < 1) {
        throw ValueError("practice step id must be canonical for " + question_id());
    }
    return value;
}

std::string WpsPresentationSession::_candidate_file_name() const
{
    // In the adapted copy this field holds the question's candidate_presentation.
    const Value* value = question().get("candidate_workbook");
    const std::string text = value != nullptr && value->is_text() ? value->as_text() : std::string();
    const std::string name = wps_spreadsheet_scoring::slash_path(base::_safe_relative_path(text));
    // Separators are looked for in the raw text, not in the converted name. ".pptx" has 5
    // characters, so a longer name is needed to leave something before the extension; the match is
    // case-sensitive, so "a.PPTX" is refused.
    if (text.find_first_of("/\\") != std::string::npos || name.size() <= 5 || !name.ends_with(".pptx")) {
        throw ValueError("candidate presentation must be an exact .pptx filename");
    }
    return name;
}

fs::path WpsPresentationSession::candidate_presentation_path() const
{
    return _path_under(candidate_folder(), _candidate_file_name(), "candidate presentation").first;
}

Value WpsPresentationSession::reference_snapshot() const
{
    if (!m_marker) {
        return Value();
    }
    base::Map map;
    map.set("question_id", m_marker->question_id);
    map.set("step_id", m_marker->step_id ? Value(*m_marker->step_id) : Value());
    map.set("kind", m_marker->kind);
    return Value(std::move(map));
}

void WpsPresentationSession::_set_reference_snapshot(const std::optional<std::string>& step_id, const std::string& kind)
{
    m_marker = Marker{question_id(), step_id, kind};
}

// Returns the marker when both it and the original record carry this session's question id,
// otherwise null. The pointer refers into m_marker, so it must not be kept across an install or
// restore.
const WpsPresentationSession::Marker* WpsPresentationSession::trusted_marker() const
{
    const Value* own_id = m_presentation_question.get("id");
    const bool trusted = m_marker && m_marker->question_id == question_id() && own_id != nullptr && own_id->is_text() &&
                         own_id->as_text() == question_id();
    return trusted ? &*m_marker : nullptr;
}

fs::path WpsPresentationSession::extract_resources()
{
    // The marker is set after the base call returns, so an install that throws leaves the previous
    // marker unchanged. The kind "whole_materials" is one that score_candidate does not project.
    const fs::path folder = WpsSpreadsheetSession::extract_resources();
    _set_reference_snapshot(std::nullopt, "whole_materials");
    return folder;
}

fs::path WpsPresentationSession::extract_step_resources(const std::string& step_id)
{
    // Checking the id first refuses a step of another question before the base touches files, and
    // the marker then holds the checked id.
    const std::string canonical = _canonical_practice_step_id(step_id);
    const fs::path folder = WpsSpreadsheetSession::extract_step_resources(canonical);
    _set_reference_snapshot(canonical, "materials");
    return folder;
}

fs::path WpsPresentationSession::apply_step_answer(const std::string& step_id)
{
    const std::string canonical = _canonical_practice_step_id(step_id);
    const fs::path folder = WpsSpreadsheetSession::apply_step_answer(canonical);
    _set_reference_snapshot(canonical, "answers");
    return folder;
}

fs::path WpsPresentationSession::apply_full_score_answer()
{
    const fs::path folder = WpsSpreadsheetSession::apply_full_score_answer();
    _set_reference_snapshot(std::nullopt, "full_answer");
    return folder;
}

std::vector<std::string> WpsPresentationSession::copy_original_entries(const Value& paths)
{
    std::vector<std::string> restored = WpsSpreadsheetSession::copy_original_entries(paths);
    // A tree with single entries restored need not match one snapshot, so whole-question scores
    // stay unprojected until the next install sets a marker.
    m_marker.reset();
    return restored;
}

Value WpsPresentationSession::score_candidate(const std::optional<std::string>& step_id)
{
    const std::optional<std::string> canonical =
        step_id ? std::optional<std::string>(_canonical_practice_step_id(*step_id)) : std::nullopt;
    const WpsPresentationScorer scorer(m_presentation_question);
    const Value result = scorer.score(candidate_presentation_path(), canonical).to_value();
    // Scoring a single step leaves the marker null, so its result is returned as scored. For a
    // whole question, step materials and step answers qualify, but a full answer does so just for
    // question 20. Even then calibrated compares the folder with the snapshot again, so a file
    // edited since the install keeps its scored result.
    const Marker* marker = canonical ? nullptr : trusted_marker();
    const bool calibrated_kind = marker != nullptr && (marker->kind == "materials" || marker->kind == "answers" ||
                                                       (marker->kind == "full_answer" && question_ordinal() == 20));
    return calibrated_kind ? calibrated(result, *marker) : result;
}

} // namespace zedo::wps_presentation_scoring
