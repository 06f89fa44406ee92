/*
 * Holds the lookup table from strict namespace names to transitional ones, built on the first call
 * and shared by reference afterwards; std::less<> lets callers search it with a string_view.
 */
#include "wps_spreadsheet_scoring/package/namespaces.h"

namespace zedo::wps_spreadsheet_scoring {

const std::map<std::string, std::string, std::less<>>& strict_namespace_aliases()
{
    // The strict package-relationship and content-type names have no entry, so a lookup finds
    // nothing for them.
    static const std::map<std::string, std::string, std::less<>> aliases = {
        {std::string(NS_MAIN_STRICT), std::string(NS_MAIN)},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships", std::string(NS_REL)},
        {"http://purl.oclc.org/ooxml/drawingml/main", std::string(NS_A)},
        {"http://purl.oclc.org/ooxml/drawingml/chart", std::string(NS_C)},
        {"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing", std::string(NS_XDR)},
        {"http://purl.oclc.org/ooxml/drawingml/picture", std::string(NS_PIC)},
    };
    return aliases;
}

} // namespace zedo::wps_spreadsheet_scoring
