// Reads arbitrary bytes as JSON under options chosen by the first byte; only ValueError may come out. What it
// reads must survive being written and read again: the second text must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::base;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    json::ParseOptions options;
    options.allow_bom = (choice & 1) != 0;
    options.duplicate_keys = (choice & 2) != 0 ? json::DuplicateKeys::Refuse : json::DuplicateKeys::LastWins;
    options.allow_nan = (choice & 4) != 0;
    options.max_depth = 64;
    options.max_number_length = 200;
    if ((choice & 8) != 0) {
        options.parse_float = [](std::string_view literal) { return Value(std::string(literal)); };
    }
    json::WriteStyle style;
    style.ensure_ascii = (choice & 16) != 0;
    style.sort_keys = (choice & 32) != 0;
    style.indent = (choice & 64) != 0 ? 1 : -1;
    try {
        const std::string first = json::dumps(json::parse(text, options), style);
        json::ParseOptions again;
        again.max_depth = 64;
        again.max_number_length = 10000;
        if (json::dumps(json::parse(first, again), style) != first) {
            std::abort();
        }
    } catch (const ValueError&) {
    }
    return 0;
}
