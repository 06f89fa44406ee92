// The exam room's adapter over the practice sessions of the Office operation sections.

#include "mock_exam/office/sessions.h"
#include "base/paths.h"

#include "base/record_text.h"
#include "internet_tools/wps_basic_operation_session.h"
#include "internet_tools/wps_web_session.h"
#include "subjects/ms_office/word_session.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
namespace sheet = wps_spreadsheet_scoring;

/// Exactly one of the two session families is set; `files` gives the candidate files of a document session.
struct WpsOperationSession::Parts {
    std::string section_code;
    fs::path session_folder;
    // In simple_parts this is the same object as `web` or `basic`, held through the base type for
    // the shared calls. The accessors test this pointer first and use `office` without a check
    // when it is null, so one of the two must be set.
    std::shared_ptr<internet_tools::OperationQuestionSession> simple;
    std::shared_ptr<internet_tools::WpsWebSession> web;
    std::shared_ptr<internet_tools::WpsBasicOperationSession> basic;
    std::shared_ptr<sheet::OperationQuestionSession> office;
    // The stored functions capture a raw pointer to the session that `office` owns, so `office`
    // must not be reset or replaced while this is in use. It stays empty for the simple sessions.
    std::function<std::vector<fs::path>()> files;
};

namespace {

bool is_sheet(const std::string& code)
{
    return code == "wps_sheet" || code == "wps_spreadsheet";
}

// Only the folder name depends on this test. office_parts reaches the presentation session through
// its last else, so a code added to wps_session_folder_name without a branch there would get a
// presentation session.
bool is_presentation(const std::string& code)
{
    return code == "wps_presentation" || code == "wps_presentation_bank";
}

// Every code except "web" gets the basic session here, so the caller must pass only "web" or
// "basic_operation".
std::unique_ptr<WpsOperationSession::Parts> simple_parts(const std::string& code, const fs::path& folder,
                                                        const Value& record)
{
    auto parts = std::make_unique<WpsOperationSession::Parts>();
    if (code == "web") {
        auto web = std::make_shared<internet_tools::WpsWebSession>(folder, record);
        // The typed pointer is copied before the move into `simple`. It is needed later because
        // replaced_tree and web_session ask for the concrete type.
        parts->web = web;
        parts->simple = std::move(web);
    } else {
        auto basic = std::make_shared<internet_tools::WpsBasicOperationSession>(folder, record);
        parts->basic = basic;
        parts->simple = std::move(basic);
    }
    return parts;
}

wps_word_scoring::WordSessionOptions word_options(const std::optional<fs::path>& assets)
{
    wps_word_scoring::WordSessionOptions options;
    options.asset_root = assets;
    return options;
}

std::unique_ptr<WpsOperationSession::Parts> office_parts(const std::string& code, const fs::path& folder,
                                                        const Value& record, const std::optional<fs::path>& assets)
{
    auto parts = std::make_unique<WpsOperationSession::Parts>();
    if (code == "ms_word") {
        std::shared_ptr<subjects::MsWordSession> word =
            sheet::make_session<subjects::MsWordSession>(folder, record, word_options(assets));
        // candidate_document_paths is called on the concrete Word type, so the function is built
        // before the pointer moves into `office`. The move transfers ownership but leaves the
        // object where it is, so the captured address stays valid.
        parts->files = [word = word.get()] { return word->candidate_document_paths(); };
        parts->office = std::move(word);
    } else if (code == "wps_word") {
        std::shared_ptr<wps_word_scoring::WpsWordSession> word = sheet::make_session<wps_word_scoring::WpsWordSession>(
            folder, record, word_options(assets));
        parts->files = [word = word.get()] { return word->candidate_document_paths(); };
        parts->office = std::move(word);
    } else if (is_sheet(code)) {
        sheet::SessionOptions options;
        options.asset_root = assets;
        options.scorer = sheet::wps_spreadsheet_workbook_scorer();
        parts->office = sheet::make_session<sheet::WpsSpreadsheetSession>(folder, record, std::move(options));
    } else {
        parts->office = sheet::make_session<wps_presentation_scoring::WpsPresentationSession>(folder, record, assets);
    }
    // Workbook and presentation sessions have set no function yet and get a list of exactly one
    // file. The list is computed on each call, so it follows what the session reports at that
    // moment.
    if (!parts->files)
        parts->files = [office = parts->office.get()] { return std::vector<fs::path>{office->candidate_file_path()}; };
    return parts;
}

// symlink_status does not follow links, so a link that points to a folder does not count as one.
// The error_code form turns a missing or unreadable path into false instead of an exception.
bool is_folder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Like is_folder, this rejects links and answers false on an error.
bool is_file(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

// The internet session counts its points as decimals; the stored result is JSON, so they become floats.
Value json_numbers(const Value& value)
{
    // A decimal that number_of cannot convert becomes 0.0. For example, a map holding decimal 2.5
    // and a list with decimal 1 comes back with the floats 2.5 and 1.0 under the same keys and in
    // the same order.
    if (value.is_decimal())
        return Value(base::number_of(value).value_or(0.0));
    if (value.is_map()) {
        base::Map copy;
        for (const base::MapEntry& entry : value.as_map())
            copy.set(entry.key, json_numbers(entry.value));
        return Value(std::move(copy));
    }
    if (value.is_list()) {
        Value copy = Value::list();
        for (const Value& item : value.items())
            copy.append(json_numbers(item));
        return copy;
    }
    // Text, booleans, null and numbers that are not decimals pass through unchanged.
    return value;
}

} // namespace

WpsOperationSession::WpsOperationSession(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

// Defined here because Parts is complete only in this source; the header merely declares it, and
// unique_ptr needs the full type to delete it.
WpsOperationSession::~WpsOperationSession() = default;

const std::string& WpsOperationSession::section_code() const
{
    return m_parts->section_code;
}

const fs::path& WpsOperationSession::session_folder() const
{
    return m_parts->session_folder;
}

fs::path WpsOperationSession::candidate_folder() const
{
    return m_parts->simple ? m_parts->simple->candidate_folder() : m_parts->office->candidate_folder();
}

// With several Word documents only the first one stands for the question, so candidate_exists does
// not notice that a later one is missing. An empty list falls back to the session's single
// candidate file path.
fs::path WpsOperationSession::candidate_target() const
{
    if (m_parts->simple)
        return m_parts->simple->candidate_folder();
    const std::vector<fs::path> files = m_parts->files();
    return files.empty() ? m_parts->office->candidate_file_path() : files.front();
}

bool WpsOperationSession::candidate_exists() const
{
    return m_parts->simple ? is_folder(candidate_target()) : is_file(candidate_target());
}

std::vector<fs::path> WpsOperationSession::candidate_files() const
{
    return m_parts->files ? m_parts->files() : std::vector<fs::path>{};
}

// The tree is wider than the candidate folder for the basic and internet sessions. Code that sets
// work aside before a new extraction must use this path, or it would miss the rest of the question
// folder.
fs::path WpsOperationSession::replaced_tree() const
{
    if (m_parts->basic)
        return m_parts->basic->question_root();
    if (m_parts->web)
        return m_parts->web->question_root();
    return m_parts->office->candidate_folder();
}

fs::path WpsOperationSession::extract_resources()
{
    return m_parts->simple ? m_parts->simple->extract_resources() : m_parts->office->extract_resources();
}

Value WpsOperationSession::original_entries() const
{
    return m_parts->simple ? m_parts->simple->original_entries() : m_parts->office->original_entries();
}

std::vector<std::string> WpsOperationSession::copy_original_entries(const std::vector<std::string>& paths)
{
    if (m_parts->simple)
        return m_parts->simple->copy_original_entries(paths);
    // The office sessions take the paths as a Value list, so the strings are repacked in the same
    // order.
    Value list = Value::list();
    for (const std::string& path : paths)
        list.append(path);
    return m_parts->office->copy_original_entries(list);
}

void WpsOperationSession::mark_candidate_opened()
{
    // Does nothing for the basic and internet sessions, so callers need not check the section
    // first.
    if (m_parts->office)
        m_parts->office->mark_candidate_opened();
}

std::shared_ptr<internet_tools::WpsWebSession> WpsOperationSession::web_session() const
{
    return m_parts->web;
}

Value WpsOperationSession::score()
{
    // Both families go through json_numbers, so no decimal is left in the result at any depth of
    // maps and lists.
    return json_numbers(m_parts->simple ? m_parts->simple->score() : m_parts->office->score(std::nullopt));
}

// The empty result doubles as the sign that a section has no session, and
// create_wps_operation_session relies on it. Both spreadsheet codes give "wps_spreadsheet", so a
// question reopened under the other code finds the same folder; the presentation codes work alike.
std::string wps_session_folder_name(const std::string& section_code)
{
    if (section_code == "basic_operation")
        return "basic";
    if (section_code == "web" || section_code == "wps_word" || section_code == "ms_word")
        return section_code;
    if (is_sheet(section_code))
        return "wps_spreadsheet";
    if (is_presentation(section_code))
        return "wps_presentation";
    return {};
}

std::shared_ptr<WpsOperationSession> create_wps_operation_session(const std::string& section_code,
                                                                  const fs::path& workspace_root, const Value& record,
                                                                  const std::optional<fs::path>& asset_root)
{
    // The name is checked before any session is built, which keeps unknown codes away from the
    // catch-all else branches of the builders. "web" under root R gives R/web, while "ms_excel"
    // gives an empty name and a null result.
    const std::string name = wps_session_folder_name(section_code);
    if (name.empty())
        return nullptr;
    const fs::path folder = workspace_root / base::utf8_path(name);
    std::unique_ptr<WpsOperationSession::Parts> parts = section_code == "basic_operation" || section_code == "web"
                                       ? simple_parts(section_code, folder, record)
                                       : office_parts(section_code, folder, record, asset_root);
    // The builders leave these two fields empty, so they must be filled before the parts move into
    // the session.
    parts->section_code = section_code;
    parts->session_folder = folder;
    return std::make_shared<WpsOperationSession>(std::move(parts));
}

} // namespace zedo::mock_exam
