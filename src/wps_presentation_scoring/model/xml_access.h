#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_presentation_scoring/package/namespaces.h"

namespace zedo::wps_presentation_scoring::xml {

using formats::XmlElement;

/// The "{uri}" prefixes of the namespaces the model reads (strict forms were rewritten to these at parse time).
enum class Ns { p, a, c, dgm, r, mc };
std::string_view prefix(Ns ns);

/// Whether the element is `local` in namespace `ns`.
bool is(const XmlElement& element, Ns ns, std::string_view local);
/// Whether the element has this local name in any namespace.
bool named(const XmlElement& element, std::string_view local);
/// The first direct child `local` in `ns`, or null.
const XmlElement* child(const XmlElement* element, Ns ns, std::string_view local);
/// Every direct child `local` in `ns`, in order.
std::vector<const XmlElement*> children(const XmlElement* element, Ns ns, std::string_view local);
/// The first element below (the element itself excluded unless `include_self`) for which `match` holds, in
/// document order; null when none.
const XmlElement* find_first(const XmlElement* element, const std::function<bool(const XmlElement&)>& match,
                             bool include_self = false);
/// The first descendant `local` in `ns`.
const XmlElement* descendant(const XmlElement* element, Ns ns, std::string_view local);
/// Every descendant `local` in `ns`, in document order.
std::vector<const XmlElement*> descendants(const XmlElement* element, Ns ns, std::string_view local);
/// The nearest ancestor `local` in `ns`, or null.
const XmlElement* ancestor(const XmlElement* element, Ns ns, std::string_view local);

/// An attribute by exact name ("val", or "{uri}id").
std::optional<std::string_view> attr(const XmlElement* element, std::string_view name);
/// The relationship id of an element: `id`, `embed` or `link` in the relationships namespace, first present.
std::optional<std::string> relationship_id(const XmlElement* element, std::string_view local = {});

/// Booleans as stored: "1", "true", "on", "yes" after trimming, any letter case.
bool truthy(std::string_view text);
/// An attribute as a boolean with a default when absent.
bool read_bool(const XmlElement* element, std::string_view name, bool fallback = false);
/// An attribute as an optional bool: null when absent.
base::Value optional_bool(const XmlElement* element, std::string_view name);
/// A whole number with an optional sign and surrounding blanks, or nothing.
std::optional<std::int64_t> parse_whole(std::string_view text);
/// An attribute as a whole number value, or null.
base::Value whole(const XmlElement* element, std::string_view name);
/// An attribute read as a floating-point number divided by `divisor`, or null.
base::Value divided(const XmlElement* element, std::string_view name, double divisor);
/// A time attribute: the whole number when it reads as one, else its text, null when absent.
base::Value time_value(const XmlElement* element, std::string_view name);
/// An attribute's text, or null.
base::Value text_attr(const XmlElement* element, std::string_view name);

/// The concatenated text directly inside every element named t, v or text (any namespace) within the element,
/// itself included; empty for null.
std::string element_text(const XmlElement* element);

} // namespace zedo::wps_presentation_scoring::xml
