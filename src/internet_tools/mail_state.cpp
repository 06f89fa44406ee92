/*
 * Stores mail in two places, an array of lists matched by position to SYSTEM_FOLDERS and a map of
 * custom folders, and moves messages between them. Operations on an id search both through locate,
 * which yields a position in the live list; take then cuts the message out there, and the caller
 * appends it elsewhere or drops it. Such positions and pointers hold only until the lists change,
 * so each operation looks its message up afresh. Messages in the deleted folder may carry
 * deleted_from, the name of the folder they came from, which renaming and deleting folders keep up
 * to date.
 */
#include "internet_tools/mail_state.h"

#include <algorithm>
#include <cstdio>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"

namespace zedo::internet_tools {

using base::KeyError;
using base::Map;
using base::Value;
using base::ValueError;

namespace {

bool is_system_folder(std::string_view name)
{
    // The comparison is exact, so letter case counts.
    return std::find(SYSTEM_FOLDERS.begin(), SYSTEM_FOLDERS.end(), name) != SYSTEM_FOLDERS.end();
}

} // namespace

Value normalised_addresses(const Value* list, bool drop_empty)
{
    Value result = Value::list();
    for (const Value& item : items_of(list)) {
        std::string address = normalize_email(item);
        // With drop_empty false, the result has one entry per input entry, so positions still
        // match the source list.
        if (!drop_empty || !address.empty()) {
            result.append(Value(std::move(address)));
        }
    }
    return result;
}

MailState::MailState(const Value& initial_messages) : m_initial(Value::list(items_of(&initial_messages)))
{
    // The array's values do not start out as lists, and later code calls items() and append() on
    // them without checking.
    m_system.fill(Value::list());
}

MailState MailState::from_dict(const Value& data)
{
    if (!data.is_map()) {
        throw ValueError("mailbox must be a map");
    }
    // Going through the constructor gives the remaining fields their starting values; the stored
    // folders, rules and received mark are then laid over them.
    MailState state(list_field(data, "initial_messages", "mailbox"));
    for (std::size_t i = 0; i < SYSTEM_FOLDERS.size(); ++i) {
        state.m_system[i] = list_field(data, std::string(SYSTEM_FOLDERS[i]).c_str(), "mailbox");
    }
    if (const Value* folders = data.get("folders")) {
        if (!folders->is_map()) {
            throw ValueError("mailbox field has the wrong type: folders");
        }
        for (const base::MapEntry& entry : folders->as_map()) {
            // A single bad entry rejects the whole mailbox. This check lets custom_folders read
            // keys as text and locate read values as lists without testing again.
            if (!entry.key.is_text() || !entry.value.is_list()) {
                throw ValueError("mailbox field has the wrong type: folders");
            }
            state.m_folders.set(entry.key, entry.value);
        }
    }
    state.m_rules = list_field(data, "rules", "mailbox");
    state.m_received = truthy(data.get("received"), false);
    return state;
}

Value MailState::to_dict() const
{
    Map data{{"initial_messages", m_initial}};
    for (std::size_t i = 0; i < SYSTEM_FOLDERS.size(); ++i) {
        data.set(Value(SYSTEM_FOLDERS[i]), m_system[i]);
    }
    data.set(Value("received"), Value(m_received));
    data.set(Value("folders"), Value(m_folders));
    data.set(Value("rules"), m_rules);
    return Value(std::move(data));
}

const Value* MailState::folder(std::string_view name) const
{
    for (std::size_t i = 0; i < SYSTEM_FOLDERS.size(); ++i) {
        if (SYSTEM_FOLDERS[i] == name) {
            return &m_system[i];
        }
    }
    return m_folders.find(name);
}

Value* MailState::folder_for_writing(std::string_view name)
{
    // System names are tried first, so they win over a custom folder of the same name. The pointer
    // leads to the mailbox's own list, and appending through it changes the mailbox.
    for (std::size_t i = 0; i < SYSTEM_FOLDERS.size(); ++i) {
        if (SYSTEM_FOLDERS[i] == name) {
            return &m_system[i];
        }
    }
    return m_folders.find(name);
}

std::vector<std::string> MailState::custom_folders() const
{
    std::vector<std::string> names;
    for (const base::MapEntry& entry : m_folders) {
        names.push_back(entry.key.as_text());
    }
    return names;
}

MailState::Location MailState::locate(std::string_view id)
{
    const auto search = [id](Value& messages, const std::string& name, Location& found) {
        Value::Items& items = messages.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Value* message_id = items[i].get("id");
            // Messages whose id is missing or not a text can never match and are passed over. If
            // an id occurs twice, the first hit in search order counts.
            if (message_id != nullptr && message_id->is_text() && message_id->as_text() == id) {
                found = Location{&messages, name, i};
                return true;
            }
        }
        return false;
    };
    Location found;
    for (std::size_t i = 0; i < SYSTEM_FOLDERS.size(); ++i) {
        if (search(m_system[i], std::string(SYSTEM_FOLDERS[i]), found)) {
            return found;
        }
    }
    for (const std::string& name : custom_folders()) {
        if (search(*m_folders.find(name), name, found)) {
            return found;
        }
    }
    // Nothing matched: the folder pointer is still null, which callers must test before using the
    // index.
    return found;
}

