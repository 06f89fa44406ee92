#include <array>
#include <climits>
#include <cstring>
#include <expat.h>
#include <strings.h>
#include <unordered_map>

#include "formats/xml_tree.h"

namespace zedo::formats {

namespace {

// Expat joins namespace URI and local name with this byte, which no URI contains.
constexpr char NS_SEPARATOR = '\x01';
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

XmlElement& XmlDocument::new_element()
{
    if (m_count % CHUNK == 0) {
        m_chunks.push_back(std::make_unique<XmlElement[]>(CHUNK));
    }
    XmlElement& element = m_chunks.back()[m_count % CHUNK];
    ++m_count;
    return element;
}

template <typename Visit> void XmlDocument::for_each_element(Visit visit)
{
    for (std::size_t index = 0; index < m_count; ++index) {
        visit(m_chunks[index / CHUNK][index % CHUNK]);
    }
}

/// Builds the element tree from expat's events with an explicit stack, so that nesting depth costs heap
/// rather than call stack.
class XmlTreeBuilder {
public:
    XmlTreeBuilder(const XmlParseOptions& options) : m_options(options)
    {
        m_parser = XML_ParserCreateNS(nullptr, NS_SEPARATOR);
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

    XmlDocument build(std::string_view bytes)
    {
        do {
            const std::size_t piece = std::min(bytes.size(), FEED_BYTES);
            const bool last = piece == bytes.size();
            if (XML_Parse(m_parser, bytes.data(), static_cast<int>(piece), last) != XML_STATUS_OK) {
                raise_parse_error();
            }
            bytes.remove_prefix(piece);
        } while (!bytes.empty());
        if (m_document.m_root == nullptr) {
            throw XmlError(XmlError::Kind::syntax, "no element found");
        }
        finish_spans();
        return std::move(m_document);
    }

    // Lays every element's children out in one flat store, in document order, and points the spans at the
    // stores, which no longer grow.
    void finish_spans()
    {
        const std::string_view text_store = *m_document.m_text_store;
        auto& attributes = m_document.m_attribute_store;
        for (std::size_t index = 0; index < attributes.size(); ++index) {
            attributes[index].value = text_store.substr(m_value_runs[index].first, m_value_runs[index].second);
        }
        auto& children = m_document.m_child_store;
        children.resize(m_document.m_count - 1);
        std::size_t cursor = 0;
        m_document.for_each_element([&](XmlElement& element) {
            element.m_attributes = std::span<const XmlAttribute>(
                m_document.m_attribute_store.data() + element.m_attribute_offset, element.m_attribute_count);
            element.m_declarations = std::span<const XmlNamespaceDeclaration>(
                m_document.m_declaration_store.data() + element.m_declaration_offset, element.m_declaration_count);
            element.m_text = text_store.substr(element.m_text_offset, element.m_text_size);
            element.m_tail = text_store.substr(element.m_tail_offset, element.m_tail_size);
            XmlElement** first = children.data() + cursor;
            for (XmlElement* child = element.m_first_child; child != nullptr; child = child->m_next_sibling) {
                children[cursor++] = child;
            }
            element.m_children = std::span<XmlElement* const>(first, element.m_child_count);
        });
    }

private:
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

    // The interned "{uri}local" form of one of expat's names, with namespace aliases applied.
    std::string_view intern(const char* raw)
    {
        const std::string_view key(raw);
        // Documents repeat a handful of names over and over; a short list of recent ones avoids hashing them.
        for (const auto& [recent_raw, recent] : m_recent) {
            if (recent_raw == key) {
                return recent;
            }
        }
        const std::string_view found = lookup(key);
        m_recent[m_recent_next] = {std::string(key), found};
        m_recent_next = (m_recent_next + 1) % m_recent.size();
        return found;
    }

    std::string_view lookup(std::string_view key)
    {
        if (const auto found = m_interned.find(key); found != m_interned.end()) {
            return found->second;
        }
        std::string name;
        const std::size_t separator = key.find(NS_SEPARATOR);
        if (separator == std::string::npos) {
            name = key;
        } else {
            std::string_view uri = key.substr(0, separator);
            if (const auto alias = m_options.namespace_aliases.find(uri); alias != m_options.namespace_aliases.end()) {
                uri = alias->second;
            }
            name.append("{").append(uri).append("}").append(key.substr(separator + 1));
        }
        const std::string_view stored = *m_document.m_names->insert(std::move(name)).first;
        m_interned.emplace(key, stored);
        return stored;
    }

    void start(const char* name, const char** attributes)
    {
        if (m_stack.size() >= m_options.max_depth) {
            stop(XmlError::Kind::too_deep, "XML nesting exceeds depth limit");
            return;
        }
        XmlElement& element = m_document.new_element();
        element.m_tag = intern(name);
        m_open_text = nullptr;
        auto& store = m_document.m_attribute_store;
        element.m_attribute_offset = static_cast<std::uint32_t>(store.size());
        for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            const std::string_view value(attribute[1]);
            store.push_back({intern(attribute[0]), {}});
            m_value_runs.push_back({m_document.m_text_store->size(), value.size()});
            m_document.m_text_store->append(value);
        }
        element.m_attribute_count = static_cast<std::uint32_t>(store.size() - element.m_attribute_offset);
        auto& declarations = m_document.m_declaration_store;
        element.m_declaration_offset = static_cast<std::uint32_t>(declarations.size());
        element.m_declaration_count = static_cast<std::uint32_t>(m_pending_declarations.size());
        declarations.insert(declarations.end(), m_pending_declarations.begin(), m_pending_declarations.end());
        m_pending_declarations.clear();
        if (m_stack.empty()) {
            m_document.m_root = &element;
        } else {
            XmlElement* parent = m_stack.back();
            element.m_parent = parent;
            (parent->m_last_child ? parent->m_last_child->m_next_sibling : parent->m_first_child) = &element;
            parent->m_last_child = &element;
            ++parent->m_child_count;
        }
        m_stack.push_back(&element);
    }

