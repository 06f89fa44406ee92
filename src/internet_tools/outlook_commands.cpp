/*
 * Turns mail data into text and typed answers into mail data, and carries out the commands that
 * touch the session. The controller reads and changes the mailbox owned by its session; sending
 * the outbox also persists the session, while saving a message only writes a file. The free
 * functions keep no state: two of them cut typed text with split_any and drop the pieces they
 * cannot use, and compose_preset prepares the starting fields of a new message.
 */
#include "internet_tools/outlook_commands.h"

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

std::string joined(const Value* list, std::string_view separator)
{
    std::string out;
    for (const Value& item : items_of(list)) {
        // The separator depends on the text built so far, not on the position: "a" and "b" give
        // "a; b", while an empty first item adds nothing in front of the second.
        out.append(out.empty() ? std::string_view() : separator).append(text_of(&item));
    }
    return out;
}

/// Splits at any of the given separators (each a UTF-8 text).
std::vector<std::string> split_any(std::string_view text, std::initializer_list<std::string_view> separators)
{
    // There is at least one piece, so an empty text yields one empty piece and neighbouring
    // separators yield empty pieces between them. Callers filter these out.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size();) {
        bool cut = false;
        for (const std::string_view separator : separators) {
            // Bytes are compared, and the index moves on by the separator's full length, so a
            // multi-byte separator such as "，" is removed whole.
            if (text.substr(i, separator.size()) == separator) {
                pieces.emplace_back();
                i += separator.size();
                cut = true;
                break;
            }
        }
        if (!cut) {
            pieces.back() += text[i++];
        }
    }
    return pieces;
}

} // namespace

fs::path OutlookCommandController::save_message(const std::string& message_id, const std::string& relative_name)
{
    const Value* message = m_session.mail().find_message(message_id);
    if (message == nullptr) {
        throw base::KeyError(message_id);
    }
    const fs::path path = m_session.resolve_candidate_path(Value(relative_name));
    const std::string text = "From: " + text_of(message->get("from")) + "\nTo: " + joined(message->get("to"), "; ") +
                             "\nCc: " + joined(message->get("cc"), "; ") + "\nSubject: " +
                             text_of(message->get("subject")) + "\n\n" + text_of(message->get("body"));
    write_text_file(path, text);
    return path;
}

std::size_t OutlookCommandController::send_outbox()
{
    MailState& mail = m_session.mail();
    // A message that cannot be sent (an imported outbox may hold one without recipient) leaves the mailbox as
    // it was.
    const MailState before = mail;
    const Value::Items queued = mail.take_outbox();
    try {
        for (const Value& message : queued) {
            mail.send(message);
        }
    } catch (const base::Error&) {
        mail = before;
        throw;
    }
    // Reached only when every message was sent, so a failed run is never persisted.
    m_session.persist();
    return queued.size();
}

std::vector<std::string> split_addresses(std::string_view text)
{
    std::vector<std::string> addresses;
    for (const std::string& piece : split_any(text, {";", ","})) {
        std::string address = normalize_email(Value(piece));
        if (!address.empty()) {
            addresses.push_back(std::move(address));
        }
    }
    return addresses;
}

std::vector<std::size_t> picked_positions(std::string_view answer, std::size_t count)
{
    std::vector<std::size_t> positions;
    for (const std::string& piece : split_any(answer, {",", ";", "，", "；"})) {
        const std::optional<base::Integer> number = base::parse_bounded_integer(base::strip(piece), 18);
        // With a count of 3, the answer "2, 5;x" gives only position 1: 5 is out of range and "x"
        // is no number. The range check also makes the subtraction below fit for an unsigned
        // result. Repeated numbers stay repeated.
        if (number && *number >= 1 && *number <= static_cast<long>(count)) {
            positions.push_back(number->get_ui() - 1);
        }
    }
    return positions;
}

ComposePreset compose_preset(const Value& reply_to, const Value& forward, bool reply_all)
{
    ComposePreset preset;
    if (reply_to.is_map()) {
        preset.to = text_of(reply_to.get("from"));
        preset.subject = "Re: " + text_of(reply_to.get("subject"));
        if (reply_all) {
            // The recipients are gathered in a new list, leaving the answered message unchanged.
            // To "a" with cc "b" and "c" becomes "a; b; c".
            Value recipients = Value::list(items_of(reply_to.get("to")));
            for (const Value& cc : items_of(reply_to.get("cc"))) {
                recipients.append(cc);
            }
            preset.cc = joined(&recipients, "; ");
        }
    }
    // If both messages are maps, the forward's subject replaces the reply's, while the recipients
    // set above remain.
    if (forward.is_map()) {
        preset.subject = "转发: " + text_of(forward.get("subject"));
        preset.body = "\n\n---------- 转发邮件 ----------\n" + text_of(forward.get("body"));
    }
    return preset;
}

} // namespace zedo::internet_tools
