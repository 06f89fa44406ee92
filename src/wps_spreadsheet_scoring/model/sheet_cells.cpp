// The sheets of a workbook model: cell and row records made from the package's indexed bytes on demand.
#include <algorithm>

#include "base/numbers.h"
#include "base/worker_pool.h"

#include "wps_spreadsheet_scoring/model/cell_scan.h"
#include "wps_spreadsheet_scoring/model/cell_source.h"
#include "wps_spreadsheet_scoring/model/shared_formulas.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/names.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;
using Visit = std::function<void(const std::string&, const Value&)>;

// Items made at once on one thread: enough to share the parser's set-up among the items it parses, few enough
// that their records (about 2 KB a cell) are still in the core's cache when they are visited and released.
constexpr std::size_t BATCH_ITEMS = 256;

// A row's start tag as an empty-element tag, so that the row's record is read without its cells.
void append_row_tag(std::string& out, std::string_view tag)
{
    if (tag.ends_with("/>")) {
        out.append(tag);
        return;
    }
    out.append(tag.substr(0, tag.size() - 1));
    out.append("/>");
}

} // namespace

std::vector<Value> make_records(const SheetIndex& index, const CellSource& source, std::string_view part_name,
                                bool rows, const std::vector<std::string_view>& items, CellContext& context)
{
    std::vector<Value> records(items.size());
    CellScanner scanner(index);
    std::string fragment;
    std::vector<std::size_t> parsed_slots;
    const Value* cell_formats = rows ? nullptr : cell_formats_of(context);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (rows) {
            Attributes attributes;
            if (scanner.row(items[i], attributes)) {
                records[i] = row_record_of(attributes);
                continue;
            }
        } else if (const CellParts* parts = scanner.cell(items[i])) {
            records[i] = cell_record_of(context, *parts, cell_formats);
            continue;
        }
        if (fragment.empty()) {
            fragment = index.wrapper_start;
        }
        if (rows) {
            append_row_tag(fragment, items[i]);
        } else {
            fragment.append(items[i]);
        }
        parsed_slots.push_back(i);
    }
    if (parsed_slots.empty()) {
        return records;
    }
    fragment += "</cells>";
    const formats::XmlDocument document = source.parse(part_name, fragment);
    const auto parsed = document.root().children();
    for (std::size_t i = 0; i < parsed_slots.size(); ++i) {
        records[parsed_slots[i]] = rows ? row_record_of(*parsed[i]) : cell_record_of(context, *parsed[i]);
    }
    return records;
}

namespace {

std::vector<std::uint32_t> all_items(std::size_t count)
{
    std::vector<std::uint32_t> items(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        items[i] = i;
    }
    return items;
}

} // namespace

CellSource::CellSource(CellContext cells) : context(std::move(cells))
{
    // A batch holds at most a whole part's cells and its wrapper.
    options.max_bytes = 2 * MAX_XML_BYTES;
    options.max_depth = MAX_XML_DEPTH;
    options.namespace_aliases = strict_namespace_aliases();
}

formats::XmlDocument CellSource::parse(std::string_view part_name, std::string_view fragment) const
{
    try {
        return formats::parse_xml(fragment, options);
    } catch (const formats::XmlError& error) {
        // The part passed the open-time check, so its cells parse; this guards against a broken index.
        throw XlsxPackageError("invalid XML in " + std::string(part_name) + ": " + error.what());
    }
}

SheetModel::SheetModel(const CellContext& context)
    : m_context(std::make_unique<CellContext>(context)), m_first_context(std::make_unique<const CellContext>(context))
{
}

SheetModel::~SheetModel() = default;

const Value* SheetModel::field(std::string_view key) const
{
    return key == "cells" || key == "rows" ? nullptr : m_fields.find(key);
}

std::size_t SheetModel::cell_count() const
{
    return m_index != nullptr ? m_index->cells.size() : m_fields.find("cells")->size();
}

std::size_t SheetModel::row_count() const
{
    return m_index != nullptr ? m_index->rows.size() : m_fields.find("rows")->size();
}

