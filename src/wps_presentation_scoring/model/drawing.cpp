/*
 * Reads DrawingML properties, namely geometry, colour, fill, outline and effects, into model nodes
 * and plain values. read_fill, read_outline and the effect reader rely on the same three helpers:
 * read_color names the base colour, read_color_transforms lists its modifiers without applying
 * them, and read_transparency gives the see-through share. File units are turned into fractions,
 * degrees or points where a divisor is given, while positions, sizes and line widths keep their
 * file units. theme_font and alignment_word translate codes and pass unknown ones through.
 */
#include "wps_presentation_scoring/model/drawing.h"

#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

const std::set<std::string, std::less<>>& transform_names()
{
    // std::less<> allows a lookup with a string view without building a string first. Alpha is
    // left out on purpose of this set's use: it is reported by read_transparency instead.
    static const std::set<std::string, std::less<>> names{
        "hue",   "hueMod", "hueOff",   "sat",  "satMod",  "satOff",   "lum",     "lumMod",   "lumOff",
        "red",   "redMod", "redOff",   "green", "greenMod", "greenOff", "blue",   "blueMod", "blueOff",
        "gamma", "invGamma", "tint", "shade", "comp", "inv", "gray"};
    return names;
}

// These four forms count as a colour. A form added here also passes through read_color, where
// anything but srgbClr and schemeClr is written as element name and value.
bool is_color_element(const XmlElement& element)
{
    return xml::is(element, Ns::a, "srgbClr") || xml::is(element, Ns::a, "schemeClr") ||
           xml::is(element, Ns::a, "sysClr") || xml::is(element, Ns::a, "prstClr");
}

// Searches below the direct children too, since an outline holds its colour inside a nested
// solidFill.
const XmlElement* first_color(const XmlElement* element) { return xml::find_first(element, is_color_element, true); }

base::Value theme_color(const ModelNode* theme, std::string_view slot)
{
    // Theme colours are held as one plain map of slot name to colour text.
    const base::Value* colors = theme == nullptr ? nullptr : &theme->value("colors");
    // A missing theme, a colors field that is no map and an unknown slot all end in null, which
    // read_color takes as the sign to keep the scheme name.
    const base::Value* color = colors != nullptr && colors->is_map() ? colors->as_map().find(slot) : nullptr;
    return color != nullptr ? *color : base::Value();
}

NodePtr picture_fill(const XmlElement* blip, const XmlElement* properties, const MediaResolver* media)
{
    NodePtr fill = make_node("FillModel");
    fill->set("kind", "picture");
    fill->set("transparency", read_transparency(blip));
    // Both the pointer and the function behind it are tested, so a caller that has no resolver
    // still gets a picture fill, only without media.
    fill->set("media", media != nullptr && *media ? (*media)(*blip) : NodePtr());
    const bool tile = xml::descendant(properties, Ns::a, "tile") != nullptr;
    const bool stretch = xml::descendant(properties, Ns::a, "stretch") != nullptr;
    // With neither element present the fill counts as tiled, and placement_declared is false to
    // show that this was assumed. A stretch alone gives tiled false; a tile element gives true in
    // any case.
    fill->set("tiled", tile || !stretch);
    fill->set("placement_declared", tile || stretch);
    return fill;
}

NodePtr read_effect(const XmlElement& element, const ModelNode* theme)
{
    NodePtr effect = make_node("EffectModel");
    effect->set("kind", std::string(element.local_name()));
    effect->set("color", read_color(&element, theme));
    effect->set("transparency", read_transparency(&element));
    effect->set("color_transforms", read_color_transforms(&element));
    // Lengths are divided by 12700 EMU to give points, angles by 60000 to give degrees, and scales
    // by 100000 to give fractions. A dist of 38100 becomes 3, a dir of 2700000 becomes 45, and an
    // sx of 102000 becomes 1.02.
    effect->set("radius", xml::divided(&element, "rad", 12700.0));
    effect->set("blur_radius", xml::divided(&element, "blurRad", 12700.0));
    effect->set("distance", xml::divided(&element, "dist", 12700.0));
    effect->set("direction", xml::divided(&element, "dir", 60000.0));
    effect->set("scale_x", xml::divided(&element, "sx", 100000.0));
    effect->set("scale_y", xml::divided(&element, "sy", 100000.0));
    effect->set("alignment", xml::text_attr(&element, "algn"));
    effect->set("rotate_with_shape", xml::optional_bool(&element, "rotWithShape"));
    return effect;
}

} // namespace

