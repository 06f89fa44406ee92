/*
 * Turns one map of rule data into a NetworkScoringRule. The `kind` text is read first and picks
 * the path: "graded" builds a grader with two point levels, while any other kind is looked up in a
 * table of factories that yields a matcher worth one fixed score. Small typed readers fetch the
 * parameters and throw ValueError with the key's name, so a rule is returned only when every field
 * it needs was present and of the right type.
 */
#include "network/rule_descriptor.h"

#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/numbers.h"

namespace zedo::network {
namespace {

// Throws on a missing key, so the typed readers below only have to check the type.
const base::Value& field(const base::Value& descriptor, const char* key)
{
    const base::Value* value = descriptor.get(key);
    if (value == nullptr) {
        throw base::ValueError(std::string("评分规则缺少字段 ") + key);
    }
    return *value;
}

std::string text_field(const base::Value& descriptor, const char* key)
{
    const base::Value& value = field(descriptor, key);
    if (!value.is_text()) {
        throw base::ValueError(std::string("评分规则字段 ") + key + " 必须是文本");
    }
    return value.as_text();
}

// An empty list is refused along with a wrong type, so callers can rely on at least one text. One
// non-text item rejects the whole list.
std::vector<std::string> texts_field(const base::Value& descriptor, const char* key)
{
    const base::Value& value = field(descriptor, key);
    if (!value.is_list() || value.items().empty()) {
        throw base::ValueError(std::string("评分规则字段 ") + key + " 必须是非空的文本列表");
    }
    std::vector<std::string> texts;
    for (const base::Value& item : value.items()) {
        if (!item.is_text()) {
            throw base::ValueError(std::string("评分规则字段 ") + key + " 必须是非空的文本列表");
        }
        texts.push_back(item.as_text());
    }
    return texts;
}

// Other kinds are not converted: the text "1" is an error, not 1.
std::int64_t int_field(const base::Value& descriptor, const char* key)
{
    const base::Value& value = field(descriptor, key);
    if (!value.is_int()) {
        throw base::ValueError(std::string("评分规则字段 ") + key + " 必须是整数");
    }
    return value.as_int64();
}

using Factory = std::function<Matcher(const base::Value&)>;

// Built once, on the first call, and shared afterwards. Each factory reads just the parameters of
// its own kind, so extra fields in a descriptor go unnoticed. "graded" has no entry because it
// needs a grader and two scores, which a Matcher alone cannot carry.
const std::map<std::string, Factory>& factories()
{
    static const std::map<std::string, Factory> table = {
        {"ip_equals", [](const base::Value& d) { return ip_equals(text_field(d, "expected")); }},
        {"ip_in", [](const base::Value& d) { return ip_in(texts_field(d, "accepted")); }},
        {"command_equals", [](const base::Value& d) { return command_equals(text_field(d, "expected")); }},
        {"command_in", [](const base::Value& d) { return command_in(texts_field(d, "accepted")); }},
        {"command_equals_unsuffixed",
         [](const base::Value& d) { return command_equals_unsuffixed(text_field(d, "expected")); }},
        {"range_equals", [](const base::Value& d) { return range_equals(text_field(d, "expected")); }},
        {"command_contains", [](const base::Value& d) { return command_contains(text_field(d, "fragment")); }},
        {"command_contains_either",
         [](const base::Value& d) {
             const std::vector<std::string> pair = texts_field(d, "fragments");
             // Must come before the indexing below: one text would make pair[1] read past the end,
             // and a third would be dropped silently.
             if (pair.size() != 2) {
                 throw base::ValueError("评分规则字段 fragments 必须恰有两个文本");
             }
             return command_contains_either(pair[0], pair[1]);
         }},
        {"command_or_raw_contains",
         [](const base::Value& d) {
             return command_or_raw_contains(text_field(d, "fragment"), text_field(d, "phrase"));
         }},
        {"command_equals_or_raw_contains",
         [](const base::Value& d) {
             return command_equals_or_raw_contains(text_field(d, "expected"), texts_field(d, "phrases"));
         }},
        {"raw_contains", [](const base::Value& d) { return raw_contains(text_field(d, "phrase")); }},
        {"address_contained", [](const base::Value& d) { return address_contained(texts_field(d, "accepted")); }},
        {"mac_equals",
         [](const base::Value& d) {
             // Read with get() instead of field() because the key is optional: absent means false,
             // but a value that is present must be a bool.
             const base::Value* dotted = d.get("dotted");
             if (dotted != nullptr && !dotted->is_bool()) {
                 throw base::ValueError("评分规则字段 dotted 必须是真假值");
             }
             return mac_equals(text_field(d, "expected"), dotted != nullptr && dotted->as_bool());
         }},
        {"hex_digits_equal", [](const base::Value& d) { return hex_digits_equal(text_field(d, "expected")); }},
        {"class_letter_in", [](const base::Value& d) { return class_letter_in(texts_field(d, "accepted")); }},
        {"letter_contained", [](const base::Value& d) { return letter_contained(text_field(d, "letter")); }},
        {"match_any", [](const base::Value& d) { return match_any(texts_field(d, "accepted")); }},
        {"vlan_pair",
         [](const base::Value& d) {
             const std::int64_t position = int_field(d, "other_position");
             // Checked while still signed, since the cast to size_t would turn -1 into a huge
             // position.
             if (position < 0) {
                 throw base::ValueError("评分规则字段 other_position 不能为负数");
             }
             return vlan_pair(static_cast<std::size_t>(position));
         }},
        {"match_router", [](const base::Value&) { return match_router(); }},
        {"match_directory", [](const base::Value&) { return match_directory(); }},
        {"match_ips", [](const base::Value& d) { return match_ips(static_cast<int>(int_field(d, "variant"))); }},
        {"match_nat", [](const base::Value&) { return match_nat(); }},
        {"match_fixup", [](const base::Value&) { return match_fixup(); }},
        {"match_tap", [](const base::Value& d) { return match_tap(static_cast<int>(int_field(d, "variant"))); }},
    };
    return table;
}

NetworkScoringRule graded_rule(const base::Value& descriptor)
{
    NetworkScoringRule rule;
    const Points full = points_from_value(field(descriptor, "max_score"));
    const Points partial = points_from_value(field(descriptor, "partial_score"));
    // Equal values are refused too: full 2 with partial 1 passes, full 2 with partial 2 throws.
    if (!(partial < full)) {
        throw base::ValueError("分级评分规则的部分分必须小于满分");
    }
    rule.score = full;
    rule.max_score = full;
    rule.grader = graded_command(texts_field(descriptor, "full"), full, texts_field(descriptor, "partial"), partial);
    // The grader decides a graded rule; this constant matcher just keeps `matched` callable, as
    // calling an empty std::function would throw.
    rule.matched = [](const std::string&, const std::vector<std::string>&) { return true; };
    return rule;
}

} // namespace

// Integers are range-checked here, while floats and decimals go through their text form to
// Points::parse. Numbers written as text are refused.
Points points_from_value(const base::Value& value)
{
    if (value.is_int()) {
        const std::int64_t number = value.as_int64();
        // Points count halves, so a whole number above half the 64-bit range has no count.
        if (number < 0 || number > std::numeric_limits<std::int64_t>::max() / 2) {
            throw base::ValueError("规则分值无效：" + std::to_string(number));
        }
        return Points::whole(number);
    }
    if (value.is_float() || value.is_decimal()) {
        const std::string text =
            value.is_float() ? base::float_repr(value.as_float()) : value.as_decimal().to_sci_string();
        // Parse is handed text with a decimal point or an exponent: a decimal printed as "3"
        // becomes "3.0", while "1.5" passes unchanged.
        return Points::parse(text.find_first_of(".eE") == std::string::npos ? text + ".0" : text);
    }
    throw base::ValueError("规则分值必须是数字");
}

NetworkScoringRule rule_from_descriptor(const base::Value& descriptor)
{
    if (!descriptor.is_map()) {
        throw base::ValueError("评分规则必须是对象");
    }
    const std::string kind = text_field(descriptor, "kind");
    NetworkScoringRule rule;
    if (kind == "graded") {
        rule = graded_rule(descriptor);
    } else {
        const auto factory = factories().find(kind);
        if (factory == factories().end()) {
            throw base::ValueError("未知的评分规则类型：" + kind);
        }
        // The matcher is built before the score is read, so a parameter fault is reported ahead of
        // a score fault. `max_score` stays unset here, which makes maximum() fall back to `score`.
        rule.matched = factory->second(descriptor);
        rule.score = points_from_value(field(descriptor, "score"));
    }
    rule.kind = kind;
    rule.standard = text_field(descriptor, "standard");
    return rule;
}

} // namespace zedo::network
