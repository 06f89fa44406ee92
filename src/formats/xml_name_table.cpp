/*
 * Builds the stored form of a name that the table meets for the first time; intern() gets here
 * only when its cache slot holds another key.
 */
#include "formats/xml_name_table.h"

#include <new>

namespace zedo::formats {

XmlNameTable::Table::const_iterator XmlNameTable::lookup(std::string_view key)
{
    if (const auto found = m_table.find(key); found != m_table.end()) {
        return found;
    }
    std::string name;
    const std::size_t separator = key.find(SEPARATOR);
    if (separator == std::string_view::npos) {
        name = key;
    } else {
        std::string_view uri = key.substr(0, separator);
        if (const auto alias = m_aliases.find(uri); alias != m_aliases.end()) {
            uri = alias->second;
        }
        name.append("{").append(uri).append("}").append(key.substr(separator + 1));
    }
    // Text and view both live in the arena, so this pointer survives a rehash of the table.
    auto* interned = new (m_arena.allocate<std::string_view>()) std::string_view(m_arena.copy(name));
    return m_table.emplace(std::string(key), interned).first;
}

} // namespace zedo::formats
