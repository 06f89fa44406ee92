/*
 * Ties a session to one question and refills its candidate folder from reference snapshots. The
 * constructor fixes the work and asset roots; initialise then derives the question root and
 * candidate folder, so it must run before any extraction. Each extract or apply call looks up a
 * directory and its declared files in the question record, validates them under the asset root and
 * passes both to _replace_candidate_tree, which performs the swap. A reference state travels with
 * the call: a step id with "material" or "answer", or nothing for whole-question snapshots.
 */
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "platform/data_folders.h"
#include "platform/environment.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// Written as UTF-8 code units so that the name converts the same way on every platform.
constexpr const char8_t* CANDIDATE_FOLDER_NAME = u8"考生文件夹";

// The empty test is needed because all_of is true for an empty range.
bool is_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_directory_no_follow(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// A missing field and one that is not text both give an empty string, so callers need a single
// test.
std::string text_field(const Value& record, std::string_view key)
{
    const Value* found = record.get(key);
    return found != nullptr && found->is_text() ? found->as_text() : std::string();
}

} // namespace

// A configured content root wins; otherwise the assets are expected beside the executable.
fs::path default_asset_root()
{
    if (const std::optional<fs::path> setting = platform::content_root_setting()) {
        return fs::absolute(*setting);
    }
    return platform::executable_folder();
}

// Only the scorer and the file system are moved out of options, so options.asset_root can still be
// read in the body.
WpsSpreadsheetSession::WpsSpreadsheetSession(SessionKey, const fs::path& work_root, const Value& question,
                                             SessionOptions options)
    : m_question(question), m_scorer(std::move(options.scorer)), m_file_system(std::move(options.file_system)),
      m_score_limits(options.score_limits), m_candidate_is_package(options.candidate_is_package)
{
    // The default must be in place before the work root is handled, since creating that folder
    // uses it.
    if (!m_file_system) {
        m_file_system = default_session_file_system();
    }
    // Each root is resolved once, so that a link above it (a linked home or checkout folder) is the user's own
    // business; links from the root down are refused.
    const fs::path work = platform::real_root(work_root);
    // Checked before creation so that no folder is made through a link, and again afterwards, when
    // the whole path exists.
    reject_existing_reparse_components(work);
    if (!is_directory_no_follow(work)) {
        m_file_system->create_directories(work);
    }
    reject_existing_reparse_components(work);
    m_work_root = base::_resolved(work);

    const fs::path assets = platform::real_root(options.asset_root ? *options.asset_root : default_asset_root());
    reject_existing_reparse_components(assets);
    // The work root is created on demand, but assets are input, so a missing asset root is an
    // error.
    if (!is_directory_no_follow(assets)) {
        throw ValueError("asset root is missing: " + base::path_utf8(assets));
    }
    m_asset_root = base::_resolved(assets);
}

// The order matters: the id names the question root, the root holds the candidate folder, and
// crash recovery needs both paths.
void WpsSpreadsheetSession::initialise()
{
    const Value* id = m_question.get("id");
    std::tie(m_question_id, m_question_ordinal) = _canonical_question_id(id != nullptr ? *id : Value());
    m_question_root = base::_resolved(m_work_root / base::utf8_path(m_question_id));
    // Equality is refused too, so the question always has a folder of its own below the work root.
    if (!base::_is_within(m_work_root, m_question_root) || m_question_root == m_work_root) {
        throw ValueError("question root escaped work root");
    }
    m_candidate_folder = m_question_root / fs::path(CANDIDATE_FOLDER_NAME);
    // Called only for its exception, so that an unusable workbook name stops the session before
    // recovery renames anything.
    _candidate_file_name();
    recover_crash_left_rollback();
}

// Returns the text unchanged together with its number: "WPSSHEET-Q007" gives 7. The digits must be
// exactly three, so "WPSSHEET-Q7" is refused.
std::pair<std::string, int> WpsSpreadsheetSession::_canonical_question_id(const Value& value) const
{
    if (!value.is_text()) {
        throw ValueError("question id must be canonical WPSSHEET-QNNN");
    }
    const std::string& text = value.as_text();
    const std::string prefix = "WPSSHEET-Q";
    const bool shaped = text.size() == prefix.size() + 3 && text.starts_with(prefix) &&
                        is_digits(std::string_view(text).substr(prefix.size()));
    // A wrong shape becomes 0, which the range test below rejects along with "000" and numbers
    // above 20.
    const int ordinal = shaped ? std::stoi(text.substr(prefix.size())) : 0;
    if (ordinal < 1 || ordinal > 20) {
        throw ValueError("question id must be canonical WPSSHEET-Q001 through WPSSHEET-Q020");
    }
    return {text, ordinal};
}

