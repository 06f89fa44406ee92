// The subject update store: hostile archives refused with nothing left installed, repair of a damaged active
// copy, what makes a version invalid, and which folders cleanup keeps.

#include <gtest/gtest.h>

#include <fstream>

#include "base/file_read.h"
#include "base/hash.h"
#include "base/paths.h"
#include "services/subject_update/subject_update_store.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using zedo::testing::ZipBuilder;
using zedo::testing::ZipEntrySpec;

using Files = std::vector<std::pair<std::string, std::string>>;

// Accepts a tree whose catalogue entry point exists, like the registry's check of its required files.
void catalogue_validator(const std::string&, const fs::path& root, const base::Value& entrypoints) {
    // The path comes from the manifest's entry points, so the check follows whatever
    // `manifest_for` declares there. The result of `get` is dereferenced directly, so a manifest
    // given to this validator must carry a text entry named "catalog".
    if (!fs::is_regular_file(root / entrypoints.get("catalog")->as_text())) throw base::ValueError("catalogue missing");
}

// Archive size and hash come from `archive`, while the per-file sizes and hashes come from
// `listed`. A test can therefore change the archive, build the manifest from the changed bytes and
// still list the honest files, so that the whole-archive figures fit and the members do not.
SubjectUpdateManifest manifest_for(std::int64_t version, const Files& listed, const std::string& archive) {
    SubjectUpdateManifest manifest;
    manifest.subject_code = "18";
    manifest.version = version;
    manifest.published_at = "2026-12-01";
    manifest.minimum_client_version = "1.0.0";
    manifest.archive_url = expected_archive_url("18", version);
    manifest.archive_bytes = static_cast<std::int64_t>(archive.size());
    manifest.archive_sha256 = base::sha256_hex(archive);
    for (const auto& [path, data] : listed) {
        // For the content "alpha" this records a size of 5 and the hash of those five bytes.
        manifest.files.push_back({path, static_cast<std::int64_t>(data.size()), base::sha256_hex(data)});
    }
    manifest.entrypoints = {{"catalog", "catalog.json"}};
    return manifest;
}

// The order matters: tests edit `entries()[1]` and `listed[1]` as assets/a.txt, and leave index 0,
// the catalogue the validator looks for, alone.
const Files kFiles = {{"catalog.json", "{\"subjects\": []}"}, {"assets/a.txt", "alpha"}};

// Members are added in the order of `files`, so entry i of the archive belongs to item i of the
// list.
ZipBuilder honest_zip(const Files& files = kFiles) {
    ZipBuilder zip;
    for (const auto& [path, data] : files) zip.file(path, data);
    return zip;
}

// Zero bytes of a length whose level-6 deflate is exactly 1/ratio of it, as an honest deflated member.
ZipEntrySpec member_with_ratio(const std::string& name, std::uint64_t ratio) {
    // Sizes are tried upwards until one fits exactly. With ratio 200, a compressed length of 50
    // would need exactly 10000 zero bytes. A near miss is not accepted, because the tests use 200
    // and 201 to pin the limit from both sides.
    for (std::size_t size = 1000; size < 400000; ++size) {
        const std::string compressed = zedo::testing::zip_deflate(std::string(size, '\0'));
        if (size == ratio * compressed.size()) {
            ZipEntrySpec desc;
            desc.name = name;
            desc.data = std::string(size, '\0');
            // Keeps the very stream that was measured, so the ratio found by the search is the
            // ratio in the member.
            desc.compressed = compressed;
            return desc;
        }
    }
    throw std::runtime_error("no size with that ratio");
}

class StoreTest : public ::testing::Test {
protected:
    // Each call makes a new store over the same folder, so what one step leaves for the next
    // passes through the disk and not through a store object.
    SubjectUpdateStore store() const { return SubjectUpdateStore(m_dir.path(), catalogue_validator); }

