/*
 * Compares a table of network question rules with the kinds, points and variants written down
 * here, and returns each difference as a line of text. Application questions are checked blank by
 * blank against a layout kept as short strings, which are parsed when needed. The other three
 * families have five rules per question, checked against special blanks or sets of allowed kinds,
 * and then against a total per kind for the family. One Checker passes through all the checks and
 * gathers the faults, so a difference does not stop the run.
 */
#include "network_kinds_lint.h"

#include <map>
#include <set>
#include <sstream>

#include "base/numbers.h"

namespace zedo::cli {
namespace {

using base::Value;

/// What one blank's rule must be: its matcher kind, points and, for the named matchers with variants and the
/// MAC comparison, which variant.
struct Expected {
    std::string kind;
    // Compared exactly with the rule's points; the values used here, 0.5, 1, 2 and 3, have exact
    // binary forms.
    double points = 0;
    int variant = 0;     // match_ips and match_tap: 1, 2 or 3; 0 for the other kinds
    bool dotted = false; // mac_equals: the variant that also drops dots
};

// The application questions' blanks, kind by kind: "kind first-last (points)".
const std::vector<std::pair<std::vector<int>, const char*>> APPLICATION_LAYOUT = {
    {{1}, "command_equals 1-2 (2); match_any 3-6 (2); command_or_raw_contains 7 (2); command_in 8-10 (1); "
          "range_equals 11-13 (1)"},
    {{2}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); command_or_raw_contains 8 (2); "
          "command_in 9-10 (1); ip_equals 11-12 (1)"},
    {{3}, "command_equals 1 (2); command_equals_unsuffixed 2 (2); match_any 3-6 (2); command_equals 7 (2); "
          "command_contains 8 (2); command_equals 9 (2); command_in 10 (1); range_equals 11 (1)"},
    {{4}, "command_equals 1-2 (2); match_any 3-6 (2); match_router 7 (1); command_equals 8 (1); command_in 9-11 (1); "
          "range_equals 12-14 (1)"},
    {{5}, "command_equals 1-2 (2); match_any 3-6 (2); match_directory 7 (1); command_equals 8 (1); command_in 9 (1); "
          "ip_equals 10-11 (1); command_in 12 (1); ip_equals 13-14 (1)"},
    {{6, 10}, "command_equals 1 (2); match_any 2-5 (2); match_ips 6 (2); command_contains 7-8 (1); "
              "command_in 9-11 (1); ip_equals 12-17 (0.5)"},
    {{7, 12, 13}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); command_equals 8-9 (1); "
                  "command_in 10-11 (1); ip_equals 12-13 (1)"},
    {{8}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); match_nat 8 (2); command_in 9-10 (1); "
          "ip_equals 11-14 (0.5)"},
    {{9}, "command_equals 1-2 (2); match_any 3-6 (2); command_in 7 (1); ip_equals 8-9 (0.5); command_in 10 (1); "
          "ip_equals 11-12 (0.5); match_ips 13 (2); command_contains 14 (1); command_equals 15 (1)"},
    {{11}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); match_fixup 8 (2); command_in 9-10 (1); "
           "ip_equals 11-12 (1)"},
    {{14}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); match_ips 8 (2); command_in 9 (1); "
           "ip_equals 10 (1); command_in 11 (1); ip_equals 12 (1)"},
    {{15}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); command_contains 8 (2); "
           "command_in 9 (1); ip_equals 10 (1); command_in 11 (1); ip_equals 12 (1)"},
    {{16, 17, 20, 23}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7-8 (2); command_in 9-10 (1); "
                       "ip_equals 11-12 (1)"},
    {{18}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); command_in 8 (2); command_in 9-10 (1); "
           "ip_equals 11-12 (1)"},
    {{19, 21, 22, 24}, "command_equals 1-2 (2); match_any 3-6 (2); command_in 7 (2); command_equals 8-9 (1); "
                       "command_in 10-11 (1); ip_equals 12-13 (1)"},
    {{25, 26, 34, 35}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7-8 (1); command_equals 9 (2); "
                       "command_in 10-11 (1); ip_equals 12-13 (1)"},
    {{27, 30}, "command_equals 1-2 (2); match_any 3-6 (2); match_tap 7 (2); command_equals 8-9 (1); "
               "command_in 10-11 (1); ip_equals 12-13 (1)"},
    {{28, 32, 36}, "command_equals 1-2 (2); match_any 3-6 (2); match_ips 7 (2); command_equals 8-9 (1); "
                   "command_in 10-11 (1); ip_equals 12-13 (1)"},
    {{29}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); command_contains 8 (2); "
           "command_in 9-10 (1); ip_equals 11-12 (1)"},
    {{31}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7-8 (1); command_equals 9 (2); "
           "command_in 10 (1); ip_equals 11 (1); command_in 12 (1); ip_equals 13 (1)"},
    {{33}, "command_equals 1-2 (2); match_any 3-6 (2); command_equals 7 (2); match_tap 8 (2); command_in 9-10 (1); "
           "ip_equals 11-12 (1)"},
};

