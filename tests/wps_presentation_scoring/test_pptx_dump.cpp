/*
 * Runs the command-line tool's pptx-dump on a one-slide fixture, on a shell script and without a
 * path, and checks the exit status and the printed model or refusal text.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "support/run_command.h"
#include "support/source_tree.h"

using zedo::testing::run_cli;

TEST(CliPptxDump, PrintsTheCanonicalModelOrTheRefusal)
{
    const std::string source = zedo::testing::source_root().string();
    const auto dumped = run_cli("pptx-dump " + source + "/tests/wps_presentation_scoring/fixtures/lo_shapes.pptx");
    // Ends the test on failure, since the parse below would then be handed an error text instead
    // of JSON.
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const auto model = zedo::base::json::parse(dumped.output);
    EXPECT_EQ(model.get("slides")->items().size(), 1u);
    EXPECT_EQ(model.get("slides")->items()[0].get("index")->as_int64(), 1);
    EXPECT_NE(model.get("settings"), nullptr);

    const auto refused = run_cli("pptx-dump " + source + "/tests/wps_presentation_scoring/fixtures/make_fixtures.sh");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "invalid PPTX central directory\n");
    EXPECT_EQ(run_cli("pptx-dump").status, 2);
}