    fs::path write_archive(const std::string& bytes, const std::string& name = "release.zip") {
        const fs::path path = m_dir.path() / base::utf8_path(name);
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the path is returned. A second archive under the same name replaces the first.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path install(std::int64_t version, const Files& files = kFiles) {
        const std::string bytes = honest_zip(files).build();
        return store().install(manifest_for(version, files, bytes), write_archive(bytes));
    }

    // Returns every entry in the folder, quarantined copies included, and an empty list if the
    // folder was never made. Directory order is unspecified, hence the sort; it is by text, so a
    // name starting with a dot comes before the numbers.
    std::vector<std::string> versions() const {
        std::vector<std::string> names;
        const fs::path folder = m_dir.path() / "18" / "versions";
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    zedo::testing::TempDir m_dir;
};

TEST_F(StoreTest, HonestReleaseInstallsAndResolves) {
    const fs::path folder = install(1);
    EXPECT_EQ(folder, m_dir.path() / "18" / "versions" / "1");
    EXPECT_EQ(store().resolve_current("18"), folder);
    EXPECT_EQ(store().installed_version("18"), 1);
    EXPECT_EQ(versions(), std::vector<std::string>{"1"});
}

// A store under a user folder named in Chinese, an archive and a member named in Chinese: every file lands, and
// is found again, under its real name.
TEST_F(StoreTest, ChineseFolderAndMemberNamesInstallUnderTheirRealNames)
{
    // Narrow strings are converted explicitly because on Windows a plain conversion to a path
    // would use the active code page instead of UTF-8.
    const fs::path root = m_dir / base::utf8_path("王五 的数据");
    Files files = kFiles;
    files.emplace_back("assets/考生文件夹/素材.txt", "内容");
    ZipBuilder zip = honest_zip(kFiles);
    // The member is added apart from the others because it needs the UTF-8 flag; without it, a ZIP
    // reader may take the name for another encoding. `files` lists it too, so manifest and archive
    // agree.
    zip.file(files.back().first, files.back().second).utf8_flag = true;
    const std::string bytes = zip.build();
    const SubjectUpdateStore chinese(root, catalogue_validator);
    const fs::path folder = chinese.install(manifest_for(1, files, bytes), write_archive(bytes, "发布 1.zip"));
    EXPECT_EQ(folder, root / "18" / "versions" / "1");
    EXPECT_EQ(chinese.resolve_current("18"), folder);
    EXPECT_EQ(base::read_file_limited(folder / base::utf8_path("assets/考生文件夹/素材.txt"), 1024), "内容");
    std::vector<std::string> names;
    // Reading the file shows that it can be found by name; listing the folder shows the name
    // actually on disk. The listing is not recursive, so the Chinese folder appears but not the
    // file inside it.
    for (const auto& entry : fs::directory_iterator(folder / "assets"))
        names.push_back(base::path_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "考生文件夹"}));
}

TEST_F(StoreTest, HostileArchivesAreRefusedAndNothingIsInstalled) {
    struct Case {
        const char* name;
        std::function<void(ZipBuilder&)> tamper;
        Files listed = kFiles;
    };
    const std::vector<Case> cases = {
        {"symbolic link member", [](ZipBuilder& zip) {
             auto& link = zip.entries()[1];
             link.version_made_by = 0x0314;
             // The upper 16 bits of the external attributes hold the Unix mode, and octal 0120777
             // is a symbolic link with permissions 0777. The upper byte of `version_made_by`, 3,
             // marks the attributes as Unix ones.
             link.external_attributes = 0120777u << 16;
         }},
        {"ratio 201", [](ZipBuilder& zip) { zip.entries()[1] = member_with_ratio("assets/a.txt", 201); }},
        {"case alias", [](ZipBuilder& zip) { zip.file("ASSETS/A.TXT", "alpha"); }},
        {"extra file", [](ZipBuilder& zip) { zip.file("assets/extra.txt", "x"); }},
        {"missing file", [](ZipBuilder& zip) { zip.entries().pop_back(); }},
        {"folder entry", [](ZipBuilder& zip) { zip.directory("assets/"); }},
        {"encrypted member", [](ZipBuilder& zip) { zip.entries()[1].flags = 1; }},
        {"one byte stored in none", [](ZipBuilder& zip) {
             auto& member = zip.entries()[1];
             // The data stays "alpha" while the stored bytes are emptied, so the content has no
             // bytes behind it.
             member.method = ZipBuilder::STORED;
             member.compressed = "";
         }},
        {"escaping name", [](ZipBuilder& zip) { zip.entries()[1].name = "../a.txt"; }},
        {"content differs", [](ZipBuilder& zip) { zip.entries()[1].data = "alphA"; }},
    };
    for (const Case& test : cases) {
        ZipBuilder zip = honest_zip();
        test.tamper(zip);
        Files listed = test.listed;
        // The list follows the member's zero bytes, so size and hash fit and the ratio is left as
        // the reason for refusal.
        if (std::string(test.name) == "ratio 201") listed[1].second = zip.entries()[1].data;
        // Built after the tampering, and the manifest is made from these bytes, so the archive's
        // own size and hash match and cannot be what refuses it.
        const std::string bytes = zip.build();
        EXPECT_THROW(store().install(manifest_for(1, listed, bytes), write_archive(bytes)), SubjectPackageError)
            << test.name;
        EXPECT_TRUE(versions().empty()) << test.name;
        EXPECT_FALSE(fs::exists(m_dir.path() / "18" / "current.json")) << test.name;
    }
}

