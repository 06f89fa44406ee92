/*
 * Assembles PresentationML strings and keeps them in a map of part names to bytes until they are
 * written as a ZIP. minimal_presentation fills the part, override and default maps, a test may
 * then change them, and PptxParts::write packs the result. Content types are computed at write
 * time, so changes made to the maps before that call still count. The markup helpers join strings
 * without parsing them, so a mistake in a passed fragment ends up in the part.
 */
#include "wps_presentation_scoring/pptx_fixture.h"

#include "support/zip_builder.h"

namespace zedo::testing {

// The leading space matters: the string is placed straight after a tag name such as "<p:sld", and
// without it the name and the first declaration would run together.
const char* const PPTX_NAMESPACES =
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"";
const char* const RELATIONSHIP_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

namespace {

// Ends in a dot, so "theme+xml" can be appended directly.
const char* const CT_PREFIX = "application/vnd.openxmlformats-officedocument.";

// Goes character by character, so an ampersand it has just written is not escaped again: a&b
// becomes a&amp;b. A ">" or an apostrophe stays as it is, which is legal inside a double-quoted
// attribute.
std::string escape_attribute(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The last branch is a std::string, which gives the whole conditional that type and lets
        // literals of different lengths stand beside it.
        out += c == '&' ? "&amp;" : c == '"' ? "&quot;" : c == '<' ? "&lt;" : std::string(1, c);
    }
    return out;
}

// The colour scheme defines just dk1, lt1 and accent1, so a test that resolves another slot needs
// its own theme part.
std::string theme_xml()
{
    return std::string("<a:theme") + PPTX_NAMESPACES +
           " name=\"Office Theme\"><a:themeElements><a:clrScheme name=\"Office\">"
           "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:srgbClr val=\"ffffff\"/></a:lt1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
           "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/>"
           "<a:ea typeface=\"DengXian Light\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
           "<a:ea typeface=\"DengXian\"/></a:minorFont></a:fontScheme>"
           "<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "</a:fillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

} // namespace

std::string PptxParts::content_types() const
{
    std::string xml = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [extension, type] : defaults) {
        xml += "<Default Extension=\"" + extension + "\" ContentType=\"" + type + "\"/>";
    }
    for (const auto& [part, type] : overrides) {
        // Keys carry no leading slash because it is added here. An override takes precedence over
        // the extension default, which matters since ppt/presentation.xml would otherwise count as
        // plain application/xml.
        xml += "<Override PartName=\"/" + escape_attribute(part) + "\" ContentType=\"" + type + "\"/>";
    }
    return xml + "</Types>";
}

void PptxParts::write(const std::filesystem::path& path) const
{
    ZipBuilder zip;
    // A test can supply its own content types through the parts map; without this check the
    // archive would then hold that name twice.
    if (parts.count("[Content_Types].xml") == 0) {
        zip.file("[Content_Types].xml", content_types());
    }
    for (const auto& [name, bytes] : parts) {
        zip.file(name, bytes);
    }
    zip.write(path);
}

std::string relationships_xml(const std::vector<RelationshipSpec>& relationships)
{
    std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, type, target, external] : relationships) {
        // A colon marks a full URI, which is used unchanged. A bare kind such as "slide" is
        // appended to RELATIONSHIP_BASE.
        const std::string uri = type.find(':') == std::string::npos ? RELATIONSHIP_BASE + type : type;
        // Only the target is escaped, so ids and types must already be valid attribute text. A
        // missing TargetMode means an internal target.
        xml += "<Relationship Id=\"" + id + "\" Type=\"" + uri + "\" Target=\"" + escape_attribute(target) + "\"" +
               (external ? " TargetMode=\"External\"" : "") + "/>";
    }
    return xml + "</Relationships>";
}

std::string slide_xml(const std::string& shapes, const std::string& extra, const std::string& attributes)
{
    // The attributes go inside the start tag and need their own leading space. The tree itself
    // takes id 1, so shapes start at 2, the default of shape_xml.
    return std::string("<p:sld") + PPTX_NAMESPACES + attributes +
           "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/>" +
           shapes + "</p:spTree></p:cSld>" + extra + "</p:sld>";
}

std::string shape_xml(const std::string& name, const std::string& paragraphs, int id, const std::string& properties)
{
    // The name is not escaped, and shapes on one slide need distinct ids, so pass an id from the
    // second shape on.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + properties + "</p:spPr><p:txBody><a:bodyPr/>" +
           paragraphs + "</p:txBody></p:sp>";
}

PptxParts minimal_presentation(const std::string& shapes, const std::string& extra)
{
    PptxParts package;
    package.defaults = {{"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                        {"xml", "application/xml"},
                        {"png", "image/png"}};
    const std::string pml = std::string(CT_PREFIX) + "presentationml.";
    package.overrides = {{"ppt/presentation.xml", pml + "presentation.main+xml"},
                         {"ppt/slides/slide1.xml", pml + "slide+xml"},
                         {"ppt/slideMasters/slideMaster1.xml", pml + "slideMaster+xml"},
                         {"ppt/slideLayouts/slideLayout1.xml", pml + "slideLayout+xml"},
                         {"ppt/theme/theme1.xml", std::string(CT_PREFIX) + "theme+xml"}};
    // A reference, so the assignments below fill the package that is returned and not a copy.
    auto& parts = package.parts;
    parts["_rels/.rels"] = relationships_xml({{"rId1", "officeDocument", "ppt/presentation.xml", false}});
    // The r:id values must match the ids in presentation.xml.rels below: rId1 leads to the master
    // and rId2 to the slide.
    parts["ppt/presentation.xml"] =
        std::string("<p:presentation") + PPTX_NAMESPACES +
        "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
        "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
        "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
    parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "slides/slide1.xml", false},
                           {"rId3", "theme", "theme/theme1.xml", false}});
    // The layout id differs from the master's id in presentation.xml because both are drawn from
    // one id space. In the title style, sz 4400 is 44 pt and spcPct 90000 is 90 %.
    parts["ppt/slideMasters/slideMaster1.xml"] =
        std::string("<p:sldMaster") + PPTX_NAMESPACES +
        "><p:cSld><p:spTree/></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
        "</p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:lnSpc><a:spcPct val=\"90000\"/>"
        "</a:lnSpc><a:defRPr sz=\"4400\"><a:latin typeface=\"+mj-lt\"/></a:defRPr></a:lvl1pPr></p:titleStyle>"
        "</p:txStyles></p:sldMaster>";
    // Targets are relative to the folder of the source part, so "../" climbs from ppt/slideMasters
    // to ppt.
    parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
        relationships_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false},
                           {"rId2", "theme", "../theme/theme1.xml", false}});
    // The shape tree is empty, so a slide placeholder finds nothing to inherit here until a test
    // replaces this part.
    parts["ppt/slideLayouts/slideLayout1.xml"] = std::string("<p:sldLayout") + PPTX_NAMESPACES +
                                                 " type=\"title\"><p:cSld name=\"Title Slide\"><p:spTree/></p:cSld>"
                                                 "</p:sldLayout>";
    parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml", false}});
    parts["ppt/theme/theme1.xml"] = theme_xml();
    parts["ppt/slides/slide1.xml"] = slide_xml(shapes, extra);
    // A test that needs more relationships replaces this whole part and must repeat rId1, or the
    // slide loses its layout.
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        relationships_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}});
    return package;
}

std::string tiny_png()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
        0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the array contains zero bytes; the constructor without it would
    // stop at the first one, after eight bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

} // namespace zedo::testing
