/*
 * Runs a presentation question on the spreadsheet session's file layer by handing that layer a
 * translated record and overriding the hooks where the two kinds differ. The roots and the id are
 * checked while the base class's arguments are built, so a bad record fails before the base
 * exists. From then on there are two records: the adapted one gives the candidate's file name, the
 * given one the id, materials and scoring rules. An install whose file list lacks the presentation
 * runs with the candidate requirement lifted by a flag. Scoring selects the rules, creates the
 * scorer on first need and passes it the live presentation.
 */
#include "subjects/ms_office/presentation_session.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "wps_presentation_scoring/bank/session_ids.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const char* const NON_CANONICAL_ID = "question id must be canonical MSPRESENT-QNNN or MSPRESENT-CHNNN";

// The ordinal of `text` when it is `prefix` followed by three digits.
std::optional<int> three_digits_after(const std::string& text, const std::string& prefix)
{
    // The exact length comes first, so the loop below sees three characters and no more:
    // "MSPRESENT-Q007" is 11 + 3 characters long, while Q07 and Q0007 are refused.
    if (text.size() != prefix.size() + 3 || !text.starts_with(prefix)) {
        return std::nullopt;
    }
    for (std::size_t index = prefix.size(); index < text.size(); ++index) {
        if (text[index] < '0' || text[index] > '9') {
            return std::nullopt;
        }
    }
    // Three plain digits can neither fail to parse nor overflow; "007" gives 7.
    return std::stoi(text.substr(prefix.size()));
}

// The ordinal of a record id: MSPRESENT-Q001 to Q032 or MSPRESENT-CH001 to CH080.
int question_ordinal_of(const Value* id)
{
    if (id == nullptr || !id->is_text()) {
        throw ValueError(NON_CANONICAL_ID);
    }
    // The prefixes exclude each other, so at most one of the two ordinals is set.
    const std::optional<int> question = three_digits_after(id->as_text(), "MSPRESENT-Q");
    const std::optional<int> chapter = three_digits_after(id->as_text(), "MSPRESENT-CH");
    if (question && *question >= 1 && *question <= 32) {
        return *question;
    }
    if (chapter && *chapter >= 1 && *chapter <= 80) {
        return *chapter;
    }
    // Chapter 000 alone gets the message with the ranges; Q033 or CH081 falls through to the
    // general one.
    if (chapter && *chapter == 0) {
        throw ValueError("question id must be canonical MSPRESENT-Q001 through MSPRESENT-Q032 or "
                         "MSPRESENT-CH001 through MSPRESENT-CH080");
    }
    throw ValueError(NON_CANONICAL_ID);
}

// The record in the spreadsheet layer's terms: its id, candidate file and step folders under the names that
// layer reads.
Value adapted_record(const fs::path& work_root, const Value& question, const std::optional<fs::path>& asset_root)
{
    // This runs before any base or member is constructed, so it works from its parameters alone.
    const fs::path assets = fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root());
    if (base::_paths_overlap(fs::absolute(work_root), assets)) {
        throw ValueError("workspace and asset roots overlap");
    }
    if (!question.is_map()) {
        throw ValueError(NON_CANONICAL_ID);
    }
    // The last three characters are taken only after question_ordinal_of has accepted the id,
    // which guarantees three digits there. MSPRESENT-Q005 and MSPRESENT-CH005 both become
    // WPSSHEET-Q005, so the adapted id cannot tell the two apart.
    const std::string id = question.get("id") != nullptr && question.get("id")->is_text() ? question.get("id")->as_text() : "";
    question_ordinal_of(question.get("id"));
    return wps_presentation_scoring::presentation_record_for_sheet_session(question,
                                                                          "WPSSHEET-Q" + id.substr(id.size() - 3));
}

wps_spreadsheet_scoring::SessionOptions base_options(const std::optional<fs::path>& asset_root)
{
    wps_spreadsheet_scoring::SessionOptions options;
    options.asset_root = asset_root;
    return options;
}

} // namespace

MsPresentationSession::MsPresentationSession(wps_spreadsheet_scoring::SessionKey key, const fs::path& work_root,
                                             const Value& question, const std::optional<fs::path>& asset_root,
                                             std::shared_ptr<MsPresentationScorer> scorer)
    : WpsSpreadsheetSession(key, work_root, adapted_record(work_root, question, asset_root), base_options(asset_root)),
      m_presentation_question(question), m_scorer(std::move(scorer))
{
}

std::pair<std::string, int> MsPresentationSession::_canonical_question_id(const Value&) const
{
    // The spreadsheet layer passes the adapted id; the question folder is named by the record's own id.
    const Value* id = m_presentation_question.get("id");
    // The id is used without a null test because adapted_record already refused a record without a
    // valid one.
    return {id->as_text(), question_ordinal_of(id)};
}

