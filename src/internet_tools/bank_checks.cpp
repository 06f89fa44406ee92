/*
 * Checks a list of records for gapless numbering and for distinct identities, using loose equality
 * in both cases. The records are only read, and an empty list passes both checks.
 */
#include "internet_tools/bank_checks.h"

#include <cstdint>

namespace zedo::internet_tools {

using base::Value;

namespace {

Value field_or_null(const Value& record, const char* key)
{
    const Value* value = record.is_map() ? record.get(key) : nullptr;
    return value ? *value : Value();
}

} // namespace

bool ordinals_in_order(const Value::Items& records)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Value* ordinal = records[i].is_map() ? records[i].get("ordinal") : nullptr;
        // Ordinals start at 1 and the index at 0: ordinals 1, 3 fail at index 1, where 2 is
        // expected.
        if (ordinal == nullptr || !base::loose_equal(*ordinal, Value(static_cast<std::int64_t>(i + 1)))) {
            return false;
        }
    }
    return true;
}

bool identities_distinct(const Value::Items& records)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            // A record that is not a map counts as having a null id.
            if (base::loose_equal(field_or_null(records[i], "internal_id"), field_or_null(records[j], "internal_id"))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace zedo::internet_tools
