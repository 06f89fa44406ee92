// The full-score replay of an internet question: every rule acted out on top of the current state.

#include <system_error>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Map;
using base::Value;

namespace {

// A missing field and a null one both give the fallback, while an empty text or list counts as
// present and is returned.
Value field_or(const Value& rule, const char* key, Value fallback)
{
    const Value* value = rule.get(key);
    return value && !value->is_null() ? *value : fallback;
}

/// A recipient list field; a single address written as text counts as a list of one.
Value as_address_list(Value value)
{
    return value.is_text() ? Value::list({value}) : value;
}

// Joins the needles with a full-width comma, so that each one occurs unchanged in the result: "a"
// and "b" give "a，b". That is what contains_all looks for when the saved file is scored.
std::string joined_needles(const Value* needles)
{
    std::string joined;
    for (const Value& needle : items_of(needles)) {
        joined += (joined.empty() ? "" : "，") + text_of(&needle);
    }
    return joined;
}

} // namespace

// Merges all "sent_field" rules into a single message, which can then satisfy each of them. When
// two rules name the same field, the later value wins. Without such rules nothing is sent.
void WpsWebSession::send_gathered_fields()
{
    Map message;
    for (const Value& rule : items_of(m_question.get("scoring_rules"))) {
        if (rule.is_map() && text_of(rule.get("kind")) == "sent_field") {
            message.set(Value(text_of(&required_field(rule, "field"))), required_field(rule, "value"));
        }
    }
    if (message.empty()) {
        return;
    }
    // Supplies the fields that no rule named. The lookups of "to" and "cc" below are dereferenced
    // without a test and depend on this step.
    for (const char* key : {"to", "cc", "attachments"}) {
        message.insert_new(Value(key), Value::list());
    }
    message.insert_new(Value("subject"), Value(""));
    message.insert_new(Value("body"), Value(""));
    message.set(Value("to"), as_address_list(*message.find("to")));
    message.set(Value("cc"), as_address_list(*message.find("cc")));
    m_models->mail.send(Value(std::move(message)));
}

// Acts out one rule through the same models that rule_holds later reads. A "sent_field" rule has
// no branch here because send_gathered_fields has dealt with it; an unknown kind passes without
// effect, whereas rule_holds throws for it.
void WpsWebSession::replay_rule(const Value& rule)
{
    const std::string kind = text_of(rule.get("kind"));
    BrowserState& browser = m_models->browser;
    if (kind == "visited_page") {
        browser.navigate(required_field(rule, "url"));
    } else if (kind == "saved_file") {
        const std::string page_key = text_of(&required_field(rule, "page_key"));
        const Value page = browser.page_by_key(page_key);
        // Visits the page before saving it, but only if the page exists and has not been visited
        // yet, so no needless navigation is added.
        if (!page.is_null() && !browser.has_visited(Value(browser.url_by_key(page_key)))) {
            browser.navigate(Value(browser.url_by_key(page_key)));
        }
        // When the rule lists needles, the content is made from them and not from the page body,
        // so the content check holds whatever the page says.
        const bool listed = !items_of(rule.get("content_contains")).empty();
        const std::string content = listed ? joined_needles(rule.get("content_contains")) : text_of(page.get("body"));
        save_browser_file(text_of(&required_field(rule, "path")), text_of(&required_field(rule, "save_kind")), page_key,
                          content);
    } else if (kind == "received_read") {
        // Receiving comes first so that the search below also covers messages this call brings
        // into the inbox.
        m_models->mail.receive();
        const std::string from = normalize_email(required_field(rule, "from"));
        // The ids are collected first and marked afterwards, so the inbox is not changed while the
        // loop is still walking through it.
        std::vector<std::string> matching;
        for (const Value& message : m_models->mail.folder("inbox")->items()) {
            if (normalize_email(message.get("from") ? *message.get("from") : Value()) == from) {
                matching.push_back(text_of(message.get("id")));
            }
        }
        for (const std::string& id : matching) {
            m_models->mail.mark_read(id);
        }
    } else if (kind == "saved_attachment") {
        m_models->mail.receive();
        save_attachment(text_of(&required_field(rule, "message_id")), text_of(&required_field(rule, "attachment")),
                        text_of(&required_field(rule, "path")));
    } else if (kind == "sent_message") {
        // Absent fields get empty defaults. The "reply_to" value is carried along because
        // sent_message_matches compares it when the rule sets one.
        m_models->mail.send(Value(Map{{"to", as_address_list(field_or(rule, "to", Value::list()))},
                                      {"cc", as_address_list(field_or(rule, "cc", Value::list()))},
                                      {"subject", field_or(rule, "subject", Value(""))},
                                      {"body", field_or(rule, "body", Value(""))},
                                      {"attachments", field_or(rule, "attachments", Value::list())},
                                      {"reply_to", field_or(rule, "reply_to", Value(""))}}));
    } else if (kind == "contact") {
        m_models->address_book.add_contact(text_of(&required_field(rule, "name")),
                                           text_of(&required_field(rule, "email")));
    } else if (kind == "group") {
        AddressBookState& book = m_models->address_book;
        const std::string member_name = text_of(&required_field(rule, "member_name"));
        const std::string member_email = text_of(&required_field(rule, "member_email"));
        const Value contact = book.find_contact(member_name, member_email);
        // An existing contact is reused instead of added again. The id matters because group
        // membership is scored by contact id, not by name or address.
        const std::string id = contact.is_null() ? book.add_contact(member_name, member_email)
                                                 : text_of(contact.get("id"));
        // The group is named by its stored (trimmed) name, which is what add_group looked up or created.
        book.add_group(text_of(&required_field(rule, "name")));
        book.add_group_member(base::strip(text_of(&required_field(rule, "name"))), id);
    }
}

// The order matters: resources are extracted before any rule saves a file, and the state is
// persisted once, after the last rule. If a rule throws, this final persist is not reached.
// Nothing is cleared beforehand, so a second call sends the messages again.
fs::path WpsWebSession::apply_full_score_answer()
{
    std::error_code ignored;
    // With the error code overload a failed lookup counts as a missing folder and leads to
    // extraction, not to an exception.
    if (!fs::exists(m_candidate_folder, ignored)) {
        extract_resources();
    }
    send_gathered_fields();
    for (const Value& rule : items_of(m_question.get("scoring_rules"))) {
        // Entries that are not maps are skipped here, while score() throws for them.
        if (rule.is_map()) {
            replay_rule(rule);
        }
    }
    persist();
    return m_candidate_folder;
}

} // namespace zedo::internet_tools
