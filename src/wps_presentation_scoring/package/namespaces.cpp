/*
 * Holds the tables of XML namespaces and relationship types that the package and model code
 * compare against, and derives a short kind from a relationship type. Most vocabularies appear
 * under a main URI and one or more strict spellings, and xml_aliases maps the strict ones to the
 * main one. The tables are built on first use and returned by constant reference, so callers share
 * one copy that lasts for the program.
 */
#include "wps_presentation_scoring/package/namespaces.h"

namespace zedo::wps_presentation_scoring {

namespace {

// URIs are compared as exact strings, so a change of case or a trailing slash would stop them from
// matching. A new strict spelling needs a place both in its set and in xml_aliases.
constexpr std::string_view STRICT_PRESENTATION = "http://purl.oclc.org/ooxml/presentationml/main";
constexpr std::string_view STRICT_DRAWING = "http://purl.oclc.org/ooxml/drawingml/main";
constexpr std::string_view STRICT_CHART = "http://purl.oclc.org/ooxml/drawingml/chart";
constexpr std::string_view STRICT_DIAGRAM = "http://purl.oclc.org/ooxml/drawingml/diagram";
constexpr std::string_view STRICT_RELATIONSHIPS = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view STRICT_RELATIONSHIPS_2006 = "http://purl.oclc.org/ooxml/officeDocument/2006/relationships";

} // namespace

const NamespaceSet& presentation_namespaces()
{
    // A function-local static is initialised once, even with several threads, and is ready
    // whenever another initialiser calls this function.
    static const NamespaceSet set{std::string(NS_PRESENTATION), std::string(STRICT_PRESENTATION)};
    return set;
}

const NamespaceSet& drawing_namespaces()
{
    static const NamespaceSet set{std::string(NS_DRAWING), std::string(STRICT_DRAWING)};
    return set;
}

const NamespaceSet& chart_namespaces()
{
    static const NamespaceSet set{std::string(NS_CHART), std::string(STRICT_CHART)};
    return set;
}

const NamespaceSet& diagram_namespaces()
{
    static const NamespaceSet set{std::string(NS_DIAGRAM), std::string(STRICT_DIAGRAM)};
    return set;
}

const NamespaceSet& relationship_namespaces()
{
    // Relationships have two strict spellings beside the main one, and all three must be listed.
    static const NamespaceSet set{std::string(NS_RELATIONSHIPS), std::string(STRICT_RELATIONSHIPS),
                                  std::string(STRICT_RELATIONSHIPS_2006)};
    return set;
}

const NamespaceSet& markup_compatibility_namespaces()
{
    static const NamespaceSet set{std::string(NS_MARKUP_COMPATIBILITY)};
    return set;
}

const NamespaceSet& supported_presentation_extension_namespaces()
{
    // This set decides which markup-compatibility choices the transition reader takes. Adding a
    // URI makes it accept content it used to leave to the Fallback, so the reader has to handle
    // that content first.
    static const NamespaceSet set{"http://schemas.microsoft.com/office/powerpoint/2010/main",
                                  "http://schemas.microsoft.com/office/powerpoint/2012/main",
                                  "http://schemas.microsoft.com/office/powerpoint/2015/main"};
    return set;
}

const NamespaceSet& office_relationship_bases()
{
    // The trailing slash makes a match end at a segment boundary and leaves just the kind after
    // the base.
    static const NamespaceSet set{std::string(NS_RELATIONSHIPS) + "/", std::string(STRICT_RELATIONSHIPS) + "/",
                                  std::string(STRICT_RELATIONSHIPS_2006) + "/"};
    return set;
}

const std::map<std::string, std::string, std::less<>>& xml_aliases()
{
    // Several keys may share a value: both strict relationship URIs lead to NS_RELATIONSHIPS, so
    // the mapping cannot be reversed.
    static const std::map<std::string, std::string, std::less<>> aliases{
        {std::string(STRICT_PRESENTATION), std::string(NS_PRESENTATION)},
        {std::string(STRICT_DRAWING), std::string(NS_DRAWING)},
        {std::string(STRICT_CHART), std::string(NS_CHART)},
        {std::string(STRICT_DIAGRAM), std::string(NS_DIAGRAM)},
        {std::string(STRICT_RELATIONSHIPS), std::string(NS_RELATIONSHIPS)},
        {std::string(STRICT_RELATIONSHIPS_2006), std::string(NS_RELATIONSHIPS)},
    };
    return aliases;
}

const std::map<std::string, std::string, std::less<>>& known_relationship_types()
{
    // The transparent std::less<> comparison lets relationship_kind search with a string_view
    // without building a string.
    static const std::map<std::string, std::string, std::less<>> types{{std::string(MEDIA_RELATIONSHIP_TYPE), "media"}};
    return types;
}

std::string relationship_kind(std::string_view type)
{
    // Exact types are tried before the base prefixes, so an entry in this table overrides what the
    // prefix rule would give.
    if (const auto known = known_relationship_types().find(type); known != known_relationship_types().end()) {
        return known->second;
    }
    for (const auto& base : office_relationship_bases()) {
        // The type must be longer than the base, so a bare base has no kind. NS_RELATIONSHIPS
        // followed by "/slide" gives "slide", while a rest with a further slash, such as "a/b",
        // gives an empty string.
        if (type.size() > base.size() && type.substr(0, base.size()) == base) {
            const std::string_view rest = type.substr(base.size());
            return rest.find('/') == std::string_view::npos ? std::string(rest) : std::string();
        }
    }
    // An empty result is the answer for an unrecognised type; nothing is thrown.
    return {};
}

} // namespace zedo::wps_presentation_scoring
