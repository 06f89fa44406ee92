#pragma once

#include <cstddef>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The folder that a programming record names when its raw record gives none.
inline constexpr const char* DEFAULT_CANDIDATE_FOLDER = "C:\\ZEDO_KSWJJ\\1163386350592016";

/// The defaults of one of subject 66's three programming lists.
struct OperationListRules {
    const char* key;
    long long default_score;
    long long default_session;
    const char* default_type; ///< also the default knowledge point
    long long first_default_id;
    const char* category;
};

/// The three programming lists in bank order.
inline constexpr OperationListRules OPERATION_LISTS[] = {
    {"basic_operation_questions", 5, 77, "基本操作题", 20054, "basic_operation"},
    {"simple_application_questions", 15, 57, "简单应用题", 20034, "simple_application"},
    {"comprehensive_application_questions", 20, 57, "综合应用题", 20064, "comprehensive_application"},
};

/// One programming record at raw position `position` (from 1), or null when the entry has no title.
Value normalize_operation_record(const Value& raw, std::size_t position, const OperationListRules& rules);

} // namespace zedo::subjects
