// Translates arbitrary text as a classic pattern from content, compiles it and runs it on a short subject. The
// first byte sets the flags, a NUL byte splits pattern from subject. Only PatternError (and ValueError for a
// subject that is not UTF-8) may come out; the engine's own limits must stop runaway matches.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/regex.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::base;
    if (size == 0 || size > 4096) {
        return 0;
    }
    RegexOptions options;
    options.dotall = (data[0] & 1) != 0;
    options.ignore_case = (data[0] & 2) != 0;
    options.multiline = (data[0] & 4) != 0;
    options.verbose = (data[0] & 8) != 0;
    std::string_view pattern = zedo::fuzz::as_text(data + 1, size - 1);
    std::string_view subject = "Karvo 2026-12-27 a1b2 \xe4\xb8\xad\xe6\x96\x87 \n  x_y";
    if (const auto split = pattern.find('\0'); split != std::string_view::npos) {
        subject = pattern.substr(split + 1);
        pattern = pattern.substr(0, split);
    }
    try {
        (void)translate_classic_pattern(pattern, options);
        const Regex regex(pattern, options);
        (void)regex.search(subject);
        (void)regex.fullmatch(subject);
        (void)regex.finditer(subject);
        if (regex.group_count() <= 1) {
            (void)regex.findall(subject);
        }
    } catch (const PatternError&) {
    } catch (const ValueError&) {
    }
    return 0;
}
