/*
 * Feeds small DrawingML and PresentationML fragments to the model readers and compares what comes
 * back as JSON text. A typical check parses a fragment with XmlSnippet, hands its root element and
 * an optional theme to a reader, then serialises one value or a whole node. Because the comparison
 * is textual, key order and number form count: 90.0 and 90 are different results, and null differs
 * from false, 0.0 and a missing key. The theme is built in code rather than read from XML, and the
 * tests depend on what it leaves out as well as on what it holds.
 */
#include <gtest/gtest.h>

#include "wps_presentation_scoring/model/drawing.h"
#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/xml_snippet.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::json;
using zedo::testing::XmlSnippet;
using zedo::base::Value;

namespace {

// Holds only what the tests need, and its gaps matter. Since accent1 is the sole colour, tx1 and
// phClr cannot be resolved, and since there is no major East Asian font, "+mj-ea" comes back null.
// Adding either entry would change expected results further down.
NodePtr office_theme()
{
    NodePtr theme = make_node("ThemeModel");
    zedo::base::Map colors;
    colors.set("accent1", "#4472C4");
    theme->set("colors", Value(std::move(colors)));
    theme->set("major_latin_font", "Calibri Light");
    theme->set("minor_latin_font", "Calibri");
    theme->set("minor_east_asian_font", "DengXian");
    return theme;
}

// The snippet is a temporary that lives until the end of the return statement, so the element
// pointer stays valid while read_color and json run. Keeping that pointer in a variable for a
// later statement would leave it dangling. A null theme leaves scheme colours as names.
std::string color_of(const std::string& xml, const ModelNode* theme = nullptr)
{
    return json(read_color(&XmlSnippet(xml).element(), theme));
}

} // namespace

TEST(DrawingParsers, GeometryAndUnits)
{
    // The y offset is padded with spaces and flipV uses the word form of a boolean, so both
    // spellings have to be accepted.
    const XmlSnippet xfrm(R"(<a:xfrm rot="5400000" flipH="1" flipV="false"><a:off x="10" y=" -20 "/></a:xfrm>)");
    const Geometry geometry = read_geometry(&xfrm.element());
    EXPECT_EQ(json(geometry.x), "10");
    EXPECT_EQ(json(geometry.y), "-20");
    EXPECT_TRUE(geometry.cx.is_null()); // no ext child
    // Rotation is stored in 60000ths of a degree: 5400000 / 60000 = 90.0. The offsets above stay
    // as plain integers without conversion.
    EXPECT_EQ(json(geometry.rotation), "90.0");
    EXPECT_TRUE(geometry.flip_horizontal);
    EXPECT_FALSE(geometry.flip_vertical);
    // A null element is valid input and gives a geometry with null fields.
    EXPECT_TRUE(read_geometry(nullptr).x.is_null());
}