// The bytes to parse of these items: cells with shared formulas come from their resolved records instead.
std::vector<std::string_view> SheetModel::item_bytes(bool rows, const std::uint32_t* first,
                                                     const std::uint32_t* last) const
{
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::vector<std::string_view> bytes;
    bytes.reserve(static_cast<std::size_t>(last - first));
    for (const std::uint32_t* at = first; at != last; ++at) {
        const IndexedItem& item = list[*at];
        if (rows || !item.shared_formula()) {
            bytes.push_back(m_bytes.substr(item.bytes.begin, item.bytes.size));
        }
    }
    return bytes;
}

// Visits these items (positions in the index) with the records made of their bytes, in order.
void SheetModel::visit_made(bool rows, const std::uint32_t* first, const std::uint32_t* last,
                            const std::vector<Value>& records, const Visit& visit) const
{
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::size_t next = 0;
    for (const std::uint32_t* at = first; at != last; ++at) {
        const IndexedItem& item = list[*at];
        const std::string key = rows ? m_index->row_key(item) : m_index->cell_key(item);
        if (!rows && item.shared_formula()) {
            visit(key, *m_resolved.find(key));
        } else {
            visit(key, records[next++]);
        }
    }
}

// Makes the records of the given cells or rows (positions in the index, in the order given) and visits them.
// Cells with shared formulas come from their resolved records; the others are parsed in batches. Many items
// are made on the worker pool a chunk at a time, ahead of the visit, which goes on in order on this thread.
void SheetModel::visit_items(bool rows, const std::vector<std::uint32_t>& items, const Visit& visit,
                             CellContext* own) const
{
    if (own == nullptr && items.size() >= 2 * CHUNK_ITEMS && base::worker_pool_width() > 1) {
        visit_items_on_workers(rows, items, visit);
        return;
    }
    for (std::size_t first = 0; first < items.size(); first += BATCH_ITEMS) {
        const std::size_t last = std::min(items.size(), first + BATCH_ITEMS);
        const std::vector<std::string_view> bytes = item_bytes(rows, items.data() + first, items.data() + last);
        // The sheet's own context when it is free; while another reader holds it, a fresh copy of the context
        // as the model was built (its caches only save work, they never change a record).
        std::unique_lock lock(m_lock, std::defer_lock);
        std::optional<CellContext> spare;
        CellContext* context = own;
        if (context == nullptr && lock.try_lock()) {
            context = m_context.get();
        } else if (context == nullptr) {
            context = &spare.emplace(*m_first_context);
        }
        const std::vector<Value> records = make_records(*m_index, *m_source, m_part_name, rows, bytes, *context);
        // The records are the caller's now: other readers of the sheet go on while this one visits them.
        if (lock.owns_lock()) {
            lock.unlock();
        }
        visit_made(rows, items.data() + first, items.data() + last, records, visit);
    }
}

std::optional<Value> SheetModel::cell(std::string_view reference) const
{
    if (m_index == nullptr) {
        const Value* found = m_fields.find("cells")->get(reference);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }
    const auto position = m_index->find_cell(reference);
    if (!position) {
        return std::nullopt;
    }
    std::optional<Value> record;
    visit_items(false, {static_cast<std::uint32_t>(*position)},
                [&](const std::string&, const Value& value) { record = value; });
    return record;
}

std::vector<std::optional<Value>> SheetModel::cells(const std::vector<std::string>& references) const
{
    std::vector<std::optional<Value>> records(references.size());
    if (m_index == nullptr) {
        for (std::size_t i = 0; i < references.size(); ++i) {
            records[i] = cell(references[i]);
        }
        return records;
    }
    std::vector<std::uint32_t> positions;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (const auto position = m_index->find_cell(references[i])) {
            positions.push_back(static_cast<std::uint32_t>(*position));
            slots.push_back(i);
        }
    }
    std::size_t next = 0;
    visit_items(false, positions, [&](const std::string&, const Value& record) { records[slots[next++]] = record; });
    return records;
}

std::optional<Value> SheetModel::row(std::string_view key) const
{
    if (m_index == nullptr) {
        const Value* found = m_fields.find("rows")->get(key);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }
    const auto position = m_index->find_row(key);
    if (!position) {
        return std::nullopt;
    }
    std::optional<Value> record;
    visit_items(true, {static_cast<std::uint32_t>(*position)},
                [&](const std::string&, const Value& value) { record = value; });
    return record;
}

