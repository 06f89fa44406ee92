#include <iostream>

#include "base/json.h"
#include "command.h"
#include "wps_spreadsheet_scoring/package_reader.h"

namespace {

using zedo::base::Value;

// JSON has no exact decimal, so decimals are written as {"$decimal": "1.50"}, keeping their digits and kind.
Value json_ready(const Value& value)
{
    if (value.is_decimal()) {
        zedo::base::Map tagged;
        tagged.set("$decimal", value.as_decimal().to_sci_string());
        return tagged;
    }
    if (value.is_map()) {
        zedo::base::Map map;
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

int run(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: zedo-cli xlsx-dump FILE\n";
        return 2;
    }
    try {
        const zedo::wps_spreadsheet_scoring::XlsxPackage package(args.front());
        std::cout << zedo::base::json::dumps_canonical(json_ready(package.workbook_model())) << "\n";
        return 0;
    } catch (const zedo::wps_spreadsheet_scoring::XlsxPackageError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

const zedo::cli::CommandRegistration registration("xlsx-dump", "print the workbook model of an .xlsx file as JSON",
                                                  run);

} // namespace