// Accepts eight characters such as "Q007-P02", and only when the first number equals this
// session's question; for question 7, "Q008-P02" is refused.
std::string WpsSpreadsheetSession::_canonical_practice_step_id(const std::string& value) const
{
    const std::string_view text(value);
    const bool shaped = text.size() == 8 && text[0] == 'Q' && is_digits(text.substr(1, 3)) &&
                        text.substr(4, 2) == "-P" && is_digits(text.substr(6, 2));
    // The shape is tested first, so stoi sees nothing but digits. Step "00" is refused.
    if (!shaped || std::stoi(value.substr(1, 3)) != m_question_ordinal || std::stoi(value.substr(6, 2)) < 1) {
        throw ValueError("practice step id must be canonical for " + m_question_id);
    }
    return value;
}

std::string WpsSpreadsheetSession::_candidate_file_name() const
{
    const Value* value = m_question.get("candidate_workbook");
    const std::string text = value != nullptr && value->is_text() ? value->as_text() : std::string();
    const std::string name = slash_path(base::_safe_relative_path(text));
    const bool bare = name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
    // The suffix has five characters, so a name of that length or less has no stem. The suffix
    // comparison is case-sensitive, and a separator of either kind is refused because the workbook
    // must lie directly in the candidate folder.
    if (!bare || name.size() <= 5 || !name.ends_with(".xlsx")) {
        throw ValueError("candidate workbook must be an exact .xlsx filename");
    }
    return name;
}

// The comparison is exact, so neither a different case nor the same name inside a subfolder
// counts.
void WpsSpreadsheetSession::_require_candidate_in_entries(const std::vector<DeclaredFile>& entries,
                                                          const std::string& description) const
{
    const std::string name = _candidate_file_name();
    const auto matches = std::count_if(entries.begin(), entries.end(),
                                       [&](const DeclaredFile& entry) { return entry.path == name; });
    if (matches != 1) {
        throw ValueError(description + " candidate workbook is missing or uses incorrect case");
    }
}

// The result refers to an element inside m_question, so it stays usable only while that record is
// unchanged.
const Value& WpsSpreadsheetSession::_practice_step(const std::string& step_id) const
{
    const std::string canonical = _canonical_practice_step_id(step_id);
    const Value* found = nullptr;
    int matches = 0;
    if (const Value* steps = m_question.get("practice_steps"); steps != nullptr && steps->is_sequence()) {
        // The loop counts on after a hit, so that an id used twice is refused like an unknown one
        // and the choice never depends on order.
        for (const Value& step : steps->items()) {
            const Value* id = step.get("id");
            if (id != nullptr && id->is_text() && id->as_text() == canonical) {
                found = &step;
                ++matches;
            }
        }
    }
    if (matches != 1) {
        throw ValueError("unknown WPS spreadsheet practice step: " + step_id);
    }
    return *found;
}

std::vector<DeclaredFile> WpsSpreadsheetSession::_validate_snapshot_directory(const fs::path& directory,
                                                                              const Value& entries,
                                                                              const std::string& description) const
{
    return validate_snapshot_directory(directory, entries, description);
}

// Returns the joined absolute path and the checked relative one; callers that compare spelling
// need the latter. The text of the path is tested before the disk is consulted, and containment is
// tested again once existing links have been refused.
std::pair<fs::path, fs::path> WpsSpreadsheetSession::_path_under(const fs::path& root, const std::string& value,
                                                                 const std::string& label) const
{
    const fs::path relative = base::_safe_relative_path(value);
    const fs::path joined = (fs::absolute(root) / relative).lexically_normal();
    if (!base::_is_lexically_within(root, joined)) {
        throw ValueError(label + " escaped its root");
    }
    reject_existing_reparse_components(joined);
    if (!base::_is_within(root, joined)) {
        throw ValueError(label + " escaped its root");
    }
    return {joined, relative};
}

