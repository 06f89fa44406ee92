#include <cstring>
#include <expat.h>
#include <new>
#include <strings.h>

#include "formats/xml_name_table.h"
#include "formats/xml_screen.h"
#include "formats/xml_tree.h"

namespace zedo::formats {

namespace {

// Expat copies what it is fed into its own buffer and, after every piece but the last, rescans the piece to
// update its line and column count. Pieces this large feed most documents in one go, without that rescan,
// while bounding expat's copy of a very large one.
constexpr std::size_t FEED_BYTES = 16u << 20;

bool is_utf_encoding(const char* name)
{
    static constexpr const char* ACCEPTED[] = {"utf-8", "utf-16", "utf-16le", "utf-16be"};
    for (const char* accepted : ACCEPTED) {
        if (strcasecmp(name, accepted) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

/// Builds the element tree from expat's events with an explicit stack, so that nesting depth costs heap
/// rather than call stack. Everything the tree holds is written once, straight into the document's arena.
class XmlTreeBuilder {
public:
    XmlTreeBuilder(const XmlParseOptions& options)
        : m_options(options), m_names(options.namespace_aliases, m_document.m_arena)
    {
        m_parser = XML_ParserCreateNS(nullptr, XmlNameTable::SEPARATOR);
        if (m_parser == nullptr) {
            throw XmlError(XmlError::Kind::syntax, "cannot create the XML parser");
        }
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlTreeBuilder::on_start, &XmlTreeBuilder::on_end);
        XML_SetCharacterDataHandler(m_parser, &XmlTreeBuilder::on_text);
        XML_SetNamespaceDeclHandler(m_parser, &XmlTreeBuilder::on_namespace, nullptr);
        XML_SetStartDoctypeDeclHandler(m_parser, &XmlTreeBuilder::on_doctype);
        XML_SetEntityDeclHandler(m_parser, &XmlTreeBuilder::on_entity);
        XML_SetXmlDeclHandler(m_parser, &XmlTreeBuilder::on_xml_declaration);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~XmlTreeBuilder() { XML_ParserFree(m_parser); }
    XmlTreeBuilder(const XmlTreeBuilder&) = delete;
    XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

    // Screens each piece for declarations just before expat reads it, so no declaration reaches the parser.
    // When the parse fails, the rest is screened too, so that a declaration anywhere in the document is
    // reported as such, whatever error came first.
    XmlDocument build(std::string_view bytes)
    {
        std::size_t offset = 0;
        do {
            const std::size_t piece = std::min(bytes.size() - offset, FEED_BYTES);
            const bool last = offset + piece == bytes.size();
            screen(bytes, offset, offset + piece);
            if (XML_Parse(m_parser, bytes.data() + offset, static_cast<int>(piece), last) != XML_STATUS_OK) {
                screen(bytes, offset + piece, bytes.size());
                raise_parse_error();
            }
            offset += piece;
        } while (offset < bytes.size());
        if (m_document.m_root == nullptr) {
            throw XmlError(XmlError::Kind::syntax, "no element found");
        }
        return std::move(m_document);
    }

private:
    // An element still open, and where its children start in the list of children not yet placed.
    struct OpenElement {
        XmlElement* element;
        std::size_t first_child;
    };

    static void screen(std::string_view bytes, std::size_t begin, std::size_t end)
    {
        if (declaration_starts_in(bytes, begin, end)) {
            throw XmlError(XmlError::Kind::forbidden_declaration, "DOCTYPE or entity declaration is not allowed");
        }
    }

    [[noreturn]] void raise_parse_error()
    {
        if (m_stopped) {
            throw XmlError(m_stop_kind, m_stop_message + position());
        }
        throw XmlError(XmlError::Kind::syntax, XML_ErrorString(XML_GetErrorCode(m_parser)) + position());
    }

    std::string position() const
    {
        return ": line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
               std::to_string(XML_GetCurrentColumnNumber(m_parser));
    }

    void stop(XmlError::Kind kind, std::string message)
    {
        if (!m_stopped) {
            m_stopped = true;
            m_stop_kind = kind;
            m_stop_message = std::move(message);
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    void start(const char* name, const char** attributes)
    {
        m_run_size = nullptr;
        if (m_open.size() >= m_options.max_depth) {
            stop(XmlError::Kind::too_deep, "XML nesting exceeds depth limit");
            return;
        }
        XmlElement* element = new_element();
        element->m_tag = m_names.intern(name);
        add_attributes(*element, attributes);
        if (m_open.empty()) {
            m_document.m_root = element;
        } else {
            element->m_parent = m_open.back().element;
            m_children.push_back(element);
        }
        m_open.push_back({element, m_children.size()});
    }

    // A new element in the arena, with the declarations made on its start tag in a header just before it.
    XmlElement* new_element()
    {
        ++m_document.m_count;
        XmlArena& arena = m_document.m_arena;
        if (m_pending_declarations.empty()) {
            return new (arena.allocate<XmlElement>()) XmlElement;
        }
        using Header = XmlElement::DeclarationHeader;
        static_assert(sizeof(Header) % alignof(XmlElement) == 0);
        void* room = arena.allocate_bytes(sizeof(Header) + sizeof(XmlElement), alignof(XmlElement));
        auto* header = new (room) Header{m_pending_declarations.data(), m_pending_declarations.size()};
        auto* element = new (header + 1) XmlElement;
        element->m_attribute_count = XmlElement::HAS_DECLARATIONS;
        m_document.m_declarations.push_back(std::move(m_pending_declarations));
        m_pending_declarations = {};
        return element;
    }

    void add_attributes(XmlElement& element, const char** attributes)
    {
        std::size_t count = 0;
        while (attributes[2 * count] != nullptr) {
            ++count;
        }
        if (count == 0) {
            return;
        }
        XmlArena& arena = m_document.m_arena;
        auto* stored = arena.allocate<XmlAttribute>(count);
        for (std::size_t index = 0; index < count; ++index) {
            const std::string_view name = *m_names.intern(attributes[2 * index]);
            new (stored + index) XmlAttribute{name, arena.copy(attributes[2 * index + 1])};
        }
        element.m_attributes = stored;
        element.m_attribute_count |= static_cast<std::uint32_t>(count);
    }

    // Gives the closing element its children, copied out of the list of children not yet placed.
    void end()
    {
        m_run_size = nullptr;
        if (m_stopped || m_open.empty()) {
            return;
        }
        const OpenElement open = m_open.back();
        m_open.pop_back();
        const std::size_t count = m_children.size() - open.first_child;
        if (count == 0) {
            return;
        }
        auto* children = m_document.m_arena.allocate<XmlElement*>(count);
        std::memcpy(children, m_children.data() + open.first_child, count * sizeof(XmlElement*));
        open.element->m_children = children;
        open.element->m_child_count = static_cast<std::uint32_t>(count);
        m_children.resize(open.first_child);
    }

    void text(const char* data, int size)
    {
        if (m_open.empty()) {
            return; // white space around the root element belongs to no element
        }
        // An element's text, and a child's tail, arrive as one run of character events with no tag between
        // them; the run grows at the end of the arena, so it stays one contiguous stretch.
        if (m_run_size == nullptr) {
            const OpenElement& open = m_open.back();
            const bool tail = m_children.size() > open.first_child;
            XmlElement* owner = tail ? m_children.back() : open.element;
            m_run_data = tail ? &owner->m_tail : &owner->m_text;
            m_run_size = tail ? &owner->m_tail_size : &owner->m_text_size;
            m_run_start = nullptr;
        }
        const std::string_view piece(data, static_cast<std::size_t>(size));
        m_run_start = m_document.m_arena.extend(m_run_start, *m_run_size, piece);
        *m_run_data = m_run_start;
        *m_run_size += static_cast<std::uint32_t>(size);
    }

    static void on_start(void* self, const char* name, const char** attributes)
    {
        static_cast<XmlTreeBuilder*>(self)->start(name, attributes);
    }
    static void on_end(void* self, const char*) { static_cast<XmlTreeBuilder*>(self)->end(); }
    static void on_text(void* self, const char* data, int size) { static_cast<XmlTreeBuilder*>(self)->text(data, size); }
    static void on_namespace(void* self, const char* prefix, const char* uri)
    {
        static_cast<XmlTreeBuilder*>(self)->m_pending_declarations.push_back({prefix ? prefix : "", uri ? uri : ""});
    }
    static void on_doctype(void* self, const char*, const char*, const char*, int)
    {
        static_cast<XmlTreeBuilder*>(self)->stop(XmlError::Kind::forbidden_declaration, "DOCTYPE is not allowed");
    }
    static void on_entity(void* self, const char*, int, const char*, int, const char*, const char*, const char*,
                          const char*)
    {
        static_cast<XmlTreeBuilder*>(self)->stop(XmlError::Kind::forbidden_declaration,
                                                 "entity declarations are not allowed");
    }
    static void on_xml_declaration(void* self, const char*, const char* encoding, int)
    {
        if (encoding != nullptr && !is_utf_encoding(encoding)) {
            static_cast<XmlTreeBuilder*>(self)->stop(XmlError::Kind::unsupported_encoding,
                                                     std::string("unsupported encoding ") + encoding);
        }
    }

    const XmlParseOptions& m_options;
    XML_Parser m_parser = nullptr;
    XmlDocument m_document;
    XmlNameTable m_names;
    std::vector<OpenElement> m_open;
    // The children of every open element, each element's after its parent's: an element takes its own off
    // the end when it closes.
    std::vector<XmlElement*> m_children;
    std::vector<XmlNamespaceDeclaration> m_pending_declarations;
    // The text or tail that character data is being added to (null between runs) and where it starts.
    const char** m_run_data = nullptr;
    std::uint32_t* m_run_size = nullptr;
    char* m_run_start = nullptr;
    bool m_stopped = false;
    XmlError::Kind m_stop_kind = XmlError::Kind::syntax;
    std::string m_stop_message;
};

XmlDocument parse_xml(std::string_view bytes, const XmlParseOptions& options)
{
    // The tree's 32-bit sizes then always suffice: every name, text, tail and value is shorter than the input.
    constexpr std::size_t HARD_LIMIT = std::size_t{1} << 31;
    if (bytes.size() > std::min(options.max_bytes, HARD_LIMIT)) {
        throw XmlError(XmlError::Kind::too_large, "XML document exceeds size limit");
    }
    XmlTreeBuilder builder(options);
    return builder.build(bytes);
}

} // namespace zedo::formats
