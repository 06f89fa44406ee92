// Scoring of an internet question from the recorded tool state and the candidate folder.

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "internet_tools/candidate_paths.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Decimal;
using base::Map;
using base::Value;
using base::ValueError;

namespace {

/// An address list as the rules compare it: every entry normalised (a single text counts as one entry).
std::vector<std::string> address_list(const Value* value)
{
    std::vector<std::string> addresses;
    // An empty text still gives one empty entry, which is not equal to an empty list. Entries keep
    // their order and duplicates, so comparing two lists depends on both.
    if (value != nullptr && value->is_text()) {
        addresses.push_back(normalize_email(*value));
        return addresses;
    }
    for (const Value& item : items_of(value)) {
        addresses.push_back(normalize_email(item));
    }
    return addresses;
}

/// Attachment file names as the rules compare them: the part after the last separator, in lower case.
std::vector<std::string> attachment_names(const Value* value)
{
    std::vector<std::string> names;
    for (const Value& item : items_of(value)) {
        // Only the file name counts, so "C:\docs\A.TXT" and "a.txt" compare equal; the folder an
        // attachment came from does not matter.
        names.push_back(base::to_lower(base::win_basename(text_of(&item))));
    }
    return names;
}

// Dropping all white space makes "Hello Li", "Hello  Li" and a version broken over two lines
// equal, so line endings and spacing cannot cost points. Letter case and punctuation still count.
std::string without_white_space(const Value* value)
{
    std::string joined;
    for (const std::string& word : base::split_whitespace(text_of(value))) {
        joined += word;
    }
    return joined;
}

// Picks the comparison by field: normalised addresses, bare attachment names, the body without
// white space, and a loose comparison for the rest, where a missing value is compared as null.
bool field_matches(const Value& message, const std::string& field, const Value* expected)
{
    const Value* actual = message.get(field);
    if (field == "to" || field == "cc") {
        return address_list(actual) == address_list(expected);
    }
    if (field == "attachments") {
        return attachment_names(actual) == attachment_names(expected);
    }
    if (field == "body") {
        return without_white_space(actual) == without_white_space(expected);
    }
    return base::loose_equal(actual ? *actual : Value(), expected ? *expected : Value());
}

bool is_existing_file(const fs::path& path)
{
    // With the error code overload an unreadable path counts as no file, so one bad path does not
    // stop the scoring. A folder of that name does not count either.
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// Each needle must occur as an exact, case-sensitive substring, in any order. Without needles the
// result is true.
bool contains_all(const std::string& content, const Value* needles)
{
    for (const Value& needle : items_of(needles)) {
        if (content.find(text_of(&needle)) == std::string::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

// A rule's "reply_to", "to" and "subject" restrict the message only when they are not empty. Body
// and attachments are compared in every case, so a rule without attachments accepts only a message
// without them.
bool WpsWebSession::sent_message_matches(const Value& message, const Value& rule) const
{
    const std::string reply_to = text_of(rule.get("reply_to"));
    if (!reply_to.empty() && text_of(message.get("reply_to")) != reply_to) {
        return false;
    }
    if (!address_list(rule.get("to")).empty() && address_list(message.get("to")) != address_list(rule.get("to"))) {
        return false;
    }
    // Here the presence of the key decides, not its content: a rule with an empty "cc" list
    // rejects a message that has a copy recipient, while a rule without the key accepts it.
    if (rule.get("cc") != nullptr && address_list(message.get("cc")) != address_list(rule.get("cc"))) {
        return false;
    }
    const std::string subject = text_of(rule.get("subject"));
    if (!subject.empty() && text_of(message.get("subject")) != subject) {
        return false;
    }
    return without_white_space(message.get("body")) == without_white_space(rule.get("body")) &&
           attachment_names(message.get("attachments")) == attachment_names(rule.get("attachments"));
}

// Decides one rule from the recorded models and, for saved files and attachments, also from the
// candidate folder. Each branch returns, so the throw at the end is reached only by a kind that
// none of them handles.
bool WpsWebSession::rule_holds(const Value& rule)
{
    const std::string kind = text_of(rule.get("kind"));
    const Value::Items& sent = m_models->mail.folder("sent")->items();
    if (kind == "visited_page") {
        return m_models->browser.has_visited(required_field(rule, "url"));
    }
    if (kind == "saved_file") {
        const Value& path = required_field(rule, "path");
        const std::string save_kind = text_of(&required_field(rule, "save_kind"));
        const std::string page_key = text_of(&required_field(rule, "page_key"));
        const Value* record = m_models->saved_files.find(windows_path_key(text_of(&path)));
        // Both the file on disk and its record are needed: deleting the file loses the rule, and
        // so does a file that was put there without the session recording it. The needles are
        // sought in the recorded content, not in the file, so the check works the same for every
        // save kind. The null test must stay ahead of the record's fields.
        return is_existing_file(resolve_candidate_path(path)) && record != nullptr &&
               text_of(record->get("kind")) == save_kind && text_of(record->get("page_key")) == page_key &&
               contains_all(text_of(record->get("content")), rule.get("content_contains"));
    }
    if (kind == "received_read") {
        const std::string from = normalize_email(required_field(rule, "from"));
        const Value::Items& inbox = m_models->mail.folder("inbox")->items();
        // One read message from the sender is enough; others from the same sender may stay unread.
        return std::any_of(inbox.begin(), inbox.end(), [&from](const Value& message) {
            return normalize_email(message.get("from") ? *message.get("from") : Value()) == from &&
                   truthy(message.get("read"), false);
        });
    }
    if (kind == "saved_attachment") {
        const Value& path = required_field(rule, "path");
        const std::string message_id = text_of(&required_field(rule, "message_id"));
        // The attachment name is compared without regard to case, the message id exactly.
        const std::string attachment = base::to_lower(text_of(&required_field(rule, "attachment")));
        const Value* record = m_models->saved_attachments.find(windows_path_key(text_of(&path)));
        return is_existing_file(resolve_candidate_path(path)) && record != nullptr &&
               text_of(record->get("message_id")) == message_id &&
               base::to_lower(text_of(record->get("attachment"))) == attachment;
    }
    if (kind == "sent_message") {
        // A single sent message has to meet the whole rule; parts spread over several messages do
        // not add up.
        return std::any_of(sent.begin(), sent.end(),
                           [&](const Value& message) { return sent_message_matches(message, rule); });
    }
    if (kind == "sent_field") {
        const std::string field = text_of(&required_field(rule, "field"));
        const Value& value = required_field(rule, "value");
        // Each field rule is judged on its own, so two such rules may be met by two different
        // messages.
        return std::any_of(sent.begin(), sent.end(),
                           [&](const Value& message) { return field_matches(message, field, &value); });
    }
    if (kind == "contact") {
        return !m_models->address_book
                    .find_contact(text_of(&required_field(rule, "name")), text_of(&required_field(rule, "email")))
                    .is_null();
    }
    if (kind == "group") {
        const std::string name = text_of(&required_field(rule, "name"));
        const Value contact = m_models->address_book.find_contact(text_of(&required_field(rule, "member_name")),
                                                                  text_of(&required_field(rule, "member_email")));
        // The contact's id is read only once the contact has been found. Membership is tested by
        // that id, so being in the address book alone is not enough.
        return !contact.is_null() && m_models->address_book.group_contains(name, text_of(contact.get("id")));
    }
    throw ValueError("unknown scoring rule: " + kind);
}

// Goes through the rules in order and builds the total, the earned points and one row per rule.
// With rules of 2 and 3 points of which only the first holds, the score is 2, the maximum 5, and
// there are two rows.
Value WpsWebSession::score()
{
    Decimal earned;
    Decimal total;
    Value rows = Value::list();
    std::size_t ordinal = 0;
    for (const Value& rule : items_of(m_question.get("scoring_rules"))) {
        if (!rule.is_map()) {
            // One malformed rule ends the scoring with an exception; no partial result is
            // returned.
            throw ValueError("scoring rule must be a map");
        }
        const Decimal points = decimal_points(rule.get("points"));
        // Added before the outcome is known, so failed rules still count towards the maximum.
        total = decimal_add(total, points);
        const bool holds = rule_holds(rule);
        if (holds) {
            earned = decimal_add(earned, points);
        }
        // The counter is raised before use, so rows are numbered from 1. Failed rules get a row as
        // well.
        rows.append(score_row(++ordinal, Value(points), holds, rule, "上网操作", Value("等于：true")));
    }
    return Value(Map{{"score", Value(earned)}, {"max_score", Value(total)}, {"rows", rows}});
}

} // namespace zedo::internet_tools
