/*
 * Checks how fill-in questions are split, compared and scored, using plain values and no window.
 * Prompts become text and blank segments, and entries are compared in a normalized form. The
 * scoring test follows one JSON record through ai_fill_question_from_record into score_ai_fill, so
 * a change to the converted question's fields shows up there too.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "pages/choice/ai_fill.h"
#include "pages/choice/records.h"

namespace zedo::pages {
namespace {

AiFillSegment text(const char* piece)
{
    return {false, piece, 0};
}

AiFillSegment blank(long long number)
{
    return {true, {}, number};
}

TEST(AiFillPrompt, MarkersBecomeBlanks)
{
    // Either bracket width is accepted, even mixed, with spaces around the digits. 0 and 01 stay
    // plain text, and an empty prompt still gives one empty text segment.
    const struct {
        const char* prompt;
        std::vector<AiFillSegment> expected;
    } cases[] = {
        {"依次为（1）和(2)。", {text("依次为"), blank(1), text("和"), blank(2), text("。")}},
        {"（ 3 ）", {blank(3)}},
        {"(4）混合", {blank(4), text("混合")}},
        {"（0）与（01）", {text("（0）与（01）")}},
        {"", {text("")}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(split_ai_fill_prompt_segments(item.prompt), item.expected) << item.prompt;
    }
    EXPECT_EQ(ai_fill_prompt_height_lines(3, 5), 7);
    EXPECT_EQ(ai_fill_prompt_height_lines(0, 0), 1);
    EXPECT_EQ(ai_fill_question_number_text(3), "3、");
}

TEST(AiFillNormalize, CaseSpacesAndChinesePunctuation)
{
    EXPECT_EQ(normalized_fill("  Deep Learning "), normalized_fill("deeplearning"));
    EXPECT_EQ(normalized_fill("模型，数据。"), "模型,数据.");
    EXPECT_NE(normalized_fill("ＡＩ"), normalized_fill("ai"));                 // full-width letters stay distinct
    EXPECT_NE(normalized_fill("深度\u3000学习"), normalized_fill("深度学习")); // only ASCII spaces go
}

TEST(AiFillScore, BlanksEarnTheirPointsAndTheQuestionNeedsAll)
{
    // The second blank has no number or score: it becomes number 2 by position and counts 1 point,
    // so the sum is 2 + 1 = 3. The answer " " is dropped from the correct text.
    const Value question = ai_fill_question_from_record(2, base::json::parse(R"({"internal_id": 7, "title": "t",
        "blanks": [{"number": 1, "answers": ["模型", " "], "score": 2}, {"answers": ["数据", "样本"]}],
        "source_text": "来源"})"));
    EXPECT_EQ(question.as_map().at("correct").as_text(), "第1处：模型\n第2处：数据 或 样本");
    EXPECT_EQ(question_text(question, "score"), "3"); // the blanks' sum when the record has none

    const AiFillScore all = score_ai_fill(question, {" 模型 ", "样本"});
    EXPECT_TRUE(all.correct);
    EXPECT_EQ(all.earned, 3.0);
    EXPECT_EQ(all.answer_text, "模型\n样本");

    // A missing entry is graded as an empty one, so the result still lists both blanks and earns 2
    // of 3.
    const AiFillScore part = score_ai_fill(question, {"模型"});
    EXPECT_FALSE(part.correct);
    EXPECT_EQ(part.earned, 2.0);
    ASSERT_EQ(part.blanks.size(), 2u);
    EXPECT_EQ(part.blanks[1].number, "2");
    EXPECT_EQ(part.blanks[1].entry, "");
    EXPECT_FALSE(part.blanks[1].correct);
}

} // namespace
} // namespace zedo::pages