    void text(const char* data, int size)
    {
        if (m_stack.empty()) {
            return; // white space around the root element belongs to no element
        }
        // An element's text, and a child's tail, arrive as one run of character events with no tag between
        // them, so each is one contiguous stretch of the text store.
        XmlElement* current = m_stack.back();
        XmlElement* last = current->m_last_child;
        std::uint32_t& offset = last ? last->m_tail_offset : current->m_text_offset;
        std::uint32_t& length = last ? last->m_tail_size : current->m_text_size;
        if (m_open_text != &length) {
            offset = static_cast<std::uint32_t>(m_document.m_text_store->size());
            m_open_text = &length;
        }
        m_document.m_text_store->append(data, static_cast<std::size_t>(size));
        length += static_cast<std::uint32_t>(size);
    }

    static void on_start(void* self, const char* name, const char** attributes)
    {
        static_cast<XmlTreeBuilder*>(self)->start(name, attributes);
    }
    static void on_end(void* self, const char*)
    {
        auto* builder = static_cast<XmlTreeBuilder*>(self);
        builder->m_open_text = nullptr;
        if (!builder->m_stopped && !builder->m_stack.empty()) {
            builder->m_stack.pop_back();
        }
    }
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
    std::vector<XmlElement*> m_stack;
    std::vector<XmlNamespaceDeclaration> m_pending_declarations;
    std::vector<std::pair<std::size_t, std::size_t>> m_value_runs; // attribute values in the text store
    std::uint32_t* m_open_text = nullptr; // the text or tail that character data is being appended to
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, std::string_view, NameHash, std::equal_to<>> m_interned;
    std::array<std::pair<std::string, std::string_view>, 8> m_recent;
    std::size_t m_recent_next = 0;
    bool m_stopped = false;
    XmlError::Kind m_stop_kind = XmlError::Kind::syntax;
    std::string m_stop_message;
};

XmlDocument parse_xml(std::string_view bytes, const XmlParseOptions& options)
{
    // The text store then stays below 4 GiB: every text, tail and value is shorter than the input it came from.
    constexpr std::size_t HARD_LIMIT = std::size_t{1} << 31;
    if (bytes.size() > std::min(options.max_bytes, HARD_LIMIT)) {
        throw XmlError(XmlError::Kind::too_large, "XML document exceeds size limit");
    }
    if (has_doctype_or_entity(bytes)) {
        throw XmlError(XmlError::Kind::forbidden_declaration, "DOCTYPE or entity declaration is not allowed");
    }
    XmlTreeBuilder builder(options);
    return builder.build(bytes);
}

} // namespace zedo::formats
