// Open + model + every cell and row record of exam-sized workbooks and of a 100,000-cell workbook, next to
// python3-openpyxl's load_workbook of the same files in the same run (which makes an object of every cell),
// with wall and CPU time of both, and the peak memory of both against the inflated XML size. Run it under
// `taskset -c 0` for the figures on one core.
//
//     bench_xlsx                 run everything and print the table
//     bench_xlsx --keep DIR      the same, keeping the generated workbooks in DIR
//     bench_xlsx --peak FILE     (internal) open and model FILE once and print the peak resident size in KiB
//     bench_xlsx --peak-full FILE  (internal) the same, also making every cell's and row's record
//     bench_xlsx --peak-dump FILE  (internal) the same, writing the model as JSON to nowhere as xlsx-dump does
//     bench_xlsx --repeat N FILE   open and model FILE N times, for a profiler
//     bench_xlsx --repeat-full N FILE  the same, also making every cell's and row's record each time
//
// "model" is the compact workbook model (cells and rows made on demand); "full" also makes the record of
// every cell and row once, which is what a caller pays that reads them all, and is the headline.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "workbook_generator.h"
#include "wps_spreadsheet_scoring/model/model_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace {

using zedo::bench::run_capture;
using Clock = std::chrono::steady_clock;
using zedo::wps_spreadsheet_scoring::WorkbookModel;
using zedo::wps_spreadsheet_scoring::XlsxPackage;

long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Makes the record of every cell and row of the model once; returns how many there were.
std::size_t read_every_record(const WorkbookModel& model)
{
    std::size_t count = 0;
    for (const std::string& name : model.sheet_names()) {
        const auto count_one = [&](const std::string&, const zedo::base::Value& record) {
            count += record.size() > 0 ? 1 : 0;
        };
        model.sheet(name)->for_each_cell(count_one);
        model.sheet(name)->for_each_row(count_one);
    }
    return count;
}

std::size_t model_once(const std::filesystem::path& path, bool full)
{
    const XlsxPackage package(path);
    const WorkbookModel& model = package.model();
    return full ? read_every_record(model) : model.sheet_names().size();
}

// The CPU time of the whole process (every thread) so far, in seconds.
double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Files per second over at least `seconds` of repeated passes, by the wall clock and by the process's CPU time.
struct Rate {
    double wall = 0;
    double cpu = 0;
};

Rate files_per_second(const std::vector<std::filesystem::path>& files, double seconds, bool full)
{
    std::size_t count = 0;
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (const auto& file : files) {
            count += model_once(file, full) > 0 ? 1 : 0;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {static_cast<double>(count) / elapsed, static_cast<double>(count) / (cpu_seconds() - cpu_start)};
}

// Where one open + model of the file spends its time: opening and checking the package, building the model
// tree and releasing it, in seconds, best of `repeats`.
struct Phases {
    double open = 1e9;
    double model = 1e9;
    double records = 1e9;
    double release = 1e9;
};

double since(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

Phases phases_of(const std::filesystem::path& file, int repeats)
{
    Phases best;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        auto package = std::make_unique<XlsxPackage>(file);
        const auto opened = Clock::now();
        const WorkbookModel& model = package->model();
        const auto built = Clock::now();
        read_every_record(model);
        const auto read = Clock::now();
        package.reset();
        const auto released = Clock::now();
        best.open = std::min(best.open, since(start, opened));
        best.model = std::min(best.model, since(opened, built));
        best.records = std::min(best.records, since(built, read));
        best.release = std::min(best.release, since(read, released));
    }
    return best;
}

// Seconds per open by the wall clock and of CPU, best of `repeats`.
Rate seconds_per_open(const std::filesystem::path& file, int repeats, bool full)
{
    Rate best{1e9, 1e9};
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const double cpu_start = cpu_seconds();
        model_once(file, full);
        best.wall = std::min(best.wall, since(start, Clock::now()));
        best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
    }
    return best;
}

const char* const OPENPYXL_SCRIPT = R"PY(
import resource, sys, time
from openpyxl import load_workbook
mode, files = sys.argv[1], sys.argv[2:]
if mode == "peak":
    load_workbook(files[0])
    print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
elif mode == "rate":
    count, start, cpu = 0, time.perf_counter(), time.process_time()
    while time.perf_counter() - start < 3.0:
        for name in files:
            load_workbook(name)
            count += 1
    print(count / (time.perf_counter() - start), count / (time.process_time() - cpu))
else:
    wall, cpu = 1e9, 1e9
    for _ in range(3):
        start, cpu_start = time.perf_counter(), time.process_time()
        load_workbook(files[0])
        wall, cpu = min(wall, time.perf_counter() - start), min(cpu, time.process_time() - cpu_start)
    print(wall, cpu)
)PY";

// Two numbers printed on one line.
Rate pair_of(const std::string& line)
{
    std::istringstream in(line);
    Rate pair;
    in >> pair.wall >> pair.cpu;
    return pair;
}

