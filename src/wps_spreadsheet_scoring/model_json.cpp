/*
 * Serializes a model value by rebuilding it recursively with a tagged map in place of each
 * decimal, then passing the copy to the canonical JSON writer.
 */
#include "wps_spreadsheet_scoring/model_json.h"

#include "base/json.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;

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
            // Map keys are carried over unchanged; the recursion applies to values, so a decimal
            // nested in lists or maps is reached too.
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

} // namespace

std::string workbook_model_json(const Value& model)
{
    return base::json::dumps_canonical(json_ready(model));
}

} // namespace zedo::wps_spreadsheet_scoring
