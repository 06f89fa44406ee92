// Opens arbitrary bytes as a package under the strict rules and reads every member it accepts. Refusals are
// expected; crashes, sanitizer reports, hangs and runaway memory are the faults looked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::formats;
    ZipOptions options;
    options.features = ZipFeatureRule{};
    options.limits.max_ratio = 200;
    options.limits.max_member_bytes = 16u << 20;
    options.limits.max_total_bytes = 64u << 20;
    try {
        const auto archive =
            ZipArchive::open(memory_source(std::string(reinterpret_cast<const char*>(data), size)), options);
        std::uint64_t total = 0;
        for (const auto& member : archive.members()) {
            total += archive.read(member, [](std::string_view) {}, total);
        }
    } catch (const ZipError&) {
    }
    return 0;
}
