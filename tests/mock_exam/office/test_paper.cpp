// Level 1 papers on generated banks: the section contracts, random and set papers, the per-question points,
// the record rules of the adapters and the bank-free check of stored papers.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "base/json.h"
#include "mock_exam/exam_kinds_fixture.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office_bank_fixture.h"

namespace zedo::mock_exam {
namespace {

using namespace testing;

// Returns a reference into `config`, so a change through it edits the configuration itself. The
// index follows the paper's order: 0 choice, 1 basic_operation, 2 web, 3 word, 4 sheet, 5
// presentation. `config` must already have a section list, because the result of find is not
// checked.
base::Map& section_of(Value& config, std::size_t index)
{
    return config.as_map().find("sections")->items()[index].as_map();
}

// Runs the call and gives the message of what it threw, or "" if it returned normally. The later
// unnamed namespaces of this source belong to the same one, so their tests use this helper too.
std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Points in paper order, so the score of question n is at index n - 1.
std::vector<double> scores_of(const Value& paper)
{
    std::vector<double> scores;
    for (const Value& question : paper.get("questions")->items())
        scores.push_back(question.get("score")->as_float());
    return scores;
}

TEST(OfficePaper, RandomSubject14PaperIsCompleteAndChecks)
{
    const Value paper = draw_wps_mock_exam(office_config("14"), seeded_random(11), loaders());
    EXPECT_EQ(paper.get("schema_version")->as_int64(), 3);
    EXPECT_EQ(paper.get("questions")->items().size(), 25u);
    EXPECT_EQ(paper.get("total_score")->as_int64(), 100);
    // Twenty choice questions come first, then one question for each of the five operation
    // sections, so index 23 is question 24, the sheet.
    const Value& sheet = paper.get("questions")->items()[23];
    // rfind with start position 0 can match only at the front, which makes a result of 0 a prefix
    // test.
    EXPECT_EQ(sheet.get("exam_id")->as_text().rfind("wps_sheet:WPSSHEET-Q", 0), 0u);
    EXPECT_DOUBLE_EQ(sheet.get("score")->as_float(), 20.0);
    EXPECT_EQ(paper.get("questions")->items()[0].get("title")->as_text().rfind("题", 0), 0u);
    // The optional third argument is the number of questions the paper must have: the same paper
    // passes with 25 and fails with 26.
    EXPECT_TRUE(valid_office_paper_snapshot(paper, "14", 25));
    EXPECT_FALSE(valid_office_paper_snapshot(paper, "14", 26));
    EXPECT_FALSE(valid_office_paper_snapshot(paper, "15"));
    // A second draw from a fresh generator with the same seed must start with the same question
    // id.
    EXPECT_EQ(base::json::dumps_canonical(draw_wps_mock_exam(office_config("14"), seeded_random(11), loaders())
                                              .get("question_ids")
                                              ->items()
                                              .at(0)),
              base::json::dumps_canonical(paper.get("question_ids")->items().at(0)));
}

TEST(OfficePaper, PendingSectionsBecomePlaceholders)
{
    const Value paper = draw_wps_mock_exam(office_config("15"), seeded_random(2), loaders());
    const auto& questions = paper.get("questions")->items();
    // A placeholder id is put together from the section code, the word pending and the question
    // number.
    EXPECT_EQ(questions[23].get("exam_id")->as_text(), "ms_excel:pending:24");
    EXPECT_EQ(questions[24].get("exam_id")->as_text(), "ms_powerpoint:pending:25");
    // Placeholders carry the full points of their section, so a paper with pending sections still
    // adds up: 20 + 10 + 10 + 25 + 20 + 15 = 100.
    EXPECT_DOUBLE_EQ(questions[23].get("score")->as_float(), 20.0);
    EXPECT_DOUBLE_EQ(questions[24].get("score")->as_float(), 15.0);
    EXPECT_EQ(questions[24].get("title")->as_text(), PENDING_MESSAGE);
    EXPECT_TRUE(questions[24].get("source_id")->as_text().empty());
    EXPECT_TRUE(valid_office_paper_snapshot(paper, "15"));

    Value ready_sheet = office_config("14");
    // A ready section needs its bank adapter. Without one the profile breaks the contract, and the
    // message lists the section codes expected for the subject.
    section_of(ready_sheet, 4).erase(Value("bank_adapter"));
    EXPECT_EQ(refusal([&] { validate_office_exam_profile(ready_sheet); }),
              "subject 14 mock-exam section contract mismatch: choice, basic_operation, web, wps_word, wps_sheet, "
              "wps_presentation");
    // Marked as pending, the same section without an adapter is accepted and drawn as a
    // placeholder.
    section_of(ready_sheet, 4).set("status", "pending");
    const Value pending = draw_wps_mock_exam(ready_sheet, seeded_random(2), loaders());
    EXPECT_EQ(pending.get("questions")->items()[23].get("exam_id")->as_text(), "wps_sheet:pending:24");
    EXPECT_TRUE(valid_office_paper_snapshot(pending, "14"));
}

TEST(OfficePaper, PointsAreSharedInHundredths)
{
    // 10 points are 1000 hundredths; three shares of 333 leave 1 over, which goes to the last
    // question. Whole hundredths keep the sum exact, which 3.33 three times would not.
    EXPECT_EQ(office_question_hundredths(10, 3), (std::vector<std::int64_t>{333, 333, 334}));
    EXPECT_EQ(office_question_hundredths(20, 20), std::vector<std::int64_t>(20, 100));
    // With 25 choice questions, three file-operation questions and two document questions the
    // indices shift: 0 to 24 choice, 25 to 27 basic_operation, 28 web, 29 and 30 wps_word. The
    // total becomes 25 + 10 + 10 + 25 + 20 + 15 = 105.
    Value config = office_config("14", 25);
    section_of(config, 1).set("question_count", 3);
    section_of(config, 3).set("question_count", 2);
    const Value paper = draw_wps_mock_exam(config, seeded_random(4), loaders());
    const std::vector<double> scores = scores_of(paper);
    EXPECT_EQ(paper.get("total_score")->as_int64(), 105);
    EXPECT_EQ(std::vector<double>(scores.begin() + 25, scores.begin() + 28), (std::vector<double>{3.33, 3.33, 3.34}));
    // The 25 points of the document section split evenly into two shares of 12.5.
    EXPECT_DOUBLE_EQ(scores[29], 12.5);
    EXPECT_DOUBLE_EQ(scores[30], 12.5);
    EXPECT_TRUE(valid_office_paper_snapshot(paper, "14"));
}

TEST(OfficePaper, ProfileAndDrawRefusals)
{
    Value wrong_points = office_config("15");
    section_of(wrong_points, 3).set("section_score", 20);
    // The word section loses 5 points and the total follows from 100 to 95, so the two still agree
    // and the refusal must come from the section contract.
    wrong_points.as_map().set("total_score", 95);
    Value wrong_total = office_config("15");
    wrong_total.as_map().set("total_score", 99);
    Value no_loader = office_config("15");
    OfficeLoaders missing = loaders();
    // The configuration itself stays valid here; the draw is what fails when it finds no loader
    // for a ready section.
    missing.banks.erase("ms_word");
    // One choice record fewer than the 20 that the section needs.
    OfficeLoaders small = loaders(19);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { validate_office_exam_profile(wrong_points); },
         "subject 15 mock-exam section contract mismatch: choice, basic_operation, web, ms_word, ms_excel, "
         "ms_powerpoint"},
        {[&] { validate_office_exam_profile(wrong_total); }, "Office mock-exam duration or total score mismatch"},
        {[&] { draw_wps_mock_exam(no_loader, seeded_random(1), missing); }, "ms_word题题库加载器未配置"},
        {[&] { draw_wps_mock_exam(office_config("15"), seeded_random(1), small); },
         "choice题题库数量不足：需要20题，实际19题"},
        {[&] { random_exam_section_codes_for_subject("66"); }, "unsupported office-suite mock-exam subject: 66"},
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(refusal(call), message);
}

TEST(OfficePaper, SetPapers)
{
    const Value config = office_config("14");
    const Value counts = wps_custom_set_counts(loaders(), config);
    EXPECT_EQ(counts.get("choice")->as_int64(), 2);
    EXPECT_EQ(counts.get("wps_sheet")->as_int64(), 3);
    // One set number, counted from 1, for each of the six sections. The values differ between
    // sections so that mixed-up choices would show.
    const Value selections = base::json::parse(R"({"choice": 2, "basic_operation": 1, "web": 4, "wps_word": 2,
        "wps_sheet": 1, "wps_presentation": 3})");
    const Value paper = build_wps_custom_paper(config, selections, loaders());
    EXPECT_EQ(paper.get("strategy")->as_text(), "custom");
    // A choice set is 20 records long, so set 2 starts after the first 20, at c21.
    EXPECT_EQ(paper.get("questions")->items()[0].get("source_id")->as_text(), "c21");
    // Index 22 is the document question. Its sets hold one record each, so set 2 is simply the
    // second record, d2.
    EXPECT_EQ(paper.get("questions")->items()[22].get("source_id")->as_text(), "d2");
    EXPECT_EQ(paper.get("selections")->get("web")->as_int64(), 4);
    EXPECT_TRUE(valid_office_paper_snapshot(paper, "14"));

