/*
 * Chooses what a router question shows: its diagram file, its listing blocks and its device
 * prompts. router_config_spec() decides first whether the question belongs here at all, then
 * either builds the fallback plan or searches the diagram through an ordered candidate list, where
 * the first regular file wins.
 */
#include "network/router_questions.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "base/paths.h"
#include "base/text.h"
#include "network/answer_forms.h"
#include "network/rule_table.h"
#include "ui_kit/prompt_segments.h"

namespace zedo::network {
namespace {

constexpr const char* DEFAULT_DIAGRAM = "assets/router_config/q1_topology.png";

// The order of the returned list is the priority: the question's own path, then the numbered
// diagram, then the shared ones. Nothing is checked for existence here.
std::vector<std::filesystem::path> candidates(const std::string& configured, int number,
                                              const std::filesystem::path& content_root)
{
    std::vector<std::filesystem::path> paths;
    if (!configured.empty()) {
        paths.push_back(base::utf8_path(configured));
        // If the path does not resolve, the variants are built from the configured path itself.
        const std::filesystem::path resolved =
            ui_kit::resolve_asset_path(base::Value(configured), content_root).value_or(paths.back());
        // Each variant starts from a fresh copy and swaps the extension, so a configured a.png
        // also tries a.jpg.
        for (const char* extension : {".png", ".jpg", ".jpeg", ".webp", ".bmp"}) {
            paths.push_back(std::filesystem::path(resolved).replace_extension(extension));
        }
    }
    if (number != 0) {
        const std::string stem = "assets/router_config/q" + std::to_string(number) + "_topology";
        for (const char* extension : {".png", ".jpg", ".jpeg", ".webp"}) {
            paths.push_back(base::utf8_path(stem + extension));
        }
    }
    for (const char* shared :
         {DEFAULT_DIAGRAM, "assets/router_config/q1_topology.jpg", "assets/router_config/q1_topology.jpeg",
          "assets/router_config/路由器及其配置001.png", "captures/路由器及其配置001.png",
          "captures/路由器及其配置01.png", "captures/router_config_001.png"}) {
        paths.push_back(base::utf8_path(shared));
    }
    return paths;
}

} // namespace

int RouterConfigPlan::blank_count() const
{
    return static_cast<int>(
        std::count_if(blocks.begin(), blocks.end(), [](const RouterConfigBlock& b) { return b.kind == "blank"; }));
}

std::string router_config_image_path(const base::Value& question, const std::filesystem::path& content_root)
{
    const std::string configured = base::strip(question_field(question, "question_image"));
    for (const std::filesystem::path& candidate : candidates(configured, question_number(question), content_root)) {
        // An absolute candidate must stay as it is; only relative ones belong under the content
        // root.
        const std::filesystem::path full = candidate.is_absolute() ? candidate : content_root / candidate;
        // With the error code overload, a path that cannot be examined counts as no match and the
        // search goes on, where the other overload would throw.
        std::error_code error;
        if (std::filesystem::is_regular_file(full, error)) {
            return base::path_utf8(full);
        }
    }
    // This result names no file that was found, and it is not joined to the content root.
    return configured.empty() ? DEFAULT_DIAGRAM : configured;
}

std::optional<RouterConfigPlan> router_config_spec(const std::string& page_title, const base::Value& question,
                                                   const std::filesystem::path& content_root,
                                                   std::vector<RouterConfigBlock> blocks)
{
    if (page_title != "综合题" || question_field(question, "category") != "路由器及其配置") {
        return std::nullopt;
    }
    const int number = question_number(question);
    RouterConfigPlan plan;
    // The fallback plan drops the blocks handed in and leaves the image empty, so its
    // blank_count() is 0.
    if (number < 1 || number > 36) {
        plan.intro = ROUTER_FALLBACK_INTRO;
        plan.blocks.push_back({"text", ROUTER_FALLBACK_NOTICE, "", ""});
        return plan;
    }
    // The intro stays empty here and the number of blocks is not compared with
    // router_listing_block_count(); both are left to the caller.
    plan.image = router_config_image_path(question, content_root);
    plan.blocks = std::move(blocks);
    return plan;
}

int router_listing_block_count(int number)
{
    static constexpr std::array<int, 36> COUNTS = {23, 25, 27, 23, 23, 30, 20, 8,  25, 22, 23, 24,
                                                   22, 8,  9,  20, 9,  8,  23, 8,  28, 23, 23, 23,
                                                   23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 22, 22};
    // The range test must come before the lookup, as the table is indexed from 0: number 8 reads
    // COUNTS[7], which is 8.
    return number >= 1 && number <= 36 ? COUNTS[static_cast<std::size_t>(number - 1)] : 0;
}

std::string router_device_prompt(int number, const std::string& device)
{
    // The special numbers must be tested before the range 1 to 21 that contains them. Number 6
    // gives "Router" for R5 but "Router-R3" for R3, number 22 gives plain "R3", and 7, 15 and 17
    // ignore the device.
    if (number == 7)
        return "Switch-3524";
    if (number == 15 || number == 17)
        return "Switch-6500>";
    if (number == 6 && device == "R5")
        return "Router";
    if ((number >= 1 && number <= 21) || number == 28)
        return "Router-" + device;
    return device;
}

} // namespace zedo::network
