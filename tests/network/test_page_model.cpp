/*
 * Drives the fill-in page model through the steps a page takes: load a question, store or submit
 * its answers, move on, switch category. The model keeps the current index plus a state and an
 * answer text for each question, so most calls act on the question loaded last. Texts for the
 * toolbar, status line and score line are compared literally.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "network/fill_blank_page_model.h"

namespace zedo::network {
namespace {

TEST(FillBlankPageModel, AnswersSurviveNavigationAndWriteBackByLine)
{
    // Null records make the model use the built-in set of 36 questions.
    FillBlankPageModel model({"综合题", "35", ""}, base::Value());
    EXPECT_EQ(model.questions().size(), 36U);
    model.load_question(0, 5);
    // The answers go to the question loaded last, so load_question has to come first. Each text is
    // trimmed as it is stored.
    model.store_blank_answers({"", " 125.144.0.0 ", "", "", ""});
    const LoadedQuestion next = model.load_question(1, 5);
    EXPECT_EQ(next.blank_texts, std::vector<std::string>(5, ""));
    const LoadedQuestion back = model.load_question(0, 5);
    EXPECT_EQ(back.blank_texts[1], "125.144.0.0");
    // Five blanks make five lines joined by four line breaks. The empty ones are kept, which is
    // how the address finds its way back to the second blank.
    EXPECT_EQ(*model.stored_answer(0), "\n125.144.0.0\n\n\n");
    // Storing answers alone does not change the state; the question stays unanswered until it is
    // submitted or its state is set.
    EXPECT_EQ(back.state_label, "未作答");
    EXPECT_FALSE(back.badge_result);

    // Fewer stored lines than blanks leave the rest empty; extra lines are ignored.
    model.store_blank_answers({"a", "b"});
    EXPECT_EQ(model.load_question(0, 5).blank_texts, (std::vector<std::string>{"a", "b", "", "", ""}));
    model.store_blank_answers({"a", "b", "c", "d", "e", "f"});
    EXPECT_EQ(model.load_question(0, 5).blank_texts.size(), 5U);
    // A question without blanks stores nothing from blanks.
    model.store_blank_answers({});
    // An empty list leaves the stored text alone instead of erasing it. The sixth line is still
    // there too, although loading showed only five.
    EXPECT_EQ(*model.stored_answer(0), "a\nb\nc\nd\ne\nf");
}

TEST(FillBlankPageModel, ToolbarAndStatusTexts)
{
    FillBlankPageModel application({"应用题", "35", ""}, base::Value());
    const LoadedQuestion first = application.load_question(0, 13);
    EXPECT_EQ(first.toolbar_total, " 共36题 ");
    EXPECT_EQ(first.toolbar_number, "第1题 ");
    EXPECT_EQ(first.toolbar_internal, "内部编号：4955 ");
    EXPECT_EQ(first.toolbar_score, "满分：20分 ");
    EXPECT_EQ(first.topic, "应用题 · 应用题");
    EXPECT_EQ(first.status, "当前第 1 题，共 36 题。");
    // An index past the end is clamped to the last question, so 99 becomes 35.
    EXPECT_EQ(application.load_question(99, 12).index, 35U);

    FillBlankPageModel comprehensive({"综合题", "35", ""}, base::Value());
    EXPECT_EQ(comprehensive.load_question(0, 5).toolbar_score, "满分：5分 ");
    EXPECT_EQ(comprehensive.select_category(3), "已切换到 网络管理技术，共 36 题。");
    EXPECT_EQ(comprehensive.load_question(0, 5).topic, "网络管理技术 · 综合题");
}

TEST(FillBlankPageModel, CategorySwitchDropsStatesAndAnswers)
{
    FillBlankPageModel model({"综合题", "35", ""}, base::Value());
    model.load_question(2, 5);
    model.store_blank_answers({"x", "", "", "", ""});
    model.set_current_state("wrong");
    // Going to another category and back is enough to lose the state and the answer of question 3,
    // and the current index returns from 2 to 0.
    model.select_category(1);
    model.select_category(0);
    EXPECT_EQ(model.state(2), "unanswered");
    EXPECT_FALSE(model.stored_answer(2));
    EXPECT_EQ(model.current_index(), 0U);
    // There are four categories with indexes 0 to 3, so 4 is the first one refused.
    EXPECT_THROW(model.select_category(4), base::ValueError);
}

TEST(FillBlankPageModel, PlainSubmitWithAndWithoutStandard)
{
    FillBlankPageModel builtin({"综合题", "35", ""}, base::Value());
    builtin.load_question(0, 5);
    // Blanks holding nothing but spaces count as no answer. A refused submit leaves both the state
    // and the stored answer untouched.
    const PlainSubmitOutcome empty = builtin.plain_submit({"", " ", "", "", ""}, "");
    EXPECT_TRUE(empty.refused);
    EXPECT_EQ(empty.status, "请先输入答案。");
    EXPECT_EQ(builtin.state(0), "unanswered");
    EXPECT_FALSE(builtin.stored_answer(0));

    // One filled blank is enough to submit. The built-in question has no standard answer, so the
    // state becomes "answered", and the record leaves correctness and score unset instead of
    // writing false and 0. The maximum of 5 is still recorded.
    const PlainSubmitOutcome saved = builtin.plain_submit({"A", "", "", "", ""}, "");
    EXPECT_EQ(saved.state, "answered");
    EXPECT_EQ(builtin.state(0), "answered");
    EXPECT_EQ(builtin.load_question(0, 5).state_label, "已作答");
    EXPECT_FALSE(builtin.load_question(0, 5).badge_result);
    EXPECT_EQ(saved.score_line, "答案已保存，评分逻辑待接入");
    EXPECT_EQ(saved.score_colour, "muted");
    EXPECT_EQ(saved.status, "已保存答案，后续接入评分逻辑。");
    EXPECT_FALSE(saved.record.correct);
    EXPECT_FALSE(saved.record.score);
    EXPECT_EQ(saved.record.max_score, 5.0);
    EXPECT_EQ(saved.record.answer, "A\n\n\n\n");

    const base::Value records =
        base::json::parse(R"([{"knowledge_point": "应用题", "correct_answers": ["Fixup", "50，100"], "score": 4}])");
    FillBlankPageModel banked({"应用题", "35", ""}, records);
    ASSERT_EQ(banked.questions().size(), 1U);
    // With no blanks, the single text passed as the second argument is the one submitted.
    banked.load_question(0, 0);
    // Matching the first of two standard answers earns no partial credit: the outcome is 0 of 4,
    // recorded as a real score, unlike the unset one above.
    const PlainSubmitOutcome wrong = banked.plain_submit({}, "fixup");
    EXPECT_EQ(wrong.score_line, "考生得 0 分");
    EXPECT_EQ(wrong.record.correct, false);
    EXPECT_EQ(wrong.record.score, 0.0);
    // The text is compared with both answers joined by a full-width semicolon. Case, outer spaces
    // and the width of the comma do not matter, so this earns all 4 points.
    const PlainSubmitOutcome right = banked.plain_submit({}, "  FIXUP；50,100 ");
    EXPECT_EQ(right.state, "correct");
    EXPECT_EQ(right.score_line, "考生得 4 分");
    EXPECT_EQ(right.score_colour, "correct_text");
    EXPECT_EQ(right.record.score, 4.0);
    EXPECT_EQ(right.status, "已提交答案。");
    EXPECT_TRUE(banked.plain_submit({}, "   ").refused);
}

} // namespace
} // namespace zedo::network
