/*
 * Runs the json-canon command on small JSON files written to a temporary folder and compares what
 * it prints with the text expected for the chosen style. Exit status 1 stands for input that
 * cannot be parsed, 2 for a command without its file argument.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

using zedo::testing::CommandRun;
using zedo::testing::run_cli;

TEST(CliJsonCanon, PrintsTheFileInTheChosenStyle)
{
    zedo::testing::TempDir dir;
    // The temporary stream closes at the semicolon, so the file is complete before the command
    // reads it. Unsorted keys, 1.0, 1e16 and a non-ASCII letter are what tell the styles apart.
    std::ofstream(dir / "in.json") << R"({"b": [1.0, "é"], "a": 1e16})";
    const std::string file = (dir / "in.json").string();
    EXPECT_EQ(run_cli("json-canon --style canonical " + file).output, R"({"a":1e+16,"b":[1.0,"é"]})");
    EXPECT_EQ(run_cli("json-canon --style atomic-json " + file).output, R"({"a": 1e+16, "b": [1.0, "\u00e9"]})");
    // This style keeps b before a, as in the input, and ends with a newline; the two above sort
    // the keys.
    EXPECT_EQ(run_cli("json-canon --style indented " + file).output,
              "{\n  \"b\": [\n    1.0,\n    \"é\"\n  ],\n  \"a\": 1e+16\n}\n");
}

TEST(CliJsonCanon, HelpListsStylesAndErrorsFail)
{
    const CommandRun help = run_cli("json-canon --help");
    EXPECT_EQ(help.status, 0);
    for (const char* style : {"canonical", "canonical-ascii", "atomic-json", "sorted-unicode", "indented-sorted"}) {
        EXPECT_NE(help.output.find(style), std::string::npos) << style;
    }
    zedo::testing::TempDir dir;
    std::ofstream(dir / "bad.json") << R"({"a": )";
    const CommandRun bad = run_cli("json-canon --style canonical " + (dir / "bad.json").string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("parse error at line 1"), std::string::npos) << bad.output;
    // The file is still the broken one, yet only the style is complained about.
    EXPECT_EQ(run_cli("json-canon --style fancy " + (dir / "bad.json").string()).output,
              "zedo-cli json-canon: unknown JSON style: fancy\n");
    EXPECT_EQ(run_cli("json-canon --style canonical").status, 2);
}
