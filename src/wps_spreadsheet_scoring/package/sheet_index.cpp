#include "wps_spreadsheet_scoring/package/sheet_index.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/numbers.h"
#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

constexpr char NS_SEPARATOR = '\x01';

// Levels of the root, the cell table, a row and a cell.
constexpr int TABLE_DEPTH = 2;
constexpr int ROW_DEPTH = 3;
constexpr int CELL_DEPTH = 4;
constexpr int FORMULA_DEPTH = 5;
constexpr std::size_t MAX_KEY_BYTES = 65535;
// The deepest level a cell's content may reach and still be read on demand: the run properties of an inline
// string (level 7) may hold 64 levels before their copy is refused. A sheet with anything deeper is read whole
// when the model is built, so such a refusal comes where it always did.
constexpr int DEEPEST_INDEXED = 7 + 64;

// Whether the null-terminated text is `name`; settled at the first differing byte, without measuring it.
bool is_named(const char* text, std::string_view name)
{
    for (const char c : name) {
        if (*text++ != c) {
            return false;
        }
    }
    return *text == '\0';
}

const char* attribute_of(const char** attributes, std::string_view name)
{
    for (; attributes[0] != nullptr; attributes += 2) {
        if (is_named(attributes[0], name)) {
            return attributes[1];
        }
    }
    return nullptr;
}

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

// The number of a plain cell reference: upper-case column letters (at most three) and a row without leading
// zero, as row << 32 | column; 0 for any other text. Distinct plain references have distinct numbers.
std::uint64_t reference_number(std::string_view text)
{
    std::size_t i = 0;
    std::uint64_t column = 0;
    while (i < text.size() && i < 4 && text[i] >= 'A' && text[i] <= 'Z') {
        column = column * 26 + static_cast<std::uint64_t>(text[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || i > 3 || i == text.size() || text[i] == '0' || text.size() - i > 9) {
        return 0;
    }
    std::uint64_t row = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return 0;
        }
        row = row * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return row << 32 | column;
}

// Whether the number of a row key stands for it: the text is the number written without leading zero.
std::uint64_t row_number(std::string_view text)
{
    const auto number = base::parse_uint32(text);
    return number && std::to_string(*number) == text ? *number + std::uint64_t{1} : 0;
}

} // namespace

// Whether an expat name ("uri\x01local") is this local name in the main namespace, strict form included.
bool is_main_name(std::string_view name, std::string_view local)
{
    // The local part settles most names, and is short: it is compared first, in place.
    if (name.size() <= local.size() || name[name.size() - local.size() - 1] != NS_SEPARATOR) {
        return false;
    }
    const char* const tail = name.data() + (name.size() - local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (tail[i] != local[i]) {
            return false;
        }
    }
    // A namespace name holds no separator, so the one before the local part is the first.
    const std::string_view uri = name.substr(0, name.size() - local.size() - 1);
    if (uri == NS_MAIN) {
        return true;
    }
    if (uri.find(NS_SEPARATOR) != std::string_view::npos) {
        return false;
    }
    const auto& aliases = strict_namespace_aliases();
    const auto found = aliases.find(uri);
    return found != aliases.end() && found->second == NS_MAIN;
}

SheetIndex::Lookup SheetIndex::sorted(const std::vector<IndexedItem>& items) const
{
    Lookup lookup;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        (items[i].number() != 0 ? lookup.by_number : lookup.by_text).push_back(i);
    }
    // Cells usually come in row-major order, which is the numbers' order, so the first check mostly settles it.
    const auto by_number = [&](std::uint32_t a, std::uint32_t b) {
        return items[a].number() < items[b].number() || (items[a].number() == items[b].number() && a < b);
    };
    if (!std::is_sorted(lookup.by_number.begin(), lookup.by_number.end(), by_number)) {
        std::sort(lookup.by_number.begin(), lookup.by_number.end(), by_number);
    }
    std::sort(lookup.by_text.begin(), lookup.by_text.end(), [&](std::uint32_t a, std::uint32_t b) {
        return text_key(items[a]) < text_key(items[b]) || (text_key(items[a]) == text_key(items[b]) && a < b);
    });
    return lookup;
}

