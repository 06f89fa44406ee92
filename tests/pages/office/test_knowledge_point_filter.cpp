/*
 * Checks how a question bank is grouped by knowledge point and how a chosen list of question
 * indices is validated before use. Both work on zero-based positions in the bank.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "pages/office/knowledge_point_filter.h"
#include "support/value_error.h"

namespace zedo::pages {
namespace {

using base::Value;

TEST(KnowledgePointChoices, LabelsInOrderOfFirstUseAndUnlabelledLast) {
    // The blank label and the bare "C" in record 1 are skipped, and since it still has A and B it
    // does not count as unlabelled.
    const Value records = base::json::parse(R"([
        {"knowledge_points": []},
        {"knowledge_points": [{"label": " A "}, {"label": "B"}, {"label": "A"}, "C", {"label": ""}]},
        {"knowledge_points": [{"label": "B"}]},
        {"title": "no list"}])");
    // " A " is trimmed, so the later "A" in record 1 adds no second index. Records 0 and 3 share
    // the last group.
    const std::vector<KnowledgePointChoice> expected = {{"A", {1}}, {"B", {1, 2}}, {UNLABELLED_KNOWLEDGE_POINT, {0, 3}}};
    EXPECT_EQ(knowledge_point_choices(records), expected);
    EXPECT_TRUE(knowledge_point_choices(Value::list()).empty());
}

TEST(KnowledgePointChoices, QuestionIndicesAreCheckedAgainstTheBank) {
    // The caller's order is kept, not sorted.
    EXPECT_EQ(validated_question_indices(base::json::parse("[9, 5]"), 10), (std::vector<std::size_t>{9, 5}));
    // With a bank of 10, index 10 is already out of range. true and 1.0 are refused too, because
    // neither is an integer value.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "question_indices must be a non-empty list or tuple"},
        {"{\"a\": 1}", "question_indices must be a non-empty list or tuple"},
        {"[true]", "question_indices contains an out-of-range question index"},
        {"[10]", "question_indices contains an out-of-range question index"},
        {"[-1]", "question_indices contains an out-of-range question index"},
        {"[1.0]", "question_indices contains an out-of-range question index"},
        {"[0, 0]", "question_indices cannot contain duplicate question indices"},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(testing::value_error_message([&] { validated_question_indices(base::json::parse(json), 10); }, "ok"),
                  message) << json;
    }
}

} // namespace
} // namespace zedo::pages
