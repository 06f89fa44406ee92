#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

/// The mail client's accounts, signatures, options and blocked senders.
class MailSettingsState {
public:
    MailSettingsState();
    /// Builds the settings back from their stored form (every key optional); wrong kinds raise ValueError.
    static MailSettingsState from_dict(const base::Value& data);
    /// The stored form: accounts, signatures, options, blocked_senders.
    base::Value to_dict() const;

    /// Adds an account (server names default to "localhost"); the first account ever added, or one added with
    /// `is_default`, becomes the only default. Returns a copy.
    base::Value add_account(const std::string& name, const std::string& email, bool is_default = false,
                            const std::string& incoming = "localhost", const std::string& outgoing = "localhost");
    /// The first default account, else the first account, else null.
    base::Value default_account() const;
    base::Value add_signature(const std::string& name, const std::string& text, bool is_default = false);
    base::Value default_signature() const;
    void set_option(const std::string& section, const std::string& key, const base::Value& value);
    /// Appends the normalised address when it is not empty and not yet listed.
    void block_sender(const std::string& email);

    const base::Value& accounts() const { return m_accounts; }
    const base::Value& signatures() const { return m_signatures; }
    const base::Value& options() const { return m_options; }
    const std::vector<std::string>& blocked_senders() const { return m_blocked; }

private:
    base::Value m_accounts = base::Value::list();
    base::Value m_signatures = base::Value::list();
    base::Value m_options;
    std::vector<std::string> m_blocked;
};

} // namespace zedo::internet_tools
