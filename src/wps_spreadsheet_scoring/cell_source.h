#pragma once

// What the sheets of one workbook model share to make cell records on demand. Not part of the public API.

#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/model_builders.h"

namespace zedo::wps_spreadsheet_scoring {

struct CellSource {
    explicit CellSource(CellContext cells);

    /// Parses the bytes of indexed cells or rows, wrapped in their table's namespaces, with the bounds and
    /// namespace rewriting of the package's own parts.
    formats::XmlDocument parse(std::string_view part_name, std::string_view fragment) const;

    // The context the model was built with; every sheet starts its own copy of it, whose evaluation caches
    // fill as that sheet's cells are read. Never changed after the model is built.
    const CellContext context;
    formats::XmlParseOptions options;
};

} // namespace zedo::wps_spreadsheet_scoring
