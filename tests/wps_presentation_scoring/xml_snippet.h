#pragma once

// Parses a DrawingML or PresentationML snippet the way the package reader parses parts (strict namespaces
// rewritten), inside a root that declares the usual prefixes.

#include <string>

#include "base/json.h"
#include "formats/xml_tree.h"
#include "wps_presentation_scoring/package/namespaces.h"
#include "wps_presentation_scoring/pptx_fixture.h"

namespace zedo::testing {

struct XmlSnippet {
    explicit XmlSnippet(const std::string& xml)
        : document(formats::parse_xml("<root" + std::string(PPTX_NAMESPACES) +
                                          " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">" +
                                          xml + "</root>",
                                      options()))
    {
    }
    /// The snippet's first element.
    const formats::XmlElement& element() const { return *document.root().children().front(); }
    const formats::XmlElement* operator->() const { return &element(); }

    static formats::XmlParseOptions options()
    {
        formats::XmlParseOptions result;
        result.namespace_aliases = wps_presentation_scoring::xml_aliases();
        return result;
    }

    formats::XmlDocument document;
};

/// Compact JSON with sorted keys, for comparing projections with expected texts.
inline std::string json(const base::Value& value) { return base::json::dumps_canonical(value); }

} // namespace zedo::testing
