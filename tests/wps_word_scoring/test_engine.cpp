/*
 * Exercises the Writer rule scorer from JSON rules to result rows, on small packages written to a
 * temporary folder. A Folder holds the candidate and the application root with its baseline
 * answers; its score method builds a new scorer for the call, and status_of and answer_of read the
 * rows by rule position. The tests separate two kinds of trouble: a document or evaluation that
 * fails leaves an incomplete row, while a malformed OOXML operator or score throws out of the
 * whole call. Automation runs against fake application objects, apart from one rule that meets the
 * machine's own automation.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/json.h"
#include "support/fake_automation.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/engine.h"
#include "wps_word_scoring/legacy_sync_guard.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::docx_with_body;
using zedo::testing::FakeAutomationObject;
using zedo::testing::TempDir;
namespace json = zedo::base::json;

namespace {

const char* const BODY = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>标题</w:t></w:r></w:p>"
                         "<w:p><w:r><w:instrText> PAGE </w:instrText></w:r></w:p>"
                         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\"/></w:sectPr>";

// One candidate folder and one application root side by side under a temporary directory. Rules
// name candidate documents relative to the first and baseline documents relative to the second.
struct Folder {
    // Must stay the first member: project and candidate are initialized from it, and members are
    // initialized in declaration order.
    TempDir root;
    std::filesystem::path project = root / "content";
    std::filesystem::path candidate = root / "work" / u8"考生文件夹" / "wps.docx";

    // The directories must exist before the packages are written. full.docx has the same body as
    // the candidate, so a baseline rule against it matches until a test changes one of them;
    // other.docx has a single empty paragraph, whose text is "".
    Folder()
    {
        std::filesystem::create_directories(candidate.parent_path());
        std::filesystem::create_directories(project / "answers");
        docx_with_body(BODY).write(candidate);
        docx_with_body(BODY).write(project / "answers" / "full.docx");
        docx_with_body("<w:p/>").write(candidate.parent_path() / "other.docx");
    }

    // With the default empty factory, wps_automation rules go to the automation of the machine
    // that runs the test.
    Value score(const std::string& rules_json, AutomationEvaluatorFactory factory = {}) const
    {
        return HybridWpsWordScorer(std::move(factory), project).score(candidate, json::parse(rules_json));
    }
};

// Text comes back as it is and anything else as canonical JSON, so one string comparison serves
// both. A null answer reads "null" and a list keeps its brackets; a text answer "null" would look
// the same.
std::string answer_of(const Value& result, std::size_t row)
{
    const Value& answer = *result.get("rows")->items().at(row).get("candidate_answer");
    return answer.is_text() ? answer.as_text() : json::dumps_canonical(answer);
}

std::string status_of(const Value& result, std::size_t row)
{
    return result.get("rows")->items().at(row).get("status")->as_text();
}

} // namespace

// Fifteen rules, one per outcome of interest, scored in a single call, so that a failing rule is
// seen not to disturb its neighbours. The row index is the rule number minus one.
TEST(HybridScorer, EveryRuleGivesOneRowAndFailuresStayInTheirRows)
{
    const Folder folder;
    // Paragraph indexes 7 and 9 are beyond the two paragraphs of the body. In R4 that one missing
    // value makes the whole composite row incomplete although its other two assertions hold. R5
    // passes because 2.54 is within 0.05 of 2.5.
    const Value result = folder.score(R"([
        {"id":"R1","engine":"ooxml","selector":"paragraphs[0].alignment","expected":"center","score_units":2.5},
        {"id":"R2","engine":"ooxml","selector":"paragraphs[7].alignment","expected":"center","score_units":5},
        {"id":"R3","engine":"ooxml","selector":"fields[0].instruction","operator":"contains","expected":"PAGE",
         "score_units":0.5},
        {"id":"R4","engine":"composite","score_units":3,"assertions":[
            {"selector":"paragraphs[0].alignment","expected":"center"},
            {"selector":"paragraphs[9].text","expected":"x"},
            {"selector":"sections[0].page_width_cm","operator":"range","expected":[20.9,21.1]}]},
        {"id":"R5","engine":"composite","score_units":3,"assertions":[
            {"selector":"paragraphs[0].alignment","expected":"center"},
            {"selector":"sections[0].margin_top_cm","expected":2.5,"tolerance":0.05}]},
        {"id":"R6","engine":"spell","score_units":1},
        {"id":"R7","score_units":1},
        {"id":"R8","engine":"ooxml","candidate_document":"other.docx","selector":"paragraphs[0].text","expected":""},
        {"id":"R9","engine":"ooxml","candidate_document":"../outside.docx","selector":"x"},
        {"id":"R10","engine":"ooxml","candidate_document":"gone.docx","selector":"x"},
        {"id":"R11","engine":"baseline","baseline_document":"answers/full.docx","baseline_scope":"page","score_units":1},
        {"id":"R12","engine":"baseline","baseline_document":"../outside/full.docx","score_units":1},
        {"id":"R13","engine":"baseline","score_units":1},
        {"id":"R14","engine":"reference14","reference_property":"title.effect","expected":true},
        {"id":"R15","engine":"wps_automation","selector":"Paragraphs.Count","expected":2,"display_requirement":"段数"}
    ])");
    // The answers show display forms, such as 居中 for "center" and 21厘米 for the width, and for
    // failures the reason. R14 is the only wrong row: its property could be evaluated, but gave
    // false instead of true.
    const std::tuple<std::size_t, const char*, std::string> expected_rows[] = {
        {0, "correct", "居中"},
        {1, "incomplete", "null"},
        {2, "correct", "PAGE"},
        {3, "incomplete", "[\"居中\",null,\"21厘米\"]"},
        {4, "correct", "[\"居中\",\"2.54厘米\"]"},
        {5, "incomplete", "unsupported scoring engine: spell"},
        {6, "incomplete", "unsupported scoring engine: None"},
        {7, "correct", ""},
        {8, "incomplete", "candidate document escaped its folder"},
        {9, "incomplete", "candidate document is missing: " + (folder.candidate.parent_path() / "gone.docx").string()},
        {10, "correct", "语义属性与满分答案一致"},
        {11, "incomplete", "baseline document escaped application root"},
        {12, "incomplete", "baseline document is not configured"},
        {13, "wrong", "false"},
    };
    for (const auto& [row, status, answer] : expected_rows) {
        EXPECT_EQ(status_of(result, row), status) << row;
        EXPECT_EQ(answer_of(result, row), answer) << row;
    }
    // This machine has no COM automation client (Linux) or no WPS Writer registered with it (the Windows where
    // the tests run): the row says why, every other rule is scored as usual.
    EXPECT_EQ(status_of(result, 14), "incomplete");
#ifdef _WIN32
    const std::string why = "cannot start WPS Writer automation (";
#else
    const std::string why = "WPS COM automation is unavailable: ";
#endif
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message depends on the machine.
    EXPECT_EQ(answer_of(result, 14).rfind(why, 0), 0u) << answer_of(result, 14);
    EXPECT_EQ(result.get("rows")->items()[14].get("requirement")->as_text(), "段数");
    // R1, R3, R5 and R11 earn 2.5 + 0.5 + 3 + 1 = 7. R8 is correct too but has no score_units and
    // adds nothing.
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "7");
    // Incomplete rules still count towards the maximum: 2.5 + 5 + 0.5 + 3 + 3 for R1 to R5, then 1
    // each for R6, R7, R11, R12 and R13.
    EXPECT_EQ(json::dumps_canonical(*result.get("max_units")), "19");
    // Rows 1, 3, 5, 6, 8, 9, 11, 12 and 14. The wrong row 13 is not among them, since it was
    // evaluated.
    EXPECT_EQ(result.get("incomplete_count")->as_int64(), 9);
}

// The baseline differs from the candidate in one property, so the status of each row tells whether
// its scope looks at that property.
TEST(HybridScorer, BaselineScopesCompareWithTheFullScoreDocument)
{
    const Folder folder;
    // Same text, field and page as the candidate; only the first paragraph is aligned left instead
    // of centered.
    docx_with_body("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>标题</w:t></w:r></w:p>"
                   "<w:p><w:r><w:instrText> PAGE </w:instrText></w:r></w:p>"
                   "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\"/></w:sectPr>")
        .write(folder.project / "answers" / "left.docx");
    const Value result = folder.score(R"([
        {"engine":"baseline","baseline_document":"answers/left.docx","baseline_scope":"page"},
        {"engine":"baseline","baseline_document":"answers/left.docx","baseline_scope":"text"},
        {"engine":"baseline","baseline_document":"answers/left.docx"},
        {"engine":"baseline","baseline_document":"answers/left.docx","baseline_scope":"header_footer"},
        {"engine":"baseline","baseline_document":"answers/missing.docx"}
    ])");
    EXPECT_EQ(status_of(result, 0), "correct");
    // The wording is identical, so this row shows that the text scope compares paragraph alignment
    // as well.
    EXPECT_EQ(status_of(result, 1), "wrong");
    EXPECT_EQ(answer_of(result, 1), "语义属性与满分答案不一致");
    // A rule without baseline_scope also notices the alignment.
    EXPECT_EQ(status_of(result, 2), "wrong");
    // Neither document has a header or footer, and two absent ones count as equal.
    EXPECT_EQ(status_of(result, 3), "correct");
    EXPECT_EQ(status_of(result, 4), "incomplete");
    EXPECT_EQ(answer_of(result, 4).rfind("DOCX file is missing: ", 0), 0u);
}

// An unreadable document is reported row by row, for the ooxml and the reference14 engine alike; a
// faulty rule stops the call with a ValueError instead.
TEST(HybridScorer, BrokenDocumentsAndFaultyRules)
{
    Folder folder;
    {
        std::ofstream(folder.candidate, std::ios::binary | std::ios::trunc) << "not a package";
    }
    const Value result = folder.score(R"([
        {"engine":"ooxml","selector":"paragraphs[0].text","expected":"x","score_units":1},
        {"engine":"reference14","reference_property":"title.effect","expected":true,"score_units":1}])");
    for (std::size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(status_of(result, row), "incomplete");
        EXPECT_EQ(answer_of(result, row).rfind("invalid DOCX package: ", 0), 0u) << answer_of(result, row);
    }
    // A second, intact folder is needed here, so that the errors below can come only from the
    // rules.
    const Folder good;
    // 2.25 is refused because scores go in steps of one half, and "many" because it is no number.
    // The spell engine alone would give just an incomplete row, so the last case shows that the
    // score is still checked for an unsupported engine.
    const std::pair<const char*, const char*> faulty[] = {
        {R"([{"engine":"ooxml","selector":"paragraphs[0].text","operator":"like"}])", "unknown OOXML rule operator: like"},
        {R"([{"engine":"composite","assertions":[{"selector":"x","operator":"like"}]}])", "unknown OOXML rule operator: like"},
        {R"([{"engine":"ooxml","selector":"x","score_units":2.25}])",
         "WPS Word score units must be finite nonnegative half-unit values"},
        {R"([{"engine":"spell","score_units":"many"}])", "WPS Word score units must be finite half-unit values"},
    };
    for (const auto& [rules, message] : faulty) {
        try {
            good.score(rules);
            // Reached only when score returns normally; an exception of another type would leave
            // the loop and fail the test.
            ADD_FAILURE() << rules;
        } catch (const zedo::base::ValueError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    // The third argument limits scoring to the rules of one step: of the two rules only the one
    // with Q001-S02 gives a row.
    const Value step = HybridWpsWordScorer({}, good.project)
                           .score(good.candidate, json::parse(R"([{"step_id":"Q001-S01","engine":"spell"},
                                                                   {"step_id":"Q001-S02","engine":"spell"}])"),
                                  "Q001-S02");
    EXPECT_EQ(step.get("rows")->size(), 1u);
}

// Drives the automation engine with fake application trees and records each application created
// and each path opened, so that the clean-up can be checked after scoring.
TEST(HybridScorer, AutomationRulesReadACopyThroughTheApplicationTree)
{
    const Folder folder;
    std::vector<std::shared_ptr<FakeAutomationObject>> applications;
    std::vector<std::string> opened;
    // The scorer calls the outer function for an evaluator, and the evaluator calls the inner one
    // for an application. Both record into the vectors above by reference, so those must outlive
    // the score call.
    auto factory = [&] {
        return std::make_unique<WpsAutomationEvaluator>([&]() -> std::shared_ptr<zedo::platform::AutomationObject> {
            auto application = std::make_shared<FakeAutomationObject>();
            auto document = std::make_shared<FakeAutomationObject>();
            auto paragraphs = document->child("Paragraphs");
            paragraphs->set("Count", std::int64_t{2});
            auto first = std::make_shared<FakeAutomationObject>();
            // The carriage return is the paragraph mark that Writer's object model includes in a
            // paragraph's text; it stays in the answer, which is why the rule uses contains.
            first->child("Range")->set("Text", std::string("标题\r"));
            paragraphs->method("Item", [first](const std::vector<zedo::platform::AutomationValue>& arguments) {
                // Selectors count from 0 and the object model from 1, so Paragraphs[0] must arrive
                // as Item(1).
                EXPECT_EQ(std::get<std::int64_t>(arguments.at(0)), 1);
                return zedo::platform::AutomationValue(std::shared_ptr<zedo::platform::AutomationObject>(first));
            });
            document->child("PageSetup")->set("TopMargin", 72.0);
            document->method("Close", [](const auto&) { return zedo::platform::AutomationValue(); });
            application->child("Documents")->method("Open", [&, document](const std::vector<zedo::platform::AutomationValue>& arguments) {
                opened.push_back(std::get<std::string>(arguments.at(0)));
                // The third argument of Documents.Open is ReadOnly.
                EXPECT_TRUE(std::get<bool>(arguments.at(2)));
                return zedo::platform::AutomationValue(std::shared_ptr<zedo::platform::AutomationObject>(document));
            });
            application->method("Quit", [](const auto&) { return zedo::platform::AutomationValue(); });
            applications.push_back(application);
            return application;
        });
    };
    // Three rules succeed and four fail in different ways: a bad index, an unknown operator, a
    // range over text, and a property that the fake tree lacks. The margin of 72.0 equals the
    // upper limit of [70,72], so the range includes its ends.
    const Value result = folder.score(R"([
        {"engine":"wps_automation","selector":"Paragraphs.Count","expected":2},
        {"engine":"wps_automation","selector":"Paragraphs[0].Range.Text","operator":"contains","expected":"标题"},
        {"engine":"wps_automation","selector":"PageSetup.TopMargin","operator":"range","expected":[70,72]},
        {"engine":"wps_automation","selector":"Paragraphs[x]","expected":1},
        {"engine":"wps_automation","selector":"Paragraphs.Count","operator":"near","expected":2},
        {"engine":"wps_automation","selector":"Paragraphs[0].Range.Text","operator":"range","expected":[1,2]},
        {"engine":"wps_automation","selector":"Sections.Count","expected":1}
    ])", factory);
    // Unlike the OOXML engine, which throws for an unknown operator, the automation engine turns
    // it into an incomplete row. The fifth row's "near" shows this.
    const std::pair<const char*, const char*> rows[] = {
        {"correct", "2"},
        {"correct", "标题\r"},
        {"correct", "72.0"},
        {"incomplete", "invalid automation selector: Paragraphs[x]"},
        {"incomplete", "unknown automation operator: near"},
        {"incomplete", "could not convert str to float: '标题\\r'"},
        {"incomplete", "unknown property: Sections"},
    };
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        EXPECT_EQ(status_of(result, row), rows[row].first) << row;
        EXPECT_EQ(answer_of(result, row), rows[row].second) << row;
    }
    // A new instance for every rule, always quit; the copies are read-only, outside the candidate folder
    // and gone afterwards.
    ASSERT_EQ(applications.size(), std::size(rows));
    // Quit must be the last call even for the four rules that failed, otherwise a real Writer
    // process would be left running.
    for (const auto& application : applications) {
        EXPECT_EQ(application->log().back(), "call Quit");
    }
    for (const auto& path : opened) {
        EXPECT_NE(path, folder.candidate.string());
        // The parent directory is checked rather than the file, so a temporary folder left behind
        // empty would fail too.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path())) << path;
    }
}

// Two program identifiers are tried in turn, and an error is raised only when both fail.
TEST(WpsAutomation, StartingWriterNamesEveryIdentifierThatFailed)
{
    zedo::testing::FakeAutomationClient client;
    try {
        // The client has nothing registered yet, so the message must carry the reason for both
        // identifiers, in the order tried.
        start_wps_writer(client);
        FAIL();
    } catch (const WpsAutomationError& error) {
        EXPECT_STREQ(error.what(), "cannot start WPS Writer automation (KWPS.Application: KWPS.Application: not "
                                   "registered; WPS.Application: WPS.Application: not registered)");
    }
    auto application = std::make_shared<FakeAutomationObject>();
    // Now only the second identifier works: the failure of the first must not be fatal, and the
    // very object created here must come back.
    client.created["WPS.Application"] = [application] { return application; };
    EXPECT_EQ(start_wps_writer(client), application);
}

// A guarded rule is correct only if the baseline matches and the native column check passes. The
// candidate and the answer are the same here, so the baseline comparison cannot be what fails.
TEST(HybridScorer, GuardedBaselineRulesNeedTheScopeAndTheNativeCheck)
{
    const Folder folder;
    const std::string body =
        "<w:p><w:r><w:t>除了最基本的阅读功能</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:left=\"1800\" w:right=\"1800\"/><w:cols w:num=\"2\" w:space=\"720\" w:sep=\"1\"/></w:sectPr>";
    // The path must equal the rule's baseline_document below, which is part of what the guard is
    // bound to.
    const auto answer = folder.project / "assets/wps_word/Q004/full_answer/wps.docx";
    std::filesystem::create_directories(answer.parent_path());
    docx_with_body(body).write(answer);
    docx_with_body(body).write(folder.candidate);
    zedo::base::Map rule;
    rule.set("id", "Q004-S03-R04");
    rule.set("engine", "baseline");
    rule.set("source_ordinal", 11);
    rule.set("score_units", 30);
    rule.set("baseline_scope", "text");
    rule.set("baseline_document", "assets/wps_word/Q004/full_answer/wps.docx");
    rule.set("legacy_sync_guard", guard_configuration("Q004-S03-R04"));
    // The list holds its own copy of the rule, so the score of 25 set next reaches only the second
    // rule; the first keeps 30.
    Value rules = Value::list({Value(rule)});
    rule.set("score_units", 25);
    rules.append(Value(rule));
    const Value result = HybridWpsWordScorer({}, folder.project).score(folder.candidate, rules);
    EXPECT_EQ(status_of(result, 0), "correct");
    // Text width is 11906 - 1800 - 1800 = 8306 twips. Less the gap of 720 that leaves 7586, or
    // 3793 per column, and 3793 / 1440 * 2.54 = 6.6904 cm.
    EXPECT_EQ(answer_of(result, 0),
              R"({"baseline_matches":true,"native_guard":{"column_count":2,"equal_width":true,"gaps_twips":[720.0],)"
              R"("separator":true,"widths_cm":[6.690430555555555,6.690430555555555]}})");
    // The second rule has the same documents and differs only in its score, yet it is refused
    // because the score no longer fits the binding.
    EXPECT_EQ(status_of(result, 1), "incomplete");
    EXPECT_EQ(answer_of(result, 1), "legacy synchronization guard is not bound to its reviewed native group");
}

// The candidate is overwritten at the same path between two calls. Folder builds a new scorer for
// each, so a result kept by path outside the scorer would show up here as 2 instead of 0.
TEST(HybridScorer, EachCallReadsTheDocumentAgain)
{
    const Folder folder;
    const std::string rules = R"([{"engine":"ooxml","selector":"paragraphs[0].text","expected":"标题","score_units":1},
                                  {"engine":"ooxml","selector":"paragraphs[0].alignment","expected":"center","score_units":1}])";
    EXPECT_EQ(json::dumps_canonical(*folder.score(rules).get("earned_units")), "2");
    docx_with_body("<w:p><w:r><w:t>改</w:t></w:r></w:p>").write(folder.candidate);
    EXPECT_EQ(json::dumps_canonical(*folder.score(rules).get("earned_units")), "0");
}
