// Feeds parsed JSON to the checks of the network scoring rule table, as a whole table and, for a map, as one rule
// descriptor; a table that passes must yield every question's rule list. Only value errors may come out.
#include <cstddef>
#include <cstdint>

#include "fuzz_json_input.h"
#include "network/rule_content.h"
#include "network/rule_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo;
    const auto value = fuzz::parse_json_input(data, size);
    if (!value) {
        return 0;
    }
    fuzz::refusal_allowed([&] {
        const auto table = network::NetworkRuleContent::from_value(*value);
        for (const auto family : {network::RuleFamily::Application, network::RuleFamily::NetworkManagement,
                                  network::RuleFamily::Dhcp, network::RuleFamily::Router}) {
            for (int number = 0; number <= 40; ++number) {
                (void)table.written_rules(family, number);
            }
        }
        for (int number = 21; number <= 36; ++number) {
            (void)table.router_config_answers(number);
        }
    });
    fuzz::refusal_allowed([&] { (void)network::rule_from_descriptor(*value); });
    fuzz::refusal_allowed([&] { (void)network::points_from_value(*value); });
    return 0;
}
