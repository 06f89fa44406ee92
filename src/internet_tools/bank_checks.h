#pragma once

#include "base/value.h"

namespace zedo::internet_tools {

/// True when the records' `ordinal` values are 1, 2, … in list order (compared as the original scripts'
/// "==" does, so 1.0 counts as 1).
bool ordinals_in_order(const base::Value::Items& records);

/// True when no two records have equal `internal_id` values (absent ones count as equal to each other).
bool identities_distinct(const base::Value::Items& records);

} // namespace zedo::internet_tools