TEST_F(StoreTest, RatioLimitAndEmptyMembers) {
    ZipBuilder zip = honest_zip();
    // The partner of the "ratio 201" case: exactly 200 is accepted. The empty stored member has
    // zero bytes on both sides, so there is no ratio to divide out for it.
    zip.entries()[1] = member_with_ratio("assets/a.txt", 200);
    zip.file("empty.txt", "", ZipBuilder::STORED);
    Files listed = kFiles;
    listed[1].second = zip.entries()[1].data;
    listed.emplace_back("empty.txt", "");
    const std::string bytes = zip.build();
    EXPECT_NO_THROW(store().install(manifest_for(1, listed, bytes), write_archive(bytes)));
}

TEST_F(StoreTest, ArchiveChangedByOneByteFailsBeforeExtraction) {
    std::string bytes = honest_zip().build();
    // Must be made before the flip. Changing one bit keeps the length, so the size still fits and
    // the hash has to catch the difference.
    const SubjectUpdateManifest manifest = manifest_for(1, kFiles, bytes);
    bytes[10] = static_cast<char>(bytes[10] ^ 1);
    EXPECT_THROW(store().install(manifest, write_archive(bytes)), SubjectPackageError);
    EXPECT_TRUE(versions().empty());
}

TEST_F(StoreTest, IntactVersionIsImmutableAndDamagedActiveCopyIsQuarantined) {
    install(1);
    EXPECT_THROW(install(1), SubjectPackageError);
    // "alpha" becomes "alpha!", six bytes against the five in the manifest. The same `install(1)`
    // that was refused for an intact copy then succeeds and moves the damaged one aside.
    std::ofstream(m_dir.path() / "18" / "versions" / "1" / "assets" / "a.txt", std::ios::app) << "!";
    EXPECT_FALSE(store().resolve_current("18"));
    install(1);
    EXPECT_EQ(store().installed_version("18"), 1);
    const auto names = versions();
    ASSERT_EQ(names.size(), 2u);
    // The dot sorts before the digit, so the quarantined folder comes first. The end of its name
    // is not fixed, so only the prefix is compared.
    EXPECT_EQ(names[0].rfind(".quarantine-1-", 0), 0u);
}

TEST_F(StoreTest, ExtraFileOrLinkInVersionMakesItInvalid) {
    const fs::path folder = install(1);
    std::ofstream(folder / "added.txt") << "x";
    EXPECT_FALSE(store().resolve_current("18"));
    fs::remove(folder / "added.txt");
    // Removing the extra file makes the version valid again, so the verdict follows the folder's
    // present content and is not remembered.
    EXPECT_TRUE(store().resolve_current("18"));
    fs::remove(folder / "assets" / "a.txt");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(folder / "catalog.json", folder / "assets" / "a.txt");
    EXPECT_FALSE(store().resolve_current("18"));
}

TEST_F(StoreTest, CleanupKeepsActiveAndNewestOlder) {
    for (int version : {2, 3, 4, 5}) install(version);
    std::ofstream(m_dir.path() / "18" / "downloads" / "release-5.zip") << "x";
    store().cleanup_subject("18");
    // Version 5 is active and 4 is the newest older one, so 2 and 3 go. Once current.json is
    // removed there is no active version, and the second cleanup removes 4 and 5 as well.
    EXPECT_EQ(versions(), (std::vector<std::string>{"4", "5"}));
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "18" / "downloads"));
    fs::remove(m_dir.path() / "18" / "current.json");
    store().cleanup_subject("18");
    EXPECT_TRUE(versions().empty());
}

TEST_F(StoreTest, InvalidCodesAndUnsafeFoldersAreRefused) {
    EXPECT_THROW(store().resolve_current("08"), SubjectPackageError);
    EXPECT_THROW(store().cleanup_subject("1x"), SubjectPackageError);
    const zedo::testing::TempDir elsewhere;
    ZEDO_REQUIRE_SYMLINKS();
    // The link takes the place of the subject's folder. Anything installed through it would land
    // in `elsewhere`, which the last line checks is still empty.
    zedo::testing::make_symlink(elsewhere.path(), m_dir.path() / "18");
    EXPECT_THROW(store().resolve_current("18"), SubjectPackageError);
    EXPECT_THROW(install(1), SubjectPackageError);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

} // namespace
} // namespace zedo::services
