/*
 * Reads one cell element or row start tag in a single forward pass and hands back views of its
 * attribute names, values and texts. Both public calls first reset the shared cursor and decode
 * buffer through begin; start_tag, element_text and end_tag then move the cursor on in turn, each
 * starting where the last one stopped. Text without references is a view into the input, and text
 * with them a view into m_decoded. A step that meets a form it does not handle returns false,
 * which gives up the whole item, so results filled in before that point must not be used.
 */
#include "wps_spreadsheet_scoring/model/cell_scan.h"

#include <cstring>

#include "wps_spreadsheet_scoring/package/quick_xml_chars.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using formats::XmlAttribute;
using quick_xml::is_space;

bool ends_name(char c)
{
    return is_space(c) || c == '/' || c == '>' || c == '=';
}

} // namespace

CellScanner::CellScanner(const SheetIndex& index) : m_index(index) {}

void CellScanner::begin(std::string_view bytes)
{
    m_in = bytes;
    m_pos = 0;
    m_decoded.clear();
    // Growing happens only here, while the buffer is empty, so no view of the current item can be
    // left dangling. Views handed out for the previous item end with this call.
    if (m_decoded.capacity() < bytes.size()) {
        m_decoded.reserve(bytes.size());
    }
}

// An attribute's name as the reader writes it: "local", or "{uri}local" for a prefix declared at the table.
// Declarations and prefixes the table does not declare (the reserved "xml" among them) are declined.
bool CellScanner::attribute_name(std::string_view qname, std::string_view& name)
{
    const auto colon = qname.find(':');
    if (colon == std::string_view::npos) {
        name = qname;
        return !qname.empty() && qname != "xmlns";
    }
    // The lookup is by the whole qualified name, so a prefixed attribute that recurs from cell to
    // cell is expanded once and later found here without building a string.
    for (const auto& [known, expanded] : m_names) {
        if (known == qname) {
            name = expanded;
            return true;
        }
    }
    const std::string_view prefix = qname.substr(0, colon);
    for (const auto& [declared, uri] : m_index.prefixes) {
        if (declared == prefix && prefix != "xmlns") {
            name =
                m_names.emplace_back(std::string(qname), "{" + uri + "}" + std::string(qname.substr(colon + 1))).second;
            return true;
        }
    }
    return false;
}

// A quoted attribute value after its opening quote, references decoded. Literal tabs and line feeds, which
// the reader turns into spaces, are declined.
bool CellScanner::value(char quote, std::string_view& out)
{
    const std::size_t from = m_pos;
    bool plain = true;
    for (; m_pos < m_in.size() && m_in[m_pos] != quote; ++m_pos) {
        const char c = m_in[m_pos];
        if (c == '\t' || c == '\n' || c == '<') {
            return false;
        }
        plain = plain && c != '&';
    }
    if (m_pos >= m_in.size()) {
        return false;
    }
    const std::string_view raw = m_in.substr(from, m_pos - from);
    ++m_pos;
    // Without an ampersand the value is the input itself, so nothing is copied and the buffer is
    // left alone.
    if (plain) {
        out = raw;
        return true;
    }
    return decode(raw, out);
}

// Appends the text with its references decoded to the item's buffer; never longer than the text itself.
bool CellScanner::decode(std::string_view raw, std::string_view& out)
{
    const std::size_t start = m_decoded.size();
    // Appending past the capacity would move the buffer and break views already given out for this
    // item, so the text is declined before anything is written.
    if (start + raw.size() > m_decoded.capacity()) {
        return false;
    }
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '&') {
            // The call has to move i past the reference, since the loop continues without stepping
            // it. For "a&amp;b" the 7 bytes read add only the 3 characters "a&b".
            if (!quick_xml::read_reference(raw, i, &m_decoded)) {
                return false;
            }
            continue;
        }
        m_decoded += raw[i++];
    }
    out = std::string_view(m_decoded).substr(start);
    return true;
}

bool CellScanner::start_tag(std::string_view& name, std::vector<XmlAttribute>& attributes, bool& empty)
{
    attributes.clear();
    if (m_pos >= m_in.size() || m_in[m_pos] != '<') {
        return false;
    }
    const std::size_t from = ++m_pos;
    for (; m_pos < m_in.size() && !ends_name(m_in[m_pos]); ++m_pos) {
        const char c = m_in[m_pos];
        // These characters turn away prefixed names, comments, CDATA and processing instructions.
        // An end tag is caught below instead: its slash ends the name at once and leaves it empty.
        if (c == ':' || c == '!' || c == '?' || c == '<') {
            return false;
        }
    }
    name = m_in.substr(from, m_pos - from);
    if (name.empty()) {
        return false;
    }
    for (;;) {
        while (m_pos < m_in.size() && is_space(m_in[m_pos])) {
            ++m_pos;
        }
        if (m_pos >= m_in.size()) {
            return false;
        }
        if (m_in[m_pos] == '>') {
            ++m_pos;
            empty = false;
            return true;
        }
        if (m_in[m_pos] == '/') {
            empty = true;
            m_pos += 2;
            // The cursor may now be past the end, so the bound is tested before the byte is read.
            // For the three bytes "<v/" it goes from 2 to 4, which exceeds 3, and the tag is
            // declined.
            return m_pos <= m_in.size() && m_in[m_pos - 1] == '>';
        }
        const std::size_t name_from = m_pos;
        while (m_pos < m_in.size() && !ends_name(m_in[m_pos])) {
            ++m_pos;
        }
        const std::string_view qname = m_in.substr(name_from, m_pos - name_from);
        while (m_pos < m_in.size() && is_space(m_in[m_pos])) {
            ++m_pos;
        }
        if (m_pos >= m_in.size() || m_in[m_pos] != '=') {
            return false;
        }
        ++m_pos;
        while (m_pos < m_in.size() && is_space(m_in[m_pos])) {
            ++m_pos;
        }
        if (m_pos >= m_in.size() || (m_in[m_pos] != '"' && m_in[m_pos] != '\'')) {
            return false;
        }
        const char quote = m_in[m_pos++];
        XmlAttribute attribute;
        if (!attribute_name(qname, attribute.name) || !value(quote, attribute.value)) {
            return false;
        }
        // Two names made equal by the strict-namespace rewrite are left to the reader.
        for (const XmlAttribute& other : attributes) {
            if (other.name == attribute.name) {
                return false;
            }
        }
        attributes.push_back(attribute);
    }
}

