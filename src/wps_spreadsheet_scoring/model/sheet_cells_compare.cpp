// The sheets of a workbook model compared: which cells and rows two sheets may hold differently, found from
// their bytes, so that the records that are equal need not be made.
#include <algorithm>

#include "base/numbers.h"

#include "wps_spreadsheet_scoring/model/cell_scan.h"
#include "wps_spreadsheet_scoring/model/cell_source.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;

// Differing items compared at once: their records are made together, on the worker pool when there are many.
constexpr std::size_t COMPARED_ITEMS = 2048;

// Whether two sheets' cell tables read equal bytes into equal records, in full or cell by cell.
class SameReading {
public:
    SameReading(const SheetIndex& first_index, const CellContext& first_context, const SheetIndex& second_index,
                const CellContext& second_context)
        : m_first(first_context), m_second(second_context), m_scanner(first_index),
          m_first_styles(style_list(first_context)), m_second_styles(style_list(second_context))
    {
        // Attribute names are expanded by the namespaces in scope, so equal bytes read alike only under equal ones.
        m_tables = first_index.wrapper_start == second_index.wrapper_start &&
                   first_index.prefixes == second_index.prefixes &&
                   first_index.default_main == second_index.default_main;
        m_dates = first_context.date_1904 == second_context.date_1904;
        const std::size_t common = std::min(m_first_styles.size(), m_second_styles.size());
        bool all_styles = m_first_styles.size() == m_second_styles.size();
        m_same_style.resize(common);
        for (std::size_t index = 0; index < common; ++index) {
            m_same_style[index] = base::strict_equal(m_first_styles[index], m_second_styles[index]) && same_code(index);
            all_styles = all_styles && m_same_style[index];
        }
        // A cell's format may be read against the default one (the first), as a comparison of styles that
        // leaves out what the default format shows does: under different defaults no format reads alike.
        if (!m_same_style.empty() && !m_same_style.front()) {
            m_same_style.assign(common, false);
        }
        m_all = m_tables && m_dates && all_styles &&
                base::strict_equal(first_context.shared_strings, second_context.shared_strings);
    }

    /// Whether two items under one key, at these places of their tables' bytes, have equal records: they are
    /// written with the same bytes and read alike. A shared formula's record is resolved against its group,
    /// which equal bytes do not show.
    bool same_item(std::string_view first_bytes, const IndexedItem& first, std::string_view second_bytes,
                   const IndexedItem& second, bool rows)
    {
        const std::string_view bytes = first_bytes.substr(first.bytes.begin, first.bytes.size);
        if (bytes != second_bytes.substr(second.bytes.begin, second.bytes.size)) {
            return false;
        }
        if (rows) {
            return m_tables; // rows need nothing more than tables parsed alike
        }
        return !first.shared_formula() && !second.shared_formula() && same_cell(bytes);
    }

    /// Whether two shared-string cells under one key, at these places of their tables' bytes, have records that
    /// differ in `value_raw` alone: they are written with the same bytes but for the index of a string that
    /// both tables hold the same (a string table rewritten in the order its cells come, after cells were added
    /// before them), and read alike.
    bool same_but_string_index(std::string_view first_bytes, const IndexedItem& first, std::string_view second_bytes,
                               const IndexedItem& second)
    {
        if (!m_tables || !m_dates || first.shared_formula() || second.shared_formula()) {
            return false;
        }
        const std::string_view one = first_bytes.substr(first.bytes.begin, first.bytes.size);
        const std::string_view two = second_bytes.substr(second.bytes.begin, second.bytes.size);
        const std::optional<std::pair<std::size_t, std::size_t>> one_index = index_digits(one);
        const std::optional<std::pair<std::size_t, std::size_t>> two_index = index_digits(two);
        if (!one_index || !two_index || one.substr(0, one_index->first) != two.substr(0, two_index->first) ||
            one.substr(one_index->second) != two.substr(two_index->second)) {
            return false;
        }
        const CellParts* parts = m_scanner.cell(one);
        if (parts == nullptr || parts->formula || parts->inline_string != nullptr || !parts->value) {
            return false;
        }
        const auto type = attribute(parts->attributes, "t");
        if (!type.has_value() || *type != "s") {
            return false;
        }
        const auto one_string = base::parse_uint32(one.substr(one_index->first, one_index->second - one_index->first));
        const auto two_string = base::parse_uint32(two.substr(two_index->first, two_index->second - two_index->first));
        if (!one_string || !two_string || *one_string >= m_first.shared_strings.size() ||
            *two_string >= m_second.shared_strings.size() ||
            !base::strict_equal(m_first.shared_strings.items()[*one_string],
                                m_second.shared_strings.items()[*two_string])) {
            return false;
        }
        // The rest of the bytes is the same, so is the cell format they name.
        return same_format(*parts);
    }

