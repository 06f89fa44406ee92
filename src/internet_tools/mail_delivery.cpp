// Delivery, sending, queueing, drafts and mail rules of the simulated mailbox.

#include "internet_tools/mail_state.h"

#include <functional>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;
using base::ValueError;

namespace {

// Positions in m_system, which have to agree with the order in which MailState keeps its folders.
// Position 3 is not addressed by number here.
constexpr std::size_t kInbox = 0;
constexpr std::size_t kOutbox = 1;
constexpr std::size_t kSent = 2;
constexpr std::size_t kDrafts = 4;

Value copy_of(const Value& message)
{
    if (!message.is_map()) {
        throw ValueError("a message must be a map");
    }
    return message;
}

/// The recipients of an outgoing message, normalised; ValueError when none is left.
Value required_recipients(const Value& message)
{
    Value to = normalised_addresses(message.get("to"), true);
    if (to.items().empty()) {
        throw ValueError("recipient is required");
    }
    return to;
}

// Uses insert_new rather than set, so that a value supplied by the caller stays.
void set_default(Map& message, const char* key, Value value)
{
    message.insert_new(Value(key), std::move(value));
}

// The fixed name stands in only when the field is absent; a `from` that is present is normalised
// whatever it holds.
std::string sender_of(const Value& message)
{
    const Value* from = message.get("from");
    return from ? normalize_email(*from) : std::string("zedo");
}

/// A copy of an outgoing message with a new id and its sender and recipients normalised. The id is drawn only
/// once the message is known to be a map with a recipient, so a refused message uses up no id.
Value addressed_copy(const Value& message, const std::function<std::string()>& make_id)
{
    Value copy = copy_of(message);
    Value to = required_recipients(message);
    Map& fields = copy.as_map();
    fields.set(Value("id"), Value(make_id()));
    fields.set(Value("from"), Value(sender_of(message)));
    fields.set(Value("to"), to);
    fields.set(Value("cc"), normalised_addresses(message.get("cc"), true));
    fields.set(Value("bcc"), normalised_addresses(message.get("bcc"), true));
    return copy;
}

/// The field a mail rule looks at, as lower-case text; lists are their items joined by ", ".
std::string rule_field_text(const Value& message, const std::string& field)
{
    const Value* value = message.get(field);
    if (value == nullptr) {
        return {};
    }
    if (value->is_sequence()) {
        std::string joined;
        for (const Value& item : value->items()) {
            // Items "Ann" and "Bob" give "Ann, Bob", so a rule can also match across the
            // separator. A nested list or map counts as empty text.
            joined += (joined.empty() ? "" : ", ") + (item.is_collection() ? std::string() : text_of(&item));
        }
        return base::to_lower(joined);
    }
    return value->is_collection() ? std::string() : base::to_lower(text_of(value));
}

} // namespace

// Delivers the initial messages once; later calls return 0. The flag is needed because the check
// for duplicates looks only at the inbox: a message since moved or deleted would otherwise arrive
// again.
std::size_t MailState::receive()
{
    if (m_received) {
        return 0;
    }
    std::size_t delivered = 0;
    for (const Value& original : m_initial.items()) {
        const Value* id = original.get("id");
        const std::string id_text = text_of(id);
        bool present = false;
        // The inbox grows during the outer loop, so a second initial message with the same id is
        // skipped too. A message without an id is never taken as present and is delivered.
        for (const Value& held : m_system[kInbox].items()) {
            present = present || (held.get("id") && id && base::strict_equal(*held.get("id"), *id));
        }
        if (present) {
            continue;
        }
        Value message = copy_of(original);
        Map& fields = message.as_map();
        // A delivered message starts unread, whatever the initial record says.
        fields.set(Value("read"), Value(false));
        fields.set(Value("from"), Value(normalize_email(original.get("from") ? *original.get("from") : Value())));
        fields.set(Value("to"), normalised_addresses(original.get("to"), false));
        fields.set(Value("cc"), normalised_addresses(original.get("cc"), false));
        m_system[kInbox].append(message);
        ++delivered;
    }
    m_received = true;
    return delivered;
}

