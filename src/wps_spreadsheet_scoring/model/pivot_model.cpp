// Pivot tables of a sheet and the workbook's pivot caches.
#include <map>

#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// A null container gives an empty list, so an absent element and one without children look the
// same in the model.
Value child_attribute_list(const Element* container)
{
    Value list = Value::list();
    for (const Element* item : container != nullptr ? container->children() : std::vector<Element*>{}) {
        list.append(raw_attributes(item));
    }
    return list;
}

// Works like child_attribute_list, with the aggregation added to each item.
Value data_fields(const Element* container)
{
    Value list = Value::list();
    for (const Element* item : container != nullptr ? container->children() : std::vector<Element*>{}) {
        Value attributes = raw_attributes(item);
        const auto subtotal = attribute_string(item, "subtotal");
        // A field without a "subtotal" attribute is summed. The default goes under its own key, so
        // the raw attributes still show whether one was written.
        attributes.as_map().set("aggregation", subtotal.has_value() ? *subtotal : std::string("sum"));
        list.append(std::move(attributes));
    }
    return list;
}

// Both a missing record and a record without a resolved target end as a null value.
Value resolved_or_null(const Value* record)
{
    const Value* resolved = record != nullptr ? record->get("resolved_target") : nullptr;
    return resolved != nullptr ? *resolved : Value();
}

} // namespace

// A relationship that is unknown, has no existing target or leads to no readable document gives a
// missing_part record instead of a model, carrying the target as far as it was resolved.
Value pivot_table_model(ModelContext& context, const std::string& id, const Value& sheet_rels)
{
    const Value* record = sheet_rels.get(id);
    const auto part = existing_target(record);
    // The package is asked only when there is a part, so a document implies a part and *part can
    // be read further down.
    const auto document = part ? context.package.xml(*part) : std::nullopt;
    if (!document) {
        return missing_part(id, resolved_or_null(record));
    }
    // This refers into the document, which has to stay in scope until the map is filled.
    const Element& root = document->root();
    Map map;
    put(map, "relationship_id", id);
    put(map, "part_name", *part);
    put(map, "raw_attributes", raw_attributes(&root));
    put(map, "name", text_attribute(&root, "name"));
    put(map, "cache_id", uint32_attribute(&root, "cacheId"));
    put(map, "location", raw_attributes(child(&root, "location")));
    // A table may lack any of these containers; its list is then empty, and the key is still
    // there.
    put(map, "pivot_fields", child_attribute_list(child(&root, "pivotFields")));
    put(map, "row_fields", child_attribute_list(child(&root, "rowFields")));
    put(map, "column_fields", child_attribute_list(child(&root, "colFields")));
    put(map, "page_fields", child_attribute_list(child(&root, "pageFields")));
    put(map, "data_fields", data_fields(child(&root, "dataFields")));
    put(map, "style_info", raw_attributes(child(&root, "pivotTableStyleInfo")));
    put(map, "raw", raw_element(&root));
    return map;
}

// Works in two passes: the first collects relationship ids with their cache ids from the workbook,
// the second opens the part behind each one.
Value pivot_cache_models(ModelContext& context, const Element& workbook, const Value& workbook_rels)
{
    // The ordered map decides the order of the result: by id as text, so "rId10" comes before
    // "rId2", and not by position in the workbook. If an id is repeated, the last cache id stays.
    std::map<std::string, Value> caches;
    for (const Element* list : children(&workbook, "pivotCaches")) {
        for (const Element* cache : children(list, "pivotCache")) {
            const auto id = attribute_string(cache, rel_id());
            // An entry without a relationship id cannot be followed to a part and is left out.
            if (id.has_value()) {
                caches[*id] = uint32_attribute(cache, "cacheId");
            }
        }
    }
    Value models = Value::list();
    for (const auto& [id, cache_id] : caches) {
        const Value* record = workbook_rels.get(id);
        const auto part = existing_target(record);
        const auto document = part ? context.package.xml(*part) : std::nullopt;
        Map map;
        put(map, "relationship_id", id);
        put(map, "cache_id", cache_id);
        // A cache whose part cannot be read keeps its place in the list with "missing" set, and
        // the loop goes on to the others. Its part_name is the resolved target, or null if there
        // is none.
        if (!document) {
            put(map, "part_name", resolved_or_null(record));
            put(map, "missing", true);
            models.append(std::move(map));
            continue;
        }
        const Element& root = document->root();
        // The source is described on two levels: its type stands on cacheSource, while sheet, ref
        // and name stand on the worksheetSource inside it.
        const Element* source = child(&root, "cacheSource");
        const Element* worksheet = child(source, "worksheetSource");
        Map source_map;
        put(source_map, "raw_attributes", raw_attributes(source));
        put(source_map, "type", text_attribute(source, "type"));
        put(source_map, "sheet", text_attribute(worksheet, "sheet"));
        put(source_map, "ref", text_attribute(worksheet, "ref"));
        put(source_map, "name", text_attribute(worksheet, "name"));
        put(map, "part_name", *part);
        put(map, "raw_attributes", raw_attributes(&root));
        put(map, "source", std::move(source_map));
        // Lists the attributes of each cache field, not the elements nested in it.
        put(map, "fields", child_attribute_list(child(&root, "cacheFields")));
        put(map, "raw", raw_element(&root));
        models.append(std::move(map));
    }
    return models;
}

} // namespace zedo::wps_spreadsheet_scoring
