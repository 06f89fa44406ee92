#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

struct CliRun {
    int status = -1;
    std::string output;
};

// Runs the built zedo-cli with the given arguments through the shell and collects standard output.
CliRun run_cli(const std::string& arguments)
{
    const char* binary_dir = std::getenv("ZEDO_BINARY_DIR");
    const std::string command =
        std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/zedo-cli/zedo-cli " + arguments + " 2>&1";
    CliRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, count);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

TEST(CliJsonCanon, PrintsTheFileInTheChosenStyle)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "in.json") << R"({"b": [1.0, "é"], "a": 1e16})";
    const std::string file = (dir / "in.json").string();
    EXPECT_EQ(run_cli("json-canon --style canonical " + file).output, R"({"a":1e+16,"b":[1.0,"é"]})");
    EXPECT_EQ(run_cli("json-canon --style atomic-json " + file).output, R"({"a": 1e+16, "b": [1.0, "\u00e9"]})");
    EXPECT_EQ(run_cli("json-canon --style indented " + file).output,
              "{\n  \"b\": [\n    1.0,\n    \"é\"\n  ],\n  \"a\": 1e+16\n}\n");
}

TEST(CliJsonCanon, HelpListsStylesAndErrorsFail)
{
    const CliRun help = run_cli("json-canon --help");
    EXPECT_EQ(help.status, 0);
    for (const char* style : {"canonical", "canonical-ascii", "atomic-json", "sorted-unicode", "indented-sorted"}) {
        EXPECT_NE(help.output.find(style), std::string::npos) << style;
    }
    zedo::testing::TempDir dir;
    std::ofstream(dir / "bad.json") << R"({"a": )";
    const CliRun bad = run_cli("json-canon --style canonical " + (dir / "bad.json").string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("parse error at line 1"), std::string::npos) << bad.output;
    EXPECT_EQ(run_cli("json-canon --style fancy " + (dir / "bad.json").string()).output,
              "zedo-cli json-canon: unknown JSON style: fancy\n");
    EXPECT_EQ(run_cli("json-canon --style canonical").status, 2);
}
