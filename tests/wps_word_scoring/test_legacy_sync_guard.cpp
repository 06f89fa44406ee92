/*
 * Checks the native guard behind certain baseline rules in two stages: which rules it accepts, and
 * what it finds in a document. bound_rule builds a valid rule from the guard's own binding table;
 * refusal passes a rule to the validation, and guard_outcome writes a package and evaluates it.
 * Documents that miss the requirement give an outcome with correct false and a readable answer,
 * while malformed ones raise ValueError, and the tests keep these apart.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/legacy_sync_guard.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::docx_part;
using zedo::testing::docx_relationships;
using zedo::testing::docx_with_body;
using zedo::testing::DocxParts;
using zedo::testing::TempDir;
namespace json = zedo::base::json;

namespace {

// Takes its values from the binding table, so a test can start from an accepted rule and spoil one
// field. An id without a binding throws from at().
Value bound_rule(const std::string& id)
{
    const GuardBinding& binding = guard_bindings().at(id);
    zedo::base::Map rule;
    rule.set("id", id);
    rule.set("engine", "baseline");
    rule.set("source_ordinal", binding.source_ordinal);
    rule.set("score_units", binding.score_units);
    rule.set("baseline_scope", binding.baseline_scope);
    rule.set("baseline_document", binding.baseline_document);
    rule.set("legacy_sync_guard", guard_configuration(id));
    return Value(std::move(rule));
}

// Returns the validation's message, or "bound" when it does not throw, so that acceptance and
// refusal can be compared as plain strings.
std::string refusal(const Value& rule, bool allow_practice = false)
{
    try {
        validate_guard(rule, allow_practice);
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "bound";
}

// The temporary directory lives only for this call; the returned outcome must not need the file
// any more.
Value guard_outcome(const DocxParts& parts, const std::string& id)
{
    TempDir dir;
    parts.write(dir / "wps.docx");
    return evaluate_guard(dir / "wps.docx", bound_rule(id));
}

// The text width is 11906 - 1800 - 1800 - 0 = 8306 twips, the figure that the expected column
// widths start from.
std::string columns_section(const std::string& columns)
{
    return "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1800\" w:right=\"1800\" w:gutter=\"0\"/>" +
           columns + "</w:sectPr>";
}

// The guard finds its paragraph by this wording and not by position: the cases below place it
// first or second in the body.
const char* const THIRD = "<w:p><w:r><w:t>除了最基本的阅读功能，还有</w:t></w:r></w:p>";

} // namespace

// Changing any one of seven fields unbinds the rule, always with the same message.
TEST(LegacySyncGuard, BindingsAcceptOnlyTheReviewedRules)
{
    EXPECT_EQ(refusal(bound_rule("Q004-S03-R04")), "bound");
    EXPECT_EQ(refusal(bound_rule("Q013-S06-R01")), "bound");
    EXPECT_EQ(json::dumps_canonical(*guard_configuration("Q013-S06-R01").get("native_conditions")),
              R"([{"knowledge_point":["页眉底边框"],"logic":["单一"],"standard_answer":["包含：wdLineStyleSingle"]}])");
    const char* const unbound = "legacy synchronization guard is not bound to its reviewed native group";
    // The values are JSON text, so "25" becomes a number and the quoted ones become strings.
    const std::pair<const char*, const char*> changes[] = {
        {"score_units", "25"},
        {"source_ordinal", "12"},
        {"engine", "\"ooxml\""},
        {"baseline_scope", "\"page\""},
        {"baseline_document", "\"assets/wps_word/Q004/full_answer/other.docx\""},
        {"legacy_sync_guard", "{\"schema_version\":1}"},
        {"id", "\"Q004-S03-R05\""},
    };
    for (const auto& [key, value] : changes) {
        // Built anew for each change, so that exactly one field differs from an accepted rule.
        Value rule = bound_rule("Q004-S03-R04");
        rule.as_map().set(key, json::parse(value));
        EXPECT_EQ(refusal(rule), unbound) << key;
    }
    Value practice = bound_rule("Q004-S03-R04");
    // A practice step compares with its own step answer instead of the full answer. That path is
    // accepted only when the caller allows practice.
    practice.as_map().set("baseline_document", "assets/wps_word/Q004/step_answers/S03/wps.docx");
    EXPECT_EQ(refusal(practice), unbound);
    EXPECT_EQ(refusal(practice, true), "bound");
    Value units = bound_rule("Q013-S06-R01");
    // A floating-point 10.0 is accepted, so a score read from JSON as a float does not unbind the
    // rule.
    units.as_map().set("score_units", 10.0);
    EXPECT_EQ(refusal(units), "bound");
}

// Runs the column check over section layouts: the target paragraph belongs to the section whose
// w:sectPr comes next after it.
TEST(LegacySyncGuard, ThirdParagraphColumns)
{
    const std::string two_columns = "<w:cols w:num=\"2\" w:space=\"720\" w:sep=\"1\"/>";
    // The first body has two sections, and only the one that ends just after the target has
    // columns; reading the last section instead would report a single column. The explicit widths
    // of the third body fill the page, 3759 + 788 + 3759 = 8306, whereas 3000 + 3000 does not and
    // is refused. Counts of 0 and 2000000000 get the same answer, and a target that is absent or
    // occurs twice is never guessed at.
    const std::tuple<std::string, bool, std::string> cases[] = {
        // body, correct, candidate answer (JSON or text)
        {std::string("<w:p/>") + THIRD + "<w:p><w:pPr>" + columns_section(two_columns) + "</w:pPr></w:p>" +
             columns_section(""),
         true, R"({"column_count":2,"equal_width":true,"gaps_twips":[720.0],"separator":true,"widths_cm":[6.690430555555555,6.690430555555555]})"},
        {std::string(THIRD) + "<w:p/>" + columns_section("<w:cols w:num=\"2\" w:space=\"720\"/>"), false,
         R"({"column_count":2,"equal_width":true,"gaps_twips":[720.0],"separator":false,"widths_cm":[6.690430555555555,6.690430555555555]})"},
        {std::string(THIRD) + columns_section("<w:cols w:num=\"2\" w:equalWidth=\"0\" w:sep=\"true\">"
                                              "<w:col w:w=\"3759\" w:space=\"788\"/><w:col w:w=\"3759\"/></w:cols>"),
         true, R"({"column_count":2,"equal_width":true,"gaps_twips":[788.0],"separator":true,"widths_cm":[6.630458333333333,6.630458333333333]})"},
        {std::string(THIRD) + columns_section("<w:cols w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"3000\"/>"
                                              "<w:col w:w=\"3000\"/></w:cols>"),
         false, "显式栏宽与版心不一致"},
        {std::string(THIRD) + columns_section("<w:cols w:num=\"0\"/>"), false, "无效栏数或版心宽度"},
        {std::string(THIRD) + columns_section("<w:cols w:num=\"2000000000\"/>"), false, "无效栏数或版心宽度"},
        {std::string(THIRD) + columns_section(""), false, "第三段所属节为默认单栏"},
        {std::string(THIRD) + THIRD + columns_section(two_columns), false, "第三段文本目标缺失或不唯一"},
        {std::string("<w:p/>") + columns_section(two_columns), false, "第三段文本目标缺失或不唯一"},
        {std::string(THIRD), false, "第三段所属节缺失"},
    };
    for (const auto& [body, correct, answer] : cases) {
        const Value outcome = guard_outcome(docx_with_body(body), "Q004-S03-R04");
        EXPECT_EQ(outcome.get("correct")->as_bool(), correct) << body;
        const Value& shown = *outcome.get("candidate_answer");
        EXPECT_EQ(shown.is_text() ? shown.as_text() : json::dumps_canonical(shown), answer) << body;
    }
    // Both throw instead of giving a wrong answer: without a page size and margins no width can be
    // computed, and "yes" is not an on/off value of the format.
    const std::pair<std::string, std::string> failures[] = {
        {std::string(THIRD) + "<w:sectPr><w:cols w:num=\"2\"/></w:sectPr>", "guarded section has no explicit page geometry"},
        {std::string(THIRD) + columns_section("<w:cols w:num=\"2\" w:sep=\"yes\"/>"), "invalid guarded on/off property"},
    };
    for (const auto& [body, message] : failures) {
        try {
            guard_outcome(docx_with_body(body), "Q004-S03-R04");
            ADD_FAILURE() << body;
        } catch (const zedo::base::ValueError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// Only headers that are really in effect count, and each of them needs a single bottom border,
// either its own or one inherited through paragraph styles.
TEST(LegacySyncGuard, HeaderBottomBorders)
{
    const std::string bordered = "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\"/></w:pBdr></w:pPr></w:p>";
    const std::string styled = "<w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr></w:p>";
    // Builds a package with a bordered default header and a first-page header that varies. The
    // section argument is where a case switches the first page on with w:titlePg.
    auto document = [&](const std::string& section, const std::string& first_header, const std::string& styles) {
        DocxParts parts = docx_with_body("<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
                                         "<w:headerReference w:type=\"first\" r:id=\"rId2\"/>" + section + "</w:sectPr>");
        parts.parts["word/_rels/document.xml.rels"] =
            docx_relationships({{{"rId1", "header", "header1.xml", ""}}, {{"rId2", "header", "header2.xml", ""}}});
        parts.parts["word/header1.xml"] = docx_part("w:hdr", bordered);
        parts.parts["word/header2.xml"] = docx_part("w:hdr", first_header);
        // Without style text the package has no styles part at all, which the cases with unstyled
        // headers must tolerate.
        if (!styles.empty()) {
            parts.parts["word/styles.xml"] = docx_part("w:styles", styles);
        }
        return parts;
    };
    // Header has no border itself and takes it from Base, so the check must follow basedOn to find
    // "single".
    const std::string header_style =
        "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:basedOn w:val=\"Base\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr>"
        "</w:pPr></w:style>";
    // The first case passes although header2 has no border, because without titlePg the first-page
    // header is not used; w:val="0" turns it off likewise. With titlePg on, the same empty
    // paragraph gives [] and fails. The last two cases separate a body without any section from a
    // section without header references.
    const std::tuple<DocxParts, bool, std::string> cases[] = {
        {document("", "<w:p/>", ""), true, R"({"word/header1.xml":["single"]})"},
        {document("<w:titlePg/>", "<w:p/>", ""), false, R"({"word/header1.xml":["single"],"word/header2.xml":[]})"},
        {document("<w:titlePg/>", styled, header_style), true,
         R"({"word/header1.xml":["single"],"word/header2.xml":["single"]})"},
        {document("<w:titlePg w:val=\"0\"/>", "<w:p/>", ""), true, R"({"word/header1.xml":["single"]})"},
        {docx_with_body("<w:p/>"), false, "文档没有有效页眉"},
        {docx_with_body("<w:sectPr/>"), false, "有效页眉引用缺失或无效"},
    };
    for (const auto& [parts, correct, answer] : cases) {
        const Value outcome = guard_outcome(parts, "Q013-S06-R01");
        const Value& shown = *outcome.get("candidate_answer");
        EXPECT_EQ(shown.is_text() ? shown.as_text() : json::dumps_canonical(shown), answer);
        EXPECT_EQ(outcome.get("correct")->as_bool(), correct) << answer;
    }
    // The relationship still names header1.xml, but the member is gone. This is reported as an
    // answer and does not throw.
    DocxParts missing = document("", "<w:p/>", "");
    missing.parts.erase("word/header1.xml");
    EXPECT_EQ(guard_outcome(missing, "Q013-S06-R01").get("candidate_answer")->as_text(), "实际引用的页眉部件缺失");

    // A style based on itself would be followed for ever if the cycle were not detected.
    const std::pair<std::string, std::string> failures[] = {
        {"<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:basedOn w:val=\"Header\"/></w:style>",
         "header paragraph style inheritance is cyclic"},
        {"<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:basedOn w:val=\"Gone\"/></w:style>",
         "referenced header paragraph style is missing"},
    };
    for (const auto& [styles, message] : failures) {
        try {
            // titlePg is needed to reach the error: the styled paragraph is in the first-page
            // header, and the default header names no style.
            guard_outcome(document("<w:titlePg/>", styled, styles), "Q013-S06-R01");
            ADD_FAILURE() << message;
        } catch (const zedo::base::ValueError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}
