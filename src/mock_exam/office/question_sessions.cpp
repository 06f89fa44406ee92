// Preparing, reopening and re-extracting the Office operation questions of one attempt.

#include "mock_exam/office/question_sessions.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/file_progress.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"
#include "platform/data_folders.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

// Keeps the files of each operation question in step with the attempt's `operation_state`.
// `session_for` returns a cached session or makes one, then reopens the files if the state marks
// the question as prepared, and otherwise extracts them and records an entry under its exam_id.
// `force_reextract` replaces the files and drops both the entry and the cached session, so that
// the next `session_for` prepares the question anew. Questions without a session get a plain
// folder from `candidate_folder`.
bool exists_at(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The path relative to the workspace with "/", or the absolute path when it lies elsewhere.
std::string stored_path(const fs::path& workspace, const fs::path& target)
{
    // Both paths are made absolute and normalized first, so that `ws/a/../b` and `ws/b` are stored
    // as the same text.
    const fs::path root = fs::absolute(workspace).lexically_normal();
    const fs::path full = fs::absolute(target).lexically_normal();
    if (!base::_is_within(root, full))
        return base::path_utf8(full);
    std::string relative = base::generic_path_utf8(full.lexically_relative(root));
    return relative;
}

// A stored path in a comparable form: both separators as "/", and on Windows without case.
std::string comparable(std::string path)
{
    // Backslashes are replaced before the path is parsed, because outside Windows they are
    // ordinary characters. `questions\21\.\a.docx` becomes `questions/21/a.docx` on either
    // platform.
    std::replace(path.begin(), path.end(), '\\', '/');
    path = base::generic_path_utf8(base::utf8_path(path).lexically_normal());
#ifdef _WIN32
    path = base::to_lower(path);
#endif
    return path;
}

// Tests the text itself rather than asking the path library, whose answer depends on the platform:
// `/x`, `\x` and `C:\x` all count.
bool absolute_text(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// The declared starting files of a record: the `path` of each map in `initial_entries`, else `initial_files`,
// else `material_files`.
std::vector<std::string> declared_paths(const Value& record)
{
    std::vector<std::string> paths;
    for (const char* key : {"initial_entries", "initial_files", "material_files"}) {
        const Value* listed = record.is_map() ? record.get(key) : nullptr;
        if (listed == nullptr || !listed->is_sequence())
            continue;
        for (const Value& entry : listed->items()) {
            const std::string path = member_text(entry, "path");
            if (!path.empty())
                paths.push_back(path);
        }
        // The first key that holds a sequence decides, even if it yields no path; the later keys
        // are then not read.
        return paths;
    }
    return paths;
}

std::optional<std::int64_t> positive_number(const Value& item)
{
    const Value* number = item.is_map() ? item.get("number") : nullptr;
    if (number == nullptr || !(number->is_int() || number->is_float()))
        return std::nullopt;
    const double value = member_number(number);
    // The negated comparison also refuses NaN. 21.0 gives 21, while 0 and 2.5 give nothing.
    if (!(value >= 1) || value != std::floor(value))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// The result refers into `item` or to the shared empty map, so it must not outlive the item.
const Value& payload_of(const Value& item)
{
    static const Value empty = Value::map();
    const Value* payload = item.get("payload");
    return payload != nullptr && payload->is_map() ? *payload : empty;
}

void remove_any(const fs::path& path)
{
    std::error_code error;
    // The status is that of the path itself, so a link is removed without touching its target. A
    // path that does not exist is left without an error.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status))
        base::remove_tree_no_follow(path);
    else if (fs::exists(status))
        fs::remove(path);
}

std::int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

OfficeWorkspaceRoots office_workspace_roots(const Value& config)
{
    const std::string configured = base::strip(member_text(config, "_mock_exam_workspace_root"));
    if (!configured.empty())
        return {base::utf8_path(configured), std::nullopt};
    return {platform::user_data_folder() / "workspace" / "mock_exam_wps",
            shell::catalog_location().resource_dir / "workspace" / "mock_exam_wps"};
}

// A section with one question works directly in the workspace. Where several share a code, each
// gets its own folder, such as `questions/21`, so that their files do not overwrite each other.
// The result depends on the whole item list: with a different list the same question could resolve
// to another folder than the one recorded.
fs::path operation_item_workspace_root(const fs::path& workspace, const Value& items, const Value& item)
{
    const std::string code = member_text(item, "section_code");
    std::size_t same = 0;
    for (const Value& other : items.items())
        same += member_text(other, "section_code") == code ? 1 : 0;
    if (same <= 1)
        return workspace;
    const std::optional<std::int64_t> number = positive_number(item);
    if (!number)
        throw WpsOperationPreparationError("操作题题号无效。");
    return workspace / "questions" / base::utf8_path(std::to_string(*number));
}

Value build_wps_operation_items(const Value& paper)
{
    std::vector<Value> items;
    const Value* questions = paper.is_map() ? paper.get("questions") : nullptr;
    if (questions != nullptr && questions->is_sequence()) {
        for (const Value& question : questions->items()) {
            if (!question.is_map() || member_text(question, "section_code") == "choice")
                continue;
            // The item is a copy, so the defaults filled in below do not alter the paper.
            Value item = question;
            base::Map& map = item.as_map();
            if (const Value* payload = map.find("payload"); payload == nullptr || !payload->is_map())
                map.set("payload", Value::map());
            if (member_text(item, "status").empty())
                map.set("status", "ready");
            // The message is chosen by the status, so the default status must be set before this.
            if (member_text(item, "status_message").empty())
                map.set("status_message", member_text(item, "status") == "pending" ? PENDING_MESSAGE : "");
            items.push_back(std::move(item));
        }
    }
    // A stable sort keeps the paper's order among questions with equal numbers.
    std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
        return member_number(a.get("number")) < member_number(b.get("number"));
    });
    Value list = Value::list();
    for (Value& item : items)
        list.append(std::move(item));
    return list;
}

WpsOperationSessions::WpsOperationSessions(Options options) : m_options(std::move(options))
{
    // The defaults are set on the member, because the parameter has been moved from by now.
    if (!m_options.factory)
        m_options.factory = create_wps_operation_session;
    if (!m_options.now)
        m_options.now = wall_clock_seconds;
    fs::create_directories(m_options.workspace);
}

// Makes a new session on each call and leaves the cache and the state alone. The factory may
// return null, which both callers check.
std::shared_ptr<WpsOperationSession> WpsOperationSessions::make(const Value& item) const
{
    const fs::path root = operation_item_workspace_root(m_options.workspace, m_options.items, item);
    return m_options.factory(member_text(item, "section_code"), root, payload_of(item), m_options.asset_root);
}

// Returns a reference into the attempt, so that an edit through it is part of what `save_state`
// stores. A missing or malformed state is replaced by an empty map, and without an attempt the
// detached state takes its place.
Value& WpsOperationSessions::operation_state()
{
    if (m_options.attempt == nullptr || !m_options.attempt->is_map())
        return m_detached_state;
    base::Map& attempt = m_options.attempt->as_map();
    if (Value* state = attempt.find("operation_state"); state != nullptr && state->is_map())
        return *state;
    attempt.set("operation_state", Value::map());
    return *attempt.find("operation_state");
}

void WpsOperationSessions::save_state()
{
    // Without a repository or an attempt id the changes stay in memory only.
    if (m_options.repository == nullptr || m_options.attempt == nullptr)
        return;
    const std::string id = member_text(*m_options.attempt, "id");
    if (!id.empty())
        m_options.repository->save_operation_state(id, operation_state());
}

void WpsOperationSessions::reopen(const Value& item, const Value& entry, const WpsOperationSession& session) const
{
    // Nothing is extracted here. Fresh starting files would take the place of the candidate's
    // missing work without a confirmation.
    if (!session.candidate_exists()) {
        const std::string title = member_text(item, "section_title");
        throw WpsOperationPreparationError((title.empty() ? "当前操作题" : title) + "的考生文件缺失，请在确认后重新提取素材。");
    }
    const std::string stored = member_text(entry, "candidate_path");
    // An entry without a recorded path passes on the existence test alone.
    if (stored.empty())
        return;
    const std::string actual = stored_path(m_options.workspace, session.candidate_target());
    // Both paths must lie inside the workspace and agree there, so a record of
    // `questions/21/a.docx` does not open `questions/22/a.docx`. Relative paths also let the
    // workspace move as a whole between two openings.
    if (absolute_text(stored) || absolute_text(actual) || comparable(stored) != comparable(actual))
        throw WpsOperationPreparationError("操作题存档中的考生文件路径不一致。");
}

void WpsOperationSessions::prepare(const Value& item, WpsOperationSession& session)
{
    // A candidate file that is already there is kept. This preserves work left by an interrupted
    // preparation, and files that `force_reextract` has just extracted.
    if (!session.candidate_exists())
        session.extract_resources();
    if (!session.candidate_exists())
        throw WpsOperationPreparationError("操作题素材提取后未找到考生文件。");
    const fs::path target = session.candidate_target();
    base::Map entry{{"prepared", true},
                    {"candidate_path", stored_path(m_options.workspace, target)},
                    {"last_access_at", m_options.now()}};
    std::error_code error;
    // Progress is measured on a folder: the target itself when it is one, otherwise the folder
    // that holds the target file.
    const fs::path progress = fs::is_directory(fs::symlink_status(target, error)) ? target : target.parent_path();
    // The baseline and its folder are recorded together or, when no snapshot results, not at all.
    if (std::optional<Value> baseline = snapshot_files(progress, declared_paths(payload_of(item)))) {
        entry.set("file_baseline", std::move(*baseline));
        entry.set("file_progress_path", stored_path(m_options.workspace, progress));
    }
    // The entry is written only once the files exist. If extraction throws, the question stays
    // unprepared and the next `session_for` tries again.
    operation_state().as_map().set(member_text(item, "exam_id"), Value(std::move(entry)));
    save_state();
}

std::shared_ptr<WpsOperationSession> WpsOperationSessions::session_for(const Value& item)
{
    const std::string status = member_text(item, "status");
    // An empty status counts as ready. Another status gives null, which sends `candidate_folder`
    // to the pending folder.
    if (!status.empty() && status != "ready")
        return nullptr;
    const std::string exam_id = member_text(item, "exam_id");
    // A cached session is returned without repeating the file checks of `reopen`.
    if (auto cached = m_sessions.find(exam_id); cached != m_sessions.end())
        return cached->second;
    std::shared_ptr<WpsOperationSession> session = make(item);
    if (!session)
        return nullptr;
    const Value* entry = operation_state().get(exam_id);
    const Value* prepared = entry != nullptr && entry->is_map() ? entry->get("prepared") : nullptr;
    if (prepared != nullptr && base::truthy(*prepared))
        reopen(item, *entry, *session);
    else
        prepare(item, *session);
    // Caching comes last, so a session whose reopening or preparation threw is not handed out by a
    // later call.
    m_sessions[exam_id] = session;
    return session;
}

void WpsOperationSessions::force_reextract(const Value& item)
{
    const std::shared_ptr<WpsOperationSession> session = make(item);
    if (!session)
        throw WpsOperationPreparationError("当前题型没有可用的素材会话。");
    // Extraction replaces a whole folder (the question folder of the file-operation and internet sessions, the
    // candidate folder of the others), so the backup is kept beside that folder rather than beside the file.
    const fs::path replaced = session->replaced_tree();
    std::optional<fs::path> backup;
    if (exists_at(replaced)) {
        // The backup stays under the same parent, so moving the folder there and back is a plain
        // rename. The time in the name, as in `21.reextract-backup-` followed by the milliseconds,
        // keeps it apart from an earlier leftover.
        backup = replaced.parent_path() / base::utf8_path(base::path_utf8(replaced.filename()) + ".reextract-backup-" + std::to_string(now_ms()));
        fs::rename(replaced, *backup);
    }
    try {
        session->extract_resources();
        if (!session->candidate_exists())
            throw WpsOperationPreparationError("重新提取后未找到考生文件。");
    } catch (...) {
        // A partly extracted tree must go first, because the backup returns to that same path. The
        // error is then passed on, with the state and the cache unchanged.
        remove_any(replaced);
        if (backup)
            fs::rename(*backup, replaced);
        throw;
    }
    // The old files are given up only after the new candidate file has been found.
    if (backup)
        remove_any(*backup);
    // The old entry holds a baseline of the replaced files. With it gone, the next `session_for`
    // runs `prepare`, which keeps the new files and takes a new baseline.
    operation_state().as_map().erase(member_text(item, "exam_id"));
    m_sessions.erase(member_text(item, "exam_id"));
    save_state();
}

fs::path WpsOperationSessions::pending_folder(const Value& item) const
{
    const std::optional<std::int64_t> number = positive_number(item);
    const std::string code = member_text(item, "section_code");
    // The code becomes part of a folder name, so it is checked before the path is built.
    validate_attempt_component(Value(code));
    const fs::path folder =
        m_options.workspace / base::utf8_path((number ? std::to_string(*number) : member_text(item, "number")) + "_" + code);
    // Number 23 with code `wps_sheet` gives `23_wps_sheet`. Without a positive whole number the
    // raw text is used, and text such as `../x` could lead out of the workspace, so this test
    // comes before the folder is created.
    if (!base::_is_within(fs::absolute(m_options.workspace), fs::absolute(folder)))
        throw WpsOperationPreparationError("操作题题号无效。");
    fs::create_directories(folder);
    return folder;
}

fs::path WpsOperationSessions::candidate_folder(const Value& item)
{
    if (const std::shared_ptr<WpsOperationSession> session = session_for(item))
        return session->candidate_folder();
    return pending_folder(item);
}

} // namespace zedo::mock_exam
