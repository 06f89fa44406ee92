/*
 * Feeds rule texts to validate_rule_schema and compares the message of the error it throws, or an
 * empty string when the rule is accepted. Each test walks its own table of SchemaCase entries,
 * many of them put together by rule, and check parses and validates them. No deck is involved, so
 * a case judges the form of a rule and not whether a slide or shape exists. Messages are matched
 * word for word, so rewording one means changing it here too.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "wps_presentation_scoring/rules/schema.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;

namespace {

// The rule is an owning string because many cases come from temporaries returned by rule, which a
// plain pointer would outlive. The error is compared by content against a std::string and must not
// be null.
struct SchemaCase {
    std::string rule;
    // Empty when the rule passes.
    const char* error;
};

// The rule id "R" and the given type, selector and expected texts.
std::string rule(const std::string& type, const std::string& selector, const std::string& expected)
{
    // Selector and expected go in as raw JSON, so a text value has to bring its own quotes. An
    // empty argument leaves the key out, which is not the same as passing {}. The parentheses are
    // needed because + binds tighter than the conditional operator.
    return R"({"rule_id":"R","type":")" + type + "\"" + (selector.empty() ? "" : ",\"selector\":" + selector) +
           (expected.empty() ? "" : ",\"expected\":" + expected) + "}";
}

// Turns the outcome into text so that accepted and refused rules fit one table. A ValueError from
// either call becomes its message, while an unrelated exception type escapes to the test and ends
// its loop.
std::string check(const std::string& text)
{
    try {
        validate_rule_schema(zedo::base::json::parse(text));
        return "";
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
}

// Has the 64 hexadecimal characters that a sha256 value needs. With braces instead of round
// brackets, the string would hold just two characters, the one with code 64 and an a.
const std::string DIGEST(64, 'a');

} // namespace

TEST(RuleSchema, IdentityAndRecordKeys)
{
    // An id of "" or false counts as absent and rule_id is used, while 5 is a value of the wrong
    // type and is refused. Unknown keys are reported in sorted order: z before a in the rule still
    // gives "a, z".
    const SchemaCase cases[] = {
        {R"([1])", "rule must be a dictionary"},
        {R"({"rule_id":"R","type":"slide_count","expected":1,"weight":2})", "unsupported rule keys: weight"},
        {R"({"rule_id":"R","type":"slide_count","expected":1,"z":1,"a":2})", "unsupported rule keys: a, z"},
        {R"({"rule_id":"R","id":"","type":"slide_count","expected":1})", ""},
        {R"({"rule_id":"R","id":false,"type":"slide_count","expected":1})", ""},
        {R"({"rule_id":"R","id":5,"type":"slide_count","expected":1})", "rule id must be a non-empty string"},
        {R"({"type":"slide_count","expected":1})", "rule id must be a non-empty string"},
        {R"({"rule_id":"R","type":"","expected":1})", "rule type must be a non-empty string"},
        {R"({"rule_id":"R","type":"candidate_artifact","expected":true})", "unsupported rule type: candidate_artifact"},
        {R"({"rule_id":"R","type":"slide_count","clause_ids":[1],"description":null,"label":3,"expected":0})", ""},
        {R"({"rule_id":"R","type":"slide_count"})", "rule requires expected"},
        {R"({"rule_id":"R","type":"slide_count","selector":[],"expected":1})", "selector must be a dictionary"},
        {R"({"rule_id":"R","type":"slide_count","selector":{"slide":1},"expected":1})", "unsupported selector keys: slide"},
    };
    // The cases share one assertion, so the rule text is attached to show which one failed. A
    // mismatch does not stop the cases after it.
    for (const auto& item : cases) {
        EXPECT_EQ(check(item.rule), item.error) << item.rule;
    }
    // When both are given, id wins over rule_id. The extra parentheses keep the comma between the
    // template arguments from splitting the macro's arguments.
    EXPECT_EQ(validate_rule_schema(zedo::base::json::parse(R"({"rule_id":"A","id":"B","type":"slide_count","expected":2})")),
              (std::pair<std::string, std::string>("B", "slide_count")));
    // Pins the number of supported types, so adding or removing one needs a change here.
    EXPECT_EQ(rule_types().size(), 83u);
}

TEST(RuleSchema, TargetSelectors)
{
    // Slide numbers start at 1, and 0, -1, true and "1" get the same message: a boolean does not
    // pass for 1 and text is not converted. Names work for some types, so layout_name takes the
    // slide "Agenda" while theme_name refuses a text slide. The selector can also decide the form
    // of expected: theme_font without a font takes a mapping, and comments without index or text
    // takes a list.
    const SchemaCase cases[] = {
        {rule("slide_hidden", R"({"slide":0})", "true"), "slide selector must be a positive integer"},
        {rule("slide_hidden", R"({"slide":-1})", "true"), "slide selector must be a positive integer"},
        {rule("slide_hidden", R"({"slide":true})", "true"), "slide selector must be a positive integer"},
        {rule("slide_hidden", R"({"slide":"1"})", "true"), "slide selector must be a positive integer"},
        {rule("slide_hidden", R"({})", "true"), "selector requires: slide"},
        {rule("slide_hidden", R"({"slide":1})", "1"), "slide_hidden expected must be boolean"},
        {rule("layout_name", R"({"slide":"Agenda"})", R"("Title")"), ""},
        {rule("layout_name", R"({"slide":1,"layout":1})", R"("Title")"),
         "layout rule requires exactly one layout or slide selector"},
        {rule("master_name", R"({"master":true})", R"("M")"), "master selector must be a non-empty string"},
        {rule("master_name", R"({"master":"Office"})", R"("M")"), ""},
        {rule("theme_name", R"({"slide":"x"})", R"("T")"), "slide selector must be a positive integer"},
        {rule("theme_name", R"({"slide":1,"theme":1})", R"("T")"),
         "theme rule requires exactly one theme, slide, master, or layout selector"},
        {rule("theme_color", R"({"theme":1})", R"("FF0000")"), "selector requires: color"},
        {rule("theme_font", R"({"theme":1,"font":"latin"})", R"("Arial")"), "unsupported theme font selector"},
        {rule("theme_font", R"({"theme":1})", R"({"minor_latin":"Arial"})"), ""},
        {rule("theme_font", R"({"theme":1})", R"({})"), "grouped theme_font expected must be a non-empty mapping"},
        {rule("layout_placeholder_count", R"({"layout":1})", "2"), "selector requires: placeholder_type"},
        {rule("layout_placeholder_count", R"({"placeholder_type":"body"})", "2"),
         "placeholder count requires one layout scope"},
        {rule("layout_header_footer", R"({"layouts":[1,1]})", R"({"date":true})"),
         "layout_header_footer layouts must be unique"},
        {rule("layout_text_style_set", R"({"layouts":[]})", R"({"title":{"1":{"bold":true}}})"),
         "layout_text_style_set layouts must be non-empty"},
        {rule("master_text_style", R"({"master":1})", R"({"content":{"1":{"bold":true}}})"),
         "master_text_style category is invalid"},
        {rule("layout_text_style", R"({"layout":1})", R"({"content":{"10":{"bold":true}}})"),
         "layout_text_style level must be 1-9"},
        {rule("transition", R"({"slide":1,"slides":[2]})", R"({"type":"fade"})"),
         "rule requires exactly one slide or slides selector"},
        {rule("transition", R"({"slides":[1,1]})", R"({"type":"fade"})"),
         "slides selector must not contain duplicates"},
        {rule("audio", R"({"slides":[1,2],"order":1})", R"({"loop":true})"),
         "audio accepts one slide, not a slide collection"},
        {rule("audio", R"({"slide":1,"order":1,"name":"a"})", R"({"loop":true})"),
         "selector requires exactly one dynamic target anchor"},
        {rule("video", R"({"slide":1,"order":0})", R"({"loop":true})"), "video order selector must be a positive integer"},
        {rule("comments", R"({"slide":1,"index":1,"text":"x"})", R"({"text":"x"})"),
         "comments selector accepts at most one index or text anchor"},
        {rule("comments", R"({"slide":1})", R"({"text":"x"})"),
         "comments expected must be a list without a comment selector"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(check(item.rule), item.error) << item.rule;
    }
}

// A content rule must point at one object, so giving both name and text fails just as giving
// neither does, while placeholder_type with placeholder_index counts as one anchor. A written
// scope has to agree with the target key, so "layout" beside a slide is refused.
TEST(RuleSchema, ContentAndAnimationSelectors)
{
    // An expected list needs one entry per selected item, so two placeholders or two orders with a
    // one-item list fail. Numbering differs by key: run 0 is refused because runs count from 1,
    // but placeholder_index 0 is accepted.
    const SchemaCase cases[] = {
        {rule("text", R"({"slide":1,"name":"A","text":"B"})", R"("x")"),
         "content selector requires exactly one name, text, placeholder, or relationship target anchor"},
        {rule("text", R"({"slide":1})", R"("x")"),
         "content selector requires exactly one name, text, placeholder, or relationship target anchor"},
        {rule("text", R"({"slide":1,"placeholder_type":"title","placeholder_index":0})", R"("")"), ""},
        {rule("text", R"({"slide":1,"master":1,"name":"A"})", R"("x")"),
         "content selector requires exactly one slide, master, or layout scope"},
        {rule("text", R"({"slide":1,"scope":"layout","name":"A"})", R"("x")"),
         "content selector scope must match its target"},
        {rule("text", R"({"slide":1,"name":"A"})", "1"), "text expected must be a string"},
        {rule("shape_geometry_set", R"({"slide":1,"placeholder_types":["title"]})", R"({"x":1})"),
         "placeholder_types selector must contain at least two items"},
        {rule("shape_geometry_set", R"({"slide":1,"placeholder_types":["a","a"]})", R"({"x":1})"),
         "placeholder_types selector must be unique"},
        {rule("shape_geometry_set", R"({"slide":1,"placeholder_type":"title"})", R"({"x":1})"),
         "shape_geometry_set requires plural placeholders"},
        {rule("shape_fill", R"({"slide":1,"media_sha256":"abc"})", R"({"kind":"solid"})"),
         "media_sha256 selector is invalid"},
        {rule("table_column_width", R"({"slide":1,"name":"T"})", "100"), "selector requires: column"},
        {rule("hyperlink", R"({"slide":1,"name":"T","event":"press"})", R"({"slide":2})"),
         "hyperlink event selector must be click or hover"},
        {rule("text_run", R"({"slide":1,"name":"T","run":0})", R"({"bold":true})"),
         "run selector must be a positive integer"},
        {rule("paragraph", R"({"slide":1,"placeholder_types":["title","body"]})", R"([{"level":0}])"),
         "paragraph multi-placeholder expected must match selector count"},
        {rule("animation", R"({"slide":1})", R"({"effect":"fade"})"),
         "animation selector requires exactly one target anchor"},
        {rule("animation", R"({"master":1,"scope":"slide","order":1})", R"({"effect":"fade"})"),
         "animation scope must match its target"},
        {rule("animation_set", R"({"slide":1,"orders":[1,1]})", R"({"effect":"fade"})"),
         "animation_set orders must be unique"},
        {rule("animation_set", R"({"slide":1,"orders":[1,2]})", R"([{"effect":"fade"}])"),
         "animation_set expected list must match orders"},
        {rule("picture_set", R"({"slide":1,"order_by":"w"})", R"([{"sha256":")" + DIGEST + "\"}]"),
         "picture_set order_by must be x, y, or z_order"},
        {rule("text_run_set", R"({"slide":1,"names":["A","A"]})", R"({"bold":true})"),
         "text_run_set names must be unique"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(check(item.rule), item.error) << item.rule;
    }
}

TEST(RuleSchema, ExpectedValueShapes)
{
    // The selector is well formed for the types it is paired with, so the error comes from the
    // expected value.
    const std::string box = R"({"slide":1,"name":"B"})";
    // Limits vary by field: size takes 18.5 but slide_width refuses 1.5, and null passes for advTm
    // but not for a glow radius. Positions in messages count from 0, so in [["a",1]] the number is
    // expected[0][1]. The key expected_sha256 cannot be written by rule, so cases that carry it
    // are spelled out in full. DIGEST is well formed by itself, which leaves repetition as the
    // fault when it is listed twice.
    const SchemaCase cases[] = {
        {rule("text_run", box, R"({"size":18.5,"bold":true})"), ""},
        {rule("text_run", box, R"({"bold":1})"), "text_run expected.bold must be boolean"},
        {rule("text_run", box, R"({"text":""})"), "text_run expected.text must be a non-empty string"},
        {rule("text_run", box, R"({})"), "text_run expected must be a non-empty mapping"},
        {rule("text_run", box, R"({"colour":"red"})"), "unsupported text_run expected keys: colour"},
        {rule("text_run", box, R"({"color_transforms":{"lumMod":"x"}})"),
         "text_run expected.color_transforms.lumMod must be numeric"},
        {rule("paragraph", box, R"({"level":-1})"), "paragraph expected.level is below its minimum"},
        {rule("paragraph", box, R"({"bullet":"x"})"), "paragraph expected.bullet must be a mapping or null"},
        {rule("shape_geometry", box, R"({"x":true})"), "shape_geometry expected.x must be numeric"},
        {rule("shape_fill", box, R"({})"), "background fill expected value must be a non-empty mapping"},
        {rule("shape_fill", box, R"({"gradient_stops":[{"color":"FF0000"}]})"), "gradient stop requires: position"},
        {rule("shape_fill", box, R"({"media":{"sha256":"xyz"}})"), "background fill media sha256 is invalid"},
        {rule("shape_effects", box, R"({"glow":{"radius":null}})"), "shape_effects expected.glow.radius must be numeric"},
        {rule("picture_media", box, ""), "rule requires expected_sha256"},
        {(R"({"rule_id":"R","type":"picture_media","selector":{"slide":1,"name":"P"},"expected_sha256":")" +
          std::string(64, 'A') + "\"}")
             ,
         ""},
        {R"({"rule_id":"R","type":"slide_background_media","selector":{"slide":1},"expected_sha256":"12"})",
         "expected_sha256 must be 64 hexadecimal characters"},
        {rule("transition", R"({"slide":1})", R"({"duration":"medium"})"),
         "transition expected.duration must be slow, med, or fast"},
        {rule("transition", R"({"slide":1})", R"({"advTm":null,"options":{}})"), ""},
        {rule("transition", R"({"slide":1})", R"({"sound":{"media_kind":"video"}})"),
         "transition expected.sound.media_kind must be audio"},
        {rule("audio", R"({"slide":1,"order":1})", R"({"media_kind":"video"})"),
         "audio expected.media_kind must equal the rule type"},
        {rule("audio", R"({"slide":1,"order":1})", R"({"end_events":["onStop"]})"),
         "audio expected.end_events contains an unsupported event"},
        {rule("animation", R"({"slide":1,"order":1})", R"({"trigger":"later"})"),
         "animation expected.trigger is not a supported timing trigger"},
        {rule("animation", R"({"slide":1,"order":1})", R"({"delay_ms":"soon"})"),
         "animation expected.delay_ms must be a non-negative integer or 'indefinite'"},
        {rule("animation", R"({"slide":1,"order":1})", R"({"repeat":"12"})"), ""},
        {rule("page_size", "", R"({"slide_width":0})"), "page_size.slide_width is below its minimum"},
        {rule("page_size", "", R"({"slide_width":1.5})"), "page_size.slide_width must be an integer"},
        {rule("table_text", box, R"([["a",1]])"), "table_text expected[0][1] must be a string"},
        {rule("chart_data", box, R"([{"name":"S"}])"), "unsupported chart_data expected[0] keys: name"},
        {rule("chart_series", box, R"([{"values":[1,"a",null]}])"),
         "chart_series expected[0].values values must be strings or numbers"},
        {rule("custom_show", R"({"name":"Short"})", R"({})"), "custom show expected cannot be empty"},
        {rule("presentation_settings", "", R"({"show_range":[1]})"),
         "presentation_settings expected.show_range must be a two-item list"},
        {rule("design_template_applied", "", R"({"baseline_signatures":[")" + DIGEST + R"(",")" + DIGEST + "\"]}"),
         "baseline_signatures must be unique"},
        {rule("placeholder_reset", R"({"slide":1,"placeholder_types":["title"]})", R"({"geometry_tolerance":-1,"line_spacing":1})"),
         "reset geometry tolerance is below its minimum"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(check(item.rule), item.error) << item.rule;
    }
}

// Conditions of a native_and are checked as rules in their own right and their messages come
// through unchanged: a condition without an id gives the same text as a lone rule without one.
TEST(RuleSchema, SemanticAssertionAndNativeAnd)
{
    // List indexes in a path count from 0, unlike slide selectors, so 0 is accepted and -1
    // refused. A token after $count fails, even a valid index. The nested native_and is refused
    // for its recursion, although its empty condition list would be an error by itself.
    const SchemaCase cases[] = {
        {rule("semantic_assertion", R"({"path":["slides",0,"shapes","$count"]})", "3"), ""},
        {rule("semantic_assertion", R"({"path":["slides","$count",0]})", "3"), "$count must be the final path token"},
        {rule("semantic_assertion", R"({"path":["_private"]})", "3"),
         "semantic_assertion path contains a forbidden field"},
        {rule("semantic_assertion", R"({"path":["media",0,"sha256"]})", "3"),
         "semantic_assertion path contains a forbidden field"},
        {rule("semantic_assertion", R"({"path":["slides",-1]})", "3"),
         "semantic_assertion list indexes must be non-negative"},
        {rule("semantic_assertion", R"({"path":[true]})", "3"),
         "semantic_assertion path tokens must be strings or integers"},
        {rule("semantic_assertion", R"({"path":["slides"]})", R"({"":1})"),
         "semantic_assertion expected keys must be non-empty strings"},
        {rule("native_and", "", R"([])"), "native_and requires non-empty conditions"},
        {rule("native_and", "", R"([{"rule_id":"C","type":"native_and","expected":[]}])"),
         "native_and conditions must be non-recursive rules"},
        {rule("native_and", "", R"([{"type":"slide_count","expected":1}])"), "rule id must be a non-empty string"},
        {rule("native_and", "", R"([{"rule_id":"C","type":"slide_count","expected":-1}])"),
         "slide_count expected is below its minimum"},
    };
    // An exception ends validation, so a rule with two faults shows one message. Keep a new case
    // to a single fault unless it is meant to pin which check comes first.
    for (const auto& item : cases) {
        EXPECT_EQ(check(item.rule), item.error) << item.rule;
    }
}
