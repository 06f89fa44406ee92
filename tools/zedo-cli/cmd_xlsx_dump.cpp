#include <iostream>

#include "base/paths.h"
#include "command.h"
#include "wps_spreadsheet_scoring/model/model_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace {

// Prints the workbook model of one file as canonical JSON, or the reader's refusal and exit status 1. The text
// is written as the records are made, so a large workbook's model is never held whole.
int run(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: zedo-cli xlsx-dump FILE\n";
        return 2;
    }
    try {
        const zedo::wps_spreadsheet_scoring::XlsxPackage package(zedo::base::utf8_path(args.front()));
        zedo::wps_spreadsheet_scoring::write_workbook_model_json(package.model(), std::cout);
        std::cout << "\n";
        return 0;
    } catch (const zedo::wps_spreadsheet_scoring::XlsxPackageError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

const zedo::cli::CommandRegistration registration("xlsx-dump", "print the workbook model of an .xlsx file as JSON",
                                                  run);

} // namespace
