#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The router and switch configuration questions of the comprehensive page: an instruction, a network diagram and
// a configuration listing with five blanks. This module finds the diagram and holds what is fixed about each
// listing; the listing lines themselves are question content.
namespace zedo::network {

/// One block of a listing: a "text" line, or a "blank" row of prefix, blank and suffix.
struct RouterConfigBlock {
    std::string kind; ///< "text" or "blank"
    std::string line;
    std::string prefix;
    std::string suffix;
};

struct RouterConfigPlan {
    std::string intro;
    std::string image; ///< the chosen diagram path; empty in the fallback plan
    std::vector<RouterConfigBlock> blocks;

    int blank_count() const;
};

/// The instruction and the single notice of the fallback plan, for router numbers outside 1-36.
inline constexpr const char* ROUTER_FALLBACK_INTRO = "请阅读题目配图和路由器配置片段，并补全空白处的配置命令或参数。";
inline constexpr const char* ROUTER_FALLBACK_NOTICE = "该题正在接入中，后续将按截图补全题干、配图和评分规则。";

/// The diagram of a router question: the first existing of the configured path (and its variants with the
/// extensions .png, .jpg, .jpeg, .webp, .bmp), the number's "assets/router_config/qN_topology" with .png, .jpg,
/// .jpeg, .webp, and the shared fallbacks; relative candidates are taken under the content root. Without any, the
/// configured path, or "assets/router_config/q1_topology.png".
std::string router_config_image_path(const base::Value& question, const std::filesystem::path& content_root);

/// The plan of a router question, absent unless the page is "综合题" and the category "路由器及其配置": numbers 1-36
/// get their diagram and the listing `blocks` handed in (question content), any other number the fallback plan.
std::optional<RouterConfigPlan> router_config_spec(const std::string& page_title, const base::Value& question,
                                                   const std::filesystem::path& content_root,
                                                   std::vector<RouterConfigBlock> blocks = {});

/// The number of listing blocks of router question `number` (1-36), or 0.
int router_listing_block_count(int number);

/// The device prompt stem of the listing ("Router-R3", "R3", "Switch-3524", "Switch-6500>"); number 6's R5 uses
/// "Router".
std::string router_device_prompt(int number, const std::string& device = "R3");

} // namespace zedo::network