std::optional<std::size_t> SheetIndex::find(const std::vector<IndexedItem>& items, const Lookup& lookup,
                                            std::string_view wanted) const
{
    const std::uint64_t number = &items == &cells ? reference_number(wanted) : row_number(wanted);
    if (number != 0) {
        const auto found = std::lower_bound(lookup.by_number.begin(), lookup.by_number.end(), number,
                                            [&](std::uint32_t item, std::uint64_t n) { return items[item].number() < n; });
        return found != lookup.by_number.end() && items[*found].number() == number ? std::optional<std::size_t>(*found)
                                                                                  : std::nullopt;
    }
    const auto found = std::lower_bound(lookup.by_text.begin(), lookup.by_text.end(), wanted,
                                        [&](std::uint32_t item, std::string_view text) { return text_key(items[item]) < text; });
    return found != lookup.by_text.end() && text_key(items[*found]) == wanted ? std::optional<std::size_t>(*found)
                                                                          : std::nullopt;
}

std::string SheetIndex::cell_key(const IndexedItem& item) const
{
    const std::uint64_t number = item.number();
    if (number == 0) {
        return std::string(text_key(item));
    }
    return column_letters(static_cast<std::int64_t>(number & 0xffffffffu)) + std::to_string(number >> 32);
}

std::string SheetIndex::row_key(const IndexedItem& item) const
{
    return std::to_string(item.number() - 1);
}

std::optional<std::size_t> SheetIndex::find_cell(std::string_view reference) const
{
    return find(cells, m_cells_by_key, reference);
}

std::optional<std::size_t> SheetIndex::find_row(std::string_view key) const
{
    return find(rows, m_rows_by_key, key);
}

// A later cell with the reference of an earlier one takes its place: the first position keeps the last bytes.
void SheetIndex::merge_repeated_cells()
{
    std::vector<bool> dropped(cells.size(), false);
    bool any = false;
    for (const auto* list : {&m_cells_by_key.by_number, &m_cells_by_key.by_text}) {
        // Equal keys sit next to each other in position order; `first` is where the current run began.
        std::uint32_t first = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::uint32_t at = (*list)[i];
            const bool same = i > 0 && (cells[first].number() != 0 ? cells[first].number() == cells[at].number()
                                                                   : text_key(cells[first]) == text_key(cells[at]));
            if (!same) {
                first = at;
                continue;
            }
            cells[first].bytes = cells[at].bytes;
            cells[first].set_shared_formula(cells[at].shared_formula());
            dropped[at] = true;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    std::vector<IndexedItem> kept;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!dropped[i]) {
            kept.push_back(cells[i]);
        }
    }
    cells = std::move(kept);
    m_cells_by_key = sorted(cells);
}

void SheetIndex::finish()
{
    m_cells_by_key = sorted(cells);
    merge_repeated_cells();
    m_rows_by_key = sorted(rows);
    // The index is kept for the package's life; growth room is not.
    cells.shrink_to_fit();
    rows.shrink_to_fit();
    keys.shrink_to_fit();
}

struct SheetScanner::State {
    int depth = 0;
    bool in_table = false;
    bool table_done = false;
    bool indexable = true;
    bool in_row = false;
    std::optional<std::size_t> open_cell;
    bool formula_seen = false;
    std::uint64_t cell_begin = 0;
    // Declarations waiting for the element that starts next, and those of the root.
    std::vector<std::pair<std::string, std::string>> pending;
    std::vector<std::pair<std::string, std::string>> root_declarations;
    // Row numbers (key + 1) to positions, for a repeated row to take the place of the first.
    std::unordered_map<std::uint64_t, std::uint32_t> row_positions;
    SheetIndex index;

    std::size_t add(std::vector<IndexedItem>& items, std::string_view key, std::uint64_t number, ByteSpan bytes)
    {
        IndexedItem item;
        item.bytes = bytes;
        if (number != 0) {
            item.set_number(number);
        } else {
            item.set_text(index.keys.size(), key.size());
            index.keys += key;
        }
        items.push_back(item);
        return items.size() - 1;
    }

    void open_table(const std::vector<std::pair<std::string, std::string>>& own)
    {
        // The table's own declarations win over the root's for the same prefix.
        std::map<std::string, std::string> scope(root_declarations.begin(), root_declarations.end());
        for (const auto& [prefix, uri] : own) {
            scope[prefix] = uri;
        }
        std::string& wrapper = index.wrapper_start;
        wrapper = "<cells";
        const auto& aliases = strict_namespace_aliases();
        for (const auto& [prefix, uri] : scope) {
            const auto alias = aliases.find(uri);
            const std::string& name = alias != aliases.end() ? alias->second : uri;
            if (prefix.empty()) {
                index.default_main = name == NS_MAIN;
            } else {
                index.prefixes.emplace_back(prefix, name);
            }
            wrapper += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
            append_escaped(wrapper, uri);
            wrapper += '"';
        }
        wrapper += '>';
        in_table = true;
    }

