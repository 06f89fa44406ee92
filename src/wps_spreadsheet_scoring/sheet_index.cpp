/*
 * Turns the parser's events for one worksheet into an index of byte spans for rows, cells and the
 * table's content, so a cell can be found by key and cut from the part without parsing it again.
 * Events must arrive in document order: namespace declarations, then the start they belong to,
 * then its end. The scanner compares its depth counter with fixed levels to decide what a tag
 * means, and gathers results in its State. The final call sorts the keys, which binary search
 * relies on.
 */
#include "wps_spreadsheet_scoring/sheet_index.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/numbers.h"
#include "wps_spreadsheet_scoring/namespaces.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// U+0001 is not a legal character in XML 1.0, so it cannot occur inside a URI or a local name and
// the split is unambiguous.
constexpr char NS_SEPARATOR = '\x01';

// Levels of the root, the cell table, a row and a cell.
constexpr int TABLE_DEPTH = 2;
constexpr int ROW_DEPTH = 3;
constexpr int CELL_DEPTH = 4;
constexpr int FORMULA_DEPTH = 5;

// Whether an expat name ("uri\x01local") is this local name in the main namespace, strict form included.
bool is_main(const char* name, std::string_view local)
{
    const char* separator = std::strchr(name, NS_SEPARATOR);
    if (separator == nullptr || std::string_view(separator + 1) != local) {
        return false;
    }
    const std::string_view uri(name, static_cast<std::size_t>(separator - name));
    if (uri == NS_MAIN) {
        return true;
    }
    const auto& aliases = strict_namespace_aliases();
    const auto found = aliases.find(uri);
    return found != aliases.end() && found->second == NS_MAIN;
}

// Walks expat's null-terminated array of alternating names and values, hence the step of two. A
// namespaced attribute's name carries its URI, so a plain "r" matches the unprefixed attribute
// alone.
const char* attribute_of(const char** attributes, std::string_view name)
{
    for (; attributes[0] != nullptr; attributes += 2) {
        if (name == attributes[0]) {
            return attributes[1];
        }
    }
    return nullptr;
}

// Expat hands over URIs with entities already resolved, so they must be escaped again before going
// between double quotes: "a&b" becomes "a&amp;b".
void append_escaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// Sorts positions rather than the items, which stay in the order they were added. Keys compare as
// text, so row "10" comes before row "9"; lookups must use the same comparison.
std::vector<std::uint32_t> sorted_by_key(const SheetIndex& index, const std::vector<IndexedItem>& items)
{
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return index.key(items[a]) < index.key(items[b]); });
    return order;
}

std::optional<std::size_t> lookup(const SheetIndex& index, const std::vector<IndexedItem>& items,
                                  const std::vector<std::uint32_t>& order, std::string_view key)
{
    const auto found = std::lower_bound(order.begin(), order.end(), key,
                                        [&](std::uint32_t item, std::string_view wanted) {
                                            return index.key(items[item]) < wanted;
                                        });
    // The search yields the first key not less than the wanted one, which may be a different key.
    // The end test has to come first, as there is nothing to dereference there.
    if (found == order.end() || index.key(items[*found]) != key) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

std::optional<std::size_t> SheetIndex::find_cell(std::string_view reference) const
{
    return lookup(*this, cells, m_cells_by_key, reference);
}

std::optional<std::size_t> SheetIndex::find_row(std::string_view key) const
{
    return lookup(*this, rows, m_rows_by_key, key);
}

// Must run after the last item is added, since later items would be absent from both orders. They
// hold positions, not pointers, so moving the index does not invalidate them.
void SheetIndex::finish()
{
    m_cells_by_key = sorted_by_key(*this, cells);
    m_rows_by_key = sorted_by_key(*this, rows);
}

struct SheetScanner::State {
    int depth = 0;
    bool in_table = false;
    bool table_done = false;
    // Once false it stays false, and the final call then returns no index at all.
    bool indexable = true;
    bool in_row = false;
    // A position in the cells rather than a pointer, because the vector may reallocate as it
    // grows. Empty between cells and inside a cell without a reference.
    std::optional<std::size_t> open_cell;
    bool formula_seen = false;
    std::uint64_t cell_begin = 0;
    // Declarations waiting for the element that starts next, and those of the root.
    std::vector<std::pair<std::string, std::string>> pending;
    std::vector<std::pair<std::string, std::string>> root_declarations;
    std::unordered_map<std::string, std::uint32_t> cell_positions;
    std::unordered_map<std::string, std::uint32_t> row_positions;
    SheetIndex index;

    // Adds an item under its key, or puts it in the place of the earlier item with that key.
    std::size_t place(std::vector<IndexedItem>& items, std::unordered_map<std::string, std::uint32_t>& positions,
                      const std::string& key, ByteSpan bytes)
    {
        const auto [found, added] = positions.emplace(key, static_cast<std::uint32_t>(items.size()));
        if (!added) {
            items[found->second].bytes = bytes;
            // The flag described the replaced cell; without the reset, a new cell with no formula
            // would inherit it.
            items[found->second].shared_formula = false;
            return found->second;
        }
        IndexedItem item;
        item.bytes = bytes;
        // Taken before the key is appended: with "A1B1" already stored, "C1" gets begin 4 and size
        // 2.
        item.key_begin = static_cast<std::uint32_t>(index.keys.size());
        item.key_size = static_cast<std::uint32_t>(key.size());
        index.keys += key;
        items.push_back(item);
        return items.size() - 1;
    }

    // Builds a start tag carrying the declarations of the root and the table, so that prefixes
    // used in a cell's bytes can be resolved when those bytes are placed after it.
    void open_table(const std::vector<std::pair<std::string, std::string>>& own)
    {
        std::string& wrapper = index.wrapper_start;
        wrapper = "<cells";
        using Declarations = std::vector<std::pair<std::string, std::string>>;
        for (const Declarations* list : {static_cast<const Declarations*>(&root_declarations), &own}) {
            for (const auto& [prefix, uri] : *list) {
                wrapper += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
                append_escaped(wrapper, uri);
                wrapper += '"';
            }
        }
        wrapper += '>';
        in_table = true;
    }

    // The stored span covers the row's start tag, not its cells. When "r" is absent or does not
    // parse, the key is the count of indexed rows plus one, so "3" after two.
    void open_row(const char** attributes, std::uint64_t offset, std::uint64_t size)
    {
        const char* r = attribute_of(attributes, "r");
        const auto number = r != nullptr ? base::parse_uint32(r) : std::nullopt;
        const std::string key = std::to_string(number ? *number : index.rows.size() + 1);
        place(index.rows, row_positions, key, {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)});
        in_row = true;
    }

    void open_cell_at(const char** attributes, std::uint64_t offset)
    {
        const char* r = attribute_of(attributes, "r");
        if (r != nullptr && *r != '\0') {
            // The span stays empty until the end tag supplies its length. A cell without a
            // reference never gets here, so its formula and end tag are ignored too.
            open_cell = place(index.cells, cell_positions, r, {});
            cell_begin = offset;
            formula_seen = false;
        }
    }
};

