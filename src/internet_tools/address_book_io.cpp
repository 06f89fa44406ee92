// CSV and JSON export and import of the address book.

#include "internet_tools/address_book_state.h"

#include "base/errors.h"
#include "base/json.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;

namespace {

// Only the characters that csv_rows treats specially force quoting, so `plain` passes unchanged
// while `a"b` becomes `"a""b"` and reads back as `a"b`.
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

/// Splits CSV text into rows of fields: commas separate, double quotes enclose fields that may hold commas,
/// quotes (doubled) and line breaks; CR LF and LF both end a row.
std::vector<std::vector<std::string>> csv_rows(std::string_view text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // True once the current row has consumed a character; it tells an unfinished last row from the
    // end of a text that closed with a line break.
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            // The doubled quote has to be tested before the closing one. In `"a""b"` the third
            // quote sees a fourth behind it, adds one quote to the field and skips its partner,
            // giving `a"b`.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote opens a quoted stretch anywhere in a field, not just at its start: `a"b,c"`
            // is the single field `ab,c`.
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is collected.
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF is consumed as one row end; otherwise the LF would add a row holding one empty
            // field. A lone CR ends a row as well.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // A last row without a line break is still kept: `a,b` gives one row, and so does `a,b`
    // followed by a line feed, because `any` is false by then.
    if (any) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::string AddressBookState::export_csv() const
{
    std::string out;
    for (std::size_t i = 0; i < CONTACT_FIELDS.size(); ++i) {
        out.append(i ? "," : "").append(CONTACT_FIELDS[i]);
    }
    out += '\n';
    for (const Value& contact : m_contacts.items()) {
        for (std::size_t i = 0; i < CONTACT_FIELDS.size(); ++i) {
            const Value* value = contact.get(CONTACT_FIELDS[i]);
            // A missing field or a collection is written as an empty cell, so each line has the
            // same number of columns.
            out.append(i ? "," : "").append(csv_field(value && !value->is_collection() ? text_of(value) : std::string()));
        }
        out += '\n';
    }
    return out;
}

std::size_t AddressBookState::import_csv(std::string_view text)
{
    const std::vector<std::vector<std::string>> rows = csv_rows(text);
    if (rows.empty()) {
        return 0;
    }
    const std::vector<std::string>& header = rows.front();
    std::size_t count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // A blank line is parsed as one empty field, not as an empty row.
        if (rows[r].empty() || (rows[r].size() == 1 && rows[r][0].empty())) {
            continue;
        }
        Map fields;
        // The shorter of header and row sets the limit: surplus cells are dropped, and missing
        // ones become empty texts in add_contact, which also ignores columns outside
        // CONTACT_FIELDS.
        for (std::size_t c = 0; c < header.size() && c < rows[r].size(); ++c) {
            fields.insert_new(Value(header[c]), Value(rows[r][c]));
        }
        const std::string email = text_of(fields.find("email"));
        if (normalize_email(Value(email)).empty()) {
            continue;
        }
        add_contact(text_of(fields.find("name")), email, fields);
        ++count;
    }
    return count;
}

std::string AddressBookState::export_json() const
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    style.item_separator = ",";
    style.indent = 2;
    return base::json::dumps(to_dict(), style);
}

std::size_t AddressBookState::import_json(std::string_view text)
{
    // An empty text counts as an empty object, so the import returns 0 without calling the parser.
    const Value data = text.empty() ? Value(Map{}) : base::json::parse(text);
    if (!data.is_map()) {
        throw base::ValueError("address book import must be a JSON object");
    }
    std::size_t count = 0;
    for (const Value& contact : items_of(data.get("contacts"))) {
        if (!contact.is_map()) {
            continue;
        }
        // Ids in the text are not carried over: add_contact keeps the id of a contact with the
        // same address or makes a new one.
        add_contact(text_of(contact.get("name")), text_of(contact.get("email")), contact.as_map());
        ++count;
    }
    for (const Value& group : items_of(data.get("groups"))) {
        if (group.is_map()) {
            // add_group returns the existing group when the name is already present, so importing
            // the same text twice does not double the groups.
            add_group(text_of(group.get("name")));
        }
    }
    return count;
}

} // namespace zedo::internet_tools
