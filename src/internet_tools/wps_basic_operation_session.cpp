/*
 * Prepares, restores, scores and solves one file-operation question directly on the disk. The
 * constructor derives the folder paths; extract_resources wipes and rebuilds the question folder
 * from initial_entries, and copy_original_entries recreates chosen ones. Scoring and the
 * full-score answer walk the same scoring_rules through rule_conditions, condition_holds reading
 * the disk and apply_condition changing it. The two must agree on what each condition kind means,
 * or the generated answer would not earn full points.
 */
#include "internet_tools/wps_basic_operation_session.h"

#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "internet_tools/candidate_paths.h"
#include "internet_tools/entry_operations.h"
#include "internet_tools/record_values.h"
#include "platform/dos_attributes.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;
namespace dos = platform::dos;

namespace {

// The u8 literal makes fs::path read the name as UTF-8, whatever the narrow code page of the
// system is.
constexpr const char8_t* kCandidateFolderName = u8"考生文件夹";

std::int64_t ordinal_of(const Value& question)
{
    const Value* ordinal = question.get("ordinal");
    return ordinal == nullptr ? 0 : int_points(ordinal);
}

/// The lookup key of a relative path: either separator as `\`, lower case.
std::string entry_key(std::string_view path)
{
    std::string key(path);
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        }
    }
    return base::to_lower(key);
}

// Trailing separators are cut and one is added back for the prefix test, so a folder matches
// itself and what lies below it but not a longer name: "docs\" selects "docs" and "docs\a.txt",
// not "docs2\a.txt". The loop variable is a copy, which leaves keys unchanged.
bool chosen_by(const std::string& entry, const std::vector<std::string>& keys)
{
    for (std::string key : keys) {
        while (!key.empty() && key.back() == '\\') {
            key.pop_back();
        }
        if (entry == key || entry.rfind(key + "\\", 0) == 0) {
            return true;
        }
    }
    return false;
}

std::uint32_t attribute_flag(const std::string& kind, const char* unknown_message)
{
    if (kind == "hidden") {
        return dos::kHidden;
    }
    if (kind == "readonly") {
        return dos::kReadOnly;
    }
    if (kind == "archive") {
        return dos::kArchive;
    }
    throw ValueError(unknown_message + kind);
}

Value field_or_null(const Value& map, const char* key)
{
    const Value* value = map.get(key);
    return value ? *value : Value();
}

} // namespace

Value::Items rule_conditions(const Value& rule)
{
    const Value* conditions = rule.get("conditions");
    if (conditions != nullptr && !items_of(conditions).empty()) {
        return items_of(conditions);
    }
    return {rule};
}

WpsBasicOperationSession::WpsBasicOperationSession(const fs::path& work_root, const Value& question)
    : m_work_root(resolved_path(work_root)), m_question(question)
{
    if (!m_question.is_map()) {
        throw ValueError("file-operation question must be a map");
    }
    m_question_root = m_work_root / base::utf8_path(question_folder_name(ordinal_of(m_question)));
    m_candidate_folder = m_question_root / fs::path(kCandidateFolderName);
}

fs::path WpsBasicOperationSession::extract_resources()
{
    fs::create_directories(m_work_root);
    const fs::path root = resolved_path(m_question_root);
    // The root is resolved through links, so a question folder that is a link to another place is
    // caught here, before remove_entry deletes anything. Equality with the work root is refused as
    // well, since removing it would take the folders of all other questions along.
    if (!lies_within(m_work_root, root) || base::to_lower(path_text(root)) == base::to_lower(path_text(m_work_root))) {
        throw ValueError("question root escaped work root");
    }
    remove_entry(root);
    fs::create_directories(m_candidate_folder);
    for (const Value& entry : items_of(m_question.get("initial_entries"))) {
        create_entry(m_candidate_folder, entry);
    }
    return m_candidate_folder;
}

Value WpsBasicOperationSession::original_entries() const
{
    return Value::list(items_of(m_question.get("initial_entries")));
}

