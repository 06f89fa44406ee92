/*
 * Checks the list of knowledge points, the choice of questions for a point, and the state a
 * ChoicePractice keeps while questions are answered, marked and filtered. The first tests call
 * free functions on contexts built from inline JSON. The later ones share a fixture whose index
 * source makes the shuffle repeatable. Clicks are passed as shown letters but stored as bank
 * letters, so a question must be loaded before its letters can be translated.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "pages/choice/practice.h"

namespace zedo::pages {
namespace {

Value json(const std::string& text)
{
    return base::json::parse(text);
}

// Both chapter fields get the same value; leaving out the chapter means the whole bank.
ChoiceBankContext context(const std::string& code, const std::string& bank, std::optional<std::string> chapter = {})
{
    ChoiceBankContext result;
    result.subject_code = code;
    result.chapter = chapter;
    result.source_chapter = chapter;
    result.bank = json(bank);
    return result;
}

// 排序 and 图 are absent from the bank's own list, which tests where unlisted points go. The blanks
// around 数据库 are trimmed for counting, and the record with an empty point would count as 其他.
constexpr const char* CHAPTER_BANK = R"({
    "knowledge_points": ["数据库", "算法", "网络"],
    "chapters": [{"name": "公共基础", "knowledge_points": [" 算法 ", "", "排序"]}],
    "choice_questions": [
        {"knowledge_point": "网络", "chapter": "公共基础"},
        {"knowledge_point": "算法", "chapter": "公共基础"},
        {"knowledge_point": "算法", "chapter": "Word"},
        {"knowledge_point": " 数据库 ", "chapter": "Word"},
        {"knowledge_point": "", "chapter": "公共基础"},
        {"knowledge_point": "排序", "chapter": "公共基础"},
        {"knowledge_point": "图", "chapter": "公共基础"}]})";

TEST(ChoiceRail, FollowsTheBankChapterAndSubjectRules)
{
    // In a chapter the chapter's own points come first, and the rest follow in first-record order:
    // for subject 14, 网络 precedes 数据库 although the bank lists them the other way round. Subject 65
    // counts 算法 once instead of twice and drops 数据库, whose only record is in Word. Subject 66 cuts
    // the fifth point, 图.
    const struct {
        const char* name;
        ChoiceBankContext input;
        KnowledgeRail expected;
    } cases[] = {
        {"whole bank: the bank's order, then first-record order, 其他 left out",
         context("14", CHAPTER_BANK),
         {{"数据库", 1}, {"算法", 2}, {"网络", 1}, {"排序", 1}, {"图", 1}}},
        {"subject 65 chapter counts only records of that chapter",
         context("65", CHAPTER_BANK, "公共基础"),
         {{"算法", 1}, {"排序", 1}, {"网络", 1}, {"图", 1}}},
        {"subject 14 chapter counts every record",
         context("14", CHAPTER_BANK, "公共基础"),
         {{"算法", 2}, {"排序", 1}, {"网络", 1}, {"数据库", 1}, {"图", 1}}},
        {"subject 66 public chapter: the first four of the whole rail",
         context("66", CHAPTER_BANK, "公共基础"),
         {{"数据库", 1}, {"算法", 2}, {"网络", 1}, {"排序", 1}}},
        {"a chapter without counts lists its own points with count 1",
         context("65", R"({"chapters": [{"name": "X", "knowledge_points": ["甲", "乙"]}]})", "X"),
         {{"甲", 1}, {"乙", 1}}},
        {"a chapter without any point", context("65", R"({})", "X"), {{"其他", 1}}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(build_choice_rail(item.input), item.expected) << item.name;
    }
    // Without a chapter, an empty question list gives the default rail, not the single 其他 entry
    // that a chapter without points gets.
    EXPECT_EQ(build_choice_rail(context("14", R"({"choice_questions": []})")), default_choice_rail());
}

TEST(ChoicePoint, PlaceholdersForAnEmptyPointAndChapterFilterForRecords)
{
    // The bank has no records, so the count in the rail item decides how many placeholders are
    // made. Numbers start at 1 and ids at 7704, so index 131 has number 132 and id 7835.
    const std::vector<Value> placeholders = choice_questions_for_point(context("14", "{}"), {"计算机系统", 132});
    ASSERT_EQ(placeholders.size(), 132u);
    EXPECT_TRUE(base::strict_equal(placeholders[131].as_map().at("number"), Value(132)));
    EXPECT_TRUE(base::strict_equal(placeholders[131].as_map().at("internal_id"), Value(7704 + 131)));
    EXPECT_TRUE(base::strict_equal(placeholders[0].as_map().at("category"), Value("计算机系统")));

    // Subject 65 keeps only the chapter's records; subject 66's public chapter does not filter.
    EXPECT_EQ(choice_questions_for_point(context("65", CHAPTER_BANK, "公共基础"), {"算法", 1}).size(), 1u);
    // 算法 has one record in each chapter, hence one question for subject 65 and two for subject 66.
    EXPECT_EQ(choice_questions_for_point(context("66", CHAPTER_BANK, "公共基础"), {"算法", 2}).size(), 2u);
    // The point must equal the record's value exactly: " 数据库 " is not "数据库".
    EXPECT_TRUE(base::strict_equal(
        choice_questions_for_point(context("14", CHAPTER_BANK), {"数据库", 1})[0].as_map().at("internal_id"),
        Value(7704)));
}

// Point 甲 is category 0 with three questions and 乙 is category 1 with one. The sessions 77, 76 and
// 70 let a filter split 甲. The answer "A, c" mixes case and spacing on purpose: it must be read as
// A and C.
constexpr const char* ANSWER_BANK = R"({"choice_questions": [
    {"internal_id": 501, "knowledge_point": "甲", "correct_answers": "A, c", "score": 2,
     "options": {"A": "一", "B": "二", "C": "三", "D": "四"}, "exam_sessions": [77], "analysis": "答案是A"},
    {"internal_id": 502, "knowledge_point": "甲", "correct_answers": "B", "exam_sessions": [76],
     "options": {"A": "一", "B": "二"}},
    {"internal_id": 503, "knowledge_point": "甲", "correct_answers": "B", "exam_sessions": [70],
     "options": {"A": "一", "B": "二"}},
    {"internal_id": 601, "knowledge_point": "乙", "correct_answers": "A", "options": {"A": "一"}}]})";

// The test framework builds a new fixture for each test, so marks, answers and filters do not
// carry over from one test to the next.
class ChoicePracticeTest : public ::testing::Test {
protected:
    // Index 0 every time reverses the back-to-front swaps: four options A B C D show as B C D A.
    ChoicePractice practice{context("14", ANSWER_BANK), {}, {}, [](std::size_t) { return std::size_t{0}; }};

    // Valid only for the question loaded last, because the mapping depends on its options: with
    // four options bank A shows as D, with two it shows as B. A letter the question lacks makes
    // at() throw.
    std::string display_of(const std::string& bank) { return practice.shown.bank_to_display.at(bank); }
};

TEST_F(ChoicePracticeTest, AnyCorrectLetterEarnsTheFullScoreAndLaterClicksRegrade)
{
    practice.load(0);
    // The shown letters keep the order of the bank letters: A and C give "选D,B得2分", not a sorted
    // list.
    EXPECT_EQ(practice.answer_label_text(), "选" + display_of("A") + "," + display_of("C") + "得2分");
    EXPECT_EQ(practice.explanation_text(), "答案是" + display_of("A"));

    const auto wrong = practice.answer(display_of("B"));
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->correct);
    EXPECT_EQ(wrong->score, 0.0);
    EXPECT_EQ(wrong->max_score, 2.0);
    EXPECT_EQ(practice.question_states[0], STATE_WRONG);

    // One of the two correct letters is enough for all 2 points. The click sends the shown letter
    // B, while the stored answer is the bank letter C.
    const auto right = practice.answer(display_of("C"));
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->correct);
    EXPECT_EQ(right->score, 2.0);
    EXPECT_EQ(practice.selected_answers[0], "C");
    EXPECT_EQ(practice.question_states[0], STATE_CORRECT);

    // The event carries the internal id as text, the subject code as a number and the answer as a
    // bank letter, so it does not depend on the shuffle.
    const ChoiceAnswerEvent event = practice.answer_event(*right);
    EXPECT_EQ(event.topic_source_id, "501");
    EXPECT_EQ(event.subject_id, 14);
    EXPECT_EQ(event.user_result, "C");
    EXPECT_TRUE(event.is_correct);

    // Loading a question clears its answer and state, so coming back to it starts afresh.
    practice.load(1);
    practice.load(0);
    EXPECT_EQ(practice.question_states[0], STATE_UNANSWERED);
    EXPECT_FALSE(practice.selected_answers[0]);
}

TEST_F(ChoicePracticeTest, MemorizationFillsTheAnswerAndRefusesClicks)
{
    practice.toggle_memorization();
    practice.load(0);
    // Filling stores all correct bank letters as one joined string and sets the state, without
    // going through answer(), which refuses input in this mode.
    practice.fill_memorized_answer();
    EXPECT_EQ(practice.selected_answers[0], "A,C");
    EXPECT_EQ(practice.question_states[0], STATE_CORRECT);
    EXPECT_FALSE(practice.answer(display_of("B")));
    EXPECT_TRUE(practice.is_correct_display(display_of("C")));
    EXPECT_FALSE(practice.is_correct_display(display_of("D")));
}

TEST_F(ChoicePracticeTest, MarksSurviveCategoriesAndFiltersRefuseWithoutChanges)
{
    practice.load(1);
    EXPECT_TRUE(practice.toggle_mark());
    practice.answer(display_of("A")); // bank A is wrong here
    // The mark takes precedence over the wrong answer in the picker, while question_states still
    // holds the wrong state.
    EXPECT_EQ(practice.picker_state(1), "marked");
    EXPECT_EQ(practice.marked_count(), 1u);

    // An empty set and a set that matches no question give different results, and both leave the
    // questions and their states as they were.
    EXPECT_EQ(practice.apply_session_filter(std::set<long long>{}), ChoiceFilterResult::NothingChosen);
    EXPECT_EQ(practice.apply_session_filter(std::set<long long>{60}), ChoiceFilterResult::NoQuestions);
    EXPECT_EQ(practice.question_states[1], STATE_WRONG); // nothing changed
    // Sessions 77 and 76 keep questions 501 and 502 and drop 503. An applied filter also resets
    // the states; passing nullopt removes it and brings back all three.
    EXPECT_EQ(practice.apply_session_filter(std::set<long long>{77, 76}), ChoiceFilterResult::Applied);
    ASSERT_EQ(practice.question_bank.size(), 2u);
    EXPECT_EQ(practice.question_states, (std::vector<std::string>{STATE_UNANSWERED, STATE_UNANSWERED}));
    EXPECT_EQ(practice.apply_session_filter(std::nullopt), ChoiceFilterResult::Applied);
    EXPECT_EQ(practice.question_bank.size(), 3u);

    // Switching category replaces question_bank, so the mark on 502 has to be kept apart from that
    // list to be found again on return.
    practice.select_category(1);
    EXPECT_EQ(practice.question_bank.size(), 1u);
    practice.select_category(0);
    EXPECT_EQ(practice.marked_count(), 1u);
    EXPECT_EQ(practice.available_sessions().front(), 77);
}

} // namespace
} // namespace zedo::pages
