#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::internet_tools {

/// The five system folders of the mailbox, in their fixed order.
inline constexpr std::array<std::string_view, 5> SYSTEM_FOLDERS = {"inbox", "outbox", "sent", "deleted", "drafts"};

/// The mailbox of one internet question: the question's mail (delivered once into the inbox), the five system
/// folders, custom folders and mail rules. Messages are maps; unknown ids, folders and groups raise KeyError.
class MailState {
public:
    /// An empty mailbox whose initial mail (a copy of `initial_messages`) is not yet delivered.
    explicit MailState(const base::Value& initial_messages = base::Value::list());
    /// Builds the mailbox back from its stored form (every key optional); values of the wrong kind raise
    /// ValueError.
    static MailState from_dict(const base::Value& data);
    /// The stored form (also the mailbox export): initial_messages, inbox, outbox, sent, deleted, drafts,
    /// received, folders, rules.
    base::Value to_dict() const;

    /// The live message of that id (system folders in order, then custom folders), or null.
    base::Value* find_message(std::string_view id);
    /// The messages of a system or custom folder, or null for an unknown folder.
    const base::Value* folder(std::string_view name) const;
    /// The names of the custom folders in creation order.
    std::vector<std::string> custom_folders() const;

    /// Delivers the initial mail once; returns how many messages were put into the inbox.
    std::size_t receive();
    base::Value mark_read(std::string_view id);
    base::Value mark_unread(std::string_view id);
    base::Value set_flag(std::string_view id, bool enabled = true);
    /// Appends a normalised copy to `sent`; ValueError "recipient is required" without a recipient.
    base::Value send(const base::Value& message);
    /// Appends a normalised copy to `outbox`; the same recipient check.
    base::Value queue(const base::Value& message);
    /// Replaces a held message of the same id (moving it to the drafts), else appends a new draft.
    base::Value save_draft(const base::Value& message);
    /// Moves a message to `deleted`, or removes one already there for good.
    base::Value remove(std::string_view id);
    std::size_t empty_deleted();
    /// Removes a message for good from whatever folder holds it; returns whether one was there.
    bool discard(std::string_view id);
    /// Empties the outbox and returns what it held.
    base::Value::Items take_outbox();
    std::string create_folder(const std::string& name);
    std::string rename_folder(const std::string& old_name, const std::string& new_name);
    void delete_folder(const std::string& name);
    void move(std::string_view id, const std::string& folder);
    base::Value copy(std::string_view id, const std::string& folder);
    /// Copies of the folder's messages sorted (stably) by the lower-case text of `key`.
    base::Value sort_messages(const std::string& folder, const std::string& key = "time", bool reverse = false) const;
    /// Runs the enabled rules over the inbox; returns how many messages matched.
    std::size_t apply_rules();

    const base::Value& initial_messages() const { return m_initial; }
    const base::Value& rules() const { return m_rules; }
    base::Value& rules() { return m_rules; }
    bool received() const { return m_received; }

private:
    struct Location {
        base::Value* folder = nullptr;
        std::string name;
        std::size_t index = 0;
    };
    Location locate(std::string_view id);
    base::Value* folder_for_writing(std::string_view name);
    base::Value& live(std::string_view id);
    std::string next_id(std::string_view prefix);
    base::Value take(const Location& where);

    base::Value m_initial;
    std::array<base::Value, 5> m_system;
    base::Map m_folders;
    base::Value m_rules = base::Value::list();
    bool m_received = false;
};

/// The message's address list field with every entry normalised; empty entries dropped when asked.
base::Value normalised_addresses(const base::Value* list, bool drop_empty);

} // namespace zedo::internet_tools
