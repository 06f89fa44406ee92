#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/record_text.h"
#include "base/value.h"

// Lenient readers of stored mock-exam records (attempts, papers, results): a member that is missing, null or of
// the wrong kind reads as empty instead of raising.
namespace zedo::mock_exam::records {

/// A shared empty map.
inline const base::Value& empty_map()
{
    static const base::Value empty = base::Value::map();
    return empty;
}

/// The value when it is a map, else the empty map.
inline const base::Value& map_or_empty(const base::Value* value)
{
    return value && value->is_map() ? *value : empty_map();
}

/// The member as text (`base::text_of`), empty when missing or null.
inline std::string text_or_empty(const base::Value& map, std::string_view key)
{
    const base::Value* value = map.get(key);
    return value && !value->is_null() ? base::text_of(value) : "";
}

/// The first non-empty text among the keys.
inline std::string first_text(const base::Value& map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        std::string text = text_or_empty(map, key);
        if (!text.empty())
            return text;
    }
    return "";
}

} // namespace zedo::mock_exam::records