    Value third = selections;
    third.as_map().set("choice", 3);
    Value truth = selections;
    // A boolean must not pass as set 1, although web does have a set 1; it gets the same message
    // as a number out of range.
    truth.as_map().set("web", true);
    Value five = selections;
    five.as_map().erase(Value("web"));
    EXPECT_EQ(refusal([&] { build_wps_custom_paper(config, third, loaders()); }), "choice套号必须在1至2之间");
    EXPECT_EQ(refusal([&] { build_wps_custom_paper(config, truth, loaders()); }), "web套号必须在1至4之间");
    EXPECT_EQ(refusal([&] { build_wps_custom_paper(config, five, loaders()); }), "必须为六个题型分别指定套号");
    EXPECT_EQ(refusal([&] { build_wps_custom_paper(config, Value::list(), loaders()); }), "指定套号格式无效");
}

TEST(OfficePaper, StoredPaperCheck)
{
    const Value paper = draw_wps_mock_exam(office_config("14"), seeded_random(8), loaders());
    // Each change is made to a fresh copy of a valid paper, so a refusal can come from that one
    // change alone. Repeating an id keeps the count at 25, number 5 at index 3 collides with the
    // next question, and 9.99 is one hundredth below the 10 points of the web question.
    const std::vector<std::pair<const char*, std::function<void(Value&)>>> broken = {
        {"last id missing", [](Value& p) { p.as_map().find("question_ids")->items().pop_back(); }},
        {"repeated id",
         [](Value& p) { p.as_map().find("question_ids")->items()[1] = p.get("question_ids")->items()[0]; }},
        {"score changed", [](Value& p) { p.as_map().find("questions")->items()[21].as_map().set("score", 9.99); }},
        {"numbers out of order", [](Value& p) { p.as_map().find("questions")->items()[3].as_map().set("number", 5); }},
        {"section range", [](Value& p) { p.as_map().find("sections")->items()[2].as_map().set("end_number", 23); }},
        {"payload not a map", [](Value& p) { p.as_map().find("questions")->items()[0].as_map().set("payload", 1); }},
        {"subject", [](Value& p) { p.as_map().set("subject_code", "15"); }},
    };
    for (const auto& [name, change] : broken) {
        Value copy = paper;
        change(copy);
        EXPECT_FALSE(valid_office_paper_snapshot(copy, "14")) << name;
    }
    // Scores compare as floats: 1 and 1.0 are the same points.
    Value integer_score = paper;
    integer_score.as_map().find("questions")->items()[1].as_map().set("score", 1);
    EXPECT_TRUE(valid_office_paper_snapshot(integer_score, "14"));
    // Something other than a map is answered with false, not with an exception.
    EXPECT_FALSE(valid_office_paper_snapshot(Value::list(), "14"));
}

