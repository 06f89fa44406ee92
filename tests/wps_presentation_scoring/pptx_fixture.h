#pragma once

// PptxParts: a small, valid presentation package (one master, one layout, one theme, one slide) as a map of part
// names to bytes, which a test adjusts before writing it with the ZIP builder.
//
//     auto parts = zedo::testing::minimal_presentation(zedo::testing::shape_xml("Title 1", "<a:p/>"));
//     parts.parts["ppt/media/image1.png"] = png;
//     parts.write(dir / "deck.pptx");

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zedo::testing {

/// Namespace declarations for PresentationML, DrawingML, relationships, markup compatibility and p14.
extern const char* const PPTX_NAMESPACES;
/// The office-document relationship-type base, ending in "/".
extern const char* const RELATIONSHIP_BASE;

struct PptxParts {
    std::map<std::string, std::string> parts;
    /// Part name (without the leading "/") to content type.
    std::map<std::string, std::string> overrides;
    /// Extension to content type.
    std::map<std::string, std::string> defaults;

    /// The [Content_Types].xml built from the defaults and overrides.
    std::string content_types() const;
    /// Writes the package, adding [Content_Types].xml unless a part of that name is present.
    void write(const std::filesystem::path& path) const;
};

/// One relationship: id, type (a kind such as "slide", or a full URI), target, external.
using RelationshipSpec = std::tuple<std::string, std::string, std::string, bool>;
/// A relationships part.
std::string relationships_xml(const std::vector<RelationshipSpec>& relationships);
/// A slide part whose shape tree holds `shapes`; `extra` follows `cSld` (timing, transition ...).
std::string slide_xml(const std::string& shapes, const std::string& extra = "", const std::string& attributes = "");
/// An `sp` shape with a name, id and text body paragraphs.
std::string shape_xml(const std::string& name, const std::string& paragraphs, int id = 2,
                      const std::string& properties = "");
/// The package: presentation, master, layout ("Title Slide"), theme ("Office Theme", accent1 4472C4) and a slide
/// with `shapes` and `extra`.
PptxParts minimal_presentation(const std::string& shapes = "", const std::string& extra = "");
/// A 1x1 PNG.
std::string tiny_png();

} // namespace zedo::testing