// Which variant of a named matcher each application question uses.
const std::map<int, int> IPS_VARIANTS = {{6, 1}, {9, 1}, {10, 1}, {14, 2}, {28, 3}, {32, 3}, {36, 3}};
// Must have an entry for each question whose layout names match_tap, just as IPS_VARIANTS must for
// match_ips, because parse_layout looks the number up with at(), which throws when it is missing.
const std::map<int, int> TAP_VARIANTS = {{27, 1}, {33, 1}, {30, 2}};

// Expands a layout into one entry per blank, in order: "command_equals 1-2 (2); match_any 3-6 (2)"
// gives two entries and then four. An entry's place in the result is its blank number, and the
// ranges decide just how many are appended, so a layout has to start at 1 and run on without gaps
// or overlaps.
std::vector<Expected> parse_layout(const std::string& layout, int number)
{
    std::vector<Expected> blanks;
    std::stringstream parts(layout);
    std::string part;
    while (std::getline(parts, part, ';')) {
        std::stringstream words(part);
        std::string kind;
        std::string range;
        std::string points;
        words >> kind >> range >> points;
        // A single number such as "7" has no dash: the first substr then takes the whole text, and
        // last equals first.
        const std::size_t dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        // Strips the parentheses before the conversion, so "(0.5)" becomes 0.5. The points must be
        // written without blanks inside, since they are read as one word.
        Expected blank{kind, std::stod(points.substr(1, points.size() - 2))};
        if (kind == "match_ips")
            blank.variant = IPS_VARIANTS.at(number);
        if (kind == "match_tap")
            blank.variant = TAP_VARIANTS.at(number);
        for (int i = first; i <= last; ++i)
            blanks.push_back(blank);
    }
    return blanks;
}

// Gives the layout of the first group that lists the number, or an empty list when none does;
// check_application then expects no rules and reports whatever count it finds. The number is
// handed on because questions of one group can differ in variant: 27 and 30 share a layout, but
// have match_tap variants 1 and 2.
std::vector<Expected> application_layout(int number)
{
    for (const auto& [numbers, layout] : APPLICATION_LAYOUT)
        for (int n : numbers)
            if (n == number)
                return parse_layout(layout, number);
    return {};
}

