#include <iostream>

#include "base/json.h"
#include "base/paths.h"
#include "command.h"
#include "wps_presentation_scoring/model/presentation_model.h"

namespace {

// Opens a presentation with the strict reader and prints its canonical model as JSON; a refused package
// prints the reader's message and exits with 1.
int pptx_dump(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: zedo-cli pptx-dump FILE\n";
        return 2;
    }
    try {
        const zedo::wps_presentation_scoring::PptxPackage package(zedo::base::utf8_path(args[0]));
        const auto model = zedo::wps_presentation_scoring::PresentationModel::from_package(package);
        std::cout << zedo::base::json::dumps_indented(model.canonical_dict(), false) << "\n";
    } catch (const zedo::base::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

const zedo::cli::CommandRegistration registration("pptx-dump", "print the canonical model of a presentation as JSON",
                                                  pptx_dump);

} // namespace
