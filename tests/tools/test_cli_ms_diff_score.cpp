/*
 * Gives ms-diff-score a document kind and three paths, in the order material, reference answer,
 * candidate, and checks the JSON score or the refusal it prints. The order matters, because each
 * path plays a different part and a refusal speaks of the part that failed. A file that cannot be
 * read ends with status 1, a kind the command does not take with status 2.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/json.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace {

std::string data(const std::string& name)
{
    return (zedo::testing::source_path("tests/subjects/data") / name).string();
}

TEST(CliMsDiffScore, ScoresOneStepOfEitherKind)
{
    // The reference is passed again as the candidate, so nothing can differ and all 100 units are
    // earned.
    const auto sheet = zedo::testing::run_cli("ms-diff-score xlsx " + data("ms_spreadsheet/before.xlsx") + " " +
                                              data("ms_spreadsheet/step1.xlsx") + " " + data("ms_spreadsheet/step1.xlsx"));
    ASSERT_EQ(sheet.status, 0) << sheet.output;
    const zedo::base::Value done = zedo::base::json::parse(sheet.output);
    EXPECT_EQ(done.get("earned_units")->as_int64(), 100);
    EXPECT_EQ(done.get("status")->as_text(), "correct");

    // A deck created from scratch: no material, every value of the answer counts.
    const auto deck = zedo::testing::run_cli("ms-diff-score pptx " + data("ms_presentation/absent.pptx") + " " +
                                             data("ms_presentation/step1.pptx") + " " + data("ms_presentation/before.pptx"));
    ASSERT_EQ(deck.status, 0) << deck.output;
    const zedo::base::Value partial = zedo::base::json::parse(deck.output);
    EXPECT_EQ(partial.get("max_units")->as_int64(), 100);
    // The row must carry step_id as a JSON null.
    EXPECT_TRUE(partial.get("rows")->items().front().get("step_id")->is_null());
}

TEST(CliMsDiffScore, RefusalsPrintTheMessage)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "broken.xlsx") << "not a zip";
    const std::string before = data("ms_spreadsheet/before.xlsx");
    // Material and reference are the same good workbook, so the message can come only from the
    // third path.
    const auto broken = zedo::testing::run_cli("ms-diff-score xlsx " + before + " " + before + " " +
                                               (dir / "broken.xlsx").string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output, "invalid XLSX central directory\n");
    const auto missing = zedo::testing::run_cli("ms-diff-score xlsx " + before + " " + (dir / "none.xlsx").string() +
                                                " " + before);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "reference workbook is missing: " + (dir / "none.xlsx").string() + "\n");
    // Three paths are given, so it is the kind docx that is refused.
    EXPECT_EQ(zedo::testing::run_cli("ms-diff-score docx a b c").status, 2);
}

} // namespace
