#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/json.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace {

using zedo::testing::run_cli;

const std::string DEMO = zedo::testing::demo_content_root().string();

std::string answers_file(const zedo::testing::TempDir& dir, const std::string& json)
{
    const std::string path = (dir / "answers.json").string();
    std::ofstream(path) << json;
    return path;
}

// The command scores through the page's rules and prints every blank and the total.
TEST(CliNetworkScore, ScoresTheBlanksOfAQuestionOnTheDemo)
{
    zedo::testing::TempDir dir;
    // IP-planning question 1: 125.151.28.63 with mask 255.240.0.0; the second blank is wrong.
    const std::string answers =
        answers_file(dir, R"(["A类", " 125.144.0.1 ", "125.159.255.255", "255.255.255.255", "125.144.0.1"])");
    const auto run = run_cli("network-score " + DEMO + " IP地址规划设计技术/1 " + answers + " 2>/dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    const zedo::base::Value report = zedo::base::json::parse(run.output);
    EXPECT_EQ(report.get("earned")->as_float(), 4.0);
    EXPECT_EQ(report.get("maximum")->as_float(), 5.0);
    EXPECT_FALSE(report.get("full_marks")->as_bool());
    const auto& blanks = report.get("blanks")->items();
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_EQ(blanks[0].get("verdict")->as_text(), "正确");
    EXPECT_EQ(blanks[1].get("verdict")->as_text(), "错误");
    EXPECT_EQ(blanks[1].get("answer")->as_text(), "125.144.0.1");
    EXPECT_EQ(blanks[1].get("points")->as_float(), 0.0);

    // A router question scored by the rules generated from the demo's expected texts.
    const auto router = run_cli("network-score " + DEMO + " 路由器及其配置/23 " +
                                answers_file(dir, R"(["10000000", "SDH", "172.16.65.1 255.255.255.255",
                                                     "176.10.23.0 0.0.0.127", "0.0.0.0 0.0.0.0 202.192.78.2"])") +
                                " 2>/dev/null");
    ASSERT_EQ(router.status, 0) << router.output;
    EXPECT_TRUE(zedo::base::json::parse(router.output).get("full_marks")->as_bool()) << router.output;
}

TEST(CliNetworkScore, RefusesBadArguments)
{
    zedo::testing::TempDir dir;
    const std::string list = answers_file(dir, R"(["x"])");
    EXPECT_EQ(run_cli("network-score " + DEMO).status, 2);
    EXPECT_EQ(run_cli("network-score " + DEMO + " 无此分类/1 " + list).status, 1);
    const auto not_texts = run_cli("network-score " + DEMO + " IP地址规划设计技术/1 " + answers_file(dir, "[1, 2]"));
    EXPECT_EQ(not_texts.status, 1);
    EXPECT_NE(not_texts.output.find("JSON list of texts"), std::string::npos) << not_texts.output;
    EXPECT_EQ(run_cli("network-score " + DEMO + " IP地址规划设计技术/1 " + (dir / "missing.json").string()).status,
              1);
}

} // namespace
