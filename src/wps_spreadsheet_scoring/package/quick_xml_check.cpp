#include "wps_spreadsheet_scoring/package/quick_xml_check.h"

#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wps_spreadsheet_scoring/package/quick_xml_chars.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"
#include "wps_spreadsheet_scoring/package/string_scan.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using namespace quick_xml;

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";
constexpr char NS_SEPARATOR = '\x01';
// More attributes than this on one element are left to the full pass, which keeps the duplicate check cheap.
constexpr std::size_t MAX_ATTRIBUTES = 64;

struct Binding {
    std::string_view prefix;
    std::string uri;
    std::size_t depth = 0;
};

// One attribute of the tag being read. Its decoded value, and later its expanded name, are written into the
// tag's one buffer, each ended by a NUL, so that no attribute holds strings of its own.
struct Attribute {
    std::string_view name;
    std::string_view prefix;
    std::string_view local;
    std::size_t value_at = 0;
    std::size_t value_size = 0;
    std::size_t expanded_at = 0;
    bool declares = false;
};

class QuickChecker {
public:
    QuickChecker(std::string_view bytes, std::size_t max_depth, SheetScanner* scanner, StringScanner* strings)
        : m_in(bytes), m_max_depth(max_depth), m_scanner(scanner), m_strings(strings)
    {
    }

    bool run();

private:
    char at(std::size_t i) const { return i < m_in.size() ? m_in[i] : '\0'; }
    std::string_view value_of(const Attribute& attribute) const
    {
        return std::string_view(m_tag).substr(attribute.value_at, attribute.value_size);
    }
    bool take(std::string_view literal);
    bool take(char c)
    {
        if (m_pos >= m_in.size() || m_in[m_pos] != c) {
            return false;
        }
        ++m_pos;
        return true;
    }
    bool skip_spaces();
    std::string_view name();
    bool split(std::string_view qname, std::string_view& prefix, std::string_view& local) const;
    bool characters(const Stops& stops, std::string* out);
    // The position of the first stop at or after the current one, or the end.
    std::size_t plain_run(const Stops& stops) const
    {
        const char* const data = m_in.data();
        const std::size_t size = m_in.size();
        std::size_t pos = m_pos;
        while (pos < size && !stops[static_cast<unsigned char>(data[pos])]) {
            ++pos;
        }
        return pos;
    }
    bool declaration();
    bool start_tag();
    bool attribute(Attribute& attribute);
    bool bind(Attribute& attribute);
    bool read_attributes(std::size_t& count, bool& empty);
    bool declare(std::size_t count);
    bool list_attributes(std::size_t count);
    const std::string* uri_of(std::string_view prefix) const;
    bool expand(std::string_view prefix, std::string_view local, std::string& out) const;
    bool expand_element(std::string_view prefix, std::string_view local);
    bool end_tag();
    void close(std::uint64_t offset, std::uint64_t size);

    std::string_view m_in;
    std::size_t m_pos = 0;
    std::size_t m_max_depth;
    SheetScanner* m_scanner;
    StringScanner* m_strings;
    std::vector<std::string_view> m_open;
    std::vector<Binding> m_bindings;
    std::vector<Attribute> m_attributes;
    std::vector<const char*> m_list;
    // The decoded values and expanded names of the current tag's attributes, NUL-terminated.
    std::string m_tag;
    std::string m_name;
    std::string m_text;
    // Bumped whenever a binding comes or goes; the element name's namespace part is cached against it.
    std::uint64_t m_generation = 0;
    std::uint64_t m_cached_generation = ~std::uint64_t{0};
    std::string_view m_cached_prefix;
    std::size_t m_cached_size = 0;
};

bool QuickChecker::take(std::string_view literal)
{
    if (!same(m_in.substr(m_pos, literal.size()), literal)) {
        return false;
    }
    m_pos += literal.size();
    return true;
}

bool QuickChecker::skip_spaces()
{
    const std::size_t from = m_pos;
    while (m_pos < m_in.size() && is_space(m_in[m_pos])) {
        ++m_pos;
    }
    return m_pos != from;
}

// A name of ASCII letters, digits, "_", ".", "-" and ":" that starts with a letter or "_"; empty if none.
std::string_view QuickChecker::name()
{
    const std::size_t from = m_pos;
    if (!is_name_start(at(m_pos))) {
        return {};
    }
    const char* const data = m_in.data();
    const std::size_t size = m_in.size();
    std::size_t pos = m_pos + 1;
    while (pos < size && NAME_CHARS[static_cast<unsigned char>(data[pos])]) {
        ++pos;
    }
    m_pos = pos;
    return m_in.substr(from, pos - from);
}

