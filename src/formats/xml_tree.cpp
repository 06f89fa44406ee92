#include "formats/xml_tree.h"

#include <algorithm>
#include <cstring>

#include "formats/xml_screen.h"

namespace zedo::formats {

std::string_view XmlElement::namespace_uri() const
{
    const std::string_view name = tag();
    if (name.empty() || name.front() != '{') {
        return {};
    }
    const std::size_t close = name.find('}');
    return close == std::string_view::npos ? std::string_view{} : name.substr(1, close - 1);
}

std::string_view XmlElement::local_name() const
{
    const std::string_view name = tag();
    if (name.empty() || name.front() != '{') {
        return name;
    }
    const std::size_t close = name.find('}');
    return close == std::string_view::npos ? name : name.substr(close + 1);
}

std::optional<std::string_view> XmlElement::attribute(std::string_view name) const
{
    for (const auto& attribute : attributes()) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return std::nullopt;
}

std::span<const XmlNamespaceDeclaration> XmlElement::namespace_declarations() const
{
    if ((m_attribute_count & HAS_DECLARATIONS) == 0) {
        return {};
    }
    const auto* header = reinterpret_cast<const DeclarationHeader*>(this) - 1;
    return {header->declarations, header->count};
}

std::map<std::string, std::string> XmlElement::namespaces_in_scope() const
{
    std::map<std::string, std::string> scope;
    // Walking outwards, the first declaration of a prefix met is the nearest one, which wins.
    for (const XmlElement* element = this; element != nullptr; element = element->m_parent) {
        for (const auto& declaration : element->namespace_declarations()) {
            scope.emplace(declaration.prefix, declaration.uri);
        }
    }
    return scope;
}

void XmlElement::walk(const std::function<void(const XmlElement&)>& visit) const
{
    std::vector<const XmlElement*> pending{this};
    while (!pending.empty()) {
        const XmlElement* element = pending.back();
        pending.pop_back();
        visit(*element);
        const auto children = element->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(*child);
        }
    }
}

const XmlElement* XmlElement::find_child(std::string_view tag) const
{
    for (const XmlElement* child : children()) {
        if (child->tag() == tag) {
            return child;
        }
    }
    return nullptr;
}

namespace {

// Whether the pattern starts at `start`, one character per `width`-byte unit whose significant byte sits at
// `offset` within the unit and whose other bytes are zero. Letters match in either case.
bool matches_at(std::string_view bytes, std::size_t start, std::size_t width, std::size_t offset,
                std::string_view pattern)
{
    if (start > bytes.size() || bytes.size() - start < pattern.size() * width) {
        return false;
    }
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char* unit = bytes.data() + start + k * width;
        for (std::size_t b = 0; b < width; ++b) {
            const auto value = static_cast<unsigned char>(unit[b]);
            if (b != offset && value != 0) {
                return false;
            }
        }
        auto value = static_cast<unsigned char>(unit[offset]);
        if (value >= 'A' && value <= 'Z') {
            value = static_cast<unsigned char>(value | 0x20);
        }
        if (value != static_cast<unsigned char>(pattern[k])) {
            return false;
        }
    }
    return true;
}

bool declaration_at(std::string_view bytes, std::size_t lt)
{
    struct Encoding {
        std::size_t width;
        std::size_t offset; // where the significant byte sits: 0 for little-endian, width - 1 for big-endian
    };
    static constexpr Encoding ENCODINGS[] = {{1, 0}, {2, 0}, {2, 1}, {4, 0}, {4, 3}};
    for (const auto& encoding : ENCODINGS) {
        if (lt < encoding.offset) {
            continue;
        }
        const std::size_t start = lt - encoding.offset;
        if (matches_at(bytes, start, encoding.width, encoding.offset, "<!doctype") ||
            matches_at(bytes, start, encoding.width, encoding.offset, "<!entity")) {
            return true;
        }
    }
    return false;
}

} // namespace

bool declaration_starts_in(std::string_view bytes, std::size_t begin, std::size_t end)
{
    // Both patterns put "!" right after "<": one unit of 1, 2 or 4 bytes further on, in every encoding and
    // byte order. "!" is rare in markup while "<" opens every tag, so the scan looks for "!" and checks the
    // "<" positions it implies.
    static constexpr std::size_t WIDTHS[] = {1, 2, 4};
    const char* data = bytes.data();
    const std::size_t stop = std::min(bytes.size(), end + 4);
    for (std::size_t from = begin + 1; from < stop;) {
        const void* found = std::memchr(data + from, '!', stop - from);
        if (found == nullptr) {
            return false;
        }
        const auto bang = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        for (const std::size_t width : WIDTHS) {
            const std::size_t lt = bang - width; // only used once bang >= width is known
            if (bang >= width && lt >= begin && lt < end && data[lt] == '<' && declaration_at(bytes, lt)) {
                return true;
            }
        }
        from = bang + 1;
    }
    return false;
}

bool has_doctype_or_entity(std::string_view bytes) { return declaration_starts_in(bytes, 0, bytes.size()); }

} // namespace zedo::formats
