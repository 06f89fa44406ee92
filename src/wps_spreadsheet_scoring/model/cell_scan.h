#pragma once

// Reads the bytes of an indexed cell or row straight into the parts its record is made of, without building a
// tree. Only the plain form that writers use is read this way; anything else (prefixed element names,
// namespace declarations, comments, CDATA, processing instructions, carriage returns, children other than `v`
// and `f`, inline strings) is declined, and the model parses such items with the shared XML reader as before,
// so both ways give the same record. The bytes are those of a part that passed the open-time check, so they
// are well formed. Not part of the public API.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "wps_spreadsheet_scoring/model/builders.h"

namespace zedo::wps_spreadsheet_scoring {

struct SheetIndex;

class CellScanner {
public:
    /// A scanner for the items of this index's cell table, whose namespaces it resolves attribute names by.
    explicit CellScanner(const SheetIndex& index);

    /// The parts of a whole `c` element, or null when the bytes are not in the plain form. The parts are
    /// valid until the next call and as long as the bytes are.
    const CellParts* cell(std::string_view bytes);
    /// The attributes of a `row` start tag, or false when it is not in the plain form; valid as `cell`'s.
    bool row(std::string_view tag, Attributes& attributes);

private:
    bool start_tag(std::string_view& name, std::vector<formats::XmlAttribute>& attributes, bool& empty);
    bool attribute_name(std::string_view qname, std::string_view& name);
    bool value(char quote, std::string_view& out);
    bool decode(std::string_view raw, std::string_view& out);
    bool element_text(std::string_view name, std::string_view& text);
    bool end_tag(std::string_view name);
    void begin(std::string_view bytes);

    const SheetIndex& m_index;
    std::string_view m_in;
    std::size_t m_pos = 0;
    std::vector<formats::XmlAttribute> m_attributes;
    std::vector<formats::XmlAttribute> m_formula_attributes;
    std::vector<formats::XmlAttribute> m_ignored;
    // Decoded texts of the current item; reserved to its size, which decoding never exceeds, so views into it
    // stay valid while it fills.
    std::string m_decoded;
    // Expanded attribute names ("{uri}local") by qualified name, kept for the scanner's life (a deque never
    // moves what it holds, so views of them stay valid).
    std::deque<std::pair<std::string, std::string>> m_names;
    CellParts m_parts;
};

} // namespace zedo::wps_spreadsheet_scoring
