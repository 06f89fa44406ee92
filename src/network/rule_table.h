#pragma once

#include <string>
#include <vector>

#include "base/value.h"
#include "network/rule_content.h"
#include "network/scoring_rule.h"

// Which rule list scores a question of the network page.
namespace zedo::network {

/// The page's mode and the question whose rules are wanted.
struct RuleQuestionContext {
    std::string page_title;   ///< "综合题" or "应用题"
    std::string subject_code; ///< the subject's exam code as text
    base::Value question;     ///< the page's current question (a `PracticeQuestion` map)
};

/// True when the page title is "应用题" and the subject code is "35".
bool is_network_application_mode(const std::string& page_title, const std::string& subject_code);

/// A question's `number` taken as an integer: ints as they are, whole floats and integer texts converted; 0 when
/// absent or not a whole number.
int question_number(const base::Value& question);

/// The text of a question field ("" when absent or null).
std::string question_field(const base::Value& question, const char* key);

/// The rule list of the context's question for `number`, in blank order; empty when the question has no rule
/// scoring. Lookup: application mode (1-36); category "网络管理技术" (1-36); "DHCP协议" (1-36); "路由器及其配置"
/// (1-15); a router image (16-20 written, 21-36 generated from the router answers); else the IP-planning rules of
/// the number (1-36). Every call builds a new list.
std::vector<NetworkScoringRule> comprehensive_scoring_rules(const NetworkRuleContent& content,
                                                            const RuleQuestionContext& context, int number);

/// The five generated rules of router question `number` from the table's expected texts; empty without them.
std::vector<NetworkScoringRule> generated_router_rules(const NetworkRuleContent& content, int number);

} // namespace zedo::network
