/*
 * Finds elements and attributes in a parsed OOXML tree and converts them to model values. Element
 * lookups accept a null element and answer with null or an empty list, so they can be chained
 * without tests in between. The typed readers build on the attribute lookup, and several forward
 * from an element to an overload that takes an attribute list. The numeric ones share a
 * convention: an absent attribute gives the caller's fallback, while text that does not parse
 * gives null.
 */
#include "wps_spreadsheet_scoring/package/model_xml.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numbers.h"
#include "wps_spreadsheet_scoring/package/names.h"
#include "wps_spreadsheet_scoring/package/numeric_text.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;

// Changes A to Z and leaves other bytes alone, so UTF-8 sequences survive and the locale has no
// effect.
std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Copies an element and its subtree into nested maps. The starting element has depth 0, so
// MAX_RAW_ELEMENT_DEPTH + 1 levels fit before the limit throws and stops the recursion.
Value raw_element_at(const Element& element, int depth)
{
    if (depth > MAX_RAW_ELEMENT_DEPTH) {
        throw XlsxPackageError("OOXML element nesting exceeds model safety limit");
    }
    base::Map map;
    put(map, "tag", element.local_name());
    put(map, "namespace", element.namespace_uri().empty() ? Value() : Value(element.namespace_uri()));
    put(map, "raw_attributes", raw_attributes(&element));
    put(map, "text", element.text());
    Value items = Value::list();
    for (const Element* item : element.children()) {
        items.append(raw_element_at(*item, depth + 1));
    }
    put(map, "children", std::move(items));
    return map;
}

} // namespace

bool is_element(const Element& element, std::string_view ns, std::string_view local)
{
    return element.local_name() == local && element.namespace_uri() == ns;
}

