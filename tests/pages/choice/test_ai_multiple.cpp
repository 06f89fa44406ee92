/*
 * Checks grading and letter translation for multiple-choice questions with several correct
 * letters. A JSON record becomes a loaded ChoicePractice with a fixed shuffle. Grading works on
 * bank letters, while labels and explanations use shown letters, so the tests cover both
 * directions of the mapping.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "pages/choice/ai_multiple.h"

namespace zedo::pages {
namespace {

// Wraps one record in a bank and loads it, so callers can read the current question and its shown
// order from a const practice.
ChoicePractice practice_of(const std::string& record)
{
    ChoiceBankContext context;
    context.subject_code = "18";
    context.bank = ai_multiple_choice_bank(base::json::parse(R"({"multiple_choice_questions": [)" + record + "]}"));
    // Index 0 every time: bank letters A B C D E show as B C D E A.
    ChoicePractice practice(
        std::move(context), {}, {}, [](std::size_t) { return std::size_t{0}; }, add_ai_multiple_fields);
    practice.load(0);
    return practice;
}

TEST(AiMultipleGrade, ExactSetFullScorePartialSetOnePointOtherwiseNothing)
{
    const ChoicePractice practice = practice_of(R"({"knowledge_point": "数据", "correct_answers": ["A", "C"],
        "score": 3, "options": {"A": "一", "B": "二", "C": "三", "D": "四", "E": "五"}})");
    // With A and C correct, A alone earns 1, but one wrong letter earns 0 even beside both right
    // ones. The empty set also earns 0, although it is a subset.
    const struct {
        std::set<std::string> chosen;
        double earned;
        bool correct;
    } cases[] = {
        {{"A", "C"}, 3, true}, {{"A"}, 1, false}, {{"A", "B"}, 0, false}, {{}, 0, false}, {{"A", "C", "D"}, 0, false},
    };
    for (const auto& item : cases) {
        const AiMultipleGrade grade = grade_ai_multiple(practice.current_question(), item.chosen);
        EXPECT_EQ(grade.earned, item.earned) << join_letters(item.chosen, ",");
        EXPECT_EQ(grade.correct, item.correct) << join_letters(item.chosen, ",");
    }
    const ChoicePractice all = practice_of(R"({"knowledge_point": "数据", "correct_answers": "A,B,C,D,E", "score": 3,
        "options": {"A": "一", "B": "二", "C": "三", "D": "四", "E": "五"}})");
    EXPECT_EQ(grade_ai_multiple(all.current_question(), {"A", "B", "C", "D", "E"}).earned, 3.0);
    EXPECT_EQ(points_text(3.0), "3");
    EXPECT_EQ(decimal_points_text(1.0), "1.0");
}

TEST(AiMultipleTexts, LettersFollowTheShownOrder)
{
    const ChoicePractice practice = practice_of(R"({"knowledge_point": "数据", "correct_answers": ["C", "A"],
        "options": {"A": "一", "B": "二", "C": "三", "D": "四", "E": "五"}, "score": 3,
        "answer_text": "本题选AC。若选BD则错；ABC不是选项组合"})");
    // Shown order B C D E A: bank A is E, B is A, C is B, D is C.
    EXPECT_EQ(practice.current_question().as_map().at("type").as_text(), "多项选择题");
    // C and A map to B and E, and the label lists them sorted.
    EXPECT_EQ(ai_multiple_answer_label(practice), "选BE得3分");
    // AC becomes BE and BD becomes AC. That new AC is not mapped a second time.
    EXPECT_EQ(ai_multiple_explanation(practice), "本题选BE。若选AC则错；ABC不是选项组合");
    EXPECT_EQ(ai_bank_letters(practice, {"E", "B"}), (std::set<std::string>{"A", "C"}));
}

} // namespace
} // namespace zedo::pages
