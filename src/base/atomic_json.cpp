/*
 * Serialises the value before calling the atomic byte writer, so a serialisation error touches no
 * file.
 */
#include "base/atomic_json.h"

#include "base/json.h"
#include "base/value.h"

namespace zedo::base {

void atomic_json(const std::filesystem::path& target, const Value& value, const AtomicWriteOptions& options)
{
    atomic_write_bytes(target, json::dumps_atomic_json(value), options);
}

} // namespace zedo::base
