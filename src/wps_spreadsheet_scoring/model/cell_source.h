#pragma once

// What the sheets of one workbook model share to make cell records on demand. Not part of the public API.

#include <cstddef>
#include <string_view>
#include <vector>

#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/model/builders.h"

namespace zedo::wps_spreadsheet_scoring {

struct SheetIndex;

/// Items made in one task when the worker pool makes them: a task costs a few microseconds to hand over, a
/// cell record a fraction of one.
inline constexpr std::size_t CHUNK_ITEMS = 256;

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

/// The records of these items (the whole bytes of cells, or the start tags of rows), in order: each one in the
/// plain form read straight from its bytes, the others parsed together in one document.
std::vector<base::Value> make_records(const SheetIndex& index, const CellSource& source, std::string_view part_name,
                                      bool rows, const std::vector<std::string_view>& items, CellContext& context);

} // namespace zedo::wps_spreadsheet_scoring