Value* MailState::find_message(std::string_view id)
{
    const Location where = locate(id);
    return where.folder ? &where.folder->items()[where.index] : nullptr;
}

Value& MailState::live(std::string_view id)
{
    // The reference points into a folder's list, so the mark and flag methods edit the stored
    // message itself and hand back its new state.
    Value* message = find_message(id);
    if (message == nullptr) {
        throw KeyError(std::string(id));
    }
    return *message;
}

Value MailState::take(const Location& where)
{
    Value::Items& items = where.folder->items();
    // The message is copied out before the erase, which destroys the element. Afterwards the given
    // location is used up, as its index now means the next message or the end.
    Value message = items[where.index];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(where.index));
    return message;
}

std::string MailState::next_id(std::string_view prefix)
{
    // Numbers are tried from 1 until one is free in every folder. With "copy-001" and "copy-002"
    // taken, the prefix "copy" gives "copy-003"; above 999 the number simply grows wider.
    for (int number = 1;; ++number) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "-%03d", number);
        const std::string id = std::string(prefix) + buffer;
        if (find_message(id) == nullptr) {
            return id;
        }
    }
}

Value MailState::mark_read(std::string_view id)
{
    Value& message = live(id);
    message.as_map().set(Value("read"), Value(true));
    return message;
}

Value MailState::mark_unread(std::string_view id)
{
    Value& message = live(id);
    message.as_map().set(Value("read"), Value(false));
    return message;
}

Value MailState::set_flag(std::string_view id, bool enabled)
{
    Value& message = live(id);
    message.as_map().set(Value("flagged"), Value(enabled));
    return message;
}

Value MailState::remove(std::string_view id)
{
    const Location where = locate(id);
    if (where.folder == nullptr) {
        throw KeyError(std::string(id));
    }
    Value message = take(where);
    // The first removal is reversible, the second final: a message in "sent" goes to the deleted
    // folder with deleted_from "sent", and removing it again finds it under "deleted" and drops
    // it. Position 3 in SYSTEM_FOLDERS is "deleted".
    if (where.name != "deleted") {
        message.as_map().set(Value("deleted_from"), Value(where.name));
        m_system[3].append(message);
    }
    return message;
}

std::size_t MailState::empty_deleted()
{
    const std::size_t count = m_system[3].items().size();
    m_system[3] = Value::list();
    return count;
}

bool MailState::discard(std::string_view id)
{
    const Location where = locate(id);
    if (where.folder == nullptr) {
        return false;
    }
    take(where);
    return true;
}