std::string MsPresentationSession::_canonical_practice_step_id(const std::string& value) const
{
    const std::optional<std::pair<int, int>> numbers = wps_presentation_scoring::practice_step_numbers(value);
    // A step of another question is refused even when well formed. Only the lower bound of the
    // step number is tested here; score_candidate looks the step up afterwards.
    if (!numbers || numbers->first != question_ordinal() || numbers->second < 1) {
        throw ValueError("practice step id must be canonical for " + question_id());
    }
    return value;
}

std::string MsPresentationSession::_candidate_file_name() const
{
    const Value* value = question().get("candidate_workbook");
    const std::string text = value != nullptr && value->is_text() ? value->as_text() : std::string();
    const bool bare = !text.empty() && text.find_first_of("/\\") == std::string::npos;
    // The length test precedes substr so that the subtraction cannot wrap, and it demands a
    // character before the extension: ".pptx" fails, "a.PPTX" passes. With separators refused as
    // well, the name can only mean a direct entry of the candidate folder.
    if (!bare || text.size() <= 5 || base::to_lower(text.substr(text.size() - 5)) != ".pptx" || text == "." ||
        text.find('\0') != std::string::npos) {
        throw ValueError("candidate presentation must be an exact .pptx filename");
    }
    return text;
}

void MsPresentationSession::_require_candidate_in_entries(
    const std::vector<wps_spreadsheet_scoring::DeclaredFile>& entries, const std::string& description) const
{
    if (!m_scratch_install) {
        WpsSpreadsheetSession::_require_candidate_in_entries(entries, description);
    }
}

fs::path MsPresentationSession::candidate_presentation_path() const
{
    return _path_under(candidate_folder(), _candidate_file_name(), "candidate presentation").first;
}

bool MsPresentationSession::lists_candidate(const Value* files) const
{
    // The name is validated before the list is looked at, so a bad one throws even when there is
    // no list. Entries must then match it exactly, including case.
    const std::string name = _candidate_file_name();
    if (files == nullptr || !files->is_sequence()) {
        return false;
    }
    for (const Value& entry : files->items()) {
        const Value* path = entry.is_map() ? entry.get("path") : nullptr;
        if (path != nullptr && path->is_text() && path->as_text() == name) {
            return true;
        }
    }
    return false;
}

fs::path MsPresentationSession::install_without_candidate(const std::function<fs::path()>& install)
{
    // The requirement is lifted for this install alone and restored also when it fails.
    struct Lift {
        bool& flag;
        explicit Lift(bool& lifted) : flag(lifted) { flag = true; }
        ~Lift() { flag = false; }
    } lift(m_scratch_install);
    // The result is built before the guard is destroyed, so the flag covers the whole install.
    // Calls must not nest, since the guard always leaves the flag false.
    return install();
}

fs::path MsPresentationSession::extract_resources()
{
    const Value* files = m_presentation_question.get("material_files");
    // Without a file list there is nothing to search for the candidate, so the materials folder
    // replaces the candidate tree directly.
    if (files == nullptr || !files->is_sequence() || files->items().empty()) {
        const Value* folder = m_presentation_question.get("materials_dir");
        _replace_candidate_tree(_resolved_asset_directory(folder != nullptr ? *folder : Value()), nullptr, std::nullopt);
        return candidate_folder();
    }
    if (lists_candidate(files)) {
        return WpsSpreadsheetSession::extract_resources();
    }
    return install_without_candidate([this] { return WpsSpreadsheetSession::extract_resources(); });
}

fs::path MsPresentationSession::extract_step_resources(const std::string& step_id)
{
    // Each step is judged by its own list, whatever the question's materials hold.
    const Value& step = _practice_step(step_id);
    if (lists_candidate(step.get("material_files"))) {
        return WpsSpreadsheetSession::extract_step_resources(step_id);
    }
    return install_without_candidate([&] { return WpsSpreadsheetSession::extract_step_resources(step_id); });
}

Value MsPresentationSession::score_candidate(const std::optional<std::string>& step_id)
{
    const Value* own = m_presentation_question.get("scoring_rules");
    Value rules = own != nullptr && own->is_sequence() ? *own : Value::list();
    if (step_id) {
        const std::string canonical = _canonical_practice_step_id(*step_id);
        // The result is dropped; the call is made for the lookup itself, before any rule is
        // selected.
        _practice_step(canonical);
        Value selected = Value::list();
        for (const Value& rule : rules.items()) {
            const Value* owner = rule.is_map() ? rule.get("practice_step_id") : nullptr;
            if (owner != nullptr && owner->is_text() && owner->as_text() == canonical) {
                selected.append(rule);
            }
        }
        rules = std::move(selected);
    }
    if (!m_scorer) {
        m_scorer = std::make_shared<MsPresentationScorer>(m_presentation_question, asset_root());
    }
    // The rules go in as a pointer that is never null, because null would make the scorer use the
    // question's own rules. A step without rules is therefore scored against an empty list.
    return m_scorer->score(candidate_presentation_path(), &rules);
}

} // namespace zedo::subjects
