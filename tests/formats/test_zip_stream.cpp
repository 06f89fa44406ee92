/*
 * Checks what happens once a package has opened and its data is read: the declared size and CRC,
 * the end of the DEFLATE stream, the growth ratio and the running total are enforced as bytes are
 * produced. Most tests wrap one member in a package, open it from memory and read entry 0 through
 * a callback or into a string. The headers are built to pass opening, so that the fault must come
 * from the read. The inflate functions are also tested directly, and one test changes the file on
 * disk between two reads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <zlib.h>

#include "formats/inflate.h"
#include "formats/zip_test_helpers.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

using namespace zedo::formats;
using namespace zedo::testing;

namespace {

// Keeps eight bits per step, so every byte value can occur and DEFLATE gains almost nothing.
// Compressed size then stays close to the input size, which keeps ratio limits out of tests that
// aim at something else. The default seed makes repeated calls agree.
std::string noise(std::size_t size, std::uint32_t seed = 7)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        text.push_back(static_cast<char>(seed >> 16));
    }
    return text;
}

ZipBuilder with_member(ZipEntrySpec entry)
{
    ZipBuilder zip;
    zip.add(std::move(entry));
    return zip;
}

// The checksum, sizes and compressed bytes are left unset, so the builder derives correct ones. A
// test then overrides just the field it wants to be false.
ZipEntrySpec member(std::string data, std::uint16_t method = ZipBuilder::DEFLATED)
{
    ZipEntrySpec entry;
    entry.name = "part.xml";
    entry.data = std::move(data);
    entry.method = method;
    return entry;
}

} // namespace

TEST(ZipStream, ReadFaultsOfLyingOrBrokenMembers)
{
    struct Case {
        const char* label;
        ZipEntrySpec entry;
        ZipFault fault;
    };
    const std::string text = noise(3000);
    std::vector<Case> cases;
    auto flipped = member(text);
    // This changes the value in both headers alike. Were they to differ, opening would already
    // fail with header_mismatch and the data would not be read.
    flipped.crc = zip_crc(text) ^ 1;
    cases.push_back({"CRC one bit off", flipped, ZipFault::crc_mismatch});
    auto stored_flipped = member(text, ZipBuilder::STORED);
    stored_flipped.crc = zip_crc(text) ^ 0x80000000u;
    cases.push_back({"stored CRC one bit off", stored_flipped, ZipFault::crc_mismatch});
    auto small = member(text);
    // The stream really yields 3000 bytes, so 2999 is exceeded by one and 3001 below is missed by
    // one. Both directions must be caught, the first before the surplus byte is accepted.
    small.uncompressed_size = 2999;
    cases.push_back({"declared one byte short", small, ZipFault::size_mismatch});
    auto big = member(text);
    big.uncompressed_size = 3001;
    cases.push_back({"declared one byte long", big, ZipFault::size_mismatch});
    auto truncated = member(text);
    // The declared size stays 3000, only 30 times these 100 bytes, so the ratio check at opening
    // lets the member pass and the decoder is what runs out of input.
    truncated.compressed = zip_deflate(text).substr(0, 100);
    cases.push_back({"stream cut short", truncated, ZipFault::truncated_deflate_stream});
    auto trailing = member(text);
    // The three extra bytes count as part of the member's compressed size, so the layout has no
    // gap. The fault can be noticed only after the stream has reached its own end.
    trailing.compressed = zip_deflate(text) + "XYZ";
    cases.push_back({"bytes after the stream end", trailing, ZipFault::trailing_deflate_data});
    auto garbage = member(text);
    // The low three bits of 0xFF announce a final block of type 3, which DEFLATE reserves.
    // Decoding fails on the first byte, so this is a broken stream and not a truncated one.
    garbage.compressed = std::string(100, '\xff');
    cases.push_back({"not a DEFLATE stream", garbage, ZipFault::read_failed});
    for (const auto& c : cases) {
        EXPECT_EQ(read_fault(with_member(c.entry).build(), strict_zip_options()), c.fault) << c.label;
    }
    // The unaltered member is the control: without it, a reader that refused everything could not
    // be told from one that works.
    EXPECT_EQ(read_fault(with_member(member(text)).build(), strict_zip_options()), std::nullopt);
}

TEST(ZipStream, SmallBombStopsAtOnceWithoutAllocatingTheLimit)
{
    // About 1 KiB of DEFLATE that would inflate to 1 MiB, far past the 1000 bytes it declares.
    auto bomb = member("");
    bomb.compressed = zip_deflate_zeros(1u << 20);
    bomb.uncompressed_size = 1000;
    // The true checksum is not needed, because the size fault has to end the read before the CRC
    // could be compared.
    bomb.crc = 0;
    ASSERT_LT(bomb.compressed->size(), 1200u);
    ZipOptions options;
    const auto archive = ZipArchive::open(memory_source(with_member(bomb).build()), options);
    // Counts what reaches the callback. The surplus has to be held back and not merely reported
    // afterwards, so the count may not pass the declared 1000 bytes.
    std::size_t delivered = 0;
    const auto started = std::chrono::steady_clock::now();
    try {
        archive.read(archive.members()[0], [&](std::string_view chunk) { delivered += chunk.size(); });
        FAIL() << "read";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.fault(), ZipFault::size_mismatch);
    }
    EXPECT_LE(delivered, 1000u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

TEST(ZipStream, RatioIsCheckedWhileInflating)
{
    // Honest declared sizes within 200:1 overall, but the leading zeros inflate far past 200 times the
    // compressed bytes read so far.
    const std::string data = std::string(20u << 20, '\0') + noise(200000);
    auto entry = member(data);
    // Opening succeeds because about 21.2 million bytes from roughly 220,000 is near 96:1. The
    // zeros alone inflate at about 1000:1, so the running check trips before the noise can bring
    // the average down.
    const auto archive = ZipArchive::open(memory_source(with_member(entry).build()), strict_zip_options());
    try {
        archive.read(archive.members()[0], [](std::string_view) {});
        FAIL() << "read";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.fault(), ZipFault::inflated_ratio_too_high);
    }
}

TEST(ZipStream, TotalCountsWhatTheCallerReadBefore)
{
    const std::string text = noise(1000);
    ZipOptions options;
    options.limits.max_total_bytes = 1500;
    const auto archive = ZipArchive::open(memory_source(with_member(member(text)).build()), options);
    // The second argument is the number of bytes the caller has already taken. 500 + 1000 meets
    // the limit of 1500 exactly and passes; 501 goes one over.
    EXPECT_EQ(archive.read_all(archive.members()[0], 500), text);
    try {
        archive.read_all(archive.members()[0], 501);
        FAIL() << "read";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.fault(), ZipFault::inflated_total_too_large);
    }
}

TEST(ZipStream, LargeMemberArrivesInBoundedChunks)
{
    // The run of 'a' expands a little input into half a million bytes, so bounding the input per
    // step would not bound the chunks. The noise in front makes the input itself span several
    // steps.
    const std::string data = noise(300000) + std::string(500000, 'a');
    const auto archive = ZipArchive::open(memory_source(with_member(member(data)).build()), ZipOptions{});
    std::string out;
    std::size_t largest = 0;
    archive.read(archive.members()[0], [&](std::string_view chunk) {
        largest = std::max(largest, chunk.size());
        out.append(chunk);
    });
    EXPECT_EQ(out, data);
    EXPECT_LE(largest, INFLATE_CHUNK);
}

TEST(ZipStream, SinkMayStopTheRead)
{
    const auto archive = ZipArchive::open(memory_source(with_member(member(noise(100))).build()), ZipOptions{});
    // An exception from the callback must leave read() with its own type, not wrapped in a
    // ZipError, so that callers can stop early and recognise their own signal.
    EXPECT_THROW(archive.read(archive.members()[0], [](std::string_view) { throw std::out_of_range("enough"); }),
                 std::out_of_range);
}

TEST(Inflate, RawAndGzipAreBounded)
{
    const std::string text = noise(10000);
    EXPECT_EQ(inflate_raw(deflate_raw(text), 10000), text);
    // The limit is inclusive, so one byte less must throw. The next two calls allow 20000 bytes,
    // twice what is needed, which leaves the extra byte and the cut stream as the reasons for
    // failing.
    EXPECT_THROW(inflate_raw(deflate_raw(text), 9999), InflateError);
    EXPECT_THROW(inflate_raw(deflate_raw(text) + "x", 20000), InflateError);
    EXPECT_THROW(inflate_raw(deflate_raw(text).substr(0, 50), 20000), InflateError);
    EXPECT_THROW(inflate_raw(zip_deflate_zeros(64u << 20), 1u << 20), InflateError);

    // A gzip member made by zlib's own gzip writer.
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16, which tells zlib to write a gzip
    // header and trailer.
    deflateInit2(&stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The buffer covers the worst case with room to spare, so the single deflate call with
    // Z_FINISH can complete the stream. The unused tail is cut off afterwards.
    std::string gz(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(gz.data());
    stream.avail_out = static_cast<uInt>(gz.size());
    deflate(&stream, Z_FINISH);
    gz.resize(stream.total_out);
    deflateEnd(&stream);
    EXPECT_EQ(gunzip(gz, 10000), text);
    EXPECT_THROW(gunzip(gz, 100), InflateError);
    EXPECT_THROW(gunzip(deflate_raw(text), 20000), InflateError);
    std::string corrupt = gz;
    // The trailer is a 4-byte CRC followed by a 4-byte length. Size - 4 is the first length byte,
    // so size - 5 is the last byte of the CRC.
    corrupt[corrupt.size() - 5] ^= 1; // the CRC in the trailer
    EXPECT_THROW(gunzip(corrupt, 20000), InflateError);
    EXPECT_EQ(crc32_of("123456789"), 0xCBF43926u);
}

TEST(ZipStream, FileThatShrinksAfterOpeningIsRefused)
{
    zedo::testing::TempDir dir;
    const auto path = dir / "book.xlsx";
    ZipBuilder zip;
    // Stored data keeps all 200000 bytes in the file, so cutting it to 1000 is certain to remove
    // member data.
    zip.file("a.bin", noise(200000), ZipBuilder::STORED);
    zip.write(path);
    const auto archive = ZipArchive::open(path, ZipOptions{});
    EXPECT_EQ(archive.read_all(archive.members()[0]).size(), 200000u);
    // The archive still holds the member list from opening, which promises more data than the file
    // now has. The read must notice the short file and not return a partial result.
    std::filesystem::resize_file(path, 1000);
    try {
        archive.read_all(archive.members()[0]);
        FAIL() << "read";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.fault(), ZipFault::member_truncated);
    }
    std::filesystem::remove(path);
    EXPECT_THROW(archive.read_all(archive.members()[0]), ZipError);
}