void SheetModel::for_each_cell(const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("cells")->as_map()) {
            visit(entry.key.as_text(), entry.value);
        }
        return;
    }
    visit_items(false, all_items(m_index->cells.size()), visit);
}

void SheetModel::for_each_cell_until(const std::function<bool(const std::string&, const Value&)>& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("cells")->as_map()) {
            if (!visit(entry.key.as_text(), entry.value)) {
                return;
            }
        }
        return;
    }
    bool more = true;
    const std::size_t count = m_index->cells.size();
    for (std::size_t first = 0, size = 8; first < count && more; first += size, size *= 4) {
        std::vector<std::uint32_t> items;
        for (std::size_t i = first; i < std::min(count, first + size); ++i) {
            items.push_back(static_cast<std::uint32_t>(i));
        }
        visit_items(false, items,
                    [&](const std::string& key, const Value& record) { more = more && visit(key, record); });
    }
}

void SheetModel::for_each_row(const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("rows")->as_map()) {
            visit(entry.key.as_text(), entry.value);
        }
        return;
    }
    visit_items(true, all_items(m_index->rows.size()), visit);
}

std::vector<const base::MapEntry*> entries_in_key_order(const base::Map& map)
{
    std::vector<const base::MapEntry*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const base::MapEntry* a, const base::MapEntry* b) { return a->key.as_text() < b->key.as_text(); });
    return entries;
}

void SheetModel::for_each_item_in_key_order(bool rows, const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const base::MapEntry* entry : entries_in_key_order(m_fields.find(rows ? "rows" : "cells")->as_map())) {
            visit(entry->key.as_text(), entry->value);
        }
        return;
    }
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    keyed.reserve(list.size());
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        keyed.emplace_back(rows ? m_index->row_key(list[i]) : m_index->cell_key(list[i]), i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> positions;
    positions.reserve(keyed.size());
    for (const auto& item : keyed) {
        positions.push_back(item.second);
    }
    keyed = {};
    visit_items(rows, positions, visit);
}

void SheetModel::resolve_shared_formulas()
{
    if (m_index == nullptr) {
        return;
    }
    std::vector<std::string_view> bytes;
    std::vector<std::string> references;
    for (const IndexedItem& item : m_index->cells) {
        if (item.shared_formula()) {
            bytes.push_back(m_bytes.substr(item.bytes.begin, item.bytes.size));
            references.push_back(m_index->cell_key(item));
        }
    }
    if (references.empty()) {
        return;
    }
    for (Value& record : make_records(*m_index, *m_source, m_part_name, false, bytes, *m_context)) {
        Value reference = *record.get("reference");
        m_resolved.set(std::move(reference), std::move(record));
    }
    wps_spreadsheet_scoring::resolve_shared_formulas(m_resolved, std::move(references));
}

base::Map SheetModel::item_records(bool rows) const
{
    if (m_index == nullptr) {
        return m_fields.find(rows ? "rows" : "cells")->as_map();
    }
    const std::size_t count = rows ? m_index->rows.size() : m_index->cells.size();
    std::vector<base::MapEntry> entries;
    entries.reserve(count);
    visit_items(rows, all_items(count), [&](const std::string& key, const Value& value) {
        entries.push_back({Value(key), value});
    });
    return base::detail::adopt_distinct_entries(std::move(entries));
}

Value SheetModel::to_value() const
{
    return to_value(nullptr);
}

Value SheetModel::to_value(CellContext* own) const
{
    base::Map record = m_fields;
    if (m_index != nullptr) {
        for (const bool rows : {false, true}) {
            std::vector<base::MapEntry> entries;
            entries.reserve(rows ? m_index->rows.size() : m_index->cells.size());
            const Visit keep = [&](const std::string& key, const Value& value) {
                entries.push_back({Value(key), value});
            };
            visit_items(rows, all_items(rows ? m_index->rows.size() : m_index->cells.size()), keep, own);
            // Keys are distinct: the index put every repeated key in the place of its first appearance.
            record.set(rows ? "rows" : "cells", base::detail::adopt_distinct_entries(std::move(entries)));
        }
    }
    return record;
}

} // namespace zedo::wps_spreadsheet_scoring
