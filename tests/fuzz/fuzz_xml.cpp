// Parses arbitrary bytes as XML and walks the tree it builds; only XmlError may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/xml_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::formats;
    XmlParseOptions options;
    options.max_depth = 256;
    options.namespace_aliases["urn:a"] = "urn:b";
    try {
        const auto document = parse_xml(std::string_view(reinterpret_cast<const char*>(data), size), options);
        std::size_t seen = 0;
        document.root().walk([&seen](const XmlElement& element) {
            seen += element.local_name().size() + element.namespace_uri().size() + element.text().size();
            seen += element.namespaces_in_scope().size();
        });
        (void)seen;
    } catch (const XmlError&) {
    }
    return 0;
}
