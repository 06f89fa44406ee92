#pragma once

// Shared by the fuzz targets of content loaders and client replies: the input parsed as JSON with the default
// options, as the loaders and clients read it. Inputs that are not JSON are skipped, since the JSON reader has
// targets of its own.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/errors.h"
#include "base/json.h"
#include "base/value.h"
#include "fuzz_support.h"

namespace zedo::fuzz {

inline std::optional<base::Value> parse_json_input(const std::uint8_t* data, std::size_t size)
{
    try {
        return base::json::parse(as_text(data, size));
    } catch (const base::ValueError&) {
        return std::nullopt;
    }
}

/// Runs `check` and lets only a ValueError (the loaders' refusal) pass.
template <typename Check> void refusal_allowed(Check&& check)
{
    try {
        check();
    } catch (const base::ValueError&) {
    }
}

} // namespace zedo::fuzz
