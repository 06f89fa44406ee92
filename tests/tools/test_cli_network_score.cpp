/*
 * Sends lists of answers to network-score and checks the points given to single blanks and to the
 * whole question. The command takes a content root, a question written as category/number and the
 * path of a JSON file of answers, which answers_file writes to the test's temporary folder. One
 * test checks a whole report, one walks a table of single answers to see which are accepted, and
 * the last covers arguments that are refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace {

using zedo::testing::run_cli;

// Set during static initialisation, so demo_content_root() must work without relying on objects
// set up in other source files.
const std::string DEMO = zedo::testing::demo_content_root().string();

// The file name is fixed, so a second call with the same folder overwrites the first list; run the
// command before calling again. The stream closes at the end of its statement, which leaves the
// file complete when the path is returned. The folder must outlive the command that reads it.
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
    // The answer was sent with a space on each side and is reported without them.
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

// Answers the rule table's matcher kinds accept or refuse, one blank at a time on the demo: the device names of
// the application questions (the IPS and TAP variants), an answer that holds the address, a URL that holds the
// site, the two ways a MAC address is compared, and a router's own spellings.
TEST(CliNetworkScore, EachBlankAcceptsWhatItsMatcherKindAccepts)
{
    // blanks is both the length of the list sent and the number of blanks the report must return,
    // so it has to match the question. points is what the one answer earns, with 0 for a refused
    // answer.
    struct Case {
        const char* question;
        int blanks;
        int blank; // from 1
        const char* answer;
        double points;
    };
    // The same answer can be right for one question and wrong for another: hub earns 2 in 应用题/27
    // and 0 in 应用题/30, and a dotted MAC address passes in DHCP协议/3 but not in DHCP协议/15.
    const std::vector<Case> cases = {
        {"应用题/6", 17, 6, "入侵防御系统", 2},
        {"应用题/9", 15, 13, "入侵防御系统", 2},
        {"应用题/10", 17, 6, "入侵防御系统", 2},
        {"应用题/14", 12, 8, "入侵防护系统（IPS）", 2},
        {"应用题/14", 12, 8, "入侵防御系统", 0},
        {"应用题/28", 13, 7, "入侵 防护系统", 2},
        {"应用题/32", 13, 7, "IPS", 2},
        {"应用题/36", 13, 7, "IPS设备", 0},
        {"应用题/27", 13, 7, "hub", 2},
        {"应用题/27", 13, 7, "集线器", 2},
        {"应用题/33", 12, 8, "HUB", 2},
        {"应用题/30", 13, 7, "hub", 0},
        {"应用题/30", 13, 7, "集线器", 0},
        {"应用题/30", 13, 7, "分路器", 2},
        {"网络管理技术/23", 5, 5, "IP地址是202.125.33.53", 2},
        {"网络管理技术/26", 5, 5, "202.128.36.226", 2},
        {"网络管理技术/31", 5, 4, "IP地址是202.124.41.61", 2},
        {"网络管理技术/31", 5, 4, "202.124.41.62", 0},
        {"网络管理技术/33", 5, 1, "http://www.qingshan.edu.cn/", 2},
        {"DHCP协议/11", 5, 3, "00-25-2B-47-4D-5B", 2},
        {"DHCP协议/12", 5, 3, "00:26:2b:48:4d:5c", 2},
        {"DHCP协议/15", 5, 3, "0029.2b4b.4d5f", 0},
        {"DHCP协议/3", 5, 3, "001d.2b3f.4d53", 2},
        {"路由器及其配置/11", 5, 4, "0 5 30", 3},
        {"路由器及其配置/11", 5, 5, "CRC", 3},
    };
    zedo::testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.question) + " " + std::to_string(c.blank) + " " + c.answer);
        zedo::base::Value answers = zedo::base::Value::list();
        // Only the entry at c.blank carries the answer. For 应用题/14, with 12 blanks and blank 8, it
        // is at index 7 of 12.
        for (int blank = 1; blank <= c.blanks; ++blank)
            answers.items().push_back(zedo::base::Value(blank == c.blank ? c.answer : ""));
        const auto run = run_cli("network-score " + DEMO + " " + c.question + " " +
                                 answers_file(dir, zedo::base::json::dumps_canonical(answers)) + " 2>/dev/null");
        ASSERT_EQ(run.status, 0) << run.output;
        const zedo::base::Value report = zedo::base::json::parse(run.output);
        const auto& blanks = report.get("blanks")->items();
        ASSERT_EQ(blanks.size(), static_cast<std::size_t>(c.blanks));
        EXPECT_EQ(blanks[static_cast<std::size_t>(c.blank - 1)].get("points")->as_float(), c.points) << run.output;
        // The total must equal the points of that single blank, which also proves that the other
        // blanks add nothing.
        EXPECT_EQ(report.get("earned")->as_float(), c.points) << run.output;
    }
}

TEST(CliNetworkScore, RefusesBadArguments)
{
    zedo::testing::TempDir dir;
    const std::string list = answers_file(dir, R"(["x"])");
    EXPECT_EQ(run_cli("network-score " + DEMO).status, 2);
    // The command is complete here, so an unknown category gives status 1, while the missing
    // arguments above give 2.
    EXPECT_EQ(run_cli("network-score " + DEMO + " 无此分类/1 " + list).status, 1);
    // This overwrites the file behind list, so it has to come after the run that uses it. Standard
    // error is kept, as the message is searched for in the output.
    const auto not_texts = run_cli("network-score " + DEMO + " IP地址规划设计技术/1 " + answers_file(dir, "[1, 2]"));
    EXPECT_EQ(not_texts.status, 1);
    EXPECT_NE(not_texts.output.find("JSON list of texts"), std::string::npos) << not_texts.output;
    EXPECT_EQ(run_cli("network-score " + DEMO + " IP地址规划设计技术/1 " + (dir / "missing.json").string()).status,
              1);
}

} // namespace
