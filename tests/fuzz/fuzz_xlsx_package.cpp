// Opens arbitrary bytes as a saved workbook with the package reader's own ZIP and XML rules, builds the workbook
// model and reads every block, sheet, cell and row record. Only the documented value errors may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "base/value.h"
#include "fuzz_support.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::wps_spreadsheet_scoring;
    const auto path = zedo::fuzz::write_scratch("book.xlsx", zedo::fuzz::as_text(data, size));
    try {
        const XlsxPackage package(path, 64u << 20);
        for (const auto& part : package.part_names()) {
            (void)package.relationships(part);
            (void)package.content_type(part);
        }
        const WorkbookModel& model = package.model();
        std::size_t seen = 0;
        for (const auto& name : model.sheet_names()) {
            const SheetModel* sheet = model.sheet(name);
            if (sheet == nullptr) {
                continue;
            }
            const auto count = [&seen](const std::string& key, const zedo::base::Value&) { seen += key.size(); };
            sheet->for_each_cell(count);
            sheet->for_each_row(count);
        }
        (void)seen;
        (void)model.to_value();
    } catch (const zedo::base::ValueError&) {
    }
    return 0;
}