std::uint64_t xml_bytes(const std::filesystem::path& file)
{
    return XlsxPackage(file).actual_uncompressed_bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--peak-dump") {
        const long before = peak_kib();
        {
            const XlsxPackage package(argv[2]);
            std::ofstream nowhere("/dev/null");
            zedo::wps_spreadsheet_scoring::write_workbook_model_json(package.model(), nowhere);
        }
        std::cout << peak_kib() << " KiB (" << before << " KiB before the open)";
        return 0;
    }
    if (argc == 3 && (std::string(argv[1]) == "--peak" || std::string(argv[1]) == "--peak-full")) {
        const long before = peak_kib();
        model_once(argv[2], std::string(argv[1]) == "--peak-full");
        std::cout << peak_kib() << " KiB (" << before << " KiB before the open)";
        return 0;
    }
    if (argc == 4 && (std::string(argv[1]) == "--repeat" || std::string(argv[1]) == "--repeat-full")) {
        for (int i = std::atoi(argv[2]); i > 0; --i) {
            model_once(argv[3], std::string(argv[1]) == "--repeat-full");
        }
        return 0;
    }
    zedo::testing::TempDir temp;
    // With --keep DIR the workbooks are written to DIR and kept, for profiling one of them with --peak.
    const bool keep = argc == 3 && std::string(argv[1]) == "--keep";
    const std::filesystem::path dir = keep ? std::filesystem::path(argv[2]) : temp.path();
    std::vector<std::filesystem::path> typical;
    const int shapes[][3] = {{2, 150, 8}, {3, 200, 8}, {3, 300, 9}, {4, 300, 10}, {2, 600, 10}};
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        typical.push_back(zedo::bench::write_exam_workbook(dir / ("exam" + std::to_string(i) + ".xlsx"), shapes[i][0],
                                                           shapes[i][1], shapes[i][2]));
    }
    const auto big = zedo::bench::write_exam_workbook(dir / "big.xlsx", 20, 500, 10);
    std::string list;
    for (const auto& file : typical) {
        std::cout << file.filename().string() << ": " << std::filesystem::file_size(file) / 1024 << " KiB, "
                  << xml_bytes(file) / 1024 << " KiB XML\n";
        list += " '" + file.string() + "'";
    }
    std::cout << "big.xlsx (20 sheets, 100000 cells): " << std::filesystem::file_size(big) / 1024 << " KiB, "
              << xml_bytes(big) / 1024 << " KiB XML\n\n";

    const Rate ours_rate = files_per_second(typical, 3.0, false);
    const Rate full_rate = files_per_second(typical, 3.0, true);
    const Rate ours_big = seconds_per_open(big, 5, false);
    const Rate full_big = seconds_per_open(big, 5, true);
    const std::string self = "'" + std::string(argv[0]) + "' ";
    const std::string peak = run_capture(self + "--peak '" + big.string() + "'");
    const std::string peak_full = run_capture(self + "--peak-full '" + big.string() + "'");
    const std::string peak_dump = run_capture(self + "--peak-dump '" + big.string() + "'");
    std::cout << "zedo model         typical: " << ours_rate.wall << " files/s (CPU " << ours_rate.cpu
              << ")   big: " << ours_big.wall << " s (CPU " << ours_big.cpu << " s)   peak: " << peak << "\n";
    std::cout << "zedo model+records typical: " << full_rate.wall << " files/s (CPU " << full_rate.cpu
              << ")   big: " << full_big.wall << " s (CPU " << full_big.cpu << " s)   peak: " << peak_full << "\n";
    std::cout << "zedo JSON dump of big (xlsx-dump), peak: " << peak_dump << "\n";
    std::cout << "         (memory goal: under 4 x the XML, " << 4 * xml_bytes(big) / 1024 << " KiB)\n";
    const Phases exam = phases_of(typical[3], 20);
    std::cout << "zedo " << typical[3].filename().string() << ", best of 20: open " << exam.open << " s, model "
              << exam.model << " s, every record " << exam.records << " s, release " << exam.release << " s\n";
    const Phases split = phases_of(big, 3);
    std::cout << "zedo big, best of 3: open " << split.open << " s, model " << split.model << " s, every record "
              << split.records << " s, release " << split.release << " s\n";

    const std::filesystem::path script = dir / "openpyxl_bench.py";
    std::ofstream(script) << OPENPYXL_SCRIPT;
    const std::string python = "/usr/bin/python3 '" + script.string() + "' ";
    const std::string rate = run_capture(python + "rate" + list);
    if (rate.empty()) {
        std::cout << "openpyxl is not available to /usr/bin/python3; no comparison\n";
        return 0;
    }
    const Rate py_rate = pair_of(rate);
    const Rate py_big = pair_of(run_capture(python + "once '" + big.string() + "'"));
    const std::string peak_py = run_capture(python + "peak '" + big.string() + "'");
    std::cout << "openpyxl load_workbook typical: " << py_rate.wall << " files/s (CPU " << py_rate.cpu
              << ")   big: " << py_big.wall << " s (CPU " << py_big.cpu << " s)   peak KiB: " << peak_py;
    std::cout << "speed-up, open + model + every record (headline), wall / CPU:  typical: "
              << full_rate.wall / py_rate.wall << "x / " << full_rate.cpu / py_rate.cpu
              << "x   big: " << py_big.wall / full_big.wall << "x / " << py_big.cpu / full_big.cpu << "x\n";
    std::cout << "speed-up, open + model alone, wall / CPU:                       typical: "
              << ours_rate.wall / py_rate.wall << "x / " << ours_rate.cpu / py_rate.cpu
              << "x   big: " << py_big.wall / ours_big.wall << "x / " << py_big.cpu / ours_big.cpu << "x\n";
    return 0;
}
