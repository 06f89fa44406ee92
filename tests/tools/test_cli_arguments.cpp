#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::path_utf8;
using zedo::base::utf8_path;
using zedo::testing::CommandRun;
using zedo::testing::run_cli;

std::string quoted(const fs::path& path)
{
#ifdef _WIN32
    return "\"" + path_utf8(path) + "\"";
#else
    return zedo::base::concat("'", path_utf8(path), "'");
#endif
}

// The arguments reach the commands as the UTF-8 they were given in, on Windows too, where the C runtime hands
// main() the ANSI code page's text: a file in a Chinese folder whose name holds a space is read, and a Chinese
// command name comes back whole in the refusal.
TEST(CliArguments, ReachTheCommandsAsTheirUtf8Text)
{
    const zedo::testing::TempDir dir;
    const fs::path folder = dir / utf8_path("考生 文件夹");
    fs::create_directories(folder);
    const fs::path file = folder / utf8_path("答案.json");
    std::ofstream(file, std::ios::binary) << R"({"题号": 41, "答案": "甲"})";

    const CommandRun canon = run_cli("json-canon --style canonical " + quoted(file));
    EXPECT_EQ(canon.status, 0) << canon.output;
    EXPECT_EQ(canon.output, R"({"答案":"甲","题号":41})");

    const CommandRun missing = run_cli("json-canon --style canonical " + quoted(folder / utf8_path("缺少.json")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find(path_utf8(folder / utf8_path("缺少.json"))), std::string::npos) << missing.output;

    EXPECT_EQ(run_cli("评分").output, "zedo-cli: unknown command '评分' (see 'zedo-cli help')\n");
}

} // namespace
