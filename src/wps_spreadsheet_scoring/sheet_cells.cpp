// The sheets of a workbook model: cell and row records made from the package's indexed bytes on demand.
#include <algorithm>

#include "wps_spreadsheet_scoring/cell_source.h"
#include "wps_spreadsheet_scoring/package_names.h"
#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/shared_formulas.h"
#include "wps_spreadsheet_scoring/sheet_index.h"
#include "wps_spreadsheet_scoring/workbook_model.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;
using Visit = std::function<void(const std::string&, const Value&)>;

// Items parsed in one document: enough to share the parser's set-up, few enough to keep the tree small.
constexpr std::size_t BATCH_ITEMS = 2048;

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

// Makes the records of the given cells or rows (positions in the index, in the order given) and visits them.
// Cells with shared formulas come from their resolved records; the others are parsed in batches.
void SheetModel::visit_items(bool rows, const std::vector<std::uint32_t>& items, const Visit& visit,
                             CellContext* own) const
{
    const auto& list = rows ? m_index->rows : m_index->cells;
    for (std::size_t first = 0; first < items.size(); first += BATCH_ITEMS) {
        const std::size_t last = std::min(items.size(), first + BATCH_ITEMS);
        std::string fragment = m_index->wrapper_start;
        for (std::size_t i = first; i < last; ++i) {
            const IndexedItem& item = list[items[i]];
            if (!rows && item.shared_formula()) {
                continue;
            }
            const std::string_view bytes = m_bytes.substr(item.bytes.begin, item.bytes.size);
            if (rows) {
                append_row_tag(fragment, bytes);
            } else {
                fragment.append(bytes);
            }
        }
        fragment += "</cells>";
        std::unique_lock lock(m_source->lock, std::defer_lock);
        if (own == nullptr) {
            lock.lock();
        }
        CellContext& context = own != nullptr ? *own : m_source->context;
        const formats::XmlDocument document = m_source->parse(m_part_name, fragment);
        const auto parsed = document.root().children();
        std::size_t next = 0;
        for (std::size_t i = first; i < last; ++i) {
            const IndexedItem& item = list[items[i]];
            const std::string key = rows ? m_index->row_key(item) : m_index->cell_key(item);
            if (!rows && item.shared_formula()) {
                visit(key, *m_resolved.find(key));
            } else if (rows) {
                visit(key, row_record_of(*parsed[next++]));
            } else {
                visit(key, cell_record_of(context, *parsed[next++]));
            }
        }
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
    visit_items(false, {static_cast<std::uint32_t>(*position)}, [&](const std::string&, const Value& value) {
        record = value;
    });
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
    visit_items(true, {static_cast<std::uint32_t>(*position)}, [&](const std::string&, const Value& value) {
        record = value;
    });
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
        visit_items(false, items, [&](const std::string& key, const Value& record) {
            more = more && visit(key, record);
        });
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

void SheetModel::resolve_shared_formulas()
{
    if (m_index == nullptr) {
        return;
    }
    std::string fragment = m_index->wrapper_start;
    std::vector<std::string> references;
    for (const IndexedItem& item : m_index->cells) {
        if (item.shared_formula()) {
            fragment.append(m_bytes.substr(item.bytes.begin, item.bytes.size));
            references.push_back(m_index->cell_key(item));
        }
    }
    if (references.empty()) {
        return;
    }
    fragment += "</cells>";
    const formats::XmlDocument document = m_source->parse(m_part_name, fragment);
    for (const Element* c : document.root().children()) {
        Value record = cell_record_of(m_source->context, *c);
        Value reference = *record.get("reference");
        m_resolved.set(std::move(reference), std::move(record));
    }
    wps_spreadsheet_scoring::resolve_shared_formulas(m_resolved, std::move(references));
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
            const Visit keep = [&](const std::string& key, const Value& value) { entries.push_back({Value(key), value}); };
            visit_items(rows, all_items(rows ? m_index->rows.size() : m_index->cells.size()), keep, own);
            // Keys are distinct: the index put every repeated key in the place of its first appearance.
            record.set(rows ? "rows" : "cells", base::detail::adopt_distinct_entries(std::move(entries)));
        }
    }
    return record;
}

} // namespace zedo::wps_spreadsheet_scoring
