// Time and peak memory of PptxPackage plus PresentationModel::from_package on a 30-slide presentation: each
// slide has a title, a bulleted body, a 4x4 table, a picture of its own (a 200 KB stored PNG-like payload),
// four animation effects and a transition.
//
//   bench_pptx --benchmark_filter=OpenAndModel
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "formats/zip_writer.h"
#include "wps_presentation_scoring/model/presentation_model.h"

using namespace zedo::wps_presentation_scoring;

namespace {

// Slides are numbered from 1 up to this value, so it is also the number of the last slide, which
// the benchmark reads back.
constexpr int SLIDES = 30;
// Starts with a space because it is appended directly to an element name, as in "<p:sld" + NS +
// ">".
const std::string NS = " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
                       " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                       " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string PML = "application/vnd.openxmlformats-officedocument.presentationml.";

// Builds a relationships part from pairs of short type and target. Ids follow the position in the
// list: the first item becomes rId1, the second rId2. The r:id and r:embed values written
// elsewhere rely on this, so reordering or inserting an item in a caller's list makes them point
// at the wrong part.
std::string rels(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : items) {
        xml += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + REL + type + "\" Target=\"" + target + "\"/>";
    }
    return xml + "</Relationships>";
}

// The name and the body go into the XML unescaped, so the body must already be well-formed a:p
// paragraphs. The fill is a theme colour at 75 percent luminance rather than a literal RGB value,
// so its final colour depends on the theme part.
std::string shape(int id, const std::string& name, const std::string& body)
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/>"
           "</a:xfrm><a:prstGeom prst=\"rect\"/><a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/>"
           "</a:schemeClr></a:solidFill></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" + body + "</p:txBody></p:sp>";
}

// Takes three consecutive time node ids: id for the effect itself, id + 1 for the set and id + 2
// for the motion. Callers must therefore space their ids at least three apart. Both behaviours aim
// at the same target, which has to be the id of a shape on the same slide.
std::string effect(int id, int target, const char* node_type)
{
    return "<p:par><p:cTn id=\"" + std::to_string(id) + "\" presetID=\"2\" presetSubtype=\"8\" presetClass=\"entr\" nodeType=\"" +
           node_type + "\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:set><p:cBhvr><p:cTn id=\"" +
           std::to_string(id + 1) + "\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"" + std::to_string(target) +
           "\"/></p:tgtEl></p:cBhvr></p:set><p:anim calcmode=\"lin\"><p:cBhvr><p:cTn id=\"" + std::to_string(id + 2) +
           "\" dur=\"500\"/><p:tgtEl><p:spTgt spid=\"" + std::to_string(target) +
           "\"/></p:tgtEl></p:cBhvr></p:anim></p:childTnLst></p:cTn></p:par>";
}

// Assembles one slide whose drawing ids are fixed: 1 for the group root, 2 for the title, 3 for
// the body, 4 for the table and 5 for the picture. The animation targets below depend on these
// numbers. The index appears only in the text, so slides differ in wording but not in structure.
std::string slide(int index)
{
    std::string body;
    for (int i = 0; i < 5; ++i) {
        // The level alternates 0, 1, 0, 1, 0 over the five paragraphs, so the body mixes two
        // levels of bullets.
        body += "<a:p><a:pPr lvl=\"" + std::to_string(i % 2) + "\"><a:buChar char=\"•\"/></a:pPr><a:r><a:rPr lang=\"zh-CN\" sz=\"2400\">"
                "<a:latin typeface=\"+mn-lt\"/></a:rPr><a:t>Point " + std::to_string(i) + " 第" + std::to_string(index) +
                "页</a:t></a:r></a:p>";
    }
    std::string table = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
                        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
                        "<a:graphicData><a:tbl><a:tblGrid>";
    for (int c = 0; c < 4; ++c) {
        table += "<a:gridCol w=\"1000\"/>";
    }
    table += "</a:tblGrid>";
    for (int r = 0; r < 4; ++r) {
        table += "<a:tr h=\"370840\">";
        for (int c = 0; c < 4; ++c) {
            table += "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::to_string(r * 4 + c) + "</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>";
        }
        table += "</a:tr>";
    }
    table += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // rId2 is the image because package() lists it second, after the layout, in the relationships
    // of each slide.
    const std::string picture = "<p:pic><p:nvPicPr><p:cNvPr id=\"5\" name=\"Picture\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
                                "<a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr/></p:pic>";
    std::string timing = "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" nodeType=\"tmRoot\"><p:childTnLst>"
                         "<p:seq><p:cTn id=\"2\" nodeType=\"mainSeq\"><p:childTnLst>";
    const char* types[] = {"clickEffect", "withEffect", "afterEffect", "afterEffect"};
    for (int e = 0; e < 4; ++e) {
        // Ids run 10, 13, 16 and 19, and the last effect uses up to 21, so none collide with each
        // other or with nodes 1 and 2 above. The targets come out as 2, 3, 4 and 5: title, body,
        // table and picture get one effect each.
        timing += effect(10 + e * 3, 2 + e % 4, types[e]);
    }
    timing += "</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
    // The schema fixes the order of the children: the slide content first, then the transition,
    // then the timing.
    return "<p:sld" + NS + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
           shape(2, "Title", "<a:p><a:r><a:t>Slide " + std::to_string(index) + "</a:t></a:r></a:p>") + shape(3, "Body", body) + table +
           picture + "</p:spTree></p:cSld><p:transition spd=\"fast\"><p:fade/></p:transition>" + timing + "</p:sld>";
}