TEST(OfficeAdapters, RecordRules)
{
    const OfficeLoaders sources = loaders();
    const OfficeAdapter& sheet = get_wps_adapter("wps_spreadsheet");
    const OfficeAdapter& present = get_wps_adapter("wps_presentation_bank");
    // Builds a sheet record from the three fields varied below: the id, the score units and the
    // workbook name.
    const auto sheet_record = [](const char* id, const Value& units, const char* workbook) {
        return Value(base::Map{{"id", id}, {"score_units", units}, {"candidate_workbook", workbook}});
    };
    // Id Q019 is accepted and Q020 is not. The units must be an integer, so 200.0 fails although
    // it equals 200, and the workbook must be a plain file name with something before the
    // extension and no folder.
    EXPECT_TRUE(sheet.accepts(sheet_record("WPSSHEET-Q019", Value(200), "a.xlsx"), {}));
    EXPECT_FALSE(sheet.accepts(sheet_record("WPSSHEET-Q020", Value(200), "a.xlsx"), {}));
    EXPECT_FALSE(sheet.accepts(sheet_record("WPSSHEET-Q001", Value(200.0), "a.xlsx"), {}));
    EXPECT_FALSE(sheet.accepts(sheet_record("WPSSHEET-Q001", Value(200), ".xlsx"), {}));
    EXPECT_FALSE(sheet.accepts(sheet_record("WPSSHEET-Q001", Value(200), "a/b.xlsx"), {}));

    Value record = presentation_bank(1).items()[0];
    EXPECT_TRUE(present.accepts(record, sources.shipped_presentation));
    // The same record fails without the shipped presentation data, so acceptance depends on the
    // second argument as well as on the record.
    EXPECT_FALSE(present.accepts(record, {}));
    Value changed = record;
    // One unknown key is enough to refuse a record whose other fields are unchanged.
    changed.as_map().set("extra", 1);
    EXPECT_FALSE(present.accepts(changed, sources.shipped_presentation));
    // CON is a reserved device name on Windows even with an extension, and a question mark is not
    // allowed in file names there. The other two have a second dot and a leading space.
    for (const char* name : {"CON.pptx", "a.b.pptx", "a?.pptx", " a.pptx"}) {
        Value bad = record;
        bad.as_map().set("candidate_presentation", name);
        EXPECT_FALSE(present.accepts(bad, sources.shipped_presentation)) << name;
    }
    // The lookup returns a reference and so has no way to say "none"; an unknown name throws.
    EXPECT_THROW(get_wps_adapter("nope"), base::KeyError);
    EXPECT_FALSE(get_wps_adapter("choice").accepts(base::json::parse(R"({"title": " ", "options": {"A": 1, "B": 2}})"), {}));
}

