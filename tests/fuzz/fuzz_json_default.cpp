// Reads arbitrary bytes as a content document the way the loaders do (a file, UTF-8, the default parse
// options). Only ValueError may come out, and what is read must be written and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "fuzz_support.h"
#include "subjects/json_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::base;
    const auto path = zedo::fuzz::write_scratch("content.json", zedo::fuzz::as_text(data, size));
    try {
        const Value value = zedo::subjects::read_json_document(path);
        const std::string first = json::dumps(value, json::WriteStyle{});
        if (json::dumps(json::parse(first), json::WriteStyle{}) != first) {
            std::abort();
        }
    } catch (const ValueError&) {
    }
    return 0;
}
