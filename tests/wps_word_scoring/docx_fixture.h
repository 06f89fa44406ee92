#pragma once
// Builds document packages for tests: a body of WordprocessingML written as XML text, wrapped in the
// document root with the usual namespace declarations, plus any further parts.
//
//     DocxParts parts = docx_with_body("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
//     parts.write(dir / "wps.docx");

#include <filesystem>
#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace zedo::testing {

/// The namespace declarations that fixture parts use (w, a, wp, r, pic, v, o, w14, wps).
extern const char* const DOCX_NAMESPACES;

/// The parts of one package by member name; written in name order.
struct DocxParts {
    std::map<std::string, std::string> parts;
    /// Writes the package (every member deflated).
    void write(const std::filesystem::path& path) const;
};

/// A package whose word/document.xml has `body` inside w:body, plus the content types and package rels.
DocxParts docx_with_body(std::string_view body);
/// A part root `tag` (for example "w:hdr") with the fixture namespaces around `content`.
std::string docx_part(std::string_view tag, std::string_view content);
/// A relationships part; each entry is {id, type suffix ("header", "image" ...), target, external?}.
std::string docx_relationships(std::initializer_list<std::array<std::string, 4>> entries);

} // namespace zedo::testing
