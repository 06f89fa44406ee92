/*
 * Builds the fixed layout of an application question from its number: figures, route table,
 * headers, notes and blank count. network_application_plan is the entry point; it rejects other
 * pages and numbers first, and then fills the plan from small helpers that map a number to one
 * part each. The plan's own methods derive layout values from the stored rows and number.
 */
#include "network/application_questions.h"

#include <set>
#include <string_view>

#include "network/rule_content.h"
#include "network/rule_table.h"

namespace zedo::network {
namespace {

bool in(int number, std::initializer_list<int> numbers)
{
    return std::set<int>(numbers).contains(number);
}

std::string table_title(int number)
{
    if (in(number, {16, 17}))
        return "填写路由器RG中相关的路由表项";
    if (in(number, {20, 21, 23, 24}))
        return "（1）填写路由器RG中相关的路由表项";
    if (in(number, {26, 27, 29, 33, 34}))
        return "（1）填写路由器RG中相关的路由表项①至⑥";
    if (in(number, {25, 31, 32, 35, 36}))
        return "（1）填写路由器RG的路由表项①至⑥";
    if (in(number, {3, 11, 12, 13}))
        return "（1）填写路由器RG相关的路由表项（每空2分，共12分）";
    // Five blanks of 2 points make the 10 here; route_rows fixes the first destination of the same
    // two numbers, so both places must change together.
    if (in(number, {6, 10}))
        return "（1）填写路由器RG的路由表项（每空2分，共10分）";
    return "（1）填写路由器RG的路由表项（每空2分，共12分）";
}

std::vector<RouteTableRow> route_rows(int number)
{
    // Decides which port leads; the six rows then alternate. Number 20 gives S1, S0, S1, S0, S1,
    // S0, the first two marked as directly connected.
    const bool s1_first = in(number, {20, 23, 26, 29, 31, 32, 33});
    const std::string a = s1_first ? "S1" : "S0";
    const std::string b = s1_first ? "S0" : "S1";
    std::vector<RouteTableRow> rows = {{std::nullopt, "", a + "（直接连接）"},
                                       {std::nullopt, "", b + "（直接连接）"},
                                       {std::nullopt, "", a},
                                       {std::nullopt, "", b},
                                       {std::nullopt, "", a},
                                       {std::nullopt, "", b}};
    // A fixed destination takes the place of the blank, so route_blank_count drops from 6 to 5.
    if (number == 6)
        rows[0].fixed_destination = "59.67.63.240/30";
    if (number == 10)
        rows[0].fixed_destination = "58.45.63.240/30";
    if (number == 3)
        rows[1].suffix = "/30";
    return rows;
}

ApplicationFigure topology(int number)
{
    ApplicationFigure figure{"assets/network_application/q" + std::to_string(number) + "_topology.png", 860, 500, "",
                             0};
    // The new figure copies the path before the assignment replaces the old one, so only caption
    // and indent differ.
    if (number == 3)
        figure = {figure.path, 860, 500, "图(a)", 405};
    if (number == 15)
        figure = {figure.path, 860, 500, "网络结构示意图", 225};
    if (number == 26 || number == 27)
        figure = {figure.path, 860, 500, "图4    网络结构示意图", 365};
    if (number == 33)
        figure = {figure.path, 860, 500, "图    网络结构示意图", 330};
    return figure;
}

std::string note(int number)
{
    if (number == 1) {
        return "（注：请按子网顺序号分配网络地址，IP地址段的起始地址和结束地址间必须用减号“-”连接，中间不能有空格）";
    }
    if (number == 2)
        return "（注：请按子网顺序号分配网络地址）";
    if (number == 3)
        return "（注：IP地址段的起始地址和结束地址间必须用减号“-”连接，中间不能有空格）";
    return "";
}

} // namespace

int ApplicationPlan::stem_wrap_width(const std::string& first_label) const
{
    // Labels must open with full-width parentheses; "(2)" in ASCII would get the default width.
    const auto opens = [&first_label](std::string_view label) { return first_label.starts_with(label); };
    if (number == 4 && opens("（2）")) {
        return 760;
    }
    if ((number == 5 && opens("（2）")) || ((number == 7 || number == 8) && opens("（3）"))) {
        return 860;
    }
    return 980;
}

int ApplicationPlan::route_blank_count() const
{
    int count = 0;
    for (const RouteTableRow& row : rows) {
        count += row.fixed_destination ? 0 : 1;
    }
    return count;
}

std::optional<ApplicationPlan> network_application_plan(const std::string& page_title, const std::string& subject_code,
                                                        const base::Value& question)
{
    const int number = question_number(question);
    // The helpers below have defaults for unknown numbers and would build a path such as
    // q40_topology.png, so the range has to be checked here.
    if (!is_network_application_mode(page_title, subject_code) || number < 1 || number > 36) {
        return std::nullopt;
    }
    ApplicationPlan plan;
    plan.topology = topology(number);
    if (number == 3) {
        plan.nat_figure = ApplicationFigure{"assets/network_application/q3_nat.png", 560, 260, "图(b)", 255};
    }
    plan.table_title = table_title(number);
    // Numbers 27 and 36 ask for the destination network without a mask length in the header.
    plan.headers = in(number, {27, 36})
                       ? std::vector<std::string>{"目的网络", "输出端口"}
                       : std::vector<std::string>{"目的网络/掩码长度（注：掩码长度选可用最大值）", "输出端口"};
    plan.rows = route_rows(number);
    plan.number = number;
    // Counts the whole question, so it is not the same as route_blank_count.
    plan.blank_count = application_blank_count(number);
    plan.note = note(number);
    return plan;
}

} // namespace zedo::network