// The record is walked, not the given paths: results come in record order, an entry covered by two
// paths is created once, and a path that matches nothing is ignored.
std::vector<std::string> WpsBasicOperationSession::copy_original_entries(const std::vector<std::string>& relative_paths)
{
    std::vector<std::string> keys;
    for (const std::string& path : relative_paths) {
        keys.push_back(entry_key(path));
    }
    std::vector<std::string> created;
    for (const Value& entry : items_of(m_question.get("initial_entries"))) {
        if (chosen_by(entry_key(text_of(entry.get("path"))), keys)) {
            created.push_back(path_text(create_entry(m_candidate_folder, entry)));
        }
    }
    return created;
}

bool WpsBasicOperationSession::condition_holds(const Value& condition) const
{
    const fs::path path = resolve_inside(m_candidate_folder, field_or_null(condition, "path"));
    const bool required = truthy(condition.get("require"), true);
    const std::string kind = text_of(condition.get("kind"));
    std::error_code ignored;
    if (kind == "exists") {
        const bool folder = text_of(condition.get("entry_kind")) == "directory";
        return (folder ? fs::is_directory(path, ignored) : fs::is_regular_file(path, ignored)) == required;
    }
    if (kind == "shortcut") {
        return fs::is_regular_file(path, ignored) == required;
    }
    // An attribute condition on a missing entry fails even with require false: a deleted file does
    // not count as one whose hidden flag was cleared.
    if (!fs::exists(path, ignored)) {
        return false;
    }
    const std::uint32_t flag = attribute_flag(kind, "unknown scoring condition: ");
    return ((read_attributes(path) & flag) != 0) == required;
}

Value WpsBasicOperationSession::score()
{
    std::int64_t earned = 0;
    std::int64_t total = 0;
    Value rows = Value::list();
    std::size_t ordinal = 0;
    for (const Value& rule : items_of(m_question.get("scoring_rules"))) {
        bool holds = true;
        // The first failing condition ends the rule, and those after it are not evaluated. With
        // five rules of 2 points and one of them failing, score is 8 and max_score is 10.
        for (const Value& condition : rule_conditions(rule)) {
            if (!condition_holds(condition)) {
                holds = false;
                break;
            }
        }
        const std::int64_t points = int_points(rule.get("points"));
        total += points;
        earned += holds ? points : 0;
        const Value standard = rule.get("standard_answer") ? *rule.get("standard_answer") : Value("等于：true");
        rows.append(score_row(++ordinal, Value(points), holds, rule, "Windows 文件和文件夹操作", standard));
    }
    return Value(base::Map{{"score", Value(earned)}, {"max_score", Value(total)}, {"rows", rows}});
}

void WpsBasicOperationSession::apply_condition(const Value& condition)
{
    const Value path_value = field_or_null(condition, "path");
    const fs::path path = resolve_inside(m_candidate_folder, path_value);
    const bool required = truthy(condition.get("require"), true);
    const std::string kind = text_of(condition.get("kind"));
    const Value entry_kind = condition.get("entry_kind") ? *condition.get("entry_kind") : Value("file");
    if (kind == "exists" || kind == "shortcut") {
        if (required) {
            // A shortcut is made as a plain file, which suffices because condition_holds only asks
            // for a regular file at that path.
            create_entry(m_candidate_folder,
                         Value(base::Map{{"path", path_value}, {"kind", kind == "shortcut" ? Value("file") : entry_kind}}));
        } else {
            remove_entry(path);
        }
        return;
    }
    std::error_code ignored;
    // The entry is created even when the flag is to be cleared, because condition_holds rejects an
    // attribute condition on a missing entry.
    if (!fs::exists(path, ignored)) {
        create_entry(m_candidate_folder, Value(base::Map{{"path", path_value}, {"kind", entry_kind}}));
    }
    set_attribute(path, attribute_flag(kind, "unknown answer condition: "), required);
}

fs::path WpsBasicOperationSession::apply_full_score_answer()
{
    std::error_code ignored;
    // Resources are extracted only when the candidate folder is absent; otherwise the answer is
    // applied on top of what is there.
    if (!fs::exists(m_candidate_folder, ignored)) {
        extract_resources();
    }
    for (const Value& rule : items_of(m_question.get("scoring_rules"))) {
        for (const Value& condition : rule_conditions(rule)) {
            apply_condition(condition);
        }
    }
    return m_candidate_folder;
}

} // namespace zedo::internet_tools