bool CellScanner::end_tag(std::string_view name)
{
    // The first test also guards the second: once "</" is matched, m_pos + 2 is within the input
    // and substr cannot throw.
    if (m_in.substr(m_pos, 2) != "</" || m_in.substr(m_pos + 2, name.size()) != name) {
        return false;
    }
    m_pos += 2 + name.size();
    while (m_pos < m_in.size() && is_space(m_in[m_pos])) {
        ++m_pos;
    }
    // Requiring the bracket here, after optional spaces, keeps a longer name from matching: with
    // name "c", "</c >" passes and "</cx>" does not.
    if (m_pos >= m_in.size() || m_in[m_pos] != '>') {
        return false;
    }
    ++m_pos;
    return true;
}

// The text of an element without children, up to its end tag.
bool CellScanner::element_text(std::string_view name, std::string_view& text)
{
    const std::size_t from = m_pos;
    const void* next = std::memchr(m_in.data() + m_pos, '<', m_in.size() - m_pos);
    if (next == nullptr) {
        return false;
    }
    // The cursor stops at the first markup after the text. If that is a child element or a comment
    // rather than the end tag, end_tag below refuses it.
    m_pos = static_cast<std::size_t>(static_cast<const char*>(next) - m_in.data());
    const std::string_view raw = m_in.substr(from, m_pos - from);
    if (raw.find('&') == std::string_view::npos) {
        text = raw;
    } else if (!decode(raw, text)) {
        return false;
    }
    return end_tag(name);
}

const CellParts* CellScanner::cell(std::string_view bytes)
{
    begin(bytes);
    // Carriage returns are line ends the reader normalises; the default namespace makes `v` and `f` main.
    if (!m_index.default_main || bytes.find('\r') != std::string_view::npos) {
        return nullptr;
    }
    std::string_view name;
    bool empty = false;
    if (!start_tag(name, m_attributes, empty) || name != "c") {
        return nullptr;
    }
    m_parts = CellParts();
    m_parts.attributes = m_attributes;
    while (!empty) {
        // The cell's own text between its children is no part of its record.
        const void* next = std::memchr(m_in.data() + m_pos, '<', m_in.size() - m_pos);
        if (next == nullptr) {
            return nullptr;
        }
        m_pos = static_cast<std::size_t>(static_cast<const char*>(next) - m_in.data());
        if (m_in.substr(m_pos, 2) == "</") {
            if (!end_tag("c")) {
                return nullptr;
            }
            break;
        }
        std::string_view child;
        bool child_empty = false;
        std::string_view text;
        if (!start_tag(child, m_ignored, child_empty) || (!child_empty && !element_text(child, text))) {
            return nullptr;
        }
        // The first `v` and the first `f` count; later ones are still scanned, so a malformed form
        // is noticed, but their content is dropped. An empty `<v/>` sets the value to empty text,
        // which differs from having no `v`.
        if (child == "v") {
            if (!m_parts.value) {
                m_parts.value = text;
            }
        } else if (child == "f") {
            if (!m_parts.formula) {
                // The next child's start_tag clears m_ignored, so the formula's attributes are
                // moved to a vector that no later child touches.
                m_formula_attributes.swap(m_ignored);
                m_parts.formula = text;
                m_parts.formula_attributes = m_formula_attributes;
            }
        } else {
            return nullptr;
        }
    }
    // Bytes left over after the element mean the item was not exactly one cell, so it is declined.
    return m_pos == m_in.size() ? &m_parts : nullptr;
}

bool CellScanner::row(std::string_view tag, Attributes& attributes)
{
    begin(tag);
    std::string_view name;
    bool empty = false;
    // The cursor must end exactly at the end of the tag. The empty flag is not looked at, so `<row
    // r="5">` and `<row r="5"/>` give the same attributes.
    if (tag.find('\r') != std::string_view::npos || !start_tag(name, m_attributes, empty) || name != "row" ||
        m_pos != m_in.size()) {
        return false;
    }
    attributes = m_attributes;
    return true;
}

} // namespace zedo::wps_spreadsheet_scoring
