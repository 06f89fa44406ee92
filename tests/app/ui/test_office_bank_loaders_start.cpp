// The composition root's office bank loaders: the WPS spreadsheet bank joins the content registry's loader table
// and, with the MS Word bank, the mock exam's default loaders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/office_bank_loaders_start.h"
#include "base/value.h"
#include "mock_exam/office/paper.h"
#include "support/source_tree.h"

namespace {

using zedo::base::Value;

TEST(OfficeBankLoadersStart, SpreadsheetAndMsWordBanksJoinTheLoaderTables)
{
    zedo::shell::BankLoaderTable table;
    EXPECT_FALSE(table.supports("wps_spreadsheet"));
    zedo::app::register_office_bank_loaders(table);
    ASSERT_TRUE(table.supports("wps_spreadsheet"));
    const std::filesystem::path demo = zedo::testing::demo_content_root();
    const Value questions = table.loader_for("wps_spreadsheet")(
        {"14", demo, "wps_spreadsheet_bank.json", "", Value::map(), true});
    ASSERT_EQ(questions.items().size(), 20u);
    EXPECT_TRUE(questions.items()[0].get("captured_scoring_rules")->is_list());

    const zedo::mock_exam::OfficeLoaders loaders = zedo::mock_exam::default_office_loaders();
    EXPECT_TRUE(loaders.banks.contains("wps_spreadsheet"));
    EXPECT_TRUE(loaders.banks.contains("ms_word"));
    EXPECT_TRUE(loaders.banks.contains("wps_word"));
}

} // namespace
