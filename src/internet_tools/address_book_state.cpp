/*
 * Keeps contacts and groups as two lists of map values and changes them in place, finding entries
 * by walking the lists. Adding a contact matches on the normalised e-mail address, while groups
 * refer to contacts by id, so an id must stay the same through updates and be cleared from the
 * groups on deletion. New ids are worked out from the entries present at that moment. from_dict
 * and to_dict convert between the book and its stored form; saving that form is left to the
 * caller.
 */
#include "internet_tools/address_book_state.h"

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

// A null pointer or a value that is not text compares as unequal, so the result of a `get` can be
// passed in without a check.
bool text_equals(const Value* value, std::string_view text)
{
    return value != nullptr && value->is_text() && value->as_text() == text;
}

} // namespace

AddressBookState AddressBookState::from_dict(const Value& data)
{
    if (!data.is_map()) {
        throw ValueError("address book must be a map");
    }
    AddressBookState book;
    book.m_contacts = list_field(data, "contacts", "address book");
    book.m_groups = list_field(data, "groups", "address book");
    return book;
}

Value AddressBookState::to_dict() const
{
    return Value(Map{{"contacts", m_contacts}, {"groups", m_groups}});
}

// Takes the lowest number from 1 that no entry uses: with contact-001 and contact-003 present, the
// result is contact-002. The id of a deleted entry can therefore be given out again. Three digits
// are the minimum width, so 999 is followed by 1000.
std::string AddressBookState::next_id(const Value& list, std::string_view prefix) const
{
    for (int number = 1;; ++number) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "-%03d", number);
        const std::string id = std::string(prefix) + buffer;
        const bool used = std::any_of(list.items().begin(), list.items().end(),
                                      [&id](const Value& entry) { return text_equals(entry.get("id"), id); });
        if (!used) {
            return id;
        }
    }
}

Value AddressBookState::find_contact(const std::string& name, const std::string& email) const
{
    const std::string trimmed = base::strip(name);
    // Both sides of the address comparison are normalised, while the name must match the stored
    // text exactly.
    const std::string address = normalize_email(Value(email));
    for (const Value& contact : m_contacts.items()) {
        if (text_equals(contact.get("name"), trimmed) &&
            normalize_email(contact.get("email") ? *contact.get("email") : Value()) == address) {
            return contact;
        }
    }
    return Value();
}

// The pointer refers to an entry inside m_contacts, so use it before contacts are added or removed
// and don't keep it.
Value* AddressBookState::contact_by_id(std::string_view id)
{
    for (Value& contact : m_contacts.items()) {
        if (text_equals(contact.get("id"), id)) {
            return &contact;
        }
    }
    return nullptr;
}

std::string AddressBookState::add_contact(const std::string& name, const std::string& email, const Map& details)
{
    const std::string address = normalize_email(Value(email));
    Map fields;
    for (const std::string_view field : CONTACT_FIELDS) {
        const Value* given = details.find(field);
        // Each field gets a value, empty if `details` lacks it. An update is thus a full
        // replacement: passing only a name and an address blanks a stored `mobile`.
        fields.set(Value(field), Value(given ? text_of(given) : std::string()));
    }
    // Set after the loop so that the two arguments win over any `name` or `email` in `details`, as
    // when import_csv passes the whole row.
    fields.set(Value("name"), Value(base::strip(name)));
    fields.set(Value("email"), Value(address));
    for (Value& contact : m_contacts.items()) {
        if (normalize_email(contact.get("email") ? *contact.get("email") : Value()) == address) {
            // `fields` holds no `id`, so the contact keeps its own and the groups that list it
            // stay correct.
            for (const base::MapEntry& entry : fields) {
                contact.as_map().set(entry.key, entry.value);
            }
            return text_of(contact.get("id"));
        }
    }
    const std::string id = next_id(m_contacts, "contact");
    Map contact{{"id", Value(id)}};
    for (const base::MapEntry& entry : fields) {
        contact.set(entry.key, entry.value);
    }
    m_contacts.append(Value(std::move(contact)));
    return id;
}

