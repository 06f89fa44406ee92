/*
 * Exercises opening and reading ZIP packages by building them in memory and checking either the
 * exact fault or the decoded contents. A table-driven suite takes a good two-member package,
 * applies one row's damage to the builder, and compares the fault from opening with the row's
 * expected one. The tests after it start from the same builder but show what must be accepted:
 * descriptors, long comments, several name encodings, limits met exactly and caller-supplied
 * hooks. Because the table reaches members by index, the order in which the shared package adds
 * its two files is part of the contract.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "formats/zip_test_helpers.h"
#include "support/zip_builder.h"

using namespace zedo::formats;
using namespace zedo::testing;
using Descriptor = ZipEntrySpec::Descriptor;

namespace {

// Text that compresses only a little, so that the ratio limit stays out of the way.
std::string document_text()
{
    // The seed is fixed, so two calls return the same 5000 letters. The read-back test depends on
    // that: it compares the extracted member with a fresh call instead of keeping a copy.
    std::string text;
    std::uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator needs; a signed type would
        // make the overflow undefined.
        state = state * 1103515245u + 12345u;
        // The upper 16 bits are used because the low bits of such a generator repeat after short
        // periods, and repeats would compress well. The remainder is 0 to 25, so the result stays
        // within 'a' to 'z'.
        text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    return text;
}

// The content sizes matter as well as the order: 8 bytes in entry 0 and 5000 in entry 1, 5008
// together. The limit tests use these numbers, so changing either text means changing them too.
ZipBuilder two_members()
{
    ZipBuilder zip;
    zip.file("[Content_Types].xml", "<Types/>");
    zip.file("word/document.xml", document_text());
    return zip;
}

// One row of the table: what to do to the package and the fault that opening must then report. The
// damage function edits the builder before the bytes are made, so a row can set a header field to
// a value that disagrees with the real data.
struct MalformedCase {
    const char* label;
    std::function<void(ZipBuilder&)> damage;
    ZipFault fault;
    // GoogleTest finds this overload through the argument's type and prints the label for a
    // failing parameter. Without it the output would be a dump of the object's bytes.
    friend void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.label; }
};

// Each case damages an honest two-member package in one way; opening must refuse it with that fault.
const MalformedCase OPEN_CASES[] = {
    {"bytes after the comment", [](ZipBuilder& z) { z.comment = "c"; z.trailing = "x"; }, ZipFault::end_record_missing},
    {"comment longer than the file", [](ZipBuilder& z) { z.comment_length = 9; }, ZipFault::end_record_missing},
    {"second disk", [](ZipBuilder& z) { z.disk_number = 1; }, ZipFault::multi_disk},
    {"central directory on another disk", [](ZipBuilder& z) { z.central_disk = 1; }, ZipFault::multi_disk},
    {"per-disk count differs", [](ZipBuilder& z) { z.entries_on_disk = 1; }, ZipFault::multi_disk},
    {"ZIP64 entry count", [](ZipBuilder& z) { z.total_entries = 0xFFFF; z.entries_on_disk = 0xFFFF; }, ZipFault::zip64},
    {"ZIP64 directory size", [](ZipBuilder& z) { z.central_size = 0xFFFFFFFF; }, ZipFault::zip64},
    {"ZIP64 directory offset", [](ZipBuilder& z) { z.central_offset = 0xFFFFFFFF; }, ZipFault::zip64},
    {"directory past the end record", [](ZipBuilder& z) { z.central_offset = 100000; },
     ZipFault::central_directory_out_of_range},
    {"central signature", [](ZipBuilder& z) { z.entries()[1].central_signature = 0x02014b51; },
     ZipFault::central_header_invalid},
    {"more records claimed", [](ZipBuilder& z) { z.total_entries = 3; }, ZipFault::central_header_truncated},
    {"fewer records claimed", [](ZipBuilder& z) { z.total_entries = 1; }, ZipFault::central_directory_size_mismatch},
    {"NUL in name", [](ZipBuilder& z) { z.entries()[1].name = std::string("a\0b", 3); }, ZipFault::name_has_nul},
    {"bad UTF-8 name", [](ZipBuilder& z) { z.entries()[1].name = "a\xff"; z.entries()[1].utf8_flag = true; },
     ZipFault::name_undecodable},
    {"encryption flag", [](ZipBuilder& z) { z.entries()[1].flags = 1; }, ZipFault::unsupported_flags},
    {"level bits on a stored member",
     [](ZipBuilder& z) { z.entries()[1].method = 0; z.entries()[1].flags = 2; }, ZipFault::unsupported_flags},
    {"version needed 45", [](ZipBuilder& z) { z.entries()[1].version_needed = 45; }, ZipFault::unsupported_version},
    {"disk number start", [](ZipBuilder& z) { z.entries()[1].disk_start = 1; }, ZipFault::multi_disk},
    {"extra record overruns", [](ZipBuilder& z) { z.entries()[1].extra = "\x01\x02\x03"; }, ZipFault::malformed_extra},
    {"extra size overruns",
     [](ZipBuilder& z) { z.entries()[1].extra = extra_record(0x5455, "abcd").substr(0, 6); },
     ZipFault::malformed_extra},
    {"ZIP64 extra record", [](ZipBuilder& z) { z.entries()[1].extra = zip64_extra(); }, ZipFault::zip64_extra},
    {"Unicode Path with a wrong CRC",
     [](ZipBuilder& z) { auto& e = z.entries()[1]; e.extra = unicode_path_extra("x", e.name, 1, 7); },
     ZipFault::invalid_unicode_extra},
    {"Unicode Path version 2",
     [](ZipBuilder& z) { auto& e = z.entries()[1]; e.extra = unicode_path_extra("x", e.name, 2); },
     ZipFault::invalid_unicode_extra},
    {"two Unicode Path records",
     [](ZipBuilder& z) {
         // Either record would be accepted alone, since its checksum is computed over the member's
         // raw name. The repetition is therefore what must be refused, even though both records
         // give the same name.
         auto& e = z.entries()[1];
         e.extra = unicode_path_extra("x", e.name) + unicode_path_extra("x", e.name);
     },
     ZipFault::invalid_unicode_extra},
    {"empty Unicode Path name",
     [](ZipBuilder& z) { auto& e = z.entries()[1]; e.extra = unicode_path_extra("", e.name); },
     ZipFault::invalid_unicode_extra},
    {"Unicode Path differs from a UTF-8 name",
     [](ZipBuilder& z) {
         // The record itself is valid for this raw name, but the UTF-8 flag already makes
         // "word/document.xml" the decoded name. Two authoritative names that disagree must not be
         // settled by picking one.
         auto& e = z.entries()[1];
         e.utf8_flag = true;
         e.extra = unicode_path_extra("other.xml", e.name);
     },
     ZipFault::unicode_name_mismatch},
    {"ZIP64 compressed size", [](ZipBuilder& z) { z.entries()[1].compressed_size = 0xFFFFFFFF; }, ZipFault::zip64},
    {"ZIP64 local offset", [](ZipBuilder& z) { z.entries()[1].local_offset = 0xFFFFFFFF; }, ZipFault::zip64},
    {"second record sharing a member's data",
     [](ZipBuilder& z) {
         // The copy points at entry 1's local header and adds a central record without data of its
         // own. It gets a new name because otherwise the duplicate-name check could account for
         // the refusal, and the overlap would go untested.
         ZipEntrySpec copy = z.entries()[1];
         copy.share_local_of = 1;
         copy.central_only = true;
         copy.name = "copy.xml";
         z.add(copy);
     },
     ZipFault::local_layout},
    {"local offset past the directory", [](ZipBuilder& z) { z.entries()[1].local_offset = 90000; },
     ZipFault::local_layout},
    {"local signature", [](ZipBuilder& z) { z.entries()[1].local_signature = 0x04034b51; },
     ZipFault::local_header_invalid},
    {"local name differs", [](ZipBuilder& z) { z.entries()[1].local_name = "word/documenT.xml"; },
     ZipFault::header_mismatch},
    {"local flags differ", [](ZipBuilder& z) { z.entries()[1].local_flags = 0x0800; }, ZipFault::header_mismatch},
    {"local method differs", [](ZipBuilder& z) { z.entries()[1].local_method = 0; }, ZipFault::header_mismatch},
    {"local version differs", [](ZipBuilder& z) { z.entries()[1].local_version_needed = 10; },
     ZipFault::header_mismatch},
    {"local CRC differs", [](ZipBuilder& z) { z.entries()[1].local_crc = 1; }, ZipFault::header_mismatch},
    {"local size differs", [](ZipBuilder& z) { z.entries()[1].local_uncompressed_size = 1; },
     ZipFault::header_mismatch},
    {"local Unicode Path differs",
     [](ZipBuilder& z) {
         // Both records are well formed and carry a checksum of the same raw name, so each header
         // passes when looked at alone. What remains is "a.xml" in the central header against
         // "b.xml" in the local one.
         auto& e = z.entries()[1];
         e.extra = unicode_path_extra("a.xml", e.name);
         e.local_extra = unicode_path_extra("b.xml", e.name);
     },
     ZipFault::unicode_local_mismatch},
    {"compressed size runs into the next member", [](ZipBuilder& z) { z.entries()[0].compressed_size = 500; },
     ZipFault::member_truncated},
    {"two stray bytes between members", [](ZipBuilder& z) { z.entries()[0].after_data = "xx"; },
     ZipFault::data_after_member},
    {"stray bytes before the directory", [](ZipBuilder& z) { z.before_central = 'x'; }, ZipFault::data_after_member},
    {"descriptor with local sizes",
     [](ZipBuilder& z) { z.entries()[1].descriptor = Descriptor::with_signature; z.entries()[1].local_crc = 9; },
     ZipFault::descriptor_invalid},
    {"descriptor followed by a stray byte",
     [](ZipBuilder& z) { z.entries()[1].descriptor = Descriptor::without_signature; z.entries()[1].after_data = "x"; },
     ZipFault::descriptor_invalid},
    {"16-byte descriptor without signature",
     [](ZipBuilder& z) {
         // A descriptor without a signature takes 12 bytes: the CRC and two 32-bit sizes. Four
         // more bytes bring the gap to 16, the length of a signed descriptor, so this row fails if
         // the reader goes by length and does not look at the signature.
         z.entries()[1].descriptor = Descriptor::without_signature;
         z.entries()[1].after_data = "abcd";
     },
     ZipFault::descriptor_invalid},
    {"descriptor values differ",
     [](ZipBuilder& z) { z.entries()[1].descriptor = Descriptor::with_signature; z.entries()[1].descriptor_crc = 5; },
     ZipFault::header_mismatch},
    {"method 12", [](ZipBuilder& z) { z.entries()[1].method = 12; }, ZipFault::unsupported_method},
    {"duplicate name", [](ZipBuilder& z) { z.file("word/document.xml", "again"); }, ZipFault::duplicate_member},
    {"directory with data",
     [](ZipBuilder& z) { z.file("media/", "data", ZipBuilder::STORED); }, ZipFault::directory_has_data},
    {"stored member declaring 201 bytes per byte",
     [](ZipBuilder& z) {
         // One stored byte declaring 201 gives 201:1, one step over the 200:1 limit. The sizes of
         // a stored member also disagree here, yet the ratio is the fault that must be reported.
         auto& e = z.file("a.bin", "x", ZipBuilder::STORED);
         e.uncompressed_size = 201;
     },
     ZipFault::ratio_too_high},
    {"deflated member with no compressed bytes",
     [](ZipBuilder& z) {
         // Ten bytes out of zero has no finite ratio. The case must end as a ratio fault and not
         // as a division by zero or a pass.
         auto& e = z.file("a.bin", "", ZipBuilder::DEFLATED);
         e.compressed = "";
         e.uncompressed_size = 10;
     },
     ZipFault::ratio_too_high},
    {"file beside a folder of the same name", [](ZipBuilder& z) { z.file("word", "x"); },
     ZipFault::file_directory_alias},
};

class MalformedPackage : public ::testing::TestWithParam<MalformedCase> {};

// Every row gets a newly built package, so damage cannot carry over from one row to the next. A
// package that opens yields an empty optional, which equals no fault, so a wrongly accepted one
// fails as well.
TEST_P(MalformedPackage, IsRefusedWithItsFault)
{
    ZipBuilder zip = two_members();
    GetParam().damage(zip);
    EXPECT_EQ(open_fault(zip.build(), strict_zip_options()), GetParam().fault) << GetParam().label;
}

// Turns each table row into a test of its own; a new row in the array is picked up without further
// registration.
INSTANTIATE_TEST_SUITE_P(ZipReader, MalformedPackage, ::testing::ValuesIn(OPEN_CASES));

} // namespace

// Puts the unusual but permitted features into one package, so that the strict checks are shown
// not to refuse them, alone or side by side. Each entry reference is used up before the next
// member is added, so nothing relies on it staying valid while the entry list grows.
TEST(ZipReader, HonestPackagesOpenAndReadBack)
{
    ZipBuilder zip = two_members();
    zip.file("media/image.png", "\x89PNG raw", ZipBuilder::STORED);
    zip.directory("empty");
    auto& signed_descriptor = zip.file("d1.xml", "<a>with signature</a>");
    signed_descriptor.descriptor = Descriptor::with_signature;
    auto& bare_descriptor = zip.file("d2.xml", "<a>without signature</a>", ZipBuilder::STORED);
    bare_descriptor.descriptor = Descriptor::without_signature;
    // The comment length is a 16-bit field, so 65535 is its ceiling and this comment of 65533
    // bytes comes close to it. The reader has to look back almost the greatest possible distance
    // from the end of the file to find the end record.
    zip.comment = std::string(65535 - 2, 'c');
    zip.prefix = "bytes ahead of the first member are not examined";
    // The first local header starts right behind the prefix, so its offset equals the prefix
    // length. Bytes ahead of it belong to no member and must not count as stray data, unlike bytes
    // between members.
    zip.entries()[0].local_offset = static_cast<std::uint32_t>(zip.prefix.size());

    const auto archive = ZipArchive::open(memory_source(zip.build()), strict_zip_options());
    // Two base members, the image, the directory and two descriptor members make six. The
    // assertion ends the test on a wrong count, before any lookup result is dereferenced.
    ASSERT_EQ(archive.members().size(), 6u);
    EXPECT_EQ(archive.comment().size(), 65533u);
    EXPECT_EQ(archive.read_all(*archive.find("word/document.xml")), document_text());
    EXPECT_EQ(archive.read_all(*archive.find("media/image.png")), "\x89PNG raw");
    EXPECT_EQ(archive.read_all(*archive.find("d1.xml")), "<a>with signature</a>");
    EXPECT_EQ(archive.read_all(*archive.find("d2.xml")), "<a>without signature</a>");
    // A directory is stored and looked up with its trailing slash, although the builder was given
    // "empty".
    EXPECT_TRUE(archive.find("empty/")->is_directory());
    EXPECT_EQ(archive.find("missing"), nullptr);
}

TEST(ZipReader, NamesDecodeFromUnicodePathAndDeflateLevelBitsPass)
{
    ZipBuilder zip;
    auto& named = zip.file("cafe.txt", "x");
    // The record's checksum covers the raw name "cafe.txt", which ties the two together. The
    // decoded name then comes from the record while raw_name keeps the header bytes, and both are
    // checked below.
    named.extra = unicode_path_extra("café.txt", named.name);
    zip.file("名字.txt", "y").utf8_flag = true;
    // The same flag value is refused on a stored member in the table above. It describes a
    // compression level, so it has a meaning for DEFLATE data and none for stored data.
    zip.file("level.xml", "z").flags = 0x0002;
    const auto archive = ZipArchive::open(memory_source(zip.build()), strict_zip_options());
    EXPECT_EQ(archive.members()[0].name, "café.txt");
    EXPECT_EQ(archive.members()[0].raw_name, "cafe.txt");
    EXPECT_EQ(archive.members()[1].name, "名字.txt");
}

TEST(ZipReader, TooShortForAnEndRecord)
{
    // These four bytes are the end record's signature, but the fixed part of that record is 22
    // bytes long. Finding the signature is not enough; the whole record must fit.
    EXPECT_EQ(open_fault("PK\x05\x06", strict_zip_options()), ZipFault::end_record_missing);
    EXPECT_EQ(open_fault("", strict_zip_options()), ZipFault::end_record_missing);
}

TEST(ZipReader, Cp437NamesDecode)
{
    ZipBuilder zip;
    // With the UTF-8 flag unset the name is read as code page 437, where 0x82 is "é" and 0xB0 is
    // "░". The space and the dot also end the hex escapes, which would otherwise take in any hex
    // digits that follow.
    zip.file("caf\x82 \xb0.txt", "x");
    const auto archive = ZipArchive::open(memory_source(zip.build()), strict_zip_options());
    EXPECT_EQ(archive.members()[0].name, "café ░.txt");
}

TEST(ZipReader, LenientOptionsSkipExtrasAndWordEncryptionSeparately)
{
    // Starts from the default options, not the strict ones. The ZIP64 extra record and version 45
    // set below are each refused in the table, but pass here.
    ZipOptions lenient;
    lenient.parse_extra_records = false;
    ZipBuilder zip = two_members();
    zip.entries()[1].extra = zip64_extra();
    zip.entries()[1].version_needed = 45;
    EXPECT_EQ(open_fault(zip.build(), lenient), std::nullopt);
    // The strict options call this same bit unsupported_flags. The lenient ones must still refuse
    // the member, with a fault that lets the caller tell the user about encryption.
    zip.entries()[1].flags = 1;
    EXPECT_EQ(open_fault(zip.build(), lenient), ZipFault::encrypted);
}

TEST(ZipReader, MemberCountAndSizeLimitsAreTheCallers)
{
    ZipOptions options = strict_zip_options();
    ZipBuilder many;
    // The count limit is inclusive: 4096 members open and the 4097th is refused. Names must differ
    // or the duplicate check would step in. Empty stored members also show that zero bytes from
    // zero bytes is no ratio fault.
    for (int i = 0; i < 4096; ++i) {
        many.file(zedo::base::concat("m", std::to_string(i)), "", ZipBuilder::STORED);
    }
    EXPECT_EQ(open_fault(many.build(), options), std::nullopt);
    many.file("one-more", "", ZipBuilder::STORED);
    EXPECT_EQ(open_fault(many.build(), options), ZipFault::too_many_members);

    // Each limit is tried on both sides of its edge, and the options carry over from step to step.
    // The larger member has 5000 bytes, so 4999 refuses it and 5000 lets it through to the total,
    // where 8 + 5000 = 5008 fails at 5007 and passes at 5008.
    options.limits.max_member_bytes = 4999;
    EXPECT_EQ(open_fault(two_members().build(), options), ZipFault::member_too_large);
    options.limits.max_member_bytes = 5000;
    options.limits.max_total_bytes = 5007;
    EXPECT_EQ(open_fault(two_members().build(), options), ZipFault::total_too_large);
    options.limits.max_total_bytes = 5008;
    EXPECT_EQ(open_fault(two_members().build(), options), std::nullopt);
    // The two central records need 46 fixed bytes each plus names of 19 and 17 bytes, 128 in all.
    // The other limits still fit exactly, so the directory size is what trips.
    options.limits.max_central_directory_bytes = 50;
    EXPECT_EQ(open_fault(two_members().build(), options), ZipFault::central_directory_too_large);
}

TEST(ZipReader, IdentityHookFindsCaseDuplicates)
{
    ZipOptions options = strict_zip_options();
    // The returned key, not the name itself, decides whether two members are the same. Both style
    // names fold to "xl/styles.xml" and collide, though they differ as written.
    options.identity = [](std::string_view name) {
        std::string folded(name);
        for (char& c : folded) {
            // The cast to unsigned char is required because std::tolower is undefined for negative
            // values other than EOF, and bytes above 127 are negative where char is signed.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return folded;
    };
    ZipBuilder zip = two_members();
    zip.file("xl/Styles.xml", "a");
    zip.file("xl/styles.xml", "b");
    EXPECT_EQ(open_fault(zip.build(), options), ZipFault::duplicate_member);
}

TEST(ZipReader, CallerMessagesAndErrorTypeAreUsed)
{
    struct ReaderError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    ZipOptions options = strict_zip_options();
    options.messages.set(ZipFault::data_after_member, "unexpected data after XLSX member: {name}");
    // The hook throws the caller's own type, so the catch below would miss a plain ZipError and
    // the test would fail. The {name} placeholder must become the member in front of the stray
    // bytes, which is entry 0.
    options.messages.raise = [](ZipFault, const std::string& message) { throw ReaderError(message); };
    ZipBuilder zip = two_members();
    zip.entries()[0].after_data = "xx";
    try {
        ZipArchive::open(memory_source(zip.build()), options);
        FAIL() << "opened";
    } catch (const ReaderError& error) {
        EXPECT_STREQ(error.what(), "unexpected data after XLSX member: [Content_Types].xml");
    }
}

TEST(ZipReader, MissingFileAndUnknownPlaceholderKeepTheirText)
{
    ZipMessages messages;
    // {path} is known for this fault and gets replaced, while {other} has no value and must stay
    // in the text as written instead of vanishing or raising a second error.
    messages.set(ZipFault::file_missing, "XLSX file is missing: {path} {other}");
    ZipOptions options;
    options.messages = messages;
    try {
        ZipArchive::open("/nonexistent/book.xlsx", options);
        FAIL() << "opened";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.fault(), ZipFault::file_missing);
        EXPECT_STREQ(error.what(), "XLSX file is missing: /nonexistent/book.xlsx {other}");
    }
}

TEST(ZipReader, RatioComparisonCannotOverflow)
{
    // The limit is inclusive, so 200:1 passes and 201:1 does not. Any output from zero input
    // exceeds every ratio.
    EXPECT_FALSE(exceeds_ratio(200, 1, 200));
    EXPECT_TRUE(exceeds_ratio(201, 1, 200));
    EXPECT_TRUE(exceeds_ratio(1, 0, 200));
    // Multiplying limit by compressed size gives 2^63 * 2 = 2^64, which wraps to 0 in 64 bits and
    // would make this honest pair look excessive. The comparison must avoid that product or detect
    // the wrap.
    EXPECT_FALSE(exceeds_ratio(UINT64_MAX, 2, UINT64_MAX / 2 + 1));
    EXPECT_TRUE(exceeds_ratio(UINT64_MAX, 1, UINT64_MAX - 1));
    // A limit of zero admits no output at all: 1 is more than 5 * 0.
    EXPECT_TRUE(exceeds_ratio(1, 5, 0));
}
