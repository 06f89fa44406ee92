/*
 * Finds elements in a parsed XML tree and turns attribute text into typed values. Element searches
 * by namespace compare the full "{uri}local" tag in is(), against prefixes built once per program.
 * Functions that take an element pointer accept null and answer with null, an empty result or the
 * fallback, so lookups can be chained without checks in between. Nothing is copied from the tree
 * by the searches: the pointers they return belong to it.
 */
#include "wps_presentation_scoring/model/xml_access.h"

#include <cerrno>
#include <cstdlib>

#include "base/text.h"

namespace zedo::wps_presentation_scoring::xml {

namespace {

// prefix() hands out views into these strings, so they must stay unchanged. They are filled during
// static initialisation, and initialisers in other source files must not count on them being
// ready.
const std::string P = "{" + std::string(NS_PRESENTATION) + "}";
const std::string A = "{" + std::string(NS_DRAWING) + "}";
const std::string C = "{" + std::string(NS_CHART) + "}";
const std::string DGM = "{" + std::string(NS_DIAGRAM) + "}";
const std::string R = "{" + std::string(NS_RELATIONSHIPS) + "}";
const std::string MC = "{" + std::string(NS_MARKUP_COMPATIBILITY) + "}";

} // namespace

std::string_view prefix(Ns ns)
{
    switch (ns) {
    case Ns::p:
        return P;
    case Ns::a:
        return A;
    case Ns::c:
        return C;
    case Ns::dgm:
        return DGM;
    case Ns::r:
        return R;
    case Ns::mc:
        return MC;
    }
    // Reached only for a value without a case. With an empty prefix, is() would match tags that
    // have no namespace, so a new enumerator needs its own case above.
    return {};
}

bool is(const XmlElement& element, Ns ns, std::string_view local)
{
    const std::string_view tag = element.tag();
    const std::string_view head = prefix(ns);
    // Compares in place without building a joined string. With the prefix "{u}" and the local name
    // "pic", the tag must be exactly 6 characters long, so "{u}pics" fails on length alone.
    return tag.size() == head.size() + local.size() && tag.substr(0, head.size()) == head &&
           tag.substr(head.size()) == local;
}

bool named(const XmlElement& element, std::string_view local) { return element.local_name() == local; }

const XmlElement* child(const XmlElement* element, Ns ns, std::string_view local)
{
    if (element == nullptr) {
        return nullptr;
    }
    for (const auto* item : element->children()) {
        if (is(*item, ns, local)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<const XmlElement*> children(const XmlElement* element, Ns ns, std::string_view local)
{
    std::vector<const XmlElement*> found;
    if (element != nullptr) {
        for (const auto* item : element->children()) {
            if (is(*item, ns, local)) {
                found.push_back(item);
            }
        }
    }
    return found;
}

const XmlElement* find_first(const XmlElement* element, const std::function<bool(const XmlElement&)>& match,
                             bool include_self)
{
    if (element == nullptr) {
        return nullptr;
    }
    // The starting element is tested here or not at all, since the loop below looks only at
    // children.
    if (include_self && match(*element)) {
        return element;
    }
    // Depth first without recursion: a stack of (element, next child index).
    std::vector<std::pair<const XmlElement*, std::size_t>> stack{{element, 0}};
    while (!stack.empty()) {
        // These are references into the top entry, so `next++` moves the stored index on. The
        // emplace_back below may reallocate the stack and leave them dangling, so they must not be
        // used after it.
        auto& [current, next] = stack.back();
        if (next >= current->children().size()) {
            stack.pop_back();
            continue;
        }
        const XmlElement* item = current->children()[next++];
        // Testing an item before its children are pushed gives document order: for a root holding
        // b (with child c) and d, the visits are b, c, d.
        if (match(*item)) {
            return item;
        }
        stack.emplace_back(item, 0);
    }
    return nullptr;
}

const XmlElement* descendant(const XmlElement* element, Ns ns, std::string_view local)
{
    return find_first(element, [&](const XmlElement& item) { return is(item, ns, local); });
}

std::vector<const XmlElement*> descendants(const XmlElement* element, Ns ns, std::string_view local)
{
    std::vector<const XmlElement*> found;
    if (element != nullptr) {
        element->walk([&](const XmlElement& item) {
            // The walk also visits the starting element, which is skipped by address so that the
            // result agrees with descendant().
            if (&item != element && is(item, ns, local)) {
                found.push_back(&item);
            }
        });
    }
    return found;
}

const XmlElement* ancestor(const XmlElement* element, Ns ns, std::string_view local)
{
    // Starts at the parent, so an element is not its own ancestor.
    for (const auto* up = element ? element->parent() : nullptr; up != nullptr; up = up->parent()) {
        if (is(*up, ns, local)) {
            return up;
        }
    }
    return nullptr;
}

std::optional<std::string_view> attr(const XmlElement* element, std::string_view name)
{
    return element == nullptr ? std::nullopt : element->attribute(name);
}

std::optional<std::string> relationship_id(const XmlElement* element, std::string_view local)
{
    if (element == nullptr) {
        return std::nullopt;
    }
    // The array order is the precedence: with both id and embed present, id wins. A non-empty
    // `local` narrows the search to that one name, and a name outside this list finds nothing.
    const std::string_view names[] = {"id", "embed", "link"};
    for (const auto name : names) {
        if (!local.empty() && name != local) {
            continue;
        }
        // The name carries the relationships namespace, so a plain unprefixed id is not mistaken
        // for a relationship id.
        if (const auto value = element->attribute(R + std::string(name))) {
            return std::string(*value);
        }
    }
    return std::nullopt;
}

bool truthy(std::string_view text)
{
    const std::string folded = base::to_lower(base::strip(text));
    // Any other text, the empty string included, counts as false.
    return folded == "1" || folded == "true" || folded == "on" || folded == "yes";
}

bool read_bool(const XmlElement* element, std::string_view name, bool fallback)
{
    const auto value = attr(element, name);
    // The fallback covers a missing attribute only. One that is present but unrecognised reads as
    // false, even when the fallback is true.
    return value ? truthy(*value) : fallback;
}

base::Value optional_bool(const XmlElement* element, std::string_view name)
{
    const auto value = attr(element, name);
    return value ? base::Value(truthy(*value)) : base::Value();
}

std::optional<std::int64_t> parse_whole(std::string_view text)
{
    const std::string stripped = base::strip(text);
    std::string_view digits = stripped;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the loop below
    // cannot overflow. Leading zeros count towards the limit. A lone sign leaves no digits and is
    // refused, as is a second sign.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    for (const char c : digits) {
        // For "-42" the number grows from 4 to 42 and is negated at the end.
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

base::Value whole(const XmlElement* element, std::string_view name)
{
    const auto value = attr(element, name);
    // A missing attribute and one that does not parse both end as null; use time_value() where the
    // original text matters.
    const auto number = value ? parse_whole(*value) : std::nullopt;
    return number ? base::Value(*number) : base::Value();
}

base::Value divided(const XmlElement* element, std::string_view name, double divisor)
{
    const auto value = attr(element, name);
    if (!value) {
        return {};
    }
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    const std::string stripped = base::strip(*value);
    if (stripped.empty()) {
        return {};
    }
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(stripped.c_str(), &end);
    // The number must use up the whole text, so "12pt" gives null instead of 12. "1800" with a
    // divisor of 100 gives 18.
    if (end != stripped.c_str() + stripped.size()) {
        return {};
    }
    return base::Value(number / divisor);
}

base::Value time_value(const XmlElement* element, std::string_view name)
{
    const auto value = attr(element, name);
    if (!value) {
        return {};
    }
    const auto number = parse_whole(*value);
    // Keeps words such as "indefinite" that stand in place of a number.
    return number ? base::Value(*number) : base::Value(*value);
}

base::Value text_attr(const XmlElement* element, std::string_view name)
{
    const auto value = attr(element, name);
    return value ? base::Value(*value) : base::Value();
}

std::string element_text(const XmlElement* element)
{
    std::string text;
    if (element != nullptr) {
        // Pieces are joined with no separator, so the text of neighbouring paragraphs runs
        // together.
        element->walk([&](const XmlElement& item) {
            const auto local = item.local_name();
            if (local == "t" || local == "v" || local == "text") {
                text += item.text();
            }
        });
    }
    return text;
}

} // namespace zedo::wps_presentation_scoring::xml
