#pragma once

// What the sheets of one workbook model share to make cell records on demand. Not part of the public API.

#include <mutex>

#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/model_builders.h"

namespace zedo::wps_spreadsheet_scoring {

struct CellSource {
    explicit CellSource(CellContext cells);

    /// Parses the bytes of indexed cells or rows, wrapped in their table's namespaces, with the bounds and
    /// namespace rewriting of the package's own parts.
    formats::XmlDocument parse(std::string_view part_name, std::string_view fragment) const;

    // The context's evaluation caches fill as cells are read; the lock keeps concurrent readers apart.
    mutable std::mutex lock;
    mutable CellContext context;
    formats::XmlParseOptions options;
};

} // namespace zedo::wps_spreadsheet_scoring
