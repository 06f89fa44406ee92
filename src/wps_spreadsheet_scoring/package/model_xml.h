#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"

namespace zedo::wps_spreadsheet_scoring {

using Element = formats::XmlElement;
/// The attributes of one start tag, names "{uri}local" or "local".
using Attributes = std::span<const formats::XmlAttribute>;

/// The element's attributes; none for an absent element.
inline Attributes attributes_of(const Element* element)
{
    return element != nullptr ? element->attributes() : Attributes();
}

/// Levels below its start element that a raw copy may descend.
inline constexpr int MAX_RAW_ELEMENT_DEPTH = 64;

/// Whether the element has this namespace and local name.
bool is_element(const Element& element, std::string_view ns, std::string_view local);

/// The first child with this local name in the namespace (SpreadsheetML main by default), or null; null-safe.
const Element* child(const Element* element, std::string_view local, std::string_view ns = NS_MAIN);

/// Every child with this local name in the namespace, in document order; null-safe.
std::vector<const Element*> children(const Element* element, std::string_view local, std::string_view ns = NS_MAIN);

/// The first element with this name at any depth below the element (not the element itself), or null.
const Element* descendant(const Element* element, std::string_view local, std::string_view ns);

/// The attribute's text, or nothing; null-safe.
std::optional<std::string_view> attribute(const Element* element, std::string_view name);
/// The text of the first attribute with this exact name, or nothing.
std::optional<std::string_view> attribute(Attributes attributes, std::string_view name);

/// The attribute's text as an owned string, or nothing; null-safe.
std::optional<std::string> attribute_string(const Element* element, std::string_view name);

/// Every attribute as a map sorted by name ("{uri}local" for namespaced ones); empty for an absent element.
base::Value raw_attributes(const Element* element);
base::Value raw_attributes(Attributes attributes);

/// A detached copy (tag, namespace, raw_attributes, text, children) at most 64 levels deep; null when absent.
/// Deeper nesting raises XlsxPackageError "OOXML element nesting exceeds model safety limit".
base::Value raw_element(const Element* element);

/// Attribute parsers of the model. Each takes the element (null-safe), the attribute name and the default.
base::Value text_attribute(const Element* element, std::string_view name);
base::Value bool_attribute(const Element* element, std::string_view name, base::Value fallback = {});
base::Value integer_attribute(const Element* element, std::string_view name, base::Value fallback = {});
base::Value uint32_attribute(const Element* element, std::string_view name, base::Value fallback = {});
base::Value number_attribute(const Element* element, std::string_view name, base::Value fallback = {});
/// The same parsers on an attribute list.
base::Value bool_attribute(Attributes attributes, std::string_view name, base::Value fallback = {});
base::Value uint32_attribute(Attributes attributes, std::string_view name, base::Value fallback = {});
base::Value number_attribute(Attributes attributes, std::string_view name, base::Value fallback = {});

/// An on/off element: the default when absent, else its `val` ("1" when missing) read as a flag.
bool on_off(const Element* element, bool fallback = false);

/// The `val` attribute of the named child (SpreadsheetML main by default), parsed as text, or null.
base::Value child_val(const Element* element, std::string_view local, std::string_view ns = NS_MAIN);

/// The flag reading of a text: false for "0", "false", "off" and "no" in any case, true otherwise.
bool flag_text(std::string_view text);

/// The relationship-namespace attribute names "{...relationships}id" and "{...relationships}embed".
const std::string& rel_id();
const std::string& rel_embed();

/// Appends a key and value to a map value being built.
inline void put(base::Map& map, std::string_view key, base::Value value)
{
    map.set(base::Value(key), std::move(value));
}

} // namespace zedo::wps_spreadsheet_scoring
