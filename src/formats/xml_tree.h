#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "formats/xml_arena.h"

namespace zedo::formats {

/// Why a document was refused. The message is the parser's ("mismatched tag: line 3, column 2") or names the
/// bound that was crossed.
class XmlError : public base::ValueError {
public:
    enum class Kind { syntax, forbidden_declaration, unsupported_encoding, too_large, too_deep };
    XmlError(Kind kind, const std::string& message) : ValueError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/// One attribute: `name` is "{uri}local" or "local"; namespace declarations are never attributes. Both views
/// point into the document that owns the element.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

/// One namespace declaration made on an element; the default namespace has the empty prefix, and an
/// undeclared default namespace (xmlns="") has the empty URI.
struct XmlNamespaceDeclaration {
    std::string prefix;
    std::string uri;
};

/// An element of a parsed document. Names are "{uri}local" or "local"; `text` is the character data before the
/// first child and `tail` the character data after the element's end tag up to the next sibling, both exactly
/// as the parser delivered them (CDATA included, comments and processing instructions dropped).
class XmlElement {
public:
    XmlElement() = default;
    // An element lives where its document put it: its declarations may sit just before it.
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    std::string_view tag() const { return *m_tag; }
    /// The namespace URI of the tag, empty when it has none.
    std::string_view namespace_uri() const;
    /// The tag without its namespace.
    std::string_view local_name() const;
    std::string_view text() const { return {m_text, m_text_size}; }
    std::string_view tail() const { return {m_tail, m_tail_size}; }
    std::span<const XmlAttribute> attributes() const { return {m_attributes, m_attribute_count & COUNT_MASK}; }
    /// The value of the attribute with this exact name, or nothing.
    std::optional<std::string_view> attribute(std::string_view name) const;
    std::span<XmlElement* const> children() const { return {m_children, m_child_count}; }
    /// The enclosing element, null for the root.
    const XmlElement* parent() const { return m_parent; }
    /// The declarations made on this element's own start tag.
    std::span<const XmlNamespaceDeclaration> namespace_declarations() const;
    /// The prefix-to-URI map in force at this element: its own declarations and those of its ancestors, the
    /// nearest one winning.
    std::map<std::string, std::string> namespaces_in_scope() const;
    /// Calls `visit` on this element and every descendant in document order, without recursion.
    void walk(const std::function<void(const XmlElement&)>& visit) const;
    /// The first child with this tag, or null.
    const XmlElement* find_child(std::string_view tag) const;

private:
    friend class XmlTreeBuilder;
    // Declarations are rare (mostly on the root), so an element that has some carries them in a header just
    // before itself in the arena, and says so in the top bit of its attribute count.
    struct DeclarationHeader {
        const XmlNamespaceDeclaration* declarations;
        std::size_t count;
    };
    static constexpr std::uint32_t HAS_DECLARATIONS = 0x80000000u;
    static constexpr std::uint32_t COUNT_MASK = ~HAS_DECLARATIONS;
    static constexpr std::string_view NO_TAG{};

    // Everything points into the document's arena, with 32-bit sizes (documents stay below 2 GiB) and the tag
    // as a pointer to its interned view, which keeps an element at 64 bytes: millions of them make up most of
    // a large document's memory.
    const std::string_view* m_tag = &NO_TAG;
    const char* m_text = nullptr;
    const char* m_tail = nullptr;
    const XmlAttribute* m_attributes = nullptr;
    XmlElement* const* m_children = nullptr;
    XmlElement* m_parent = nullptr;
    std::uint32_t m_text_size = 0;
    std::uint32_t m_tail_size = 0;
    std::uint32_t m_attribute_count = 0;
    std::uint32_t m_child_count = 0;
};

/// A parsed document: its arena owns every element, attribute, child list, name and text, so destroying even
/// a deep tree frees a list of blocks and never recurses.
class XmlDocument {
public:
    XmlDocument(XmlDocument&&) = default;
    XmlDocument& operator=(XmlDocument&&) = default;
    const XmlElement& root() const { return *m_root; }
    std::size_t element_count() const { return m_count; }
    /// The bytes the document's arena holds, for measuring what a tree costs.
    std::size_t arena_bytes() const { return m_arena.reserved_bytes(); }

private:
    friend class XmlTreeBuilder;
    XmlDocument() = default; // only parse_xml makes documents, so a document always has a root

    XmlArena m_arena;
    // Declarations are rare (mostly on the root) and own strings, so they live outside the arena, one list per
    // declaring element; moving the outer list leaves each inner list's elements where they are.
    std::vector<std::vector<XmlNamespaceDeclaration>> m_declarations;
    XmlElement* m_root = nullptr;
    std::size_t m_count = 0;
};

/// Bounds and name rewriting for one parse.
struct XmlParseOptions {
    std::size_t max_bytes = 64u << 20;
    std::size_t max_depth = 1024;
    /// Namespace URIs replaced by others in every element and attribute name (for example strict forms by
    /// their transitional equivalents); declarations keep what the document wrote.
    std::map<std::string, std::string, std::less<>> namespace_aliases;
};

/// Parses a document with expat in namespace mode. Refuses a DOCTYPE or entity declaration (both by the byte
/// screen and inside the parser), encodings other than UTF-8 and UTF-16, more than `max_bytes` of input (never
/// more than 2 GiB) and more than `max_depth` levels of nesting. Throws XmlError.
XmlDocument parse_xml(std::string_view bytes, const XmlParseOptions& options = {});

/// Whether `bytes` contains "<!doctype" or "<!entity" (ASCII letters in any case) encoded in UTF-8, UTF-16 or
/// UTF-32, either byte order, at any byte position.
bool has_doctype_or_entity(std::string_view bytes);

} // namespace zedo::formats