TEST(DrawingParsers, ColoursResolveThroughTheThemeOnlyForItsSlots)
{
    const NodePtr theme = office_theme();
    // A colour may be the root itself or sit inside a wrapper such as solidFill. Hex digits come
    // out in upper case, and a scheme name the theme lacks keeps its "scheme:" prefix. For sysClr,
    // val wins over lastClr, which is used only when val is absent. Without val, prstClr still
    // yields its bare tag while schemeClr yields null.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<a:solidFill><a:srgbClr val="4472c4"/></a:solidFill>)", R"("#4472C4")"},
        {R"(<a:schemeClr val="accent1"/>)", R"("#4472C4")"},
        {R"(<a:schemeClr val="tx1"/>)", R"("scheme:tx1")"},
        {R"(<a:schemeClr val="phClr"/>)", R"("scheme:phClr")"},
        {R"(<a:sysClr val="windowText" lastClr="000000"/>)", R"("sysClr:windowText")"},
        {R"(<a:sysClr lastClr="FFFFFF"/>)", R"("sysClr:FFFFFF")"},
        {R"(<a:prstClr/>)", R"("prstClr")"},
        {R"(<a:schemeClr/>)", "null"},
        {R"(<a:ln/>)", "null"},
    };
    for (const auto& [xml, expected] : cases) {
        EXPECT_EQ(color_of(xml, theme.get()), expected) << xml;
    }
    // The same accent1 that resolved above stays a name when no theme is given.
    EXPECT_EQ(color_of(R"(<a:schemeClr val="accent1"/>)"), R"("scheme:accent1")");
    const XmlSnippet transformed(
        R"(<a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/><a:inv/><a:alpha val="60000"/></a:schemeClr></a:solidFill>)");
    // 75000 / 100000 = 0.75, and a transform without val, such as inv, is recorded as true. Alpha
    // is kept out of this map because it is reported separately as transparency. The keys come out
    // sorted, not in document order.
    EXPECT_EQ(json(read_color_transforms(&transformed.element())), R"({"inv":true,"lumMod":0.75})");
    // Transparency is the complement of alpha: 1 - 60000 / 100000 = 0.4.
    EXPECT_EQ(json(read_transparency(&transformed.element())), "0.4");
    // Full opacity given through amt is an explicit 0.0, while the unparsable alpha in the next
    // check gives null, meaning no known value.
    EXPECT_EQ(json(read_transparency(&XmlSnippet(R"(<a:blip><a:alphaModFix amt="100000"/></a:blip>)").element())),
              "0.0");
    EXPECT_EQ(json(read_transparency(&XmlSnippet(R"(<a:blip><a:alpha val="x"/></a:blip>)").element())), "null");
}