Value::Items MailState::take_outbox()
{
    // The queue is copied before position 1, "outbox", is cleared, so the caller can loop over it
    // while the mailbox changes.
    Value::Items queued = m_system[1].items();
    m_system[1] = Value::list();
    return queued;
}

std::string MailState::create_folder(const std::string& name)
{
    const std::string trimmed = base::strip(name);
    if (trimmed.empty() || is_system_folder(trimmed)) {
        throw ValueError("invalid folder name");
    }
    m_folders.insert_new(Value(trimmed), Value::list());
    return trimmed;
}

std::string MailState::rename_folder(const std::string& old_name, const std::string& new_name)
{
    const std::string trimmed = base::strip(new_name);
    // The new name must be unused, which also refuses renaming a folder to its own name. All
    // checks come before the first change, so a refused rename alters nothing.
    if (!m_folders.contains(old_name) || trimmed.empty() || m_folders.contains(trimmed) || is_system_folder(trimmed)) {
        throw ValueError("invalid folder rename");
    }
    // The list is copied because erasing the old entry would destroy it.
    const Value messages = *m_folders.find(old_name);
    m_folders.erase(Value(old_name));
    m_folders.set(Value(trimmed), messages);
    // Deleted messages remember their folder by name, so those from the renamed folder must follow
    // it or they would point to a folder that no longer exists.
    for (Value& message : m_system[3].items()) {
        const Value* from = message.get("deleted_from");
        if (from != nullptr && from->is_text() && from->as_text() == old_name) {
            message.as_map().set(Value("deleted_from"), Value(trimmed));
        }
    }
    return trimmed;
}

void MailState::delete_folder(const std::string& name)
{
    const Value* messages = m_folders.find(name);
    if (messages == nullptr) {
        throw KeyError(name);
    }
    for (Value message : messages->items()) {
        // The folder is about to vanish, so its messages record the inbox as their origin instead.
        // The folder is erased last because the loop still reads from it.
        message.as_map().set(Value("deleted_from"), Value("inbox"));
        m_system[3].append(message);
    }
    m_folders.erase(Value(name));
}

void MailState::move(std::string_view id, const std::string& folder)
{
    const Location where = locate(id);
    if (where.folder == nullptr) {
        throw KeyError(std::string(id));
    }
    // The target is checked before the message is taken out; otherwise an unknown folder would
    // lose the message.
    if (folder_for_writing(folder) == nullptr) {
        throw KeyError(folder);
    }
    Value message = take(where);
    message.as_map().erase(Value("deleted_from"));
    folder_for_writing(folder)->append(message);
}

Value MailState::copy(std::string_view id, const std::string& folder)
{
    const Value* original = find_message(id);
    if (original == nullptr) {
        throw KeyError(std::string(id));
    }
    if (folder_for_writing(folder) == nullptr) {
        throw KeyError(folder);
    }
    Value duplicate = *original;
    // The new id keeps lookups by id unambiguous: the original and its duplicate can be addressed
    // separately.
    duplicate.as_map().set(Value("id"), Value(next_id("copy")));
    duplicate.as_map().erase(Value("deleted_from"));
    folder_for_writing(folder)->append(duplicate);
    return duplicate;
}

Value MailState::sort_messages(const std::string& folder, const std::string& key, bool reverse) const
{
    const Value* messages = this->folder(folder);
    if (messages == nullptr) {
        throw KeyError(folder);
    }
    Value::Items items = messages->items();
    const auto sort_key = [&key](const Value& message) {
        // A missing field or a collection sorts as empty text. Numbers compare as text too, so
        // "10" comes before "9".
        const Value* field = message.get(key);
        return base::to_lower(field && !field->is_collection() ? text_of(field) : std::string());
    };
    std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
        // Swapping the operands, rather than reversing the sorted list, keeps messages with equal
        // keys in folder order in both directions.
        return reverse ? sort_key(b) < sort_key(a) : sort_key(a) < sort_key(b);
    });
    return Value::list(std::move(items));
}

} // namespace zedo::internet_tools
