/*
 * Keeps the simulated web tools of one internet question and mirrors them to a JSON state file.
 * The constructor takes the models from that file or builds fresh ones, so m_models is set from
 * then on and the other methods use it without a check. The save methods write a file into the
 * candidate folder, record it in the models and persist; extract_resources starts everything over
 * and persists too. copy_original_entries only rewrites files. Changes made directly through the
 * model accessors reach the disk with the next persist call.
 */
#include "internet_tools/wps_web_session.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "internet_tools/browser_commands.h"
#include "internet_tools/candidate_paths.h"
#include "internet_tools/entry_operations.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_files.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Map;
using base::Value;
using base::ValueError;

namespace {

constexpr const char8_t* kCandidateFolderName = u8"考生文件夹";
constexpr std::size_t kMaxStateBytes = 64 * 1024 * 1024;

// A missing field gives an empty map, so a state without it still loads; a value of another type
// throws inside the try block of stored_models.
Map map_or_empty(const Value& data, const char* key)
{
    const Value* value = data.get(key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_map()) {
        throw ValueError(std::string("session state field has the wrong type: ") + key);
    }
    return value->as_map();
}

} // namespace

WpsWebSession::WpsWebSession(const fs::path& work_root, const Value& question)
    : m_work_root(fs::absolute(work_root).lexically_normal()), m_question(question)
{
    const Value& ordinal = required_field(m_question, "ordinal");
    m_question_root = m_work_root / base::utf8_path(question_folder_name(int_points(&ordinal)));
    m_candidate_folder = m_question_root / fs::path(kCandidateFolderName);
    m_state_path = m_question_root / "session_state.json";
    std::error_code ignored;
    // stored_models returns null both for a missing and for an unusable file, so this flag tells
    // the two apart. It is taken without following links, so even a dangling link counts as
    // present.
    const bool had_state = fs::exists(fs::symlink_status(m_state_path, ignored));
    m_models = stored_models();
    m_state_stored = m_models != nullptr;
    if (!m_models) {
        // An unusable state file (or a folder in its place) is kept beside the question before the fresh models
        // can be persisted over it.
        if (had_state) {
            base::set_aside_unreadable(m_state_path, "question state");
        }
        m_models = fresh_models();
    }
}

std::unique_ptr<WpsWebSession::Models> WpsWebSession::fresh_models() const
{
    const Value& website = required_field(m_question, "website");
    return std::unique_ptr<Models>(
        new Models{BrowserState(required_field(website, "home_url"), required_field(website, "pages")),
                   MailState(m_question.get("initial_messages") ? *m_question.get("initial_messages") : Value::list()),
                   MailSettingsState(), AddressBookState(), Map{}, Map{}});
}

// browser, mail and address_book must be present; mail_settings and the two saved maps fall back
// to defaults. Those maps have the same type and are the last two members of Models, so swapping
// them in the braces would compile unnoticed.
std::unique_ptr<WpsWebSession::Models> WpsWebSession::stored_models() const
{
    std::error_code ignored;
    if (!fs::is_regular_file(m_state_path, ignored)) {
        return nullptr;
    }
    // A state file that cannot be used for any reason gives way to fresh models (the constructor sets it aside).
    try {
        const Value data = base::json::parse(base::read_file_limited(m_state_path, kMaxStateBytes));
        const Value* settings = data.get("mail_settings");
        return std::unique_ptr<Models>(
            new Models{BrowserState::from_dict(required_field(data, "browser")),
                       MailState::from_dict(required_field(data, "mail")),
                       settings ? MailSettingsState::from_dict(*settings) : MailSettingsState(),
                       AddressBookState::from_dict(required_field(data, "address_book")),
                       map_or_empty(data, "saved_files"), map_or_empty(data, "saved_attachments")});
    } catch (const base::Error&) {
        return nullptr;
    } catch (const fs::filesystem_error&) {
        return nullptr;
    }
}

fs::path WpsWebSession::resolve_candidate_path(const Value& value) const
{
    return join_inside(m_candidate_folder, value);
}

void WpsWebSession::clear_question_root() const
{
    // symlink_status looks at the entry itself: a link standing where the folder should be goes to
    // remove_entry instead of having the contents of its target listed and removed.
    if (!fs::is_directory(fs::symlink_status(m_question_root))) {
        remove_entry(m_question_root);
        return;
    }
    // State files that were set aside as unreadable stay with the question; everything else starts over.
    const std::string kept_prefix = base::path_utf8(m_state_path.filename()) + ".corrupt-";
    for (const fs::directory_entry& entry : fs::directory_iterator(m_question_root)) {
        if (!base::path_utf8(entry.path().filename()).starts_with(kept_prefix)) {
            remove_entry(entry.path());
        }
    }
}

fs::path WpsWebSession::extract_resources()
{
    fs::create_directories(m_work_root);
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(m_question_root, ignored))) {
        const bool same = base::to_lower(path_text(m_question_root)) == base::to_lower(path_text(m_work_root));
        // Both checks run before clear_question_root, because it deletes with no check of its own.
        // Equality is tested without case, so the work root itself is refused even when the
        // spelling differs in upper and lower case.
        if (same || !lies_within(m_work_root, m_question_root)) {
            throw ValueError("unsafe question root");
        }
        clear_question_root();
    }
    fs::create_directories(m_candidate_folder);
    // The old Models object is destroyed here, so references obtained earlier from browser(),
    // mail() and the other accessors must be fetched again.
    m_models = fresh_models();
    for (const Value& file : items_of(m_question.get("initial_files"))) {
        const fs::path path = resolve_candidate_path(required_field(file, "path"));
        ensure_folder(path.parent_path());
        write_by_extension(path, text_of(file.get("content")));
    }
    persist();
    return m_candidate_folder;
}

