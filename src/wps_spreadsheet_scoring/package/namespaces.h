#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

inline constexpr std::string_view NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view NS_PACKAGE_REL = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view NS_C = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view NS_XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view NS_PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view NS_CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view NS_CHART_STYLE = "http://schemas.microsoft.com/office/drawing/2012/chartStyle";

/// The strict forms of the namespaces that the reader also accepts where it checks them.
inline constexpr std::string_view NS_MAIN_STRICT = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view NS_PACKAGE_REL_STRICT = "http://purl.oclc.org/ooxml/package/relationships";
inline constexpr std::string_view NS_CONTENT_TYPES_STRICT = "http://purl.oclc.org/ooxml/package/content-types";

inline constexpr std::string_view OFFICE_REL_TYPE_BASE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view OFFICE_REL_TYPE_BASE_STRICT =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/";

/// Nesting the XML parser accepts; the model's raw copies stop far earlier, at 64 levels.
inline constexpr std::size_t MAX_XML_DEPTH = 1024;

/// The strict namespace names mapped to their transitional equivalents, applied to every element and attribute
/// name while parsing so that the model sees transitional names only.
const std::map<std::string, std::string, std::less<>>& strict_namespace_aliases();

} // namespace zedo::wps_spreadsheet_scoring
