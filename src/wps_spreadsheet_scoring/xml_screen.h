#pragma once

#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// Whether the bytes contain "<!doctype" or "<!entity" in any letter case, encoded as UTF-8, UTF-16 or UTF-32
/// in either byte order. The screen runs on the raw bytes, before and regardless of parsing, so a declaration
/// is refused even where a parser would accept or ignore it.
bool has_forbidden_xml_declaration(std::string_view bytes);

} // namespace zedo::wps_spreadsheet_scoring
