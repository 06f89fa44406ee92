/*
 * Checks the built-in question catalogue and the way loaded bank records replace it. Category
 * lists, generated question sets, session lists, ids and titles are compared with literal values.
 * Some tests take exam_session_list itself as the expected value, and a separate test compares
 * that function with literal lists, so a wrong list shows up there first. The tests share just two
 * page constants and two small helpers and keep no state between them, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "network/catalog.h"

namespace zedo::network {
namespace {

// The page title selects the mode: this one yields four categories, the one below a single
// category named after the page itself.
const CatalogPage COMPREHENSIVE{"综合题", "35", ""};
const CatalogPage APPLICATION{"应用题", "35", ""};

// Turns a list value into plain ints so that it can be compared with a vector literal. Callers
// dereference the result of get() first, so the key has to exist in the question.
std::vector<int> ints(const base::Value& list)
{
    std::vector<int> numbers;
    for (const base::Value& item : list.items()) {
        numbers.push_back(static_cast<int>(item.as_int64()));
    }
    return numbers;
}

// Both ends are included: range_down(63, 60) gives 63, 62, 61, 60. A high below low gives an empty
// vector.
std::vector<int> range_down(int high, int low)
{
    std::vector<int> numbers;
    for (int n = high; n >= low; --n) {
        numbers.push_back(n);
    }
    return numbers;
}

TEST(Catalog, CategoriesOfBothModes)
{
    // An empty list here and a null value further down both count as having no bank records, so
    // the built-in categories come back.
    const std::vector<KnowledgePoint> four = build_knowledge_points(COMPREHENSIVE, base::Value::list());
    ASSERT_EQ(four.size(), 4U);
    EXPECT_EQ(four[0].name, "IP地址规划设计技术");
    EXPECT_EQ(four[3].name, "网络管理技术");
    EXPECT_EQ(four[3].count, 36);

    const std::vector<KnowledgePoint> single = build_knowledge_points(APPLICATION, base::Value());
    ASSERT_EQ(single.size(), 1U);
    EXPECT_EQ(single[0].name, "应用题");
    EXPECT_EQ(single[0].count, 36);

    // Names are trimmed before they are grouped, so the first and fourth records merge into one
    // point with count 2. The empty name and the record without the key both fall back to the page
    // title, which also gives 2. Groups keep the order of first appearance, not of size or name.
    const base::Value records = base::json::parse(
        R"([{"knowledge_point": " 路由 "}, {"knowledge_point": ""}, {}, {"knowledge_point": "路由"}, {"knowledge_point": "交换"}])");
    const std::vector<KnowledgePoint> points = build_knowledge_points(APPLICATION, records);
    ASSERT_EQ(points.size(), 3U);
    EXPECT_EQ(points[0].name, "路由");
    EXPECT_EQ(points[0].count, 2);
    EXPECT_EQ(points[1].name, "应用题");
    EXPECT_EQ(points[1].count, 2);
    EXPECT_EQ(points[2].name, "交换");
}

TEST(Catalog, BuiltInQuestionsPerCategory)
{
    struct Case {
        CatalogPage page;
        const char* category;
        int number;
        int score;
        int internal_id;
        const char* image;
        std::vector<int> sessions;
    };
    // The score depends on the category, not on the number. Application question 12 expects
    // session list 10, so application numbers do not map straight onto list numbers.
    const Case cases[] = {
        {COMPREHENSIVE, "IP地址规划设计技术", 1, 5, 9861, "", exam_session_list(1)},
        {COMPREHENSIVE, "路由器及其配置", 1, 15, 4901, "assets/router_config/q1_topology.png", exam_session_list(1)},
        {COMPREHENSIVE, "DHCP协议", 36, 10, 35457, "", {77}},
        {COMPREHENSIVE, "网络管理技术", 9, 10, 5321, "assets/network_management/q9_sniffer.png", exam_session_list(1)},
        {APPLICATION, "应用题", 12, 20, 11537, "assets/network_application/q12_topology.png", exam_session_list(10)},
        {APPLICATION, "应用题", 31, 20, 30802, "assets/network_application/q31_topology.png", {75, 73, 72, 71, 70}},
    };
    for (const Case& c : cases) {
        const std::vector<base::Value> questions = build_placeholder_questions(c.page, c.category);
        ASSERT_EQ(questions.size(), 36U);
        // Questions are numbered from 1 while the vector starts at 0, so question 36 sits at index
        // 35. The size assertion above keeps this access in bounds.
        const base::Value& q = questions[static_cast<std::size_t>(c.number - 1)];
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.number));
        EXPECT_EQ(q.get("number")->as_int64(), c.number);
        EXPECT_EQ(q.get("score")->as_int64(), c.score);
        EXPECT_EQ(q.get("internal_id")->as_int64(), c.internal_id);
        EXPECT_EQ(q.get("question_image")->as_text(), c.image);
        EXPECT_EQ(ints(*q.get("exam_sessions")), c.sessions);
        EXPECT_EQ(q.get("category")->as_text(), c.category);
        EXPECT_EQ(q.get("type")->as_text(), c.page.page_title);
        EXPECT_EQ(q.get("analysis")->as_text(), "填空题评分逻辑待接入。");
        EXPECT_EQ(q.get("correct")->as_text(), "");
    }
}

TEST(Catalog, SessionListsExpandTheirRanges)
{
    // Six single sessions, then 63 down to 60 and 58 down to 45, give 6 + 4 + 14 = 24 entries. The
    // comparison includes order, so the list has to run from the newest number down.
    std::vector<int> first = {76, 74, 71, 70, 67, 66};
    for (int n : range_down(63, 60))
        first.push_back(n);
    for (int n : range_down(58, 45))
        first.push_back(n);
    EXPECT_EQ(exam_session_list(1), first);
    EXPECT_EQ(exam_session_list(30), (std::vector<int>{75, 73, 72, 71, 70}));
    EXPECT_EQ(exam_session_list(35), (std::vector<int>{77}));
    // A number without sessions gives an empty list, not an error.
    EXPECT_TRUE(exam_session_list(36).empty());
    // The same number 3 leads to list 3 on one page and to list 1 on the other. Number 40 lies
    // beyond the 36 questions and falls back to list 1, while the router lookup falls back to
    // session 77 for number 0.
    EXPECT_EQ(placeholder_exam_sessions(3, "综合题"), exam_session_list(3));
    EXPECT_EQ(placeholder_exam_sessions(3, "应用题"), exam_session_list(1));
    EXPECT_EQ(placeholder_exam_sessions(40, "综合题"), exam_session_list(1));
    EXPECT_EQ(router_placeholder_exam_sessions(0), (std::vector<int>{77}));
    // Ids keep counting past question 36 instead of failing: 9860 + 40 = 9900 and 4900 + 37 =
    // 4937, in step with 9861 and 4901 for question 1.
    EXPECT_EQ(placeholder_internal_id(40), 9900);
    EXPECT_EQ(router_placeholder_internal_id(37), 4937);
}

TEST(Catalog, TitlesByNumber)
{
    EXPECT_EQ(network_management_title(0), "请根据网络管理技术相关截图，分析图中信息并补全空白处的内容。");
    // Numbers on either side of 1 to 36 share one general title.
    EXPECT_EQ(network_management_title(37), network_management_title(0));
    EXPECT_EQ(network_management_title(24),
              "下图是校园网某台主机使用浏览器访问某个网站时用wireshark捕获的部分数据包。");
    EXPECT_EQ(network_management_title(10),
              "下图是校园网某台windows主机在命令行模式执行某个命令时用sniffer捕获的数据包。");
    // This title and the one for 33 differ only in the closing full stop, so the texts must be
    // kept exactly as they are.
    EXPECT_EQ(application_title(25), "请根据下图所示网络结构回答下列问题");
    EXPECT_EQ(application_title(33), "请根据下图所示网络结构回答下列问题。");
    EXPECT_EQ(dhcp_protocol_title(40), "请根据DHCP协议报文分析结果，补充图中空白处的信息。");
    EXPECT_NE(router_config_title(7).find("Cisco 3524"), std::string::npos);
    const std::vector<base::Value> ip = build_placeholder_questions(COMPREHENSIVE, "IP地址规划设计技术");
    EXPECT_EQ(ip[20].get("title")->as_text(), "计算并填写下表");
}

TEST(Catalog, BankRecordsReplaceTheCatalogue)
{
    const base::Value records = base::json::parse(R"([
        {"knowledge_point": "应用题", "internal_id": "A-1", "title": "t1", "correct_answers": [" a ", "", "b", " c"]},
        {"knowledge_point": "其他"},
        {"knowledge_point": "应用题", "correct": "  x  ", "score": 20, "exam_sessions": [76, 75]},
        {"knowledge_point": "应用题"}
    ])");
    // The record of the other category is filtered out and the rest are numbered afresh, so the
    // third record in the JSON becomes question 2.
    const std::vector<base::Value> questions = questions_for_category(APPLICATION, "应用题", records);
    ASSERT_EQ(questions.size(), 3U);
    EXPECT_EQ(questions[0].get("internal_id")->as_text(), "A-1");
    // Without a ready text in "correct", the answer list is trimmed, stripped of empty items and
    // joined with a full-width semicolon.
    EXPECT_EQ(questions[0].get("correct")->as_text(), "a；b；c");
    // A record that names no sessions gets session 77, and one without a score is worth 1 point.
    EXPECT_EQ(ints(*questions[0].get("exam_sessions")), (std::vector<int>{77}));
    EXPECT_EQ(questions[0].get("score")->as_int64(), 1);
    EXPECT_EQ(questions[0].get("analysis")->as_text(), "");
    EXPECT_EQ(questions[1].get("number")->as_int64(), 2);
    EXPECT_EQ(questions[1].get("correct")->as_text(), "x");
    EXPECT_EQ(ints(*questions[1].get("exam_sessions")), (std::vector<int>{76, 75}));
    // A record without an id gets a generated integer, while the first question keeps its text id,
    // so code reading this field has to handle both kinds.
    EXPECT_EQ(questions[2].get("internal_id")->as_int64(), 8802);
    // When no record matches the category, the built-in set is returned instead of an empty list.
    EXPECT_EQ(questions_for_category(APPLICATION, "无此类", records).size(), 36U);
}

} // namespace
} // namespace zedo::network
