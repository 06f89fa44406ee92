#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_word_scoring/namespaces.h"

// Small readers over the XML tree for the document model and the checks that read single parts. Elements and
// attributes are named by namespace URI and local name; a null element reads as absent everywhere.
namespace zedo::wps_word_scoring::wxml {

using formats::XmlElement;

/// Whether the element is `local` in namespace `uri`.
bool is(const XmlElement& element, std::string_view uri, std::string_view local);
/// The first direct child, or null.
const XmlElement* child(const XmlElement* element, std::string_view uri, std::string_view local);
/// Every direct child in order.
std::vector<const XmlElement*> children(const XmlElement* element, std::string_view uri, std::string_view local);
/// Every descendant in document order (the element itself excluded).
std::vector<const XmlElement*> descendants(const XmlElement* element, std::string_view uri,
                                           std::string_view local);
/// The first descendant in document order, or null.
const XmlElement* descendant(const XmlElement* element, std::string_view uri, std::string_view local);
/// The attribute `local` in namespace `uri` (empty `uri` for an unqualified attribute), or nothing.
std::optional<std::string> attr(const XmlElement* element, std::string_view uri, std::string_view local);
/// The WordprocessingML attribute `local`.
std::optional<std::string> wattr(const XmlElement* element, std::string_view local);
/// A WordprocessingML attribute as text, or null.
base::Value wtext(const XmlElement* element, std::string_view local);
/// Text parsed as a floating-point number the way the scripts read numbers (blanks around, optional sign,
/// exponent, inf and nan); nothing when it does not parse.
std::optional<double> parse_float(std::string_view text);
/// A WordprocessingML attribute as a number divided by `divisor`, or null.
base::Value wnumber(const XmlElement* element, std::string_view local, double divisor = 1.0);
/// A WordprocessingML attribute in twips as centimetres, or null.
base::Value wcm(const XmlElement* element, std::string_view local);
/// An on/off element: false when absent; true unless its `val` is, in any case, "0", "false", "off" or "none".
bool on_off(const XmlElement* element);
/// Every descendant in document order that belongs to the element's own story: the content of a text box it
/// anchors (`w:txbxContent`, in the drawing and in its VML fallback alike) is a story of its own and is left out.
std::vector<const XmlElement*> own_descendants(const XmlElement* element, std::string_view uri,
                                               std::string_view local);
/// The texts of the element's own `w:t` descendants joined without separator: a run or paragraph that anchors
/// a text box does not carry the text box's text, which its own paragraphs hold.
std::string w_text(const XmlElement* element);

} // namespace zedo::wps_word_scoring::wxml
