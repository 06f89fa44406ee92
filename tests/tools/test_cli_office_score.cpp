#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "support/run_command.h"

namespace {

std::string demo(const std::string& relative)
{
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/content/demo" + (relative.empty() ? "" : "/" + relative);
}

TEST(CliOfficeScore, ScoresADemoWordAnswerThroughTheQuestionsSession)
{
    const std::pair<const char*, std::int64_t> cases[] = {{"answer", 250}, {"step1_answer", 150}, {"materials", 0}};
    for (const auto& [snapshot, earned] : cases) {
        const auto run = zedo::testing::run_cli("office-score " + demo("") + " 14 WPSWORD-Q003 " +
                                                demo(std::string("assets/wps_word/Q003/") + snapshot + "/WPS.docx"));
        ASSERT_EQ(run.status, 0) << run.output;
        const zedo::base::Value result = zedo::base::json::parse(run.output);
        EXPECT_EQ(result.get("earned_units")->as_int64(), earned) << snapshot;
        EXPECT_EQ(result.get("max_units")->as_int64(), 250);
        EXPECT_EQ(result.get("rows")->size(), 4u);
    }
}

TEST(CliOfficeScore, LevelTwoQuestionsInstallWithoutAFileManifest)
{
    // The subject-67 bank declares no snapshot files: the Word question installs and its rules give the full
    // answer every point and the materials none; the spreadsheet and presentation questions carry no rules yet
    // and are refused by their scorers.
    for (const char* question : {"Q001", "Q005"}) {
        const std::pair<const char*, bool> snapshots[] = {{"answer", true}, {"materials", false}};
        for (const auto& [snapshot, full] : snapshots) {
            const auto word = zedo::testing::run_cli("office-score " + demo("") + " 67 WPSWORD-" + question + " " +
                                                     demo(std::string("assets/wps_office_level2/word/") + question +
                                                          "/" + snapshot + "/WPS.docx"));
            ASSERT_EQ(word.status, 0) << word.output;
            const zedo::base::Value result = zedo::base::json::parse(word.output);
            EXPECT_EQ(result.get("max_units")->as_int64(), 300) << question;
            EXPECT_EQ(result.get("earned_units")->as_int64(), full ? 300 : 0) << question << " " << snapshot;
        }
    }
    const auto sheet = zedo::testing::run_cli("office-score " + demo("") + " 67 WPSSHEET-Q001 " +
                                              demo("assets/wps_office_level2/spreadsheet/Q001/answer/ET.xlsx"));
    EXPECT_EQ(sheet.status, 1);
    EXPECT_NE(sheet.output.find("rules must contain at least one scoring rule"), std::string::npos) << sheet.output;
}

TEST(CliOfficeScore, RefusalsNameTheirCause)
{
    const std::pair<std::string, std::string> cases[] = {
        {"14 WPSWORD-Q099 /dev/null", "question is not in the office banks: WPSWORD-Q099"},
        {"18 X /dev/null", "subject has no office operation bank: 18"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = zedo::testing::run_cli("office-score " + demo("") + " " + arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
    EXPECT_EQ(zedo::testing::run_cli("office-score " + demo("")).status, 2);
}

} // namespace
