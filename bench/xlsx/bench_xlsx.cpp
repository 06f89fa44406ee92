// Open + model throughput of exam-sized workbooks and of a 100,000-cell workbook, next to python3-openpyxl's
// load_workbook of the same files in the same run, and the peak memory of both against the inflated XML size.
//
//     bench_xlsx                 run everything and print the table
//     bench_xlsx --keep DIR      the same, keeping the generated workbooks in DIR
//     bench_xlsx --peak FILE     (internal) open and model FILE once and print the peak resident size in KiB
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "workbook_generator.h"
#include "wps_spreadsheet_scoring/package_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using zedo::wps_spreadsheet_scoring::XlsxPackage;

long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::size_t model_once(const std::filesystem::path& path)
{
    const XlsxPackage package(path);
    return package.workbook_model().size();
}

// Files per second over at least `seconds` of repeated passes.
double files_per_second(const std::vector<std::filesystem::path>& files, double seconds)
{
    std::size_t count = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (const auto& file : files) {
            count += model_once(file) > 0 ? 1 : 0;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return static_cast<double>(count) / elapsed;
}

// Where one open + model of the file spends its time: opening and checking the package, building the model
// tree and releasing it, in seconds, best of `repeats`.
struct Phases {
    double open = 1e9;
    double model = 1e9;
    double release = 1e9;
};

Phases phases_of(const std::filesystem::path& file, int repeats)
{
    Phases best;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const XlsxPackage package(file);
        const auto opened = Clock::now();
        auto model = std::make_unique<zedo::base::Value>(package.workbook_model());
        const auto built = Clock::now();
        model.reset();
        const auto released = Clock::now();
        best.open = std::min(best.open, std::chrono::duration<double>(opened - start).count());
        best.model = std::min(best.model, std::chrono::duration<double>(built - opened).count());
        best.release = std::min(best.release, std::chrono::duration<double>(released - built).count());
    }
    return best;
}

double seconds_per_open(const std::filesystem::path& file, int repeats)
{
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
        model_once(file);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / repeats;
}

std::string run_capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

const char* const OPENPYXL_SCRIPT = R"PY(
import resource, sys, time
from openpyxl import load_workbook
mode, files = sys.argv[1], sys.argv[2:]
if mode == "peak":
    load_workbook(files[0])
    print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
elif mode == "rate":
    count, start = 0, time.perf_counter()
    while time.perf_counter() - start < 3.0:
        for name in files:
            load_workbook(name)
            count += 1
    print(count / (time.perf_counter() - start))
else:
    start = time.perf_counter()
    load_workbook(files[0])
    print(time.perf_counter() - start)
)PY";

std::uint64_t xml_bytes(const std::filesystem::path& file)
{
    return XlsxPackage(file).actual_uncompressed_bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        const long before = peak_kib();
        model_once(argv[2]);
        std::cout << peak_kib() << " KiB (" << before << " KiB before the open)\n";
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

    const double ours_rate = files_per_second(typical, 3.0);
    const double ours_big = seconds_per_open(big, 3);
    const std::string peak = run_capture("'" + std::string(argv[0]) + "' --peak '" + big.string() + "'");
    std::cout << "zedo     typical: " << ours_rate << " files/s   big: " << ours_big << " s   peak: " << peak
              << "         (goal: under 4 x the XML, " << 4 * xml_bytes(big) / 1024 << " KiB)\n";
    const Phases split = phases_of(big, 3);
    std::cout << "zedo     big, best of 3: open " << split.open << " s, model " << split.model << " s, release "
              << split.release << " s\n";

    const std::filesystem::path script = dir / "openpyxl_bench.py";
    std::ofstream(script) << OPENPYXL_SCRIPT;
    const std::string python = "/usr/bin/python3 '" + script.string() + "' ";
    const std::string rate = run_capture(python + "rate" + list);
    if (rate.empty()) {
        std::cout << "openpyxl is not available to /usr/bin/python3; no comparison\n";
        return 0;
    }
    const std::string time_big = run_capture(python + "once '" + big.string() + "'");
    const std::string peak_py = run_capture(python + "peak '" + big.string() + "'");
    std::cout << "openpyxl typical: " << std::stod(rate) << " files/s   big: " << std::stod(time_big)
              << " s   peak KiB: " << peak_py;
    std::cout << "speed-up typical: " << ours_rate / std::stod(rate) << "x   big: " << std::stod(time_big) / ours_big
              << "x\n";
    return 0;
}
