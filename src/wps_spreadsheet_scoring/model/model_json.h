#pragma once

#include <iosfwd>
#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

class WorkbookModel;

/// The model as canonical JSON (sorted keys, compact). JSON has no exact decimal, so each decimal is written as
/// {"$decimal": "1.50"} with its digits and exponent as stored; integers, doubles and texts keep their JSON kinds.
std::string workbook_model_json(const base::Value& model);

/// The same text of `model.to_value()` written to `out` as it is made: the cell and row records are made a
/// batch at a time and let go once written, so a large workbook's text or tree is never held whole.
void write_workbook_model_json(const WorkbookModel& model, std::ostream& out);

} // namespace zedo::wps_spreadsheet_scoring
