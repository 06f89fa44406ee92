#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "network/points.h"

// The closed set of matcher kinds from which the scoring rules of network questions are built. A matcher tests
// one blank value; it is also handed the whole list of values being scored, which only the VLAN pair reads.
// Expected texts are given in the form the comparison produces, except for `match_any` and
// `command_form_equals`, which normalise both sides.
namespace zedo::network {

using Matcher = std::function<bool(const std::string& value, const std::vector<std::string>& values)>;
/// The points a graded rule gives for one value.
using Grader = std::function<Points(const std::string& value)>;

/// The IP form equals the text.
Matcher ip_equals(std::string expected);
/// The IP form equals one of the texts (a mask and its prefix form).
Matcher ip_in(std::vector<std::string> expected);
/// The command form equals the text.
Matcher command_equals(std::string expected);
/// The command form equals one of the texts.
Matcher command_in(std::vector<std::string> expected);
/// The command form with every "/30" removed equals the text.
Matcher command_equals_unsuffixed(std::string expected);
/// The range form equals "first-last".
Matcher range_equals(std::string expected);
/// The lower-case fragment occurs in the command form.
Matcher command_contains(std::string fragment);
/// Either fragment occurs in the command form.
Matcher command_contains_either(std::string first, std::string second);
/// The fragment occurs in the command form, or the phrase in the raw form.
Matcher command_or_raw_contains(std::string fragment, std::string phrase);
/// The command form equals the text, or one of the phrases occurs in the raw form.
Matcher command_equals_or_raw_contains(std::string expected, std::vector<std::string> phrases);
/// The phrase occurs in the raw form.
Matcher raw_contains(std::string phrase);
/// One of the addresses occurs in the command form.
Matcher address_contained(std::vector<std::string> addresses);
/// The command form without "-" and ":" (and, when dotted, without ".") equals the 12 hex digits.
Matcher mac_equals(std::string expected, bool dotted);
/// The lower-cased raw form, keeping only letters and digits of any script, equals the 12 hex digits.
Matcher hex_digits_equal(std::string expected);
/// The raw form stripped, upper-cased and without ASCII spaces equals one of the texts ("A", "A类", "A类地址").
Matcher class_letter_in(std::vector<std::string> accepted);
/// The upper-cased raw form contains the capital letter.
Matcher letter_contained(std::string letter);
/// The command form equals the command form of one of the options (the two texts of a route pair).
Matcher match_any(std::vector<std::string> options);
/// The command form equals the command form of the expected text (the generated router rules).
Matcher command_form_equals(const std::string& expected);
/// The VLAN pair: see router_q17_vlan_answer; `other_position` is the 0-based position of the other blank.
Matcher vlan_pair(std::size_t other_position);

/// "rc" occurs in the command form.
Matcher match_router();
/// "活动目录" in the raw form, or the command form is "ad" or contains "active directory".
Matcher match_directory();
/// The intrusion-prevention device; variants 1 to 3 accept different spellings (ValueError otherwise).
Matcher match_ips(int variant);
/// "nat" in the command form or "网络地址转换" in the raw form.
Matcher match_nat();
/// The command form is "fixup" or "fixup protocol ftp".
Matcher match_fixup();
/// The network tap; variant 1 also accepts a hub, variant 2 does not (ValueError for other variants).
Matcher match_tap(int variant);

/// A grader that gives `full` when the command form equals one of `full_forms`, `partial` when it equals one of
/// `partial_forms`, else nothing. The forms are written as command forms.
Grader graded_command(std::vector<std::string> full_forms, Points full, std::vector<std::string> partial_forms,
                      Points partial);

} // namespace zedo::network
