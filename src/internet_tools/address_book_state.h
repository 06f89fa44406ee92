#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

/// The fourteen contact fields in their export order.
inline constexpr std::array<std::string_view, 14> CONTACT_FIELDS = {
    "name", "email", "home_phone", "business_phone", "fax", "postcode", "company",
    "notes", "address", "department", "job_title", "mobile", "nickname", "website"};

/// The address book: contacts identified by their normalised e-mail address, and groups of contact ids.
class AddressBookState {
public:
    AddressBookState() = default;
    /// Builds the book back from its stored form (`contacts`, `groups`, both optional); wrong kinds raise
    /// ValueError.
    static AddressBookState from_dict(const base::Value& data);
    base::Value to_dict() const;

    /// A copy of the first contact named exactly the trimmed name with the normalised address, or null.
    base::Value find_contact(const std::string& name, const std::string& email) const;
    /// The live contact of that id, or null.
    base::Value* contact_by_id(std::string_view id);
    /// Adds a contact, or overwrites all fields of the contact with the same normalised address; returns its id.
    /// `details` may hold any of the other twelve fields (missing ones become empty texts).
    std::string add_contact(const std::string& name, const std::string& email, const base::Map& details = {});
    /// Removes the contact and its id from every group.
    void delete_contact(std::string_view id);
    /// The id of the group of that exact (trimmed) name, made when missing.
    std::string add_group(const std::string& name);
    void add_group_member(const std::string& group_name, const std::string& contact_id);
    std::string rename_group(const std::string& old_name, const std::string& new_name);
    /// Removes every group whose name or id equals; returns whether any was removed.
    bool delete_group(const std::string& name_or_id);
    bool group_contains(const std::string& group_name, std::string_view contact_id) const;
    /// The non-empty normalised addresses of the existing contacts among `contact_ids`, in order.
    std::vector<std::string> recipient_addresses(const std::vector<std::string>& contact_ids);

    /// The contacts as CSV with a header of the fourteen field names; every line ends with a line feed.
    std::string export_csv() const;
    /// Reads contacts from CSV (columns found by the header's names); rows without an address are skipped.
    /// Returns how many rows were added or updated.
    std::size_t import_csv(std::string_view text);
    /// `to_dict` as JSON with two-space indentation and non-ASCII characters kept.
    std::string export_json() const;
    /// Adds the contacts and the group names (not their members) of a JSON text; returns the contact count.
    std::size_t import_json(std::string_view text);

    const base::Value& contacts() const { return m_contacts; }
    const base::Value& groups() const { return m_groups; }

private:
    base::Value* first_group(const std::string& name);
    std::string next_id(const base::Value& list, std::string_view prefix) const;

    base::Value m_contacts = base::Value::list();
    base::Value m_groups = base::Value::list();
};

} // namespace zedo::internet_tools
