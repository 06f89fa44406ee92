/*
 * Assembles .docx packages in memory from XML text and hands them to ZipBuilder. docx_with_body
 * fills a name-to-text map through docx_part and docx_relationships, the caller may add, replace
 * or erase members of that map, and nothing reaches the disk until write. Text is inserted as
 * given, without XML escaping, so callers must pass ready markup.
 */
#include "wps_word_scoring/docx_fixture.h"

#include "support/zip_builder.h"

namespace zedo::testing {

// Each declaration starts with a space because docx_part puts this string directly after the tag
// name.
const char* const DOCX_NAMESPACES =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

void DocxParts::write(const std::filesystem::path& path) const
{
    ZipBuilder zip;
    // The map's byte order puts "[Content_Types].xml" before "_rels/.rels" and both before
    // "word/...", whatever order a test added them in.
    for (const auto& [name, data] : parts) {
        zip.file(name, data);
    }
    zip.write(path);
}

std::string docx_part(std::string_view tag, std::string_view content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><" + std::string(tag) + DOCX_NAMESPACES +
           ">" + std::string(content) + "</" + std::string(tag) + ">";
}

DocxParts docx_with_body(std::string_view body)
{
    DocxParts parts;
    parts.parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    // The target is relative to the package root; in a part's own relationships it is relative to
    // that part's folder.
    parts.parts["_rels/.rels"] =
        docx_relationships({{{"rId1", "officeDocument", "word/document.xml", ""}}});
    parts.parts["word/document.xml"] = docx_part("w:document", "<w:body>" + std::string(body) + "</w:body>");
    return parts;
}

std::string docx_relationships(std::initializer_list<std::array<std::string, 4>> entries)
{
    std::string xml = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, type, target, external] : entries) {
        // Any non-empty fourth string makes the target external; its text is not read, so "false"
        // would too.
        xml += "<Relationship Id=\"" + id +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
               "\" Target=\"" + target + "\"" + (external.empty() ? "" : " TargetMode=\"External\"") + "/>";
    }
    return xml + "</Relationships>";
}

} // namespace zedo::testing
