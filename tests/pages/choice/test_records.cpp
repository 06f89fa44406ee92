/*
 * Checks how raw bank records become questions and how their texts and letters are rewritten for
 * display. Conversion fills gaps with defaults, resolves image paths and builds labelled options.
 * The shuffle then relabels those options by position and returns maps between bank and shown
 * letters. Analysis texts are rewritten with such a map, so options and explanations can agree.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "pages/choice/practice.h"
#include "pages/choice/records.h"

namespace zedo::pages {
namespace {

Value json(const std::string& text)
{
    return base::json::parse(text);
}

// Reads options through choice_option_parts, so the checks do not depend on how an option is
// stored in the question.
std::vector<std::string> option_texts(const Value& question)
{
    std::vector<std::string> texts;
    for (const Value& option : question.as_map().at("options").items()) {
        texts.push_back(choice_option_parts(option).text);
    }
    return texts;
}

TEST(ChoiceQuestionFromRecord, FieldsAndFallbacks)
{
    // Without an internal id, record number 3 gets 7703 + 3 = 7706. Option C has only an image,
    // yet it takes its place between B and D with an empty text. The sessions and source text are
    // read from the nested source object.
    const Value question = choice_question_from_record(3, json(R"({
        "question_type": " 多选 ", "stem": "题干", "correct_answers": ["A", "C"], "score": 2,
        "options": {"A": "甲", "B": "乙", "D": "丁"}, "option_images": {"C": " c.png "},
        "source": {"exam_sessions": [62, 70], "source_text": "来自来源"}, "knowledge_point": ""})"));
    const base::Map& map = question.as_map();
    EXPECT_TRUE(base::strict_equal(map.at("internal_id"), Value(7706)));
    EXPECT_TRUE(base::strict_equal(map.at("category"), Value(""))); // present but empty is kept
    EXPECT_TRUE(base::strict_equal(map.at("type"), Value("多选题")));
    EXPECT_TRUE(base::strict_equal(map.at("title"), Value("题干")));
    EXPECT_TRUE(base::strict_equal(map.at("correct"), Value("A,C")));
    EXPECT_TRUE(base::strict_equal(map.at("score"), Value(2)));
    EXPECT_TRUE(base::strict_equal(map.at("source_text"), Value("来自来源")));
    EXPECT_EQ(question_exam_sessions(question), (std::vector<long long>{62, 70}));
    EXPECT_EQ(option_texts(question), (std::vector<std::string>{"（A）甲", "（B）乙", "（C）", "（D）丁"}));
    EXPECT_EQ(choice_option_parts(map.at("options").items()[2]).image, "c.png");

    // The absent knowledge point becomes 其他, unlike the empty one above. An empty question type is
    // treated like a missing one and becomes 单选题.
    const Value bare = choice_question_from_record(1, json(R"({"question_type": ""})"));
    EXPECT_TRUE(base::strict_equal(bare.as_map().at("type"), Value("单选题")));
    EXPECT_TRUE(base::strict_equal(bare.as_map().at("category"), Value("其他")));
    EXPECT_EQ(question_exam_sessions(bare), (std::vector<long long>{77}));
    EXPECT_TRUE(base::strict_equal(bare.as_map().at("score"), Value(1)));
}

TEST(ChoiceQuestionFromRecord, ResolvesImagesAndLetsRefusalsThrough)
{
    // Adds a visible prefix, so the checks can tell a resolved path from a raw one, and throws for
    // paths that start with two dots.
    const AssetResolver resolve = [](const std::string& path) {
        if (path.starts_with("..")) {
            throw base::ValueError("outside");
        }
        return "/root/" + path;
    };
    const Value question = choice_question_from_record(1, json(R"({"question_image": " q.png ", "options": [
        {"label": " a ", "text": " 甲 "}, "skipped", {"label": "B", "text": ""}], "option_images": {"B": "b.png"}})"),
                                                       resolve);
    EXPECT_TRUE(base::strict_equal(question.as_map().at("question_image"), Value("/root/q.png")));
    // The plain string in the list yields no option, so B is at index 1. Its empty text does not
    // drop it, and its image is found by label.
    EXPECT_EQ(choice_option_parts(question.as_map().at("options").items()[1]).image, "/root/b.png");
    // The resolver's exception must reach the caller instead of turning into a question without an
    // image.
    EXPECT_THROW(choice_question_from_record(1, json(R"({"analysis_image": "../x.png"})"), resolve), base::ValueError);
}

TEST(ReplaceOptionLabel, LeadingLabelsBecomeTheNewLetter)
{
    // A leading label is recognised in either case, with brackets of either width or with a
    // separator, and is replaced rather than doubled. G still counts as a label, but H stays as
    // text. A text without a label just gains one.
    const struct {
        const char* text;
        const char* letter;
        const char* expected;
    } cases[] = {
        {"A. 甲", "D", "（D）甲"},
        {"(b)乙", "E", "（E）乙"},
        {"丙", "F", "（F）丙"},
        {" （ C ） 丁", "A", "（A）丁"},
        {"g：戊", "B", "（B）戊"},
        {"（A）已有", "A", "（A）已有"},
        {"H. 非标签", "A", "（A）H. 非标签"},
        {"", "C", "（C）"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(replace_option_label(item.text, item.letter), item.expected) << item.text;
    }
}

TEST(RemapAnalysis, RewritesTheThreeLetterPlaces)
{
    // The map is a cycle, A to C to B to A, so a letter rewritten twice differs from one rewritten
    // once. That makes the order of the passes visible: in the fifth case C becomes B and then A.
    const std::map<std::string, std::string> map = {{"A", "C"}, {"B", "A"}, {"C", "B"}};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"正确答案是B，(B)项错误", "正确答案是A，(A)项错误"},
        {"B选项正确", "A选项正确"},
        {"故B选项正确", "故B选项正确"},      // after a Chinese character the letter stays
        {"（ b ）与（D）", "（ A）与（D）"}, // unmapped letters stay; blanks before the bracket go
        {"答案：C选项", "答案：A选项"},      // second pass gives B, the third pass rewrites it again
        {"应选择 A", "应选择 C"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(remap_analysis_option_labels(item.text, map), item.expected) << item.text;
    }
}

TEST(ChoiceSourceText, OwnTextOrTheSessionsWithTheLatestDate)
{
    // The entry "x" is skipped and the blank source text counts as missing, so the sentence is
    // built from 62 and 70, with the date of 70, the later one.
    EXPECT_EQ(choice_source_text(json(R"({"exam_sessions": [62, "x", 70], "source_text": " "})")),
              "本题为第62、70次考试真题；最近一次考试时间为2023年9月。");
    // When no entry is a usable number, session 77 stands in.
    EXPECT_EQ(choice_source_text(json(R"({"exam_sessions": ["x"]})")),
              "本题为第77次考试真题；最近一次考试时间为2026年3月。");
    EXPECT_EQ(choice_source_text(json(R"({"source_text": " 自编 "})")), "自编");
    EXPECT_EQ(choice_session_date(59), "待配置");
    // A session without a known date gives the placeholder text, unless the caller's map supplies
    // one.
    EXPECT_EQ(choice_session_date(59, {{59, "2020年9月"}}), "2020年9月");
    // The list runs from newest to oldest. Sessions 60 to 77 are offered anyway, which makes 18,
    // and 80 adds one; 70 is already among them and is not repeated.
    const std::vector<long long> sessions = available_exam_sessions({json(R"({"exam_sessions": [80, 70]})")});
    EXPECT_EQ(sessions.front(), 80);
    EXPECT_EQ(sessions.size(), 19u);
    EXPECT_EQ(sessions.back(), 60);
}

TEST(ShuffledDisplayOptions, RelabelsInDisplayOrderAndKeepsImages)
{
    const Value question = choice_question_from_record(1, json(R"({"options": {"A": "甲", "B": "乙", "C": "丙"},
        "option_images": {"B": "b.png"}})"));
    // Swapping positions 2 and 0 gives C, B, A; swapping 1 and 0 then gives B, C, A.
    const DisplayOptions shown = shuffled_display_options(question, [](std::size_t) { return std::size_t{0}; });
    // The back-to-front swaps with index 0 give the order B, C, A.
    ASSERT_EQ(shown.options.size(), 3u);
    EXPECT_EQ(shown.options[0].text, "（A）乙");
    EXPECT_EQ(shown.options[0].image, "b.png");
    // The two maps are inverses of each other: shown A is bank B, and bank A is shown as C.
    EXPECT_EQ(shown.display_to_bank.at("A"), "B");
    EXPECT_EQ(shown.bank_to_display.at("A"), "C");
}

} // namespace
} // namespace zedo::pages
