/*
 * Builds ZIP archives field by field and checks when two of them count as the same packaged
 * presentation. A fixture writes one reference archive per test, and each candidate starts as a
 * valid archive that a small function then alters. Differences in how the file was packed must be
 * accepted, while structural oddities, changed content, oversized archives and paths that are not
 * regular files must be refused. Each refusal is a plain false, not an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "subjects/office_chapters/packaged_zip.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

using zedo::subjects::equivalent_packaged_presentation;
using zedo::testing::extra_record;
using zedo::testing::TempDir;
using zedo::testing::zip64_extra;
using zedo::testing::zip_deflate;
using zedo::testing::ZipBuilder;
using zedo::testing::ZipEntrySpec;

namespace {

namespace fs = std::filesystem;

// The text depends on nothing but the size, so separate calls give equal payloads and a smaller
// size gives an exact prefix of a larger one. The last piece is cut to reach the size exactly.
std::string presentation_bytes(std::size_t size = 6000) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        bytes += "slide " + std::to_string(i * 7919 % 1000) + ";";
    }
    bytes.resize(size);
    return bytes;
}

// The function receives the archive and its presentation member, so a case can change either
// level. The name serves to identify the case when it fails.
struct Variant {
    const char* name;
    std::function<void(ZipBuilder&, ZipEntrySpec&)> adjust;
};

class PackagedPresentation : public ::testing::Test {
protected:
    // The reference is stored while candidates are deflated by default, so even the unaltered case
    // has to look past the compression method.
    void SetUp() override
    {
        ZipBuilder reference;
        reference.file("WPP.pptx", presentation_bytes(), ZipBuilder::STORED);
        reference.write(m_dir / "reference.zip");
    }

    bool candidate_matches(const Variant& variant, const std::string& payload = presentation_bytes())
    {
        ZipBuilder candidate;
        // The member is added first and adjusted through the returned reference, before write()
        // produces the bytes. An adjustment can therefore override fields that are otherwise
        // filled in by the builder.
        variant.adjust(candidate, candidate.file("WPP.pptx", payload, ZipBuilder::DEFLATED));
        // Every case overwrites the same candidate file, so one test can run through a whole
        // table.
        candidate.write(m_dir / "WPP.zip");
        return equivalent_packaged_presentation(m_dir / "WPP.zip", m_dir / "reference.zip");
    }

    // GoogleTest creates a new fixture object for each test, so the archives of one test are not
    // seen by another.
    TempDir m_dir;
};

// The case with no alteration: the archive stays as the builder makes it.
void nothing(ZipBuilder&, ZipEntrySpec&) {}

// Empty non-final stored blocks (five bytes each) before a real DEFLATE stream: valid, and as long as wanted.
std::string padded_deflate(const std::string& payload, std::size_t empty_blocks) {
    std::string padding;
    // The size test asks for over four million blocks, so the space is reserved once.
    padding.reserve(empty_blocks * 5);
    for (std::size_t i = 0; i < empty_blocks; ++i) {
        // The length has to be passed because the literal contains zero bytes; without it the
        // string would end at the first one and be empty.
        padding.append("\x00\x00\x00\xff\xff", 5);
    }
    return padding + zip_deflate(payload);
}

} // namespace

TEST_F(PackagedPresentation, PackagingDetailsMayDiffer) {
    // Each entry changes packing details and leaves the payload alone. The last comment is the
    // hardest: 4 signature bytes and 18 zeros make 22 bytes, the size of an end record without a
    // comment. A reader that searches backwards meets this imitation first and must still settle
    // on the real record.
    const std::vector<Variant> accepted = {
        {"deflated", nothing},
        {"stored", [](ZipBuilder&, ZipEntrySpec& m) { m.method = ZipBuilder::STORED; }},
        {"descriptor with signature", [](ZipBuilder&, ZipEntrySpec& m) { m.descriptor = ZipEntrySpec::Descriptor::with_signature; }},
        {"descriptor without signature",
         [](ZipBuilder&, ZipEntrySpec& m) { m.descriptor = ZipEntrySpec::Descriptor::without_signature; }},
        {"extended timestamp", [](ZipBuilder&, ZipEntrySpec& m) { m.extra = extra_record(0x5455, "\x03\x01\x02\x03\x04"); }},
        {"unix extras", [](ZipBuilder&, ZipEntrySpec& m) { m.extra = extra_record(0x7875, "abc") + extra_record(0x5855, ""); }},
        {"archive comment", [](ZipBuilder& zip, ZipEntrySpec&) { zip.comment = "packed by another tool"; }},
        {"member comment and times", [](ZipBuilder&, ZipEntrySpec& m) { m.comment = 'c'; m.mod_date = 0x4A21; }},
        {"utf-8 flag and level bits", [](ZipBuilder&, ZipEntrySpec& m) { m.utf8_flag = true; m.flags = 0x0002; }},
        {"regular unix file", [](ZipBuilder&, ZipEntrySpec& m) { m.external_attributes = 0x81A40020u; }},
        {"end signature inside the comment",
         [](ZipBuilder& zip, ZipEntrySpec&) { zip.comment = std::string("PK\x05\x06", 4) + std::string(18, '\0'); }},
    };
    for (const auto& variant : accepted) {
        EXPECT_TRUE(candidate_matches(variant)) << variant.name;
    }
}

TEST_F(PackagedPresentation, StrictStructureIsRequired) {
    // Each entry makes one thing wrong in an otherwise valid archive. The cut extra record, for
    // example, has a 4-byte header and 4 data bytes; keeping 6 leaves a header that promises more
    // than follows. In the link case the high 16 bits of the attributes hold the Unix mode, whose
    // type says symbolic link where the accepted case says regular file.
    const std::vector<Variant> refused = {
        {"lower-case name", [](ZipBuilder&, ZipEntrySpec& m) { m.name = "wpp.pptx"; }},
        {"second member", [](ZipBuilder& zip, ZipEntrySpec&) { zip.file("other.txt", "x"); }},
        {"comment length off the end", [](ZipBuilder& zip, ZipEntrySpec&) { zip.comment = "abc"; zip.comment_length = 9; }},
        {"bytes after the end record", [](ZipBuilder& zip, ZipEntrySpec&) { zip.trailing = 'x'; }},
        {"bytes before the first member", [](ZipBuilder& zip, ZipEntrySpec&) { zip.prefix = "MZ"; }},
        {"encrypted", [](ZipBuilder&, ZipEntrySpec& m) { m.flags = 0x0001; }},
        {"zip64 extra", [](ZipBuilder&, ZipEntrySpec& m) { m.extra = zip64_extra(); }},
        {"extra record cut short", [](ZipBuilder&, ZipEntrySpec& m) { m.extra = extra_record(0x5455, "abcd").substr(0, 6); }},
        {"directory attribute", [](ZipBuilder&, ZipEntrySpec& m) { m.external_attributes = 0x10; }},
        {"reparse-point attribute", [](ZipBuilder&, ZipEntrySpec& m) { m.external_attributes = 0x400; }},
        {"unix link type", [](ZipBuilder&, ZipEntrySpec& m) { m.external_attributes = 0xA1FF0000u; }},
        {"version needed 4.5", [](ZipBuilder&, ZipEntrySpec& m) { m.version_needed = 45; }},
        {"local flags differ", [](ZipBuilder&, ZipEntrySpec& m) { m.local_flags = 0x0800; }},
        {"local name differs", [](ZipBuilder&, ZipEntrySpec& m) { m.local_name = "WPP.pptz"; }},
        {"crc lies", [](ZipBuilder&, ZipEntrySpec& m) { m.crc = 0x12345678; }},
        {"bytes between data and directory", [](ZipBuilder& zip, ZipEntrySpec&) { zip.before_central = "gap"; }},
        {"descriptor disagrees",
         [](ZipBuilder&, ZipEntrySpec& m) {
             // The descriptor is well formed and signed, and its checksum alone is wrong, so
             // reading past it without comparing would miss this.
             m.descriptor = ZipEntrySpec::Descriptor::with_signature;
             m.descriptor_crc = 1;
         }},
        {"stream ends early",
         [](ZipBuilder&, ZipEntrySpec& m) {
             // Half of a valid stream: it decodes for a while but never reaches its final block.
             const std::string full = zip_deflate(m.data);
             m.compressed = full.substr(0, full.size() / 2);
         }},
        {"bytes after the stream", [](ZipBuilder&, ZipEntrySpec& m) { m.compressed = zip_deflate(m.data) + "tail"; }},
        {"inflates beyond the declared size",
         [](ZipBuilder&, ZipEntrySpec& m) { m.compressed = zip_deflate(m.data + std::string(100000, 'z')); }},
        {"method 12", [](ZipBuilder&, ZipEntrySpec& m) { m.method = 12; }},
    };
    for (const auto& variant : refused) {
        EXPECT_FALSE(candidate_matches(variant)) << variant.name;
    }
}

TEST_F(PackagedPresentation, PayloadsMustBeIdentical) {
    std::string changed = presentation_bytes();
    // Flipping one bit in the middle keeps the size the same, so a comparison of lengths cannot
    // notice it.
    changed[3000] ^= 1;
    EXPECT_FALSE(candidate_matches({"one byte differs", nothing}, changed));
    // The first 5999 bytes agree, so this differs from the reference in length alone.
    EXPECT_FALSE(candidate_matches({"shorter", nothing}, presentation_bytes(5999)));
    ZipBuilder empty;
    empty.file("WPP.pptx", "", ZipBuilder::STORED);
    empty.write(m_dir / "empty.zip");
    // The archive is compared with itself and still refused: an empty member does not count as a
    // presentation, even when both sides are identical.
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir / "empty.zip", m_dir / "empty.zip"));
}

TEST_F(PackagedPresentation, ArchiveSizeIsBounded) {
    // The same valid padded stream passes below the limit and fails once the file passes 20 MiB.
    const std::string payload = presentation_bytes();
    const auto build = [&](std::size_t empty_blocks, const fs::path& path) {
        ZipBuilder zip;
        // Replaces the compressed bytes of the member while its payload stays the same, so the
        // padded stream still inflates to the reference content.
        zip.file("WPP.pptx", payload).compressed = padded_deflate(payload, empty_blocks);
        // The comment adds 10000 bytes outside the compressed data, which is what lifts the large
        // archive over the limit.
        zip.comment = std::string(10000, 'c');
        zip.write(path);
        return fs::file_size(path);
    };
    build(1000, m_dir / "small.zip");
    EXPECT_TRUE(equivalent_packaged_presentation(m_dir / "small.zip", m_dir / "reference.zip"));
    // With a limit of 20971520 bytes this gives 4193504 blocks, or 20967520 bytes of padding. The
    // real stream must fit in the remaining 4000. The comment then takes the file past the limit,
    // so it is the size of the whole file that gets refused.
    const std::size_t blocks = (zedo::subjects::MAX_ARCHIVE_BYTES - 4000) / 5; // data stays below 20 MiB
    // Confirms that the archive really is over the limit; a smaller one would leave the refusal
    // below without meaning.
    ASSERT_GT(build(blocks, m_dir / "large.zip"), zedo::subjects::MAX_ARCHIVE_BYTES);
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir / "large.zip", m_dir / "reference.zip"));
}

TEST_F(PackagedPresentation, PathsMustBeRegularFiles) {
    ZipBuilder candidate;
    candidate.file("WPP.pptx", presentation_bytes());
    candidate.write(m_dir / "WPP.zip");
    // The pair matches when both paths are plain files, so the refusals below come from the kind
    // of path and not from the content.
    ASSERT_TRUE(equivalent_packaged_presentation(m_dir / "WPP.zip", m_dir / "reference.zip"));
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(m_dir / "WPP.zip", m_dir / "link.zip");
    // A link is refused on either side, although it leads to the very archive that has just
    // matched.
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir / "link.zip", m_dir / "reference.zip"));
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir / "WPP.zip", m_dir / "link.zip"));
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir / "missing.zip", m_dir / "reference.zip"));
    EXPECT_FALSE(equivalent_packaged_presentation(m_dir.path(), m_dir / "reference.zip"));
}