// The network-management blanks that the layout names one by one; every other blank asks for an address, a
// field, a port, a command or a host name.
const std::map<std::pair<int, int>, Expected> MANAGEMENT_SPECIAL = {
    {{3, 1}, {"graded", 2}}, {{4, 2}, {"graded", 2}}, {{4, 3}, {"graded", 2}},
    {{3, 2}, {"command_contains_either", 2}}, {{5, 1}, {"command_contains_either", 2}},
    {{8, 1}, {"command_contains_either", 2}},
    {{12, 5}, {"raw_contains", 2}}, {{14, 3}, {"raw_contains", 2}}, {{16, 1}, {"raw_contains", 2}},
    {{18, 2}, {"raw_contains", 2}}, {{20, 1}, {"raw_contains", 2}}, {{35, 4}, {"raw_contains", 2}},
    {{26, 4}, {"mac_equals", 2}}, {{33, 4}, {"mac_equals", 2}},
    {{22, 4}, {"mac_equals", 2, 0, true}}, {{23, 4}, {"mac_equals", 2, 0, true}}, {{31, 5}, {"mac_equals", 2, 0, true}},
    {{23, 5}, {"address_contained", 2}}, {{26, 5}, {"address_contained", 2}}, {{31, 4}, {"address_contained", 2}},
    {{24, 2}, {"command_equals_or_raw_contains", 2}}, {{33, 1}, {"command_contains", 2}},
};
// The kinds accepted for a management blank without an entry of its own, and the base set for each
// DHCP blank, which some questions extend.
const std::set<std::string> ANSWER_KINDS = {"ip_equals", "command_equals", "command_in"};

// How many rules of each kind a family has.
const std::map<std::string, std::map<std::string, int>> FAMILY_COUNTS = {
    {"network_management",
     {{"command_equals", 88}, {"ip_equals", 62}, {"command_in", 8}, {"raw_contains", 6}, {"mac_equals", 5},
      {"graded", 3}, {"address_contained", 3}, {"command_contains_either", 3}, {"command_contains", 1},
      {"command_equals_or_raw_contains", 1}}},
    {"dhcp", {{"ip_equals", 126}, {"command_equals", 31}, {"hex_digits_equal", 13}, {"command_in", 7}, {"mac_equals", 3}}},
    {"router", {{"command_equals", 97}, {"command_in", 1}, {"vlan_pair", 2}}},
};
// The DHCP questions with MAC address blanks, and how many each has.
const std::map<int, int> DHCP_HEX = {{3, 1}, {5, 1}, {21, 1}, {23, 1}, {24, 2}, {25, 1}, {26, 1},
                                     {27, 1}, {28, 1}, {29, 1}, {31, 1}, {36, 1}};
// Questions with one mac_equals blank each, three in all, as FAMILY_COUNTS says for dhcp. The
// numbers in DHCP_HEX likewise add up to its 13 hex_digits_equal rules, so a change to either
// table needs the matching change there.
const std::set<int> DHCP_MAC = {11, 12, 15};

