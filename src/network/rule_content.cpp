/*
 * Loads the table of scoring rules and refuses it as a whole on the first fault. Both loaders
 * parse the JSON and pass it to from_value(), which checks the section names, then each question
 * against the shape of its family, and finally the router answers. Accepted rules are kept as raw
 * descriptors, and written_rules() builds fresh rule objects from them on each call. Router
 * questions are split: 1 to 20 have full rules, while 21 to 36 have only answer texts.
 */
#include "network/rule_content.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "network/rule_descriptor.h"

namespace zedo::network {
namespace {

// The full table is a few hundred kilobytes; anything far larger is not a rule table.
constexpr std::size_t MAX_RULE_FILE_BYTES = 16 * 1024 * 1024;

// What a family's section must satisfy: question numbers from 1 to last_number, and for each
// question rules that add up to total.
struct FamilyShape {
    RuleFamily family;
    const char* key;
    int last_number;
    Points total;
    std::set<std::int64_t> allowed_halves; // the points a single rule may have, in halves
};

const std::array<FamilyShape, 4>& shapes()
{
    // Points are given in halves, so {1, 2, 4} allows 0.5, 1 and 2 points, and {6} means 3 points,
    // which over five router rules makes the 15.
    static const std::array<FamilyShape, 4> table = {{
        {RuleFamily::Application, "application", 36, Points::whole(20), {1, 2, 4}},
        {RuleFamily::NetworkManagement, "network_management", 36, Points::whole(10), {4}},
        {RuleFamily::Dhcp, "dhcp", 36, Points::whole(10), {4}},
        {RuleFamily::Router, "router", 20, Points::whole(15), {6}},
    }};
    return table;
}

int question_number(const std::string& key, int last_number, const std::string& where)
{
    const std::optional<std::uint32_t> number = base::parse_uint32(key);
    // Comparing with the number written back rejects other spellings such as "01", so each
    // question has exactly one key. It also rejects the empty string that callers pass for a key
    // that is not text.
    if (!number || *number < 1 || *number > static_cast<std::uint32_t>(last_number) || std::to_string(*number) != key) {
        throw base::ValueError(where + "：题号无效 " + key);
    }
    return static_cast<int>(*number);
}

std::size_t expected_rule_count(RuleFamily family, int number)
{
    return family == RuleFamily::Application ? static_cast<std::size_t>(application_blank_count(number)) : 5;
}

// Builds every rule once, so that a fault is found at load time rather than during a scoring.
void check_rules(const FamilyShape& shape, int number, const std::vector<base::Value>& rules)
{
    const std::string where = std::string(shape.key) + " 第" + std::to_string(number) + "题";
    // The count is checked first, so the messages below always refer to rules of a list with the
    // right length.
    if (rules.size() != expected_rule_count(shape.family, number)) {
        throw base::ValueError(where + "：评分规则应有" + std::to_string(expected_rule_count(shape.family, number)) +
                               "条，实际" + std::to_string(rules.size()) + "条");
    }
    Points total;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        NetworkScoringRule rule;
        // The error is thrown again with the family, question and position in front, since the
        // descriptor alone does not tell where it stands in the table.
        try {
            rule = rule_from_descriptor(rules[i]);
        } catch (const base::ValueError& error) {
            throw base::ValueError(where + " 第" + std::to_string(i + 1) + "条：" + error.what());
        }
        if (!shape.allowed_halves.contains(rule.maximum().half_count())) {
            throw base::ValueError(where + " 第" + std::to_string(i + 1) + "条：分值 " + rule.maximum().plain_text() +
                                   " 不属于本类题目");
        }
        total += rule.maximum();
    }
    // With five rules of one fixed value the sum follows already; the test matters for application
    // questions, whose points vary. Question 1 has 13 rules, and seven of 2 points with six of 1
    // point reach the required 20.
    if (total != shape.total) {
        throw base::ValueError(where + "：满分合计应为" + shape.total.plain_text() + "分，实际" + total.g_text() +
                               "分");
    }
}

std::map<int, std::vector<std::string>> router_answers_from(const base::Value& section)
{
    if (!section.is_map()) {
        throw base::ValueError("router_config_answers 必须是对象");
    }
    std::map<int, std::vector<std::string>> answers;
    for (const base::MapEntry& entry : section.as_map()) {
        const std::string key = entry.key.is_text() ? entry.key.as_text() : std::string();
        // The upper limit 36 is enforced here and the lower limit 21 just below, which keeps these
        // answers apart from the router questions that have written rules.
        const int number = question_number(key, 36, "router_config_answers");
        const std::string where = "router_config_answers 第" + key + "题";
        if (number < 21) {
            throw base::ValueError(where + "：只用于第21至36题");
        }
        if (!entry.value.is_list() || entry.value.items().size() != 5) {
            throw base::ValueError(where + "：应有5个文本");
        }
        for (const base::Value& text : entry.value.items()) {
            if (!text.is_text() || text.as_text().empty()) {
                throw base::ValueError(where + "：应有5个非空文本");
            }
            answers[number].push_back(text.as_text());
        }
    }
    return answers;
}

} // namespace