Geometry read_geometry(const XmlElement* xfrm)
{
    Geometry geometry;
    // A shape may inherit its place from a layout and have no xfrm, in which case the Geometry is
    // returned as constructed.
    if (xfrm == nullptr) {
        return geometry;
    }
    const XmlElement* off = xml::child(xfrm, Ns::a, "off");
    const XmlElement* ext = xml::child(xfrm, Ns::a, "ext");
    geometry.x = xml::whole(off, "x");
    geometry.y = xml::whole(off, "y");
    geometry.cx = xml::whole(ext, "cx");
    geometry.cy = xml::whole(ext, "cy");
    // Only the rotation is converted, so 5400000 becomes 90 degrees, while offset and extent
    // remain in EMU.
    geometry.rotation = xml::divided(xfrm, "rot", 60000.0);
    geometry.flip_horizontal = xml::read_bool(xfrm, "flipH");
    geometry.flip_vertical = xml::read_bool(xfrm, "flipV");
    return geometry;
}

// Returns null when no colour is found, and otherwise text in one of several forms: "ff8000"
// becomes "#FF8000", a scheme colour its theme value or "scheme:accent1", and a preset
// "prstClr:red". Modifiers such as lumMod are not worked into the result.
base::Value read_color(const XmlElement* element, const ModelNode* theme)
{
    const XmlElement* color = first_color(element);
    if (color == nullptr) {
        return {};
    }
    auto value = color->attribute("val");
    // lastClr is the stored result of a system colour and serves only when val is missing, so a
    // sysClr normally shows its symbolic name.
    if (!value) {
        value = color->attribute("lastClr");
    }
    const std::string name(color->local_name());
    if (name == "srgbClr") {
        return value ? base::Value(base::concat("#", base::to_upper(*value))) : base::Value();
    }
    if (name == "schemeClr") {
        if (!value) {
            return {};
        }
        base::Value resolved = theme_color(theme, *value);
        return resolved.is_null() ? base::Value("scheme:" + std::string(*value)) : resolved;
    }
    return value ? base::Value(name + ":" + std::string(*value)) : base::Value(name);
}

base::Value read_color_transforms(const XmlElement* element)
{
    base::Map transforms;
    if (const XmlElement* color = first_color(element)) {
        for (const auto* item : color->children()) {
            if (item->namespace_uri() != NS_DRAWING || transform_names().count(item->local_name()) == 0) {
                continue;
            }
            base::Value value = xml::divided(item, "val", 100000.0);
            // A modifier without a val, such as gray, is a plain switch and is stored as true. One
            // with a value is stored as a fraction, so a lumMod of 75000 gives 0.75.
            transforms.set(base::Value(item->local_name()), item->attribute("val") ? value : base::Value(true));
        }
    }
    return base::Value(std::move(transforms));
}

// Null means that no opacity was written, which differs from 0 for a stated full opacity. Colours
// carry it in alpha with val, pictures in alphaModFix with amt, hence the two fallbacks.
base::Value read_transparency(const XmlElement* element)
{
    const XmlElement* alpha = xml::descendant(element, Ns::a, "alpha");
    if (alpha == nullptr) {
        alpha = xml::descendant(element, Ns::a, "alphaModFix");
    }
    if (alpha == nullptr) {
        return {};
    }
    base::Value opacity = xml::divided(alpha, "val", 100000.0);
    if (opacity.is_null()) {
        opacity = xml::divided(alpha, "amt", 100000.0);
    }
    if (opacity.is_null()) {
        return {};
    }
    // An alpha of 60000 gives 0.4. Rounding to ten places removes binary residue, as 1.0 - 0.9
    // would otherwise not compare equal to 0.1.
    return base::Value(base::round_half_even(1.0 - opacity.as_float(), 10));
}

