/*
 * Tests the rules that read slide content: text, runs, placeholders, geometry, pictures, tables
 * and hyperlinks. Each test builds a RuleDeck from small XML helpers, replaces package parts where
 * it needs other layouts or relationships, and then evaluates rules written as JSON.
 * expect_outcomes covers cases where status and diagnostic are enough, while evaluate is used
 * where the actual value matters too. In these cases a target that is absent or ambiguous gives
 * "incomplete", and one that is found but does not fit gives "wrong".
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_presentation_scoring/rules_fixture.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::paragraph_xml;
using zedo::testing::placeholder_xml;
using zedo::testing::expect_outcomes;
using zedo::testing::Outcome;
using zedo::testing::RuleDeck;
using zedo::testing::shape_xml;

namespace {

// Comparing canonical text keeps null, false and a missing key apart in the expectations below.
std::string json(const zedo::base::Value& value) { return zedo::base::json::dumps_canonical(value); }

std::string xfrm(int x, int y, int cx, int cy)
{
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
           std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// Meant to replace the whole layout part, so it repeats the root element, type and name around the
// given shapes. Slide placeholders can then inherit from those shapes.
std::string layout_with(const std::string& shapes)
{
    return std::string("<p:sldLayout") + zedo::testing::PPTX_NAMESPACES +
           " type=\"title\"><p:cSld name=\"Title Slide\"><p:spTree>" + shapes + "</p:spTree></p:cSld></p:sldLayout>";
}

// A body placeholder with autofit at 90 % and one run without its own size.
std::string autofit_body(const std::string& runs)
{
    // The type "body" and idx "1" must match a placeholder in the layout, since that match is how
    // the size is inherited.
    return R"(<p:sp><p:nvSpPr><p:cNvPr id="3" name="Body"/><p:cNvSpPr/><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>)"
           R"(<p:spPr/><p:txBody><a:bodyPr><a:normAutofit fontScale="90000"/></a:bodyPr>)" +
           runs + "</p:txBody></p:sp>";
}

std::string picture_xml(const std::string& name, int id, int x)
{
    // The image reference is always rId2, so a test must define that relationship on the slide.
    // Pictures built here share one image and differ in name, id and x.
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/></p:blipFill><p:spPr>" +
           xfrm(x, 0, 10, 10) + "</p:spPr></p:pic>";
}

// Builds a grid in which a column or cell can be recognised by its value. The frame's position is
// a p:xfrm, unlike the a:xfrm of shapes and pictures, so the xfrm helper does not fit here.
std::string table_xml(int rows, int columns)
{
    std::string xml = R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="9" name="Grid"/><p:cNvGraphicFramePr/><p:nvPr/>)"
                      R"(</p:nvGraphicFramePr><p:xfrm><a:off x="0" y="0"/><a:ext cx="10" cy="10"/></p:xfrm><a:graphic>)"
                      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl><a:tblGrid>)";
    for (int c = 0; c < columns; ++c) {
        // Widths grow by 100 for each column: three columns get 100, 200 and 300, so reading the
        // wrong column shows up.
        xml += "<a:gridCol w=\"" + std::to_string(100 * (c + 1)) + "\"/>";
    }
    xml += "</a:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        xml += "<a:tr h=\"50\">";
        for (int c = 0; c < columns; ++c) {
            // The text is the row followed by the column, both from zero, so the third cell of the
            // second row reads "12". The texts stay distinct while both numbers are below ten.
            xml += "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::to_string(r) + std::to_string(c) +
                   "</a:t></a:r></a:p></a:txBody></a:tc>";
        }
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

} // namespace

TEST(ContentRules, TextsParagraphsAndRuns)
{
    // Box has two paragraphs, with bold set on the first run and nothing on the second. Tag has
    // one paragraph with two runs, the first bold and the second explicitly not bold.
    RuleDeck deck(shape_xml("Box", paragraph_xml({{"One", "<a:rPr b=\"1\"/>"}}) + paragraph_xml({{"Two", ""}}), 2) +
                  shape_xml("Tag", paragraph_xml({{"Hello", "<a:rPr b=\"1\"/>"}, {" world", "<a:rPr b=\"0\"/>"}}), 3));
    // Selectors count from 1 while the diagnostics count from 0, so paragraph 3 is reported as
    // paragraphs[2]. The text "o" occurs in both "Two" and "Hello world" and is therefore
    // ambiguous, while "world" leads to one shape and also picks its second run. Box needs a
    // paragraph number because it has two, whereas Tag does without. A trailing space in the
    // expected text counts as a difference.
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"text","selector":{"slide":1,"name":"Tag"},"expected":"Hello world"})", "correct", ""},
            {R"({"rule_id":"R","type":"text","selector":{"slide":1,"name":"Tag"},"expected":"Hello world "})", "wrong", ""},
            {R"({"rule_id":"R","type":"text","selector":{"slide":1,"name":"Gone"},"expected":""})", "incomplete",
             "selected content target does not exist"},
            {R"({"rule_id":"R","type":"text","selector":{"slide":1,"text":"o"},"expected":""})", "incomplete",
             "ambiguous: content selector"},
            {R"({"rule_id":"R","type":"text_run","selector":{"slide":1,"name":"Box"},"expected":{"bold":true}})",
             "incomplete", "ambiguous: paragraph selector"},
            {R"({"rule_id":"R","type":"text_run","selector":{"slide":1,"name":"Box","paragraph":3},"expected":{"bold":true}})",
             "incomplete", "selection-missing: shape.paragraphs[2]"},
            {R"({"rule_id":"R","type":"text_run","selector":{"slide":1,"name":"Box","paragraph":1},"expected":{"bold":true,"text":"One"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"text_run","selector":{"slide":1,"name":"Tag","run":3},"expected":{"bold":true}})",
             "incomplete", "selection-missing: paragraph.runs[2]"},
            {R"({"rule_id":"R","type":"text_run","selector":{"slide":1,"text":"world"},"expected":{"bold":false}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"paragraph","selector":{"slide":1,"name":"Box","paragraph":2},"expected":{"text":"Two","level":0}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"paragraph_set","selector":{"slide":1,"name":"Box"},"expected":{"level":0}})",
             "correct", ""},
        });
    // The one expected object is applied to each run of both shapes, so the set fails as soon as
    // one run differs.
    const RuleResult runs =
        deck.evaluate(R"({"rule_id":"R","type":"text_run_set","selector":{"slide":1,"names":["Box","Tag"]},"expected":{"bold":true}})");
    EXPECT_EQ(runs.status, "wrong");
    // Runs are listed shape by shape and in text order, Box before Tag. An unset bold stays null
    // and is not turned into false.
    EXPECT_EQ(json(runs.actual), R"([{"bold":true},{"bold":null},{"bold":true},{"bold":false}])");
}

TEST(ContentRules, EffectiveRunStyleInheritsAndScalesForAutofit)
{
    RuleDeck deck(autofit_body(paragraph_xml({{"Point", ""}})));
    // The run has no size, so it comes from the first-level style of the layout placeholder with
    // the same type and idx: sz 2800 is 28 pt.
    deck.parts.parts["ppt/slideLayouts/slideLayout1.xml"] = layout_with(placeholder_xml(
        "Body Placeholder", "body", "1", R"(<a:lstStyle><a:lvl1pPr><a:defRPr sz="2800"/></a:lvl1pPr></a:lstStyle><a:p/>)", 2));
    // The expected 24 is wrong on purpose. The actual value shows the inherited size after
    // scaling: 28 x 0.9 = 25.2.
    const RuleResult single = deck.evaluate(
        R"({"rule_id":"R","type":"effective_text_run","selector":{"slide":1,"placeholder_type":"body"},"expected":{"size":24}})");
    EXPECT_EQ(single.status, "wrong");
    EXPECT_EQ(json(single.actual), R"({"size":25.2})");
    // With font_size_before_autofit the 90 % scale is left out, so the same run gives 28. The
    // expected value comes back as a list with one entry for the one selected run.
    const RuleResult before = deck.evaluate(
        R"({"rule_id":"R","type":"effective_text_run_set","selector":{"slide":1,"placeholder_type":"body","font_size_before_autofit":true},"expected":{"size":28}})");
    EXPECT_EQ(before.status, "correct");
    EXPECT_EQ(json(before.expected), R"([{"size":28}])");
}

TEST(ContentRules, GeometryAndPlaceholders)
{
    // The slide title lies at x 1500 and the layout title at x 1000, with the other three values
    // equal, so the two differ by exactly 500. Left and Right carry no type, only the indices 1
    // and 2.
    RuleDeck deck(placeholder_xml("Title 1", "title", "", "<a:p/>", 2, xfrm(1500, 1000, 5000, 1000)) +
                  placeholder_xml("Left", "", "1", "<a:p/>", 3, xfrm(0, 0, 1, 1)) +
                  placeholder_xml("Right", "", "2", "<a:p/>", 4, xfrm(0, 0, 1, 1)));
    deck.parts.parts["ppt/slideLayouts/slideLayout1.xml"] =
        layout_with(placeholder_xml("Layout Title", "title", "", "<a:p/>", 2, xfrm(1000, 1000, 5000, 1000)));
    const std::string reset =
        R"({"rule_id":"R","type":"placeholder_reset","selector":{"slide":1,"placeholder_types":["title"]},"expected":{"geometry_tolerance":%d,"line_spacing":1.0}})";
    // The template is constant, so a copy is changed. The two characters "%d" are replaced by the
    // number.
    auto with_tolerance = [&](int tolerance) {
        std::string text = reset;
        return text.replace(text.find("%d"), 2, std::to_string(tolerance));
    };
    // Tolerance 500 passes and 499 fails, so the bound is inclusive. The type "content" fits both
    // Left and Right and is ambiguous, while the indices 1 and 2 select them one by one. The
    // expected 1000.0 equals the integer 1000, so the number's form does not matter.
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"shape_geometry","selector":{"slide":1,"name":"Title 1"},"expected":{"x":1500,"cy":1000.0}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"shape_geometry_set","selector":{"slide":1,"placeholder_types":["title","content"]},"expected":{"x":0}})",
             "incomplete", "selected placeholder does not exist or is ambiguous"},
            {R"({"rule_id":"R","type":"shape_geometry_set","selector":{"slide":1,"placeholder_indices":[1,2]},"expected":{"x":0,"cy":1}})",
             "correct", ""},
            {with_tolerance(500), "correct", ""},
            {with_tolerance(499), "wrong", ""},
            {R"({"rule_id":"R","type":"placeholder_inheritance","selector":{"slide":1,"placeholder_type":"title"},"expected":{"slide":{"name":"Title 1"},"layout":{"name":"Layout Title"}}})",
             "correct", ""},
        });
}

TEST(ContentRules, PlaceholderResetChecksBodyLineSpacing)
{
    const std::string spaced = R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="150000"/></a:lnSpc></a:pPr><a:r><a:t>One</a:t></a:r></a:p>)";
    // Three paragraphs: one with 150 % spacing, an empty one and one with default spacing. No
    // geometry is passed, so the position has to come from the layout.
    RuleDeck deck(placeholder_xml("Body 1", "body", "1", spaced + "<a:p/>" + paragraph_xml({{"Two", ""}}), 2));
    deck.parts.parts["ppt/slideLayouts/slideLayout1.xml"] =
        layout_with(placeholder_xml("Layout Body", "body", "1", "<a:p/>", 2, xfrm(10, 20, 30, 40)));
    // The inherited geometry equals the layout's, so even tolerance 0 is met, and the spacing
    // decides: 1.5 is expected and the last paragraph has 1.0.
    const RuleResult result = deck.evaluate(
        R"({"rule_id":"R","type":"placeholder_reset","selector":{"slide":1,"placeholder_types":["body"]},"expected":{"geometry_tolerance":0,"line_spacing":1.5}})");
    EXPECT_EQ(result.status, "wrong");
    // The slide body inherits the layout's place; its second text paragraph keeps single spacing.
    EXPECT_EQ(json(result.actual),
              R"([{"geometry":{"cx":30,"cy":40,"x":10,"y":20},"line_spacing":[{"kind":"percent","value":1.5},{"kind":"percent","value":1.0}]}])");
}

TEST(ContentRules, PicturesAndTables)
{
    // The x positions 300, 100 and 200 are out of document order, so sorting by x has a visible
    // effect: P2, P3, P1.
    RuleDeck deck(picture_xml("P1", 5, 300) + picture_xml("P2", 6, 100) + picture_xml("P3", 7, 200) + table_xml(3, 3));
    deck.parts.parts["ppt/media/image1.png"] = zedo::testing::tiny_png();
    // rId2 is the id that picture_xml embeds, and rId1 is repeated because the whole part is
    // replaced.
    deck.parts.parts["ppt/slides/_rels/slide1.xml.rels"] = zedo::testing::relationships_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}, {"rId2", "image", "../media/image1.png", false}});
    // The digest is read from the model after the image part is in place, so the expectations need
    // no fixed hash.
    const std::string digest = deck.model().media_part("ppt/media/image1.png")->value("sha256").as_text();
    // Two pictures are expected and three exist. The two entries agree with the first two by x, so
    // the count alone makes the result wrong.
    const RuleResult set = deck.evaluate(
        R"({"rule_id":"R","type":"picture_set","selector":{"slide":1,"order_by":"x"},"expected":[{"sha256":")" + digest +
        R"(","x":100},{"sha256":")" + digest + R"(","x":200}]})");
    EXPECT_EQ(set.status, "wrong");
    // When the counts differ, the actual list ends with an extra entry that gives the real number.
    EXPECT_EQ(json(set.actual.items().back()), R"({"picture_count":3})");
    EXPECT_EQ(json(set.actual.items()[0].as_map().at("x")), "100");
    std::string upper = digest;
    // Shows that digests are compared with regard to case: the same hash in capitals must not
    // match.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // A shape of the wrong kind, such as a picture rule on Grid or a table rule on P1, is "wrong"
    // because the shape exists. A column beyond the grid is "incomplete": columns count from 1, so
    // 3 has width 300 and 4 is absent.
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"picture_media","selector":{"slide":1,"name":"P1"},"expected_sha256":")" + digest + "\"}",
             "correct", ""},
            {R"({"rule_id":"R","type":"picture_media","selector":{"slide":1,"name":"P1"},"expected_sha256":")" + upper + "\"}",
             "wrong", ""},
            {R"({"rule_id":"R","type":"picture_media","selector":{"slide":1,"name":"Grid"},"expected_sha256":")" + digest + "\"}",
             "wrong", ""},
            {R"({"rule_id":"R","type":"table_text","selector":{"slide":1,"name":"Grid"},"expected":[["00","01","02"],["10","11","12"],["20","21","22"]]})",
             "correct", ""},
            {R"({"rule_id":"R","type":"table_column_width","selector":{"slide":1,"name":"Grid","column":3},"expected":300})",
             "correct", ""},
            {R"({"rule_id":"R","type":"table_column_width","selector":{"slide":1,"name":"Grid","column":4},"expected":300})",
             "incomplete", "selected table column does not exist"},
            {R"({"rule_id":"R","type":"table_dimensions","selector":{"slide":1,"name":"Grid"},"expected":{"rows":3,"columns":3}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"table_text","selector":{"slide":1,"name":"P1"},"expected":[]})", "wrong", ""},
        });
    const RuleResult merges = deck.evaluate(
        R"({"rule_id":"R","type":"table_merges","selector":{"slide":1,"name":"Grid"},"expected":[[{"grid_span":1},{"grid_span":1}],[{"grid_span":1},{"grid_span":1}],[{"grid_span":1},{"grid_span":1}]]})");
    EXPECT_EQ(merges.status, "wrong");
    // The 3 x 3 table against a 3 x 2 matrix: every cell is shown.
    ASSERT_EQ(merges.actual.items().size(), 3u);
    EXPECT_EQ(merges.actual.items()[0].items().size(), 3u);
    // The expected matrix has no third column, so finding "02" here proves that the surplus cell
    // is reported too.
    EXPECT_EQ(merges.actual.items()[0].items()[2].as_map().at("text").as_text(), "02");
}

TEST(ContentRules, HyperlinksByEventAndTarget)
{
    RuleDeck deck(shape_xml("Link", paragraph_xml({{"Go on", R"(<a:rPr><a:hlinkClick r:id="rId3"/></a:rPr>)"}}), 2));
    // Two more slides are added so that the link to the third one has a target.
    deck.add_slide("");
    deck.add_slide("");
    // The target is relative to ppt/slides, so the bare file name is enough. rId3 is the id used
    // by the run's click link.
    deck.parts.parts["ppt/slides/_rels/slide1.xml.rels"] = zedo::testing::relationships_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}, {"rId3", "slide", "slide3.xml", false}});
    // The link exists for clicks only, so asking for "hover" finds nothing and is "incomplete".
    // Asking for an external address finds the link but not the value and is "wrong". The selector
    // text "Go" needs to match only part of "Go on".
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"hyperlink","selector":{"slide":1,"name":"Link","event":"hover"},"expected":{"slide":3}})",
             "incomplete", "selected hyperlink does not exist"},
            {R"({"rule_id":"R","type":"hyperlink","selector":{"slide":1,"name":"Link","event":"click"},"expected":{"slide":3,"event":"click"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"hyperlink","selector":{"slide":1,"text":"Go"},"expected":{"external_uri":"x"}})",
             "wrong", ""},
            {R"({"rule_id":"R","type":"hyperlink_set","selector":{"slide":1},"expected":[{"anchor_text":"Go on","slide":3}]})",
             "correct", ""},
        });
    const RuleResult external = deck.evaluate(
        R"({"rule_id":"R","type":"hyperlink","selector":{"slide":1,"name":"Link"},"expected":{"external_uri":"x"}})");
    // The actual value holds just the property that the rule asked for, and null shows that this
    // link has no external address.
    EXPECT_EQ(json(external.actual), R"({"external_uri":null})");
}
