#pragma once

// A workbook far larger than any exam file: one sheet of numbered cells, a thousand to a row. A million cells
// make about 2 MB of package, which the package reader accepts.

#include <filesystem>
#include <string>

#include "xlsx_fixture.h"

namespace zedo::testing {

/// The column letters of a 1-based column number ("A", "Z", "AA" ...).
inline std::string column_letters(std::size_t column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

/// Writes a workbook holding `cells` numbers on a sheet named Sheet1 to `path`.
inline void write_large_workbook(const std::filesystem::path& path, std::size_t cells)
{
    constexpr std::size_t COLUMNS = 1000;
    std::string data = "<sheetData>";
    data.reserve(cells * 24 + 64);
    for (std::size_t index = 0; index < cells; ++index) {
        const std::size_t row = index / COLUMNS + 1;
        if (index % COLUMNS == 0) {
            data += (index > 0 ? "</row><row r=\"" : "<row r=\"") + std::to_string(row) + "\">";
        }
        const std::string number = std::to_string(index);
        data += "<c r=\"" + column_letters(index % COLUMNS + 1) + std::to_string(row) + "\"><v>" + number + "</v></c>";
    }
    data += cells > 0 ? "</row></sheetData>" : "</sheetData>";
    XlsxFixture fixture;
    fixture.sheet("Sheet1", data);
    std::filesystem::create_directories(path.parent_path());
    fixture.write(path.parent_path(), path.filename().string());
}

} // namespace zedo::testing