TEST(OfficeAdapters, CanonicalFormTellsKindsApart)
{
    const std::vector<Value> values = {Value(1), Value(1.0), Value(true), Value("1")};
    std::set<std::string> encodings;
    // The set drops equal strings, so its size is 4 only if integer 1, float 1.0, true and the
    // text 1 all encode differently.
    for (const Value& value : values)
        encodings.insert(canonical_record(Value(base::Map{{"v", value}})));
    EXPECT_EQ(encodings.size(), 4u);
    // Keys come out sorted although b is first in the input, each value is tagged with its kind,
    // and non-ASCII text is escaped. The float 1.5 is written as hexadecimal 1.8, because 8/16 is
    // one half.
    EXPECT_EQ(canonical_record(base::json::parse(R"({"b": [null, "é"], "a": 1.5})")),
              R"(["dict",[["a",["float","0x1.8000000000000p+0"]],["b",["list",[["null"],["str","\u00e9"]]]]]])");
    EXPECT_EQ(float_hex(0.1), "0x1.999999999999ap-4");
    EXPECT_EQ(float_hex(-2.0), "-0x1.0000000000000p+1");
    // The smallest subnormal double has a leading 0 and the fixed exponent -1022; its last
    // hexadecimal digit adds 2^-52, which gives 2^-1074.
    EXPECT_EQ(float_hex(5e-324), "0x0.0000000000001p-1022");
}

