// Opening an exam-sized workbook alone (4 sheets of 300 rows x 10 columns): the package reader's constructor,
// which reads the ZIP container, inflates every member, checks every XML part, reads the content types and
// checks the relationship graph; and the open-time check of one sheet part on its own.
//
//   bench_xlsx_open --benchmark_filter=Open   the open alone, e.g. under a profiler
#include <benchmark/benchmark.h>

#include <string>

#include "support/temp_dir.h"
#include "workbook_generator.h"
#include "wps_spreadsheet_scoring/package/member_reads.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace {

using zedo::wps_spreadsheet_scoring::XlsxPackage;

struct Setup {
    zedo::testing::TempDir temp;
    std::filesystem::path workbook = zedo::bench::write_exam_workbook(temp.path() / "exam.xlsx", 4, 300, 10);
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_OpenPackage(benchmark::State& state)
{
    for (auto _ : state) {
        const XlsxPackage package(setup().workbook);
        benchmark::DoNotOptimize(package.actual_uncompressed_bytes());
    }
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The check of one sheet part (well-formedness and the index of its cell table), on bytes already inflated.
void BM_CheckSheetPart(benchmark::State& state)
{
    const XlsxPackage package(setup().workbook);
    const std::string bytes(package.xml_bytes("xl/worksheets/sheet1.xml"));
    for (auto _ : state) {
        const auto check = zedo::wps_spreadsheet_scoring::check_part(bytes);
        benchmark::DoNotOptimize(check.passed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CheckSheetPart)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
