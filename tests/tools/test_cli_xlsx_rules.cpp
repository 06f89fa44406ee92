/*
 * Applies a JSON list of rules to a workbook with xlsx-rules and checks the entry printed for each
 * rule. A rule that cannot be evaluated gets an error entry of its own, while a workbook that
 * cannot be read ends the command with status 1.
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

TEST(CliXlsxRules, PrintsOneEntryPerRuleInOrder)
{
    zedo::testing::TempDir dir;
    // The delimiter x is needed because the text SUM(B3:C3) is followed by a quote, which would
    // end a plain raw string.
    std::ofstream(dir / "rules.json") << R"x([
        {"id": "R1", "score_units": 5, "selector": "sheets[\"成绩单\"].cells.D3.formula", "expected": "SUM(B3:C3)"},
        {"id": "R2", "score_units": 5, "selector": "sheets.[0]", "expected": 1},
        {"id": "R3", "score_units": 5, "selector": "sheets[\"无\"].name", "expected": 1}
    ])x";
    const auto run = zedo::testing::run_cli("xlsx-rules " + (dir / "rules.json").string() + " " +
                                            fixture("libreoffice_grades.xlsx"));
    // R2 has a faulty selector, but R3 is still evaluated after it and the command succeeds.
    EXPECT_EQ(run.status, 0);
    // The missing-state answer is a bounded summary with a digest; the text up to the digest is fixed.
    const std::string expected =
        R"x([{"rule_id": "R1", "status": "correct", "earned_units": 5, "max_units": 5, )x"
        R"x("candidate_answer": "SUM(B3:C3)"}, )x"
        R"({"rule_id": "R2", "error": "selector cannot begin a segment with an index"}, )"
        R"({"rule_id": "R3", "status": "incomplete", "earned_units": 0, "max_units": 5, )"
        R"("candidate_answer": {"type": "object", "items": [{"key": "state", "value": "missing"}], )"
        R"("content_digest_complete": true, "sha256": ")";
    // Cutting the output to the prefix's length leaves the digest out; shorter output simply fails
    // to match.
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
}

TEST(CliXlsxRules, AWorkbookTheReaderRefusesExitsOne)
{
    zedo::testing::TempDir dir;
    // An empty rule list leaves the workbook as the only thing that can fail.
    std::ofstream(dir / "rules.json") << "[]";
    std::ofstream(dir / "broken.xlsx") << "not a zip";
    const auto broken =
        zedo::testing::run_cli("xlsx-rules " + (dir / "rules.json").string() + " " + (dir / "broken.xlsx").string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output, "invalid XLSX central directory\n");
    EXPECT_EQ(zedo::testing::run_cli("xlsx-rules " + (dir / "rules.json").string()).status, 2);
}

} // namespace
