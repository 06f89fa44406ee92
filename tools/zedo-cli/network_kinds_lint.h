// The content-check lint "every network rule is of the kind its blank has": the written rules of the network
// table (network_scoring_rules.json) are held against the page's layout of matcher kinds, points and variants
// blank by blank, and each family against its count of every kind.
#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::cli {

/// Every departure of the written rules of `table` (the parsed rule file) from the layout of kinds, one line
/// each ("应用题/28 第7处: command_in, 应为 match_ips 第3种写法 2分"), in family and question order; empty when the
/// table follows it.
std::vector<std::string> network_kind_faults(const base::Value& table);

} // namespace zedo::cli
