/*
 * Builds marking rules and question records as base::Value trees, for tests that need a rule table
 * with predictable answers. descriptor() and texts() are the building blocks; five_rules() and
 * application_question_6() assemble them into rule lists, and synthetic_table() files those lists
 * under section names and question numbers. Expected answers are mostly generated from a prefix,
 * the question number and the blank number, so a test can work out the right answer for a blank
 * without looking it up.
 */
#include "network/rule_fixtures.h"

#include <utility>

namespace zedo::network::testing {

base::Value descriptor(std::initializer_list<std::pair<const char*, base::Value>> fields)
{
    base::Map map;
    for (const auto& [key, value] : fields) {
        // The elements of an initializer_list are const, so each value is copied into the map and
        // cannot be moved.
        map.set(key, value);
    }
    return base::Value::map(std::move(map));
}

base::Value texts(std::initializer_list<const char*> items)
{
    base::Value list = base::Value::list();
    for (const char* item : items) {
        list.append(item);
    }
    return list;
}

// Each blank gets its own distinct answer: prefix nm with number 7 expects nm-7-1 to nm-7-5. An
// answer put in the wrong blank therefore does not equal the expected text. The points count per
// blank, so 3 points make the question worth 15.
base::Value five_rules(const std::string& prefix, int number, int points)
{
    base::Value rules = base::Value::list();
    for (int blank = 1; blank <= 5; ++blank) {
        const std::string expected = prefix + "-" + std::to_string(number) + "-" + std::to_string(blank);
        rules.append(descriptor({{"kind", "command_equals"},
                                 {"expected", base::Value(expected)},
                                 {"score", points},
                                 {"standard", base::Value("填“" + expected + "”")}}));
    }
    return rules;
}

// Order matters, as each rule stands for one blank. The 17 rules add up to 20 points: 2, then 4
// times 2, then 2, 1 and 1, then 3 times 1, and 6 times 0.5. Changing a score or a loop count
// changes that total.
base::Value application_question_6()
{
    base::Value rules = base::Value::list();
    rules.append(descriptor({{"kind", "command_equals"},
                             {"expected", "192.0.2.0/30"},
                             {"score", 2},
                             {"standard", "填“192.0.2.0/30”得2分"}}));
    for (int i = 0; i < 4; ++i) {
        // Even i falls on blanks 2 and 4, odd i on blanks 3 and 5, because one rule is already in
        // the list. Both blanks of a pair accept the same two networks, so these can be given in
        // either order.
        const bool first_pair = i % 2 == 0;
        rules.append(descriptor({{"kind", "match_any"},
                                 {"accepted", first_pair ? texts({"192.0.2.64/28", "192.0.2.96/27"})
                                                         : texts({"198.51.100.0/24", "203.0.113.0/24"})},
                                 {"score", 2},
                                 {"standard", "第2、4处填 A 或 B 均可，填对本处得2分"}}));
    }
    rules.append(descriptor({{"kind", "match_ips"}, {"variant", 1}, {"score", 2}, {"standard", "填“IPS”得2分"}}));
    rules.append(
        descriptor({{"kind", "command_contains"}, {"fragment", "rc"}, {"score", 1}, {"standard", "包含“RC”得1分"}}));
    rules.append(
        descriptor({{"kind", "command_contains"}, {"fragment", "e1"}, {"score", 1}, {"standard", "包含“E1”得1分"}}));
    for (int i = 0; i < 3; ++i) {
        rules.append(descriptor({{"kind", "command_in"},
                                 {"accepted", texts({"255.255.255.192", "/26"})},
                                 {"score", 1},
                                 {"standard", "填“255.255.255.192”或“/26”得1分"}}));
    }
    for (int i = 0; i < 6; ++i) {
        const std::string address = "192.0.2." + std::to_string(129 + i);
        rules.append(descriptor({{"kind", "ip_equals"},
                                 {"expected", base::Value(address)},
                                 {"score", 0.5},
                                 {"standard", base::Value("填“" + address + "”得0.5分")}}));
    }
    return rules;
}

// Only the router questions and the generated answers cover a whole range; network_management and
// dhcp hold just the given number, and application just question 6. Question numbers are stored as
// decimal strings, so a lookup needs "6" and not the integer.
base::Value synthetic_table(int number)
{
    base::Map management;
    management.set(std::to_string(number), five_rules("nm", number));
    base::Map dhcp;
    dhcp.set(std::to_string(number), five_rules("dhcp", number));
    base::Map router;
    for (int n = 1; n <= 20; ++n) {
        router.set(std::to_string(n), five_rules("router", n, 3));
    }
    base::Map answers;
    // Questions 21 to 36 hold plain answer strings such as gen-21-1, not rule descriptors, so this
    // section carries no kind or score.
    for (int n = 21; n <= 36; ++n) {
        base::Value list = base::Value::list();
        for (int blank = 1; blank <= 5; ++blank) {
            list.append(base::Value("gen-" + std::to_string(n) + "-" + std::to_string(blank)));
        }
        answers.set(std::to_string(n), list);
    }
    base::Map application;
    application.set("6", application_question_6());
    base::Map table;
    table.set("application", base::Value::map(std::move(application)));
    table.set("network_management", base::Value::map(std::move(management)));
    table.set("dhcp", base::Value::map(std::move(dhcp)));
    table.set("router", base::Value::map(std::move(router)));
    table.set("router_config_answers", base::Value::map(std::move(answers)));
    return base::Value::map(std::move(table));
}

base::Value question_record(const char* category, int number, const char* image)
{
    base::Map map;
    map.set("category", category);
    map.set("number", number);
    // Without an image the key is left out altogether, which differs from a record holding an
    // empty question_image.
    if (image != nullptr) {
        map.set("question_image", image);
    }
    return base::Value::map(std::move(map));
}

} // namespace zedo::network::testing
