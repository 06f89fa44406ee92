#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/json.h"
#include "network/dhcp_questions.h"
#include "network/question_texts.h"
#include "support/temp_dir.h"

namespace zedo::network {
namespace {

// The demo's texts load, and each of its figures makes the five blanks of its question's rules.
TEST(NetworkQuestionTexts, DemoTextsLoadWithFiveBlanksPerFigure)
{
    const NetworkQuestionTexts texts = NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO);
    const struct {
        int number;
        const char* layout;
    } figures[] = {{1, ""},
                   {2, DHCP_PING_RENEW},
                   {3, DHCP_CAPTURE_IPCONFIG},
                   {4, DHCP_IPCONFIG_CAPTURE},
                   {5, DHCP_ACK_QUESTIONS},
                   {6, DHCP_RELEASE_RENEW_CAPTURE},
                   {9, DHCP_RENEW_SINGLE_PACKET},
                   {21, DHCP_CAPTURE_IPCONFIG}};
    for (const auto& figure : figures) {
        const DhcpTexts* dhcp = texts.dhcp(figure.number);
        ASSERT_NE(dhcp, nullptr) << figure.number;
        EXPECT_EQ(dhcp_figure_blank_count(figure.layout, *dhcp), 5) << figure.number;
    }
    EXPECT_EQ(texts.dhcp(1)->packet_lines[1].kind, FigureLine::Kind::BlankPair);
    EXPECT_EQ(texts.dhcp(5)->question_lines.size(), 4U);
    // Questions 22 to 36 are pictures, not texts.
    EXPECT_EQ(texts.dhcp(22), nullptr);
    ASSERT_NE(texts.network_management(1), nullptr);
    EXPECT_EQ(texts.network_management(1)->size(), 4U);
    ASSERT_NE(texts.network_management(28), nullptr);
    EXPECT_EQ(question_line_blanks(texts.network_management(28)->front()), 3);
    ASSERT_NE(texts.application(4), nullptr);
    EXPECT_EQ(texts.application(4)->back().kind, ApplicationItem::Kind::SubnetTable);
    ASSERT_NE(texts.application(6), nullptr);
    ASSERT_NE(texts.router(23), nullptr);
    EXPECT_EQ(texts.router(23)->blocks.size(), 23U);
    EXPECT_FALSE(texts.router(23)->intro.empty());

    zedo::testing::TempDir empty;
    EXPECT_EQ(NetworkQuestionTexts::load_from_content_root(empty.path()).dhcp(1), nullptr);
}

// A file that would put a blank where no rule scores it, or that is malformed, is refused as a whole.
TEST(NetworkQuestionTexts, RefusesFiguresThatDoNotMatchTheirRules)
{
    const char* four_blanks = R"(["blank", "a", ""], ["blank", "b", ""], ["blank", "c", ""], ["blank", "d", ""])";
    const struct {
        std::string table;
        const char* fault;
    } cases[] = {
        // Question 2 with four blanks instead of five.
        {std::string(R"({"dhcp": {"2": {"packet_lines": [)") + four_blanks + "]}}}", "实有 4 个"},
        {R"({"dhcp": {"22": {}}})", "题号应为 1 到 21"},
        {R"({"dhcp": {"02": {}}})", "题号应为 1 到 21"},
        {R"({"switch": {}})", "未知的分区 switch"},
        {R"({"dhcp": {"2": {"packet": []}}})", "未知的键 packet"},
        {R"({"dhcp": {"2": {"packet_lines": [["blank", "a"]]}}})", "行应为"},
        {R"({"dhcp": {"2": {"summary_rows": [[1]]}}})", "单元格应为"},
        {R"({"dhcp": {"5": {"question_lines": [["a"]]}}})", "每行应为"},
        {R"([])", "应为对象"},
        // Network-management question 2 holds its blanks 2 and 3 on its two lines.
        {R"({"network_management": {"2": {"question_lines": [["a", "b", "c"], ["d", "e", "f"]]}}})",
         "各行的空数应为 2、3"},
        {R"({"network_management": {"2": {"question_lines": [[]]}}})", "每行至少一段文字"},
        {R"({"network_management": {"37": {}}})", "题号应为 1 到 36"},
        // Application question 2 has six blanks after its route table; the subnet table is number 4's alone.
        {R"({"application": {"2": {"items": [["a", null, "b"]]}}})", "应有 6 个空，实有 1 个"},
        {R"({"application": {"2": {"items": ["subnet_table"]}}})", "只有第4题有子网表"},
        {R"({"application": {"2": {"items": [["a", 3]]}}})", "一行只能含文字和 null"},
        // Router question 8's listing has eight lines.
        {R"({"router": {"8": {"blocks": ["a"]}}})", "应有 8 行，实有 1 行"},
        {R"({"router": {"8": {"blocks": ["a", "b", "c", "d", "e", "f", "g", ["blank", "h", ""]]}}})",
         "应有 5 个空，实有 1 个"},
        {R"({"router": {"8": {"blocks": ["a", "b", "c", "d", "e", "f", "g", ["blank_pair", "h", "i", ""]]}}})",
         "只能有一个空"},
    };
    for (const auto& item : cases) {
        try {
            NetworkQuestionTexts::from_value(base::json::parse(item.table));
            ADD_FAILURE() << item.table;
        } catch (const base::ValueError& error) {
            EXPECT_NE(std::string(error.what()).find(item.fault), std::string::npos) << error.what();
        }
    }
    // Question 5: four sub-questions hold five blanks; a blank in its summary table would be a sixth.
    const char* ack = R"({"dhcp": {"5": {"summary_rows": [["1", null]],
        "question_lines": [["a", "b"], ["c", "d"], ["e", "f"], ["g", "h"]]}}})";
    EXPECT_THROW(NetworkQuestionTexts::from_value(base::json::parse(ack)), base::ValueError);
}

} // namespace
} // namespace zedo::network
