/*
 * Tests the writer by feeding its output back to the strict reader, so a package counts as correct
 * only if it opens without a fault. One test copies a package member by member and compares the
 * metadata, one checks the stamp and name flags of a new package, and one covers what the writer
 * must refuse. The order of calls is fixed: members are added first, then finish() is called once,
 * and after that the writer accepts nothing more.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "formats/zip_test_helpers.h"
#include "formats/zip_writer.h"
#include "support/zip_builder.h"

using namespace zedo::formats;
using namespace zedo::testing;

namespace {

ZipArchive open_bytes(const std::string& bytes) { return ZipArchive::open(memory_source(bytes), strict_zip_options()); }

} // namespace

TEST(ZipWriter, RewriteKeepsEveryMembersMetadata)
{
    ZipBuilder source;
    auto& first = source.file("[Content_Types].xml", "<Types/>");
    first.mod_time = 0x7BEF;
    first.mod_date = 0x4E5D;
    first.version_made_by = 0x0B17;
    first.external_attributes = 0x20;
    first.internal_attributes = 1;
    first.comment = "member comment";
    first.extra = extra_record(0x5455, "\x01\x02\x03\x04\x05");
    first.flags = 0x0002;
    auto& second = source.file("media/a.png", "png bytes", ZipBuilder::STORED);
    second.descriptor = ZipEntrySpec::Descriptor::without_signature;
    second.version_needed = 10;
    source.comment = "archive comment";
    const auto original = open_bytes(source.build());

    std::ostringstream out;
    // Recompressing at level 9 may change the compressed length, so the comparison below leaves
    // that field out and checks the CRC and contents instead.
    ZipWriter writer(out, 9);
    for (const auto& member : original.members()) {
        writer.add(member.name, original.read_all(member), ZipEntryMetadata::from_member(member));
    }
    // The central directory and end record come last in a ZIP file, so the stream is not a
    // readable package until this call has been made.
    writer.finish(original.comment());
    const auto copy = open_bytes(out.str());

    ASSERT_EQ(copy.members().size(), 2u);
    EXPECT_EQ(copy.comment(), "archive comment");
    for (std::size_t i = 0; i < 2; ++i) {
        const ZipMember& a = original.members()[i];
        const ZipMember& b = copy.members()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.version_made_by, b.version_made_by);
        EXPECT_EQ(a.version_needed, b.version_needed);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.method, b.method);
        EXPECT_EQ(a.mod_time, b.mod_time);
        EXPECT_EQ(a.mod_date, b.mod_date);
        EXPECT_EQ(a.internal_attributes, b.internal_attributes);
        EXPECT_EQ(a.external_attributes, b.external_attributes);
        EXPECT_EQ(a.extra, b.extra);
        EXPECT_EQ(a.comment, b.comment);
        EXPECT_EQ(a.crc32, b.crc32);
        EXPECT_EQ(original.read_all(a), copy.read_all(b));
    }
}

TEST(ZipWriter, NewPackagesAreStampedAndNamedInUtf8)
{
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 11 is December. The ZIP date counts
    // years from 1980 and months from 1, hence the 12 in the expected value.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 21;
    when.tm_hour = 18;
    when.tm_min = 40;
    when.tm_sec = 31;
    const std::string bytes = build_zip({{"[Content_Types].xml", "<Types/>"}, {"题目/说明.txt", "中文"}}, when);
    const auto archive = open_bytes(bytes);
    ASSERT_EQ(archive.members().size(), 2u);
    const ZipMember& named = archive.members()[1];
    EXPECT_EQ(named.name, "题目/说明.txt");
    // The UTF-8 flag is set for the name that needs it and left clear for the plain ASCII one.
    EXPECT_TRUE(named.flags & 0x0800);
    EXPECT_FALSE(archive.members()[0].flags & 0x0800);
    EXPECT_EQ(named.method, 8);
    EXPECT_EQ(named.mod_date, ((2026 - 1980) << 9) | (12 << 5) | 21);
    // Seconds have five bits and are stored in steps of two, so 31 becomes 15 and the odd second
    // is lost.
    EXPECT_EQ(named.mod_time, (18 << 11) | (40 << 5) | 15);
    EXPECT_EQ(archive.read_all(named), "中文");
}

TEST(ZipWriter, RefusesWhatWouldNeedZip64OrAnUnknownMethod)
{
    std::ostringstream out;
    ZipWriter writer(out);
    ZipEntryMetadata bzip;
    bzip.method = 12;
    EXPECT_THROW(writer.add("a", "b", bzip), zedo::base::ValueError);
    ZipEntryMetadata stored;
    stored.method = 0;
    // The count field is 16 bits and 65535 marks ZIP64, which leaves 65534 as the largest plain
    // count. The refused add above must not use up a place, or the last pass of this loop would
    // throw. Equal names are accepted, so uniqueness is up to the caller.
    for (int i = 0; i < 65534; ++i) {
        writer.add("m", "", stored);
    }
    EXPECT_THROW(writer.add("m", "", stored), zedo::base::ValueError);
    // A refused add leaves the writer usable, so finishing still works here.
    writer.finish();
    EXPECT_THROW(writer.finish(), zedo::base::ValueError);
    EXPECT_THROW(writer.add("late", ""), zedo::base::ValueError);
}
