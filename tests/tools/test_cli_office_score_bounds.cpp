#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "subjects/ms_office/large_workbook.h"
#include "subjects/ms_office/spreadsheet_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A content root whose MS spreadsheet bank passes its checks (sizes and digests included) while the answer of
// one step is a workbook of a million cells: scoring the question ends with the scorer's refusal, exit status
// 1, instead of growing until the system ends the process.
TEST(CliOfficeScore, AStepPastTheScoringBoundsEndsWithAClearError)
{
    zedo::testing::MsSpreadsheetAssets assets;
    zedo::testing::write_large_workbook(assets.root() / "steps/p1a" / "sheet.xlsx", 1000000);
    std::ofstream(assets.root() / "ms_spreadsheet_bank.json") << zedo::base::json::dumps_indented(assets.bank(), false);
    const std::string candidate = zedo::testing::MsSpreadsheetAssets::workbook("step1").string();
    // Subject 65 reads the same scorer through its own content folder, which this root does not have.
    const auto refused =
        zedo::testing::run_cli("office-score " + assets.root().string() + " 15 MSEXCEL-Q001 " + candidate);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("MS spreadsheet rule Q001-S01-R01 超出评分处理上限：参考素材和参考答案共有 "),
              std::string::npos)
        << refused.output;
    // The other questions of the bank share the assets; a question scored per step without the large one works.
    zedo::testing::copy_over(zedo::testing::MsSpreadsheetAssets::workbook("step1"),
                             assets.root() / "steps/p1a" / "sheet.xlsx");
    std::ofstream(assets.root() / "ms_spreadsheet_bank.json", std::ios::trunc)
        << zedo::base::json::dumps_indented(assets.bank(), false);
    const auto run = zedo::testing::run_cli("office-score " + assets.root().string() + " 15 MSEXCEL-Q001 " + candidate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(zedo::base::json::parse(run.output).get("max_units")->as_int64(), 2000);
}

} // namespace
