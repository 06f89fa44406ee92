/*
 * Turns a question into the DhcpPlan describing its figure, or into nothing when it is not one of
 * the DHCP questions. The number picks a layout, the layout fills in default headers, widths and
 * margins, and the number then overrides some of them. Image questions also get a picture path and
 * a size limit. The steps write to one plan in turn, so a later step wins over an earlier one.
 */
#include "network/dhcp_questions.h"

#include <set>

#include "network/rule_table.h"

namespace zedo::network {
namespace {

// Numbers 1 to 21 are each named in one set or test here; the rest fall through to the image
// layout, which within the accepted range means 22 to 36. The range is not checked here, so the
// caller has to reject other numbers first.
std::string layout_of(int number)
{
    static const std::set<int> ping_renew = {2, 7, 8, 10, 14, 16, 17, 18, 19, 20};
    static const std::set<int> capture_ipconfig = {3, 11, 12, 13, 15, 21};
    if (number == 1)
        return "";
    if (ping_renew.contains(number))
        return DHCP_PING_RENEW;
    if (capture_ipconfig.contains(number))
        return DHCP_CAPTURE_IPCONFIG;
    if (number == 4)
        return DHCP_IPCONFIG_CAPTURE;
    if (number == 5)
        return DHCP_ACK_QUESTIONS;
    if (number == 6)
        return DHCP_RELEASE_RENEW_CAPTURE;
    if (number == 9)
        return DHCP_RENEW_SINGLE_PACKET;
    return DHCP_IMAGE_BLANKS;
}

// The default options of each layout, before the numbers that differ.
void apply_layout_defaults(DhcpPlan& plan)
{
    const std::vector<std::string> four = {"编号", "源IP地址", "目的IP地址", "报文摘要"};
    if (plan.layout == DHCP_PING_RENEW) {
        plan.headers = four;
    } else if (plan.layout == DHCP_RELEASE_RENEW_CAPTURE) {
        plan.column_widths = {6, 24, 24, 42, 17};
        plan.panel_right_padx = 70;
        plan.top_box_right_padx = 700;
    } else if (plan.layout == DHCP_ACK_QUESTIONS) {
        plan.column_widths = {7, 17, 21, 42, 16};
        plan.panel_right_padx = 330;
    } else if (plan.layout == DHCP_IPCONFIG_CAPTURE) {
        plan.column_widths = {5, 18, 18, 32, 17};
    } else if (plan.layout == DHCP_CAPTURE_IPCONFIG) {
        plan.column_widths = {7, 17, 24, 35, 16};
        plan.top_box_right_padx = 670;
    } else if (plan.layout.empty()) {
        plan.headers = {"编号", "报文摘要"};
    }
}

void apply_question_options(DhcpPlan& plan, int number)
{
    // Tested before the layout because question 3 also has the capture/ipconfig layout and would
    // otherwise get four headers, without the capture time.
    if (number >= 3 && number <= 6) {
        plan.headers = {"编号", "源IP地址", "目的IP地址", "报文摘要", "报文捕获时间"};
    } else if (number == 21) {
        // The empty fifth header keeps five columns, matching the five default widths this
        // question takes from its layout.
        plan.headers = {"编号", "源IP地址", "目的IP地址", "报文摘要", ""};
    } else if (plan.layout == DHCP_CAPTURE_IPCONFIG) {
        plan.headers = {"编号", "源IP地址", "目的IP地址", "报文摘要"};
    }
    if (number == 5) {
        plan.column_widths = {6, 18, 18, 44, 16};
        plan.panel_right_padx = 0;
        plan.packet_full_width = true;
    } else if (number == 6) {
        plan.column_widths = {6, 24, 24, 42, 17};
        plan.panel_right_padx = 0;
        plan.top_box_right_padx = 0;
        plan.top_box_fill_x = false;
        plan.top_box_min_width = 760;
    } else if (number == 11 || number == 12) {
        // These questions show four headers, so four widths replace the layout's five; 13 and 15
        // do likewise.
        plan.column_widths = number == 11 ? std::vector<int>{7, 20, 20, 43} : std::vector<int>{7, 26, 26, 40};
        plan.top_box_right_padx = 0;
        plan.top_box_fill_x = false;
        plan.top_box_min_width = 800;
    } else if (number == 13) {
        plan.column_widths = {4, 20, 20, 43};
        plan.top_box_right_padx = 300;
    } else if (number == 15) {
        plan.column_widths = {7, 22, 22, 38};
    }
}

void apply_image(DhcpPlan& plan, int number)
{
    plan.image = "assets/dhcp_protocol/q" + std::to_string(number) + "_capture.png";
    // In the image layout this covers 22 to 24; the last branch takes 25 and 27 to 36.
    if (number <= 24) {
        plan.image_max_width = 860;
        plan.image_max_height = 520;
    } else if (number == 26) {
        plan.image_max_width = 830;
        plan.image_max_height = 530;
    } else {
        plan.image_max_width = 860;
        plan.image_max_height = 540;
    }
}

} // namespace

std::optional<DhcpPlan> dhcp_protocol_spec(const std::string& page_title, const base::Value& question)
{
    const int number = question_number(question);
    if (page_title != "综合题" || question_field(question, "category") != "DHCP协议" || number < 1 || number > 36) {
        return std::nullopt;
    }
    DhcpPlan plan;
    plan.layout = layout_of(number);
    apply_layout_defaults(plan);
    apply_question_options(plan, number);
    if (plan.layout == DHCP_IMAGE_BLANKS) {
        apply_image(plan, number);
    }
    return plan;
}

std::string missing_image_text(const std::string& path)
{
    return "配图待放入：" + path;
}

} // namespace zedo::network
