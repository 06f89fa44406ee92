/*
 * Lists the members of a ZIP package with zip-list and prints one of its XML parts as a tree with
 * xml-dump, checking both against fixtures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/run_command.h"
#include "support/source_tree.h"

using zedo::testing::run_cli;

namespace {

std::filesystem::path fixture(const char* name)
{
    return zedo::testing::source_path("tests/formats/fixtures") / name;
}

} // namespace

TEST(CliZip, ZipListPrintsTheMembersOrTheRefusal)
{
    const auto listed = run_cli("zip-list " + fixture("lo_calc.xlsx").string());
    EXPECT_EQ(listed.status, 0);
    std::ifstream expected_file(fixture("lo_calc.members"));
    // The empty braces make the end-of-stream iterator, so the whole file is read.
    const std::string expected(std::istreambuf_iterator<char>(expected_file), {});
    EXPECT_EQ(listed.output, expected);

    // A shell script serves as a file that exists but is no ZIP archive.
    const auto refused = run_cli("zip-list " + fixture("make_fixtures.sh").string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "invalid ZIP central directory\n");
    EXPECT_EQ(run_cli("zip-list").status, 2);
}

TEST(CliZip, XmlDumpPrintsTheElementTree)
{
    const auto dumped = run_cli("xml-dump " + fixture("lo_writer.docx").string() + " word/document.xml");
    EXPECT_EQ(dumped.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // output begins with the root element.
    EXPECT_EQ(dumped.output.rfind("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}document", 0), 0u);
    EXPECT_NE(dumped.output.find("  text \"Hello fixture\""), std::string::npos);
    EXPECT_EQ(run_cli("xml-dump " + fixture("lo_writer.docx").string() + " missing.xml").status, 1);
}
