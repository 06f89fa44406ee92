/*
 * Checks how a page title and a question record become the display plan of one exam question, for
 * the DHCP, network-management, router and application families. The plan builders return an empty
 * optional when the page, category or subject is not theirs. Out-of-range numbers split the
 * families: the router builder answers them with a fallback plan, the others with no plan. The
 * tests share no state, and the router ones work in temporary content roots because the diagram
 * lookup depends on which files exist.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "network/application_questions.h"
#include "network/dhcp_questions.h"
#include "network/network_management_questions.h"
#include "network/router_questions.h"
#include "network/rule_content.h"
#include "network/rule_fixtures.h"
#include "support/temp_dir.h"

namespace zedo::network {
namespace {

using testing::question_record;

TEST(DhcpQuestions, LayoutsAndOptionsByNumber)
{
    struct Case {
        int number;
        const char* layout;
        std::size_t header_count;
    };
    // Number 1 has an empty layout name but still a plan with two headers, while the single-packet
    // layout and the picture questions 22 and 36 have none. Number 21 reuses the layout of number
    // 3.
    const Case cases[] = {{1, "", 2},
                          {2, "dhcp_ping_renew", 4},
                          {3, "dhcp_capture_ipconfig", 5},
                          {4, "dhcp_ipconfig_capture", 5},
                          {5, "dhcp_ack_questions", 5},
                          {6, "dhcp_release_renew_capture", 5},
                          {9, "dhcp_renew_single_packet", 0},
                          {21, "dhcp_capture_ipconfig", 5},
                          {22, "dhcp_image_blanks", 0},
                          {36, "dhcp_image_blanks", 0}};
    for (const Case& c : cases) {
        const std::optional<DhcpPlan> plan = dhcp_protocol_spec("综合题", question_record("DHCP协议", c.number));
        // Ends the test here on an empty optional, so the lines below can read through the plan.
        ASSERT_TRUE(plan) << c.number;
        EXPECT_EQ(plan->layout, c.layout) << c.number;
        EXPECT_EQ(plan->headers.size(), c.header_count) << c.number;
        EXPECT_EQ(plan->blank_count, 5) << c.number;
    }
    const DhcpPlan q5 = *dhcp_protocol_spec("综合题", question_record("DHCP协议", 5));
    // One width per column: the case table expects five headers for number 5, and five widths go
    // with them.
    EXPECT_EQ(q5.column_widths, (std::vector<int>{6, 18, 18, 44, 16}));
    EXPECT_EQ(q5.panel_right_padx, 0);
    EXPECT_TRUE(q5.packet_full_width);
    const DhcpPlan q21 = *dhcp_protocol_spec("综合题", question_record("DHCP协议", 21));
    // A column without a title still counts, so this empty text is one of the five headers
    // expected for number 21.
    EXPECT_EQ(q21.headers.back(), "");
    const DhcpPlan q11 = *dhcp_protocol_spec("综合题", question_record("DHCP协议", 11));
    EXPECT_FALSE(q11.top_box_fill_x);
    EXPECT_EQ(q11.top_box_min_width, 800);

    const struct {
        int number;
        int width;
        int height;
    } boxes[] = {{22, 860, 520}, {24, 860, 520}, {25, 860, 540}, {26, 830, 530}, {36, 860, 540}};
    // The path is built from the question number, so 22 gives q22_capture.png, but the size limits
    // are set per question and follow no formula in the number.
    for (const auto& box : boxes) {
        const DhcpPlan plan = *dhcp_protocol_spec("综合题", question_record("DHCP协议", box.number));
        EXPECT_EQ(plan.image, "assets/dhcp_protocol/q" + std::to_string(box.number) + "_capture.png");
        EXPECT_EQ(plan.image_max_width, box.width) << box.number;
        EXPECT_EQ(plan.image_max_height, box.height) << box.number;
    }
    EXPECT_EQ(missing_image_text("assets/dhcp_protocol/q22_capture.png"),
              "配图待放入：assets/dhcp_protocol/q22_capture.png");
}

TEST(DhcpQuestions, OnlyDhcpQuestionsOfTheComprehensivePage)
{
    EXPECT_FALSE(dhcp_protocol_spec("应用题", question_record("DHCP协议", 3)));
    EXPECT_FALSE(dhcp_protocol_spec("综合题", question_record("网络管理技术", 3)));
    // 0 and 37 lie just outside the accepted range, whose upper end 36 has a plan in the test
    // above.
    EXPECT_FALSE(dhcp_protocol_spec("综合题", question_record("DHCP协议", 0)));
    EXPECT_FALSE(dhcp_protocol_spec("综合题", question_record("DHCP协议", 37)));
}

TEST(NetworkManagementQuestions, FiveBlanksOnTheirLines)
{
    for (int number = 1; number <= 36; ++number) {
        const std::optional<NetworkManagementPlan> plan =
            network_management_spec("综合题", question_record("网络管理技术", number));
        ASSERT_TRUE(plan) << number;
        EXPECT_EQ(plan->blank_count(), 5) << number;
        // Five blanks on at most four lines mean that some line holds more than one; question 1
        // spreads them as 1 + 1 + 2 + 1.
        EXPECT_GE(plan->blanks_per_line.size(), 2U) << number;
        EXPECT_LE(plan->blanks_per_line.size(), 4U) << number;
    }
    const NetworkManagementPlan one = *network_management_spec("综合题", question_record("网络管理技术", 1));
    EXPECT_EQ(one.image, "assets/network_management/q1_sniffer.png");
    EXPECT_EQ(one.image_max_width, 1026);
    EXPECT_EQ(one.blanks_per_line, (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(one.prompt, "请根据图中信息回答下列问题。");
    // Three blanks on the first line leave two for the remaining lines, since the loop above fixed
    // the total at five.
    EXPECT_EQ(network_management_spec("综合题", question_record("网络管理技术", 28))->blanks_per_line.front(), 3);
    EXPECT_EQ(network_management_spec("综合题", question_record("网络管理技术", 12))->prompt,
              "根据图中信息回答下列问题。");
    EXPECT_FALSE(network_management_spec("应用题", question_record("网络管理技术", 3)));
    EXPECT_FALSE(network_management_spec("综合题", question_record("网络管理技术", 37)));
}

TEST(RouterQuestions, DiagramSearchPrefersOwnFileThenSharedFallbacks)
{
    // The files are created from the least to the most preferred, and none is removed. Each new
    // file therefore has to win over those already there, which proves the ranking; another order
    // of creation would leave some pairs uncompared.
    zedo::testing::TempDir root;
    std::filesystem::create_directories(root / "assets/router_config");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next lookup. It does not create folders, which is why both directories are made beforehand.
    const auto touch = [&](const std::filesystem::path& relative) { std::ofstream(root / relative) << "x"; };
    const base::Value seven = question_record("路由器及其配置", 7, "assets/router_config/q7_topology.png");

    // With no file on disk the result is a relative path: the record's own image, or the picture
    // of question 1 when the record names none. Once a file is found, the result is joined to the
    // root instead.
    EXPECT_EQ(router_config_image_path(seven, root.path()), "assets/router_config/q7_topology.png");
    EXPECT_EQ(router_config_image_path(question_record("路由器及其配置", 7), root.path()),
              "assets/router_config/q1_topology.png");
    std::filesystem::create_directories(root / "captures");
    touch("captures/router_config_001.png");
    EXPECT_EQ(router_config_image_path(seven, root.path()), (root / "captures/router_config_001.png").string());
    touch("assets/router_config/q1_topology.png");
    EXPECT_EQ(router_config_image_path(seven, root.path()), (root / "assets/router_config/q1_topology.png").string());
    // The record names a .png, yet the .jpg of the same stem is accepted and beats the shared q1
    // picture.
    touch("assets/router_config/q7_topology.jpg");
    EXPECT_EQ(router_config_image_path(seven, root.path()), (root / "assets/router_config/q7_topology.jpg").string());
    touch("assets/router_config/q7_topology.png");
    EXPECT_EQ(router_config_image_path(seven, root.path()), (root / "assets/router_config/q7_topology.png").string());

    zedo::testing::TempDir elsewhere;
    std::ofstream(elsewhere / "own.gif") << "x";
    const std::string absolute = (elsewhere / "own.gif").string();
    // An absolute path comes back unchanged even though it lies outside the root and the root now
    // holds a q7 picture of its own.
    EXPECT_EQ(router_config_image_path(question_record("路由器及其配置", 7, absolute.c_str()), root.path()), absolute);
}

TEST(RouterQuestions, PlansAndTheFallback)
{
    zedo::testing::TempDir root;
    EXPECT_FALSE(router_config_spec("应用题", question_record("路由器及其配置", 3), root.path()));
    EXPECT_FALSE(router_config_spec("综合题", question_record("DHCP协议", 3), root.path()));
    // A router record on the right page gets a plan whatever these numbers are, but one with just
    // the fallback introduction, no image and no blanks.
    for (int number : {0, 40}) {
        const RouterConfigPlan plan =
            *router_config_spec("综合题", question_record("路由器及其配置", number), root.path());
        EXPECT_EQ(plan.intro, ROUTER_FALLBACK_INTRO);
        EXPECT_TRUE(plan.image.empty());
        EXPECT_EQ(plan.blank_count(), 0);
    }
    // Two listing blocks are passed and one is a blank, so blank_count must be 1: text blocks are
    // not counted. The root is empty, so the image stays the record's relative path.
    const RouterConfigPlan six = *router_config_spec(
        "综合题", question_record("路由器及其配置", 6, "assets/router_config/q6_topology.png"), root.path(),
        {{"text", "R3的POS接口配置", "", ""}, {"blank", "", "Router(config-if)#async ", " 202.113.7.16"}});
    EXPECT_EQ(six.image, "assets/router_config/q6_topology.png");
    EXPECT_EQ(six.blank_count(), 1);
    // The device name does not reach the prompt for every question: number 6 ignores R5, while
    // number 28 puts R4 into it.
    EXPECT_EQ(router_device_prompt(6, "R5"), "Router");
    EXPECT_EQ(router_device_prompt(21), "Router-R3");
    EXPECT_EQ(router_device_prompt(22), "R3");
    EXPECT_EQ(router_device_prompt(28, "R4"), "Router-R4");
    EXPECT_EQ(router_device_prompt(15), "Switch-6500>");
    EXPECT_EQ(router_listing_block_count(6), 30);
    EXPECT_EQ(router_listing_block_count(36), 22);
}

TEST(ApplicationQuestions, RouteTableAndFigures)
{
    for (int number = 1; number <= 36; ++number) {
        const std::optional<ApplicationPlan> plan =
            network_application_plan("应用题", "35", question_record("应用题", number));
        ASSERT_TRUE(plan) << number;
        EXPECT_EQ(plan->blank_count, application_blank_count(number));
        // Questions 6 and 10 keep all six rows but have one blank fewer. In question 6 the first
        // row's destination is already given, and five blanks at 2 points make the 10 points in
        // its table title.
        EXPECT_EQ(plan->route_blank_count(), number == 6 || number == 10 ? 5 : 6) << number;
        EXPECT_EQ(plan->rows.size(), 6U);
    }
    const ApplicationPlan six = *network_application_plan("应用题", "35", question_record("应用题", 6));
    EXPECT_EQ(six.rows[0].fixed_destination, "59.67.63.240/30");
    EXPECT_EQ(six.rows[1].port, "S1（直接连接）");
    EXPECT_EQ(six.table_title, "（1）填写路由器RG的路由表项（每空2分，共10分）");
    const ApplicationPlan twenty = *network_application_plan("应用题", "35", question_record("应用题", 20));
    EXPECT_EQ(twenty.rows[0].port, "S1（直接连接）");
    const ApplicationPlan three = *network_application_plan("应用题", "35", question_record("应用题", 3));
    EXPECT_EQ(three.rows[1].suffix, "/30");
    EXPECT_EQ(three.topology.caption, "图(a)");
    // The figure is optional, so it must be present before its path is read.
    ASSERT_TRUE(three.nat_figure);
    EXPECT_EQ(three.nat_figure->path, "assets/network_application/q3_nat.png");
    EXPECT_EQ(network_application_plan("应用题", "35", question_record("应用题", 27))->headers.front(), "目的网络");
    // Page title, subject and number each have to fit: these four calls change one of them at a
    // time from a combination that works above.
    EXPECT_FALSE(network_application_plan("综合题", "35", question_record("应用题", 3)));
    EXPECT_FALSE(network_application_plan("应用题", "26", question_record("应用题", 3)));
    EXPECT_FALSE(network_application_plan("应用题", "35", question_record("应用题", 0)));
    EXPECT_FALSE(network_application_plan("应用题", "35", question_record("应用题", 37)));
}

} // namespace
} // namespace zedo::network
