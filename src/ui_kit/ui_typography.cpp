/*
 * Turns named text roles into concrete font descriptions. A role supplies size and weight, while
 * the family comes from a shared pair of active families or, until configure_typography_with has
 * filled it, from the first entry of the running platform's stack. font_for joins the two,
 * scaled_font resizes its result, and exam_canvas_font first maps a requested size to a role and
 * then goes through scaled_font. Fonts are plain values, so those built before a reconfiguration
 * keep their old family.
 */
#include "ui_kit/ui_typography.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/text.h"

namespace zedo::ui_kit {

namespace {

// An empty text means that the family has not been configured, and family_for_role tests for
// exactly that.
struct ActiveFamilies {
    std::string proportional;
    std::string monospace;
};

ActiveFamilies& active_families()
{
    static ActiveFamilies families;
    return families;
}

bool is_monospace_role(const std::string& role)
{
    // rfind with position 0 can match only at the start, so this is a prefix test: "code" and
    // "code_strong" qualify, and so would any new role whose name begins with "code".
    return role.rfind("code", 0) == 0;
}

std::string family_for_role(const std::string& role)
{
    const bool monospace = is_monospace_role(role);
    const std::string active = active_font_family(monospace);
    // The fallback takes the preferred family without checking that it is installed; on Windows
    // that is "Microsoft YaHei UI" or "Consolas".
    return active.empty() ? font_stack(running_platform_key(), monospace).front() : active;
}

} // namespace

const std::map<std::string, TextRole>& TYPOGRAPHY()
{
    // The columns are pixel size, weight, line height, colour token and tabular digits; shorter
    // rows take the defaults of TextRole. Colours are token names for COLORS, not colour texts.
    static const std::map<std::string, TextRole> table = {
        {"title_bar", {13, 600, 20}},
        {"page_title", {26, 700, 36}},
        {"page_description", {14, 400, 22, "text_secondary"}},
        {"section_title", {18, 600, 26}},
        {"question_body", {17, 600, 28}},
        {"answer", {15, 400, 24}},
        {"answer_selected", {15, 500, 24, "primary_text"}},
        {"button", {13, 600, 20}},
        {"tag", {12, 500, 18, "text_secondary"}},
        {"sidebar_nav", {13, 500, 20, "text_secondary"}},
        {"sidebar_nav_selected", {13, 600, 20, "primary_text"}},
        {"auxiliary", {12, 400, 18, "text_auxiliary"}},
        {"data", {14, 600, 20, "text_primary", true}},
        {"tiny", {11, 400, 16, "text_auxiliary"}},
        {"tiny_strong", {11, 600, 16, "text_secondary"}},
        {"caption_strong", {12, 600, 18, "text_secondary"}},
        {"body", {14, 400, 22}},
        {"body_strong", {14, 600, 22}},
        {"answer_strong", {15, 600, 24}},
        {"body_large", {16, 400, 25}},
        {"body_large_strong", {16, 600, 25}},
        {"question_regular", {18, 400, 30}},
        {"section_regular", {20, 400, 28}},
        {"reader_body", {17, 400, 30}},
        {"report_score", {44, 600, 56, "text_primary", true}},
        {"display_small", {23, 600, 31}},
        {"display_medium_regular", {27, 400, 36}},
        {"display_medium", {27, 600, 36}},
        {"display_large", {31, 700, 40}},
        {"display_xlarge", {37, 700, 46}},
        {"code", {15, 400, 22}},
        {"code_strong", {15, 600, 22}},
        {"exam_admission", {46, 400, 54}},
        {"reference_score", {13, 400, 18}},
        {"reference_score_strong", {13, 600, 18}},
    };
    return table;
}

const TextRole& text_role(const std::string& role)
{
    const auto& table = TYPOGRAPHY();
    const auto found = table.find(role);
    if (found == table.end()) {
        throw base::KeyError(role);
    }
    return found->second;
}

const std::vector<std::string>& QUESTION_FONT_CHOICES()
{
    static const std::vector<std::string> choices = {
        "Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "SimHei", "KaiTi", "FangSong", "Segoe UI", "Arial",
    };
    return choices;
}

const std::map<int, std::string>& EXAM_CANVAS_SIZE_ROLES()
{
    // Sizes are left out on purpose of the lookup, for example 19 and 24 to 27, and
    // exam_canvas_font picks the nearest key for them. Each role named here must exist in
    // TYPOGRAPHY, or text_role throws.
    static const std::map<int, std::string> table = {
        {8, "tiny"},           {9, "auxiliary"},         {10, "body"},          {11, "answer"},
        {12, "body_large"},    {13, "question_regular"}, {14, "section_title"}, {15, "section_title"},
        {16, "display_small"}, {17, "display_small"},    {18, "display_small"}, {20, "display_medium_regular"},
        {21, "page_title"},    {22, "page_title"},       {23, "display_large"}, {28, "display_xlarge"},
    };
    return table;
}

const QuestionTypographySettings& QUESTION_TYPOGRAPHY_DEFAULTS()
{
    // The default record has an empty family and an empty colour, which mean "no override" rather
    // than a missing value.
    static const QuestionTypographySettings defaults;
    return defaults;
}

std::string running_platform_key()
{
#if defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "Darwin";
#else
    return "default";
#endif
}

const std::vector<std::string>& font_stack(const std::string& platform, bool monospace)
{
    // Order is preference: resolve_font_family takes the earliest entry that is installed, and the
    // front entry serves when no list is known, so no stack may be empty.
    static const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> stacks = {
        {"Windows",
         {{"Microsoft YaHei UI", "Microsoft YaHei", "Segoe UI", "Arial", "sans-serif"},
          {"Consolas", "Courier New", "monospace"}}},
        {"Darwin",
         {{"PingFang SC", "SF Pro Text", "Helvetica Neue", "Arial", "sans-serif"},
          {"SF Mono", "Menlo", "Monaco", "monospace"}}},
        {"default",
         {{"Microsoft YaHei UI", "PingFang SC", "Segoe UI", "SF Pro Text", "Microsoft YaHei", "Helvetica Neue", "Arial",
           "sans-serif"},
          {"Consolas", "SF Mono", "Menlo", "Courier New", "monospace"}}},
    };
    const auto found = stacks.find(platform);
    const auto& entry = found == stacks.end() ? stacks.at("default") : found->second;
    return monospace ? entry.second : entry.first;
}

std::string resolve_font_family(const std::optional<std::string>& platform,
                                const std::optional<std::vector<std::string>>& available, bool monospace)
{
    const auto& stack = font_stack(platform.value_or(running_platform_key()), monospace);
    if (!available) {
        return stack.front();
    }
    // The stack is the outer loop, so its order wins over the order of the installed list. On
    // Windows, with "arial" and "Segoe UI" installed, the result is "Segoe UI".
    for (const auto& wanted : stack) {
        const std::string key = base::to_lower(wanted);
        for (const auto& installed : *available) {
            if (base::to_lower(installed) == key) {
                return installed;
            }
        }
    }
    return monospace ? "Courier New" : "Arial";
}

std::string configure_typography_with(const std::optional<std::vector<std::string>>& available)
{
    auto& families = active_families();
    families.proportional = resolve_font_family(std::nullopt, available, false);
    families.monospace = resolve_font_family(std::nullopt, available, true);
    return families.proportional;
}

std::string active_font_family(bool monospace)
{
    const auto& families = active_families();
    return monospace ? families.monospace : families.proportional;
}

void reset_typography_configuration()
{
    active_families() = ActiveFamilies{};
}

std::string font_weight_name(int weight)
{
    // Medium weight has no name of its own, so "answer_selected" with 500 comes out as "normal".
    return weight >= 600 ? "bold" : "normal";
}

FontSpec font_for(const std::string& role)
{
    const TextRole& desc = text_role(role);
    // For "question_body" this gives size -17 and "bold", from 17 px and weight 600.
    return {family_for_role(role), -desc.size_px, font_weight_name(desc.weight)};
}

FontSpec scaled_font(const std::string& role, double scale, int minimum_px)
{
    FontSpec font = font_for(role);
    // "answer" at scale 1.5 is 22.5 and rounds to 22. "tiny" at 0.5 is 5.5, rounds to 6 and is
    // then lifted to the default minimum of 8, giving size -8.
    const int scaled = static_cast<int>(std::nearbyint(text_role(role).size_px * scale));
    font.size = -std::max(minimum_px, scaled);
    return font;
}

FontSpec exam_canvas_font(double size, double scale, const std::string& weight, bool monospace)
{
    const int requested = static_cast<int>(std::nearbyint(size));
    const auto& table = EXAM_CANVAS_SIZE_ROLES();
    // The map is ordered by size, so the first entry with the smallest distance is the smaller one on a tie.
    auto best = table.begin();
    // The strict comparison keeps the earlier entry on a tie: 19 lies one away from both 18 and 20
    // and takes 18. A request of 25 takes 23, and anything above 28 takes 28.
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
        if (std::abs(entry->first - requested) < std::abs(best->first - requested)) {
            best = entry;
        }
    }
    std::string role = best->second;
    // A monospace request drops the size role found above, so the font is 15 px times the scale
    // whatever size was asked for.
    if (monospace) {
        role = weight == "bold" ? "code_strong" : "code";
    }
    FontSpec font = scaled_font(role, scale);
    // Weight can only be raised here. A "normal" request for size 14 stays bold, because
    // "section_title" has weight 600.
    if (weight == "bold") {
        font.weight = "bold";
    }
    return font;
}

} // namespace zedo::ui_kit
