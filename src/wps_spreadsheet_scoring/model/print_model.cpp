// Print settings of a worksheet: page setup, margins, print options, header and footer.
#include "wps_spreadsheet_scoring/model/builders.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// Gives a name only for the listed codes, such as "A4" for 9. An absent size or another code gives
// null, and paper_size beside it still carries the number.
Value paper_size_name(const Value& size)
{
    if (!size.is_int()) {
        return Value();
    }
    switch (size.as_int64()) {
    case 1:
        return "Letter";
    case 5:
        return "Legal";
    case 8:
        return "A3";
    case 9:
        return "A4";
    case 11:
        return "A5";
    case 13:
        return "B5";
    default:
        return Value();
    }
}

// Tells how many pages the sheet is fitted to in one direction, or null when fitting is off. With
// fitting on, an absent fitToWidth gives 1, while a written fitToHeight of "0" stays 0.
Value effective_fit(bool fit_to_page, const Element* setup, const char* name)
{
    if (!fit_to_page) {
        return Value();
    }
    // Tests whether the attribute is present, not whether it reads as a number, so only a truly
    // absent one becomes 1.
    return !attribute(setup, name) ? Value(1) : uint32_attribute(setup, name);
}

} // namespace

// Without a pageSetup element the result is an empty map, even if the sheet properties turn
// fitting on.
Value page_setup_model(const Element& worksheet)
{
    const Element* setup = child(&worksheet, "pageSetup");
    if (setup == nullptr) {
        return Map();
    }
    // The switch for fitting is kept under sheetPr, apart from the page counts on pageSetup. Its
    // default of false covers sheets without that element, so fitting counts as off there.
    const Value fit = bool_attribute(child(child(&worksheet, "sheetPr"), "pageSetUpPr"), "fitToPage", false);
    const Value paper = uint32_attribute(setup, "paperSize");
    Map map;
    put(map, "raw_attributes", raw_attributes(setup));
    put(map, "orientation", text_attribute(setup, "orientation"));
    put(map, "paper_size", paper);
    put(map, "paper_size_name", paper_size_name(paper));
    put(map, "scale", uint32_attribute(setup, "scale"));
    put(map, "fit_to_page", fit);
    // The counts as written stay beside the effective ones, so a reader can tell a written 1 from
    // an assumed one.
    put(map, "fit_to_width", uint32_attribute(setup, "fitToWidth"));
    put(map, "fit_to_height", uint32_attribute(setup, "fitToHeight"));
    put(map, "effective_fit_to_width", effective_fit(fit.as_bool(), setup, "fitToWidth"));
    put(map, "effective_fit_to_height", effective_fit(fit.as_bool(), setup, "fitToHeight"));
    put(map, "first_page_number", uint32_attribute(setup, "firstPageNumber"));
    return map;
}

// An empty map means that the sheet has no pageMargins element; no default margins are filled in.
Value page_margins_model(const Element& worksheet)
{
    const Element* margins = child(&worksheet, "pageMargins");
    if (margins == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(margins));
    // Each name serves both as attribute name and as result key, so renaming a key here would also
    // change what is read.
    for (const char* side : {"left", "right", "top", "bottom", "header", "footer"}) {
        put(map, side, number_attribute(margins, side));
    }
    return map;
}

// An absent printOptions element gives an empty map, which differs from an element that has its
// options turned off.
Value print_options_model(const Element& worksheet)
{
    const Element* options = child(&worksheet, "printOptions");
    if (options == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(options));
    put(map, "grid_lines", bool_attribute(options, "gridLines", false));
    put(map, "grid_lines_set", bool_attribute(options, "gridLinesSet", false));
    put(map, "headings", bool_attribute(options, "headings", false));
    put(map, "horizontal_centered", bool_attribute(options, "horizontalCentered", false));
    put(map, "vertical_centered", bool_attribute(options, "verticalCentered", false));
    return map;
}

// Reads the switches from attributes and the six texts from child elements.
Value header_footer_model(const Element& worksheet)
{
    const Element* header = child(&worksheet, "headerFooter");
    if (header == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(header));
    put(map, "different_odd_even", bool_attribute(header, "differentOddEven", false));
    put(map, "different_first", bool_attribute(header, "differentFirst", false));
    // This switch and the next count as on when absent, unlike the two above.
    put(map, "scale_with_doc", bool_attribute(header, "scaleWithDoc", true));
    put(map, "align_with_margins", bool_attribute(header, "alignWithMargins", true));
    // Pairs of result key and element name.
    const std::pair<const char*, const char*> texts[] = {
        {"odd_header", "oddHeader"},   {"odd_footer", "oddFooter"},     {"even_header", "evenHeader"},
        {"even_footer", "evenFooter"}, {"first_header", "firstHeader"}, {"first_footer", "firstFooter"}};
    // All six texts are reported whatever the switches say, so a first-page text can appear while
    // different_first is false.
    for (const auto& [key, tag] : texts) {
        const Element* element = child(header, tag);
        // Null marks an absent element, as opposed to one that is present without text.
        put(map, key, element != nullptr ? Value(element->text()) : Value());
    }
    return map;
}

} // namespace zedo::wps_spreadsheet_scoring