void AddressBookState::delete_contact(std::string_view id)
{
    std::erase_if(m_contacts.items(), [id](const Value& contact) { return text_equals(contact.get("id"), id); });
    // The id has to leave the groups too, because next_id may hand it to a later contact, which
    // would then inherit the old memberships.
    for (Value& group : m_groups.items()) {
        // Groups that are not maps, or whose `members` is not a list, are passed over.
        if (Value* members = group.is_map() ? group.as_map().find("members") : nullptr; members && members->is_list()) {
            std::erase_if(members->items(), [id](const Value& member) { return text_equals(&member, id); });
        }
    }
}

// Compares the name as given, without trimming; where several groups share a name, the first in
// list order is used.
Value* AddressBookState::first_group(const std::string& name)
{
    for (Value& group : m_groups.items()) {
        if (text_equals(group.get("name"), name)) {
            return &group;
        }
    }
    return nullptr;
}

std::string AddressBookState::add_group(const std::string& name)
{
    const std::string trimmed = base::strip(name);
    if (const Value* group = first_group(trimmed)) {
        return text_of(group->get("id"));
    }
    const std::string id = next_id(m_groups, "group");
    m_groups.append(Value(Map{{"id", Value(id)}, {"name", Value(trimmed)}, {"members", Value::list()}}));
    return id;
}

void AddressBookState::add_group_member(const std::string& group_name, const std::string& contact_id)
{
    // Both lookups come before any change, so an unknown contact or group raises KeyError and
    // leaves the book as it was. The contact is checked first.
    if (contact_by_id(contact_id) == nullptr) {
        throw KeyError(contact_id);
    }
    Value* group = first_group(group_name);
    if (group == nullptr) {
        throw KeyError(group_name);
    }
    Value& members = group->as_map()["members"];
    // A `members` value that is not a list is replaced by an empty one, so the append below has a
    // list to work on.
    if (!members.is_list()) {
        members = Value::list();
    }
    const Value::Items& items = members.items();
    // Adding the same contact again changes nothing, so a member is not listed twice.
    if (std::none_of(items.begin(), items.end(), [&](const Value& member) { return text_equals(&member, contact_id); })) {
        members.append(Value(contact_id));
    }
}

std::string AddressBookState::rename_group(const std::string& old_name, const std::string& new_name)
{
    const std::string trimmed = base::strip(new_name);
    if (trimmed.empty()) {
        throw ValueError("group name is required");
    }
    Value* group = first_group(old_name);
    if (group == nullptr) {
        throw KeyError(old_name);
    }
    // Only the name changes; the id and the members stay, and the returned id is the one the group
    // had before.
    group->as_map().set(Value("name"), Value(trimmed));
    return text_of(group->get("id"));
}

bool AddressBookState::delete_group(const std::string& name_or_id)
{
    // One call can remove several groups, for example one whose name equals the text and another
    // whose id does.
    const std::size_t removed = std::erase_if(m_groups.items(), [&](const Value& group) {
        return text_equals(group.get("name"), name_or_id) || text_equals(group.get("id"), name_or_id);
    });
    return removed > 0;
}

bool AddressBookState::group_contains(const std::string& group_name, std::string_view contact_id) const
{
    for (const Value& group : m_groups.items()) {
        if (text_equals(group.get("name"), group_name)) {
            const Value::Items& members = items_of(group.get("members"));
            // The answer comes from the first group of that name; later groups with the same name
            // are not consulted, in line with first_group.
            return std::any_of(members.begin(), members.end(),
                               [contact_id](const Value& member) { return text_equals(&member, contact_id); });
        }
    }
    return false;
}

std::vector<std::string> AddressBookState::recipient_addresses(const std::vector<std::string>& contact_ids)
{
    std::vector<std::string> addresses;
    for (const std::string& id : contact_ids) {
        const Value* contact = contact_by_id(id);
        const std::string address = contact ? normalize_email(contact->get("email") ? *contact->get("email") : Value())
                                             : std::string();
        // Unknown ids and contacts without an address are left out, so the result may be shorter
        // than `contact_ids` and positions need not correspond. An id given twice yields its
        // address twice.
        if (!address.empty()) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

} // namespace zedo::internet_tools
