#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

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
    // The subject-67 bank declares no snapshot files: each question installs, and its rules give the full answer
    // every point and the materials none.
    const std::tuple<const char*, const char*, std::int64_t> questions[] = {
        {"WPSWORD-Q001", "word/Q001/%/WPS.docx", 300},
        {"WPSWORD-Q005", "word/Q005/%/WPS.docx", 300},
        {"WPSSHEET-Q001", "spreadsheet/Q001/%/ET.xlsx", 300},
        {"WPSPRESENT-Q001", "presentation/Q001/%/WPP.pptx", 200},
    };
    for (const auto& [question, pattern, maximum] : questions) {
        const std::pair<const char*, bool> snapshots[] = {{"answer", true}, {"materials", false}};
        for (const auto& [snapshot, full] : snapshots) {
            std::string file = pattern;
            file.replace(file.find('%'), 1, snapshot);
            const auto run = zedo::testing::run_cli("office-score " + demo("") + " 67 " + question + " " +
                                                    demo("assets/wps_office_level2/" + file));
            ASSERT_EQ(run.status, 0) << run.output;
            const zedo::base::Value result = zedo::base::json::parse(run.output);
            EXPECT_EQ(result.get("max_units")->as_int64(), maximum) << question;
            EXPECT_EQ(result.get("earned_units")->as_int64(), full ? maximum : 0) << question << " " << snapshot;
        }
    }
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