// Splits a qualified name; false unless it has at most one ":" with a name on either side.
bool QuickChecker::split(std::string_view qname, std::string_view& prefix, std::string_view& local) const
{
    // Names are short, so a plain loop finds the colons faster than a library search.
    std::size_t colons = 0;
    std::size_t colon = 0;
    for (std::size_t i = 0; i < qname.size(); ++i) {
        if (qname[i] == ':') {
            colon = colons++ == 0 ? i : colon;
        }
    }
    if (colons == 0) {
        prefix = {};
        local = qname;
        return true;
    }
    prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    return colons == 1 && !local.empty() && is_name_start(local[0]);
}

// Reads characters up to the next stop that is not a reference, a well-formed non-ASCII character or (in
// text) a "]" that starts no "]]>"; decodes them into `out` when given.
bool QuickChecker::characters(const Stops& stops, std::string* out)
{
    for (;;) {
        const std::size_t from = m_pos;
        const std::size_t pos = plain_run(stops);
        m_pos = pos;
        if (out != nullptr && pos != from) {
            out->append(m_in.data() + from, pos - from);
        }
        const unsigned char c = static_cast<unsigned char>(at(m_pos));
        if (m_pos >= m_in.size() || c == '<' || c == '"' || c == '\'') {
            return true;
        }
        if (c == '&') {
            if (!read_reference(m_in, m_pos, out)) {
                return false;
            }
            continue;
        }
        std::size_t length = 0;
        if (c == ']') {
            length = m_in.substr(m_pos, 3) == "]]>" ? 0 : 1;
        } else if (c >= 0x80) {
            length = utf8_length(m_in.substr(m_pos, 4));
        }
        if (length == 0) {
            return false;
        }
        if (out != nullptr) {
            out->append(m_in.substr(m_pos, length));
        }
        m_pos += length;
    }
}

