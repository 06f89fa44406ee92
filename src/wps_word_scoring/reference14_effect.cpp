/*
 * Decides whether every text run of a paragraph carries one fixed combination of w14 text effects.
 * For each run one property element is picked, and fill, outline and shadow must all hold there;
 * the first run that fails ends the test. Lengths are stored in EMU, 12700 to the point, and
 * angles in 60000ths of a degree.
 */
#include <cmath>

#include "base/text.h"
#include "wps_word_scoring/reference14.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

std::optional<double> w14_number(const XmlElement* element, std::string_view local)
{
    const auto text = wxml::attr(element, ns::w14, local);
    return text ? wxml::parse_float(*text) : std::nullopt;
}

// A w14 solid fill whose colour is one of the scheme names or the RGB value.
bool fill_is(const XmlElement* solid_fill, std::initializer_list<std::string_view> schemes, std::string_view rgb)
{
    // A scheme name that is not listed does not settle the test, as the RGB value is still tried.
    // Only the document's colour is upper-cased, so callers must pass rgb in capitals.
    const auto scheme = wxml::attr(child(solid_fill, ns::w14, "schemeClr"), ns::w14, "val");
    if (scheme && std::find(schemes.begin(), schemes.end(), *scheme) != schemes.end()) {
        return true;
    }
    const auto color = wxml::attr(child(solid_fill, ns::w14, "srgbClr"), ns::w14, "val");
    return color && base::to_upper(*color) == rgb;
}

bool shadow_holds(const XmlElement* shadow)
{
    const auto blur = w14_number(shadow, "blurRad");
    const auto distance = w14_number(shadow, "dist");
    const auto direction = w14_number(shadow, "dir");
    // The blur must be exactly 12700, the distance may differ from 38100 (3 pt) by 0.001 pt, and
    // 2700000 is 45 degrees. An absent or unreadable number fails.
    if (!blur || *blur / 12700.0 != 1.0 || !distance || std::fabs(*distance / 12700.0 - 3.0) > 0.001 ||
        !direction || (*direction != 0.0 && *direction != 2700000.0)) {
        return false;
    }
    // Each alpha that is present must be 100000; a shadow without one passes.
    for (const XmlElement* alpha : wxml::descendants(shadow, ns::w14, "alpha")) {
        const auto value = w14_number(alpha, "val");
        if (!value || *value != 100000.0) {
            return false;
        }
    }
    return true;
}

bool outline_holds(const XmlElement* outline)
{
    if (!fill_is(child(outline, ns::w14, "solidFill"), {"bg1", "background1"}, "FFFFFF")) {
        return false;
    }
    // An absent compound type counts as a single line and an absent dash as solid, but the width
    // must be given, whatever its number.
    const std::string compound = wxml::attr(outline, ns::w14, "cmpd").value_or("sng");
    const auto dash = wxml::attr(child(outline, ns::w14, "prstDash"), ns::w14, "val");
    return compound == "sng" && (!dash || *dash == "solid") && w14_number(outline, "w").has_value();
}

bool run_effect_holds(const XmlElement& run, const XmlElement* mark)
{
    const XmlElement* properties = child(&run, ns::w, "rPr");
    // The paragraph mark stands in only for a run with no rPr at all; a run with its own must hold
    // all three effects itself.
    if (properties == nullptr) {
        properties = mark;
    }
    const XmlElement* fill = child(child(properties, ns::w14, "textFill"), ns::w14, "solidFill");
    const XmlElement* outline = child(properties, ns::w14, "textOutline");
    const XmlElement* shadow = child(properties, ns::w14, "shadow");
    if (fill == nullptr || outline == nullptr || shadow == nullptr) {
        return false;
    }
    return fill_is(fill, {"tx1", "text1"}, "000000") && outline_holds(outline) && shadow_holds(shadow);
}

} // namespace

bool reference14_title_effect(const XmlElement* paragraph)
{
    if (paragraph == nullptr) {
        return false;
    }
    const XmlElement* mark = child(child(paragraph, ns::w, "pPr"), ns::w, "rPr");
    bool any = false;
    for (const XmlElement* run : wxml::children(paragraph, ns::w, "r")) {
        if (wxml::w_text(run).empty()) {
            continue;
        }
        any = true;
        if (!run_effect_holds(*run, mark)) {
            return false;
        }
    }
    // Still false when no run had text, so an empty title does not pass.
    return any;
}

} // namespace zedo::wps_word_scoring
