/*
 * Scores a small Python program with py-score and checks the points, the rows and the handling of
 * a bad configuration. It builds its own command line around the zedo-cli binary, so that each
 * call can choose whether standard error is mixed into the output. Calls that parse JSON leave it
 * out, and the call that looks for an error message asks for it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/json.h"
#include "support/python_standin.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// The status starts at -1, so a value that was never filled in cannot be taken for success.
struct CliRun {
    int status = -1;
    std::string output;
};

// Runs the built zedo-cli through the shell and collects standard output (and standard error when asked).
CliRun run_cli(const std::string& arguments, bool with_stderr = false)
{
    // The build folder comes from the environment; when the variable is unset, the path is taken
    // relative to the current folder.
    const char* binary_dir = std::getenv("ZEDO_BINARY_DIR");
#ifdef _WIN32
    const std::filesystem::path cli =
        std::filesystem::path(binary_dir != nullptr ? binary_dir : ".") / "tools" / "zedo-cli" / "zedo-cli.exe";
    // The quotes keep a path with spaces together as one word, and make_preferred turns the
    // slashes into backslashes.
    const std::string command = "\"" + cli.lexically_normal().make_preferred().string() + "\" " + arguments +
                                (with_stderr ? " 2>&1" : " 2>NUL");
#else
    const std::string command = std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/zedo-cli/zedo-cli " +
                                arguments + (with_stderr ? " 2>&1" : " 2>/dev/null");
#endif
    const zedo::testing::CommandRun run = zedo::testing::run_command(command);
    return {run.status, run.output};
}

TEST(CliPyScore, PrintsTheResultAsJson)
{
    // A point with stdin needs the program to be run, so a machine without python3 skips the test
    // instead of failing it.
    if (zedo::testing::system_python3().empty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    zedo::testing::TempDir dir;
    // std::ofstream does not create folders, so this one has to exist first.
    std::filesystem::create_directories(dir / "candidate");
    std::ofstream(dir / "candidate/main.py") << "print(int(input()) * 2)\n";
    std::ofstream(dir / "scoring.json") << R"j({"points": [
        {"point_id": "a", "score": 4, "target_file": "main.py", "condition_type": "代码验证题", "stdin": "21",
         "conditions": ["42"]},
        {"point_id": "b", "score": 1, "target_file": "main.py", "conditions": ["lambda"]}]})j";
    const std::string python = zedo::testing::write_python_standin(dir / "python35").string();
    CliRun run = run_cli("py-score " + (dir / "scoring.json").string() + " " + (dir / "candidate").string() +
                         " --python " + python);
    ASSERT_EQ(run.status, 0) << run.output;
    zedo::base::Value result = zedo::base::json::parse(run.output);
    // Point a sends 21 and the program prints 42, which meets its condition and earns 4. The
    // program has no lambda, so point b's 1 is lost, leaving 4 of 5.
    EXPECT_EQ(result.get("score")->as_float(), 4.0);
    EXPECT_EQ(result.get("max_score")->as_float(), 5.0);
    ASSERT_EQ(result.get("rows")->items().size(), 2u);
    EXPECT_EQ(result.get("rows")->items()[0].get("result")->as_text(), "正确");
    EXPECT_EQ(result.get("rows")->items()[1].get("result")->as_text(), "错误");
}

TEST(CliPyScore, UsageAndConfigurationErrors)
{
    EXPECT_EQ(run_cli("py-score").status, 2);
    zedo::testing::TempDir dir;
    // The file is valid JSON, so the refusal is about the empty list of points and not about
    // parsing.
    std::ofstream(dir / "scoring.json") << R"({"points": []})";
    CliRun bad = run_cli("py-score " + (dir / "scoring.json").string() + " " + dir.path().string(), true);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("评分配置缺少有效评分点"), std::string::npos) << bad.output;
}

} // namespace
