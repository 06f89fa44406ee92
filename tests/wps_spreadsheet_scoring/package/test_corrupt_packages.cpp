// Damaged copies of a real workbook either open and model or fail with XlsxPackageError: never another error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

std::string read_fixture(const char* name)
{
    std::ifstream in(zedo::testing::source_path("tests/wps_spreadsheet_scoring/data") / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Errors other than XlsxPackageError escape the catch and fail the test, so only the two permitted
// outcomes let the loop go on.
TEST(CorruptPackages, EveryDamageIsAPackageError)
{
    const std::string original = read_fixture("libreoffice_chart.xlsx");
    ASSERT_FALSE(original.empty());
    testing::TempDir dir;
    const auto path = dir / "damaged.xlsx";
    // For a given seed mt19937 yields the same sequence everywhere, so a failing round can be
    // repeated. Adding or moving a random() call changes the damage that follows.
    std::mt19937 random(20241221);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = original;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        }
        // One round in ten, 30 of the 300, is also cut short, to between 0 and size - 1 bytes.
        if (round % 10 == 0) {
            bytes.resize(random() % bytes.size());
        }
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the package opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        try {
            const XlsxPackage package(path);
            static_cast<void>(package.workbook_model());
        } catch (const XlsxPackageError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 200);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