// The keys written here must match those read in stored_models. The folder is created first
// because the constructor does not make it, and m_state_stored is set only once the write has
// returned.
void WpsWebSession::persist()
{
    fs::create_directories(m_question_root);
    const Value state(Map{{"browser", m_models->browser.to_dict()},
                          {"mail", m_models->mail.to_dict()},
                          {"mail_settings", m_models->mail_settings.to_dict()},
                          {"address_book", m_models->address_book.to_dict()},
                          {"saved_files", Value(m_models->saved_files)},
                          {"saved_attachments", Value(m_models->saved_attachments)}});
    base::atomic_write_text(m_state_path, export_json_text(state));
    m_state_stored = true;
}

fs::path WpsWebSession::save_browser_file(const std::string& relative_name, const std::string& save_kind,
                                          const std::string& page_key, const std::optional<std::string>& content)
{
    const Value page = m_models->browser.page_by_key(page_key);
    if (page.is_null()) {
        throw ValueError("unknown page key: " + page_key);
    }
    const fs::path path = resolve_candidate_path(Value(relative_name));
    ensure_folder(path.parent_path());
    // The body is recorded for every save kind, also for an image, whose file gets fixed bytes
    // that do not depend on the page.
    const std::string body = content ? *content : text_of(page.get("body"));
    if (save_kind == "image") {
        write_file_bytes(path, tiny_jpeg_bytes());
    } else if (save_kind == "html") {
        write_file_bytes(path, platform_text(saved_page_html(text_of(page.get("title")), body)));
    } else if (save_kind == "docx") {
        write_file_bytes(path, docx_package(body));
    } else if (save_kind == "text") {
        write_file_bytes(path, platform_text(body));
    } else {
        throw ValueError("unsupported save kind: " + save_kind);
    }
    // Reached only after the file is written, so an exception from writing or an unsupported save
    // kind leaves the models and the state file as they were.
    m_models->saved_files.set(Value(windows_path_key(relative_name)),
                              Value(Map{{"kind", Value(save_kind)}, {"page_key", Value(page_key)},
                                        {"content", Value(body)}}));
    persist();
    return path;
}

fs::path WpsWebSession::save_attachment(const std::string& message_id, const std::string& attachment_name,
                                        const std::string& relative_name)
{
    // The message is held in a local value because attachment below points into its list; it has
    // to stay in scope and unchanged until the content is written.
    Value message;
    if (const Value* held = m_models->mail.find_message(message_id)) {
        message = *held;
    } else {
        for (const Value& initial : m_models->mail.initial_messages().items()) {
            const Value* id = initial.get("id");
            // The is_null test keeps the first match when an id occurs twice; the id must be text
            // and equal in case.
            if (message.is_null() && id != nullptr && id->is_text() && id->as_text() == message_id) {
                message = initial;
            }
        }
    }
    if (message.is_null()) {
        throw base::KeyError(message_id);
    }
    const Value* attachment = nullptr;
    for (const Value& item : items_of(message.get("attachments"))) {
        const Value* name = item.get("name");
        // Here too the first match wins, but names are compared in lower case: "Plan.DOC" finds
        // "plan.doc".
        if (attachment == nullptr && name != nullptr && base::to_lower(text_of(name)) == base::to_lower(attachment_name)) {
            attachment = &item;
        }
    }
    if (attachment == nullptr) {
        throw base::KeyError(attachment_name);
    }
    const fs::path path = resolve_candidate_path(Value(relative_name));
    ensure_folder(path.parent_path());
    write_by_extension(path, text_of(attachment->get("content")));
    m_models->saved_attachments.set(Value(windows_path_key(relative_name)),
                                    Value(Map{{"message_id", Value(message_id)},
                                              {"attachment", Value(attachment_name)}}));
    persist();
    return path;
}

Value WpsWebSession::original_entries() const
{
    Value entries = Value::list(items_of(m_question.get("initial_files")));
    for (const Value& message : items_of(m_question.get("initial_messages"))) {
        const Value* id = message.get("id");
        // A message with id "m1" is listed as "m1.data", one without an id as "mail.data".
        // copy_original_entries searches initial_files alone, so picking such an entry writes
        // nothing unless an initial file has that path.
        entries.append(Value(Map{{"path", Value((id ? text_of(id) : std::string("mail")) + ".data")},
                                 {"content", Value("mail data")}}));
    }
    return entries;
}

std::vector<std::string> WpsWebSession::copy_original_entries(const std::vector<std::string>& relative_paths)
{
    std::vector<std::string> keys;
    for (const std::string& path : relative_paths) {
        keys.push_back(windows_path_key(path));
    }
    std::vector<std::string> written;
    for (const Value& file : items_of(m_question.get("initial_files"))) {
        const std::string key = windows_path_key(text_of(file.get("path")));
        // Keys must be equal as a whole, so naming a folder does not bring back the files in it.
        // Walking the record gives results in record order and writes a file once even if its path
        // is given twice.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            continue;
        }
        const fs::path path = resolve_candidate_path(required_field(file, "path"));
        ensure_folder(path.parent_path());
        write_by_extension(path, text_of(file.get("content")));
        written.push_back(path_text(path));
    }
    return written;
}

} // namespace zedo::internet_tools
