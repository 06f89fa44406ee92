/*
 * Builds small zip packages on disk, patches them with apply_ooxml_patch and reads the result
 * back. A Fixture holds one candidate package and its payload folder, and makes manifests whose
 * sizes and digests are computed from those files, so a manifest agrees with the disk until a test
 * edits it. The success test checks members, metadata and digests, while the refusal test checks
 * the exact message and that the candidate's bytes did not change. A successful patch rewrites the
 * candidate in place, so a second scenario needs a new Fixture.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "support/zip_builder.h"
#include "wps_word_scoring/wps_ooxml_patch.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::TempDir;
using zedo::testing::ZipBuilder;
namespace fs = std::filesystem;
namespace json = zedo::base::json;

namespace {

// Creates the parent folder first because an ofstream does not create directories. The stream is a
// temporary that closes at the end of the statement, so the file can be read back at once.
void write_bytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// dir must stay the first member: candidate and patch are initialised from it, and initialisation
// follows declaration order.
struct Fixture {
    TempDir dir;
    fs::path candidate = dir / "wps.docx";
    fs::path patch = dir / "patch";

    Fixture()
    {
        ZipBuilder zip;
        zip.directory("word");
        zip.file("word/document.xml", "<old/>");
        // This member and word/styles.xml get different times, so a test can tell which of them
        // lent its metadata to an added member.
        auto& app = zip.file("docProps/app.xml", "<app/>", ZipBuilder::STORED);
        app.mod_time = 0x1234;
        auto& last = zip.file("word/styles.xml", "<styles/>");
        last.mod_time = 0x4321;
        zip.comment = "package comment";
        zip.write(candidate);
        write_bytes(patch / "payload/document.xml", "<new/>");
        write_bytes(patch / "payload/extra.xml", "<extra/>");
    }

    // Reads the payload from the patch folder, so the file must already exist there. For
    // payload/extra.xml the content is eight bytes and the entry gets size 8. The path is taken as
    // given, which lets tests pass odd spellings.
    Value replace_entry(const std::string& path, const std::string& payload) const
    {
        const std::string bytes = zedo::testing::file_bytes(patch / payload);
        zedo::base::Map entry;
        entry.set("path", path);
        entry.set("payload", payload);
        entry.set("size", static_cast<std::int64_t>(bytes.size()));
        entry.set("sha256", zedo::base::sha256_hex(bytes));
        return Value(std::move(entry));
    }

    // The candidate is hashed at the moment of the call, so a later change to the file makes the
    // manifest stale. The digest is in upper case, and the success test passes only if the
    // comparison ignores case.
    Value manifest(Value replace, Value remove) const
    {
        zedo::base::Map map;
        map.set("schema_version", 1);
        map.set("candidate_sha256", zedo::base::to_upper(zedo::base::sha256_file_hex(candidate)));
        map.set("replace", std::move(replace));
        map.set("delete", std::move(remove));
        return Value(std::move(map));
    }

    // The digest the patch would give, from a package written by hand with the expected members.
    std::string expected_content(const std::vector<std::pair<std::string, std::string>>& members) const
    {
        ZipBuilder zip;
        for (const auto& [name, bytes] : members) {
            zip.file(name, bytes);
        }
        // Leaves expected.zip beside the candidate, so a test that counts the files in this folder
        // must allow for it.
        zip.write(dir / "expected.zip");
        return _archive_content_sha256(dir / "expected.zip");
    }
};

std::string refusal(const std::function<void()>& call)
{
    return zedo::testing::value_error_message(call, "applied");
}

} // namespace

TEST(OoxmlPatch, ContentDigestIgnoresCompressionOrderTimesAndDirectories)
{
    TempDir dir;
    ZipBuilder single;
    single.file("a.xml", "abc");
    single.write(dir / "a.zip");
    // The fixed value pins the digest formula itself; comparing two archives would not notice a
    // change that affects both alike.
    EXPECT_EQ(_archive_content_sha256(dir / "a.zip"),
              "ad6ab4cd654acbadff9a94612f13160110a752beba094e42686edc96fa87a326");

    // The two archives hold the same names and bytes but differ in member order, compression, time
    // and a directory entry.
    ZipBuilder first;
    first.file("b.xml", "bee");
    first.file("a.xml", "abc", ZipBuilder::STORED).mod_time = 0x1111;
    first.directory("c");
    first.write(dir / "first.zip");
    ZipBuilder second;
    second.file("a.xml", "abc").level = 9;
    second.file("b.xml", "bee", ZipBuilder::STORED);
    second.write(dir / "second.zip");
    EXPECT_EQ(_archive_content_sha256(dir / "first.zip"), _archive_content_sha256(dir / "second.zip"));
}

TEST(OoxmlPatch, ReplacesDeletesAndAppendsMembers)
{
    Fixture fixture;
    // The backslash path has to match the stored word/document.xml, or it would be added as a new
    // member. Deleting missing.xml, which the package does not hold, must be accepted.
    Value manifest = fixture.manifest(Value::list({fixture.replace_entry("word\\document.xml", "payload/document.xml"),
                                                   fixture.replace_entry("word/extra.xml", "payload/extra.xml")}),
                                      Value::list({"docProps/app.xml", "missing.xml"}));
    manifest.as_map().set("answer_content_sha256",
                          zedo::base::to_upper(fixture.expected_content(
                              {{"word/document.xml", "<new/>"}, {"word/styles.xml", "<styles/>"},
                               {"word/extra.xml", "<extra/>"}})));
    const std::string sha = apply_ooxml_patch(fixture.candidate, fixture.patch, manifest);
    EXPECT_EQ(sha, zedo::base::sha256_file_hex(fixture.candidate));
    const auto archive = zedo::formats::ZipArchive::open(fixture.candidate, zedo::formats::ZipOptions{});
    // The candidate has three files and a directory entry. One file is deleted and one added,
    // which gives three, so the directory entry is not counted here.
    ASSERT_EQ(archive.members().size(), 3u);
    EXPECT_EQ(archive.members()[0].name, "word/document.xml");
    EXPECT_EQ(archive.read_all(archive.members()[0]), "<new/>");
    EXPECT_EQ(archive.members()[1].name, "word/styles.xml");
    // The added member takes the metadata of the first deleted member.
    EXPECT_EQ(archive.members()[2].name, "word/extra.xml");
    // These are the values of docProps/app.xml, time 0x1234 and method 0 for stored;
    // word/styles.xml would have given 0x4321.
    EXPECT_EQ(archive.members()[2].mod_time, 0x1234);
    EXPECT_EQ(archive.members()[2].method, 0);
    EXPECT_EQ(archive.comment(), "package comment");
    for (const auto& entry : fs::directory_iterator(fixture.dir.path())) {
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
    }

    Fixture plain;
    // A null delete value stands for no deletions.
    Value added = plain.manifest(Value::list({plain.replace_entry("word/extra.xml", "payload/extra.xml")}), Value());
    added.as_map().set("answer_content_sha256",
                       plain.expected_content({{"word/document.xml", "<old/>"}, {"docProps/app.xml", "<app/>"},
                                               {"word/styles.xml", "<styles/>"}, {"word/extra.xml", "<extra/>"}}));
    apply_ooxml_patch(plain.candidate, plain.patch, added);
    const auto appended = zedo::formats::ZipArchive::open(plain.candidate, zedo::formats::ZipOptions{});
    EXPECT_EQ(appended.members().back().name, "word/extra.xml");
    // With nothing deleted, the metadata comes from the last existing member, word/styles.xml, and
    // method 8 is deflate.
    EXPECT_EQ(appended.members().back().mod_time, 0x4321);
    EXPECT_EQ(appended.members().back().method, 8);
}

TEST(OoxmlPatch, RefusalsLeaveTheCandidateUntouched)
{
    using Edit = std::function<void(Fixture&, Value&)>;
    auto replace = [](const char* path, const char* payload) {
        return Edit([=](Fixture& fixture, Value& manifest) {
            manifest.as_map().find("replace")->append(fixture.replace_entry(path, payload));
        });
    };
    // The value is JSON text, so strings bring their own quotes and backslashes are halved twice:
    // four in the source are two in the JSON and one in the parsed name.
    auto set = [](const char* key, const char* value) {
        return Edit([=](Fixture&, Value& manifest) { manifest.as_map().set(key, json::parse(value)); });
    };
    // A row edits a manifest that is valid until then and names the message expected. The payload
    // rows get one check further each time: a missing size counts as a mismatch, and the correct
    // size 8 for payload/extra.xml is needed to reach the digest comparison.
    const std::pair<Edit, std::string> cases[] = {
        {set("schema_version", "2"), "unsupported OOXML patch schema"},
        {set("candidate_sha256", "\"00\""), "OOXML patch source SHA-256 mismatch"},
        {[](Fixture& fixture, Value&) { std::ofstream(fixture.candidate, std::ios::app) << "x"; },
         "OOXML patch source SHA-256 mismatch"},
        {set("answer_content_sha256", "\"0000000000000000000000000000000000000000000000000000000000000000\""),
         "OOXML patch output content SHA-256 mismatch"},
        {set("answer_sha256", "\"abc\""), "OOXML patch output SHA-256 mismatch"},
        {[&](Fixture& fixture, Value& manifest) {
             // The first replacement is acceptable alone; the second differs from it in letter
             // case only, which makes the pair clash.
             replace("word/document.xml", "payload/document.xml")(fixture, manifest);
             replace("WORD/document.xml", "payload/document.xml")(fixture, manifest);
         },
         "OOXML patch contains a case alias"},
        {set("delete", "[\"Word/document.xml\"]"), "OOXML patch contains a case alias"},
        {replace("Word/Document.xml", "payload/document.xml"), "OOXML patch contains a case alias"},
        {set("delete", "[\"../escape.xml\"]"), "unsafe OOXML entry name: ../escape.xml"},
        {set("delete", "[\"/abs.xml\"]"), "unsafe OOXML entry name: /abs.xml"},
        {set("delete", "[\"C:\\\\x.xml\"]"), "unsafe OOXML entry name: C:\\x.xml"},
        {set("delete", "[\"\\\\\\\\server\\\\share\\\\x\"]"), "unsafe OOXML entry name: \\\\server\\share\\x"},
        {set("delete", "[\"\"]"), "unsafe OOXML entry name"},
        {set("replace", R"([{"path":"a.xml","payload":"../outside.xml","size":1,"sha256":""}])"),
         "answer patch payload is missing or unsafe"},
        {set("replace", R"([{"path":"a.xml","payload":"payload/none.xml","size":1,"sha256":""}])"),
         "answer patch payload is missing or unsafe"},
        {set("replace", R"([{"path":"a.xml","payload":"payload/extra.xml","sha256":""}])"),
         "OOXML patch payload size mismatch"},
        {set("replace", R"([{"path":"a.xml","payload":"payload/extra.xml","size":8,"sha256":"00"}])"),
         "OOXML patch payload SHA-256 mismatch"},
    };
    for (const auto& [edit, message] : cases) {
        Fixture fixture;
        // The file really exists outside the patch folder, so the "../outside.xml" row is refused
        // for its location and not for absence.
        write_bytes(fixture.dir / "outside.xml", "x");
        Value manifest = fixture.manifest(Value::list(), Value::list());
        manifest.as_map().set("answer_sha256", zedo::base::sha256_file_hex(fixture.candidate));
        edit(fixture, manifest);
        // Taken after the edit because one row appends to the candidate itself.
        const std::string before = zedo::testing::file_bytes(fixture.candidate);
        EXPECT_EQ(refusal([&] { apply_ooxml_patch(fixture.candidate, fixture.patch, manifest); }), message);
        EXPECT_EQ(zedo::testing::file_bytes(fixture.candidate), before) << message;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(fixture.dir.path())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 2u) << message; // the candidate and outside.xml, no temporary file
    }
    // The manifest is null, yet the message is about the candidate, so the file's existence is
    // checked before the manifest's content.
    Fixture missing;
    EXPECT_EQ(refusal([&] { apply_ooxml_patch(missing.dir / "none.docx", missing.patch, Value()); }),
              "OOXML candidate file is missing");
}
