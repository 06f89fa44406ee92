/*
 * Checks keyword search over a question list, the reading of options for that search, the optional
 * shuffle and the placement of a docked window. Search tests share one session with four small
 * questions and compare only the ids found, which also checks their order. The shuffle takes its
 * index source as an argument, so its result can be stated exactly.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "pages/choice/session.h"

namespace zedo::pages {
namespace {

// Options are passed as a Value because the search must cope with several shapes: lists, tuples of
// triples and maps.
Value question(long long id, const char* title, Value options, const char* analysis)
{
    base::Map map;
    map["internal_id"] = Value(id);
    map["title"] = Value(title);
    map["options"] = std::move(options);
    map["analysis"] = Value(analysis);
    return Value(std::move(map));
}

// Needs an integer internal_id in each question, since the result of small_int() is dereferenced
// unchecked.
std::vector<long long> ids(const std::vector<Value>& found)
{
    std::vector<long long> out;
    for (const Value& item : found) {
        out.push_back(*item.as_map().at("internal_id").small_int());
    }
    return out;
}

class ChoiceSessionSearch : public ::testing::Test {
protected:
    ChoiceSession session{{
        question(101, "CPU 的组成", Value::list(), "运算器执行指令"),
        question(102, "CPU 主频", Value::list(), "与存储无关"),
        question(103, "存储器", Value::tuple({Value::tuple({Value("A"), Value("（A）高速缓存"), Value("")})}), ""),
        question(104, "其他", Value(base::Map{{Value("A"), Value("寄存器 指令")}}), ""),
    }};
};

TEST_F(ChoiceSessionSearch, EveryKeywordMustOccurInOrderOfTheList)
{
    // Keywords are split at blanks and may match in different fields: 101 has CPU in its title and
    // 指令 in its analysis, while 102 has only CPU and drops out.
    const struct {
        const char* keywords;
        std::vector<long long> expected;
    } cases[] = {
        {"Cpu 指令", {101}}, // title and analysis, any case
        {"cpu", {101, 102}}, // matches keep the list's order
        {"   \t ", {}},      // blanks only: nothing rather than everything
        {"", {}},
        {"103", {103}},      // the internal id
        {"高速缓存", {103}}, // a projected option triple
        {"寄存器", {104}},   // an option map
        {"指令", {101, 104}},
        {"cpu 不存在", {}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(ids(session.search(item.keywords)), item.expected) << item.keywords;
    }
}

TEST(ChoiceSearchOptions, ListsAreTrimmedAndIncompleteEntriesSkipped)
{
    // Only the first entry has both a label and a text; its label is trimmed and upper-cased to B.
    // The others lack a label, lack a text or are not an option at all.
    const Value options = Value::list({
        Value(base::Map{{Value("label"), Value(" b ")}, {Value("text"), Value(" 乙 ")}}),
        Value(base::Map{{Value("label"), Value("")}, {Value("text"), Value("无标签")}}),
        Value::list({Value("c"), Value("")}),
        Value("not an option"),
    });
    const auto parts = choice_search_options(options);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], std::make_pair(std::string("B"), std::string("乙")));
    EXPECT_TRUE(choice_search_options(Value(7)).empty());
}

TEST(ChoiceSessionShuffle, UsesTheGivenSourceAndKeepsEveryQuestion)
{
    std::vector<Value> questions;
    for (long long id = 1; id <= 4; ++id) {
        questions.push_back(question(id, "t", Value::list(), ""));
    }
    // Always picking index 0 moves each last element to the front in turn.
    const ChoiceSession shuffled(questions, true, [](std::size_t) { return std::size_t{0}; });
    EXPECT_EQ(ids(shuffled.questions()), (std::vector<long long>{2, 3, 4, 1}));
    EXPECT_EQ(ids(ChoiceSession(questions).questions()), (std::vector<long long>{1, 2, 3, 4}));
}

TEST(DockGeometry, HalvesTheScreenAndRefusesOtherSides)
{
    // Half of 1921 rounds down to 960. The offsets are added to the position, so the right half
    // starts at 100 + 960 = 1060, and an empty screen still gives a size of 1x1.
    EXPECT_EQ(dock_geometry(1921, 1080, "right"), "960x1080+960+0");
    EXPECT_EQ(dock_geometry(1920, 1080, "left"), "960x1080+0+0");
    EXPECT_EQ(dock_geometry(1920, 1040, "right", 100, 20), "960x1040+1060+20");
    EXPECT_EQ(dock_geometry(0, 0, "left"), "1x1+0+0");
    EXPECT_THROW(dock_geometry(1920, 1080, "top"), base::ValueError);
}

} // namespace
} // namespace zedo::pages
