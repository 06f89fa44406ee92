/*
 * Checks the plain functions behind the operation pages: filling question records with defaults,
 * splitting prompts, wording captions, searching and filtering by exam session, and computing dock
 * geometry. Most inputs are small JSON texts parsed on the spot, and results are compared as text
 * or values without opening a page. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/record_text.h"
#include "pages/operation/basic_questions.h"
#include "pages/operation/page_modes.h"
#include "pages/operation/questions.h"
#include "pages/operation/sessions.h"

namespace zedo::pages {
namespace {

using base::Value;

Value parsed(const std::string& text)
{
    return base::json::parse(text);
}

// Gives numbers as text too, so ids and scores can be compared with string literals whichever way
// they are stored.
std::string text(const Value& question, const char* key)
{
    return base::member_text(question, key);
}

TEST(OperationQuestions, EmptyBanksShowTheKindsPlaceholders)
{
    struct Case {
        const char* kind;
        std::size_t count;
        long long first_id;
        const char* score;
    };
    // Ids run on from the first one: 57 basic questions from 20054 end at 20110, and 38 simple
    // ones from 20034 end at 20071. These ranges overlap, so an id identifies a question only
    // together with its kind.
    for (const Case& c : {Case{BASIC_OPERATION, 57, 20054, "5"}, Case{SIMPLE_APPLICATION, 38, 20034, "15"},
                          Case{COMPREHENSIVE_APPLICATION, 19, 20064, "20"}}) {
        const Value config = python_kind_config(c.kind);
        const Value::Items questions = operation_questions(Value::list(), config);
        // Fatal, because `front()` and `back()` below are undefined on an empty list.
        ASSERT_EQ(questions.size(), c.count) << c.kind;
        EXPECT_EQ(text(questions.front(), "number"), "1");
        EXPECT_EQ(text(questions.front(), "internal_id"), std::to_string(c.first_id));
        EXPECT_EQ(text(questions.back(), "internal_id"), std::to_string(c.first_id + c.count - 1));
        EXPECT_EQ(text(questions.front(), "score"), c.score);
        EXPECT_EQ(text(questions.front(), "correct"), "满分答案待接入");
        EXPECT_EQ(text(questions.front(), "raw_materials_folder"),
                  std::string("assets/") + c.kind + "/" + std::to_string(c.first_id) + "/materials");
        EXPECT_EQ(text(questions.front(), "reference_answer_path"),
                  std::string("assets/") + c.kind + "/" + std::to_string(c.first_id) + "/answers");
    }
    // Any other kind is configured like the basic one.
    EXPECT_EQ(text(python_kind_config("other"), "page_title"), "基本操作题");
}

TEST(OperationQuestions, RecordsFillTheirDefaults)
{
    const Value config = python_kind_config(SIMPLE_APPLICATION);
    const Value::Items questions = operation_questions(
        parsed(R"([{"title": "题一"}, 3, {"internal_id": 9, "knowledge_point": "文件", "question_type": "T",
                   "score": 7, "exam_sessions": [60], "candidate_folder": "D:\\x", "tags": {"category": "c"}}])"),
        config);
    ASSERT_EQ(questions.size(), 2u); // the entry that is not a map is skipped
    const Value& plain = questions[0];
    // No id was written, so the record gets the kind's first one.
    EXPECT_EQ(text(plain, "internal_id"), "20034");
    EXPECT_EQ(text(plain, "category"), "简单应用题");
    EXPECT_EQ(text(plain, "type"), "简单应用题");
    EXPECT_EQ(text(plain, "score"), "15");
    EXPECT_EQ(question_exam_sessions(plain), std::vector<long long>{77});
    EXPECT_EQ(text(plain, "candidate_folder"), "C:\\ZEDO_KSWJJ\\1163386350592016");
    // Stays empty when the id was filled in; the second record, which wrote its id 9, has 9 here
    // as well.
    EXPECT_EQ(text(plain, "material_internal_id"), "");
    const Value& full = questions[1];
    // Numbers count the kept records: the skipped entry leaves no gap, so the third entry becomes
    // question 2.
    EXPECT_EQ(text(full, "number"), "2");
    EXPECT_EQ(text(full, "internal_id"), "9");
    EXPECT_EQ(text(full, "material_internal_id"), "9");
    // The category comes from the knowledge point, not from the record's tags, which are passed
    // through unchanged.
    EXPECT_EQ(text(full, "category"), "文件");
    EXPECT_EQ(text(full, "candidate_folder"), "D:\\x");
    EXPECT_EQ(text(*full.get("tags"), "category"), "c");
}

TEST(OperationQuestions, PromptAndHintSplitAtTheFirstMarker)
{
    using Split = std::pair<std::string, std::string>;
    // Without a marker the whole text is the prompt, trimmed, and the default hint is supplied.
    EXPECT_EQ(split_prompt_hint("  写代码。 "), (Split{"写代码。", DEFAULT_PROMPT_HINT}));
    // Only the first marker splits; a later one stays in the hint as ordinary text.
    EXPECT_EQ(split_prompt_hint("甲\n提示： 乙 提示：丙"), (Split{"甲", "乙 提示：丙"}));
    EXPECT_EQ(split_prompt_hint("提示：只有提示"), (Split{"", "只有提示"}));
}

TEST(OperationQuestions, ToolbarStripShowsDashAndZeroForMissingValues)
{
    // The index counts from zero, so 2 is shown as question 3. The record has no type, and the
    // strip shows the title passed in last.
    const ToolbarStrip strip = toolbar_strip(parsed(R"({"internal_id": "", "score": null})"), 2, 9, "基本操作题");
    EXPECT_EQ(strip.type, "基本操作题");
    EXPECT_EQ(strip.total, " 共9题");
    EXPECT_EQ(strip.number, " 第3题");
    EXPECT_EQ(strip.internal_id, " 内部编号: -");
    EXPECT_EQ(strip.score, " 满分: 0分");
}

TEST(OperationSessions, SourceLineAndOfferedSessions)
{
    // The entry that is not a number is dropped, and the remaining sessions are still listed.
    EXPECT_EQ(choice_source_text(parsed(R"({"exam_sessions": [62, "x", 70]})")),
              "本题为第62、70次考试真题；最近一次考试时间为2023年9月。");
    EXPECT_EQ(choice_source_text(parsed(R"({"exam_sessions": [], "source_text": " 自带 "})")), "自带");
    // With neither a usable session nor a source text, the line falls back to session 77.
    EXPECT_EQ(choice_source_text(parsed(R"({"exam_sessions": ["x"]})")),
              "本题为第77次考试真题；最近一次考试时间为2026年3月。");
    EXPECT_EQ(choice_session_date(59), "待配置");
    // The records name three sessions but twenty are offered, so the function adds sessions of its
    // own. The order is newest first, with 80 ahead of 77 and 52 last.
    const std::vector<long long> offered =
        available_exam_sessions(parsed(R"([{"exam_sessions": [80, 52]}, {"exam_sessions": [77]}])").items());
    ASSERT_EQ(offered.size(), 20u);
    EXPECT_EQ(offered.front(), 80);
    EXPECT_EQ(offered[1], 77);
    EXPECT_EQ(offered.back(), 52);
}

TEST(OperationSessions, SearchNeedsEveryKeywordInIdTitleOrAnalysis)
{
    // `questions` is a value of its own, so it stays valid after the parsed temporary is gone.
    const Value::Items questions = parsed(R"([
        {"internal_id": 20054, "title": "Jieba 分词", "analysis": "平均长度"},
        {"internal_id": 20055, "title": "turtle 绘图", "analysis": "JIEBA 不用"},
        {"internal_id": 30001, "title": "其他", "analysis": ""}])")
                                       .items();
    // Case is ignored, and the word may be in the title, as in the first question, or in the
    // analysis, as in the second.
    EXPECT_EQ(search_questions(questions, "jieba"), (std::vector<std::size_t>{0, 1}));
    // Both words must occur in one question, and the double space adds no empty keyword. The
    // second question has "JIEBA" but not "平均".
    EXPECT_EQ(search_questions(questions, "JIEBA  平均"), std::vector<std::size_t>{0});
    EXPECT_EQ(search_questions(questions, "30001"), std::vector<std::size_t>{2});
    // A blank search finds nothing rather than everything.
    EXPECT_TRUE(search_questions(questions, "   ").empty());
}

TEST(OperationSessions, BankFilterKeepsSharedSessionsAndRefusesEmptyChoices)
{
    const Value::Items questions =
        parsed(
            R"([{"n": 1, "exam_sessions": [77]}, {"n": 2, "exam_sessions": [76, 70]}, {"n": 3, "exam_sessions": [75]}])")
            .items();
    const std::vector<long long> offered{77, 76, 75};
    // The recent modes take sessions from the front of the list, so `offered` has to be newest
    // first.
    EXPECT_EQ(bank_filter_caption(BankFilterMode::recent2, offered), "最近两次考试(当前为77、76)");
    EXPECT_EQ(bank_filter_caption(BankFilterMode::recent1, {}), "最近一次考试(当前为-)");
    // Sharing one session is enough: question 2 stays through 76 although it also lists 70, while
    // question 3, with 75 alone, drops out.
    const auto recent = filter_questions_by_sessions(questions, BankFilterMode::recent2,
                                                     chosen_sessions(BankFilterMode::recent2, offered, {}));
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->size(), 2u);
    EXPECT_EQ(filter_questions_by_sessions(questions, BankFilterMode::all, {})->size(), 3u);
    EXPECT_FALSE(filter_questions_by_sessions(questions, BankFilterMode::custom, {}));
    // A choice that matches no question is refused just like an empty choice: the result has no
    // value, instead of holding an empty list.
    EXPECT_FALSE(filter_questions_by_sessions(questions, BankFilterMode::custom, {61}));
    EXPECT_EQ(filter_questions_by_sessions(questions, BankFilterMode::custom, {70})->size(), 1u);
}

TEST(OperationPageModes, CountdownAndDockStrips)
{
    EXPECT_EQ(countdown_label(EXAM_DURATION_SECONDS), "01:15:00");
    // 4500 - 3661 = 839 seconds, which is 13 minutes and 59 seconds.
    EXPECT_EQ(countdown_label(EXAM_DURATION_SECONDS - 3661), "00:13:59");
    // A countdown past its end stays at zero.
    EXPECT_EQ(countdown_label(-3), "00:00:00");
    const WorkArea area{0, 0, 1920, 1040};
    // The right strip starts at 1920 - 460 = 1460 and takes the full height of the work area.
    EXPECT_EQ(reference_dock_strip("right", area, 1920), (WindowRect{1460, 0, 460, 1040}));
    // The area is only 300 high, yet the strip is 520, so there is a minimum height; the top
    // offset of 40 is kept.
    EXPECT_EQ(reference_dock_strip("left", WorkArea{0, 40, 800, 300}, 800), (WindowRect{0, 40, 460, 520}));
    EXPECT_EQ(floating_dock_strip("left", WorkArea{0, 0, 1600, 900}, 1600).width, 420);
    // 512 is a fifth of the 2560 width, and 2560 - 512 = 2048 is the left edge. A fifth of 1600
    // would be 320, but the case above expects 420.
    EXPECT_EQ(floating_dock_strip("right", WorkArea{0, 0, 2560, 1400}, 2560), (WindowRect{2048, 0, 512, 1400}));
    EXPECT_EQ(app_bar_reservation("right", area, 1920, 460), (WindowRect{1460, 0, 460, 1040}));
}

} // namespace
} // namespace zedo::pages

namespace zedo::pages {
namespace {

TEST(SessionQuestions, PromptsListTheTasksAndScoresKeepTheirWrittenForm)
{
    const base::Value record = base::json::parse(R"({"internal_id": 3877, "tasks": ["新建文件夹", "删除文件"],
                                                    "exam_sessions": [70]})");
    // The basic prompt puts its tasks on consecutive lines; the web prompt separates them with a
    // blank line.
    EXPECT_EQ(format_basic_prompt(record),
              "Windows 基本操作题，不限制操作的方式\n******** 本题型共有5小题 ********\n\n1. 新建文件夹\n2. 删除文件");
    EXPECT_EQ(format_web_prompt(record), "请根据题目要求，完成下列操作：\n\n1. 新建文件夹\n\n2. 删除文件");
    const base::Value basic = basic_question_from_record(0, record, "/w/q");
    EXPECT_EQ(question_exam_sessions(basic), std::vector<long long>{70});
    // The source record travels inside the basic question, so its own id can still be read there.
    EXPECT_EQ(base::member_text(*basic.get("wps_record"), "internal_id"), "3877");
    // The web question carries no sessions, even though the same record lists 70.
    EXPECT_TRUE(question_exam_sessions(web_question_from_record(0, record, "/w/q")).empty());
    // The heading must keep 10.0 as written, while the full-score check compares the amounts: 2.5
    // of 10.0 is not full, 10 of 10 is.
    const base::Value decimal = base::json::parse(R"({"score": 2.5, "max_score": 10.0})");
    EXPECT_EQ(simple_score_heading(decimal), "评分结束。本题满分10.0分，考生得分2.5分");
    EXPECT_FALSE(simple_score_full(decimal));
    EXPECT_TRUE(simple_score_full(base::json::parse(R"({"score": 10, "max_score": 10})")));
}

} // namespace
} // namespace zedo::pages