TEST(DrawingParsers, FillsInTheirOrderOfPrecedence)
{
    // With noFill present, the colour of the neighbouring solidFill must not leak into the result.
    // An alpha of 25000 becomes transparency 0.75. A gradient leaves the top-level colour null and
    // keeps colours on its stops, with pos 100000 scaled to 1.0. A pattern reports its foreground
    // colour only. An element with no fill child has kind null, which is distinct from the
    // explicit "none".
    const std::pair<const char*, const char*> cases[] = {
        {R"(<p:spPr><a:noFill/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></p:spPr>)",
         R"({"color":null,"color_transforms":{},"gradient_stops":[],"kind":"none","media":null,"transparency":null})"},
        {R"(<p:spPr><a:solidFill><a:srgbClr val="FF0000"><a:alpha val="25000"/></a:srgbClr></a:solidFill></p:spPr>)",
         R"({"color":"#FF0000","color_transforms":{},"gradient_stops":[],"kind":"solid","media":null,"transparency":0.75})"},
        {R"(<p:spPr><a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="000000"/></a:gs><a:gs pos="100000"><a:schemeClr val="accent1"/></a:gs></a:gsLst></a:gradFill></p:spPr>)",
         R"({"color":null,"color_transforms":{},"gradient_stops":[{"color":"#000000","position":0.0,"transparency":null},{"color":"#4472C4","position":1.0,"transparency":null}],"kind":"gradient","media":null,"transparency":null})"},
        {R"(<p:spPr><a:pattFill prst="dkDnDiag"><a:fgClr><a:srgbClr val="00FF00"/></a:fgClr><a:bgClr><a:srgbClr val="0000FF"/></a:bgClr></a:pattFill></p:spPr>)",
         R"({"color":"#00FF00","color_transforms":{},"gradient_stops":[],"kind":"pattern:dkDnDiag","media":null,"transparency":null})"},
        {R"(<p:spPr><a:ln/></p:spPr>)",
         R"({"color":null,"color_transforms":{},"gradient_stops":[],"kind":null,"media":null,"transparency":null})"},
    };
    const NodePtr theme = office_theme();
    for (const auto& [xml, expected] : cases) {
        EXPECT_EQ(json(read_fill(&XmlSnippet(xml).element(), theme.get())->canonical_dict()), expected) << xml;
    }
    // Even a null element produces a node, so callers can read kind without testing the pointer
    // first.
    EXPECT_EQ(read_fill(nullptr, nullptr)->value("kind").is_null(), true);
    // Picture placement: neither tile nor stretch is tiled; tile wins over stretch.
    const std::pair<const char*, bool> placements[] = {
        {R"(<p:bgPr><a:blipFill><a:blip/></a:blipFill></p:bgPr>)", true},
        {R"(<p:bgPr><a:blipFill><a:blip/><a:stretch/></a:blipFill></p:bgPr>)", false},
        {R"(<p:bgPr><a:blipFill><a:blip/><a:stretch/><a:tile/></a:blipFill></p:bgPr>)", true},
    };
    for (const auto& [xml, tiled] : placements) {
        // The snippet is destroyed when this statement ends, so the checks below read the node
        // after its source XML is gone.
        const NodePtr fill = read_fill(&XmlSnippet(xml).element(), nullptr);
        EXPECT_EQ(fill->value("kind").as_text(), "picture");
        EXPECT_EQ(fill->value("tiled").as_bool(), tiled) << xml;
    }
}

TEST(DrawingParsers, OutlinesAndEffects)
{
    const XmlSnippet properties(
        R"(<p:spPr><a:ln w="12700"><a:solidFill><a:srgbClr val="112233"/></a:solidFill><a:prstDash val="dash"/></a:ln>)"
        R"(<a:effectLst><a:outerShdw blurRad="50800" dist="38100" dir="5400000" sx="50000" algn="ctr" rotWithShape="0">)"
        R"(<a:prstClr val="black"><a:alpha val="40000"/></a:prstClr></a:outerShdw><a:glow rad="1"/><a:glow rad="127000"/></a:effectLst></p:spPr>)");
    // Line width keeps its raw EMU integer, unlike the effect lengths below, which are converted
    // to points.
    EXPECT_EQ(json(read_outline(&properties.element(), nullptr)->canonical_dict()),
              R"({"color":"#112233","color_transforms":{},"dash":"dash","transparency":null,"width":12700})");
    const NodePtr effects = read_effects(&properties.element(), nullptr);
    // Lengths are divided by 12700 EMU per point: 50800 gives 4.0 and 38100 gives 3.0. The
    // direction 5400000 becomes 90.0 degrees, sx 50000 becomes 0.5, and the absent sy stays null
    // instead of defaulting to 1. Alpha 40000 gives transparency 0.6.
    EXPECT_EQ(json(effects->get("outer_shadow").project()),
              R"({"alignment":"ctr","blur_radius":4.0,"color":"prstClr:black","color_transforms":{},"direction":90.0,)"
              R"("distance":3.0,"kind":"outerShdw","radius":null,"rotate_with_shape":false,"scale_x":0.5,)"
              R"("scale_y":null,"transparency":0.6})");
    EXPECT_EQ(json(effects->get("outer_shadow").node()->value("blur_radius")), "4.0");
    EXPECT_EQ(json(effects->get("outer_shadow").node()->value("transparency")), "0.6");
    // 127000 / 12700 = 10.0.
    EXPECT_EQ(json(effects->get("glow").node()->value("radius")), "10.0"); // the later glow replaces the earlier
    EXPECT_TRUE(effects->get("blur").is_null());
    // Without an element, every effect slot is still listed, each as null.
    EXPECT_EQ(json(read_effects(nullptr, nullptr)->canonical_dict()),
              R"({"blur":null,"glow":null,"inner_shadow":null,"outer_shadow":null,"reflection":null,"soft_edge":null})");
}

TEST(TextParsers, RunsAndParagraphs)
{
    const NodePtr theme = office_theme();
    // The first paragraph mixes a run, a break, a field and an endParaRPr, so it shows which
    // children count as runs. The second has properties but no runs.
    const XmlSnippet body(
        R"(<p:txBody><a:bodyPr/><a:p><a:pPr algn="ctr" lvl="1" marL="342900" indent="-342900"><a:lnSpc><a:spcPct val="150000"/></a:lnSpc>)"
        R"(<a:spcBef><a:spcPts val="600"/></a:spcBef><a:spcAft><a:spcPct val="50000"/></a:spcAft><a:buAutoNum type="arabicPeriod"/></a:pPr>)"
        R"(<a:r><a:rPr sz="2400" b="1" lang="zh-CN"><a:ln><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)"
        R"(<a:solidFill><a:srgbClr val="00FF00"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/></a:rPr><a:t>One</a:t></a:r>)"
        R"(<a:br><a:rPr lang="en-US"/></a:br><a:fld type="slidenum"><a:t>2</a:t></a:fld><a:endParaRPr/></a:p>)"
        R"(<a:p><a:pPr><a:buChar char="•"/><a:lnSpc><a:spcPts val="1800"/></a:lnSpc></a:pPr></a:p></p:txBody>)");
    const auto paragraphs = read_paragraphs(&body.element(), theme.get());
    ASSERT_EQ(paragraphs.size(), 2u);
    const ModelNode& first = *paragraphs[0];
    // The break adds a newline and the field adds its cached text, giving "One", "\n" and "2"
    // joined together.
    EXPECT_EQ(first.value("text").as_text(), "One\n2");
    EXPECT_EQ(json(first.value("alignment")), R"("center")");
    EXPECT_EQ(json(first.value("line_spacing")), "1.5");
    // The plain number is ambiguous, since 1.5 here means a multiple while 18.0 in the second
    // paragraph means points. The spec keeps the kind so that the two can be told apart.
    EXPECT_EQ(json(first.value("line_spacing_spec")), R"({"kind":"percent","value":1.5})");
    // Point spacing is in hundredths: 600 / 100 = 6.0.
    EXPECT_EQ(json(first.value("space_before")), "6.0");
    EXPECT_EQ(json(first.value("space_after")), "null"); // percentages are not represented
    EXPECT_EQ(json(first.value("bullet")), R"({"type":"buAutoNum","value":"arabicPeriod"})");
    EXPECT_EQ(json(first.value("level")), "1");
    EXPECT_EQ(json(first.value("indent")), "-342900");
    const auto& runs = first.get("runs").items();
    // Run, break and field make three; endParaRPr adds none. The assertion stops the test before
    // the list is indexed if the count is off.
    ASSERT_EQ(runs.size(), 3u);
    const ModelNode& run = *runs[0].node();
    // Font size is in hundredths of a point, so 2400 becomes 24.0.
    EXPECT_EQ(json(run.value("size")), "24.0");
    EXPECT_EQ(json(run.value("color")), R"("#FF0000")"); // the outline's colour comes first
    // The run's own fill is kept apart from its colour, so the two may disagree, as they do here.
    EXPECT_EQ(json(run.get("fill").node()->value("color")), R"("#00FF00")");
    // "+mn-lt" and "+mn-ea" are looked up as the theme's minor Latin and minor East Asian fonts.
    EXPECT_EQ(json(run.value("font")), R"("Calibri")");
    EXPECT_EQ(json(run.value("east_asian_font")), R"("DengXian")");
    EXPECT_EQ(json(run.value("bold")), "true");
    // An attribute that is not set stays null instead of becoming false, so "not stated here"
    // remains distinguishable from "switched off".
    EXPECT_EQ(json(run.value("italic")), "null");
    // A break is a run of its own with is_break set and a newline as text, and it takes its
    // language from its own rPr.
    EXPECT_EQ(json(runs[1].project()),
              R"({"bold":null,"color":null,"color_transforms":{},"east_asian_font":null,"font":null,"is_break":true,)"
              R"("italic":null,"language":"en-US","size":null,"text":"\n","underline":null})");
    const ModelNode& second = *paragraphs[1];
    EXPECT_EQ(json(second.value("bullet")), R"({"type":"buChar","value":"•"})");
    EXPECT_EQ(json(second.value("line_spacing")), "18.0");
    // A missing lvl means level 0.
    EXPECT_EQ(json(second.value("level")), "0");
    EXPECT_EQ(json(read_run_style(nullptr, nullptr)->value("font")), "null");
    // Theme font codes stay without a theme.
    EXPECT_EQ(json(theme_font(Value("+mj-lt"), nullptr)), R"("+mj-lt")");
    // With a theme that lacks the requested font, the code is replaced by null instead of being
    // kept.
    EXPECT_EQ(json(theme_font(Value("+mj-ea"), theme.get())), "null");
}

TEST(TextParsers, ListAndMasterStyles)
{
    const XmlSnippet list(R"(<a:lstStyle><a:lvl1pPr algn="r"><a:lnSpc><a:spcPts val="1200"/></a:lnSpc><a:defRPr sz="1800"/></a:lvl1pPr>)"
                          R"(<a:lvl3pPr algn="just"/></a:lstStyle>)");
    // Keys come from the element name, so lvl1pPr is "1", whereas a paragraph's lvl counts from 0.
    // Level 3 has no lnSpc and is therefore left out here, yet it appears among the alignments
    // below.
    EXPECT_EQ(json(read_list_line_spacings(&list.element()).project()), R"({"1":{"kind":"points","value":12.0}})");
    EXPECT_EQ(json(read_list_alignments(&list.element())), R"({"1":"right","3":"justify"})");
    const Field styles = read_shape_text_styles(&list.element(), nullptr);
    // Level 3 carries only an alignment, which is not enough to create a style entry for a shape.
    ASSERT_EQ(styles.entries().size(), 1u);
    EXPECT_EQ(json(styles.entry("1")->node()->value("size")), "18.0");
    EXPECT_EQ(json(styles.entry("1")->node()->value("line_spacing")), R"({"kind":"points","value":12.0})");

    const XmlSnippet master(R"(<p:sldMaster><p:txStyles><p:titleStyle><a:lvl1pPr algn="ctr"><a:defRPr sz="4400"/></a:lvl1pPr></p:titleStyle>)"
                            R"(<p:bodyStyle><a:lvl2pPr/></p:bodyStyle><p:otherStyle/></p:txStyles></p:sldMaster>)");
    const Value text_styles = read_master_text_styles(&master.element(), nullptr).project();
    EXPECT_EQ(json(*text_styles.get("title")->get("1")->get("size")), "44.0");
    EXPECT_EQ(json(*text_styles.get("title")->get("1")->get("alignment")), R"("center")");
    // In a master, by contrast, even an empty lvl2pPr yields an entry, with its alignment null.
    EXPECT_EQ(json(*text_styles.get("body")), R"({"2":{"alignment":null}})");
    // A style element without any levels leaves no key at all.
    EXPECT_EQ(text_styles.get("other"), nullptr);
}

TEST(TextParsers, TablesChartsHeadersAndAnchors)
{
    const XmlSnippet table(
        R"(<a:tbl><a:tblPr firstRow="1" bandRow="0"><a:tableStyleId>{5C22544A}</a:tableStyleId></a:tblPr>)"
        R"(<a:tblGrid><a:gridCol w="100"/><a:gridCol w="x"/></a:tblGrid><a:tr h="50"><a:tc gridSpan="2"><a:txBody><a:p><a:r><a:t>A</a:t></a:r></a:p>)"
        R"(<a:p><a:r><a:t>B</a:t></a:r></a:p></a:txBody><a:tcPr anchor="ctr"><a:solidFill><a:srgbClr val="EEEEEE"/></a:solidFill></a:tcPr></a:tc>)"
        R"(<a:tc hMerge="1"/></a:tr></a:tbl>)");
    const NodePtr model = read_table(table.element(), nullptr);
    // An unreadable width keeps its place as null, so positions still match the grid and the
    // column count stays 2.
    EXPECT_EQ(json(model->value("column_widths")), "[100,null]");
    EXPECT_EQ(json(model->value("columns")), "2");
    EXPECT_EQ(json(model->value("rows")), "1");
    EXPECT_EQ(json(model->value("style_id")), R"("{5C22544A}")");
    EXPECT_TRUE(model->value("first_row").as_bool());
    const auto& cells = model->get("cells").items()[0].items();
    // Paragraphs within a cell are joined by a newline.
    EXPECT_EQ(cells[0].node()->value("text").as_text(), "A\nB");
    EXPECT_EQ(json(cells[0].node()->value("grid_span")), "2");
    // This is the cell's vertical anchor in its raw form; it is not translated to "center" as a
    // paragraph's algn is.
    EXPECT_EQ(json(cells[0].node()->value("alignment")), R"("ctr")");
    // The cell covered by the merge stays in the row as its own entry, with the default span of 1
    // and its merge flag set.
    EXPECT_EQ(json(cells[1].node()->value("grid_span")), "1");
    EXPECT_TRUE(cells[1].node()->value("horizontal_merge").as_bool());

    const XmlSnippet points(R"(<c:cat><c:strRef><c:strCache><c:pt idx="2"><c:v>c</c:v></c:pt><c:pt idx="0"><c:v>a</c:v></c:pt>)"
                            R"(<c:pt idx="1"><c:v>b</c:v></c:pt><c:pt idx="x"/></c:strCache></c:strRef></c:cat>)");
    // Points are sorted by idx, and an unreadable idx counts as 0. The last point therefore ties
    // with "a", follows it, and contributes an empty string because it has no c:v; "b" and "c"
    // come after.
    EXPECT_EQ(json(read_chart_points(&points.element())), R"(["a","","b","c"])"); // ties keep document order
    EXPECT_EQ(json(read_chart_points(nullptr)), "[]");

    // Once an hf element exists, flags it does not mention default to true, so only hdr="0" turns
    // one off. Without hf, as in the next check, all of them are false.
    EXPECT_EQ(json(read_header_footer(XmlSnippet(R"(<p:sld><p:hf hdr="0"/></p:sld>)").element())->canonical_dict()),
              R"({"date":true,"footer":true,"header":false,"slide_number":true})");
    EXPECT_EQ(json(read_header_footer(XmlSnippet("<p:sld/>").element())->canonical_dict()),
              R"({"date":false,"footer":false,"header":false,"slide_number":false})");

    // Places a link at three depths: on the shape itself, on a run, and in the paragraph's default
    // run properties.
    const XmlSnippet shape(R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="x"><a:hlinkClick r:id="rId1"/></p:cNvPr></p:nvSpPr>)"
                           R"(<p:txBody><a:p><a:r><a:rPr><a:hlinkClick r:id="rId2"/></a:rPr><a:t>run</a:t></a:r>)"
                           R"(<a:pPr><a:defRPr><a:hlinkHover r:id="rId3"/></a:defRPr></a:pPr><a:br/><a:r><a:t>two</a:t></a:r></a:p></p:txBody></p:sp>)");
    std::vector<Value> anchors;
    shape->walk([&](const zedo::formats::XmlElement& element) {
        if (element.local_name() == "hlinkClick" || element.local_name() == "hlinkHover") {
            // The shape root is passed along with the link because the anchor text depends on what
            // encloses the link.
            anchors.push_back(hyperlink_anchor_text(element, shape.element()));
        }
    });
    ASSERT_EQ(anchors.size(), 3u);
    // Results follow document order. The shape's link has no text of its own, the run's link
    // yields just that run, and the paragraph-level link yields the whole paragraph with its break
    // as a newline.
    EXPECT_TRUE(anchors[0].is_null());
    EXPECT_EQ(anchors[1].as_text(), "run");
    EXPECT_EQ(anchors[2].as_text(), "run\ntwo");
}