    /// Whether a cell written with these bytes in both tables has equal records in both.
    bool same_cell(std::string_view bytes)
    {
        if (!m_tables || !m_dates) {
            return false;
        }
        if (m_all) {
            return true;
        }
        const CellParts* parts = m_scanner.cell(bytes);
        if (parts == nullptr) {
            return false;
        }
        if (!same_format(*parts)) {
            return false;
        }
        // A shared-string cell holds the text its value names.
        const auto type = attribute(parts->attributes, "t");
        if (type.has_value() && *type == "s") {
            const auto index = parts->value ? base::parse_uint32(*parts->value) : std::nullopt;
            const bool in_first = index && *index < m_first.shared_strings.size();
            const bool in_second = index && *index < m_second.shared_strings.size();
            if (in_first != in_second || (in_first && !base::strict_equal(m_first.shared_strings.items()[*index],
                                                                          m_second.shared_strings.items()[*index]))) {
                return false;
            }
        }
        return true;
    }

private:
    // Whether the cell format a cell's "s" names is the same in both: the record copies it and evaluates its
    // number format.
    bool same_format(const CellParts& parts) const
    {
        const Value style_id = uint32_attribute(parts.attributes, "s", Value(0));
        if (!style_id.is_int()) {
            return true;
        }
        const auto index = static_cast<std::uint64_t>(style_id.as_int64());
        const bool in_first = index < m_first_styles.size();
        return in_first == (index < m_second_styles.size()) && (!in_first || m_same_style[index]);
    }

    // Where the digits of a cell's only `<v>` element lie in its bytes (no other element may hold a value).
    static std::optional<std::pair<std::size_t, std::size_t>> index_digits(std::string_view bytes)
    {
        const std::size_t open = bytes.find("<v>");
        if (open == std::string_view::npos || bytes.find("<v>", open + 3) != std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t begin = open + 3;
        std::size_t end = begin;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
            ++end;
        }
        if (end == begin || bytes.substr(end, 4) != "</v>") {
            return std::nullopt;
        }
        return std::make_pair(begin, end);
    }

    static const Value::Items& style_list(const CellContext& context)
    {
        static const Value::Items none;
        const Value* list = context.styles.is_map() ? context.styles.get("cell_xfs") : nullptr;
        return list != nullptr && list->is_sequence() ? list->items() : none;
    }

    bool same_code(std::size_t index) const
    {
        const auto& first = m_first.cell_format_codes;
        const auto& second = m_second.cell_format_codes;
        if (index >= first.size() || index >= second.size()) {
            return index >= first.size() && index >= second.size();
        }
        return first[index].id == second[index].id && first[index].code == second[index].code;
    }

    const CellContext& m_first;
    const CellContext& m_second;
    CellScanner m_scanner;
    // The cell formats of both, and which of the formats they both have are equal, number formats included.
    const Value::Items& m_first_styles;
    const Value::Items& m_second_styles;
    std::vector<bool> m_same_style;
    bool m_tables = false;
    bool m_dates = false;
    bool m_all = false;
};

// Two items that a comparison makes records of: positions in their tables, or nothing where one is absent.
struct ItemPair {
    std::string key;
    std::optional<std::uint32_t> first;
    std::optional<std::uint32_t> second;
};

} // namespace

