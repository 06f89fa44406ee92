#pragma once

#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// The model as canonical JSON (sorted keys, compact). JSON has no exact decimal, so each decimal is written as
/// {"$decimal": "1.50"} with its digits and exponent as stored; integers, doubles and texts keep their JSON kinds.
std::string workbook_model_json(const base::Value& model);

} // namespace zedo::wps_spreadsheet_scoring
