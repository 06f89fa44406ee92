/*
 * Checks the ZIP reader and writer against Python's zipfile, using packages saved by LibreOffice.
 * The first test opens each package, inflates its members, parses the XML parts and compares the
 * member names with a stored listing, and with a live one where python3 runs. The second copies a
 * package member by member through ZipWriter and lets a Python script compare the copy with its
 * source.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/xml_tree.h"
#include "formats/zip_test_helpers.h"
#include "formats/zip_writer.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

using namespace zedo::formats;

namespace {

std::filesystem::path fixtures()
{
    return zedo::testing::source_path("tests/formats/fixtures");
}

// A newline at the end of the text adds no empty last line, so listings compare equal with or
// without one. Blank lines in between are kept.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A file that cannot be opened reads as an empty string, so a missing listing shows up as a
// mismatch of names rather than as an exception.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Relationship parts end in .rels but hold XML as well, so they are parsed too.
bool is_xml_part(const std::string& name)
{
    return name.ends_with(".xml") || name.ends_with(".rels");
}

class OfficeFixture : public ::testing::TestWithParam<const char*> {};

} // namespace

// Packages saved by LibreOffice open under the strict rules, list the members python3's zipfile lists, and
// every member inflates with matching size and CRC and every XML part parses.
TEST_P(OfficeFixture, OpensListsAndParsesLikeTheReferenceReader)
{
    const auto package = fixtures() / GetParam();
    const auto archive = ZipArchive::open(package, zedo::testing::strict_zip_options());
    std::vector<std::string> names;
    std::uint64_t total = 0;
    for (const auto& member : archive.members()) {
        names.push_back(member.name);
        // The running total passed in covers the members read before this one: 0 for the first,
        // then grown by each member's inflated size.
        const std::string bytes = archive.read_all(member, total);
        total += bytes.size();
        if (is_xml_part(member.name)) {
            EXPECT_NO_THROW(parse_xml(bytes)) << member.name;
        }
    }
    // The listing lies beside its package under the same stem: lo_calc.xlsx is checked against
    // lo_calc.members.
    auto listing = package;
    listing.replace_extension(".members");
    EXPECT_EQ(names, lines_of(read_file(listing)));

    const auto live = zedo::testing::run_command(
        "python3 -c 'import sys, zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
        package.string() + " 2>/dev/null");
    // Without a working python3 this comparison is left out, and the stored listing checked above
    // still stands.
    if (live.status == 0) {
        EXPECT_EQ(names, lines_of(live.output));
    }
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, OfficeFixture,
                         ::testing::Values("lo_writer.docx", "lo_calc.xlsx", "lo_impress.pptx"));

// A member-by-member rewrite of a real package is read back by python3's zipfile, which also checks every
// member's CRC, with the same names, bytes and timestamps.
TEST(OfficeRewrite, PythonZipfileAcceptsTheRewrite)
{
    const auto source = ZipArchive::open(fixtures() / "lo_impress.pptx", zedo::testing::strict_zip_options());
    zedo::testing::TempDir dir;
    const auto copy = dir / "copy.pptx";
    {
        // The enclosing block closes the stream, and so flushes the archive, before Python opens
        // it.
        std::ofstream out(copy, std::ios::binary);
        ZipWriter writer(out);
        for (const auto& member : source.members()) {
            writer.add(member.name, source.read_all(member), ZipEntryMetadata::from_member(member));
        }
        // A ZIP archive ends with its central directory and comment, so finish has to come after
        // the last add.
        writer.finish(source.comment());
    }
    const std::string script =
        "import sys, zipfile\n"
        "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
        "assert b.testzip() is None\n"
        "assert [(i.filename, i.date_time, i.compress_type, i.external_attr) for i in a.infolist()] == "
        "[(i.filename, i.date_time, i.compress_type, i.external_attr) for i in b.infolist()]\n"
        "assert all(a.read(n) == b.read(n) for n in a.namelist())\n"
        "print('same')\n";
    const auto script_path = dir / "compare.py";
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(script_path) << script;
    if (const auto probe = zedo::testing::run_command("python3 --version 2>&1"); probe.status != 0) {
        GTEST_SKIP() << "no python3 on the search path: " << probe.output;
    }
    // The original is the script's first argument and the copy its second. Joining stderr to the
    // output puts a failed assertion's traceback into the message of the comparison below.
    const auto compared = zedo::testing::run_command("python3 " + script_path.string() + " " +
                                                     (fixtures() / "lo_impress.pptx").string() + " " + copy.string() +
                                                     " 2>&1");
    EXPECT_EQ(compared.output, "same\n");
}