// A missing key or a value that is not text gives an empty string. No expected kind is empty, so a
// malformed rule shows up as a fault and does not end the check.
std::string text_of(const Value& rule, const char* key)
{
    const Value* value = rule.get(key);
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// A graded rule has its points under max_score, other rules under score. An integer 2 and a float
// 2.0 come out equal. A missing value or one that is not a number gives -1, which no expected
// value equals.
double points_of(const Value& rule)
{
    const Value* value = rule.get(text_of(rule, "kind") == "graded" ? "max_score" : "score");
    if (value == nullptr)
        return -1;
    if (value->is_int())
        return static_cast<double>(value->as_int64());
    return value->is_float() ? value->as_float() : -1;
}

// No variant reads as 0, the default in Expected, so kinds without variants need not carry the
// key.
int variant_of(const Value& rule)
{
    const Value* value = rule.get("variant");
    return value != nullptr && value->is_int() ? static_cast<int>(value->as_int64()) : 0;
}

// A missing key or a value that is not a boolean reads as false, which is also the default in
// Expected.
bool dotted_of(const Value& rule)
{
    const Value* value = rule.get("dotted");
    return value != nullptr && value->is_bool() && value->as_bool();
}

// Names the variant and the dotted mark when they differ from their defaults, so a plain rule
// shows just its kind and points. Both halves of a message from blank() are made here, and so can
// be compared word for word.
std::string describe(const std::string& kind, double points, int variant, bool dotted)
{
    std::string text = kind;
    if (variant != 0)
        text += " variant " + std::to_string(variant);
    if (dotted)
        text += " dotted";
    return text + " (" + base::format_g(points) + ")";
}

// Gathers faults in the order they are found. Callers also push to faults directly when a message
// concerns a whole question or family and has no blank number.
class Checker {
public:
    std::vector<std::string> faults;

    // For a blank with one permitted form: kind, points, variant and dotted must all agree, and a
    // difference in several of them still makes one fault.
    void blank(const std::string& where, int number, int blank, const Value& rule, const Expected& expected)
    {
        const std::string kind = text_of(rule, "kind");
        const double points = points_of(rule);
        if (kind != expected.kind || points != expected.points || variant_of(rule) != expected.variant ||
            dotted_of(rule) != expected.dotted) {
            fault(where, number, blank,
                  describe(kind, points, variant_of(rule), dotted_of(rule)) + ", expected " +
                      describe(expected.kind, expected.points, expected.variant, expected.dotted));
        }
    }

    // For a blank that may have one of several kinds. The variant and dotted marks are not
    // compared, so a caller that cares about them has to test them itself, as check_family does
    // for mac_equals.
    void one_of(const std::string& where, int number, int blank, const Value& rule, const std::set<std::string>& kinds,
                double points)
    {
        const std::string kind = text_of(rule, "kind");
        if (!kinds.contains(kind) || points_of(rule) != points) {
            std::string names;
            // The names follow the set's sorted order; ANSWER_KINDS reads "command_equals or
            // command_in or ip_equals".
            for (const std::string& name : kinds)
                names += (names.empty() ? "" : " or ") + name;
            fault(where, number, blank,
                  describe(kind, points_of(rule), 0, false) + ", expected " + names + " (" + base::format_g(points) + ")");
        }
    }

    // Builds the line in the form "router/17 blank 2: ...", with question and blank both counted
    // from 1.
    void fault(const std::string& where, int number, int blank, const std::string& what)
    {
        faults.push_back(where + "/" + std::to_string(number) + " blank " + std::to_string(blank) + ": " + what);
    }
};

// Questions are keyed by their number as decimal text, so 7 is looked up as "7". A missing family,
// a missing question or a value of the wrong type gives null. The result points into the table and
// is not a copy, so the table must outlive its use.
const Value::Items* question_rules(const Value& table, const char* family, int number)
{
    const Value* section = table.get(family);
    const Value* rules = section != nullptr && section->is_map() ? section->get(std::to_string(number)) : nullptr;
    return rules != nullptr && rules->is_list() ? &rules->items() : nullptr;
}

void check_application(const Value& table, Checker& check)
{
    for (int number = 1; number <= 36; ++number) {
        const std::vector<Expected> layout = application_layout(number);
        const Value::Items* rules = question_rules(table, "application", number);
        // With a different number of rules the blanks could not be paired by position, so the
        // question gets one fault for its count and its rules are not compared. A missing question
        // is reported as having 0 rules.
        if (rules == nullptr || rules->size() != layout.size()) {
            check.faults.push_back("application/" + std::to_string(number) + ": " +
                                   std::to_string(rules != nullptr ? rules->size() : 0) + " rules, expected " +
                                   std::to_string(layout.size()));
            continue;
        }
        for (std::size_t i = 0; i < layout.size(); ++i)
            check.blank("application", number, static_cast<int>(i + 1), (*rules)[i], layout[i]);
    }
}

// The five rules of each question of a family: the layout's blanks where it names them, an answer kind
// elsewhere, and the family's count of every kind.
void check_family(const Value& table, const char* family, int last, double points, Checker& check)
{
    // Totals per kind over the whole family, compared after the last question.
    std::map<std::string, int> counts;
    for (int number = 1; number <= last; ++number) {
        const Value::Items* rules = question_rules(table, family, number);
        if (rules == nullptr || rules->size() != 5) {
            check.faults.push_back(std::string(family) + "/" + std::to_string(number) + ": " +
                                   std::to_string(rules != nullptr ? rules->size() : 0) + " rules, expected 5");
            // The skipped question adds nothing to counts, so one wrong length usually brings
            // faults in the family totals as well.
            continue;
        }
        // Counts for this question alone, needed for the DHCP check of MAC address rules below.
        std::map<std::string, int> kinds;
        for (std::size_t i = 0; i < rules->size(); ++i) {
            const Value& rule = (*rules)[i];
            const int blank = static_cast<int>(i + 1);
            const std::string kind = text_of(rule, "kind");
            ++counts[kind];
            ++kinds[kind];
            // The name is made a string because == on two char pointers would compare addresses
            // and not text.
            if (std::string(family) == "network_management") {
                // A blank named in MANAGEMENT_SPECIAL must match its entry exactly. For example,
                // blank 4 of question 22 must be a dotted mac_equals, while blank 1 of that
                // question has no entry and may be any answer kind.
                const auto special = MANAGEMENT_SPECIAL.find({number, blank});
                if (special != MANAGEMENT_SPECIAL.end())
                    check.blank(family, number, blank, rule, special->second);
                else
                    check.one_of(family, number, blank, rule, ANSWER_KINDS, points);
            } else if (std::string(family) == "router") {
                // Two router questions depart from command_equals: blank 1 of question 19, and
                // blanks 2 and 3 of question 17. That leaves 97 of the 100 blanks, the number
                // FAMILY_COUNTS holds for command_equals. The 3 points are written here and do not
                // follow the points parameter.
                const Expected expected = number == 19 && blank == 1               ? Expected{"command_in", 3}
                                          : number == 17 && (blank == 2 || blank == 3) ? Expected{"vlan_pair", 3}
                                                                                       : Expected{"command_equals", 3};
                check.blank(family, number, blank, rule, expected);
            } else {
                // A copy for this blank, so that the kinds added for one question do not carry
                // over to the next.
                std::set<std::string> allowed = ANSWER_KINDS;
                if (DHCP_HEX.contains(number))
                    allowed.insert("hex_digits_equal");
                if (DHCP_MAC.contains(number))
                    allowed.insert("mac_equals");
                check.one_of(family, number, blank, rule, allowed, points);
                // Tested separately because one_of does not look at the dotted mark; such a rule
                // would otherwise pass.
                if (kind == "mac_equals" && dotted_of(rule))
                    check.fault(family, number, blank, "mac_equals dotted, expected the plain mac_equals");
            }
        }
        if (std::string(family) == "dhcp") {
            const auto hex = DHCP_HEX.find(number);
            // Both kinds are added up, and a kind that did not occur counts as 0. Allowing a kind
            // above does not demand it, so this is where a missing MAC address rule in a question
            // is noticed.
            const int macs = kinds["hex_digits_equal"] + kinds["mac_equals"];
            // The count in DHCP_HEX comes first, then 1 for a question in DHCP_MAC, and 0 for the
            // rest. Question 24 therefore needs 2, question 11 needs 1 and question 1 none.
            const int wanted = hex != DHCP_HEX.end() ? hex->second : DHCP_MAC.contains(number) ? 1 : 0;
            if (macs != wanted)
                check.faults.push_back("dhcp/" + std::to_string(number) + ": " + std::to_string(macs) +
                                       " MAC address rules, expected " + std::to_string(wanted));
        }
    }
    // Catches a swap between two allowed kinds, which the check of the single blank lets through:
    // an ip_equals turned into command_equals makes one total too low and the other too high. The
    // wanted totals add up to five per question, 180 for 36 questions and 100 for the router's 20.
    // A family without an entry makes at() throw.
    for (const auto& [kind, wanted] : FAMILY_COUNTS.at(family)) {
        if (counts[kind] != wanted)
            check.faults.push_back(std::string(family) + ": " + std::to_string(counts[kind]) + " " + kind +
                                   " rules, expected " + std::to_string(wanted));
    }
}

} // namespace

// Returns an empty list when the table agrees with everything expected here. Faults come family by
// family in the order of the calls, with a family's totals after its questions.
std::vector<std::string> network_kind_faults(const Value& table)
{
    Checker check;
    check_application(table, check);
    check_family(table, "network_management", 36, 2, check);
    check_family(table, "dhcp", 36, 2, check);
    check_family(table, "router", 20, 3, check);
    return check.faults;
}

} // namespace zedo::cli
