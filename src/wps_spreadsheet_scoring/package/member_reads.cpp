#include "wps_spreadsheet_scoring/package/member_reads.h"

#include <algorithm>

#include "formats/zip_reader.h"
#include "wps_spreadsheet_scoring/package/names.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"
#include "wps_spreadsheet_scoring/package/quick_xml_check.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/package/string_scan.h"
#include "wps_spreadsheet_scoring/package/xml_check.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// DEFLATE expands at most about 1032 times.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

} // namespace

MemberRead read_member(const formats::ZipArchive& archive, const formats::ZipMember& member,
                       std::uint64_t counted_before)
{
    MemberRead read;
    read.is_xml = is_xml_part(member.name);
    // Kept parts are held for the package's life, so they are read into a buffer of the size they declare (as
    // far as their compressed data can reach) rather than one grown by doubling.
    if (read.is_xml) {
        read.bytes.reserve(std::min({member.uncompressed_size, member.compressed_size * MAX_DEFLATE_RATIO,
                                     std::uint64_t{MAX_XML_BYTES}}));
    }
    const auto sink = [&](std::string_view chunk) {
        if (!read.is_xml) {
            return;
        }
        if (read.bytes.size() + chunk.size() > MAX_XML_BYTES) {
            throw XlsxPackageError("XML part exceeds safety limit: " + member.name);
        }
        read.bytes.append(chunk);
    };
    read.size = archive.read(member, sink, counted_before);
    if (read.bytes.capacity() > read.bytes.size() + read.bytes.size() / 8) {
        read.bytes.shrink_to_fit();
    }
    return read;
}

bool is_xml_part(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.ends_with(".xml") || lower.ends_with(".rels");
}

PartCheck check_part(std::string_view bytes)
{
    PartCheck check;
    try {
        std::optional<SheetScanner> scanner(std::in_place);
        std::optional<StringScanner> strings(std::in_place);
        check.passed = bytes.size() <= MAX_XML_BYTES && !formats::has_doctype_or_entity(bytes);
        // The quick pass settles the plain parts workbooks are made of; whatever it does not accept is checked
        // again by expat with fresh scanners, so its verdict and its messages stay those of expat.
        if (check.passed && !passes_quick_xml_check(bytes, MAX_XML_DEPTH, &*scanner, &*strings)) {
            scanner.emplace();
            strings.emplace();
            check.passed = passes_xml_check(bytes, MAX_XML_DEPTH, &*scanner, &*strings);
        }
        if (check.passed && scanner->has_cell_table()) {
            check.index = scanner->finish(bytes);
        }
        if (check.passed) {
            check.strings = strings->finish();
        }
    } catch (...) {
        check.failure = std::current_exception();
    }
    return check;
}

} // namespace zedo::wps_spreadsheet_scoring
