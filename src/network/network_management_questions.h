#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The network-management questions of the comprehensive page: a packet capture screenshot followed by two to four
// question lines with five blanks in all. The wording of the segments is question content; this module holds the
// image, its box, the prompt and where the blanks stand.
namespace zedo::network {

struct NetworkManagementPlan {
    std::string image; ///< "assets/network_management/qN_sniffer.png"
    int image_max_width = 980;
    int image_max_height = 700;
    std::string prompt; ///< the line above the sub-questions
    /// Blanks on each question line, in reading order (a line of k segments holds k-1 blanks).
    std::vector<int> blanks_per_line;

    /// The number of blanks of the question: always five.
    int blank_count() const;
};

/// The plan of the question, absent unless the page is "综合题", the category "网络管理技术" and the number 1-36.
std::optional<NetworkManagementPlan> network_management_spec(const std::string& page_title,
                                                             const base::Value& question);

} // namespace zedo::network
