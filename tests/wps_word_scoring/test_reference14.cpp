/*
 * Checks an evaluator that reads a DOCX file once into a table of named properties and then
 * answers rules from it. Mountains describes a complete document; a test changes a member or two,
 * writes the package to a temporary directory and compares property values, rule outcomes or error
 * messages. A fault in one part is kept with the properties that depend on it and is raised when
 * such a property is evaluated, so the other properties stay usable. Later tests cover colours,
 * indents and text boxes anchored inside a paragraph.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/reference14.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::docx_part;
using zedo::testing::docx_relationships;
using zedo::testing::docx_with_body;
using zedo::testing::DocxParts;
using zedo::testing::TempDir;

namespace {

// The default run is bold at 24 half-points, or 12 pt. Given properties replace the defaults
// entirely, so a caller that passes just a size also loses bold. The text goes into the XML
// unescaped.
std::string run(const std::string& text, const std::string& properties = "<w:sz w:val=\"24\"/><w:b/>")
{
    return "<w:r><w:rPr>" + properties + "</w:rPr><w:t>" + text + "</w:t></w:r>";
}

// The properties element is written even when it is empty.
std::string paragraph(const std::string& runs, const std::string& properties = "")
{
    return "<w:p><w:pPr>" + properties + "</w:pPr>" + runs + "</w:p>";
}

const char* const TEXT_BOX =
    "<w:p><w:r><w:drawing><wp:anchor><wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH>"
    "<wp:extent cx=\"3600000\" cy=\"720000\"/><a:graphic><a:graphicData><wps:wsp>"
    "<wps:spPr><a:prstGeom prst=\"roundRect\"/><a:ln w=\"19050\"><a:solidFill><a:schemeClr val=\"accent1\">"
    "<a:lumMod val=\"75000\"/><a:alpha val=\"80000\"/></a:schemeClr></a:solidFill></a:ln></wps:spPr>"
    "<wps:txbx><w:txbxContent><w:p><w:r><w:rPr><w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\" "
    "w:themeShade=\"BF\"/></w:rPr><w:t>中国四大名山</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
    "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";

// The default values form a document on which nearly every tested rule holds. Members must be
// changed before parts() or evaluator() is called, because the XML is put together at that moment.
struct Mountains {
    std::string title = paragraph(run("中国四大名山", "<w:sz w:val=\"24\"/><w:color w:val=\"FF0000\"/>"), "<w:jc w:val=\"center\"/>");
    std::vector<std::string> headings = {paragraph(run("庐山")), paragraph(run("龙虎山")), paragraph(run("黄山")),
                                         paragraph(run("九华山"))};
    // Tests that vary the formatting keep how these texts begin, so that the paragraphs still
    // stand for the same places.
    std::vector<std::string> bodies = {paragraph(run("中国四大名山分别是")), paragraph(run("又名匡山")),
                                       paragraph(run("位于江西省鹰潭市")), paragraph(run("古称黟山")),
                                       paragraph(run("古称陵阳山"))};
    int table_rows = 5;
    // The page number is a field instruction inside a run, while the page count is a simple field
    // with a switch after its name. Both forms must be recognised for the footer to pass.
    std::string footer = "<w:p><w:r><w:t>第</w:t></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                         "<w:r><w:t>页 共</w:t></w:r><w:fldSimple w:instr=\"NUMPAGES \\* MERGEFORMAT\"/>"
                         "<w:r><w:t>页</w:t></w:r></w:p>";
    bool section = true;
    std::string text_box = TEXT_BOX;

    DocxParts parts() const
    {
        // The order is fixed: title, headings, bodies, caption directly before the table, text
        // box, and the section properties last.
        std::string body = title;
        for (const auto& item : headings) {
            body += item;
        }
        for (const auto& item : bodies) {
            body += item;
        }
        body += paragraph(run("2019年至2022年 中国四大名山的旅游人数统计"));
        body += "<w:tbl><w:tblPr><w:jc w:val=\"center\"/></w:tblPr>";
        for (int row = 0; row < table_rows; ++row) {
            body += "<w:tr>";
            for (int column = 0; column < 6; ++column) {
                // The cell text is its zero-based row and column, so the last cell of the 5 by 6
                // table reads "4,5". The width of 1440 twips is 2.54 cm.
                body += "<w:tc><w:tcPr><w:tcW w:w=\"1440\"/></w:tcPr><w:p><w:r><w:t>" + std::to_string(row) + "," +
                        std::to_string(column) + "</w:t></w:r></w:p></w:tc>";
            }
            body += "</w:tr>";
        }
        body += "</w:tbl>" + text_box;
        // The section properties refer to the header and footer by relationship id. Without them
        // both parts and their relationships are still in the package, but nothing in the body
        // points to them.
        if (section) {
            body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                    "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>"
                    "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\"/></w:sectPr>";
        }
        DocxParts parts = docx_with_body(body);
        parts.parts["word/_rels/document.xml.rels"] =
            docx_relationships({{{"rIdH", "header", "header1.xml", ""}}, {{"rIdF", "footer", "footer1.xml", ""}}});
        // The empty second paragraph has no alignment and must not disturb the one read from the
        // first.
        parts.parts["word/header1.xml"] = docx_part(
            "w:hdr", "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>中国四大名山</w:t></w:r></w:p><w:p/>");
        parts.parts["word/footer1.xml"] = docx_part("w:ftr", footer);
        // Accent 1 is given as 5B9BD5, the base from which the shaded and tinted colours in the
        // tests are derived.
        parts.parts["word/theme/theme1.xml"] = docx_part(
            "a:theme", "<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" "
                       "lastClr=\"000000\"/></a:dk1><a:accent1><a:srgbClr val=\"5B9BD5\"/></a:accent1>"
                       "</a:clrScheme></a:themeElements>");
        return parts;
    }

    // The file name is fixed, so a second document in the same directory would overwrite the
    // first; tests that build several use a directory for each.
    Reference14Evaluator evaluator(TempDir& dir) const
    {
        parts().write(dir / "wps.docx");
        return Reference14Evaluator(dir / "wps.docx");
    }
};

Value rule(const std::string& property, Value expected, Value tolerance = Value())
{
    zedo::base::Map map;
    map.set("reference_property", property);
    map.set("expected", std::move(expected));
    // A null tolerance is left out of the rule, so the default argument gives a rule that has no
    // tolerance key.
    if (!tolerance.is_null()) {
        map.set("tolerance", std::move(tolerance));
    }
    return Value(std::move(map));
}

std::string color_element(const std::string& attributes)
{
    // The fragment is parsed on its own, so it has to declare the w prefix itself.
    return "<w:color xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" " + attributes + "/>";
}

bool correct(const Reference14Evaluator& evaluator, const Value& rule)
{
    // An error recorded for the property is thrown from evaluate and passes through here, so a
    // broken property cannot pass for a wrong answer.
    return evaluator.evaluate(rule).get("correct")->as_bool();
}

// Returns the message of a ValueError, or "evaluated" if the rule gives an outcome, right or
// wrong.
std::string error_of(const Reference14Evaluator& evaluator, const Value& rule)
{
    try {
        evaluator.evaluate(rule);
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "evaluated";
}

} // namespace

TEST(Reference14, PropertyTableOfACompleteDocument)
{
    TempDir dir;
    const Reference14Evaluator evaluator = Mountains().evaluator(dir);
    // A single expected value is held against every entry of a list, as in headings.bold. 12 pt
    // against 12.2 differs by 0.2, which 0.25 admits and an exact comparison does not. The page
    // width of 11906 twips is about 21.0009 cm and needs its 0.01, and the tiny tolerances absorb
    // floating-point error. The last row names a known property whose value is not true, so the
    // rule fails without an error.
    const std::tuple<std::string, Value, Value, bool> cases[] = {
        {"title.alignment", "center", Value(), true},
        {"title.font_size_pt", 12, Value(), true},
        {"title.text_color", "FF0000", Value(), true},
        {"headings.font_size_pt", 12, Value(), true},
        {"headings.bold", true, Value(), true},
        {"body.font_size_pt", 12.2, 0.25, true},
        {"body.font_size_pt", 12.2, Value(), false},
        {"caption.exists", true, Value(), true},
        {"table.alignment", "center", Value(), true},
        {"table.middle_columns_cm", 2.54, 1e-9, true},
        {"table.cell4_5", "4,5", Value(), true},
        {"header.title", true, Value(), true},
        {"header.alignment", "right", Value(), true},
        {"footer.page_format", true, Value(), true},
        {"page.page_width_cm", 21.0, 0.01, true},
        {"page.orientation", "portrait", Value(), true},
        {"page.paper2_texture", false, Value(), true},
        {"shape.geometry", "roundRect", Value(), true},
        {"shape.width_cm", 10, Value(), true},
        {"shape.title", true, Value(), true},
        {"shape.text_color", "2E75B5", Value(), true},
        {"shape.stroke_width_pt", 1.5, Value(), true},
        {"shape.stroke_accent1_dark25", true, Value(), true},
        {"shape.stroke_transparency", 0.2, 1e-9, true},
        {"shape.page_centered", true, Value(), true},
        {"title.effect", true, Value(), false},
    };
    for (const auto& [property, expected, tolerance, holds] : cases) {
        EXPECT_EQ(correct(evaluator, rule(property, expected, tolerance)), holds) << property;
    }
    // Row 5 is past the five rows, and the property is still recorded, with a null. The same holds
    // for the title's font name, since its run names no font.
    EXPECT_TRUE(evaluator.values().find("table.cell5_1")->is_null());
    EXPECT_EQ(evaluator.evaluate(rule("title.font_name", "x")).get("candidate_answer")->kind(), zedo::base::Kind::Null);
}

TEST(Reference14, RunListsMatchOnlyWhenEveryEntryMatches)
{
    TempDir dir;
    Mountains mixed;
    // The heading is split into three runs that still spell 黄山. The middle one has no text and is
    // skipped, so its 5 pt does not appear; the last run's 21 half-points are 10.5 pt, outside 12
    // ± 0.5, and this one entry fails the whole rule.
    mixed.headings[2] = paragraph(run("黄") + run("", "<w:sz w:val=\"10\"/>") + run("山", "<w:sz w:val=\"21\"/>"));
    const Reference14Evaluator evaluator = mixed.evaluator(dir);
    EXPECT_FALSE(correct(evaluator, rule("headings.font_size_pt", 12, 0.5)));
    EXPECT_EQ(zedo::base::json::dumps_canonical(*evaluator.values().find("headings.font_size_pt")),
              "[[12.0],[12.0],[12.0,10.5],[12.0]]");

    TempDir other;
    Mountains styled;
    // The first heading has no direct bold, just a style name, and the last body paragraph is
    // removed. The remaining four still have 12 pt, yet the body rules fail, even the one that
    // expects null, so an absent paragraph cannot count as a match.
    styled.headings[0] = paragraph(run("庐山", "<w:sz w:val=\"24\"/>"), "<w:pStyle w:val=\"Heading1\"/>");
    styled.bodies.pop_back();
    const Reference14Evaluator inherited = styled.evaluator(other);
    EXPECT_FALSE(correct(inherited, rule("headings.bold", true)));
    EXPECT_FALSE(correct(inherited, rule("body.font_size_pt", 12)));
    EXPECT_FALSE(correct(inherited, rule("body.line_rule", Value())));
}

TEST(Reference14, ChecksFootersSectionsAndRecordedErrors)
{
    TempDir dir;
    Mountains page_only;
    // The footer has the right words but no page count field, and the words alone are not enough.
    page_only.footer = "<w:p><w:r><w:t>第</w:t></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                       "<w:r><w:t>页 共 页</w:t></w:r></w:p>";
    page_only.section = true;
    // The alpha value is replaced by text that is no number. The evaluator can still be built, and
    // the error appears when the transparency is asked for.
    page_only.text_box = std::string(TEXT_BOX).replace(std::string(TEXT_BOX).find("80000"), 5, "x");
    const Reference14Evaluator evaluator = page_only.evaluator(dir);
    EXPECT_FALSE(correct(evaluator, rule("footer.page_format", true)));
    EXPECT_EQ(error_of(evaluator, rule("shape.stroke_transparency", 0)), "shape line alpha is not a finite percentage");
    EXPECT_EQ(error_of(evaluator, rule("title.nothing", 0)), "unsupported reference14 property: title.nothing");
    EXPECT_EQ(error_of(evaluator, rule("title.font_size_pt", 12, "wide")),
              "could not convert str to float: 'wide'");

    // The rule itself expects null for an alignment that is center and would fail alone. The added
    // checks take its place, and the answer becomes the list of their values.
    zedo::base::Map both = rule("title.alignment", Value()).as_map();
    both.set("reference_checks",
             Value::list({rule("title.font_size_pt", 12), rule("title.alignment", "center")}));
    const Value outcome = evaluator.evaluate(Value(both));
    EXPECT_TRUE(outcome.get("correct")->as_bool());
    EXPECT_EQ(zedo::base::json::dumps_canonical(*outcome.get("candidate_answer")), "[12.0,\"center\"]");
    // set replaces the earlier checks; one failing check out of two fails the rule.
    both.set("reference_checks", Value::list({rule("title.font_size_pt", 14), rule("title.alignment", "center")}));
    EXPECT_FALSE(evaluator.evaluate(Value(both)).get("correct")->as_bool());

    TempDir bare;
    Mountains no_section;
    // Without section properties the page properties are not recorded at all, so asking for one is
    // an error. The header property is still recorded and merely does not hold.
    no_section.section = false;
    const Reference14Evaluator sectionless = no_section.evaluator(bare);
    EXPECT_EQ(error_of(sectionless, rule("page.margin_top_cm", 2.54)),
              "unsupported reference14 property: page.margin_top_cm");
    EXPECT_FALSE(correct(sectionless, rule("header.title", true)));
}

TEST(Reference14, TitleEffectNeedsFillOutlineAndShadowOnEveryRun)
{
    // The full effect in one string; the cases below alter a copy of it, one value at a time.
    const std::string effect =
        "<w14:shadow w14:blurRad=\"12700\" w14:dist=\"38100\" w14:dir=\"2700000\"><w14:srgbClr w14:val=\"000000\">"
        "<w14:alpha w14:val=\"100000\"/></w14:srgbClr></w14:shadow>"
        "<w14:textOutline w14:w=\"9525\" w14:cmpd=\"sng\"><w14:solidFill><w14:schemeClr w14:val=\"bg1\"/>"
        "</w14:solidFill><w14:prstDash w14:val=\"solid\"/></w14:textOutline>"
        "<w14:textFill><w14:solidFill><w14:schemeClr w14:val=\"tx1\"/></w14:solidFill></w14:textFill>";
    // The first case splits the title over two runs that both carry the effect. In the second one
    // run lacks it; the last two differ only in the shadow's distance and in its alpha.
    const std::pair<std::string, bool> cases[] = {
        {run("中国", effect) + run("四大名山", effect), true},
        {run("中国", effect) + run("四大名山"), false},
        {run("中国四大名山", std::string(effect).replace(effect.find("38100"), 5, "50800")), false},
        {run("中国四大名山", std::string(effect).replace(effect.find("100000"), 6, "50000")), false},
    };
    for (const auto& [runs, holds] : cases) {
        TempDir dir;
        Mountains document;
        document.title = paragraph(runs);
        EXPECT_EQ(correct(document.evaluator(dir), rule("title.effect", true)), holds) << runs;
    }
}

TEST(Reference14, ThemeColoursApplyTintAndShadeInTheTextBoxOnly)
{
    const ThemeColors theme = {{"accent1", "5B9BD5"}, {"dk1", "000000"}};
    // The shade scales lightness, not the channels: BF is 191/255, so the lightness of 5B9BD5
    // falls from 152 to about 114 of 255, which gives 2E75B5. The tint 99 is 0.6 and moves
    // lightness towards white, up to about 193. A theme colour overrides val, with text1 read from
    // dk1, and one that cannot be resolved gives no colour instead of falling back to val.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"w:val=\"5B9BD5\" w:themeColor=\"accent1\" w:themeShade=\"BF\"", "2E75B5"},
        {"w:val=\"5B9BD5\" w:themeColor=\"accent1\" w:themeTint=\"99\"", "9DC3E6"},
        {"w:val=\"FF0000\" w:themeColor=\"text1\"", "000000"},
        {"w:val=\"ff0000\"", "FF0000"},
        {"w:val=\"auto\"", std::nullopt},
        {"w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeShade=\"ZZ\"", std::nullopt},
        {"w:val=\"FF0000\" w:themeColor=\"accent6\"", std::nullopt},
    };
    for (const auto& [attributes, expected] : cases) {
        // The parsed document owns the element that the call receives by pointer, so it has to
        // stay alive until the comparison is done.
        const auto document = zedo::formats::parse_xml(color_element(attributes));
        EXPECT_EQ(reference14_color(&document.root(), &theme), expected) << attributes;
    }
    const auto themed = zedo::formats::parse_xml(color_element("w:themeColor=\"accent1\""));
    // Without a theme there is nothing to resolve the name against, and no val to use.
    EXPECT_EQ(reference14_color(&themed.root(), nullptr), std::nullopt);
}

TEST(Reference14, UnreadablePartsRecordTheirErrorsOnTheirPropertiesOnly)
{
    TempDir dir;
    DocxParts parts = Mountains().parts();
    // Both parts are cut off and fail to parse. The constructor still succeeds, and both header
    // properties report the header's own error.
    parts.parts["word/theme/theme1.xml"] = "<a:theme";
    parts.parts["word/header1.xml"] = "<w:hdr>";
    parts.write(dir / "wps.docx");
    const Reference14Evaluator evaluator(dir / "wps.docx");
    EXPECT_EQ(error_of(evaluator, rule("shape.text_color", "2E75B5")).rfind("invalid XML in word/theme/theme1.xml: ", 0),
              0u);
    for (const char* name : {"header.title", "header.alignment"}) {
        EXPECT_EQ(error_of(evaluator, rule(name, true)).rfind("invalid XML in word/header1.xml: ", 0), 0u) << name;
    }
    // The footer and the shape geometry depend on neither broken part and evaluate as usual.
    EXPECT_TRUE(correct(evaluator, rule("footer.page_format", true)));
    EXPECT_TRUE(correct(evaluator, rule("shape.geometry", "roundRect")));

    TempDir broken;
    DocxParts no_document = Mountains().parts();
    no_document.parts.erase("word/document.xml");
    no_document.write(broken / "wps.docx");
    // The main document is the exception to deferred errors: without it the constructor itself
    // throws.
    EXPECT_THROW(Reference14Evaluator(broken / "wps.docx"), DocxPackageError);
}

// A first-line indent stored in characters is taken as stored; one stored in twips counts in characters of the
// paragraph's font size (24 half-points here: 480 twips are two characters); mixed sizes give none.
TEST(Reference14, FirstLineIndentsInTwipsCountInCharacters)
{
    TempDir dir;
    Mountains document;
    // The first paragraph shows that 200 hundredths win over the 1 twip beside them. The fourth
    // has only a hanging indent and the fifth none; both give null, so the list keeps one entry
    // per paragraph.
    document.bodies = {paragraph(run("中国四大名山分别是"), "<w:ind w:firstLineChars=\"200\" w:firstLine=\"1\"/>"),
                       paragraph(run("又名匡山"), "<w:ind w:firstLine=\"480\"/>"),
                       paragraph(run("位于江西省鹰潭市") + run("x", "<w:sz w:val=\"30\"/>"), "<w:ind w:firstLine=\"480\"/>"),
                       paragraph(run("古称黟山"), "<w:ind w:left=\"720\" w:hanging=\"360\"/>"),
                       paragraph(run("古称陵阳山"))};
    const Reference14Evaluator evaluator = document.evaluator(dir);
    EXPECT_EQ(zedo::base::json::dumps_canonical(*evaluator.values().find("body.first_line_chars")),
              "[2.0,2.0,null,null,null]");
}

namespace {

// A text box anchored at the start of a paragraph, as Writer saves it: a run holding the drawing, and again the
// box's text in its VML fallback.
std::string anchored_text_box(const std::string& line_colour = "<a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr>")
{
    return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:positionH relativeFrom=\"page\">"
           "<wp:align>center</wp:align></wp:positionH><wp:extent cx=\"4320000\" cy=\"720000\"/><a:graphic>"
           "<a:graphicData><wps:wsp><wps:spPr><a:prstGeom prst=\"roundRect\"/><a:ln w=\"19050\"><a:solidFill>" +
           line_colour +
           "</a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:rPr><w:sz w:val=\"52\"/></w:rPr>"
           "<w:t>中国四大名山</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>"
           "</wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect><v:textbox><w:txbxContent><w:p><w:r>"
           "<w:rPr><w:sz w:val=\"52\"/></w:rPr><w:t>中国四大名山</w:t></w:r></w:p></w:txbxContent></v:textbox>"
           "</v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

} // namespace

// A paragraph's text properties come from its own text runs: the run that anchors a text box, and the box's own
// story, are not the paragraph's, wherever the box is anchored.
TEST(Reference14, TextBoxAnchoredInAParagraphLeavesThatParagraphsProperties)
{
    TempDir title_dir;
    Mountains title;
    // The standalone box is removed, which leaves the one anchored in the title as the source of
    // the shape properties.
    title.text_box.clear();
    title.title = paragraph(anchored_text_box() + run("中国四大名山", "<w:sz w:val=\"24\"/><w:color w:val=\"FF0000\"/>"),
                            "<w:jc w:val=\"center\"/>");
    const Reference14Evaluator in_title = title.evaluator(title_dir);
    for (const auto& [property, expected] : std::vector<std::pair<std::string, Value>>{
             {"title.font_size_pt", 12}, {"title.text_color", "FF0000"}, {"title.alignment", "center"},
             {"shape.title", true}, {"shape.geometry", "roundRect"}, {"shape.stroke_accent1_dark25", true}}) {
        EXPECT_TRUE(correct(in_title, rule(property, expected))) << property;
    }

    TempDir body_dir;
    Mountains body;
    body.text_box.clear();
    // The box precedes the text that identifies the paragraph and repeats the title's words. The
    // indent must still be found, while the other four paragraphs have none.
    body.bodies[0] = paragraph(anchored_text_box() + run("中国四大名山分别是"), "<w:ind w:firstLineChars=\"200\"/>");
    const Reference14Evaluator in_body = body.evaluator(body_dir);
    EXPECT_EQ(zedo::base::json::dumps_canonical(*in_body.values().find("body.first_line_chars")),
              "[2.0,null,null,null,null]");
    EXPECT_TRUE(correct(in_body, rule("body.font_size_pt", 12.2, 0.25)));
}

// The outline colour "蓝色，个性色1，深色25%": the theme colour itself, the RGB Word's picker writes for it, and the
// RGB a word processor writes that cannot store theme colours: accent 1 of the document's theme, else of the
// standard Office scheme, 25 % darker, within the programs' rounding.
TEST(Reference14, OutlineColourReadsAnRgbAsTheThemeColourItResolvesTo)
{
    const auto rgb = [](const char* code) { return "<a:srgbClr val=\"" + std::string(code) + "\"/>"; };
    // The colour 2D74B4 is one step below 2E75B5 in each channel and passes as rounding when the
    // theme is present. 376092 is 4F81BD at 75 percent lightness, and 366092 is one step off in
    // red; they fail once the theme supplies another accent. The undarkened accent and an
    // unrelated blue fail both ways.
    const std::tuple<std::string, bool, bool> cases[] = {
        // line colour, without a theme part, with a theme whose accent 1 is 5B9BD5
        {"<a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr>", true, true},
        {rgb("2E75B6"), true, true},
        {rgb("376092"), true, false},
        {rgb("366092"), true, false},
        {rgb("2D74B4"), false, true},
        {rgb("4F81BD"), false, false},
        {rgb("0070C0"), false, false},
    };
    for (const auto& [colour, plain, themed] : cases) {
        // Each colour is tried with and without the theme in a fresh directory, so the only
        // difference between the two packages is the theme part.
        for (const bool with_theme : {false, true}) {
            TempDir dir;
            Mountains document;
            document.text_box.clear();
            document.title = paragraph(anchored_text_box(colour) + run("中国四大名山"));
            DocxParts parts = document.parts();
            if (!with_theme) {
                // The part is erased from the map before writing, so the archive has no theme at
                // all and no theme error is recorded.
                parts.parts.erase("word/theme/theme1.xml");
            }
            parts.write(dir / "wps.docx");
            const Reference14Evaluator evaluator(dir / "wps.docx");
            EXPECT_EQ(correct(evaluator, rule("shape.stroke_accent1_dark25", true)), with_theme ? themed : plain)
                << colour << (with_theme ? " with the theme" : " without a theme");
        }
    }
}