// The XML declaration, if any: version 1.0 first, then the encoding UTF-8 and standalone yes or no, in order.
bool QuickChecker::declaration()
{
    if (!take("<?xml")) {
        return true;
    }
    static constexpr std::string_view KEYS[] = {"version", "encoding", "standalone"};
    std::size_t next_key = 0;
    for (;;) {
        const bool spaced = skip_spaces();
        if (next_key > 0 && take("?>")) {
            return true;
        }
        const std::string_view key = name();
        std::size_t k = next_key;
        while (k < std::size(KEYS) && KEYS[k] != key) {
            ++k;
        }
        if (!spaced || k == std::size(KEYS) || (next_key == 0 && k != 0)) {
            return false;
        }
        skip_spaces();
        const bool equals = take('=');
        skip_spaces();
        const char quote = at(m_pos);
        const std::size_t close = m_in.find(quote, m_pos + 1);
        if (!equals || (quote != '"' && quote != '\'') || close == std::string_view::npos) {
            return false;
        }
        const std::string_view value = m_in.substr(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        const bool accepted = k == 0   ? value == "1.0"
                              : k == 1 ? value.size() == 5 && strncasecmp(value.data(), "utf-8", 5) == 0
                                       : value == "yes" || value == "no";
        if (!accepted) {
            return false;
        }
        if (k == 1 && m_scanner != nullptr) {
            m_scanner->declared_encoding(value);
        }
        next_key = k + 1;
    }
}

bool QuickChecker::run()
{
    if (!declaration()) {
        return false;
    }
    skip_spaces();
    if (at(m_pos) != '<' || !is_name_start(at(m_pos + 1)) || !start_tag()) {
        return false;
    }
    while (!m_open.empty()) {
        if (m_pos >= m_in.size()) {
            return false;
        }
        if (m_in[m_pos] != '<') {
            // A plain text that no scanner keeps ends at the next "<", with nothing to decode.
            const std::size_t plain = plain_run(TEXT_STOPS);
            if ((m_strings == nullptr || !m_strings->wants_text()) && plain < m_in.size() && m_in[plain] == '<') {
                m_pos = plain;
                continue;
            }
            m_text.clear();
            // Texts are decoded only where the string scanner keeps them; elsewhere they are only checked.
            std::string* out = m_strings != nullptr && m_strings->wants_text() ? &m_text : nullptr;
            if (!characters(TEXT_STOPS, out) || at(m_pos) != '<') {
                return false;
            }
            if (out != nullptr && !m_text.empty()) {
                m_strings->text(m_text.data(), static_cast<int>(m_text.size()));
            }
        } else if (at(m_pos + 1) == '/') {
            if (!end_tag()) {
                return false;
            }
        } else if (!is_name_start(at(m_pos + 1)) || !start_tag()) {
            return false;
        }
    }
    skip_spaces();
    return m_pos == m_in.size();
}

// One attribute: name, "=" and a quoted value without literal white space other than spaces.
bool QuickChecker::attribute(Attribute& attribute)
{
    attribute.name = name();
    if (attribute.name.empty() || !split(attribute.name, attribute.prefix, attribute.local)) {
        return false;
    }
    skip_spaces();
    const bool equals = take('=');
    skip_spaces();
    const char quote = at(m_pos);
    if (!equals || (quote != '"' && quote != '\'')) {
        return false;
    }
    ++m_pos;
    attribute.value_at = m_tag.size();
    // Most values are a plain run up to the quote: copied with the quote, which then becomes the NUL.
    const std::size_t plain = plain_run(ATTRIBUTE_STOPS);
    if (plain < m_in.size() && m_in[plain] == quote) {
        m_tag.append(m_in.data() + m_pos, plain + 1 - m_pos);
        m_tag.back() = '\0';
        attribute.value_size = plain - m_pos;
        m_pos = plain + 1;
        return true;
    }
    for (;;) {
        if (!characters(ATTRIBUTE_STOPS, &m_tag) || m_pos >= m_in.size() || at(m_pos) == '<') {
            return false;
        }
        if (at(m_pos) == quote) {
            ++m_pos;
            attribute.value_size = m_tag.size() - attribute.value_at;
            m_tag += '\0';
            return true;
        }
        m_tag += at(m_pos++); // The other quote.
    }
}

// Records a namespace declaration and marks the attribute as one. Reserved prefixes and namespace names, and
// undeclared prefixes, are left to the full pass.
bool QuickChecker::bind(Attribute& attribute)
{
    const bool is_default = same(attribute.name, "xmlns");
    attribute.declares = is_default || same(attribute.prefix, "xmlns");
    if (!attribute.declares) {
        return true;
    }
    const std::string_view prefix = is_default ? std::string_view{} : attribute.local;
    const std::string_view value = value_of(attribute);
    if ((prefix.size() >= 3 && strncasecmp(prefix.data(), "xml", 3) == 0) || (!is_default && value.empty()) ||
        value == XML_NAMESPACE || value == XMLNS_NAMESPACE) {
        return false;
    }
    m_bindings.push_back({prefix, std::string(value), m_open.size()});
    ++m_generation;
    return true;
}

const std::string* QuickChecker::uri_of(std::string_view prefix) const
{
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
        if (same(it->prefix, prefix)) {
            return &it->uri;
        }
    }
    return nullptr;
}

// Appends the name as expat reports it: "uri\x01local", or the local name alone outside any namespace.
bool QuickChecker::expand(std::string_view prefix, std::string_view local, std::string& out) const
{
    const std::string* uri = uri_of(prefix);
    if (!prefix.empty() && uri == nullptr) {
        return false;
    }
    if (uri != nullptr && !uri->empty()) {
        out.append(*uri);
        out += NS_SEPARATOR;
    }
    out.append(local);
    return true;
}

// The element name, reusing the namespace part of the previous one while the bindings and prefix stay the
// same, which they do for almost every element of a part.
bool QuickChecker::expand_element(std::string_view prefix, std::string_view local)
{
    if (m_cached_generation != m_generation || !same(m_cached_prefix, prefix)) {
        m_name.clear();
        if (!expand(prefix, {}, m_name)) {
            return false;
        }
        m_cached_generation = m_generation;
        m_cached_prefix = prefix;
        m_cached_size = m_name.size();
    }
    m_name.resize(m_cached_size);
    m_name.append(local);
    return true;
}

