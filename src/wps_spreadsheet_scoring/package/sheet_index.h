#pragma once

// Where the cells and rows of a worksheet's cell table sit in the part's bytes, found by the open-time streaming
// pass. The model builds a cell's or row's record from its bytes only when someone asks for it, so a large sheet
// costs a few bytes per cell instead of a tree. Not part of the public API.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::wps_spreadsheet_scoring {

/// A byte range of a part.
struct ByteSpan {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

/// One indexed cell or row: its bytes (a whole `c` element, or only the start tag of a `row`) and its key, in
/// 16 bytes, since a large sheet has a great many of them.
struct IndexedItem {
    ByteSpan bytes;

    /// For a cell: its first formula is written as shared, so its formula is resolved with its group's.
    bool shared_formula() const { return (m_packed & SHARED_BIT) != 0; }
    void set_shared_formula(bool shared) { m_packed = shared ? m_packed | SHARED_BIT : m_packed & ~SHARED_BIT; }
    /// The key as a number: row << 32 | column of a plain reference ("B7"), a row's number + 1; 0 for any other.
    std::uint64_t number() const { return (m_packed & TEXT_BIT) != 0 ? 0 : m_packed & ~SHARED_BIT; }
    void set_number(std::uint64_t number) { m_packed = (m_packed & SHARED_BIT) | number; }
    /// A key without a number: its place in the index's key texts.
    void set_text(std::uint64_t begin, std::uint64_t size) { m_packed = (m_packed & SHARED_BIT) | TEXT_BIT | begin << 16 | size; }
    std::uint64_t text_begin() const { return (m_packed & ~(SHARED_BIT | TEXT_BIT)) >> 16; }
    std::uint64_t text_size() const { return m_packed & 0xffff; }

private:
    static constexpr std::uint64_t SHARED_BIT = std::uint64_t{1} << 63;
    static constexpr std::uint64_t TEXT_BIT = std::uint64_t{1} << 62;
    std::uint64_t m_packed = 0;
};

/// The first cell table (`sheetData` right below the root) of one UTF-8 part, as the model reads it: rows and
/// cells in document order, a later item with the key of an earlier one taking its place.
struct SheetIndex {
    /// A start tag declaring every namespace in scope at the cell table, which makes a cell's bytes a document.
    std::string wrapper_start;
    /// The prefixes in scope at the cell table with their namespaces, strict forms rewritten as the reader
    /// rewrites them, and whether the default namespace there is SpreadsheetML main.
    std::vector<std::pair<std::string, std::string>> prefixes;
    bool default_main = false;
    /// The cell table's content: from the end of its start tag to the start of its end tag (empty when the
    /// table is written as one empty tag).
    std::optional<ByteSpan> content;
    std::vector<IndexedItem> cells;
    std::vector<IndexedItem> rows;
    /// The keys that have no number.
    std::string keys;

    /// A cell's reference as the file writes it.
    std::string cell_key(const IndexedItem& item) const;
    /// A row's key: its number as text.
    std::string row_key(const IndexedItem& item) const;
    /// The position of the cell with this reference in `cells`, or nothing.
    std::optional<std::size_t> find_cell(std::string_view reference) const;
    /// The position of the row with this key in `rows`, or nothing.
    std::optional<std::size_t> find_row(std::string_view key) const;

    /// Puts every repeated cell reference in the place of its first appearance and sorts the lookup tables,
    /// once every item is in.
    void finish();

private:
    // Positions sorted by number (items that have one) and by key text (the others).
    struct Lookup {
        std::vector<std::uint32_t> by_number;
        std::vector<std::uint32_t> by_text;
    };
    std::string_view text_key(const IndexedItem& item) const { return {keys.data() + item.text_begin(), item.text_size()}; }
    Lookup sorted(const std::vector<IndexedItem>& items) const;
    std::optional<std::size_t> find(const std::vector<IndexedItem>& items, const Lookup& lookup,
                                    std::string_view key) const;
    void merge_repeated_cells();

    Lookup m_cells_by_key;
    Lookup m_rows_by_key;
};

/// Whether an expat name ("uri\x01local") is this local name in the SpreadsheetML main namespace, strict form
/// included.
bool is_main_name(std::string_view name, std::string_view local);

/// Follows the open-time pass over one part and indexes its cell table. It is told every start and end tag with
/// their byte ranges; a part it cannot index (not UTF-8, or namespaces declared on rows) is reported as such, and
/// the model then reads that sheet's cells from a tree as it always did.
class SheetScanner {
public:
    SheetScanner();
    ~SheetScanner();

    /// The encoding named by the XML declaration.
    void declared_encoding(std::string_view encoding);
    /// A namespace declaration made on the element that starts next.
    void namespace_declared(const char* prefix, const char* uri);
    /// A start tag; `name` is "uri\x01local" or "local", `attributes` a null-terminated name/value list.
    void start(std::string_view name, const char** attributes, std::uint64_t offset, std::uint64_t size);
    /// An end tag (for an empty-element tag, the same range as its start).
    void end(std::uint64_t offset, std::uint64_t size);

    /// Whether the part has a cell table at all.
    bool has_cell_table() const { return m_table_seen; }
    /// The index, or nothing when the part has a cell table that cannot be indexed. Call once, after the pass.
    std::optional<SheetIndex> finish(std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_table_seen = false;
};

} // namespace zedo::wps_spreadsheet_scoring
