#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

class WpsWebSession;

/// The simulated mail client's commands that have no window of their own.
class OutlookCommandController {
public:
    explicit OutlookCommandController(WpsWebSession& session) : m_session(session) {}

    /// Writes the message as text ("From:", "To:", "Cc:", "Subject:" lines, a blank line, the body) into the
    /// candidate folder; KeyError for an unknown id. Returns the path.
    std::filesystem::path save_message(const std::string& message_id, const std::string& relative_name);
    /// Sends every queued message, empties the outbox and persists; returns how many were sent.
    std::size_t send_outbox();

private:
    WpsWebSession& m_session;
};

/// An address field as the compose window reads it: cut at ";" and ",", each piece normalised, empty pieces
/// dropped, order and repeats kept.
std::vector<std::string> split_addresses(std::string_view text);

/// The contacts picked by an answer of numbers (1 to `count`) separated by ",", ";", "，" or "；"; other pieces
/// are ignored. Returns zero-based positions in the order given.
std::vector<std::size_t> picked_positions(std::string_view answer, std::size_t count);

/// The fields a new compose window starts with: `to`, `cc` and `subject` texts and the `body`.
struct ComposePreset {
    std::string to;
    std::string cc;
    std::string subject;
    std::string body;
};

/// The preset of a reply (to the sender, "Re: " subject), a reply to all (Cc: the answered message's to and
/// cc), or a forward ("转发: " subject and the quoted body). Null messages mean new mail.
ComposePreset compose_preset(const base::Value& reply_to, const base::Value& forward, bool reply_all);

} // namespace zedo::internet_tools
