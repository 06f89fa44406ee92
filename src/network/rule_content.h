#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/value.h"
#include "network/scoring_rule.h"

// The literal content of the network scoring rule table: the written rules of the application, network-
// management, DHCP and router questions and the expected texts of the generated router rules, read from one JSON
// file beside the question catalogue. The file is checked as a whole when it is loaded, so a question either has
// its complete, valid rule list or none.
namespace zedo::network {

/// The rule families kept as written rules.
enum class RuleFamily { Application, NetworkManagement, Dhcp, Router };

/// The file name of the rule table under the content root.
inline constexpr const char* RULE_CONTENT_FILE = "network_scoring_rules.json";

class NetworkRuleContent {
public:
    /// An empty table: every written family has no rules.
    NetworkRuleContent() = default;

    /// Reads and checks a rule table (format below). Throws ValueError naming the family, question and rule of
    /// the first fault, FileSystemError when the file cannot be read.
    static NetworkRuleContent load(const std::filesystem::path& path);
    /// Checks a parsed table. Layout: {"application": {"1": [rule, ...], ...}, "network_management": {...},
    /// "dhcp": {...}, "router": {"1".."20": [...]}, "router_config_answers": {"21".."36": [five texts]}}; every
    /// section is optional, every rule a descriptor of rule_from_descriptor.
    static NetworkRuleContent from_value(const base::Value& table);
    /// The table under the content root, or an empty one when the file does not exist.
    static NetworkRuleContent load_from_content_root(const std::filesystem::path& content_root);

    /// A fresh rule list for the question, or an empty list when the table has none for it.
    std::vector<NetworkScoringRule> written_rules(RuleFamily family, int number) const;
    /// The five expected texts of router question `number` (21 to 36), or nothing.
    const std::vector<std::string>* router_config_answers(int number) const;
    /// Whether the table holds written rules for the question.
    bool has_written_rules(RuleFamily family, int number) const;

private:
    std::map<RuleFamily, std::map<int, std::vector<base::Value>>> m_written;
    std::map<int, std::vector<std::string>> m_router_answers;
};

/// The number of rules (and blanks) of application question `number` (1 to 36): 11 to 17; 0 outside.
int application_blank_count(int number);

} // namespace zedo::network
