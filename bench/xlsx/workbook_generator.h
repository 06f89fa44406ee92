#pragma once

#include <filesystem>
#include <string>

namespace zedo::bench {

/// Writes a workbook shaped like an exam file: `sheets` sheets of `rows` x `columns` cells with a header of
/// shared strings, numbers and decimals, a formula column, dates, a styles part with a few cell formats, merged
/// title cells, a filter and a conditional format.
std::filesystem::path write_exam_workbook(const std::filesystem::path& path, int sheets, int rows, int columns);

/// The standard output of a shell command (empty when it cannot be run), for the peer programs of benchmarks.
std::string run_capture(const std::string& command);

} // namespace zedo::bench
