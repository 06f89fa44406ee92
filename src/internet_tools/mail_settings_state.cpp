/*
 * Keeps the mail settings as loosely typed values, so loading and saving mostly copy the same four
 * keys. Accounts and signatures share two helpers: add_with_default keeps the default marks
 * consistent on the way in, and first_default picks an entry on the way out. Blocked addresses
 * pass through normalize_email both on loading and on blocking, which lets block_sender find
 * repeats by plain comparison.
 */
#include "internet_tools/mail_settings_state.h"

#include <algorithm>

#include "base/errors.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;
using base::ValueError;

namespace {

Value default_options()
{
    return Value(Map{
        {"general", Value(Map{{"send_receive_at_startup", Value(false)}})},
        {"read", Value(Map{{"mark_after_preview", Value(false)}})},
        {"send", Value(Map{{"save_sent_copy", Value(true)}})},
        {"compose", Value(Map{{"format", Value("html")}})},
        {"maintenance", Value(Map{{"empty_deleted_on_exit", Value(false)}})},
    });
}

/// Adds an entry to a list in which at most one entry carries `default` true.
Value add_with_default(Value& list, Value entry, bool is_default)
{
    // An entry joining an empty list becomes the default whatever is asked, so if A and then B are
    // added with false, A is marked and B is not. Adding B with true clears A's mark first. List
    // entries that are not maps are skipped, since they cannot hold the mark.
    const bool first = list.items().empty();
    if (is_default || first) {
        for (Value& other : list.items()) {
            if (other.is_map()) {
                other.as_map().set(Value("default"), Value(false));
            }
        }
    }
    entry.as_map().set(Value("default"), Value(is_default || first));
    list.append(entry);
    return entry;
}

Value first_default(const Value& list)
{
    // A loaded list may carry several marks or none: the first marked entry wins, and an entry
    // without the key counts as unmarked.
    for (const Value& entry : list.items()) {
        if (truthy(entry.get("default"), false)) {
            return entry;
        }
    }
    return list.items().empty() ? Value() : list.items().front();
}

} // namespace

MailSettingsState::MailSettingsState() : m_options(default_options()) {}

MailSettingsState MailSettingsState::from_dict(const Value& data)
{
    if (!data.is_map()) {
        throw ValueError("mail settings must be a map");
    }
    MailSettingsState state;
    state.m_accounts = Value::list(items_of(data.get("accounts")));
    state.m_signatures = Value::list(items_of(data.get("signatures")));
    const Value* options = data.get("options");
    // Stored options replace the defaults as a whole; groups are not merged. A missing, non-map or
    // empty value keeps what the constructor set.
    if (options != nullptr && options->is_map() && !options->as_map().empty()) {
        state.m_options = *options;
    }
    for (const Value& address : items_of(data.get("blocked_senders"))) {
        state.m_blocked.push_back(normalize_email(address));
    }
    return state;
}

Value MailSettingsState::to_dict() const
{
    Value blocked = Value::list();
    for (const std::string& address : m_blocked) {
        blocked.append(Value(address));
    }
    return Value(Map{{"accounts", m_accounts}, {"signatures", m_signatures}, {"options", m_options},
                     {"blocked_senders", blocked}});
}

Value MailSettingsState::add_account(const std::string& name, const std::string& email, bool is_default,
                                     const std::string& incoming, const std::string& outgoing)
{
    // An empty server name passed explicitly also becomes "localhost"; the default arguments cover
    // only omitted ones.
    Value entry(Map{{"name", Value(name)},
                    {"email", Value(normalize_email(Value(email)))},
                    {"incoming", Value(incoming.empty() ? std::string("localhost") : incoming)},
                    {"outgoing", Value(outgoing.empty() ? std::string("localhost") : outgoing)}});
    return add_with_default(m_accounts, std::move(entry), is_default);
}

Value MailSettingsState::default_account() const
{
    return first_default(m_accounts);
}

Value MailSettingsState::add_signature(const std::string& name, const std::string& text, bool is_default)
{
    return add_with_default(m_signatures, Value(Map{{"name", Value(name)}, {"text", Value(text)}}), is_default);
}

Value MailSettingsState::default_signature() const
{
    return first_default(m_signatures);
}

void MailSettingsState::set_option(const std::string& section, const std::string& key, const Value& value)
{
    // An empty section name ends up in the "general" group, as store_option decides.
    store_option(m_options, section, key, value);
}

void MailSettingsState::block_sender(const std::string& email)
{
    const std::string address = normalize_email(Value(email));
    if (!address.empty() && std::find(m_blocked.begin(), m_blocked.end(), address) == m_blocked.end()) {
        m_blocked.push_back(address);
    }
}

} // namespace zedo::internet_tools
