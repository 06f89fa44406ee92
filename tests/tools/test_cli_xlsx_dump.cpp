/*
 * Checks that xlsx-dump prints a workbook's model exactly as a stored JSON file has it, and that
 * unreadable, missing and unnamed workbooks are refused with distinct results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace {

std::string fixture(const char* name)
{
    return (zedo::testing::source_path("tests/wps_spreadsheet_scoring/data") / name).string();
}

TEST(CliXlsxDump, PrintsTheModelAsCanonicalJson)
{
    const auto run = zedo::testing::run_cli("xlsx-dump " + fixture("libreoffice_grades.xlsx"));
    EXPECT_EQ(run.status, 0);
    // Binary mode stops line ends from being translated, since the comparison is byte for byte.
    std::ifstream golden(fixture("libreoffice_grades.json"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(run.output, expected);
}

TEST(CliXlsxDump, RefusalsPrintTheMessageAndExitOne)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "broken.xlsx") << "not a zip";
    const auto broken = zedo::testing::run_cli("xlsx-dump " + (dir / "broken.xlsx").string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output, "invalid XLSX central directory\n");
    const auto missing = zedo::testing::run_cli("xlsx-dump " + (dir / "none.xlsx").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "XLSX file is missing: " + (dir / "none.xlsx").string() + "\n");
    // No path at all is a usage error, hence 2 and not 1.
    EXPECT_EQ(zedo::testing::run_cli("xlsx-dump").status, 2);
}

} // namespace
