/*
 * Checks rule evaluation against a real package, from selecting slides, layouts, masters and
 * themes to combined rules and theme signatures. ThreeSlides is the shared starting deck; tests
 * that need other content edit its parts before a model is built, since a model is read from a
 * written package. Tables of rules go through expect_outcomes, while tests that need the actual
 * value or an exception evaluate a rule themselves. In the cases here, a selector that matches
 * nothing gives an incomplete result, and one that matches several items throws.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "wps_presentation_scoring/rules_fixture.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::expect_outcomes;
using zedo::testing::Outcome;
using zedo::testing::RuleDeck;
using zedo::testing::shape_xml;

namespace {

// Shapes placed on one slide need different ids, so callers that join several pass their own; the
// default suits a single shape.
std::string text_shape(const std::string& name, const std::string& text, int id = 2)
{
    return shape_xml(name, "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>", id);
}

// Three slides: "Agenda" on the first, "Repeat" on the second and third; three shapes on the first.
struct ThreeSlides : RuleDeck {
    ThreeSlides() : RuleDeck(text_shape("Title", "Agenda", 2) + text_shape("Body", "Points", 3) + text_shape("Note", "n", 4))
    {
        // The same text on two slides makes "Repeat" an ambiguous slide selector, while "Agenda"
        // stays unique.
        add_slide(text_shape("Title", "Repeat"));
        add_slide(text_shape("Title", "Repeat"), "", " show=\"0\"");
    }
};

std::string json(const zedo::base::Value& value) { return zedo::base::json::dumps_canonical(value); }

} // namespace

TEST(StructureRules, SlidesMastersLayoutsAndThemes)
{
    ThreeSlides deck;
    // Numeric selectors count from 1. A slide number too large for 64 bits is reported like slide
    // 4, as a slide that does not exist. Naming only two of the three parts makes slide_order
    // wrong, and "calibri" fails against "Calibri" because case matters. Map expectations check
    // just the keys they name, so page_size passes on a slide width and a notes height alone.
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"slide_count","expected":3})", "correct", "slide_count matched"},
            {R"({"rule_id":"R","type":"slide_hidden","selector":{"slide":3},"expected":true})", "correct", ""},
            {R"({"rule_id":"R","type":"slide_hidden","selector":{"slide":4},"expected":true})", "incomplete",
             "selected slide does not exist"},
            {R"({"rule_id":"R","type":"slide_hidden","selector":{"slide":1000000000000000000000000000000},"expected":true})",
             "incomplete", "selected slide does not exist"},
            {R"({"rule_id":"R","type":"slide_order","expected":["ppt/slides/slide1.xml","ppt/slides/slide2.xml"]})",
             "wrong", "slide_order did not match"},
            {R"({"rule_id":"R","type":"layout_name","selector":{"slide":"Agenda"},"expected":"Title Slide"})",
             "correct", ""},
            {R"({"rule_id":"R","type":"layout_type","selector":{"layout":"Title Slide"},"expected":"title"})",
             "correct", ""},
            {R"({"rule_id":"R","type":"layout_name","selector":{"layout":2},"expected":"x"})", "incomplete",
             "selected layout does not exist"},
            {R"({"rule_id":"R","type":"master_preserve","selector":{"master":1},"expected":false})", "correct", ""},
            {R"({"rule_id":"R","type":"theme_name","selector":{"slide":1},"expected":"Office Theme"})", "correct", ""},
            {R"({"rule_id":"R","type":"theme_font","selector":{"master":1},"expected":{"minor_latin":"Calibri","major_latin_font":"Calibri Light"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"theme_font","selector":{"theme":1,"font":"minor_latin"},"expected":"calibri"})",
             "wrong", ""},
            {R"({"rule_id":"R","type":"theme_color","selector":{"theme":1,"color":"accent2"},"expected":"FF0000"})",
             "wrong", ""},
            {R"({"rule_id":"R","type":"page_size","expected":{"slide_width":12192000,"notes_height":9144000}})",
             "correct", ""},
        });
}

TEST(StructureRules, AmbiguousNameAndTextSelectorsRaise)
{
    ThreeSlides deck;
    // Built outside the try block, so an error while reading the deck cannot pass for the expected
    // one.
    const PresentationModel model = deck.model();
    try {
        evaluate_rule(model, zedo::base::json::parse(
                                 R"({"rule_id":"R","type":"layout_name","selector":{"slide":"Repeat"},"expected":"x"})"));
        FAIL() << "an ambiguous slide text must raise";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "slide text selector is ambiguous");
    }
}

TEST(StructureRules, AmbiguousLayoutNameRaises)
{
    ThreeSlides deck;
    auto& parts = deck.parts.parts;
    // A package part needs more than its XML: the copy also gets its own relationships and content
    // type override, and the master has to list it below.
    parts["ppt/slideLayouts/slideLayout2.xml"] = parts["ppt/slideLayouts/slideLayout1.xml"];
    parts["ppt/slideLayouts/_rels/slideLayout2.xml.rels"] = parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"];
    deck.parts.overrides["ppt/slideLayouts/slideLayout2.xml"] = deck.parts.overrides["ppt/slideLayouts/slideLayout1.xml"];
    std::string& master = parts["ppt/slideMasters/slideMaster1.xml"];
    // The r:id here must equal the Id of the relationship inserted next, because the list entry
    // reaches the layout part only through that relationship.
    master.insert(master.find("</p:sldLayoutIdLst>"), R"(<p:sldLayoutId id="2147483650" r:id="rId3"/>)");
    std::string& rels = parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"];
    rels.insert(rels.find("</Relationships>"), std::string(R"(<Relationship Id="rId3" Type=")") +
                                                   zedo::testing::RELATIONSHIP_BASE +
                                                   R"(slideLayout" Target="../slideLayouts/slideLayout2.xml"/>)");
    const PresentationModel model = deck.model();
    // Shows that the copy was read as a second layout; with one layout the name would not be
    // ambiguous.
    ASSERT_EQ(model.root().get("layouts").items().size(), 2u);
    // The part path is unique even though both layouts are named "Title Slide", so this selector
    // still finds one layout.
    const RuleResult by_part = evaluate_rule(model, zedo::base::json::parse(
        R"({"rule_id":"R","type":"layout_name","selector":{"layout":"ppt/slideLayouts/slideLayout2.xml"},"expected":"Title Slide"})"));
    EXPECT_EQ(by_part.status, "correct");
    try {
        evaluate_rule(model, zedo::base::json::parse(
                                 R"({"rule_id":"R","type":"layout_type","selector":{"layout":"Title Slide"},"expected":"title"})"));
        FAIL() << "a layout name shared by two layouts must raise";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "layout selector is ambiguous");
    }
}

TEST(StructureRules, ThemeColorSlotReadsTheColorMap)
{
    ThreeSlides deck;
    // accent1 matches its slot and accent6 is absent from the theme. Here the absent slot makes
    // the rule wrong, not incomplete.
    const RuleResult result =
        deck.evaluate(R"({"rule_id":"R","type":"theme_colors","selector":{"theme":1},"expected":{"accent1":"#4472C4","accent6":"000000"}})");
    EXPECT_EQ(result.status, "wrong");
    // The present slot is read, the absent one is a candidate issue.
    EXPECT_EQ(json(result.actual),
              R"({"accent1":"#4472C4","accent6":{"candidate_issue":"missing","path":"theme_colors.accent6"}})");
}

TEST(StructureRules, SemanticAssertionWalksTheModel)
{
    ThreeSlides deck;
    // String steps name fields, integers index lists from 0 and "$count" gives a collection's
    // size, so the first path yields the three shapes of the first slide. Numbers compare by
    // value, so 12192000.0 matches the stored width, but false is not equal to 0. "$count" on a
    // text is incomplete and does not give its length: "Title" has five characters, yet 5 is not
    // accepted.
    expect_outcomes(deck,
                    {
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",0,"shapes","$count"]},"expected":3})",
                         "correct", ""},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",7]},"expected":3})",
                         "incomplete", "selected list item does not exist"},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",0,"colour"]},"expected":3})",
                         "incomplete", "selected semantic field does not exist"},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["settings","slide_width"]},"expected":12192000.0})",
                         "correct", ""},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",0,"hidden"]},"expected":0})",
                         "wrong", ""},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",0,"shapes",0,"name","$count"]},"expected":5})",
                         "incomplete", "selected collection does not exist"},
                        {R"({"rule_id":"R","type":"semantic_assertion","selector":{"path":["slides",0,"shapes",0,"crop","left"]},"expected":0})",
                         "incomplete", "selected mapping item does not exist"},
                    });
}

TEST(StructureRules, NativeAndCombinesConditionOutcomes)
{
    ThreeSlides deck;
    const std::string wrong = R"({"rule_id":"A","type":"slide_count","expected":5})";
    const std::string right = R"({"rule_id":"B","type":"slide_count","expected":3})";
    const std::string missing = R"({"rule_id":"C","type":"slide_hidden","selector":{"slide":9},"expected":true})";
    auto native = [](const std::string& a, const std::string& b) {
        return R"({"rule_id":"N","type":"native_and","expected":[)" + a + "," + b + "]}";
    };
    // Incomplete outranks wrong: a failed slide_count next to a rule on the absent slide 9 gives
    // incomplete. Wrong appears when both conditions can be evaluated and one fails.
    expect_outcomes(deck, {{native(wrong, missing), "incomplete", "All conditions in the native score group must pass."},
                           {native(wrong, right), "wrong", ""},
                           {native(right, right), "correct", ""}});
    const RuleResult result = deck.evaluate(native(wrong, right));
    // The group's expected value is rebuilt from its conditions, 5 from the first and 3 from the
    // second, instead of repeating their rule records.
    EXPECT_EQ(json(result.expected), "[5,3]");
    EXPECT_EQ(json(result.actual.items()[0].as_map().at("status")), R"("wrong")");
}

TEST(StructureRules, DesignTemplateAppliedComparesThemeSignatures)
{
    ThreeSlides deck;
    // Has the length of a real signature, 64 characters, but differs from the deck's own, so the
    // deck counts as changed from its baseline.
    const std::string other(64, '0');
    const RuleResult changed = deck.evaluate(
        R"({"rule_id":"R","type":"design_template_applied","expected":{"baseline_signatures":[")" + other + "\"]}}");
    EXPECT_EQ(changed.status, "correct");
    const auto& signatures = changed.actual.as_map().at("signatures").items();
    ASSERT_EQ(signatures.size(), 3u);
    const std::string own = signatures[0].as_text();
    EXPECT_EQ(own.size(), 64u);
    // The material's own theme: consistent, but not changed.
    const RuleResult unchanged = deck.evaluate(
        R"({"rule_id":"R","type":"design_template_applied","expected":{"baseline_signatures":[")" + own + "\"]}}");
    // With the deck's own signature as baseline nothing has changed, and consistency alone does
    // not satisfy the rule.
    EXPECT_EQ(unchanged.status, "wrong");
    EXPECT_EQ(unchanged.actual.as_map().at("consistent").as_bool(), true);
    EXPECT_EQ(unchanged.actual.as_map().at("changed_from_material").as_bool(), false);
}

TEST(StructureRules, LayoutTextStyleNeedsTheNamedPlaceholder)
{
    ThreeSlides deck;
    // Replaces the first layout with one that has a title placeholder, bold at level 1, and a
    // plain shape that is no placeholder.
    deck.parts.parts["ppt/slideLayouts/slideLayout1.xml"] =
        std::string("<p:sldLayout") + zedo::testing::PPTX_NAMESPACES +
        " type=\"title\"><p:cSld name=\"Title Slide\"><p:spTree>" +
        zedo::testing::placeholder_xml("Title 1", "title", "", "<a:lstStyle><a:lvl1pPr><a:defRPr b=\"1\"/></a:lvl1pPr></a:lstStyle><a:p/>", 2) +
        shape_xml("Plain", "<a:p/>", 3) + "</p:spTree></p:cSld></p:sldLayout>";
    // The plain shape does not count as content, so that case is incomplete. The title placeholder
    // is found in the other two, where an italic that its style does not set is wrong rather than
    // incomplete.
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"layout_text_style","selector":{"layout":1},"expected":{"content":{"1":{"bold":true}}}})",
             "incomplete", "layout placeholder content does not exist"},
            {R"({"rule_id":"R","type":"layout_text_style","selector":{"layout":1},"expected":{"title":{"1":{"bold":true}}}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"layout_text_style","selector":{"layout":1},"expected":{"title":{"1":{"italic":true}}}})",
             "wrong", ""},
        });
}