TEST(OfficeTools, ToolsAndSupportedSections)
{
    EXPECT_EQ(resolve_wps_tool("wps_sheet"), "et");
    EXPECT_EQ(resolve_wps_tool("wps_presentation_bank"), "wpp");
    EXPECT_EQ(resolve_wps_tool("ms_powerpoint"), "powerpoint");
    // The internet section has no office program, which is reported as an empty name.
    EXPECT_EQ(resolve_wps_tool("web"), "");
    // The two subjects share choice, basic_operation and web, and each adds three sections of its
    // own: 3 + 3 + 3 = 9.
    EXPECT_EQ(supported_random_exam_section_codes().size(), 9u);
}

} // namespace
} // namespace zedo::mock_exam

namespace zedo::mock_exam {
namespace {

TEST(ResumeConfig, ContinuesOnlyCompletePapers)
{
    // Nothing below mentions this object, so it can act only through its lifetime. Keep it named
    // and first: a temporary would be gone before resume_config is called.
    const testing::RegisteredExamKinds kinds;
    const Value paper = draw_wps_mock_exam(office_config("15"), seeded_random(3), loaders());
    // The configuration is rebuilt from the stored paper and the subject code alone; no bank
    // loader is passed.
    const Value config = resume_config(paper, "15");
    EXPECT_EQ(config.get("exam_shell")->as_text(), "office_suite");
    EXPECT_EQ(config.get("total_score")->as_int64(), 100);
    EXPECT_EQ(config.get("sections")->items().size(), 6u);
    EXPECT_TRUE(config.get("enabled")->as_bool());
    Value broken = paper;
    broken.as_map().find("question_ids")->items().pop_back();
    EXPECT_EQ(refusal([&] { resume_config(broken, "15"); }), "考试存档试卷不完整");
    EXPECT_EQ(refusal([&] { resume_config(paper, "35"); }), "当前科目尚未实现考试恢复");
    // The subject code selects the check: for 66 an empty paper is refused with the message of
    // another kind of exam.
    EXPECT_EQ(refusal([&] { resume_config(Value::map(), "66"); }), "不是有效的二级Python试卷快照");
}

} // namespace
} // namespace zedo::mock_exam

namespace zedo::mock_exam {
namespace {

TEST(OfficePaper, DisplayTitlesFallBackInOrder)
{
    // The order is title, prompt, source text, the tasks joined by line breaks, and last a title
    // made from the section and question number. Texts are trimmed, a blank task is skipped, and a
    // task may be plain text or a map with text or title.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"id": "a", "title": " 标题 ", "prompt": "提示"})", "标题"},
        {R"({"id": "a", "prompt": "提示", "source_text": "原文"})", "提示"},
        {R"({"id": "a", "source_text": " 原文 "})", "原文"},
        {R"({"id": "a", "tasks": [{"text": "第一步"}, " ", {"title": "第二步"}, "第三步"]})", "第一步\n第二步\n第三步"},
        {R"({"id": "a"})", "basic_operation题第21题"},
    };
    const Value config = office_config("15");
    for (const auto& [record, title] : cases) {
        // The sheet and presentation sections are pending in subject 15, so the selection needs no
        // records for them.
        Value selected(base::Map{{"choice", numbered("c", 20)},
                                 {"basic_operation", Value::list({base::json::parse(record)})},
                                 {"web", numbered("w", 1)},
                                 {"ms_word", numbered("m", 1)}});
        const Value paper = build_wps_paper_snapshot(config, selected, "custom");
        // Index 20 follows the 20 choice questions and is question 21, the number in the last
        // fallback title.
        EXPECT_EQ(paper.get("questions")->items()[20].get("title")->as_text(), title) << record;
    }
    Value short_choice(base::Map{{"choice", numbered("c", 19)}, {"basic_operation", numbered("b", 1)},
                                 {"web", numbered("w", 1)}, {"ms_word", numbered("m", 1)}});
    EXPECT_EQ(refusal([&] { build_wps_paper_snapshot(config, short_choice, "custom"); }), "choice题选题数量必须为20");
    // The choice section is filled up to 20 again below, which leaves the absent web section as
    // the one thing to refuse.
    short_choice.as_map().erase(Value("web"));
    short_choice.as_map().set("choice", numbered("c", 20));
    EXPECT_EQ(refusal([&] { build_wps_paper_snapshot(config, short_choice, "custom"); }), "web题题目尚未选择");
}

} // namespace
} // namespace zedo::mock_exam
