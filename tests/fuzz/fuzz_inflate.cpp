// Feeds arbitrary bytes to the bounded raw and gzip inflaters; only InflateError may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::formats;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        inflate_raw(bytes, 4u << 20);
    } catch (const InflateError&) {
    }
    try {
        gunzip(bytes, 4u << 20);
    } catch (const InflateError&) {
    }
    return 0;
}
