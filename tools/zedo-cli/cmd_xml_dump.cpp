/*
 * Shows the inside of one XML part of a ZIP package as indented text. The archive is opened, the
 * member is looked up by name, read whole and parsed, and the tree is walked with one callback
 * that prints each element. A missing member or a ValueError ends with exit status 1, wrong usage
 * with 2.
 */
#include <iostream>

#include "base/json.h"
#include "base/paths.h"
#include "base/value.h"
#include "command.h"
#include "formats/xml_tree.h"
#include "formats/zip_reader.h"

namespace {

// Element text shown as a JSON string literal, so that white space and control characters stay visible.
std::string escaped(std::string_view text)
{
    return zedo::base::json::dumps_sorted_unicode(zedo::base::Value(text));
}

// Counts the ancestors up to the root, which has depth 0. The walk passes the element alone, so
// its depth has to come from the parent links.
std::size_t depth_of(const zedo::formats::XmlElement& element)
{
    std::size_t depth = 0;
    for (const auto* parent = element.parent(); parent != nullptr; parent = parent->parent()) {
        ++depth;
    }
    return depth;
}

void dump(const zedo::formats::XmlElement& root)
{
    root.walk([](const zedo::formats::XmlElement& element) {
        const std::string indent(2 * depth_of(element), ' ');
        std::cout << indent << element.tag();
        for (const auto& attribute : element.attributes()) {
            std::cout << " " << attribute.name << "=" << escaped(attribute.value);
        }
        std::cout << "\n";
        if (!element.text().empty()) {
            std::cout << indent << "  text " << escaped(element.text()) << "\n";
        }
        // A tail is the text after the element's end tag, so it is printed at the element's own
        // indent, while the text inside is set two blanks deeper. In <a>x<b/>y</a> the "y" is the
        // tail of b and is lined up with b.
        if (!element.tail().empty()) {
            std::cout << indent << "tail " << escaped(element.tail()) << "\n";
        }
    });
}

// Prints the element tree of one XML member: one line per element with its attributes, then its text and
// tail when they are not empty.
int xml_dump(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: zedo-cli xml-dump FILE MEMBER\n";
        return 2;
    }
    zedo::formats::ZipOptions options;
    options.features = zedo::formats::ZipFeatureRule{};
    try {
        const auto archive = zedo::formats::ZipArchive::open(zedo::base::utf8_path(args[0]), options);
        const auto* member = archive.find(args[1]);
        if (member == nullptr) {
            std::cerr << "no such member: " << args[1] << "\n";
            return 1;
        }
        const auto document = zedo::formats::parse_xml(archive.read_all(*member));
        dump(document.root());
    } catch (const zedo::base::ValueError& error) {
        // Other standard exceptions pass on to main, which prints them with the command's name and
        // also returns 1.
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

const zedo::cli::CommandRegistration registration("xml-dump", "print the element tree of a package's XML member",
                                                  xml_dump);

} // namespace