// Looks at direct children and returns the first match in their order.
const Element* child(const Element* element, std::string_view local, std::string_view ns)
{
    if (element == nullptr) {
        return nullptr;
    }
    for (const Element* item : element->children()) {
        if (is_element(*item, ns, local)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<const Element*> children(const Element* element, std::string_view local, std::string_view ns)
{
    std::vector<const Element*> found;
    if (element != nullptr) {
        for (const Element* item : element->children()) {
            if (is_element(*item, ns, local)) {
                found.push_back(item);
            }
        }
    }
    return found;
}

// Searches all levels below the element and excludes the element itself. The walk is not cut short
// after a match; the null test on found keeps the first one visited.
const Element* descendant(const Element* element, std::string_view local, std::string_view ns)
{
    const Element* found = nullptr;
    if (element == nullptr) {
        return nullptr;
    }
    element->walk([&](const Element& item) {
        if (found == nullptr && &item != element && is_element(item, ns, local)) {
            found = &item;
        }
    });
    return found;
}

std::optional<std::string_view> attribute(const Element* element, std::string_view name)
{
    return element != nullptr ? element->attribute(name) : std::nullopt;
}

std::optional<std::string_view> attribute(Attributes attributes, std::string_view name)
{
    for (const auto& item : attributes) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

// Copies the text, so the result does not depend on the tree staying alive.
std::optional<std::string> attribute_string(const Element* element, std::string_view name)
{
    const auto text = attribute(element, name);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

Value raw_attributes(const Element* element)
{
    return raw_attributes(attributes_of(element));
}

// Builds a map of attributes in name order. Pointers are sorted rather than the attributes, which
// stay where they are.
Value raw_attributes(Attributes attributes)
{
    base::Map map;
    if (attributes.empty()) {
        return map;
    }
    // Elements have a few attributes: their order is sorted on the stack when it fits.
    constexpr std::size_t INLINE = 16;
    // Left uninitialized; the loop below fills the first attributes.size() slots, and the span
    // covers just those.
    std::array<const formats::XmlAttribute*, INLINE> inline_order;
    std::vector<const formats::XmlAttribute*> heap_order;
    if (attributes.size() > INLINE) {
        heap_order.resize(attributes.size());
    }
    // heap_order is empty for up to 16 attributes, which use the stack array; 17 or more use the
    // vector.
    const std::span<const formats::XmlAttribute*> sorted =
        heap_order.empty() ? std::span<const formats::XmlAttribute*>(inline_order.data(), attributes.size())
                           : std::span<const formats::XmlAttribute*>(heap_order);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        sorted[i] = &attributes[i];
    }
    // Byte order of UTF-8 is code-point order. An element has a few attributes, often in order already: an
    // insertion sort (stable, as the general sort is on so few) costs them less than a general sort would.
    const auto by_name = [](const auto* a, const auto* b) { return a->name < b->name; };
    if (sorted.size() > INLINE) {
        std::sort(sorted.begin(), sorted.end(), by_name);
    } else {
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            const formats::XmlAttribute* item = sorted[i];
            std::size_t at = i;
            // Shifts larger names right until the item fits: with r, s, ht the last item passes s
            // and r, giving ht, r, s. The strict comparison keeps equal names in their original
            // order.
            for (; at > 0 && by_name(item, sorted[at - 1]); --at) {
                sorted[at] = sorted[at - 1];
            }
            sorted[at] = item;
        }
    }
    // Names are distinct unless the strict-namespace rewrite made two of them equal; only then does each one
    // need a lookup.
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
                              return a->name == b->name;
                          }) == sorted.end();
    if (distinct) {
        base::detail::MapBuilder entries(sorted.size());
        for (const auto* item : sorted) {
            entries.emplace_back(item->name, item->value);
        }
        return entries.finish();
    }
    map.reserve(sorted.size());
    for (const auto* item : sorted) {
        map.set(Value(item->name), Value(item->value));
    }
    return map;
}

Value raw_element(const Element* element)
{
    return element == nullptr ? Value() : raw_element_at(*element, 0);
}

// Text other than these four words counts as true, in any case of letters: "FALSE" is false, while
// "2" and empty text are true.
bool flag_text(std::string_view text)
{
    const std::string lower = ascii_lower(text);
    return !(lower == "0" || lower == "false" || lower == "off" || lower == "no");
}

// Null means the attribute is absent; an attribute that is present but empty gives empty text.
Value text_attribute(const Element* element, std::string_view name)
{
    const auto text = attribute(element, name);
    return text.has_value() ? Value(*text) : Value();
}

Value bool_attribute(const Element* element, std::string_view name, Value fallback)
{
    return bool_attribute(attributes_of(element), name, std::move(fallback));
}

// The fallback covers an absent attribute; an empty one goes to flag_text and reads as true.
Value bool_attribute(Attributes attributes, std::string_view name, Value fallback)
{
    const auto text = attribute(attributes, name);
    return text.has_value() ? Value(flag_text(*text)) : fallback;
}

Value integer_attribute(const Element* element, std::string_view name, Value fallback)
{
    const auto text = attribute(element, name);
    // Empty text counts as absent here, unlike in uint32_attribute.
    if (!text.has_value() || text->empty()) {
        return fallback;
    }
    auto parsed = parse_integer_text(*text);
    return parsed ? Value(std::move(*parsed)) : Value();
}

Value uint32_attribute(const Element* element, std::string_view name, Value fallback)
{
    return uint32_attribute(attributes_of(element), name, std::move(fallback));
}

Value uint32_attribute(Attributes attributes, std::string_view name, Value fallback)
{
    const auto text = attribute(attributes, name);
    // Empty text is not treated as absent and goes to the parser.
    if (!text.has_value()) {
        return fallback;
    }
    const auto parsed = base::parse_uint32(*text);
    // The signed 64-bit type holds the whole range, so 4294967295 stays positive.
    return parsed ? Value(static_cast<std::int64_t>(*parsed)) : Value();
}

Value number_attribute(const Element* element, std::string_view name, Value fallback)
{
    return number_attribute(attributes_of(element), name, std::move(fallback));
}

Value number_attribute(Attributes attributes, std::string_view name, Value fallback)
{
    const auto text = attribute(attributes, name);
    if (!text.has_value() || text->empty()) {
        return fallback;
    }
    const auto parsed = parse_number_text(*text);
    if (!parsed) {
        return Value();
    }
    // An infinite result gives the fallback, whereas text that failed to parse gave null above.
    return std::isinf(*parsed) ? fallback : Value(*parsed);
}

// Has three cases: no element gives the fallback, an element without "val" is on, and otherwise
// the text of "val" decides.
bool on_off(const Element* element, bool fallback)
{
    if (element == nullptr) {
        return fallback;
    }
    const auto text = attribute_string(element, "val");
    return flag_text(text.has_value() ? std::string_view(*text) : std::string_view("1"));
}

// A missing child and a child without "val" both give null.
Value child_val(const Element* element, std::string_view local, std::string_view ns)
{
    return text_attribute(child(element, local, ns), "val");
}

// The attribute lookup compares whole names, so the key is spelled "{namespace}id". It is built on
// first use and returned by reference.
const std::string& rel_id()
{
    static const std::string name = "{" + std::string(NS_REL) + "}id";
    return name;
}

const std::string& rel_embed()
{
    static const std::string name = "{" + std::string(NS_REL) + "}embed";
    return name;
}

} // namespace zedo::wps_spreadsheet_scoring
