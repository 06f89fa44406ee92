/*
 * Looks up the fixed picture, box size, prompt and blank layout of a network-management question.
 * network_management_spec checks page, category and number, then copies the matching row of the
 * shapes table into a plan; blank_count adds up the plan's per-line counts.
 */
#include "network/network_management_questions.h"

#include <array>
#include <numeric>

#include "network/rule_table.h"

namespace zedo::network {
namespace {

// The entries of `lines` add up to 5 in all 36 rows, for example 1 + 1 + 2 + 1 for number 1. Keep
// that sum when editing a row.
struct Shape {
    int width;
    int height;
    std::vector<int> lines;
};

// Image box and blanks per line of numbers 1 to 36.
const std::array<Shape, 36>& shapes()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Position is the question number minus 1; inserting a row would shift the later
    // questions.
    static const std::array<Shape, 36> table = {{
        {1026, 740, {1, 1, 2, 1}}, {880, 520, {2, 3}},        {1080, 500, {1, 2, 1, 1}}, {880, 530, {1, 3, 1}},
        {880, 520, {2, 3}},        {930, 585, {1, 2, 1, 1}},  {880, 520, {2, 2, 1}},     {930, 590, {2, 3}},
        {860, 545, {1, 1, 2, 1}},  {860, 545, {1, 1, 2, 1}},  {860, 545, {2, 3}},        {930, 590, {2, 2, 1}},
        {860, 545, {2, 3}},        {860, 545, {2, 1, 2}},     {860, 545, {2, 3}},        {930, 590, {1, 3, 1}},
        {930, 590, {1, 1, 3}},     {930, 590, {1, 1, 2, 1}},  {930, 590, {1, 3, 1}},     {930, 590, {1, 1, 2, 1}},
        {930, 590, {1, 1, 2, 1}},  {1160, 580, {1, 1, 2, 1}}, {1210, 590, {1, 1, 2, 1}}, {1210, 590, {1, 2, 1, 1}},
        {1210, 590, {2, 1, 1, 1}}, {1210, 590, {1, 2, 1, 1}}, {1210, 590, {1, 2, 2}},    {930, 590, {3, 1, 1}},
        {805, 505, {2, 2, 1}},     {790, 500, {2, 3}},        {1210, 590, {3, 1, 1}},    {930, 590, {1, 2, 1, 1}},
        {1360, 640, {1, 2, 1, 1}}, {990, 500, {1, 3, 1}},     {860, 520, {1, 2, 1, 1}},  {970, 480, {1, 2, 1, 1}},
    }};
    return table;
}

} // namespace

int NetworkManagementPlan::blank_count() const
{
    return std::accumulate(blanks_per_line.begin(), blanks_per_line.end(), 0);
}

std::optional<NetworkManagementPlan> network_management_spec(const std::string& page_title, const base::Value& question)
{
    const int number = question_number(question);
    // The range test protects the table index below, and callers rely on a plan being present for
    // 1 to 36 with this page and category.
    if (page_title != "综合题" || question_field(question, "category") != "网络管理技术" || number < 1 || number > 36) {
        return std::nullopt;
    }
    const Shape& shape = shapes()[static_cast<std::size_t>(number - 1)];
    NetworkManagementPlan plan;
    plan.image = "assets/network_management/q" + std::to_string(number) + "_sniffer.png";
    plan.image_max_width = shape.width;
    plan.image_max_height = shape.height;
    plan.prompt =
        number == 8 || number == 11 || number == 12 ? "根据图中信息回答下列问题。" : "请根据图中信息回答下列问题。";
    plan.blanks_per_line = shape.lines;
    return plan;
}

} // namespace zedo::network
