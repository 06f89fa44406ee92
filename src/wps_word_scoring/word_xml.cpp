/*
 * Finds elements, reads attributes and converts their text for the rest of the Word scoring code.
 * The finders accept null and answer with null or an empty list, which is what lets callers nest
 * child calls without tests. descendants walks the whole subtree, whereas own_descendants stops at
 * text boxes, and w_text is built on the latter. The attribute readers all rest on attr, and the
 * numeric ones add parse_float, so absent and unreadable numbers look the same to a caller.
 */
#include "wps_word_scoring/word_xml.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace zedo::wps_word_scoring {

// Builds the "{uri}local" form under which attr looks up namespaced attributes. The extra 2 in the
// reserve is for the braces.
std::string qualified(std::string_view uri, std::string_view local)
{
    std::string name;
    name.reserve(uri.size() + local.size() + 2);
    name += '{';
    name += uri;
    name += '}';
    name += local;
    return name;
}

} // namespace zedo::wps_word_scoring

namespace zedo::wps_word_scoring::wxml {

bool is(const XmlElement& element, std::string_view uri, std::string_view local)
{
    // Compares the namespace URI and not the prefix, so a document may bind any prefix it likes.
    return element.local_name() == local && element.namespace_uri() == uri;
}

const XmlElement* child(const XmlElement* element, std::string_view uri, std::string_view local)
{
    if (element == nullptr) {
        return nullptr;
    }
    for (const XmlElement* item : element->children()) {
        if (is(*item, uri, local)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<const XmlElement*> children(const XmlElement* element, std::string_view uri, std::string_view local)
{
    std::vector<const XmlElement*> found;
    if (element != nullptr) {
        for (const XmlElement* item : element->children()) {
            if (is(*item, uri, local)) {
                found.push_back(item);
            }
        }
    }
    return found;
}

std::vector<const XmlElement*> descendants(const XmlElement* element, std::string_view uri,
                                           std::string_view local)
{
    std::vector<const XmlElement*> found;
    if (element != nullptr) {
        element->walk([&](const XmlElement& item) {
            // walk also visits the starting element, which is excluded by address; a nested
            // element of the same name is still found.
            if (&item != element && is(item, uri, local)) {
                found.push_back(&item);
            }
        });
    }
    return found;
}

const XmlElement* descendant(const XmlElement* element, std::string_view uri, std::string_view local)
{
    // Collects the full list before taking its front, so the cost is that of walking the whole
    // subtree even when the match comes early.
    const auto found = descendants(element, uri, local);
    return found.empty() ? nullptr : found.front();
}

std::optional<std::string> attr(const XmlElement* element, std::string_view uri, std::string_view local)
{
    if (element == nullptr) {
        return std::nullopt;
    }
    // An unqualified attribute is looked up by its bare name, because qualified with an empty URI
    // would give "{}name".
    const auto value = uri.empty() ? element->attribute(local) : element->attribute(qualified(uri, local));
    if (!value) {
        return std::nullopt;
    }
    return std::string(*value);
}

std::optional<std::string> wattr(const XmlElement* element, std::string_view local)
{
    return attr(element, ns::w, local);
}

base::Value wtext(const XmlElement* element, std::string_view local)
{
    const auto value = wattr(element, local);
    return value ? base::Value(*value) : base::Value();
}

std::optional<double> parse_float(std::string_view text)
{
    std::string_view trimmed = base::ascii_trim(text);
    // from_chars does not accept a leading plus, so it is removed first. A second sign must then
    // be refused here, or "+-5" would be read as -5.
    if (!trimmed.empty() && trimmed.front() == '+') {
        trimmed.remove_prefix(1);
        if (!trimmed.empty() && (trimmed.front() == '-' || trimmed.front() == '+')) {
            return std::nullopt;
        }
    }
    if (trimmed.empty()) {
        return std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    // The whole text has to be used up: "12pt" stops at the "p" and gives nothing. A number out of
    // range for a double is refused as well.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) {
        return std::nullopt;
    }
    return number;
}

base::Value wnumber(const XmlElement* element, std::string_view local, double divisor)
{
    const auto value = wattr(element, local);
    const auto number = value ? parse_float(*value) : std::nullopt;
    // With a divisor of 2, a size of 24 half-points becomes 12.
    return number ? base::Value(*number / divisor) : base::Value();
}

base::Value wcm(const XmlElement* element, std::string_view local)
{
    const auto value = wattr(element, local);
    const auto number = value ? parse_float(*value) : std::nullopt;
    // There are 1440 twips to the inch, so 1440 gives 2.54 cm.
    return number ? base::Value(twips_to_cm(*number)) : base::Value();
}

bool on_off(const XmlElement* element)
{
    if (element == nullptr) {
        return false;
    }
    const auto value = wattr(element, "val");
    // The bare element already switches the property on, so a missing val means true.
    if (!value) {
        return true;
    }
    const std::string lowered = base::to_lower(*value);
    return lowered != "0" && lowered != "false" && lowered != "off" && lowered != "none";
}

namespace {

void collect_own(const XmlElement& element, std::string_view uri, std::string_view local,
                 std::vector<const XmlElement*>& found)
{
    for (const XmlElement* item : element.children()) {
        // The text box test comes before the match and the descent, so neither the box nor
        // anything in it is reported. The starting element itself is not tested, so paragraphs
        // inside a text box can still be read by starting there.
        if (is(*item, ns::w, "txbxContent")) {
            continue;
        }
        if (is(*item, uri, local)) {
            found.push_back(item);
        }
        // Descends into matched elements too, so nested matches are found, each parent before its
        // children.
        collect_own(*item, uri, local, found);
    }
}

} // namespace

std::vector<const XmlElement*> own_descendants(const XmlElement* element, std::string_view uri,
                                               std::string_view local)
{
    std::vector<const XmlElement*> found;
    if (element != nullptr) {
        collect_own(*element, uri, local, found);
    }
    return found;
}

std::string w_text(const XmlElement* element)
{
    std::string text;
    // Joins w:t elements only, so tabs, line breaks and field codes add nothing to the text.
    for (const XmlElement* item : own_descendants(element, ns::w, "t")) {
        text += item->text();
    }
    return text;
}

} // namespace zedo::wps_word_scoring::wxml
