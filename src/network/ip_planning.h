#pragma once

#include <optional>
#include <string>
#include <vector>

#include "network/scoring_rule.h"

// The IP-planning questions: a seven-row table of an address, its mask and what follows from them, five rows of
// which are blanks. The rows of every question are fixed; the expected values of its blanks follow from the two
// given values, so the scoring rules are computed from the same table.
namespace zedo::network {

/// Row labels of the address table.
inline constexpr const char* ROW_IP = "IP地址";
inline constexpr const char* ROW_MASK = "子网掩码";
inline constexpr const char* ROW_CLASS = "地址类别";
inline constexpr const char* ROW_NETWORK = "网络地址";
inline constexpr const char* ROW_BROADCAST = "直接广播地址";
inline constexpr const char* ROW_LIMITED = "受限广播地址";
inline constexpr const char* ROW_HOST = "主机号";
inline constexpr const char* ROW_FIRST = "子网内的第一个可用\nIP地址";
inline constexpr const char* ROW_LAST = "子网内的最后一个可用\nIP地址";

/// One row of the table: a label and a given value, or no value for a blank row.
struct IpTableRow {
    std::string label;
    std::optional<std::string> value;
};

/// The rows of IP-planning question `number` on the page titled `page_title`: question 1's rows for a number
/// outside 2 to 36 and for every page other than "综合题".
std::vector<IpTableRow> comprehensive_table_spec(int number, const std::string& page_title);

/// The layout letter ("A" to "F") of question `number` (1 to 36); nothing outside.
std::optional<char> ip_planning_layout(int number);

/// The five one-point rules of IP-planning question `number` (1 to 36), one per blank row in row order; empty
/// outside 1 to 36.
std::vector<NetworkScoringRule> ip_planning_rules(int number);

/// The dotted form of an IPv4 address held as a 32-bit number.
std::string dotted_address(std::uint32_t address);

} // namespace zedo::network