bool QuickChecker::start_tag()
{
    const std::size_t offset = m_pos++;
    const std::string_view qname = name();
    std::string_view prefix;
    std::string_view local;
    std::size_t count = 0;
    bool empty = false;
    m_tag.clear();
    if (!split(qname, prefix, local) || prefix.starts_with("xml") || m_open.size() >= m_max_depth ||
        !read_attributes(count, empty) || !declare(count) || !expand_element(prefix, local) || !list_attributes(count)) {
        return false;
    }
    m_open.push_back(qname);
    const std::uint64_t size = m_pos - offset;
    if (m_strings != nullptr) {
        m_strings->start(m_name.c_str());
        // Below a root that is no shared-string table the scanner keeps nothing, so it is no longer told.
        if (m_open.size() == 1 && !m_strings->reads_table()) {
            m_strings = nullptr;
        }
    }
    if (m_scanner != nullptr) {
        m_scanner->start(m_name, m_list.data(), offset, size);
    }
    if (empty) {
        close(offset, size);
    }
    return true;
}

// The attributes of a start tag up to its ">" or "/>"; refuses repeated names, and two prefixed names with
// one local name, which might be one name in two spellings.
bool QuickChecker::read_attributes(std::size_t& count, bool& empty)
{
    for (;;) {
        const bool spaced = skip_spaces();
        if (take('>') || (empty = take("/>"))) {
            break;
        }
        if (!spaced || count == MAX_ATTRIBUTES) {
            return false;
        }
        if (count == m_attributes.size()) {
            m_attributes.emplace_back();
        }
        if (!attribute(m_attributes[count++])) {
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const Attribute& a = m_attributes[i];
            const Attribute& b = m_attributes[j];
            if (same(a.name, b.name) || (!a.prefix.empty() && !b.prefix.empty() && same(a.local, b.local))) {
                return false;
            }
        }
    }
    return true;
}

// Binds the namespaces the element declares and reports them, before the element, in the order written.
bool QuickChecker::declare(std::size_t count)
{
    std::size_t declarations = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!bind(m_attributes[i])) {
            return false;
        }
        declarations += m_attributes[i].declares ? 1 : 0;
    }
    if (m_scanner != nullptr) {
        for (std::size_t i = m_bindings.size() - declarations; i < m_bindings.size(); ++i) {
            const Binding& binding = m_bindings[i];
            const std::string prefix_text(binding.prefix);
            m_scanner->namespace_declared(binding.prefix.empty() ? nullptr : prefix_text.c_str(),
                                          binding.uri.empty() ? nullptr : binding.uri.c_str());
        }
    }
    return true;
}

// The null-terminated name/value list of the attributes that declare no namespace, names expanded.
bool QuickChecker::list_attributes(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Attribute& attribute = m_attributes[i];
        if (attribute.declares) {
            continue;
        }
        attribute.expanded_at = m_tag.size();
        if (attribute.prefix.empty()) {
            // The name is followed in the part by "=" or white space, copied along to become the NUL.
            m_tag.append(attribute.local.data(), attribute.local.size() + 1);
            m_tag.back() = '\0';
            continue;
        }
        if (same(attribute.prefix, "xml")) {
            m_tag.append(XML_NAMESPACE);
            m_tag += NS_SEPARATOR;
            m_tag.append(attribute.local);
        } else if (!expand(attribute.prefix, attribute.local, m_tag)) {
            return false;
        }
        m_tag += '\0';
    }
    // The buffer is complete, so pointers into it stay valid until the next tag.
    m_list.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Attribute& attribute = m_attributes[i];
        if (!attribute.declares) {
            m_list.push_back(m_tag.data() + attribute.expanded_at);
            m_list.push_back(m_tag.data() + attribute.value_at);
        }
    }
    m_list.push_back(nullptr);
    return true;
}

bool QuickChecker::end_tag()
{
    const std::size_t offset = m_pos;
    m_pos += 2;
    const std::string_view qname = name();
    skip_spaces();
    if (!same(qname, m_open.back()) || !take('>')) {
        return false;
    }
    close(offset, m_pos - offset);
    return true;
}

void QuickChecker::close(std::uint64_t offset, std::uint64_t size)
{
    m_open.pop_back();
    while (!m_bindings.empty() && m_bindings.back().depth == m_open.size()) {
        m_bindings.pop_back();
        ++m_generation;
    }
    if (m_strings != nullptr) {
        m_strings->end();
    }
    if (m_scanner != nullptr) {
        m_scanner->end(offset, size);
    }
}

} // namespace

bool passes_quick_xml_check(std::string_view bytes, std::size_t max_depth, SheetScanner* scanner,
                            StringScanner* strings)
{
    return QuickChecker(bytes, max_depth, scanner, strings).run();
}

} // namespace zedo::wps_spreadsheet_scoring
