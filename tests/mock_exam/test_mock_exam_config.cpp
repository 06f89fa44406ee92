// The catalogue block check, the exam numbering and the entry operations of the mock exam.

#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "base/json.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/mock_exam_entry.h"

namespace zedo::mock_exam {
namespace {

// A catalogue with subject 66 whose block has a choice section of 2 x 10 points over a bank of three
// questions and an operation section of 80 points; total 100.
Value catalog()
{
    // Each call parses the text afresh, so a test can change its own copy without affecting
    // another. The numbers sit close to the limits: 2 x 10 + 80 is exactly the total, and the
    // choice bank holds one question more than the section asks for.
    return base::json::parse(R"({
        "subjects": [{"code": 66, "mock_exam": {
            "enabled": true, "duration_minutes": 120, "total_score": 100,
            "sections": [
                {"code": "choice", "title": "选择题", "question_count": 2, "score_each": 10,
                 "question_bank": "python_bank", "bank_key": "choice_questions"},
                {"code": "basic_operation", "title": "基本操作题", "question_count": 1, "section_score": 80,
                 "question_bank": "python_bank", "bank_key": "operation_questions"}]}}],
        "python_bank": {"choice_questions": [{}, {}, {}], "operation_questions": [{}]}})");
}

// Returns a reference into the given catalogue, so changes made through it are what the loader
// sees. The lookups are dereferenced unchecked: the first subject and its block must still be
// present.
Value& block(Value& cat)
{
    return *cat.as_map().find("subjects")->items()[0].as_map().find("mock_exam");
}

// Index 0 is the choice section, scored per question; index 1 is the operation section, scored as
// a whole.
Value& section(Value& cat, std::size_t index)
{
    return block(cat).as_map().find("sections")->items()[index];
}

// Turns the loader's outcome into a comparable pair of code and message. Only MockExamConfigError
// is caught; another exception type escapes and fails the test.
std::pair<std::string, std::string> config_error(Value& cat)
{
    try {
        // The subject is given as text while the catalogue stores the number 66, so the lookup has
        // to match the two forms.
        load_mock_exam_config(cat, "66");
    } catch (const MockExamConfigError& error) {
        // Both texts are copied into strings here because the error object ends with the handler.
        return {error.code(), error.what()};
    }
    // An accepted block yields two empty texts, which no expected error code matches.
    return {"", ""};
}

TEST(MockExamConfig, ValidBlockIsTheCatalogueOwnMap)
{
    Value cat = catalog();
    Value& config = load_mock_exam_config(cat, "66");
    // The marker is written through the returned reference and read back through the catalogue; a
    // loader that returned a copy would fail this.
    config.as_map().set("marker", true);
    EXPECT_TRUE(block(cat).get("marker")->as_bool());
}

TEST(MockExamConfig, RulesReportTheirCodeAndMessage)
{
    struct Case {
        const char* name;
        std::function<void(Value&)> change;
        const char* code;
        const char* message;
    };
    // Every case starts from the valid catalogue and makes one kind of change. Some changes break
    // the sum as well: a question count of -1 gives -10 + 80 = 70, yet the count error is
    // expected, so field errors must be reported ahead of the total mismatch.
    const std::vector<Case> cases = {
        {"catalogue not a map", [](Value& c) { c = Value::list(); }, "CATALOG_REQUIRED", "题库配置尚未加载。"},
        {"no subject", [](Value& c) { c.as_map().set("subjects", Value::list()); }, "SUBJECT_CONFIG_NOT_FOUND",
         "未找到当前科目的配置。"},
        {"no block", [](Value& c) { c.as_map().find("subjects")->items()[0].as_map().erase(Value("mock_exam")); },
         "MOCK_EXAM_NOT_CONFIGURED", "当前科目尚未配置模拟考试。"},
        {"disabled, blank message",
         [](Value& c) {
             block(c).as_map().set("enabled", false);
             // An empty message counts as none, so the default text is expected; the next case
             // shows a filled one passed through.
             block(c).as_map().set("disabled_message", "");
         },
         "MOCK_EXAM_DISABLED", "当前科目暂未开放模拟考试。"},
        {"disabled with message",
         [](Value& c) {
             block(c).as_map().set("enabled", false);
             block(c).as_map().set("disabled_message", "维护中");
         },
         "MOCK_EXAM_DISABLED", "维护中"},
        {"duration is a truth value", [](Value& c) { block(c).as_map().set("duration_minutes", true); },
         "INVALID_DURATION", "模拟考试时长配置无效。"},
        {"total zero", [](Value& c) { block(c).as_map().set("total_score", 0); }, "INVALID_TOTAL_SCORE",
         "模拟考试总分配置无效。"},
        {"no sections", [](Value& c) { block(c).as_map().set("sections", Value::list()); }, "SECTIONS_REQUIRED",
         "模拟考试尚未配置题型。"},
        {"sum 99 of 100", [](Value& c) { section(c, 1).as_map().set("section_score", 79); },
         "TOTAL_SCORE_MISMATCH", "题型分值合计为 99 分，与总分 100 分不一致。"},
        {"section not a map", [](Value& c) { section(c, 0) = Value("x"); }, "INVALID_SECTION",
         "模拟考试题型配置格式无效。"},
        {"all missing fields at once",
         [](Value& c) {
             base::Map& s = section(c, 0).as_map();
             // Erased, empty and null are three ways for a field to be missing. All three must
             // appear in a single message, in the order bank, key, score.
             s.erase(Value("question_bank"));
             s.set("bank_key", "");
             s.set("score_each", nullptr);
         },
         "SECTION_FIELD_REQUIRED", "题型配置缺少字段：question_bank, bank_key, score_each。"},
        {"count not positive", [](Value& c) { section(c, 0).as_map().set("question_count", -1); },
         "INVALID_QUESTION_COUNT", "选择题 的题量配置无效。"},
        {"score each a fraction", [](Value& c) { section(c, 0).as_map().set("score_each", 2.5); },
         "INVALID_SECTION_SCORE", "选择题 的单题分值配置无效。"},
        {"section score zero", [](Value& c) { section(c, 1).as_map().set("section_score", 0); },
         "INVALID_SECTION_SCORE", "基本操作题 的题型分值配置无效。"},
        {"unknown bank", [](Value& c) { section(c, 0).as_map().set("question_bank", "nope"); },
         "QUESTION_BANK_NOT_FOUND", "未找到 选择题 的题库。"},
        {"unknown list", [](Value& c) { section(c, 0).as_map().set("bank_key", "nope"); },
         "QUESTION_LIST_NOT_FOUND", "未找到 选择题 的题目列表。"},
        {"bank too small",
         [](Value& c) {
             section(c, 0).as_map().set("question_count", 4);
             // 4 x 5 keeps the section at 20 points and the total at 100, so the bank of three
             // questions is the only rule broken.
             section(c, 0).as_map().set("score_each", 5);
         },
         "QUESTION_BANK_INSUFFICIENT", "选择题 需要 4 题，当前题库只有 3 题。"},
    };
    for (const Case& test : cases) {
        // A fresh catalogue for each case keeps one change from leaking into the next.
        Value cat = catalog();
        test.change(cat);
        const auto [code, message] = config_error(cat);
        EXPECT_EQ(code, test.code) << test.name;
        EXPECT_EQ(message, test.message) << test.name;
    }
}

TEST(MockExamConfig, ExternalAndPendingSectionsAreNotCountedAgainstABank)
{
    Value cat = catalog();
    section(cat, 0).as_map().set("question_count", 10);
    // 10 x 2 still makes 20 points, so the sum holds while the count exceeds the three questions
    // of the local bank.
    section(cat, 0).as_map().set("score_each", 2);
    section(cat, 0).as_map().set("external_bank", true);
    // This bank does not exist in the catalogue; with external_bank set, neither its absence nor
    // its size is an error.
    section(cat, 0).as_map().set("question_bank", "elsewhere");
    EXPECT_NO_THROW(load_mock_exam_config(cat, "66"));
    // The name is not looked up for an external section, but it remains a required field.
    section(cat, 0).as_map().erase(Value("question_bank"));
    EXPECT_EQ(config_error(cat).first, "SECTION_FIELD_REQUIRED");

    Value pending = catalog();
    base::Map& op = section(pending, 1).as_map();
    // A pending section needs an adapter in place of the bank and its key, so the message names
    // only the adapter once both are erased.
    op.set("status", "pending");
    op.erase(Value("question_bank"));
    op.erase(Value("bank_key"));
    EXPECT_EQ(config_error(pending).second, "题型配置缺少字段：adapter。");
    op.set("adapter", "wps_sheet");
    EXPECT_NO_THROW(load_mock_exam_config(pending, "66"));
}

TEST(ExamProfile, NumbersSectionsWithoutGapsAndDividesSectionScores)
{
    // The profile is built from a bare block with no banks or enabled flag. The scores add up as
    // 20 x 1 + 10 + 10 = 40.
    const Value config = base::json::parse(R"({"duration_minutes": 90, "total_score": 40, "sections": [
        {"code": "choice", "title": "选择题", "question_count": 20, "score_each": 1},
        {"code": "web", "title": 7, "question_count": 1, "section_score": 10},
        {"code": "wps_sheet", "title": "表格", "question_count": 3, "section_score": 10, "status": "pending"}]})");
    const ExamProfile profile = build_exam_profile(config);
    EXPECT_EQ(profile.duration_minutes, 90);
    EXPECT_EQ(profile.question_count, 24);
    EXPECT_EQ(profile.choice_count, 20);
    const auto& sections = profile.sections.items();
    // Each section starts one after the previous end: 20 questions give 1 to 20, one gives 21 to
    // 21, three give 22 to 24.
    const std::vector<std::pair<int, int>> ranges = {{1, 20}, {21, 21}, {22, 24}};
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(sections[i].get("start_number")->as_int64(), ranges[i].first);
        EXPECT_EQ(sections[i].get("end_number")->as_int64(), ranges[i].second);
    }
    // The choice section stores only score_each, so its section score is derived as 20 x 1; its
    // absent status reads as ready.
    EXPECT_EQ(sections[0].get("section_score")->as_int64(), 20);
    EXPECT_EQ(sections[0].get("status")->as_text(), "ready");
    // A numeric title is turned into text.
    EXPECT_EQ(sections[1].get("title")->as_text(), "7");
    // 10 points over three questions do not divide evenly, so the share is kept as a fraction and
    // not rounded.
    EXPECT_DOUBLE_EQ(sections[2].get("score_each")->as_float(), 10.0 / 3.0);
    EXPECT_EQ(sections[2].get("status")->as_text(), "pending");
    // The index is zero-based and counts from the first question after the choices: number 21
    // gives 0 and number 22 gives 1. A code without a section throws.
    EXPECT_EQ(operation_start_index(profile, "web"), 0);
    EXPECT_EQ(operation_start_index(profile, "wps_sheet"), 1);
    EXPECT_THROW(operation_start_index(profile, "ms_word"), base::KeyError);
}