// The first matching kind wins. Fills are sought among direct children, so the solidFill inside a
// shape's ln is not mistaken for the fill of the shape. Null properties or no fill element give
// the node as made, with no kind set.
NodePtr read_fill(const XmlElement* properties, const ModelNode* theme, const MediaResolver* media)
{
    NodePtr fill = make_node("FillModel");
    if (properties == nullptr) {
        return fill;
    }
    if (xml::child(properties, Ns::a, "noFill") != nullptr) {
        fill->set("kind", "none");
    } else if (const XmlElement* solid = xml::child(properties, Ns::a, "solidFill")) {
        fill->set("kind", "solid");
        fill->set("color", read_color(solid, theme));
        fill->set("transparency", read_transparency(solid));
        fill->set("color_transforms", read_color_transforms(solid));
    } else if (const XmlElement* gradient = xml::child(properties, Ns::a, "gradFill")) {
        fill->set("kind", "gradient");
        base::Value stops = base::Value::list();
        // Stops keep their document order and are not sorted by position. Each has its own colour
        // and transparency, and the fill's own colour field is not set.
        for (const auto* stop : xml::descendants(gradient, Ns::a, "gs")) {
            base::Map entry;
            entry.set("position", xml::divided(stop, "pos", 100000.0));
            entry.set("color", read_color(stop, theme));
            entry.set("transparency", read_transparency(stop));
            stops.append(base::Value(std::move(entry)));
        }
        fill->set("gradient_stops", Field(std::move(stops)));
    } else if (const XmlElement* pattern = xml::child(properties, Ns::a, "pattFill")) {
        // A pattern without a preset is reported as the bare "pattern:".
        fill->set("kind", "pattern:" + std::string(pattern->attribute("prst").value_or("")));
        // The first colour inside a pattern is its foreground, which the schema places before the
        // background.
        fill->set("color", read_color(pattern, theme));
    } else if (const XmlElement* blip = xml::descendant(properties, Ns::a, "blip")) {
        // The blip lies one level down in blipFill, so this branch searches deeper. The node made
        // above is dropped for the one from picture_fill.
        return picture_fill(blip, properties, media);
    }
    return fill;
}

NodePtr read_outline(const XmlElement* properties, const ModelNode* theme)
{
    NodePtr outline = make_node("OutlineModel");
    const XmlElement* line = xml::child(properties, Ns::a, "ln");
    if (line == nullptr) {
        return outline;
    }
    outline->set("color", read_color(line, theme));
    // The width stays in EMU, so a one-point line is 12700 here, unlike the effect lengths, which
    // are in points.
    outline->set("width", xml::whole(line, "w"));
    outline->set("dash", xml::text_attr(xml::child(line, Ns::a, "prstDash"), "val"));
    outline->set("transparency", read_transparency(line));
    outline->set("color_transforms", read_color_transforms(line));
    return outline;
}

NodePtr read_effects(const XmlElement* properties, const ModelNode* theme)
{
    NodePtr effects = make_node("EffectsModel");
    const XmlElement* list = xml::child(properties, Ns::a, "effectLst");
    if (list == nullptr) {
        return effects;
    }
    const std::pair<std::string_view, std::string_view> slots[] = {
        {"softEdge", "soft_edge"}, {"glow", "glow"},           {"outerShdw", "outer_shadow"},
        {"innerShdw", "inner_shadow"}, {"reflection", "reflection"}, {"blur", "blur"}};
    // Effects outside the slot table are passed over. Each slot holds one effect, so a repeated
    // element replaces the earlier one.
    for (const auto* item : list->children()) {
        for (const auto& [element, field] : slots) {
            if (xml::is(*item, Ns::a, element)) {
                effects->set(field, read_effect(*item, theme));
            }
        }
    }
    return effects;
}

// Replaces a theme font code by the font the theme names for it, so "+mn-lt" becomes the minor
// Latin font. Ordinary names pass unchanged, and so do codes when there is no theme to look them
// up in.
base::Value theme_font(const base::Value& typeface, const ModelNode* theme)
{
    if (!typeface.is_text() || typeface.as_text().empty() || theme == nullptr) {
        return typeface;
    }
    const std::pair<std::string_view, std::string_view> codes[] = {{"+mj-lt", "major_latin_font"},
                                                                   {"+mn-lt", "minor_latin_font"},
                                                                   {"+mj-ea", "major_east_asian_font"},
                                                                   {"+mn-ea", "minor_east_asian_font"}};
    for (const auto& [code, field] : codes) {
        if (typeface.as_text() == code) {
            return theme->value(field);
        }
    }
    return typeface;
}

// Turns the short file codes into words, "ctr" into "center". Null stays null and an unlisted code
// is returned as it is, so no information is lost.
base::Value alignment_word(const base::Value& code)
{
    if (!code.is_text()) {
        return code;
    }
    const std::pair<std::string_view, std::string_view> words[] = {
        {"ctr", "center"}, {"l", "left"}, {"r", "right"}, {"just", "justify"}, {"dist", "distributed"}};
    for (const auto& [from, to] : words) {
        if (code.as_text() == from) {
            return base::Value(to);
        }
    }
    return code;
}

} // namespace zedo::wps_presentation_scoring
