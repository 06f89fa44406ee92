#pragma once

#include <filesystem>

#include "base/atomic_file.h"

namespace zedo::base {

class Value;

/// Writes `value` to `target` in the atomic_json form (sorted keys, non-ASCII escaped, ", " and ": " separators,
/// no trailing newline) through an atomic replacement, so that readers see either the old file or the new one.
void atomic_json(const std::filesystem::path& target, const Value& value, const AtomicWriteOptions& options = {});

} // namespace zedo::base