NetworkRuleContent NetworkRuleContent::from_value(const base::Value& table)
{
    if (!table.is_map()) {
        throw base::ValueError("评分规则表必须是对象");
    }
    // Unknown names are refused before any section is read, because the loop below looks up only
    // known keys and would pass over a misspelt section in silence.
    for (const base::MapEntry& entry : table.as_map()) {
        const std::string key = entry.key.is_text() ? entry.key.as_text() : std::string();
        const bool known =
            key == "router_config_answers" ||
            std::any_of(shapes().begin(), shapes().end(), [&](const FamilyShape& s) { return key == s.key; });
        if (!known) {
            throw base::ValueError("评分规则表含有未知部分：" + key);
        }
    }
    // The content is filled locally and returned only at the end, so an exception never leaves a
    // caller with half a table.
    NetworkRuleContent content;
    for (const FamilyShape& shape : shapes()) {
        const base::Value* section = table.get(shape.key);
        // A family may be left out; its questions then simply have no written rules.
        if (section == nullptr) {
            continue;
        }
        if (!section->is_map()) {
            throw base::ValueError(std::string(shape.key) + " 必须是对象");
        }
        for (const base::MapEntry& entry : section->as_map()) {
            const std::string key = entry.key.is_text() ? entry.key.as_text() : std::string();
            const int number = question_number(key, shape.last_number, shape.key);
            if (!entry.value.is_list()) {
                throw base::ValueError(std::string(shape.key) + " 第" + key + "题：评分规则必须是列表");
            }
            check_rules(shape, number, entry.value.items());
            // Storing must follow check_rules(): written_rules() builds from these descriptors
            // later without handling errors of its own.
            content.m_written[shape.family][number] = entry.value.items();
        }
    }
    if (const base::Value* answers = table.get("router_config_answers")) {
        content.m_router_answers = router_answers_from(*answers);
    }
    return content;
}

NetworkRuleContent NetworkRuleContent::load(const std::filesystem::path& path)
{
    base::json::ParseOptions options;
    // A key given twice is an error, so the result never depends on which of two entries for a
    // question would win.
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    return from_value(base::json::parse(base::read_file_limited(path, MAX_RULE_FILE_BYTES), options));
}

NetworkRuleContent NetworkRuleContent::load_from_content_root(const std::filesystem::path& content_root)
{
    const std::filesystem::path path = base::content_path(content_root, RULE_CONTENT_FILE);
    base::json::ParseOptions options;
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    const std::optional<std::string> text = base::read_optional_file_limited(path, MAX_RULE_FILE_BYTES);
    // Without a file text the content is empty and no error is raised, but a text that was read
    // gets the same strict checks as in load().
    return text ? from_value(base::json::parse(*text, options)) : NetworkRuleContent();
}

// An empty result means that the question has no written rules, since the checks at loading admit
// no question with an empty list.
std::vector<NetworkScoringRule> NetworkRuleContent::written_rules(RuleFamily family, int number) const
{
    std::vector<NetworkScoringRule> rules;
    const auto family_rules = m_written.find(family);
    if (family_rules == m_written.end()) {
        return rules;
    }
    const auto question = family_rules->second.find(number);
    if (question == family_rules->second.end()) {
        return rules;
    }
    for (const base::Value& descriptor : question->second) {
        rules.push_back(rule_from_descriptor(descriptor));
    }
    return rules;
}

bool NetworkRuleContent::has_written_rules(RuleFamily family, int number) const
{
    const auto family_rules = m_written.find(family);
    return family_rules != m_written.end() && family_rules->second.contains(number);
}

// The pointer refers into this object's own map, so it must not outlive the object. It is null for
// a number without answers, which includes all below 21.
const std::vector<std::string>* NetworkRuleContent::router_config_answers(int number) const
{
    const auto entry = m_router_answers.find(number);
    return entry == m_router_answers.end() ? nullptr : &entry->second;
}

int application_blank_count(int number)
{
    // Indexed by number minus one: question 6 reads COUNTS[5], which is 17. check_rules() demands
    // exactly this many rules, so changing an entry makes tables with the old count fail to load.
    static constexpr std::array<int, 36> COUNTS = {13, 12, 11, 14, 14, 17, 13, 14, 15, 17, 12, 13,
                                                   13, 12, 12, 12, 12, 12, 13, 12, 13, 13, 12, 13,
                                                   13, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13};
    return number >= 1 && number <= 36 ? COUNTS[static_cast<std::size_t>(number - 1)] : 0;
}

} // namespace zedo::network