// Settles the listed fields: subject, body and each attachment become text, and missing settings
// get their defaults. Other fields of the caller's message stay in the copy, which is filed as
// already read.
Value MailState::send(const Value& message)
{
    Value sent = addressed_copy(message, [this] { return next_id("sent"); });
    Map& fields = sent.as_map();
    fields.set(Value("subject"), Value(text_of(message.get("subject"))));
    fields.set(Value("body"), Value(text_of(message.get("body"))));
    Value attachments = Value::list();
    for (const Value& item : items_of(message.get("attachments"))) {
        attachments.append(Value(text_of(&item)));
    }
    fields.set(Value("attachments"), attachments);
    fields.set(Value("reply_to"), message.get("reply_to") ? *message.get("reply_to") : Value(""));
    fields.set(Value("priority"), message.get("priority") ? *message.get("priority") : Value("normal"));
    fields.set(Value("read_receipt"), Value(truthy(message.get("read_receipt"), false)));
    fields.set(Value("format_mode"), message.get("format_mode") ? *message.get("format_mode") : Value("html"));
    fields.set(Value("read"), Value(true));
    m_system[kSent].append(sent);
    return sent;
}

// Unlike send, keeps subject, body and attachments in the form given and only fills in missing
// ones.
Value MailState::queue(const Value& message)
{
    Value queued = addressed_copy(message, [this] { return next_id("outbox"); });
    Map& fields = queued.as_map();
    set_default(fields, "subject", Value(""));
    set_default(fields, "body", Value(""));
    set_default(fields, "attachments", Value::list());
    fields.set(Value("read"), Value(true));
    m_system[kOutbox].append(queued);
    return queued;
}

// Chooses between three cases. An id found in drafts is replaced in place, and one found in
// another folder is taken out there and appended to drafts; both are stored as given, without
// normalising. With no id or an unknown one, the message becomes a new draft under a fresh id. No
// recipient is required.
Value MailState::save_draft(const Value& message)
{
    Value draft = copy_of(message);
    const std::string id = text_of(message.get("id"));
    const Location where = id.empty() ? Location{} : locate(id);
    if (where.folder != nullptr) {
        if (where.name == "drafts") {
            where.folder->items()[where.index] = draft;
        } else {
            take(where);
            m_system[kDrafts].append(draft);
        }
        return draft;
    }
    Map& fields = draft.as_map();
    fields.set(Value("id"), Value(next_id("draft")));
    // A missing sender stays empty here, whereas send and queue fill one in.
    fields.set(Value("from"), Value(message.get("from") ? normalize_email(*message.get("from")) : std::string()));
    fields.set(Value("to"), normalised_addresses(message.get("to"), true));
    fields.set(Value("cc"), normalised_addresses(message.get("cc"), true));
    fields.set(Value("bcc"), normalised_addresses(message.get("bcc"), true));
    set_default(fields, "subject", Value(""));
    set_default(fields, "body", Value(""));
    set_default(fields, "attachments", Value::list());
    set_default(fields, "read", Value(true));
    m_system[kDrafts].append(draft);
    return draft;
}

// Runs the rules in order over the inbox and counts matches, not messages: one message flagged by
// two rules counts as 2. A rule without `contains` has an empty needle and matches each message.
std::size_t MailState::apply_rules()
{
    std::size_t applied = 0;
    for (const Value& rule : m_rules.items()) {
        const Value* enabled = rule.get("enabled");
        // Only an explicit false switches a rule off; a missing or non-boolean `enabled` leaves it
        // on.
        if (enabled != nullptr && enabled->is_bool() && !enabled->as_bool()) {
            continue;
        }
        const std::string needle = base::to_lower(text_of(rule.get("contains")));
        const std::string field = rule.get("field") ? text_of(rule.get("field")) : "from";
        const std::string action = rule.get("action") ? text_of(rule.get("action")) : "move";
        const std::string target = rule.get("folder") ? text_of(rule.get("folder")) : "inbox";
        // The loop runs over a copy because move and remove change the inbox while it is being
        // walked. Taking a new copy for each rule keeps messages that an earlier rule moved away
        // from reaching the later ones.
        const Value::Items snapshot = m_system[kInbox].items();
        for (const Value& message : snapshot) {
            if (rule_field_text(message, field).find(needle) == std::string::npos) {
                continue;
            }
            const std::string id = text_of(message.get("id"));
            if (action == "move") {
                move(id, target);
            } else if (action == "delete") {
                remove(id);
            } else if (action == "mark_read") {
                mark_read(id);
            } else if (action == "flag") {
                set_flag(id, true);
            }
            ++applied;
        }
    }
    return applied;
}

} // namespace zedo::internet_tools
