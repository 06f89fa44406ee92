// Checks arbitrary bytes as a packaged presentation archive, compared with themselves. The check is noexcept and
// must say false for every fault; when it calls the archive equivalent to itself, the preflight and the decoder
// on their own must agree that its one member is readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/stamped_file.h"
#include "subjects/office_chapters/packaged_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::subjects;
    const auto path = zedo::fuzz::write_scratch("WPP.zip", zedo::fuzz::as_text(data, size));
    if (!equivalent_packaged_presentation(path, path)) {
        return 0;
    }
    const auto file = StampedFile::open(path);
    if (!file) {
        std::abort();
    }
    const auto layout = packaged_zip::preflight(*file);
    if (!layout || !packaged_zip::decode_payload(*file, layout->first)) {
        std::abort();
    }
    return 0;
}
