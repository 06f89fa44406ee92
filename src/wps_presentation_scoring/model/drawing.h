#pragma once

#include <functional>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_presentation_scoring/model/node.h"

namespace zedo::wps_presentation_scoring {

using formats::XmlElement;

/// Finds the media of a picture's image relationship; null when none resolves.
using MediaResolver = std::function<NodePtr(const XmlElement& blip)>;

/// Position, size, rotation and flips of a transform element.
struct Geometry {
    base::Value x, y, cx, cy, rotation;
    bool flip_horizontal = false;
    bool flip_vertical = false;
};

/// Reads an `xfrm`; null transform gives null position and size.
Geometry read_geometry(const XmlElement* xfrm);
/// The first colour element at or below `element` as colour text, resolved through the theme's colour slots
/// for scheme colours; null when there is none.
base::Value read_color(const XmlElement* element, const ModelNode* theme);
/// The transforms of that first colour element, name to fraction (true when valueless).
base::Value read_color_transforms(const XmlElement* element);
/// 1 minus the opacity of the first `alpha` (else `alphaModFix`) below `element`, rounded to 10 places.
base::Value read_transparency(const XmlElement* element);
/// The fill declared by a properties element; `media` resolves picture fills (shapes and backgrounds only).
NodePtr read_fill(const XmlElement* properties, const ModelNode* theme, const MediaResolver* media = nullptr);
/// The `ln` outline of a properties element.
NodePtr read_outline(const XmlElement* properties, const ModelNode* theme);
/// The `effectLst` effects of a properties element.
NodePtr read_effects(const XmlElement* properties, const ModelNode* theme);
/// A typeface with the theme font codes (+mj-lt, +mn-lt, +mj-ea, +mn-ea) replaced by the theme's fonts.
base::Value theme_font(const base::Value& typeface, const ModelNode* theme);
/// Maps alignment codes: ctr, l, r, just, dist to their words; others stay as stored.
base::Value alignment_word(const base::Value& code);

} // namespace zedo::wps_presentation_scoring
