/*
 * Reads the formatting written directly on a paragraph and its runs into plain values, and
 * resolves Word colours to six hexadecimal digits. Styles are not consulted: a run property comes
 * from the run or else from the paragraph mark, and a size that neither sets is null, while bold
 * is false. Colours named by theme need the map that reference14_theme() builds. A tint or shade
 * converts the colour to hue, lightness and saturation, moves the lightness and converts back.
 */
#include <cmath>
#include <functional>

#include "base/numbers.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/theme_colors.h"
#include "wps_word_scoring/reference14.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

// The divisor is the number of stored units in one wanted unit: 20 for twips to points, 2 for
// half-points, 100 for hundredths of a character. Infinity and NaN become null, as absent text
// does.
base::Value finite_divided(std::optional<std::string> text, double divisor)
{
    const auto number = text ? wxml::parse_float(*text) : std::nullopt;
    if (!number || !std::isfinite(*number)) {
        return {};
    }
    return *number / divisor;
}

// This module's on/off test is case-sensitive.
bool strict_on_off(const XmlElement* element)
{
    if (element == nullptr) {
        return false;
    }
    // An element without val, such as a bare w:b, counts as on.
    const std::string value = wxml::wattr(element, "val").value_or("1");
    return value != "0" && value != "false" && value != "off" && value != "none";
}

bool is_hex6(std::string_view text)
{
    if (text.size() != 6) {
        return false;
    }
    for (char c : text) {
        if (base::hex_digit_value(c) < 0) {
            return false;
        }
    }
    return true;
}

// fmod keeps the sign of the value, but a hue must lie between 0 and 1: -0.0833 becomes 0.9167.
double positive_mod(double value, double divisor)
{
    const double result = std::fmod(value, divisor);
    return result < 0 ? result + divisor : result;
}

struct Hls {
    double h, l, s;
};

// Channels and results are fractions of 1. For (1, 0, 0.5) the lightness is 0.5, the saturation 1,
// gc 1 and bc 0.5, so the hue is -0.5 / 6, wrapped to 0.9167.
Hls rgb_to_hls(double r, double g, double b)
{
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    const double sumc = maxc + minc;
    const double rangec = maxc - minc;
    const double l = sumc / 2.0;
    // Grey has no hue, and leaving here keeps rangec from being a zero divisor below.
    if (minc == maxc) {
        return {0.0, l, 0.0};
    }
    const double s = l <= 0.5 ? rangec / sumc : rangec / (2.0 - sumc);
    const double rc = (maxc - r) / rangec;
    const double gc = (maxc - g) / rangec;
    const double bc = (maxc - b) / rangec;
    // The largest channel picks the sector, in sixths of a turn: red is centred on 0, green on 2
    // and blue on 4.
    double h = r == maxc ? bc - gc : g == maxc ? 2.0 + rc - bc : 4.0 + gc - rc;
    return {positive_mod(h / 6.0, 1.0), l, s};
}

// 0.5 becomes 127.5, rounds to the even 128 and is written as 80. The clamp keeps a value slightly
// outside 0 to 1 from indexing past the digits.
std::string hex_channel(double value)
{
    const double rounded = base::round_half_even(value * 255.0, 0);
    static const char* digits = "0123456789ABCDEF";
    const int channel = static_cast<int>(std::clamp(rounded, 0.0, 255.0));
    return {digits[channel / 16], digits[channel % 16]};
}