TEST(ExamProfile, MalformedSectionNamesTheField)
{
    // The fragments have no code or title, so the number checks must report first. The text "1" is
    // refused, not converted.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"question_count": 0, "score_each": 1})", "question_count must be a positive integer"},
        {R"({"question_count": 2, "score_each": "1"})", "score_each must be a positive integer"},
        {R"({"question_count": 2, "section_score": -5})", "section_score must be a positive integer"},
    };
    for (const auto& [section, message] : cases) {
        const Value config = base::json::parse(std::string(R"({"sections": [)") + section + "]}");
        try {
            build_exam_profile(config);
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // silently.
            ADD_FAILURE() << section;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(ExamShell, OfficeSuiteByCodeOrShell)
{
    const Value office = base::json::parse(R"({"exam_shell": "office_suite"})");
    EXPECT_TRUE(is_office_suite_exam("14"));
    EXPECT_TRUE(is_office_suite_exam("15"));
    EXPECT_FALSE(is_office_suite_exam("66"));
    // Here the block's exam_shell is supplied along with the code; 14 and 15 above qualify by code
    // alone.
    EXPECT_TRUE(is_office_suite_exam("65", &office));
}

shell::SubjectIdentity subject_with(const char* code)
{
    shell::SubjectIdentity subject;
    subject.code = code;
    return subject;
}

struct FakeHome : MockExamParent {
    bool withdrawn = false;
    void withdraw() override { withdrawn = true; }
};

// Counters instead of flags, so that a repeated call shows up as well as a missing one.
struct FakePage : MockExamPage {
    int flushed = 0;
    int raised = 0;
    void flush_layout() override { ++flushed; }
    void raise_to_top() override { ++raised; }
};

TEST(MockExamEntry, PrecheckFailuresComeFirstAndChangeNothing)
{
    // A code of spaces only is treated as missing.
    const shell::SubjectIdentity blank = subject_with("  ");
    const shell::SubjectIdentity subject = subject_with("66");
    const MockExamPageFactory factory = [](MockExamParent&, const shell::SubjectIdentity&) {
        return std::make_shared<FakePage>();
    };
    EXPECT_EQ(precheck_mock_exam(nullptr, factory).code, "SUBJECT_REQUIRED");
    EXPECT_EQ(precheck_mock_exam(&blank, factory).message, "当前科目缺少科目代码。");
    EXPECT_EQ(precheck_mock_exam(&subject, nullptr).code, "PAGE_FACTORY_REQUIRED");
    Value cat = catalog();
    // The sections still add up to 100, so the configuration error must come through the precheck
    // with its own code.
    block(cat).as_map().set("total_score", 99);
    const MockExamOpenResult bad = precheck_mock_exam(&subject, factory, &cat);
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(bad.code, "TOTAL_SCORE_MISMATCH");
    // Without a catalogue the block check is skipped. The result says opened, although the
    // precheck receives no parent to hand to the factory; READY tells it apart from OPENED.
    const MockExamOpenResult ready = precheck_mock_exam(&subject, factory);
    EXPECT_TRUE(ready.opened);
    EXPECT_EQ(ready.code, "READY");
}

TEST(MockExamEntry, OpeningRaisesThePageAndWithdrawsTheHome)
{
    const shell::SubjectIdentity subject = subject_with("66");
    FakeHome home;
    auto page = std::make_shared<FakePage>();
    std::string asked;
    const MockExamPageFactory factory = [&](MockExamParent&, const shell::SubjectIdentity& s) {
        asked = s.code;
        return page;
    };
    Value cat = catalog();
    // A missing parent is refused before the page is touched: the counts of exactly 1 below also
    // cover this call.
    EXPECT_EQ(open_mock_exam(nullptr, &subject, factory, &cat).code, "PARENT_REQUIRED");
    const MockExamOpenResult opened = open_mock_exam(&home, &subject, factory, &cat);
    EXPECT_TRUE(opened.opened);
    EXPECT_EQ(opened.code, "OPENED");
    // The result holds the very page the factory made.
    EXPECT_EQ(opened.page, page);
    EXPECT_EQ(asked, "66");
    EXPECT_EQ(page->flushed, 1);
    EXPECT_EQ(page->raised, 1);
    EXPECT_TRUE(home.withdrawn);
}

TEST(MockExamEntry, FactoryThatThrowsLeavesTheHomeShown)
{
    const shell::SubjectIdentity subject = subject_with("66");
    FakeHome home;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    const MockExamPageFactory factory = [](MockExamParent&, const shell::SubjectIdentity&)
        -> std::shared_ptr<MockExamPage> { throw base::ValueError("no pictures"); };
    const MockExamOpenResult result = open_mock_exam(&home, &subject, factory);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.code, "PAGE_OPEN_FAILED");
    // The message is a fixed lead-in followed by the exception's own text, so the cause reaches
    // the caller as a result instead of an exception.
    EXPECT_EQ(result.message, "模拟考试启动失败：no pictures");
    // The home may be withdrawn only once a page exists; withdrawing it earlier would leave
    // neither on screen after a failure.
    EXPECT_FALSE(home.withdrawn);
}

} // namespace
} // namespace zedo::mock_exam
