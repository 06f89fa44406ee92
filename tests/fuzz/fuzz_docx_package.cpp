// Opens arbitrary bytes as a word-processing package, reads every part's relationships and builds the document
// model. Only value errors may come out.
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "fuzz_support.h"
#include "wps_word_scoring/package_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::wps_word_scoring;
    const auto path = zedo::fuzz::write_scratch("document.docx", zedo::fuzz::as_text(data, size));
    try {
        const DocxPackage package(path, 64ll << 20);
        for (const auto& part : package.part_names()) {
            (void)package.relationships(part);
        }
        (void)package.document_model();
    } catch (const zedo::base::ValueError&) {
    }
    return 0;
}
