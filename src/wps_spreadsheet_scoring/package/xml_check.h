#pragma once

#include <cstddef>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

class SheetScanner;
class StringScanner;

/// Whether one streaming expat pass (namespace mode, no tree) finds the bytes well formed, free of DOCTYPE and
/// entity declarations, in UTF-8 or UTF-16 and at most `max_depth` elements deep. On bytes that pass the screen
/// `formats::has_doctype_or_entity` (which the reader runs first, and which also refuses declaration text inside
/// CDATA sections and comments) it refuses everything the shared XML reader refuses with those bounds, so a part
/// that passes both would parse; a part that fails is handed to that reader, whose error is the one reported. Scanners, when given, follow the pass and index the part's
/// cell table or gather its shared-string texts on the way.
bool passes_xml_check(std::string_view bytes, std::size_t max_depth, SheetScanner* scanner = nullptr,
                      StringScanner* strings = nullptr);

} // namespace zedo::wps_spreadsheet_scoring
