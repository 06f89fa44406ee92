#pragma once

#include <string>

#include "base/value.h"

// Synthetic rule-table content for the network tests. The expected texts are made up ("nm-3-2", documentation
// addresses); only the structure (counts, points, kinds) follows the real table.
namespace zedo::network::testing {

/// A descriptor map from alternating keys and values.
base::Value descriptor(std::initializer_list<std::pair<const char*, base::Value>> fields);

/// A question record of `category` and `number`, with a question image when one is given.
base::Value question_record(const char* category, int number, const char* image = nullptr);

/// A list of texts.
base::Value texts(std::initializer_list<const char*> items);

/// Five two-point command_equals rules expecting "<prefix>-<number>-<blank>".
base::Value five_rules(const std::string& prefix, int number, int points = 2);

/// Application question 6: 17 rules of the real kinds and points (the last six worth half a point).
base::Value application_question_6();

/// A table with network-management and DHCP question `number`, router questions 1-20 and router answers 21-36.
base::Value synthetic_table(int number);

} // namespace zedo::network::testing
