#pragma once

#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// The NFKC form of UTF-8 text; invalid UTF-8 is refused with base::ValueError.
std::string nfkc(std::string_view text);

/// NFKC followed by full Unicode case folding (ß → ss), the form in which member names and sheet names are
/// compared.
std::string nfkc_casefold(std::string_view text);

/// Full Unicode case folding alone.
std::string casefold(std::string_view text);

} // namespace zedo::wps_spreadsheet_scoring