    void open_row(const char** attributes, std::uint64_t offset, std::uint64_t size)
    {
        const char* r = attribute_of(attributes, "r");
        const auto parsed = r != nullptr ? base::parse_uint32(r) : std::nullopt;
        const std::uint64_t number = parsed ? *parsed : index.rows.size() + 1;
        const ByteSpan bytes{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)};
        const auto [found, added] = row_positions.emplace(number + 1, static_cast<std::uint32_t>(index.rows.size()));
        if (added) {
            add(index.rows, std::to_string(number), number + 1, bytes);
        } else {
            index.rows[found->second].bytes = bytes;
        }
        in_row = true;
    }

    void open_cell_at(const char** attributes, std::uint64_t offset)
    {
        const char* r = attribute_of(attributes, "r");
        // A reference longer than any real one is no cell that lookups could name; such cells make the sheet
        // unindexable, and the tree reads them as written.
        if (r != nullptr && std::strlen(r) > MAX_KEY_BYTES) {
            indexable = false;
        } else if (r != nullptr && *r != '\0') {
            open_cell = add(index.cells, r, reference_number(r), {});
            cell_begin = offset;
            formula_seen = false;
        }
    }
};

SheetScanner::SheetScanner() : m_state(std::make_unique<State>()) {}
SheetScanner::~SheetScanner() = default;

void SheetScanner::declared_encoding(std::string_view encoding)
{
    if (strncasecmp(encoding.data(), "utf-8", encoding.size()) != 0 || encoding.size() != 5) {
        m_state->indexable = false;
    }
}

void SheetScanner::namespace_declared(const char* prefix, const char* uri)
{
    m_state->pending.emplace_back(prefix != nullptr ? prefix : "", uri != nullptr ? uri : "");
}

void SheetScanner::start(std::string_view name, const char** attributes, std::uint64_t offset, std::uint64_t size)
{
    State& s = *m_state;
    const int depth = ++s.depth;
    auto own = std::move(s.pending);
    s.pending.clear();
    if (depth == 1) {
        s.root_declarations = std::move(own);
        return;
    }
    if (!s.in_table) {
        if (depth == TABLE_DEPTH && !s.table_done && is_main_name(name, "sheetData")) {
            m_table_seen = true;
            s.open_table(own);
            s.index.content = ByteSpan{static_cast<std::uint32_t>(offset + size), 0};
        }
        return;
    }
    if (depth > DEEPEST_INDEXED) {
        s.indexable = false;
    }
    if (depth == ROW_DEPTH) {
        if (is_main_name(name, "row")) {
            s.indexable = s.indexable && own.empty();
            s.open_row(attributes, offset, size);
        }
    } else if (depth == CELL_DEPTH && s.in_row && is_main_name(name, "c")) {
        s.open_cell_at(attributes, offset);
    } else if (depth == FORMULA_DEPTH && s.open_cell && !s.formula_seen && is_main_name(name, "f")) {
        s.formula_seen = true;
        const char* type = attribute_of(attributes, "t");
        s.index.cells[*s.open_cell].set_shared_formula(type != nullptr && std::string_view(type) == "shared");
    }
}

void SheetScanner::end(std::uint64_t offset, std::uint64_t size)
{
    State& s = *m_state;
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
        s.index.cells[*s.open_cell].bytes = {static_cast<std::uint32_t>(s.cell_begin),
                                             static_cast<std::uint32_t>(offset + size - s.cell_begin)};
        s.open_cell.reset();
    }
}

std::optional<SheetIndex> SheetScanner::finish(std::string_view bytes)
{
    State& s = *m_state;
    const auto starts_with = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    // Byte-order marks and the first "<" of the two UTF-16 forms: such a part's bytes are no UTF-8 fragments.
    if (starts_with("\xFE\xFF"sv) || starts_with("\xFF\xFE"sv) || starts_with("\0<"sv) || starts_with("<\0"sv)) {
        s.indexable = false;
    }
    if (!s.indexable) {
        return std::nullopt;
    }
    SheetIndex index = std::move(s.index);
    index.finish();
    return index;
}

} // namespace zedo::wps_spreadsheet_scoring
