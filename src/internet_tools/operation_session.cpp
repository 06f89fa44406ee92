/*
 * Builds one score row as a map, filling in fallback display texts where the rule supplies none.
 */
#include "internet_tools/operation_session.h"

namespace zedo::internet_tools {

using base::Value;

namespace {

Value display_text(const Value& rule, const char* key, const char* fallback)
{
    // Only an absent key or a rule that is not a map gives the fallback; a key present with null
    // is passed on as null.
    const Value* value = rule.is_map() ? rule.get(key) : nullptr;
    return value != nullptr ? *value : Value(fallback);
}

} // namespace

Value score_row(std::size_t ordinal, const Value& max_points, bool correct, const Value& rule,
                const char* default_knowledge_point, const Value& standard_answer)
{
    // A failed row keeps the number kind of its maximum, so decimal points get a decimal zero.
    const Value zero = max_points.is_decimal() ? Value(base::Decimal{}) : Value(0);
    return Value(base::Map{
        {"ordinal", Value(static_cast<std::int64_t>(ordinal))},
        {"max_points", max_points},
        {"points", correct ? max_points : zero},
        {"logic", display_text(rule, "logic", "单一")},
        {"knowledge_point", display_text(rule, "knowledge_point", default_knowledge_point)},
        {"requirement", display_text(rule, "requirement", "")},
        {"standard_answer", standard_answer},
        {"candidate_answer", Value(correct ? "true" : "false")},
        {"correct", Value(correct)},
    });
}

} // namespace zedo::internet_tools
