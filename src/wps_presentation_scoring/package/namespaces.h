#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zedo::wps_presentation_scoring {

// Namespace URIs of the OOXML standard. Where a namespace has a strict form, the reader rewrites it to the
// transitional form at parse time (see xml_aliases()), so element names seen by the model always carry the
// transitional URI; the sets below still hold both forms for code that looks at declarations as written.
inline constexpr std::string_view NS_PRESENTATION = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::string_view NS_DRAWING = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view NS_CHART = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view NS_DIAGRAM = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
inline constexpr std::string_view NS_RELATIONSHIPS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view NS_MARKUP_COMPATIBILITY = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view NS_CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view NS_PACKAGE_RELATIONSHIPS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view MEDIA_RELATIONSHIP_TYPE = "http://schemas.microsoft.com/office/2007/relationships/media";

using NamespaceSet = std::set<std::string, std::less<>>;

/// PresentationML main: transitional and strict.
const NamespaceSet& presentation_namespaces();
/// DrawingML main: both forms.
const NamespaceSet& drawing_namespaces();
/// DrawingML chart: both forms.
const NamespaceSet& chart_namespaces();
/// DrawingML diagram: both forms.
const NamespaceSet& diagram_namespaces();
/// Office-document relationships: transitional, strict with and without the 2006 year segment.
const NamespaceSet& relationship_namespaces();
/// Markup compatibility (transitional form only).
const NamespaceSet& markup_compatibility_namespaces();
/// Presentation extension namespaces of 2010, 2012 and 2015.
const NamespaceSet& supported_presentation_extension_namespaces();
/// The three relationship-type bases, each ending in "/".
const NamespaceSet& office_relationship_bases();

/// Relationship types outside the office bases that still have a kind: the 2007 media type, kind "media".
const std::map<std::string, std::string, std::less<>>& known_relationship_types();

/// Strict URI to transitional URI, applied to every parsed part.
const std::map<std::string, std::string, std::less<>>& xml_aliases();

/// The kind of a relationship type: the text after an office relationship base when it is non-empty and has
/// no "/", "media" for the 2007 media type, empty otherwise.
std::string relationship_kind(std::string_view type);

} // namespace zedo::wps_presentation_scoring