SheetScanner::SheetScanner() : m_state(std::make_unique<State>()) {}
SheetScanner::~SheetScanner() = default;

void SheetScanner::declared_encoding(std::string_view encoding)
{
    // The comparison is bounded by the view's length, so "utf" alone would match as a prefix; the
    // size test rules that out.
    if (strncasecmp(encoding.data(), "utf-8", encoding.size()) != 0 || encoding.size() != 5) {
        m_state->indexable = false;
    }
}

void SheetScanner::namespace_declared(const char* prefix, const char* uri)
{
    m_state->pending.emplace_back(prefix != nullptr ? prefix : "", uri != nullptr ? uri : "");
}

void SheetScanner::start(const char* name, const char** attributes, std::uint64_t offset, std::uint64_t size)
{
    State& s = *m_state;
    const int depth = ++s.depth;
    // Taken for ignored elements as well, or their declarations would be credited to a later
    // element.
    auto own = std::move(s.pending);
    s.pending.clear();
    if (depth == 1) {
        s.root_declarations = std::move(own);
        return;
    }
    if (!s.in_table) {
        if (depth == TABLE_DEPTH && !s.table_done && is_main(name, "sheetData")) {
            m_table_seen = true;
            s.open_table(own);
            // Content begins just past the start tag; its size is filled in when the table ends.
            s.index.content = ByteSpan{static_cast<std::uint32_t>(offset + size), 0};
        }
        return;
    }
    if (depth == ROW_DEPTH) {
        if (is_main(name, "row")) {
            // The wrapper lacks a row's own declarations, so cells below could use prefixes it
            // cannot resolve; the whole sheet is given up instead. A cell's own declarations lie
            // within its span.
            s.indexable = s.indexable && own.empty();
            s.open_row(attributes, offset, size);
        }
    } else if (depth == CELL_DEPTH && s.in_row && is_main(name, "c")) {
        s.open_cell_at(attributes, offset);
    } else if (depth == FORMULA_DEPTH && s.open_cell && !s.formula_seen && is_main(name, "f")) {
        s.formula_seen = true;
        const char* type = attribute_of(attributes, "t");
        s.index.cells[*s.open_cell].shared_formula = type != nullptr && std::string_view(type) == "shared";
    }
}

void SheetScanner::end(std::uint64_t offset, std::uint64_t size)
{
    State& s = *m_state;
    // Reads the depth before decrementing, so an end tag sees the same level as its start tag did.
    const int depth = s.depth--;
    if (!s.in_table) {
        return;
    }
    if (depth == TABLE_DEPTH) {
        s.in_table = false;
        s.table_done = true;
        ByteSpan& content = *s.index.content;
        // An empty-element tag ends where its start tag ends; its content is nothing.
        content.size = offset + size > content.begin ? static_cast<std::uint32_t>(offset - content.begin) : 0;
    } else if (depth == ROW_DEPTH) {
        s.in_row = false;
    } else if (depth == CELL_DEPTH && s.open_cell) {
        // The span includes the end tag: a cell starting at 200 whose four-byte end tag is at 240
        // gets size 44.
        s.index.cells[*s.open_cell].bytes = {static_cast<std::uint32_t>(s.cell_begin),
                                             static_cast<std::uint32_t>(offset + size - s.cell_begin)};
        s.open_cell.reset();
    }
}

std::optional<SheetIndex> SheetScanner::finish(std::string_view bytes)
{
    State& s = *m_state;
    // The prefixes need the sv suffix: as a plain C string, "\0<" would have length zero and match
    // any input.
    const auto starts_with = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    // Byte-order marks and the first "<" of the two UTF-16 forms: such a part's bytes are no UTF-8 fragments.
    if (starts_with("\xFE\xFF"sv) || starts_with("\xFF\xFE"sv) || starts_with("\0<"sv) || starts_with("<\0"sv)) {
        s.indexable = false;
    }
    if (!s.indexable) {
        return std::nullopt;
    }
    // Moves the index out of the state, so this is to be called once, after the last event.
    SheetIndex index = std::move(s.index);
    index.finish();
    return index;
}

} // namespace zedo::wps_spreadsheet_scoring
