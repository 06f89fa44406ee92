/*
 * Chooses the rule list that scores a question, from the page's mode, the question's category and
 * its number. Checks run from the most specific to the most general, and the first that fits wins,
 * with IP planning as the fallback. Most lists come from the written rules in NetworkRuleContent,
 * while the higher router numbers are built from expected texts. An unusable question number
 * becomes 0, which lies outside the accepted range and so gives an empty list.
 */
#include "network/rule_table.h"

#include <cmath>

#include "base/numbers.h"
#include "base/text.h"
#include "network/answer_forms.h"
#include "network/ip_planning.h"

namespace zedo::network {

bool is_network_application_mode(const std::string& page_title, const std::string& subject_code)
{
    return page_title == "应用题" && subject_code == "35";
}

int question_number(const base::Value& question)
{
    const base::Value* number = question.is_map() ? question.get("number") : nullptr;
    if (number == nullptr) {
        return 0;
    }
    if (number->is_int()) {
        const std::optional<std::int64_t> small = number->small_int();
        // Integers that do not fit an int give 0 instead of wrapping: 3000000000 is above
        // INT32_MAX and yields 0.
        return small && *small >= INT32_MIN && *small <= INT32_MAX ? static_cast<int>(*small) : 0;
    }
    if (number->is_float()) {
        const double value = number->as_float();
        // Casting NaN, an infinity or an out-of-range double to int is undefined, so these are
        // filtered out before the cast.
        return std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<int>(std::trunc(value)) : 0;
    }
    if (number->is_text()) {
        const std::string text = base::strip(number->as_text());
        // The sign is taken off first because the parser is unsigned: " -7 " is stripped to "-7",
        // parsed as 7 and negated.
        const bool negative = !text.empty() && text.front() == '-';
        const std::optional<std::uint32_t> parsed = base::parse_uint32(negative ? text.substr(1) : text);
        if (parsed && *parsed <= INT32_MAX) {
            return negative ? -static_cast<int>(*parsed) : static_cast<int>(*parsed);
        }
    }
    return 0;
}

std::string question_field(const base::Value& question, const char* key)
{
    const base::Value* value = question.is_map() ? question.get(key) : nullptr;
    return value != nullptr ? value_text(*value) : std::string();
}

std::vector<NetworkScoringRule> generated_router_rules(const NetworkRuleContent& content, int number)
{
    std::vector<NetworkScoringRule> rules;
    const std::vector<std::string>* answers = content.router_config_answers(number);
    if (answers == nullptr) {
        return rules;
    }
    for (const std::string& expected : *answers) {
        // `max_score` and `grader` stay unset, so each is a fixed-point rule and five texts add up
        // to 15 points. The kind is set by hand, as these rules do not pass through
        // rule_from_descriptor.
        NetworkScoringRule rule;
        rule.standard = "填 \u201C" + expected + "\u201D 得3分";
        rule.score = Points::whole(3);
        rule.matched = command_form_equals(expected);
        rule.kind = "command_form_equals";
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<NetworkScoringRule> comprehensive_scoring_rules(const NetworkRuleContent& content,
                                                            const RuleQuestionContext& context, int number)
{
    const bool in_range = number >= 1 && number <= 36;
    if (!in_range) {
        return {};
    }
    // Tested before the category, so in application mode the category has no influence.
    if (is_network_application_mode(context.page_title, context.subject_code)) {
        return content.written_rules(RuleFamily::Application, number);
    }
    const std::string category = question_field(context.question, "category");
    if (category == "网络管理技术") {
        return content.written_rules(RuleFamily::NetworkManagement, number);
    }
    if (category == "DHCP协议") {
        return content.written_rules(RuleFamily::Dhcp, number);
    }
    const bool router_image = is_router_config_question(context.question);
    // Number 10 needs the router category, number 18 the router image. Number 18 with the category
    // but no image falls through to the IP-planning rules.
    if ((category == "路由器及其配置" && number <= 15) || (router_image && number >= 16 && number <= 20)) {
        return content.written_rules(RuleFamily::Router, number);
    }
    if (router_image && number >= 21) {
        // Every router question 21 to 36 has generated rules; a table without the entry gives no rules rather
        // than the IP-planning rules of the same number, which would score the listing against an address table.
        return generated_router_rules(content, number);
    }
    return ip_planning_rules(number);
}

} // namespace zedo::network