std::optional<std::string> apply_tint_or_shade(const std::string& hex, const std::string& adjust, bool tint)
{
    // A malformed factor, or one above FF, yields nothing rather than the unadjusted colour. Eight
    // digits are the most that surely fit what stoul returns.
    if (adjust.empty() || adjust.size() > 8 || !std::all_of(adjust.begin(), adjust.end(), [](char c) {
            return base::hex_digit_value(c) >= 0;
        })) {
        return std::nullopt;
    }
    const double factor = static_cast<double>(std::stoul(adjust, nullptr, 16)) / 255.0;
    if (factor < 0.0 || factor > 1.0) {
        return std::nullopt;
    }
    const double r = std::stoi(hex.substr(0, 2), nullptr, 16) / 255.0;
    const double g = std::stoi(hex.substr(2, 2), nullptr, 16) / 255.0;
    const double b = std::stoi(hex.substr(4, 2), nullptr, 16) / 255.0;
    Hls hls = rgb_to_hls(r, g, b);
    // Tint moves the lightness towards white and shade towards black; a factor of 1 changes
    // nothing. Black with tint A6 (166 / 255) gets 89 / 255 and so 595959; white with shade 80
    // gets 128 / 255 and so 808080.
    hls.l = tint ? 1.0 - factor * (1.0 - hls.l) : factor * hls.l;
    if (hls.s == 0.0) {
        return hex_channel(hls.l) + hex_channel(hls.l) + hex_channel(hls.l);
    }
    // m2 and m1 are the largest and smallest channel of the new colour, placed evenly around its
    // lightness. The three channels then differ only by a third of a turn in the hue passed, which
    // can lie below 0 or above 1.
    const double m2 = hls.l <= 0.5 ? hls.l * (1.0 + hls.s) : hls.l + hls.s - hls.l * hls.s;
    const double m1 = 2.0 * hls.l - m2;
    using wps_spreadsheet_scoring::hls_channel;
    return hex_channel(hls_channel(m1, m2, hls.h + 1.0 / 3.0)) + hex_channel(hls_channel(m1, m2, hls.h)) +
           hex_channel(hls_channel(m1, m2, hls.h - 1.0 / 3.0));
}

// Documents say text1 where the theme part calls the slot dk1; a name without an alias, such as
// accent1, is looked up unchanged.
std::string theme_slot(const std::string& name)
{
    static const std::map<std::string, std::string> aliases = {
        {"text1", "dk1"}, {"text2", "dk2"}, {"background1", "lt1"}, {"background2", "lt2"}};
    const auto found = aliases.find(name);
    return found == aliases.end() ? name : found->second;
}

// A run property element: the run's own, else the paragraph mark's.
const XmlElement* run_property(const XmlElement& run, const XmlElement* mark, std::string_view local)
{
    // The choice is between whole elements, not attributes: a run whose rFonts sets only ascii
    // hides an eastAsia font on the paragraph mark.
    const XmlElement* own = child(child(&run, ns::w, "rPr"), ns::w, local);
    return own != nullptr ? own : child(mark, ns::w, local);
}

base::Value font_name_of(const XmlElement* fonts)
{
    // The order decides for mixed fonts: a run with both eastAsia and ascii reports the East Asian
    // one. Empty names are passed over.
    for (const char* key : {"eastAsia", "ascii", "hAnsi"}) {
        const auto value = wxml::wattr(fonts, key);
        if (value && !value->empty()) {
            return *value;
        }
    }
    return {};
}

} // namespace

std::optional<std::string> reference14_color(const XmlElement* color, const ThemeColors* theme)
{
    if (color == nullptr) {
        return std::nullopt;
    }
    const auto theme_color = wxml::wattr(color, "themeColor");
    std::optional<std::string> value;
    // A theme name overrides val completely: without a theme, or a slot of that name, the answer
    // is nothing even if val holds a colour. The name "none" counts as no theme colour.
    const bool themed = theme_color && *theme_color != "none";
    if (themed) {
        if (theme != nullptr) {
            const auto found = theme->find(theme_slot(*theme_color));
            if (found != theme->end()) {
                value = found->second;
            }
        }
    } else {
        value = wxml::wattr(color, "val");
    }
    // Rejects a val of "auto" and guarantees the six digits that apply_tint_or_shade() cuts into
    // channels.
    if (!value || !is_hex6(*value)) {
        return std::nullopt;
    }
    const std::string hex = base::to_upper(*value);
    if (themed) {
        // Tint wins when both are present, and a malformed tint gives nothing without trying the
        // shade.
        if (const auto tint = wxml::wattr(color, "themeTint")) {
            return apply_tint_or_shade(hex, *tint, true);
        }
        if (const auto shade = wxml::wattr(color, "themeShade")) {
            return apply_tint_or_shade(hex, *shade, false);
        }
    }
    return hex;
}