bool for_each_differing_item(const SheetModel* first, const SheetModel* second, bool rows,
                             const DifferingItemVisit& visit, bool string_index_ignored)
{
    const bool indexed =
        (first == nullptr || first->m_index != nullptr) && (second == nullptr || second->m_index != nullptr);
    if (!indexed) {
        // A table read from a tree: every record of both, paired by key.
        const base::Map none;
        const base::Map first_records = first != nullptr ? first->item_records(rows) : none;
        const base::Map second_records = second != nullptr ? second->item_records(rows) : none;
        for (const auto& entry : first_records) {
            if (!visit(entry.key.as_text(), &entry.value, second_records.find(entry.key))) {
                return false;
            }
        }
        for (const auto& entry : second_records) {
            if (!first_records.contains(entry.key) && !visit(entry.key.as_text(), nullptr, &entry.value)) {
                return false;
            }
        }
        return true;
    }
    static const std::vector<IndexedItem> no_items;
    const auto items_of = [rows](const SheetModel* sheet) -> const std::vector<IndexedItem>& {
        return sheet == nullptr ? no_items : (rows ? sheet->m_index->rows : sheet->m_index->cells);
    };
    const auto key_of = [rows](const SheetModel& sheet, const IndexedItem& item) {
        return rows ? sheet.m_index->row_key(item) : sheet.m_index->cell_key(item);
    };
    // The other table's item under the same key; tables of one producer mostly hold it at the same position.
    const auto counterpart = [&](const SheetModel* other, std::size_t position, const IndexedItem& item,
                                 const std::string& key) -> std::optional<std::size_t> {
        if (other == nullptr) {
            return std::nullopt;
        }
        const auto& list = items_of(other);
        if (position < list.size() && item.number() != 0 && list[position].number() == item.number()) {
            return position;
        }
        return rows ? other->m_index->find_row(key) : other->m_index->find_cell(key);
    };
    const auto& first_items = items_of(first);
    const auto& second_items = items_of(second);
    std::optional<SameReading> same;
    if (first != nullptr && second != nullptr) {
        same.emplace(*first->m_index, first->m_source->context, *second->m_index, second->m_source->context);
    }
    std::vector<ItemPair> pairs;
    for (std::size_t i = 0; i < first_items.size(); ++i) {
        const IndexedItem& item = first_items[i];
        std::string key = key_of(*first, item);
        const auto other = counterpart(second, i, item, key);
        if (other && (same->same_item(first->m_bytes, item, second->m_bytes, second_items[*other], rows) ||
                      (string_index_ignored && !rows &&
                       same->same_but_string_index(first->m_bytes, item, second->m_bytes, second_items[*other])))) {
            continue;
        }
        pairs.push_back({std::move(key), static_cast<std::uint32_t>(i),
                         other ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*other)) : std::nullopt});
    }
    for (std::size_t i = 0; i < second_items.size(); ++i) {
        std::string key = key_of(*second, second_items[i]);
        if (!counterpart(first, i, second_items[i], key)) {
            pairs.push_back({std::move(key), std::nullopt, static_cast<std::uint32_t>(i)});
        }
    }
    for (std::size_t begin = 0; begin < pairs.size(); begin += COMPARED_ITEMS) {
        const std::size_t end = std::min(pairs.size(), begin + COMPARED_ITEMS);
        const auto records_of = [&](const SheetModel* sheet, std::optional<std::uint32_t> ItemPair::*side) {
            std::vector<std::uint32_t> positions;
            for (std::size_t i = begin; i < end; ++i) {
                if (const auto position = pairs[i].*side) {
                    positions.push_back(*position);
                }
            }
            std::vector<Value> records;
            records.reserve(positions.size());
            if (!positions.empty()) {
                sheet->visit_items(rows, positions,
                                   [&](const std::string&, const Value& record) { records.push_back(record); });
            }
            return records;
        };
        const std::vector<Value> first_records = records_of(first, &ItemPair::first);
        const std::vector<Value> second_records = records_of(second, &ItemPair::second);
        std::size_t next_first = 0;
        std::size_t next_second = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Value* mine = pairs[i].first ? &first_records[next_first++] : nullptr;
            const Value* theirs = pairs[i].second ? &second_records[next_second++] : nullptr;
            if (!visit(pairs[i].key, mine, theirs)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<ItemAgainst> items_against(const SheetModel& sheet, const SheetModel* reference, bool rows,
                                       const std::vector<std::string>& keys, bool string_index_ignored)
{
    std::vector<ItemAgainst> found(keys.size());
    if (sheet.m_index == nullptr) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            found[i].record = rows ? sheet.row(keys[i]) : sheet.cell(keys[i]);
        }
        return found;
    }
    const SheetIndex& index = *sheet.m_index;
    std::optional<SameReading> same;
    if (reference != nullptr && reference->m_index != nullptr) {
        same.emplace(index, sheet.m_source->context, *reference->m_index, reference->m_source->context);
    }
    std::vector<std::uint32_t> positions;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto position = rows ? index.find_row(keys[i]) : index.find_cell(keys[i]);
        if (!position) {
            continue;
        }
        const IndexedItem& item = (rows ? index.rows : index.cells)[*position];
        if (same) {
            const SheetIndex& other = *reference->m_index;
            const auto paired = rows ? other.find_row(keys[i]) : other.find_cell(keys[i]);
            const IndexedItem* counterpart = paired ? &(rows ? other.rows : other.cells)[*paired] : nullptr;
            if (counterpart != nullptr &&
                (same->same_item(sheet.m_bytes, item, reference->m_bytes, *counterpart, rows) ||
                 (string_index_ignored && !rows &&
                  same->same_but_string_index(sheet.m_bytes, item, reference->m_bytes, *counterpart)))) {
                found[i].same = true;
                continue;
            }
        }
        positions.push_back(static_cast<std::uint32_t>(*position));
        slots.push_back(i);
    }
    std::size_t next = 0;
    sheet.visit_items(rows, positions,
                      [&](const std::string&, const Value& record) { found[slots[next++]].record = record; });
    return found;
}

} // namespace zedo::wps_spreadsheet_scoring
