#pragma once

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

class XlsxPackage;

/// The version of the model's key layout.
inline constexpr int WORKBOOK_MODEL_SCHEMA_VERSION = 1;

/// `build_workbook_model`: the read-only tree of plain values that describes what a verified workbook holds
/// (workbook block, sheets with cells, rows, columns and settings, shared strings, styles, defined names, pivot
/// caches, theme and the workbook's relationships). Cached values are kept, formulas stay text. Raises
/// XlsxPackageError for the model's own refusals; the package's errors pass through.
base::Value build_workbook_model(const XlsxPackage& package);

} // namespace zedo::wps_spreadsheet_scoring
