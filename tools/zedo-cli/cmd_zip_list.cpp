#include <iostream>

#include "base/paths.h"
#include "command.h"
#include "formats/zip_reader.h"

namespace {

// Lists a package's members after every structural check and a full read of each member (sizes, CRC), so
// that the list is printed only for a package the readers would accept at the container level.
int zip_list(const std::vector<std::string>& args)
{
    const bool long_form = !args.empty() && args[0] == "--long";
    if (args.size() != (long_form ? 2u : 1u)) {
        std::cerr << "usage: zedo-cli zip-list [--long] FILE\n";
        return 2;
    }
    zedo::formats::ZipOptions options;
    options.features = zedo::formats::ZipFeatureRule{};
    try {
        const auto archive = zedo::formats::ZipArchive::open(zedo::base::utf8_path(args.back()), options);
        for (const auto& member : archive.members()) {
            archive.read(member, [](std::string_view) {});
        }
        for (const auto& member : archive.members()) {
            std::cout << member.name;
            if (long_form) {
                std::cout << "\t" << member.uncompressed_size << "\t" << member.compressed_size << "\t"
                          << (member.method == 8 ? "deflated" : "stored");
            }
            std::cout << "\n";
        }
    } catch (const zedo::formats::ZipError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

const zedo::cli::CommandRegistration registration("zip-list", "list a ZIP package's members, or why it is refused",
                                                  zip_list);

} // namespace