// The case check keeps a misspelled asset path from working only on file systems that ignore case.
fs::path WpsSpreadsheetSession::_resolved_asset_directory(const Value& value) const
{
    const auto [path, relative] = _path_under(m_asset_root, value.is_text() ? value.as_text() : "", "asset path");
    require_exact_relative_case(m_asset_root, slash_path(relative));
    require_link_free_tree(path);
    return path;
}

// Built anew on each call, so the link and containment checks apply to the disk as it is now.
fs::path WpsSpreadsheetSession::candidate_workbook_path() const
{
    return _path_under(m_candidate_folder, _candidate_file_name(), "candidate workbook").first;
}

// The entries are returned along with the directory because _replace_candidate_tree validates the
// staged copy and the source against the same list. An absent field is passed on as an empty Value
// and left to the checks to judge.
std::pair<fs::path, Value> WpsSpreadsheetSession::_question_snapshot(const std::string& dir_field,
                                                                     const std::string& files_field,
                                                                     const std::string& description) const
{
    const Value* dir = m_question.get(dir_field);
    const fs::path directory = _resolved_asset_directory(dir != nullptr ? *dir : Value());
    const Value* files = m_question.get(files_field);
    const Value entries = files != nullptr ? *files : Value();
    _require_candidate_in_entries(_validate_snapshot_directory(directory, entries, description), description);
    return {directory, entries};
}

std::pair<fs::path, Value> WpsSpreadsheetSession::_practice_snapshot(const std::string& step_id, bool answer) const
{
    const Value& step = _practice_step(step_id);
    const std::string dir_field = answer ? "answer_dir" : "materials_dir";
    if (text_field(step, dir_field).empty()) {
        throw ValueError(std::string("practice step ") + dir_field + " is required");
    }
    const std::string description = answer ? "practice step answer" : "practice step materials";
    // The dereference relies on the test above: non-empty text proves that the field exists.
    const fs::path directory = _resolved_asset_directory(*step.get(dir_field));
    const Value* files = step.get(answer ? "answer_files" : "material_files");
    const Value entries = files != nullptr ? *files : Value();
    _require_candidate_in_entries(_validate_snapshot_directory(directory, entries, description), description);
    return {directory, entries};
}

fs::path WpsSpreadsheetSession::extract_resources()
{
    const auto [directory, entries] = _question_snapshot("materials_dir", "material_files", "materials");
    _replace_candidate_tree(directory, &entries, std::nullopt);
    return m_candidate_folder;
}

// Records, for example, the pair "Q007-P02" and "material", so the session knows which step the
// candidate folder was filled from.
fs::path WpsSpreadsheetSession::extract_step_resources(const std::string& step_id)
{
    const auto [directory, entries] = _practice_snapshot(step_id, false);
    _replace_candidate_tree(directory, &entries, std::make_pair(_canonical_practice_step_id(step_id), "material"));
    return m_candidate_folder;
}

// Follows the same path as extract_step_resources, but with the step's answer snapshot and the
// "answer" label.
fs::path WpsSpreadsheetSession::apply_step_answer(const std::string& step_id)
{
    const auto [directory, entries] = _practice_snapshot(step_id, true);
    _replace_candidate_tree(directory, &entries, std::make_pair(_canonical_practice_step_id(step_id), "answer"));
    return m_candidate_folder;
}

fs::path WpsSpreadsheetSession::apply_full_score_answer()
{
    const auto [directory, entries] = _question_snapshot("full_answer_dir", "full_answer_files", "full answer");
    _replace_candidate_tree(directory, &entries, std::nullopt);
    // Must come after the replacement, which clears this flag when it installs a tree. If the
    // replacement throws, this line is not reached.
    m_reference_full_answer_snapshot = true;
    return m_candidate_folder;
}

// Lists the question's materials as maps with path and kind, straight from the record and without
// validation. No sequence of files gives an empty list, and an entry without a path keeps its
// place with an empty Value.
Value WpsSpreadsheetSession::original_entries() const
{
    Value list = Value::list();
    if (const Value* files = m_question.get("material_files"); files != nullptr && files->is_sequence()) {
        for (const Value& entry : files->items()) {
            const Value* path = entry.get("path");
            list.append(Value(base::Map{{Value("path"), path != nullptr ? *path : Value()},
                                        {Value("kind"), Value("file")}}));
        }
    }
    return list;
}

} // namespace zedo::wps_spreadsheet_scoring