// Fills the payload from a generator seeded by the index, so every run produces the same bytes
// while each slide gets a different picture.
std::string picture(int index)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // The explicit length of 21 is needed because the literal contains zero bytes; without it the
    // string would end at the first one and be empty.
    bytes += std::string("\0\0\0\x0dIHDR\0\0\x04\0\0\0\x03\0\x08\x02\0\0\0", 21);
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u;
    while (bytes.size() < 200000) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The top byte is taken
        // because the low bits of such a generator repeat after a short period.
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

// Writes the presentation on the first call and returns the same path afterwards, since the static
// is initialised once. The process id in the name keeps simultaneous runs from overwriting each
// other's file. The file stays on disk until main removes it.
const std::filesystem::path& package()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("zedo-bench-" + std::to_string(::getpid()) + ".pptx");
        std::ofstream out(file, std::ios::binary);
        zedo::formats::ZipWriter writer(out);
        std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                            "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" + PML + "presentation.main+xml\"/>"
                            "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" + PML + "slideMaster+xml\"/>"
                            "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" + PML + "slideLayout+xml\"/>"
                            "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
        std::string ids;
        // The master and the theme take rId1 and rId2, so the slides appended in the loop start at
        // rId3.
        std::vector<std::pair<std::string, std::string>> presentation_rels{{"slideMaster", "slideMasters/slideMaster1.xml"},
                                                                           {"theme", "theme/theme1.xml"}};
        for (int s = 1; s <= SLIDES; ++s) {
            const std::string name = "slide" + std::to_string(s) + ".xml";
            types += "<Override PartName=\"/ppt/slides/" + name + "\" ContentType=\"" + PML + "slide+xml\"/>";
            presentation_rels.emplace_back("slide", "slides/" + name);
            // The format requires slide ids of at least 256, so slide 1 gets 256 and slide 30 gets
            // 285. The relationship id is shifted by the two entries before the slides: slide 1 is
            // rId3 and slide 30 is rId32.
            ids += "<p:sldId id=\"" + std::to_string(255 + s) + "\" r:id=\"rId" + std::to_string(s + 2) + "\"/>";
            writer.add("ppt/slides/" + name, slide(s));
            writer.add("ppt/slides/_rels/" + name + ".rels",
                       rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                             {"image", "../media/image" + std::to_string(s) + ".png"}}));
            zedo::formats::ZipEntryMetadata stored;
            // Method 0 stores the entry uncompressed, so the archive keeps the full 200,000 bytes
            // of each picture.
            stored.method = 0;
            writer.add("ppt/media/image" + std::to_string(s) + ".png", picture(s), stored);
        }
        // Can only be written after the loop, which adds one override for each slide; the slide
        // list and the presentation's relationships below wait for the same reason.
        writer.add("[Content_Types].xml", types + "</Types>");
        writer.add("_rels/.rels", rels({{"officeDocument", "ppt/presentation.xml"}}));
        writer.add("ppt/presentation.xml", "<p:presentation" + NS + "><p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/>"
                                           "</p:sldMasterIdLst><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>");
        writer.add("ppt/_rels/presentation.xml.rels", rels(presentation_rels));
        writer.add("ppt/slideMasters/slideMaster1.xml", "<p:sldMaster" + NS + "><p:cSld><p:spTree/></p:cSld><p:sldLayoutIdLst>"
                                                        "<p:sldLayoutId r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>");
        writer.add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                   rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"theme", "../theme/theme1.xml"}}));
        writer.add("ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout" + NS + "><p:cSld name=\"Title\"><p:spTree/></p:cSld></p:sldLayout>");
        writer.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
        // Supplies what the slides refer to: accent1 for the shape fills and the minor Latin font
        // behind the "+mn-lt" typeface of the bullets.
        writer.add("ppt/theme/theme1.xml", "<a:theme" + NS + " name=\"T\"><a:themeElements><a:clrScheme name=\"c\"><a:accent1>"
                                           "<a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme><a:fontScheme name=\"f\"><a:minorFont>"
                                           "<a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"x\"/>"
                                           "</a:themeElements></a:theme>");
        // Completes the archive before the lambda returns; the stream is then destroyed, which
        // flushes and closes the file before a caller can open it.
        writer.finish();
        return file;
    }();
    return path;
}

// One iteration opens the package, builds the model from it and destroys both, so nothing is
// carried over from one iteration to the next.
void OpenAndModel(benchmark::State& state)
{
    std::size_t shapes = 0;
    for (auto _ : state) {
        const PptxPackage pptx(package());
        const auto model = PresentationModel::from_package(pptx);
        shapes = model.slide(SLIDES)->get("shapes").items().size();
        benchmark::DoNotOptimize(shapes);
    }
    // ru_maxrss is the peak of the whole process up to now, not of this loop alone, so it also
    // includes the memory used to write the package. Linux reports it in KiB, hence the division
    // by 1024 to get MiB.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["package_MiB"] = static_cast<double>(std::filesystem::file_size(package())) / (1 << 20);
    state.counters["shapes_per_slide"] = static_cast<double>(shapes);
}
BENCHMARK(OpenAndModel)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN so that the temporary package can be deleted once the
// benchmarks have run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(package());
    return 0;
}
