/*
 * Runs scoring rules against typed answers and checks both the points and the texts shown for
 * them. Rules come from the two helpers here, from the synthetic table or from the IP-planning
 * set; evaluate_rules pairs them with the answers by position, and its result feeds the card,
 * badge and score-line functions. The remaining tests cover how answers are trimmed, stored and
 * restored, what goes into a learning record, and when threaded scoring applies.
 */
#include <gtest/gtest.h>

#include "network/evaluation.h"
#include "network/ip_planning.h"
#include "network/result_texts.h"
#include "network/rule_fixtures.h"
#include "network/rule_table.h"
#include "network/scoring_run.h"

namespace zedo::network {
namespace {

// An all-or-nothing rule without a grader. Its matcher compares command forms, so "V1" passes for
// "v1", and a mismatch earns nothing.
NetworkScoringRule fixed(const char* expected, Points points)
{
    return {std::string("填“") + expected + "”", points, std::nullopt, command_equals(expected), {}, "command_equals"};
}

NetworkScoringRule graded_ping()
{
    // The matcher stays null because the grader set below decides the points. Either full command
    // earns 2, the bare ping with the host earns 1, and other text earns 0.
    NetworkScoringRule rule{"ping -l 1024\nping", Points::whole(2), Points::whole(2), nullptr, {}, "graded"};
    rule.grader = graded_command({"ping -l 1024 www.example.edu", "ping www.example.edu -l 1024"}, Points::whole(2),
                                 {"ping www.example.edu"}, Points::whole(1));
    return rule;
}

TEST(Evaluation, MissingValuesScoreAsEmptyAndShowAsUnfilled)
{
    std::vector<NetworkScoringRule> rules;
    std::vector<std::string> values;
    for (int i = 1; i <= 13; ++i) {
        rules.push_back(fixed(("v" + std::to_string(i)).c_str(), Points::whole(1)));
        // Thirteen rules meet ten answers, which leaves the last three blanks without a value at
        // all. The answers are in upper case to show that case does not cost points.
        if (i <= 10) {
            values.push_back("V" + std::to_string(i));
        }
    }
    std::vector<std::string> reports;
    const NetworkScoringResult result =
        evaluate_rules(rules, values, [&](int done, int total, const std::string& text) {
            // Progress arrives once per rule with a count that starts at 1, so the last report
            // reads 13/13 even though three answers are missing.
            reports.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + text);
        });
    EXPECT_EQ(result.maximum, Points::whole(13));
    EXPECT_EQ(result.earned, Points::whole(10));
    EXPECT_FALSE(result.full_marks());
    ASSERT_EQ(result.rows.size(), 13U);
    const std::vector<ScoreCardTexts> cards = score_cards(result);
    EXPECT_EQ(cards[9].candidate, "V10");
    EXPECT_EQ(cards[9].verdict, "正确");
    for (std::size_t i = 10; i < 13; ++i) {
        // The row keeps the empty text, and only the card turns it into a visible placeholder. The
        // maximum still counts these rules, hence 10 of 13.
        EXPECT_EQ(result.rows[i].candidate, "");
        EXPECT_EQ(cards[i].candidate, "未填写");
        EXPECT_EQ(cards[i].verdict, "未得分");
        EXPECT_EQ(cards[i].score, "0 / 1");
    }
    EXPECT_EQ(cards[12].badge, "#13");
    EXPECT_EQ(cards[12].point, "第13处");
    ASSERT_EQ(reports.size(), 13U);
    EXPECT_EQ(reports.front(), "1/13 正在评分：1/13");
    EXPECT_EQ(reports.back(), "13/13 正在评分：13/13");
}

TEST(Evaluation, GradedPartialAnswerIsARightCardOnAWrongQuestion)
{
    const std::vector<NetworkScoringRule> rules = {graded_ping(), fixed("dns", Points::whole(2))};
    const NetworkScoringResult partial = evaluate_rules(rules, {"PING  www.example.edu", "DNS"});
    // The partial ping earns 1 and the matching "DNS" earns 2, so the total is 3 of 4.
    EXPECT_EQ(partial.earned, Points::whole(3));
    EXPECT_EQ(partial.maximum, Points::whole(4));
    const std::vector<ScoreCardTexts> cards = score_cards(partial);
    EXPECT_EQ(cards[0].score, "1 / 2");
    // A card counts as right as soon as it earns something, here 1 of 2, while the question as a
    // whole needs full marks. The two flags can therefore disagree.
    EXPECT_TRUE(cards[0].right);
    EXPECT_EQ(cards[0].verdict, "正确");
    EXPECT_FALSE(partial.full_marks());
    EXPECT_FALSE(header_badge_right(partial));

    // The third answer has no rule, so it adds no row and does not spoil full marks.
    const NetworkScoringResult full = evaluate_rules(rules, {"ping www.example.edu -l 1024", "dns", "extra"});
    EXPECT_TRUE(full.full_marks());
    EXPECT_TRUE(header_badge_right(full));
    EXPECT_EQ(full.rows.size(), 2U);
    EXPECT_EQ(evaluate_rules(rules, {"ping -l 1024"}).earned, Points());
    // With no rules the result is 0 of 0, and that must not show as a right question.
    EXPECT_FALSE(header_badge_right(evaluate_rules({}, {})));
}

TEST(Evaluation, HalfPointNumbersInTheirShownForms)
{
    const base::Value table = testing::synthetic_table(1);
    const NetworkRuleContent content = NetworkRuleContent::from_value(table);
    const std::vector<NetworkScoringRule> rules = content.written_rules(RuleFamily::Application, 6);
    std::vector<std::string> values = {
        "192.0.2.0/30", "192.0.2.96/27", "203.0.113.0/24", "192.0.2.96/27", "198.51.100.0/24", "IPS", "RC", "E1",
        "/26",          "/26",           "255.255.255.192"};
    // These six addresses, ending in 129 to 134, fill the half-point blanks. The eleven values
    // before them carry the other 17 of the 20 points.
    for (int i = 0; i < 6; ++i) {
        values.push_back("192.0.2." + std::to_string(129 + i));
    }
    // Index 16 is the last half-point blank, so exactly 0.5 is lost: 20 - 0.5 = 19.5.
    values[16] = "wrong";
    const NetworkScoringResult result = evaluate_rules(rules, values);
    EXPECT_EQ(maximum_label_text(result), "本题满分 20 分");
    EXPECT_EQ(earned_badge_text(result), "19.5");
    // Once half points enter the sum, the score line prints the maximum as 20.0, although the
    // maximum label shows 20. Sums of whole points print without a decimal, as the last case
    // shows.
    EXPECT_EQ(score_line_text(result), "满分20.0分，考生得19.5分");
    EXPECT_EQ(score_cards(result)[16].score, "0 / 0.5");
    EXPECT_EQ(score_cards(result)[15].score, "0.5 / 0.5");

    const NetworkScoringResult whole = evaluate_rules(ip_planning_rules(1), {"A", "125.144.0.0"});
    EXPECT_EQ(score_line_text(whole), "满分5分，考生得2分");
}

TEST(Evaluation, VlanPairReadsTheScoredValues)
{
    // The argument of vlan_pair is the zero-based index of the other blank: the rule at index 1
    // looks at value 2, and the rule at index 2 looks at value 1. Reordering the rules would break
    // this link.
    std::vector<NetworkScoringRule> rules = {fixed("x", Points::whole(3)),
                                             {"pair", Points::whole(3), std::nullopt, vlan_pair(2), {}, "vlan_pair"},
                                             {"pair", Points::whole(3), std::nullopt, vlan_pair(1), {}, "vlan_pair"}};
    // The two texts may come in either order, giving 3 + 3 + 3 = 9. The same text in both blanks
    // fails both rules and leaves the 3 points of the first.
    EXPECT_EQ(evaluate_rules(rules, {"x", "222 5/8", "130 5/2"}).earned, Points::whole(9));
    EXPECT_EQ(evaluate_rules(rules, {"x", "130 5/2", "130 5/2"}).earned, Points::whole(3));
    // The other blank was never filled: it is scored as empty text, so the filled one earns its points.
    EXPECT_EQ(evaluate_rules(rules, {"x", "130 5/2"}).earned, Points::whole(6));
}

TEST(Evaluation, SnapshotsAndStoredAnswers)
{
    // Trimming covers the ideographic space, and an empty blank keeps its place so that later
    // answers stay with their rules. The flag chooses between the blanks and the single text; a
    // single text of spaces gives no values at all.
    EXPECT_EQ(blank_answer_values({" a ", "", "\u3000b"}, true, "ignored"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(blank_answer_values({}, false, "  single "), (std::vector<std::string>{"single"}));
    EXPECT_TRUE(blank_answer_values({}, false, "   ").empty());
    // Each blank takes one line, so the empty second blank survives as an empty line. Restoring
    // pads with empty texts or cuts off lines to reach the requested number of blanks.
    EXPECT_EQ(stored_blank_answer({" a", "", "c "}), "a\n\nc");
    EXPECT_EQ(restore_blank_answers("a\n\nc", 5), (std::vector<std::string>{"a", "", "c", "", ""}));
    EXPECT_EQ(restore_blank_answers("a\nb\nc", 2), (std::vector<std::string>{"a", "b"}));
}

TEST(Evaluation, LearningRecordKeepsTheWholeSnapshot)
{
    ScoringStart start;
    start.context.question = base::Value::map();
    // The "b" stands in the third place, but the second rule expects it, so only the first rule
    // earns its 2 of 4 points. The recorded answer still holds all four texts, including the one
    // beyond the rules.
    start.snapshot = {"a", "", "b", "beyond"};
    const std::vector<NetworkScoringRule> rules = {fixed("a", Points::whole(2)), fixed("b", Points::whole(2))};
    const NetworkScoringResult result = evaluate_rules(rules, start.snapshot);
    const services::PracticeRecord record = score_learning_record(start, result);
    EXPECT_EQ(record.answer, "a |  | b | beyond");
    EXPECT_EQ(record.correct, false);
    EXPECT_EQ(record.score, 2.0);
    EXPECT_EQ(record.max_score, 4.0);
    EXPECT_EQ(record.event_type, "score");
    ASSERT_TRUE(record.question);
}

TEST(Evaluation, QuestionInfoAndDispatch)
{
    base::Map question;
    question.set("number", 7);
    question.set("category", "DHCP协议");
    EXPECT_EQ(question_info_text(base::Value::map(question), "综合题"), "第7题 DHCP协议");
    // A question without number and category is shown as question 1 with the page title in place
    // of the category.
    EXPECT_EQ(question_info_text(base::Value::map(), "应用题"), "第1题 应用题");
    const std::vector<NetworkScoringRule> rules = {fixed("a", Points::whole(2))};
    // Threaded scoring needs both one of these two page titles and at least one rule; the last two
    // checks remove one condition each.
    EXPECT_TRUE(uses_threaded_scoring("综合题", rules));
    EXPECT_TRUE(uses_threaded_scoring("应用题", rules));
    EXPECT_FALSE(uses_threaded_scoring("选择题", rules));
    EXPECT_FALSE(uses_threaded_scoring("综合题", {}));
}

} // namespace
} // namespace zedo::network
