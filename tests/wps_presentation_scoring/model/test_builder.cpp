/*
 * Builds small PPTX packages in memory, writes them to temporary folders, reads them back through
 * PptxPackage and PresentationModel, and compares the resulting nodes with expected JSON. One rich
 * presentation feeds several tests: its slide XML refers to relationship ids that the relationship
 * parts define, so both have to change together. Tests that need a broken or varied package edit
 * the part texts before anything is written. The remaining tests check model equality, the theme
 * signature and the image header reader without a full package, or with a minimal one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/hash.h"

#include "support/temp_dir.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/xml_snippet.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;
using zedo::testing::json;
using zedo::testing::relationships_xml;
using zedo::testing::TempDir;

namespace {

// Both namespace declarations begin with a space because they are appended directly to an element
// name.
const std::string DGM = R"( xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram")";
const std::string C = R"( xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart")";

std::string rich_shapes()
{
    using zedo::testing::shape_xml;
    // The r:id, r:embed and r:link values here are resolved by the relationships of slide1.xml in
    // rich_presentation(). rId70 and rId71 have no entry there, which is the case of a diagram
    // whose style part cannot be found. The alternate content offers a choice for p14 and no
    // fallback, so the shape named Hidden must not show up in the model.
    return shape_xml("Box",
                     R"(<a:p><a:r><a:rPr><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mj-lt"/>)"
                     R"(<a:hlinkClick r:id="rId5"/></a:rPr><a:t>Go</a:t></a:r></a:p>)",
                     2, R"(<a:xfrm><a:off x="1" y="2"/><a:ext cx="3" cy="4"/></a:xfrm><a:prstGeom prst="rect"/>)"
                        R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)") +
           R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="3" name="Group"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)"
           R"(<p:pic><p:nvPicPr><p:cNvPr id="4" name="Pic"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>)"
           R"(<p:blipFill><a:blip r:embed="rId2"><a:alphaModFix amt="50000"/></a:blip><a:srcRect l="10000" b="5000"/><a:stretch/></p:blipFill>)"
           R"(<p:spPr><a:prstGeom prst="rect"/></p:spPr></p:pic></p:grpSp>)"
           R"(<mc:AlternateContent><mc:Choice Requires="p14">)" +
           shape_xml("Hidden", "", 20) +
           R"(</mc:Choice></mc:AlternateContent>)"
           R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="6" name="Chart"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>)"
           R"(<p:xfrm><a:off x="7" y="8"/><a:ext cx="9" cy="10"/></p:xfrm><a:graphic><a:graphicData><c:chart)" +
           C + R"( r:id="rId3"/></a:graphicData></a:graphic></p:graphicFrame>)"
               R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="7" name="Diagram"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>)"
               R"(<a:graphic><a:graphicData><dgm:relIds)" +
           DGM + R"( r:dm="rId6" r:lo="rId7" r:qs="rId70" r:cs="rId71"/></a:graphicData></a:graphic></p:graphicFrame>)"
                 R"(<p:pic><p:nvPicPr><p:cNvPr id="8" name="Movie"/><p:cNvPicPr/><p:nvPr><a:videoFile r:link="rId8"/></p:nvPr></p:nvPicPr>)"
                 R"(<p:blipFill/><p:spPr/></p:pic>)"
                 R"(<p:sp><p:nvSpPr><p:cNvPr id="9" name="Plain"/><p:cNvSpPr/><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>)";
}

// Starts from the minimal package and overwrites or adds parts. A part name assigned here replaces
// the minimal version completely, so replaced relationship parts must list again whatever is still
// needed, such as the layout and the theme.
zedo::testing::PptxParts rich_presentation()
{
    auto package = zedo::testing::minimal_presentation(rich_shapes());
    auto& parts = package.parts;
    const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
    parts["ppt/media/image1.png"] = zedo::testing::tiny_png();
    // Entries hold id, type, target and whether the target is external. Targets are relative to
    // ppt/slides, except the video, which is external and a Windows path.
    parts["ppt/slides/_rels/slide1.xml.rels"] = relationships_xml({
        {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false},
        {"rId2", "image", "../media/image1.png", false},
        {"rId3", "chart", "../charts/chart1.xml", false},
        {"rId5", "slide", "slide2.xml", false},
        {"rId6", "diagramData", "../diagrams/data1.xml", false},
        {"rId7", "diagramLayout", "../diagrams/layout1.xml", false},
        {"rId8", "video", "C:\\clips\\intro.mp4", true},
        {"rId9", "notesSlide", "../notesSlides/notesSlide1.xml", false},
        {"rId10", "comments", "../comments/comment1.xml", false},
    });
    // show="0" hides the slide. It still counts as slide 2, and the hyperlink of Box points to it.
    parts["ppt/slides/slide2.xml"] = zedo::testing::slide_xml(
        zedo::testing::shape_xml("Box", R"(<a:p><a:r><a:rPr><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></a:rPr><a:t>x</a:t></a:r></a:p>)"),
        "", R"( show="0")");
    package.overrides["ppt/slides/slide2.xml"] = pml + "slide+xml";
    // The order of sldIdLst gives the slide numbers: rId2 is slide 1 and rId5 is slide 2. The
    // custom show also lists rId3, which is the theme and not a slide, so the show is expected to
    // hold slide 2 alone.
    parts["ppt/presentation.xml"] =
        std::string("<p:presentation") + zedo::testing::PPTX_NAMESPACES +
        R"(><p:sldMasterIdLst><p:sldMasterId r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst><p:sldId r:id="rId2"/><p:sldId r:id="rId5"/>)"
        R"(</p:sldIdLst><p:sldSz cx="9144000" cy="6858000" type="screen4x3"/><p:custShowLst><p:custShow name="Short" id="0"><p:sldLst>)"
        R"(<p:sld r:id="rId5"/><p:sld r:id="rId3"/></p:sldLst></p:custShow></p:custShowLst></p:presentation>)";
    parts["ppt/_rels/presentation.xml.rels"] = relationships_xml({
        {"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
        {"rId2", "slide", "slides/slide1.xml", false},
        {"rId3", "theme", "theme/theme1.xml", false},
        {"rId4", "presProps", "presProps.xml", false},
        {"rId5", "slide", "slides/slide2.xml", false},
        {"rId6", "viewProps", "viewProps.xml", false},
        {"rId7", "font", "fonts/font1.fntdata", false},
    });
    // A part that is not XML; the presentation has to build with it present.
    parts["ppt/fonts/font1.fntdata"] = std::string(64, '\x01');
    // The custShow id 0 refers to the show with id 0 in presentation.xml, which is how the
    // settings get the name "Short".
    parts["ppt/presProps.xml"] = std::string("<p:presentationPr") + zedo::testing::PPTX_NAMESPACES +
                                 R"(><p:showPr loop="1" useTimings="0"><p:kiosk/><p:sldRg st="1" end="2"/><p:custShow id="0"/>)"
                                 R"(</p:showPr></p:presentationPr>)";
    parts["ppt/viewProps.xml"] = std::string("<p:viewPr") + zedo::testing::PPTX_NAMESPACES +
                                 R"( lastView="sldSorterView" showComments="1"/>)";
    // The category points are stored with idx 1 before idx 0 and must come out in index order, as
    // a, b. They sit in xVal behind an empty c:cat, so an empty category element must not end the
    // search for categories.
    parts["ppt/charts/chart1.xml"] =
        "<c:chartSpace" + C + " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
        R"(<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:layout/>)"
        R"(<c:barChart><c:ser><c:order val="0"/><c:tx><c:strRef><c:strCache><c:pt idx="0"><c:v>S1</c:v></c:pt></c:strCache></c:strRef></c:tx>)"
        R"(<c:cat/><c:xVal><c:strLit><c:pt idx="1"><c:v>b</c:v></c:pt><c:pt idx="0"><c:v>a</c:v></c:pt></c:strLit></c:xVal>)"
        R"(<c:val><c:numRef><c:numCache><c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="1"><c:v>2.5</c:v></c:pt></c:numCache></c:numRef></c:val>)"
        R"(</c:ser></c:barChart></c:plotArea><c:legend><c:legendPos val="r"/></c:legend></c:chart></c:chartSpace>)";
    // The point of type doc and the point without text give no entry. The runs A, A, B and the
    // single run ABAB are both expected to read as "AB". Of the two connections only the one
    // without a type is counted, not the presOf one.
    parts["ppt/diagrams/data1.xml"] =
        "<dgm:dataModel" + DGM + " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
        R"(<dgm:ptLst><dgm:pt type="doc"><dgm:t><a:p><a:r><a:t>Doc</a:t></a:r></a:p></dgm:t></dgm:pt>)"
        R"(<dgm:pt modelId="1"><dgm:t><a:p><a:r><a:t>A</a:t></a:r><a:r><a:t>A</a:t></a:r><a:r><a:t>B</a:t></a:r></a:p></dgm:t></dgm:pt>)"
        R"(<dgm:pt modelId="2"><dgm:t><a:p><a:r><a:t>ABAB</a:t></a:r></a:p></dgm:t></dgm:pt><dgm:pt modelId="3"/></dgm:ptLst>)"
        R"(<dgm:cxnLst><dgm:cxn modelId="4"/><dgm:cxn type="presOf" modelId="5"/></dgm:cxnLst></dgm:dataModel>)";
    // The middle category has no type and is left out, so two of the three remain.
    parts["ppt/diagrams/layout1.xml"] = "<dgm:layoutDef" + DGM +
                                        R"( uniqueId="urn:layout/list"><dgm:catLst><dgm:cat type="list"/><dgm:cat/>)"
                                        R"(<dgm:cat type="convert"/></dgm:catLst></dgm:layoutDef>)";
    parts["ppt/notesSlides/notesSlide1.xml"] = std::string("<p:notes") + zedo::testing::PPTX_NAMESPACES +
                                               R"(><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>Say hello</a:t></a:r>)"
                                               R"(</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:notes>)";
    parts["ppt/comments/comment1.xml"] = std::string("<p:cmLst") + zedo::testing::PPTX_NAMESPACES +
                                         R"(><p:cm authorId="0" dt="2024-01-01T00:00:00" idx="1"><p:pos x="10" y="20"/>)"
                                         R"(<p:text>Check</p:text></p:cm></p:cmLst>)";
    // A layout picture fill without placement under a master whose picture fill is stretched.
    parts["ppt/slideLayouts/slideLayout1.xml"] =
        std::string("<p:sldLayout") + zedo::testing::PPTX_NAMESPACES +
        R"( type="title"><p:cSld name="Title Slide"><p:bg><p:bgPr><a:blipFill><a:blip r:embed="rId2"/></a:blipFill></p:bgPr></p:bg>)"
        R"(<p:spTree><p:sp><p:nvSpPr><p:cNvPr id="2" name="L"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:solidFill><a:schemeClr val="accent1"/>)"
        R"(</a:solidFill></p:spPr></p:sp></p:spTree></p:cSld></p:sldLayout>)";
    // Relationship ids are local to a part. The rId2 in the layout background is looked up here
    // and not in the slide's relationships, even though both lead to the same image.
    parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml", false},
                           {"rId2", "image", "../media/image1.png", false}});
    std::string& master = parts["ppt/slideMasters/slideMaster1.xml"];
    // 8 is the length of "<p:cSld>". The replacement adds a name and a stretched picture
    // background and keeps the rest of the master as the minimal package has it.
    master.replace(master.find("<p:cSld>"), 8,
                   R"(<p:cSld name="Office Master"><p:bg><p:bgPr><a:blipFill><a:blip/><a:stretch><a:fillRect/></a:stretch></a:blipFill></p:bgPr></p:bg>)");
    return package;
}

// Keeps folder, package and model together for the length of a test. Members are destroyed in
// reverse order, so the model and the package are gone before the temporary folder is.
struct Built {
    TempDir dir;
    std::unique_ptr<PptxPackage> package;
    std::unique_ptr<PresentationModel> model;
    explicit Built(const zedo::testing::PptxParts& parts)
    {
        // The file has to be on disk before the package opens it, and the model is then built from
        // the open package.
        parts.write(dir / "deck.pptx");
        package = std::make_unique<PptxPackage>(dir / "deck.pptx");
        model = std::make_unique<PresentationModel>(PresentationModel::from_package(*package));
    }
};

} // namespace

TEST(ModelBuilder, SlidesShapesAndTheirResolution)
{
    Built built(rich_presentation());
    const PresentationModel& model = *built.model;
    const NodePtr slide = model.slide(1);
    // Fatal, because the slide is dereferenced from here on. Slides are numbered from 1, and a
    // number outside the two slides gives a null pointer and no exception.
    ASSERT_TRUE(slide);
    EXPECT_EQ(model.slide(0), nullptr);
    EXPECT_EQ(model.slide(3), nullptr);
    EXPECT_EQ(json(slide->value("layout_name")), R"("Title Slide")");
    std::vector<std::string> names;
    for (const auto& shape : slide->get("shapes").items()) {
        names.push_back(shape.node()->value("name").as_text());
    }
    // Shapes come as one flat list in document order, with the content of a group directly after
    // the group: Pic follows Group. Hidden is absent.
    EXPECT_EQ(names, (std::vector<std::string>{"Box", "Group", "Pic", "Chart", "Diagram", "Movie", "Plain"}));

    const NodePtr box = shape_named(*slide, "Box");
    // The shape uses the scheme colour accent1, which the theme reached through the layout turns
    // into a plain RGB value.
    EXPECT_EQ(json(box->get("fill").node()->value("color")), R"("#4472C4")");
    const ModelNode& run = *box->get("paragraphs").items()[0].node()->get("runs").items()[0].node();
    // The theme has no colour named tx1, so the reference is kept as text instead of being
    // dropped.
    EXPECT_EQ(json(run.value("color")), R"("scheme:tx1")");
    // +mj-lt stands for the major Latin font, and the theme's font name replaces it.
    EXPECT_EQ(json(run.value("font")), R"("Calibri Light")");
    // The link's rId5 is followed to the slide part, and that part's position in the presentation
    // gives target_slide 2.
    EXPECT_EQ(json(box->get("hyperlinks").project()),
              R"([{"action":null,"anchor_text":"Go","kind":"slide","source":"hlinkClick","target":"ppt/slides/slide2.xml",)"
              R"("target_slide":2,"tooltip":null}])");
    EXPECT_EQ(json(box->value("text_direction")), R"("horz")");
    EXPECT_EQ(json(box->value("text_autofit_scale")), "1.0");

    const NodePtr group = shape_named(*slide, "Group");
    const NodePtr picture = shape_named(*slide, "Pic");
    // The group has no picture of its own and takes crop and media from the picture inside it.
    // Crop values are stored in thousandths of a percent: l="10000" is 0.1 and b="5000" is 0.05.
    // Sides that are not written stay out of the map.
    EXPECT_EQ(json(group->value("crop")), R"({"bottom":0.05,"left":0.1})");
    EXPECT_EQ(json(group->get("media").node()->value("part_name")), R"("ppt/media/image1.png")");
    // Compares pointers: both shapes refer to one media node, not to equal copies.
    EXPECT_EQ(group->get("media").node(), picture->get("media").node());
    EXPECT_EQ(json(picture->value("group_name")), R"("Group")");
    // Counted from 1 over the flat list: Box is 1, Group 2 and Pic 3.
    EXPECT_EQ(json(picture->value("z_order")), "3");
    // The alphaModFix amount of 50000 is 50 percent, hence 0.5.
    EXPECT_EQ(json(picture->value("opacity")), "0.5");
    EXPECT_EQ(json(picture->value("lock_aspect_ratio")), "true");
    EXPECT_EQ(json(group->value("shape_type")), R"("grpSp")");

    const NodePtr chart = shape_named(*slide, "Chart");
    // A graphic frame is reported by what it contains and not as a frame.
    EXPECT_EQ(json(chart->value("shape_type")), R"("chart")");
    // The position comes from the p:xfrm of the frame, as a graphic frame has no p:spPr to hold
    // one.
    EXPECT_EQ(json(chart->value("x")), "7");
    // Series values stay strings as cached in the file, "1" and "2.5", so no number formatting
    // enters the comparison.
    EXPECT_EQ(json(chart->get("chart").project()),
              R"({"chart_type":"barChart","legend_position":"r","series":[{"categories":["a","b"],"name":"S1","order":0,)"
              R"("values":["1","2.5"]}],"title":"Sales"})");
    const NodePtr diagram = shape_named(*slide, "Diagram");
    const ModelNode& smartart = *diagram->get("smartart").node();
    EXPECT_EQ(json(smartart.value("data_texts")), R"(["AB","AB"])");
    EXPECT_EQ(json(smartart.value("data_connection_count")), "1");
    EXPECT_EQ(json(smartart.value("layout_unique_id")), R"("urn:layout/list")");
    EXPECT_EQ(json(smartart.value("layout_categories")), R"(["list","convert"])");
    // The diagram refers to rId70 for its style, and no relationship has that id. The field is
    // null and the rest of the diagram is still read.
    EXPECT_EQ(json(smartart.value("style_part")), "null");
    // Only the length is checked: a SHA-256 digest in hex has 64 digits.
    EXPECT_EQ(smartart.value("data_sha256").as_text().size(), 64u);

    // The linked video lies nowhere near the deck: the playback keeps its source without media.
    const NodePtr movie = shape_named(*slide, "Movie");
    EXPECT_EQ(json(movie->get("playback").node()->value("source")), R"("C:\\clips\\intro.mp4")");
    EXPECT_TRUE(movie->get("playback").node()->get("media").is_null());
    EXPECT_EQ(json(placeholder_shape(*slide, Value("body"))->value("name")), R"("Plain")");
    // No shape on this slide is a title placeholder, so the search gives a null pointer.
    EXPECT_EQ(placeholder_shape(*slide, Value("title")), nullptr);

    EXPECT_EQ(slide->value("notes").as_text(), "Say hello");
    EXPECT_EQ(json(slide->get("comments").project()),
              R"([{"author_id":"0","created":"2024-01-01T00:00:00","index":"1","text":"Check","x":10,"y":20}])");
    // The chart is the first entry although rId1 and rId2 stand before it in the relationship
    // part, so the list does not simply mirror that part. The entry shows no relationship id, and
    // ../charts has been resolved to a package path.
    EXPECT_EQ(json(slide->get("relationships").items()[0].project()),
              R"({"external":false,"kind":"chart","target":"ppt/charts/chart1.xml","target_exists":true,)"
              R"("type_uri":"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart"})");
}

TEST(ModelBuilder, DesignPartsSettingsAndAccessors)
{
    Built built(rich_presentation());
    const PresentationModel& model = *built.model;
    const NodePtr layout = model.layout(Value("Title Slide"));
    ASSERT_TRUE(layout);
    // A layout can be asked for by name or by a number starting at 1; both return the same node.
    EXPECT_EQ(layout, model.layout(Value(1)));
    // The layout's picture fill says neither tile nor stretch, while the fill of its master is
    // stretched. The expected value is false and not null.
    EXPECT_EQ(json(layout->get("background").node()->get("fill").node()->value("tiled")), "false");
    EXPECT_EQ(json(layout->get("background").node()->get("media").project()),
              json(model.media_part("ppt/media/image1.png")->canonical_dict()));
    // On a layout the scheme colour is kept as a reference, whereas the same accent1 on a slide
    // shape is resolved to RGB.
    EXPECT_EQ(json(shapes_named(*layout, "L")[0]->get("fill").node()->value("color")), R"("scheme:accent1")");
    const NodePtr master = model.master(Value("Office Master"));
    ASSERT_TRUE(master);
    // A master is also found by its part name, and a number past the end gives a null pointer.
    EXPECT_EQ(master, model.master(Value("ppt/slideMasters/slideMaster1.xml")));
    EXPECT_EQ(model.master(Value(2)), nullptr);
    // The outer key is the kind of text and the inner key the level. Unset properties are listed
    // as null, and the font stays the theme reference +mj-lt, unlike a slide run.
    EXPECT_EQ(json(master->get("text_styles").project()),
              R"({"title":{"1":{"alignment":"center","bold":null,"color":null,"color_transforms":{},"east_asian_font":null,)"
              R"("font":"+mj-lt","is_break":false,"italic":null,"language":null,"size":44.0,"text":"","underline":null}}})");
    EXPECT_EQ(json(master->get("paragraph_line_spacings").project()), R"({"title":{"1":{"kind":"percent","value":0.9}}})");
    // Identity is checked here and for the theme below: layouts point to the shared nodes of the
    // model.
    EXPECT_EQ(layout->get("master").node(), master);
    const NodePtr theme = model.theme(Value("Office Theme"));
    EXPECT_EQ(layout->get("theme").node(), theme);
    // The system colour keeps its name with a prefix, since its actual value depends on the
    // machine that shows it.
    EXPECT_EQ(json(theme->value("colors")), R"({"accent1":"#4472C4","dk1":"sysClr:windowText","lt1":"#FFFFFF"})");
    // This is the digest of the second vector in ThemeSignature.GoldenVectors, so the two must
    // change together.
    EXPECT_EQ(json(theme->value("format_signature")),
              R"("b45934e2430b45fa9b140fb2c53cb61d7ff89dac3ac639268beb60f8d4966605")");
    EXPECT_EQ(json(model.media_part("ppt/media/image1.png")->canonical_dict()),
              R"({"content_type":"image/png","kind":"image","part_name":"ppt/media/image1.png","sha256":")" +
                  zedo::base::sha256_hex(zedo::testing::tiny_png()) + R"(","size":)" +
                  std::to_string(zedo::testing::tiny_png().size()) + "}");
    // The pixel width can be read from the node but is not part of the canonical form compared
    // above.
    EXPECT_EQ(json(model.media_part("ppt/media/image1.png")->value("width_px")), "1");

    const NodePtr second = model.slide(2);
    EXPECT_TRUE(second->value("hidden").as_bool());
    const auto& settings = *model.root().get("settings").node();
    // The fixture's attributes arrive here as typed values: loop="1" is true, useTimings="0" is
    // false, and the range from 1 to 2 is [1,2]. Settings found nowhere in the package are null,
    // or false in the case of frame_slides and show_narration.
    EXPECT_EQ(json(settings.canonical_dict()),
              R"({"color_mode":null,"custom_shows":[{"name":"Short","slide_indices":[2]}],"frame_slides":false,)"
              R"("last_view":"sldSorterView","loop":true,"notes_height":null,"notes_width":null,"print_what":null,)"
              R"("selected_custom_show":"Short","show_comments":true,"show_narration":false,"show_range":[1,2],)"
              R"("show_type":"kiosk","slide_height":6858000,"slide_size_type":"screen4x3","slide_width":9144000,)"
              R"("use_timings":false})");
}

TEST(ModelBuilder, LayoutPictureFillDeclaringTileKeepsIt)
{
    auto parts = rich_presentation();
    std::string& layout = parts.parts["ppt/slideLayouts/slideLayout1.xml"];
    layout.replace(layout.find("<a:blip r:embed=\"rId2\"/>"), 23, "<a:blip r:embed=\"rId2\"/><a:tile/>");
    Built built(parts);
    const NodePtr fill = built.model->layout(Value(1))->get("background").node()->get("fill").node();
    // A tile element written in the layout itself wins over the stretched fill of the master, and
    // the master's own value below stays false.
    EXPECT_EQ(json(fill->value("tiled")), "true");
    EXPECT_EQ(json(built.model->master(Value(1))->get("background").node()->get("fill").node()->value("tiled")),
              "false");
}

TEST(ModelBuilder, SlideWithoutLayoutAndLinkedMediaBesideTheFile)
{
    auto parts = rich_presentation();
    std::string& rels = parts.parts["ppt/slides/_rels/slide1.xml.rels"];
    // Cuts the text from the start of the rId1 element to the start of rId2, which removes the
    // layout relationship alone. The second argument of erase is a length, hence the subtraction.
    rels.erase(rels.find("<Relationship Id=\"rId1\""), rels.find("<Relationship Id=\"rId2\"") - rels.find("<Relationship Id=\"rId1\""));
    // Built is not used here because the film file has to lie beside the deck before the model is
    // built.
    TempDir dir;
    parts.write(dir / "deck.pptx");
    // The link names C:\clips\intro.mp4. Only its last component matches this file, so the media
    // is found by file name in the deck's own folder.
    std::ofstream(dir / "intro.mp4", std::ios::binary) << "movie bytes";
    const PptxPackage package(dir / "deck.pptx");
    const auto model = PresentationModel::from_package(package);
    const NodePtr slide = model.slide(1);
    EXPECT_TRUE(slide->get("layout").is_null());
    EXPECT_TRUE(slide->value("layout_name").is_null());
    const NodePtr box = shape_named(*slide, "Box");
    // Without a layout there is no way to a master and its theme, so the colour stays a scheme
    // reference. The font below stays +mj-lt for the same reason.
    EXPECT_EQ(json(box->get("fill").node()->value("color")), R"("scheme:accent1")");
    const ModelNode& run = *box->get("paragraphs").items()[0].node()->get("runs").items()[0].node();
    EXPECT_EQ(json(run.value("font")), R"("+mj-lt")");
    const NodePtr media = shape_named(*slide, "Movie")->get("playback").node()->get("media").node();
    ASSERT_TRUE(media);
    // Media from outside the package gets a part name under external/, and its type follows from
    // the film file. Digest and size are taken from the file on disk; "movie bytes" has 11 bytes.
    EXPECT_EQ(json(media->canonical_dict()),
              R"({"content_type":"video/mp4","kind":"video","part_name":"external/intro.mp4","sha256":")" +
                  zedo::base::sha256_hex("movie bytes") + R"(","size":11})");
}

TEST(ModelEquality, CanonicalProjectionIgnoresIdsAndCompareNumbersByValue)
{
    // The two packages differ only in the shape id, 2 against 77, and in one relationship id,
    // changed below. Neither belongs to the content of a slide, so the slides have to compare
    // equal.
    auto first = zedo::testing::minimal_presentation(zedo::testing::shape_xml("A", "<a:p/>", 2));
    auto second = zedo::testing::minimal_presentation(zedo::testing::shape_xml("A", "<a:p/>", 77));
    std::string& rels = second.parts["ppt/slides/_rels/slide1.xml.rels"];
    rels.replace(rels.find("rId1"), 4, "rId42");
    Built a(first);
    Built b(second);
    EXPECT_TRUE(model_equal(*a.model->slide(1), *b.model->slide(1)));
    EXPECT_EQ(json(shape_named(*a.model->slide(1), "A")->value("shape_type")), R"("sp")");

    NodePtr x = make_node("OutlineModel");
    NodePtr y = make_node("OutlineModel");
    x->set("width", Value(1));
    y->set("width", Value(1.0));
    // An integer 1 and a floating 1.0 are equal although their stored types differ.
    EXPECT_TRUE(model_equal(*x, *y));
    y->set("width", Value(true));
    EXPECT_TRUE(model_equal(*x, *y)); // as Python's == would
    y->set("dash", "dot");
    EXPECT_FALSE(model_equal(*x, *y));
    // Both nodes are empty, so the differing model type alone makes them unequal.
    EXPECT_FALSE(model_equal(*make_node("OutlineModel"), *make_node("HeaderFooterModel")));
    EXPECT_TRUE(x->is_selectable("width"));
    // source_id is an identifier from the file and cannot be selected, while a content field such
    // as effects can.
    EXPECT_FALSE(make_node("ShapeModel")->is_selectable("source_id"));
    EXPECT_TRUE(make_node("ShapeModel")->is_selectable("effects"));
    EXPECT_EQ(unscored_source_fields().size(), 7u);
    // An unknown model name throws at once, so a misspelt name cannot produce an empty node.
    EXPECT_THROW(make_node("NoSuchModel"), zedo::base::KeyError);
}

TEST(ThemeSignature, GoldenVectors)
{
    // The digests are fixed results, so a change in how elements are encoded shows up here. The
    // third vector combines what could be encoded in several ways: unsorted attributes, a prefixed
    // and a plain attribute with the same local name, an apostrophe beside double quotes, a tab, a
    // backslash, surrounding spaces and non-ASCII text.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<a:fmtScheme name="Office"/>)", "0f566f05835ae34bc8da5e28d297348bdd29b4b9a0d17efbf1ba45a1f83972dd"},
        {R"(<a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst></a:fmtScheme>)",
         "b45934e2430b45fa9b140fb2c53cb61d7ff89dac3ac639268beb60f8d4966605"},
        {R"(<a:fmtScheme xmlns:x="urn:x"><a:effectStyle x:b="2" b="1" a="z">  it's "中" )" "\t" R"(</a:effectStyle><a:x>\</a:x></a:fmtScheme>)",
         "d61f69bfe9887f01bf1e1e2fe6e0222259af368ac3d9581c9b7131bbd899be83"},
    };
    for (const auto& [xml, digest] : cases) {
        const zedo::testing::XmlSnippet snippet(xml);
        EXPECT_EQ(format_signature(snippet.element()), digest) << xml;
    }
    // The encoding is a tuple of tag, attributes, text and children. The element has
    // name="Office", yet its attribute tuple is empty, so renaming a format scheme leaves the
    // signature as it was.
    EXPECT_EQ(structural_encoding(zedo::testing::XmlSnippet(std::get<0>(cases[0])).element()),
              "('fmtScheme', (), '', ())");
    // Escapes double with every level, so a deep hostile element has no signature instead of exhausting memory.
    std::string deep;
    // The attribute value is an apostrophe, which brings quoting into play at the innermost level.
    // Doubling over forty levels would mean around 2^40 characters, roughly a million million.
    for (int i = 0; i < 40; ++i) {
        deep += "<a:x v=\"'\">";
    }
    for (int i = 0; i < 40; ++i) {
        deep += "</a:x>";
    }
    // The absence of a signature is reported as an empty optional, neither as an exception nor as
    // the digest of a shortened text.
    EXPECT_EQ(format_signature(zedo::testing::XmlSnippet(deep).element()), std::nullopt);
}

TEST(ImageHeader, PngAndJpegSizesWithoutDecoding)
{
    EXPECT_EQ(image_header_size(zedo::testing::tiny_png()), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    // A hand-made header: start marker, an E0 segment of length 4 to skip, a padding FF, then the
    // C0 frame segment. The frame stores precision 8, height 0x0020 and width 0x0040 in that
    // order, while the function returns width first, so 64 and 32. The explicit length of 19 is
    // needed because the bytes contain zeros.
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xFF\xC0\x00\x11\x08\x00\x20\x00\x40\x03", 19);
    // The frame segment declares 17 bytes, counted from its length field at offset 11, so it ends
    // at offset 28. The padding makes the data 31 bytes long and the segment complete.
    jpeg += std::string(12, '\0');
    EXPECT_EQ(image_header_size(jpeg), std::make_pair(std::int64_t{64}, std::int64_t{32}));
    EXPECT_EQ(image_header_size(jpeg.substr(0, 14)), std::nullopt);           // the frame segment is cut off
    EXPECT_EQ(image_header_size(std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)), std::nullopt); // scan before frame
    // After the start marker a segment has to begin with FF; a zero byte there ends the search.
    EXPECT_EQ(image_header_size(std::string("\xFF\xD8\x00", 3)), std::nullopt);
    EXPECT_EQ(image_header_size("GIF89a\x01\x00\x01\x00"), std::nullopt);
    // PNG keeps width and height in bytes 16 to 23, so 23 bytes are one short of the complete
    // height.
    EXPECT_EQ(image_header_size(zedo::testing::tiny_png().substr(0, 23)), std::nullopt);
}

TEST(ModelBuilder, StrictNamespacesReadLikeTransitionalOnes)
{
    auto parts = zedo::testing::minimal_presentation(zedo::testing::shape_xml(
        "Box", R"(<a:p><a:r><a:t>strict</a:t></a:r></a:p>)", 2,
        R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)"));
    // Maps the transitional namespaces to the strict ones. The relationships entry is also the
    // beginning of the relationship type URIs, so those change along with it.
    const std::pair<std::string, std::string> strict[] = {
        {"http://schemas.openxmlformats.org/presentationml/2006/main", "http://purl.oclc.org/ooxml/presentationml/main"},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", "http://purl.oclc.org/ooxml/drawingml/main"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
         "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    };
    for (auto& [name, bytes] : parts.parts) {
        for (const auto& [transitional, replacement] : strict) {
            // The search goes on from the replaced position. This ends because no replacement
            // contains the text that is being searched for.
            for (std::size_t at = bytes.find(transitional); at != std::string::npos; at = bytes.find(transitional, at)) {
                bytes.replace(at, transitional.size(), replacement);
            }
        }
    }
    Built built(parts);
    const NodePtr box = shape_named(*built.model->slide(1), "Box");
    // Finding the shape at all shows that slide, relationships and shape tree were recognised. The
    // colour and the layout name below additionally need the theme and the layout to be reached.
    ASSERT_TRUE(box);
    EXPECT_EQ(box->value("text").as_text(), "strict");
    EXPECT_EQ(json(box->get("fill").node()->value("color")), R"("#4472C4")");
    EXPECT_EQ(json(built.model->slide(1)->value("layout_name")), R"("Title Slide")");
}

TEST(ModelBuilder, ReaderErrorsPropagateFromTheBuild)
{
    auto parts = rich_presentation();
    parts.parts.erase("ppt/charts/chart1.xml");
    parts.parts["ppt/charts/chart1.bin"] = "not xml";
    std::string& rels = parts.parts["ppt/slides/_rels/slide1.xml.rels"];
    // 20 is the length of "../charts/chart1.xml", and the new target has the same length. The
    // relationship is still of the chart type, so the builder tries to parse the part.
    rels.replace(rels.find("../charts/chart1.xml"), 20, "../charts/chart1.bin");
    TempDir dir;
    parts.write(dir / "deck.pptx");
    const PptxPackage package(dir / "deck.pptx");
    // The exception is caught by hand because its text is checked too: it has to name the part
    // that could not be read. Reaching FAIL() means that the bad part was passed over silently.
    try {
        PresentationModel::from_package(package);
        FAIL() << "built";
    } catch (const PptxPackageError& error) {
        EXPECT_STREQ(error.what(), "PPTX part is not XML: ppt/charts/chart1.bin");
    }
    // A chart relationship whose part is absent is skipped.
    parts.parts.erase("ppt/charts/chart1.bin");
    // The relationship is still there and only its target is gone. The build succeeds and the
    // shape remains, with a null chart.
    Built built(parts);
    EXPECT_TRUE(shape_named(*built.model->slide(1), "Chart")->get("chart").is_null());
}

TEST(ModelEquality, ProjectionSortsMapKeysAtEveryDepth)
{
    NodePtr fill = make_node("FillModel");
    // position is inserted before color on purpose, so that insertion order and sorted order
    // differ.
    zedo::base::Map stop;
    stop.set("position", Value(0.5));
    stop.set("color", "#FFFFFF");
    fill->set("gradient_stops", Value::list({Value(std::move(stop))}));
    const Value projected = fill->canonical_dict();
    // The map sits inside a list inside a field, so sorting has to go down through both.
    const auto& entry = projected.get("gradient_stops")->items()[0].as_map().entries();
    EXPECT_EQ(entry[0].key.as_text(), "color");
    EXPECT_EQ(entry[1].key.as_text(), "position");
    // Canonical fields keep their declared order.
    EXPECT_EQ(projected.as_map().entries()[0].key.as_text(), "kind");
    // In alphabetical order color_transforms would stand before kind. Finding it at index 5, after
    // kind at index 0, shows that the node's own fields are not sorted.
    EXPECT_EQ(projected.as_map().entries()[5].key.as_text(), "color_transforms");
}

// A placeholder element with neither type nor index (LibreOffice's body of a "title, content" slide) is the
// placeholder of index 0; a shape without one is no placeholder, and written attributes are read as they are.
TEST(ModelBuilder, BarePlaceholderIsTheOneOfIndexZero)
{
    const auto with = [](const std::string& placeholder, const std::string& name) {
        std::string shape = zedo::testing::shape_xml(name, "<a:p/>");
        // 9 is the length of "<p:nvPr/>". An empty placeholder text gives an open and closed
        // p:nvPr with nothing inside, which is the shape without a placeholder.
        shape.replace(shape.find("<p:nvPr/>"), 9, "<p:nvPr>" + placeholder + "</p:nvPr>");
        return shape;
    };
    Built built(zedo::testing::minimal_presentation(with("<p:ph/>", "Bare") + with("", "Loose") +
                                                     with(R"(<p:ph type="title"/>)", "Title") +
                                                     with(R"(<p:ph idx="1"/>)", "Body")));
    const NodePtr slide = built.model->slide(1);
    ASSERT_TRUE(slide);
    // Joins type and index in one string, so that a missing value shows as null and both are
    // compared at once.
    const auto placeholder = [&](const char* name) {
        const NodePtr shape = shape_named(*slide, name);
        return json(shape->value("placeholder_type")) + " " + json(shape->value("placeholder_index"));
    };
    // Index 0 is filled in only when both attributes are missing. The title below has a type and
    // keeps a null index, and the one with idx="1" keeps a null type.
    EXPECT_EQ(placeholder("Bare"), "null 0");
    EXPECT_EQ(placeholder("Loose"), "null null");
    EXPECT_EQ(placeholder("Title"), R"("title" null)");
    EXPECT_EQ(placeholder("Body"), "null 1");
}
