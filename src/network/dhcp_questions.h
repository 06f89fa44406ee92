#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The DHCP questions of the comprehensive page: a captured DHCP exchange in one of eight layouts with five
// blanks. This module holds the layout of every number and the options in which numbers differ; the figure
// texts themselves are question content.
namespace zedo::network {

/// Layout names. Question 1 has a layout of its own that carries no name (empty text).
inline constexpr const char* DHCP_IMAGE_BLANKS = "dhcp_image_blanks";
inline constexpr const char* DHCP_RENEW_SINGLE_PACKET = "dhcp_renew_single_packet";
inline constexpr const char* DHCP_RELEASE_RENEW_CAPTURE = "dhcp_release_renew_capture";
inline constexpr const char* DHCP_ACK_QUESTIONS = "dhcp_ack_questions";
inline constexpr const char* DHCP_IPCONFIG_CAPTURE = "dhcp_ipconfig_capture";
inline constexpr const char* DHCP_CAPTURE_IPCONFIG = "dhcp_capture_ipconfig";
inline constexpr const char* DHCP_PING_RENEW = "dhcp_ping_renew";

/// The structure of one DHCP question.
struct DhcpPlan {
    std::string layout;        ///< one of the names above; empty for question 1
    std::string image;         ///< dhcp_image_blanks: "assets/dhcp_protocol/qN_capture.png"
    int image_max_width = 830; ///< dhcp_image_blanks: the box the image is scaled into
    int image_max_height = 530;
    int blank_count = 5;                   ///< every DHCP question has five blanks
    std::vector<std::string> headers;      ///< header row of the summary table (the table layouts)
    std::vector<int> column_widths;        ///< minimum column widths in tens of pixels (empty: fixed widths)
    std::optional<int> panel_right_padx;   ///< dhcp_release_renew_capture, dhcp_ack_questions
    bool packet_full_width = false;        ///< dhcp_ack_questions
    std::optional<int> top_box_right_padx; ///< the "ipconfig" box: right margin (release/renew and capture/ipconfig)
    bool top_box_fill_x = true;            ///< whether that box stretches
    std::optional<int> top_box_min_width;  ///< its minimum width when given
};

/// The plan of the question, absent unless the page is "综合题", the category "DHCP协议" and the number 1-36.
std::optional<DhcpPlan> dhcp_protocol_spec(const std::string& page_title, const base::Value& question);

/// The placeholder text shown instead of a missing figure.
std::string missing_image_text(const std::string& path);

} // namespace zedo::network
