#pragma once

// A fast well-formedness pass for the plain XML that spreadsheet programs write. Not part of the public API.

#include <cstddef>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

class SheetScanner;
class StringScanner;

/// Checks a part written in the plain subset of XML that workbooks use: UTF-8, an optional XML declaration,
/// elements with ASCII names, bound prefixes and quoted attributes, text with the predefined entities and
/// character references, and nothing else (no comments, processing instructions, CDATA sections, DOCTYPE or
/// carriage returns). True means the part is well formed, at most `max_depth` elements deep, and the scanners
/// were told what the expat pass of `passes_xml_check` tells them (the string scanner nothing more once the root
/// is no shared-string table, which leaves its result the same). False means only that the part is
/// outside the subset or not well formed; the scanners then hold partial state and the caller runs the full
/// pass with fresh ones.
bool passes_quick_xml_check(std::string_view bytes, std::size_t max_depth, SheetScanner* scanner,
                            StringScanner* strings);

} // namespace zedo::wps_spreadsheet_scoring