ThemeColors reference14_theme(const XmlElement& root)
{
    ThemeColors colors;
    const XmlElement* scheme = child(child(&root, ns::a, "themeElements"), ns::a, "clrScheme");
    if (scheme == nullptr) {
        return colors;
    }
    for (const XmlElement* slot : scheme->children()) {
        // A system colour names no fixed RGB value, so the last one stored with it is used. A slot
        // with neither keeps a null entry.
        std::optional<std::string> value = wxml::attr(child(slot, ns::a, "srgbClr"), "", "val");
        if (!value) {
            value = wxml::attr(child(slot, ns::a, "sysClr"), "", "lastClr");
        }
        colors[std::string(slot->local_name())] = value;
    }
    return colors;
}

base::Map reference14_paragraph_properties(const XmlElement* paragraph, const ThemeColors* theme)
{
    static const char* const run_keys[] = {"font_name", "font_size_pt", "bold", "italic",
                                           "underline", "spacing_pt", "text_color"};
    base::Map result;
    const XmlElement* properties = child(paragraph, ns::w, "pPr");
    const XmlElement* spacing = child(properties, ns::w, "spacing");
    const bool missing = paragraph == nullptr;
    result.set("alignment", missing ? base::Value() : wxml::wtext(child(properties, ns::w, "jc"), "val"));
    result.set("space_before_pt", finite_divided(wxml::wattr(spacing, "before"), 20.0));
    result.set("space_after_pt", finite_divided(wxml::wattr(spacing, "after"), 20.0));
    // The division by 20 applies whatever the line rule is: 360 gives 18.0, so line_rule has to be
    // read beside it.
    result.set("line_pt", finite_divided(wxml::wattr(spacing, "line"), 20.0));
    result.set("line_rule", wxml::wtext(spacing, "lineRule"));
    result.set("first_line_chars", finite_divided(wxml::wattr(child(properties, ns::w, "ind"), "firstLineChars"), 100.0));
    if (missing) {
        for (const char* key : run_keys) {
            result.set(key, base::Value());
        }
        return result;
    }
    std::map<std::string, base::Value> lists;
    for (const char* key : run_keys) {
        lists[key] = base::Value::list();
    }
    const XmlElement* mark = child(properties, ns::w, "rPr");
    // Each text run adds one entry to every list, so an index means the same run in all of them. A
    // paragraph without text leaves empty lists, unlike the nulls of a missing paragraph. Only
    // direct child runs count, not those inside a hyperlink.
    for (const XmlElement* run : wxml::children(paragraph, ns::w, "r")) {
        if (wxml::w_text(run).empty()) {
            continue;
        }
        lists["font_name"].append(font_name_of(run_property(*run, mark, "rFonts")));
        lists["font_size_pt"].append(finite_divided(wxml::wattr(run_property(*run, mark, "sz"), "val"), 2.0));
        lists["bold"].append(strict_on_off(run_property(*run, mark, "b")));
        lists["italic"].append(strict_on_off(run_property(*run, mark, "i")));
        lists["underline"].append(wxml::wtext(run_property(*run, mark, "u"), "val"));
        lists["spacing_pt"].append(finite_divided(wxml::wattr(run_property(*run, mark, "spacing"), "val"), 20.0));
        const auto color = reference14_color(run_property(*run, mark, "color"), theme);
        lists["text_color"].append(color ? base::Value(*color) : base::Value());
    }
    for (const char* key : run_keys) {
        result.set(key, std::move(lists[key]));
    }
    return result;
}

} // namespace zedo::wps_word_scoring
