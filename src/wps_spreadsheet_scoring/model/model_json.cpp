/*
 * Writes the workbook model as canonical JSON along two routes that have to give the same text.
 * One makes a tagged copy of a whole value tree and dumps it; the other streams the tree without
 * cells and fetches each sheet's cells and rows from the model while writing. Key order and the
 * tagging of decimals must therefore change in both routes together.
 */
#include "wps_spreadsheet_scoring/model/model_json.h"

#include <ostream>

#include "base/json.h"
#include "base/json_stream.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;

// Copies the tree, descending through maps and sequences. A decimal 1.50 becomes a map holding the
// text "1.50", which keeps the trailing zero that a JSON number could lose; other plain values
// pass unchanged.
Value json_ready(const Value& value)
{
    if (value.is_decimal()) {
        base::Map tagged;
        tagged.set("$decimal", value.as_decimal().to_sci_string());
        return tagged;
    }
    if (value.is_map()) {
        base::Map map;
        map.reserve(value.as_map().size());
        for (const auto& entry : value.as_map()) {
            map.set(entry.key, json_ready(entry.value));
        }
        return map;
    }
    if (value.is_sequence()) {
        Value list = Value::list();
        for (const Value& item : value.items()) {
            list.append(json_ready(item));
        }
        return list;
    }
    return value;
}

// One sheet record: its settings with the cells and rows, whose records are made a batch at a time, in their
// places among them.
void write_sheet(base::json::StreamWriter& out, const SheetModel& sheet, const base::Map& fields)
{
    std::vector<const base::MapEntry*> entries = entries_in_key_order(fields);
    out.begin_object();
    // Writes the object even when the sheet has no such items, so both keys are present for each
    // sheet.
    const auto items = [&](bool rows) {
        out.key(rows ? "rows" : "cells");
        out.begin_object();
        sheet.for_each_item_in_key_order(rows, [&](const std::string& key, const Value& record) {
            out.key(key);
            out.value(record);
        });
        out.end_object();
    };
    bool cells_done = false;
    bool rows_done = false;
    // Merges the two streamed keys into the sorted settings. With fields "autofilter", "dimension"
    // and "tables", the output order is autofilter, cells, dimension, rows, tables. `fields` must
    // not hold "cells" or "rows" itself, or that key would be written twice.
    for (const base::MapEntry* entry : entries) {
        const std::string& name = entry->key.as_text();
        if (!cells_done && name > "cells") {
            items(false);
            cells_done = true;
        }
        if (!rows_done && name > "rows") {
            items(true);
            rows_done = true;
        }
        out.key(name);
        out.value(entry->value);
    }
    // Reached when no setting sorts after the key, as in a sheet without settings; cells still
    // come before rows.
    if (!cells_done) {
        items(false);
    }
    if (!rows_done) {
        items(true);
    }
    out.end_object();
}

} // namespace

std::string workbook_model_json(const Value& model)
{
    return base::json::dumps_canonical(json_ready(model));
}

void write_workbook_model_json(const WorkbookModel& model, std::ostream& out)
{
    const Value tree = model.to_value_without_cells();
    // Canonical JSON, each decimal tagged with its digits as `json_ready` tags it.
    base::json::StreamWriter writer(out, base::json::style_named("canonical"), true);
    writer.begin_object();
    for (const base::MapEntry* entry : entries_in_key_order(tree.as_map())) {
        writer.key(entry->key.as_text());
        // Only the sheets need the streamed route; other entries are complete in the tree.
        if (entry->key.as_text() != "sheets") {
            writer.value(entry->value);
            continue;
        }
        writer.begin_object();
        for (const base::MapEntry* sheet : entries_in_key_order(entry->value.as_map())) {
            writer.key(sheet->key.as_text());
            // The tree was made from this same model, so its sheet keys are used to look the
            // sheets up again, and the result is dereferenced directly.
            write_sheet(writer, *model.sheet(sheet->key.as_text()), sheet->value.as_map());
        }
        writer.end_object();
    }
    writer.end_object();
    writer.finish();
}

} // namespace zedo::wps_spreadsheet_scoring
