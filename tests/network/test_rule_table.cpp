/*
 * Checks how a table of scoring rules is read, which rules a question gets, and how answers earn
 * points under them. A JSON value or a content root becomes a NetworkRuleContent; the lookup picks
 * written, generated or computed rules from it by page, subject, category, image and number;
 * evaluation then pairs answers with rules by position. Small tables built in memory cover the
 * lookup order and the refusal of malformed content. The last two tests run the whole path on the
 * demo content and compare it with the question catalogue and the question texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <limits>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "network/catalog.h"
#include "network/evaluation.h"
#include "network/ip_planning.h"
#include "network/question_texts.h"
#include "network/rule_descriptor.h"
#include "network/rule_fixtures.h"
#include "network/rule_table.h"
#include "base/record_text.h"
#include "support/temp_dir.h"

namespace zedo::network {
namespace {

using testing::descriptor;
using testing::synthetic_table;

// Builds the record fields that the lookup reads. The number is a Value and not an int so that
// tests can also pass text, a floating-point number or null.
base::Value question(const char* category, base::Value number, const char* image = "")
{
    base::Map map;
    map.set("category", category);
    map.set("number", std::move(number));
    map.set("question_image", image);
    return base::Value::map(std::move(map));
}

// Adds up maximum() rather than score, so a graded rule counts with its best grade. An empty list
// gives zero points.
Points total_of(const std::vector<NetworkScoringRule>& rules)
{
    Points total;
    for (const NetworkScoringRule& rule : rules) {
        total += rule.maximum();
    }
    return total;
}

// Which rules apply where: the first matching step of the lookup decides, and missing numbers get none.
TEST(RuleTable, LookupOrderPicksTheFamily)
{
    const NetworkRuleContent content = NetworkRuleContent::from_value(synthetic_table(3));
    const char* router_image = "assets/router_config/q24_topology.png";
    struct Case {
        const char* name;
        RuleQuestionContext context;
        int number;
        std::size_t count;
        const char* first_standard; // empty: no rules
    };
    // Pairs of rows differ in one input to show what decides. Number 24 with a router image gets
    // the generated 3-point rules, but without it the IP-planning ones. DHCP number 4 has no
    // written rules and gets none at all, rather than falling through to IP planning as the router
    // question does.
    const Case cases[] = {
        {"application mode ignores the category",
         {"应用题", "35", question("DHCP协议", 6)},
         6,
         17,
         "填“192.0.2.0/30”得2分"},
        {"application page of another subject is not application mode",
         {"应用题", "26", question("x", 1)},
         1,
         5,
         "填“A”，或填“A类”，或填“A类地址”得1分"},
        {"network management", {"综合题", "35", question("网络管理技术", 3)}, 3, 5, "填“nm-3-1”"},
        {"dhcp", {"综合题", "35", question("DHCP协议", 3)}, 3, 5, "填“dhcp-3-1”"},
        {"dhcp without content has no rules", {"综合题", "35", question("DHCP协议", 4)}, 4, 0, ""},
        {"router by category", {"综合题", "35", question("路由器及其配置", 15)}, 15, 5, "填“router-15-1”"},
        {"router 16-20 by image",
         {"综合题", "35", question("路由器及其配置", 17, router_image)},
         17,
         5,
         "填“router-17-1”"},
        {"router 21-36 generated",
         {"综合题", "35", question("路由器及其配置", 24, router_image)},
         24,
         5,
         "填 “gen-24-1” 得3分"},
        {"router category without router image falls to IP planning",
         {"综合题", "35", question("路由器及其配置", 24)},
         24,
         5,
         "填“C”，或填“C类”，或填“C类地址”得1分"},
        {"ip planning",
         {"综合题", "35", question("IP地址规划设计技术", 1)},
         1,
         5,
         "填“A”，或填“A类”，或填“A类地址”得1分"},
        {"number 0", {"综合题", "35", question("IP地址规划设计技术", 0)}, 0, 0, ""},
        {"number 37", {"应用题", "35", question("应用题", 37)}, 37, 0, ""},
    };
    for (const Case& c : cases) {
        const std::vector<NetworkScoringRule> rules = comprehensive_scoring_rules(content, c.context, c.number);
        // The count is checked first because front() on an empty list is undefined; rows that
        // expect no rules skip it as well.
        ASSERT_EQ(rules.size(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(rules.front().standard, c.first_standard) << c.name;
        }
    }
}

TEST(RuleTable, GeneratedRouterRulesCompareCommandFormsOfBothSides)
{
    base::Value table = base::Value::map();
    base::Map answers;
    answers.set("23", testing::texts({"10000000", "sdh", "172.16.65.1 255.255.255.255", "176.10.23.0 0.0.0.127",
                                      "0.0.0.0 0.0.0.0 202.192.78.2"}));
    // The five texts under number 23 turn into five rules of 3 points, which gives the total of 15
    // below. Each standard quotes its text unchanged, even though matching works on a normalised
    // form.
    table.as_map().set("router_config_answers", base::Value::map(std::move(answers)));
    const std::vector<NetworkScoringRule> rules = generated_router_rules(NetworkRuleContent::from_value(table), 23);
    ASSERT_EQ(rules.size(), 5U);
    EXPECT_EQ(rules[4].standard, "填 “0.0.0.0 0.0.0.0 202.192.78.2” 得3分");
    // Letter case is ignored, and in the next line a leading space and repeated inner spaces are
    // too. The third check shows that normalising does not loosen the content: an address without
    // its mask fails.
    EXPECT_TRUE(rules[1].matched("SDH", {}));
    EXPECT_TRUE(rules[4].matched(" 0.0.0.0   0.0.0.0 202.192.78.2", {}));
    EXPECT_FALSE(rules[2].matched("172.16.65.1", {}));
    EXPECT_EQ(total_of(rules), Points::whole(15));
}

TEST(RuleTable, HalfPointApplicationQuestionTotalsTwenty)
{
    const NetworkRuleContent content = NetworkRuleContent::from_value(synthetic_table(1));
    const std::vector<NetworkScoringRule> rules = content.written_rules(RuleFamily::Application, 6);
    ASSERT_EQ(rules.size(), 17U);
    // The two text forms differ on a total that includes half points: plain_text keeps the
    // decimal, g_text drops it when the value is whole.
    EXPECT_EQ(total_of(rules).plain_text(), "20.0");
    EXPECT_EQ(total_of(rules).g_text(), "20");
    EXPECT_EQ(rules[16].score.plain_text(), "0.5");
}

// Computed IP-planning rules, checked against values worked out by hand.
TEST(RuleTable, IpPlanningRulesFollowTheAddressTable)
{
    struct Case {
        int number;
        std::vector<std::string> answers; // one passing answer per blank
    };
    const Case cases[] = {
        {1, {"A类地址", "125.144.0.0", "125.159.255.255", "255.255.255.255", "125.144.0.1"}},
        {3, {"b", "137.191.16.0", "137.191.31.255", "0.0.9.7", "137.191.31.254"}},
        {5, {"0.1.131.9", "117.144.0.0", "117.159.255.255", "117.144.0.1", "117.159.255.254"}},
        {7, {"62.151.13.17", "/11", "A类", "62.128.0.0", "62.159.255.255"}},
        {23, {"202.143.14.23", "255.240.0.0", "C", "202.128.0.0", "202.143.255.255"}},
        {34, {"a", "101.144.0.0", "101.159.255.255", "255.255.255.255", "101.159.255.254"}},
    };
    for (const Case& c : cases) {
        const std::vector<NetworkScoringRule> rules = ip_planning_rules(c.number);
        ASSERT_EQ(rules.size(), 5U) << c.number;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_TRUE(rules[i].matched(c.answers[i], {})) << c.number << " blank " << i + 1;
            // A blank left empty must not match, whichever kind of rule stands behind it.
            EXPECT_FALSE(rules[i].matched("", {})) << c.number << " blank " << i + 1;
            EXPECT_EQ(rules[i].score, Points::whole(1));
        }
    }
    // The mask blank of question 7 takes either notation, as the table above already passed /11
    // for the same blank.
    EXPECT_TRUE(ip_planning_rules(7)[1].matched("255.224.0.0", {}));
    EXPECT_EQ(ip_planning_rules(7)[1].kind, "ip_in");
    // A number past the last question gives an empty list and not an exception.
    EXPECT_TRUE(ip_planning_rules(37).empty());
}

TEST(RuleTable, IpTablePlanLayoutsAndDefaults)
{
    const std::vector<IpTableRow> seven = comprehensive_table_spec(7, "综合题");
    ASSERT_EQ(seven.size(), 7U);
    EXPECT_EQ(seven[0].label, ROW_IP);
    // A row without a value is one the student fills in; rows with a value are printed as given.
    EXPECT_FALSE(seven[0].value);
    EXPECT_EQ(seven[5].value, "0.23.13.17");
    EXPECT_EQ(seven[6].label, "子网内的最后一个可用\nIP地址");
    EXPECT_EQ(seven[6].value, "62.159.255.254");
    // Numbers outside 1 to 36 fall back to the table of question 1. The same happens below for a
    // valid number on another page title.
    for (int number : {0, 1, 37}) {
        const std::vector<IpTableRow> rows = comprehensive_table_spec(number, "综合题");
        EXPECT_EQ(rows[0].value, "125.151.28.63") << number;
        EXPECT_EQ(rows[5].label, ROW_LIMITED) << number;
    }
    EXPECT_EQ(comprehensive_table_spec(7, "应用题")[0].value, "125.151.28.63");
    for (int number = 1; number <= 36; ++number) {
        std::size_t blanks = 0;
        for (const IpTableRow& row : comprehensive_table_spec(number, "综合题")) {
            // Five open rows per question are needed because the five computed rules are matched
            // to them by position; one more or fewer would leave a blank without a rule or a rule
            // without a blank.
            blanks += row.value ? 0 : 1;
        }
        EXPECT_EQ(blanks, 5U) << number;
    }
}

TEST(RuleTable, QuestionNumberConversion)
{
    // Integers, numeric text and whole floating-point numbers convert. Text that is no number,
    // null and a missing field all give 0, a number for which the lookup returns no rules.
    EXPECT_EQ(question_number(question("x", 12)), 12);
    EXPECT_EQ(question_number(question("x", "7")), 7);
    EXPECT_EQ(question_number(question("x", 3.0)), 3);
    EXPECT_EQ(question_number(question("x", "abc")), 0);
    EXPECT_EQ(question_number(question("x", base::Value())), 0);
    EXPECT_EQ(question_number(base::Value::map()), 0);
}

// A table is refused as a whole with a message that names the question and the rule.
TEST(RuleTable, FaultyContentIsRefusedWithItsPlace)
{
    // Nests the rules as family, then number, then list. The number is passed as text because it
    // is an object key, which makes forms such as 01 possible.
    const auto table_with = [](const char* family, const char* number, base::Value rules) {
        base::Map section;
        section.set(number, std::move(rules));
        base::Map table;
        table.set(family, base::Value::map(std::move(section)));
        return base::Value::map(std::move(table));
    };
    base::Value four = testing::five_rules("x", 1);
    four.items().pop_back();
    base::Value wrong_points = testing::five_rules("x", 1, 3);
    base::Value unknown = testing::five_rules("x", 1);
    // Index 2 is the third rule, and the messages count from one, so the refusal has to say 第3条.
    // The erased field below sits at index 1 and is reported as 第2条.
    unknown.items()[2].as_map().set("kind", "regex");
    base::Value missing = testing::five_rules("x", 1);
    missing.items()[1].as_map().erase(base::Value("expected"));
    struct Case {
        base::Value table;
        const char* message_part;
    };
    // Allowed scores depend on the family: 3 is refused for dhcp and 2 for router. Router numbers
    // are split between two sections, so 21 is refused among the written rules and 20 among the
    // generated answers. The key 01 is refused although it reads as 1.
    const Case cases[] = {
        {table_with("dhcp", "1", four), "应有5条"},
        {table_with("dhcp", "1", wrong_points), "分值 3 不属于本类题目"},
        {table_with("router", "1", testing::five_rules("x", 1, 2)), "分值 2 不属于本类题目"},
        {table_with("network_management", "2", unknown), "第3条：未知的评分规则类型：regex"},
        {table_with("dhcp", "1", missing), "第2条：评分规则缺少字段 expected"},
        {table_with("dhcp", "37", testing::five_rules("x", 1)), "题号无效 37"},
        {table_with("dhcp", "01", testing::five_rules("x", 1)), "题号无效 01"},
        {table_with("router", "21", testing::five_rules("x", 1, 3)), "题号无效 21"},
        {table_with("router_config_answers", "23", testing::texts({"a"})), "应有5个文本"},
        {table_with("routers", "1", testing::five_rules("x", 1, 3)), "未知部分：routers"},
        {table_with("router_config_answers", "20", testing::texts({"a", "b", "c", "d", "e"})), "只用于第21至36题"},
    };
    for (const Case& c : cases) {
        // Being accepted is a failure, and so is a different exception type, which this handler
        // lets through to the test framework. The message must contain the expected part, so a
        // refusal for another reason does not pass.
        try {
            NetworkRuleContent::from_value(c.table);
            ADD_FAILURE() << "accepted: " << c.message_part;
        } catch (const base::ValueError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
        }
    }
}

TEST(RuleTable, GradedRulesAndTheVlanPairFromDescriptors)
{
    base::Value rules = testing::five_rules("x", 4);
    // The graded rule replaces the second of the five instead of being added, because a question
    // of this family needs its exact number of rules.
    rules.items()[1] = descriptor({{"kind", "graded"},
                                   {"full", testing::texts({"seq=3176842225"})},
                                   {"partial", testing::texts({"3176842225"})},
                                   {"max_score", 2},
                                   {"partial_score", 1},
                                   {"standard", "填“SEQ=3176842225”得2分\n填“3176842225”得1分"}});
    base::Map section;
    section.set("4", rules);
    base::Map table;
    table.set("network_management", base::Value::map(std::move(section)));
    const NetworkRuleContent content = NetworkRuleContent::from_value(base::Value::map(std::move(table)));
    const NetworkScoringRule graded = content.written_rules(RuleFamily::NetworkManagement, 4)[1];
    EXPECT_TRUE(graded.graded());
    EXPECT_EQ(graded.maximum(), Points::whole(2));
    // The partial answer earns 1 of the 2 points, which is why a graded rule is asked through its
    // grader and not through a yes-or-no match.
    EXPECT_EQ(graded.grader("3176842225"), Points::whole(1));

    // other_position counts from zero in the full answer list. Position 2 holds 222 5/8 in the
    // first call, which differs from the answer given, and 130 5/2 in the second, where repeating
    // the same pair is refused.
    const NetworkScoringRule pair = rule_from_descriptor(
        descriptor({{"kind", "vlan_pair"}, {"other_position", 2}, {"score", 3}, {"standard", "s"}}));
    EXPECT_TRUE(pair.matched("130 5/2", {"", "130 5/2", "222 5/8"}));
    EXPECT_FALSE(pair.matched("130 5/2", {"", "130 5/2", "130 5/2"}));
}

TEST(RuleTable, FilesLoadStrictlyAndAMissingFileGivesNoRules)
{
    zedo::testing::TempDir dir;
    // This has to run before the file is written into the same folder. A missing file is a valid
    // state without rules, whereas a file that exists but repeats a key throws.
    EXPECT_FALSE(NetworkRuleContent::load_from_content_root(dir.path()).has_written_rules(RuleFamily::Dhcp, 1));
    std::ofstream(dir.path() / RULE_CONTENT_FILE) << R"({"dhcp": {}, "dhcp": {}})";
    EXPECT_THROW(NetworkRuleContent::load_from_content_root(dir.path()), base::ValueError);

    // load takes the path of the file itself; load_from_content_root takes the folder and finds
    // the file in it.
    const NetworkRuleContent fixture = NetworkRuleContent::load(ZEDO_NETWORK_FIXTURES "/network_scoring_rules.json");
    EXPECT_TRUE(fixture.has_written_rules(RuleFamily::Application, 1));
    const NetworkRuleContent demo = NetworkRuleContent::load_from_content_root(ZEDO_CONTENT_DEMO);
    EXPECT_NE(demo.router_config_answers(23), nullptr);
}

TEST(RuleTable, ScoresBeyondTheCountOfHalvesAreRefused)
{
    // A whole score whose count of halves does not fit 64 bits once overflowed while it was doubled.
    const base::Value huge =
        base::json::parse(base::read_file_limited(ZEDO_NETWORK_FIXTURES "/points_overflow.json", 64));
    // Everything but the score is valid in this descriptor, so an exception can be traced to the
    // score alone.
    const auto rule_scoring = [](base::Value score) {
        return rule_from_descriptor(
            descriptor({{"kind", "command_equals"}, {"score", std::move(score)}, {"expected", "a"}, {"standard", "a"}}));
    };
    // Points are stored as a count of halves, so the largest whole score is half the 64-bit
    // maximum, rounded down. The maximum is odd: 4611686018427387903 doubled is
    // 9223372036854775806, one below it.
    const base::Value largest(std::numeric_limits<std::int64_t>::max() / 2);
    EXPECT_EQ(rule_scoring(largest).score.half_count(), std::numeric_limits<std::int64_t>::max() - 1);
    // The second value is the smallest whole score that no longer fits: 4611686018427387904
    // doubled is one more than the 64-bit maximum.
    for (const base::Value& score : {huge, base::Value(std::numeric_limits<std::int64_t>::max() / 2 + 1)}) {
        try {
            rule_scoring(score);
            ADD_FAILURE() << "accepted " << base::json::dumps_canonical(score);
        } catch (const base::ValueError& error) {
            EXPECT_NE(std::string(error.what()).find("规则分值无效"), std::string::npos) << error.what();
        }
    }
}

// The demo carries the texts of some questions of every family; each of them is rule-scored from the demo table,
// the answers its texts lead to earn the question's full score and answers that miss every blank earn nothing.
TEST(RuleTable, DemoTableScoresEveryQuestionWhoseTextsTheDemoShows)
{
    struct Case {
        const char* page_title;
        const char* category;
        int number;
        std::vector<std::string> right;
        std::vector<std::string> wrong;
    };
    const std::vector<Case> cases = {
        {"综合题", "DHCP协议", 1, {"DISCOVER", "Offer", "255.255.255.255", "0.0.0.0", "0.0.0.0"},
         {"offer", "discover", "10.20.30.1", "1.1.1.1", "255.255.255.255"}},
        {"综合题", "DHCP协议", 2, {"request", "10.20.30.254", "255.255.255.255", "DHCP ACK", "10.20.30.8"},
         {"discover", "10.20.30.1", "10.20.30.8", "offer", "0.0.0.0"}},
        {"综合题", "DHCP协议", 5, {"172.16.5.40", "172.16.5.3", "172.16.5.1", "0a-1b-2c-3d-4e-5f", "172.16.5.2"},
         {"172.16.5.2", "172.16.5.1", "172.16.5.3", "0A1B2C3D4E50", "172.16.5.40"}},
        {"综合题", "网络管理技术", 1, {"http://www.example.edu.cn", "192.168.20.15", "SYN", "HTTP", "192.168.20.2"},
         {"www.example.com", "192.168.20.2", "ack", "ftp", "192.168.20.15"}},
        {"应用题", "应用题", 2,
         {"10.10.1.128/30", "10.10.1.132/30", "10.10.32.0/22", "10.10.64.0/24", "10.10.16.0/22", "10.10.65.0/24", "11",
          "入侵防护系统", "/26", "255.255.255.224", "10.10.35.190", "10.10.35.225"},
         {"10.10.1.132/30", "10.10.1.128/30", "10.10.64.0/24", "10.10.16.0/22", "10.10.1.0/24", "", "12", "防火墙",
          "/27", "/26", "10.10.35.191", "10.10.35.224"}},
        {"应用题", "应用题", 4,
         {"172.20.1.0/30", "172.20.1.4/30", "172.20.16.0/22", "172.20.64.0/24", "172.20.32.0/22", "172.20.65.0/24",
          "RC", "S0", "255.255.255.128", "/26", "/26", "172.20.8.1-172.20.8.126", "172.20.8.129-172.20.8.190",
          "172.20.8.193-172.20.8.254"},
         {"172.20.1.4/30", "172.20.1.0/30", "172.20.64.0/24", "172.20.16.0/22", "", "", "RA", "s1", "/26", "/25",
          "/24", "172.20.8.0-172.20.8.127", "172.20.8.128-172.20.8.191", "172.20.8.192-172.20.8.255"}},
    };
    const NetworkRuleContent demo = NetworkRuleContent::load_from_content_root(ZEDO_CONTENT_DEMO);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.number));
        const CatalogPage page{c.page_title, "35", ""};
        // The catalogue lists questions in number order from index 0, so question 1 sits at 0;
        // at() throws if the number is beyond the list.
        const base::Value question =
            build_placeholder_questions(page, c.category).at(static_cast<std::size_t>(c.number - 1));
        const std::vector<NetworkScoringRule> rules =
            comprehensive_scoring_rules(demo, {c.page_title, "35", question}, c.number);
        // Answers are paired with rules by position, so an unequal count would make the results
        // below meaningless.
        ASSERT_EQ(rules.size(), c.right.size());
        const NetworkScoringResult right = evaluate_rules(rules, c.right);
        EXPECT_TRUE(right.full_marks());
        EXPECT_EQ(right.earned.plain_text(), base::member_text(question, "score"));
        EXPECT_EQ(evaluate_rules(rules, c.wrong).earned, Points());
    }

    // No question whose texts the demo carries is left to the plain submit.
    const NetworkQuestionTexts texts = NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO);
    // Each comparison works both ways: texts without rules fail, and so do rules without texts.
    for (int number = 1; number <= 36; ++number) {
        SCOPED_TRACE(number);
        // DHCP questions 22 to 36 are pictures: their figure is an image, not texts.
        if (number <= 21) {
            EXPECT_EQ(texts.dhcp(number) != nullptr, demo.has_written_rules(RuleFamily::Dhcp, number));
        }
        EXPECT_EQ(texts.network_management(number) != nullptr,
                  demo.has_written_rules(RuleFamily::NetworkManagement, number));
        EXPECT_EQ(texts.application(number) != nullptr, demo.has_written_rules(RuleFamily::Application, number));
        // Router questions take their rules from two places, so the check changes at 20: written
        // rules up to there, the answer texts for generated rules above.
        EXPECT_EQ(texts.router(number) != nullptr, number <= 20 ? demo.has_written_rules(RuleFamily::Router, number)
                                                                : demo.router_config_answers(number) != nullptr);
    }
}

// Every question of the demo's five categories can be scored: its rules add up to the catalogue's points, an
// empty answer earns nothing, and the figure its layout shows is in the demo root.
TEST(RuleTable, DemoScoresEveryQuestionOfEveryCategory)
{
    const NetworkRuleContent demo = NetworkRuleContent::load_from_content_root(ZEDO_CONTENT_DEMO);
    const NetworkQuestionTexts texts = NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO);
    const std::filesystem::path root = ZEDO_CONTENT_DEMO;
    // The % in a path is replaced by the question number below. IP planning has an empty path
    // because it shows no picture, and so it skips the file check.
    const std::vector<std::tuple<const char*, const char*, std::string>> categories = {
        {"综合题", "IP地址规划设计技术", ""},
        {"综合题", "路由器及其配置", "assets/router_config/q%_topology.png"},
        {"综合题", "DHCP协议", "assets/dhcp_protocol/q%_capture.png"},
        {"综合题", "网络管理技术", "assets/network_management/q%_sniffer.png"},
        {"应用题", "应用题", "assets/network_application/q%_topology.png"},
    };
    for (const auto& [page_title, category, figure] : categories) {
        const CatalogPage page{page_title, "35", ""};
        const std::vector<base::Value> questions = build_placeholder_questions(page, category);
        ASSERT_EQ(questions.size(), 36U) << category;
        for (int number = 1; number <= 36; ++number) {
            SCOPED_TRACE(std::string(category) + " " + std::to_string(number));
            const base::Value& question = questions[static_cast<std::size_t>(number - 1)];
            const std::vector<NetworkScoringRule> rules =
                comprehensive_scoring_rules(demo, {page_title, "35", question}, number);
            // Without this, a question with no rules would still pass the check that an empty
            // answer earns nothing.
            ASSERT_FALSE(rules.empty());
            // g_text is used because a total with half points in it reads 20.0 in plain_text,
            // which would not equal a catalogue score written as 20.
            EXPECT_EQ(total_of(rules).g_text(), base::member_text(question, "score"));
            // An empty answer list is shorter than the rule list; the missing answers count as
            // unanswered blanks.
            EXPECT_EQ(evaluate_rules(rules, {}).earned, Points());
            std::string path = figure;
            if (const std::size_t mark = path.find('%'); mark != std::string::npos)
                path.replace(mark, 1, std::to_string(number));
            // DHCP questions up to 21 are drawn from texts and need no picture file. The category
            // is wrapped in a string so that the text is compared and not the pointer.
            const bool drawn = std::string(category) != "DHCP协议" || number >= 22;
            if (!path.empty() && drawn) {
                EXPECT_TRUE(std::filesystem::is_regular_file(root / path)) << path;
            }
        }
    }
    // The test above also passes when a question lacks both texts and rules. This loop closes that
    // gap by requiring the texts themselves for every number, except DHCP above 21, where there
    // must be none.
    for (int number = 1; number <= 36; ++number) {
        EXPECT_NE(texts.router(number), nullptr) << number;
        EXPECT_NE(texts.network_management(number), nullptr) << number;
        EXPECT_NE(texts.application(number), nullptr) << number;
        EXPECT_EQ(texts.dhcp(number) != nullptr, number <= 21) << number;
    }
}

} // namespace
} // namespace zedo::network
