/*
 * Drives ProgramUpdateStore on temporary folders: first direct installs, rollbacks and refusals,
 * then whole update checks. Releases are built here and signed with the test key, and each package
 * lies under its version. Most calls build a new store, so what lasts between them is what the
 * data folder holds. For the checks a second fixture replaces the network with a scripted opener:
 * serve() sets the manifest and archive, check() runs the update and collects its phases, and
 * log() returns what was written about failures.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/program_update/program_update_store.h"
#include "support/release_fixture.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace services = zedo::services;
namespace ts = zedo::testing;
using zedo::base::Map;
using zedo::base::Value;

// Reads the exact bytes. A file that cannot be opened reads as an empty string, so a comparison
// with expected text fails without an exception.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The content of the entry names its version, so a test can tell whose files were installed.
ts::ReleaseFiles app_files(const std::string& version)
{
    return {{services::app_entry_name(), "application " + version}, {"plugins/platforms/libqxcb.so", "plugin"}};
}

class ProgramUpdateStoreTest : public ::testing::Test {
protected:
    ts::TempDir dir;
    fs::path install = dir / "install";
    fs::path data = dir / "data";

    // Only the install folder is made. The data folder is absent at first, and an install has to
    // create what it needs there.
    void SetUp() override { fs::create_directories(install); }

    // The baseline is the version in force while no installed release can be used. The waits of
    // one millisecond keep retries quick.
    services::ProgramUpdateStore store(std::string baseline = "1.1.4") const
    {
        services::ProgramUpdateStoreOptions options;
        options.data_root = data;
        options.public_key = ts::test_release_key().public_key;
        options.baseline_version = std::move(baseline);
        options.origin = "https://releases.test";
        options.first_retry_wait = std::chrono::milliseconds(1);
        options.second_retry_wait = std::chrono::milliseconds(1);
        return services::ProgramUpdateStore(install, options);
    }

    // The package of `version` written beside the test and its signed envelope.
    Value release(const std::string& version, const ts::ReleaseFiles& files = {})
    {
        // An empty list stands for the usual two files. The call also writes the package, so it
        // must have run before the file named by package() is read.
        return ts::make_signed_release(version, files.empty() ? app_files(version) : files,
                                       dir / "packages" / version / "package.zip");
    }
    fs::path package(const std::string& version) const { return dir / "packages" / version / "package.zip"; }

    // Uses a new store and returns the message of whatever exception comes out, or "installed" if
    // there was none.
    std::string install_error(const Value& envelope, const fs::path& archive)
    {
        try {
            store().install(envelope, archive);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "installed";
    }

    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Leftover staging or quarantine folders show up in the list too.
    std::vector<std::string> versions_folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data / "versions"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProgramUpdateStoreTest, InstallMakesTheReleaseCurrentAndKeepsThePreviousOne)
{
    services::ProgramUpdateStore s = store();
    // With nothing installed, the current version is the installation folder itself.
    EXPECT_EQ(s.current().root, zedo::base::_resolved(install));
    const Value first = release("1.2.57");
    const services::ProgramVersion v57 = s.install(first, package("1.2.57"));
    EXPECT_EQ(v57.version, "1.2.57");
    EXPECT_EQ(read_text(v57.root / services::app_entry_name()), "application 1.2.57");
    // The release before this one is the baseline, which has no envelope, so an empty object is
    // stored.
    EXPECT_EQ(read_text(s.previous()), "{}");
    // The pointer keeps the whole signed envelope, not just a version number. With the second
    // install this envelope moves on to the previous file.
    EXPECT_EQ(read_text(s.pointer()), zedo::base::json::dumps_atomic_json(first));

    const Value second = release("1.2.58");
    s.install(second, package("1.2.58"));
    EXPECT_EQ(s.current().version, "1.2.58");
    EXPECT_EQ(read_text(s.previous()), zedo::base::json::dumps_atomic_json(first));
    EXPECT_EQ(versions_folder(), (std::vector<std::string>{"1.2.57", "1.2.58"}));

    // Rolling back twice passes the previous release and then reaches the baseline.
    s.rollback("1.2.58");
    EXPECT_EQ(s.current().version, "1.2.57");
    s.rollback("1.2.57");
    EXPECT_EQ(s.current().version, "1.1.4");
    EXPECT_EQ(read_text(s.pointer()), "{}");
    EXPECT_EQ(read_text(s.previous()), "{}");
}

TEST_F(ProgramUpdateStoreTest, ChangedFilesAndOlderPointersFallBackToTheBaseline)
{
    services::ProgramUpdateStore s = store();
    // package() only builds a path, so it does not matter which argument is evaluated first: the
    // file exists by the time install() runs.
    const services::ProgramVersion v57 = s.install(release("1.2.57"), package("1.2.57"));
    // One byte more is enough: the installed files no longer match the signed list, so current()
    // passes the release over.
    std::ofstream(v57.root / "plugins/platforms/libqxcb.so", std::ios::app) << "x";
    EXPECT_EQ(s.current().version, "1.1.4");

    // A bootstrap file names a newer baseline than the installed pointer.
    std::ofstream(install / "program_bootstrap.json") << R"({"baseline_version": "1.3.0", "schema_version": 1})";
    // A new store is built after each change of the bootstrap file. The malformed version "1.3" is
    // ignored and the baseline from the options, 1.1.4, applies.
    EXPECT_EQ(store().baseline_version(), "1.3.0");
    std::ofstream(install / "program_bootstrap.json") << R"({"baseline_version": "1.3"})";
    EXPECT_EQ(store().baseline_version(), "1.1.4");
}

TEST_F(ProgramUpdateStoreTest, RefusedInstallsLeaveNoStagingAndNoPointer)
{
    const Value v57 = release("1.2.57");
    store().install(v57, package("1.2.57"));
    // The version already in force is not newer, so installing it again is refused.
    EXPECT_EQ(install_error(v57, package("1.2.57")), "program release is not newer");

    const Value v58 = release("1.2.58");
    // The envelope is valid but the archive belongs to another release, so it does not match the
    // signed size and hash.
    fs::copy_file(package("1.2.57"), dir / "other.zip");
    EXPECT_EQ(install_error(v58, dir / "other.zip"), "program archive integrity mismatch");

    // Validly signed releases whose package does not match their file list.
    struct Case {
        const char* name;
        std::function<void(ts::ZipBuilder&)> change;
        const char* message;
    };
    // Each change is made to a package that would otherwise fit its list. For the symbolic link,
    // the upper 16 bits of a ZIP entry's external attributes hold the Unix mode, and 0120777 is a
    // link with all permissions. The last case makes a member one byte longer than its record
    // says.
    const std::vector<Case> cases = {
        {"extra member", [](ts::ZipBuilder& b) { b.file("libextra.so", "x"); }, "program ZIP file list mismatch"},
        {"directory member", [](ts::ZipBuilder& b) { b.directory("plugins/"); }, "program ZIP file list mismatch"},
        {"symbolic link", [](ts::ZipBuilder& b) { b.entries()[0].external_attributes = 0120777u << 16; },
         "unsafe program ZIP entry"},
        {"size differs", [](ts::ZipBuilder& b) { b.entries()[0].data += "!"; }, "unsafe program ZIP entry"},
    };
    for (const Case& c : cases) {
        const ts::ReleaseFiles files = app_files("1.2.58");
        ts::ZipBuilder builder;
        for (const auto& [name, content] : files)
            builder.file(name, content);
        c.change(builder);
        const std::string bytes = builder.build();
        std::ofstream(dir / "case.zip", std::ios::binary | std::ios::trunc) << bytes;
        // The record takes its archive size and hash from the changed bytes, while its file list
        // stays as it was. The check of the archive as a whole therefore passes, and the refusal
        // has to come from the check of its members.
        const Value envelope = ts::sign_release(ts::release_record("1.2.58", files, bytes));
        EXPECT_EQ(install_error(envelope, dir / "case.zip"), c.message) << c.name;
    }
    // After all the refusals the earlier release is still current, and no staging folder is left
    // beside it.
    EXPECT_EQ(store().current().version, "1.2.57");
    EXPECT_EQ(versions_folder(), (std::vector<std::string>{"1.2.57"}));
}

TEST_F(ProgramUpdateStoreTest, ADamagedCopyOfTheSameVersionIsQuarantined)
{
    // A folder of this version exists without a pointer to it and with the wrong content. The
    // install must put a good copy in its place and keep the old one under another name.
    fs::create_directories(data / "versions" / "1.2.57");
    std::ofstream(data / "versions" / "1.2.57" / services::app_entry_name()) << "damaged";
    const services::ProgramVersion v = store().install(release("1.2.57"), package("1.2.57"));
    EXPECT_EQ(read_text(v.root / services::app_entry_name()), "application 1.2.57");
    const std::vector<std::string> names = versions_folder();
    // The names are indexed below, so a wrong count has to stop the test. The quarantine folder
    // comes first because "." sorts before digits.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".quarantine-1.2.57-", 0), 0u);
    EXPECT_EQ(read_text(data / "versions" / names[0] / services::app_entry_name()), "damaged");
}

TEST_F(ProgramUpdateStoreTest, LinkedVersionsFolderIsRefused)
{
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(data);
    ZEDO_REQUIRE_SYMLINKS();
    // The link leads out of the data folder to a folder that exists, so the refusal is about the
    // link and not about a missing target.
    zedo::testing::make_symlink(dir / "elsewhere", data / "versions");
    EXPECT_EQ(install_error(release("1.2.57"), package("1.2.57")), "program directory/file is a link");
}

TEST_F(ProgramUpdateStoreTest, DefaultDataRootIsPerUserAndPerInstallation)
{
    const std::string base = (dir / "local").string();
    // Answers for LOCALAPPDATA alone; any other variable reads as not set.
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "LOCALAPPDATA" ? std::optional<std::string>(base) : std::nullopt;
    };
    // The folder name is the first 16 hex digits of the SHA-256 of the resolved path in lower
    // case. Two spellings that differ only in case give the same folder, and different
    // installations get different ones.
    const std::string id =
        zedo::base::sha256_hex(zedo::base::to_lower(zedo::base::_resolved(install).string())).substr(0, 16);
    EXPECT_EQ(services::default_update_data_root(install, env), dir / "local" / "KarvoZEDO" / "program_updates" / id);
}

// The update check against a scripted release server.
class ProgramUpdateCheckTest : public ProgramUpdateStoreTest {
protected:
    ts::ScriptedHttpsOpener opener;
    std::vector<std::string> phases;
    Value served;
    std::string archive;

    // Builds the release and answers the manifest address with its envelope and any other address
    // with the archive. The lambda reads the members when a request comes in, so a later call of
    // serve() changes what is sent.
    void serve(const std::string& version)
    {
        served = release(version);
        archive = read_text(package(version));
        opener.answer = [this](const zedo::platform::HttpRequest& request) {
            if (request.url == "https://releases.test/static/program-updates/latest.json") {
                return ts::ScriptedHttpsOpener::Reply{200, {}, zedo::base::json::dumps_atomic_json(served)};
            }
            return ts::ScriptedHttpsOpener::Reply{200, {{"Content-Length", std::to_string(archive.size())}}, archive};
        };
    }
    // Phases are added to the list and not cleared, so a test that checks twice clears them in
    // between. Without strict a failure leaves the active version as the result; with strict it is
    // thrown.
    services::ProgramVersion check(bool strict = false)
    {
        return store().check_and_update([this](const services::ProgramUpdateProgress& p) { phases.push_back(p.phase); },
                                        &opener, strict);
    }
    std::string log() const { return read_text(data / "update.log"); }
};

TEST_F(ProgramUpdateCheckTest, ANewerReleaseIsDownloadedAndInstalled)
{
    serve("1.2.57");
    EXPECT_EQ(check().version, "1.2.57");
    // The phases are not folded here, so both progress reports of the download appear.
    EXPECT_EQ(phases, (std::vector<std::string>{"checking", "downloading", "downloading", "installing"}));
    ASSERT_GE(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].headers.at(0).name, "Cache-Control");
    // The downloaded archive is removed once it has been installed.
    EXPECT_TRUE(fs::is_empty(data / "downloads"));
    phases.clear();
    EXPECT_EQ(check().version, "1.2.57");
    EXPECT_EQ(phases, (std::vector<std::string>{"checking"}));
}

TEST_F(ProgramUpdateCheckTest, TransientFailuresAreRetriedThreeTimesAtMost)
{
    serve("1.2.57");
    // The scripted failures are used up one per request. Two of them mean two retries, and the
    // third attempt gets the manifest.
    opener.fail_next(zedo::platform::HttpErrorKind::Timeout);
    opener.fail_next(zedo::platform::HttpErrorKind::Connect);
    EXPECT_EQ(check().version, "1.2.57");
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "retrying"), 2);

    phases.clear();
    serve("1.2.58");
    // Three failures use up all attempts, so the check ends offline with 1.2.57 still in force.
    for (int i = 0; i < 3; ++i)
        opener.fail_next(zedo::platform::HttpErrorKind::Protocol, "connection reset");
    EXPECT_EQ(check().version, "1.2.57");
    EXPECT_EQ(phases.back(), "offline");
    // The log holds this one line, so the two failures that were overcome in the first check are
    // not in it.
    EXPECT_EQ(log(), "HttpError: connection reset\n");

    // Neither a host name that cannot be looked up nor a certificate failure is retried; strict checks pass
    // the failure on.
    phases.clear();
    // A Connect failure was retried above; here the message about the host name makes the
    // difference.
    opener.fail_next(zedo::platform::HttpErrorKind::Connect, "Could not resolve host: releases.test");
    EXPECT_EQ(check().version, "1.2.57");
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "retrying"), 0);
    phases.clear();
    opener.fail_next(zedo::platform::HttpErrorKind::Tls, "certificate verify failed");
    EXPECT_THROW(check(true), zedo::platform::HttpError);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "retrying"), 0);
}

TEST_F(ProgramUpdateCheckTest, RefusedDownloadsAndManifestsKeepTheActiveVersion)
{
    struct Case {
        const char* name;
        // Alters an honest reply in place. The flag tells whether it answers the manifest or the
        // archive, so each case damages just one of the two.
        std::function<void(ts::ScriptedHttpsOpener::Reply&, bool manifest)> change;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no content length",
         [](auto& r, bool m) {
             if (!m)
                 r.headers.clear();
         },
         "ProgramUpdateError: program archive content length mismatch\n"},
        {"other content length",
         [](auto& r, bool m) {
             if (!m)
                 r.headers = {{"Content-Length", "5"}};
         },
         "ProgramUpdateError: program archive content length mismatch\n"},
        {"archive 404",
         [](auto& r, bool m) {
             if (!m)
                 r = {404, {}, "gone"};
         },
         "Error: HTTP Error 404\n"},
        {"manifest too large",
         [](auto& r, bool m) {
             // One byte over 2 MiB, which is 2097152 bytes.
             if (m)
                 r.body = std::string(2097153, ' ');
         },
         "ProgramUpdateError: program manifest too large\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from the baseline with an empty log, so the log can be compared as a
        // whole.
        fs::remove_all(data);
        serve("1.2.57");
        // This must be a copy taken before the answer is replaced, or the new answer would call
        // itself without end.
        auto honest = opener.answer;
        opener.answer = [&](const zedo::platform::HttpRequest& request) {
            auto reply = honest(request);
            c.change(reply, request.url.ends_with("latest.json"));
            return reply;
        };
        EXPECT_EQ(check().version, "1.1.4") << c.name;
        EXPECT_EQ(log(), c.logged) << c.name;
        // The folder may be missing, as when the check stops at the manifest, but if it exists
        // nothing may be left in it.
        EXPECT_TRUE(!fs::exists(data / "downloads") || fs::is_empty(data / "downloads")) << c.name;
    }
}

TEST_F(ProgramUpdateCheckTest, AReleaseThatFailedBeforeIsSkipped)
{
    serve("1.2.57");
    fs::create_directories(data);
    std::ofstream(data / "failed.json") << R"({"version": "1.2.57"})";
    EXPECT_EQ(check().version, "1.1.4");
    // Just the manifest was asked for: the version is compared with the failed one before any
    // archive is fetched.
    EXPECT_EQ(opener.requests.size(), 1u);
    try {
        check(true);
        FAIL() << "a strict check must refuse the failed release";
    } catch (const zedo::base::UserFacingError& error) {
        EXPECT_STREQ(error.what(), "该版本此前启动失败，已保留当前可用版本，请稍后重试。");
    }
}

TEST_F(ProgramUpdateCheckTest, WithoutAKeyNothingIsFetched)
{
    serve("1.2.57");
    // The options are filled in here because store() would set the public key.
    services::ProgramUpdateStoreOptions options;
    options.data_root = data;
    options.origin = "https://releases.test";
    services::ProgramUpdateStore keyless(install, options);
    // The progress callback is empty, so a check must also work when nobody listens.
    EXPECT_EQ(keyless.check_and_update({}, &opener).version, "1.1.4");
    EXPECT_TRUE(opener.requests.empty());
    EXPECT_NE(log().find("no release verification key"), std::string::npos);
}

} // namespace
