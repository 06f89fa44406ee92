#include "wps_spreadsheet_scoring/member_reads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "formats/zip_reader.h"
#include "wps_spreadsheet_scoring/namespaces.h"
#include "wps_spreadsheet_scoring/package_names.h"
#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/quick_xml_check.h"
#include "wps_spreadsheet_scoring/string_scan.h"
#include "wps_spreadsheet_scoring/xml_check.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Below this much declared XML the members are read on the calling thread alone.
constexpr std::uint64_t SHARED_READ_BYTES = 128u << 10;
// Threads of the open-time pass. Each one keeps its own allocator heap, whose leftovers grow with the parts it
// read, so a large workbook is shared among fewer threads: it is still read many times faster than anyone
// waits for, and its peak memory stays a small multiple of its XML.
constexpr std::size_t MAX_THREADS = 1;
constexpr std::uint64_t LARGE_READ_BYTES = 1u << 20;
constexpr std::size_t MAX_LARGE_THREADS = 1;
// DEFLATE expands at most about 1032 times.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

// Inflates a member, keeping the bytes of an XML part; `counted` sees every chunk first.
MemberRead inflate(const formats::ZipArchive& archive, const formats::ZipMember& member, std::uint64_t counted_before,
                   const std::function<void(std::size_t)>& counted)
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
        counted(chunk.size());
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

} // namespace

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

MemberRead read_member(const formats::ZipArchive& archive, const formats::ZipMember& member,
                       std::uint64_t counted_before)
{
    return inflate(archive, member, counted_before, [](std::size_t) {});
}

std::vector<MemberRead> read_members_at_once(const formats::ZipArchive& archive,
                                             const std::vector<const formats::ZipMember*>& members,
                                             std::uint64_t max_total_bytes)
{
    std::uint64_t declared = 0;
    for (const formats::ZipMember* member : members) {
        declared += is_xml_part(member->name) ? std::min(member->uncompressed_size, std::uint64_t{MAX_XML_BYTES}) : 0;
    }
    std::vector<MemberRead> reads(members.size());
    // All threads together stop once they have inflated more than the limit allows, so a package whose members
    // add up past it never has them all in memory; the caller then reads the rest one by one.
    std::atomic<std::uint64_t> total{0};
    const auto counted = [&](std::size_t bytes) {
        if (total += bytes; total.load() > max_total_bytes) {
            throw XlsxPackageError("XLSX uncompressed size exceeds safety limit");
        }
    };
    const std::size_t threads =
        declared < SHARED_READ_BYTES ? 1 : (declared < LARGE_READ_BYTES ? MAX_THREADS : MAX_LARGE_THREADS);
    for_each_index(members.size(), threads, [&](std::size_t i) {
        try {
            reads[i] = inflate(archive, *members[i], 0, counted);
            if (reads[i].is_xml) {
                reads[i].check = check_part(reads[i].bytes);
            }
        } catch (...) {
            reads[i].failure = std::current_exception();
        }
    });
    return reads;
}

void for_each_index(std::size_t count, std::size_t most, const std::function<void(std::size_t)>& work)
{
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>({count, std::thread::hardware_concurrency(), most}));
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break; // No more threads to be had: the ones running and this one share the rest.
        }
    }
    run();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace zedo::wps_spreadsheet_scoring
