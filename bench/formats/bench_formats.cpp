// Time and peak memory of opening a 20 MB package, inflating every member and parsing every XML part, next
// to the floor of the same work done with zlib and expat directly (members located up front, one-shot
// inflation into a buffer of the known size, an expat parse in namespace mode with empty handlers).
//
// Run each benchmark on its own to read its peak memory:
//   bench_formats --benchmark_filter=Ours   and   bench_formats --benchmark_filter=Floor
#include <benchmark/benchmark.h>

#include <expat.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "formats/xml_tree.h"
#include "formats/zip_reader.h"
#include "formats/zip_writer.h"

using namespace zedo::formats;

namespace {

// A worksheet-like part: rows of cells with varied numbers and shared-string references, which compresses
// about as well as real spreadsheets do.
std::string sheet_xml(std::uint32_t seed, std::size_t rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
    for (std::size_t row = 1; row <= rows; ++row) {
        xml += "<row r=\"" + std::to_string(row) + "\">";
        for (char column = 'A'; column <= 'H'; ++column) {
            seed = seed * 1103515245u + 12345u;
            const std::string ref = std::string(1, column) + std::to_string(row);
            if (column == 'B') {
                xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(seed % 5000) + "</v></c>";
            } else {
                xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(seed % 1000000) + "." +
                       std::to_string((seed >> 8) % 1000) + "</v></c>";
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

const std::filesystem::path& package()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("zedo-bench-" + std::to_string(::getpid()) + ".xlsx");
        std::ofstream out(file, std::ios::binary);
        ZipWriter writer(out);
        writer.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        for (int sheet = 1; sheet <= 12; ++sheet) {
            writer.add("xl/worksheets/sheet" + std::to_string(sheet) + ".xml", sheet_xml(sheet, 24000));
        }
        writer.finish();
        return file;
    }();
    return path;
}

long minor_faults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Peak memory of the process so far, and the page faults per iteration since `faults_before`: memory that is
// asked for anew on every iteration costs a fault per page, which shows in the time.
void report_memory(benchmark::State& state, long faults_before)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["package_MiB"] = static_cast<double>(std::filesystem::file_size(package())) / (1 << 20);
    state.counters["faults"] = benchmark::Counter(static_cast<double>(usage.ru_minflt - faults_before),
                                                  benchmark::Counter::kAvgIterations);
}

void Ours(benchmark::State& state)
{
    ZipOptions options;
    options.features = ZipFeatureRule{};
    options.limits.max_total_bytes = 1ull << 30;
    package(); // written once, outside the timing
    const long faults = minor_faults();
    for (auto _ : state) {
        const auto archive = ZipArchive::open(package(), options);
        std::size_t elements = 0;
        for (const auto& member : archive.members()) {
            const auto document = parse_xml(archive.read_all(member));
            elements += document.element_count();
        }
        benchmark::DoNotOptimize(elements);
    }
    report_memory(state, faults);
}

// The two halves of Ours, to show where the time goes.
void OursInflateOnly(benchmark::State& state)
{
    ZipOptions options;
    options.limits.max_total_bytes = 1ull << 30;
    package();
    const long faults = minor_faults();
    for (auto _ : state) {
        const auto archive = ZipArchive::open(package(), options);
        std::size_t bytes = 0;
        for (const auto& member : archive.members()) {
            bytes += archive.read_all(member).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    report_memory(state, faults);
}

void OursParseOnly(benchmark::State& state)
{
    ZipOptions options;
    options.limits.max_total_bytes = 1ull << 30;
    const auto archive = ZipArchive::open(package(), options);
    std::vector<std::string> parts;
    for (const auto& member : archive.members()) {
        parts.push_back(archive.read_all(member));
    }
    const long faults = minor_faults();
    for (auto _ : state) {
        std::size_t elements = 0;
        for (const auto& part : parts) {
            elements += parse_xml(part).element_count();
        }
        benchmark::DoNotOptimize(elements);
    }
    report_memory(state, faults); // the peak includes the inflated parts held for the whole run
}

struct Located {
    std::uint64_t offset;
    std::uint64_t compressed;
    std::uint64_t size;
};

void Floor(benchmark::State& state)
{
    // Member positions come from one open outside the timing; the floor does no checking at all.
    std::vector<Located> members;
    {
        const auto archive = ZipArchive::open(package(), ZipOptions{});
        for (const auto& member : archive.members()) {
            members.push_back({member.data_offset, member.compressed_size, member.uncompressed_size});
        }
    }
    const long faults = minor_faults();
    for (auto _ : state) {
        std::ifstream in(package(), std::ios::binary);
        std::size_t parsed = 0;
        for (const auto& member : members) {
            std::string compressed(member.compressed, '\0');
            in.seekg(static_cast<std::streamoff>(member.offset));
            in.read(compressed.data(), static_cast<std::streamsize>(compressed.size()));
            std::string plain(member.size, '\0');
            z_stream stream{};
            inflateInit2(&stream, -15);
            stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
            stream.avail_in = static_cast<uInt>(compressed.size());
            stream.next_out = reinterpret_cast<Bytef*>(plain.data());
            stream.avail_out = static_cast<uInt>(plain.size());
            inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
            parsed += XML_Parse(parser, plain.data(), static_cast<int>(plain.size()), 1);
            XML_ParserFree(parser);
        }
        benchmark::DoNotOptimize(parsed);
    }
    report_memory(state, faults);
}

} // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(OursInflateOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(OursParseOnly)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(package());
    return 0;
}
