#pragma once

#include <cstddef>
#include <string>

#include "base/value.h"

// The catalogue choice records that subjects 65 and 66 share: each raw record normalised into the runtime form,
// joining its chapter's knowledge points as the bank is read.
namespace zedo::subjects {

using base::Value;

/// The growing chapter and knowledge-point lists that choice records join while a bank is normalised.
struct ChoiceBankContext {
    Value chapters = Value::list();
    Value knowledge_points = Value::list();
    std::string subject_name;
};

/// One catalogue choice record of subject 65 or 66 at raw position `position` (from 1), or null when the raw
/// entry is dropped (not a mapping, or neither title nor question image). New knowledge points join `context`.
Value normalize_catalog_choice(const Value& raw, std::size_t position, ChoiceBankContext& context);

/// A raw record's `internal_id`, else `first_default` + `position` - 1 (position from 1), as text.
Value id_or_default(const Value& raw, long long first_default, std::size_t position);

} // namespace zedo::subjects
