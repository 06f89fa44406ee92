// An install killed at each of its steps: the next start finds the old or the new version, complete, and a
// repeated install then succeeds; never a half-installed one.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "base/hash.h"
#include "services/subject_update/subject_update_store.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

// Installs version 1 in a new store, then lets a forked child install version 2 and kill itself
// after a given step, moving on by one step until a child survives. Parent and child share nothing
// but the disk, so the parent sees what a restarted program would see. SIGKILL cannot be caught,
// so no destructor or handler tidies up first. The validator asks for little more than the
// catalogue, whose text tells the two versions apart.
void validator(const std::string&, const fs::path& root, const base::Value&) {
    if (!fs::is_regular_file(root / "catalog.json")) throw base::ValueError("catalogue missing");
}

struct Release {
    SubjectUpdateManifest manifest;
    fs::path archive;
};

// Builds six files and a manifest whose sizes and digests come from the same bytes, so the release
// passes integrity checks and the kill is the sole disturbance.
Release make_release(const fs::path& folder, std::int64_t version) {
    Files files = {{"catalog.json", "{\"version\": " + std::to_string(version) + "}"}};
    for (int i = 0; i < 5; ++i) files.emplace_back("banks/b" + std::to_string(i) + ".json", std::string(1000 + i, 'v'));
    zedo::testing::ZipBuilder zip;
    for (const auto& [path, data] : files) zip.file(path, data);
    const std::string bytes = zip.build();
    Release release;
    release.archive = folder / ("release-" + std::to_string(version) + ".zip");
    // The temporary stream closes at the end of this statement, so the archive is complete on disk
    // before it is installed.
    std::ofstream(release.archive, std::ios::binary) << bytes;
    SubjectUpdateManifest& m = release.manifest;
    m.subject_code = "66";
    m.version = version;
    m.published_at = "2026-12-01";
    m.minimum_client_version = "1.0.0";
    m.archive_url = expected_archive_url("66", version);
    m.archive_bytes = static_cast<std::int64_t>(bytes.size());
    m.archive_sha256 = base::sha256_hex(bytes);
    for (const auto& [path, data] : files) m.files.push_back({path, static_cast<std::int64_t>(data.size()), base::sha256_hex(data)});
    m.entrypoints = {{"catalog", "catalog.json"}};
    return release;
}

// Runs the install in a child process that kills itself right after step number `stop_at`; true when it died.
bool install_killed_at(const fs::path& root, const Release& release, int stop_at) {
    const pid_t child = fork();
    if (child == 0) {
        int seen = 0;
        SubjectUpdateStore store(root, validator, {}, [&](std::string_view) {
            // Steps count from zero: with stop_at 2 the first two calls pass and the third kills
            // the process.
            if (seen++ == stop_at) raise(SIGKILL);
        });
        try {
            store.install(release.manifest, release.archive);
        } catch (...) {
            // _exit skips the exit handlers and buffered output inherited from the test program,
            // and catching everything keeps the child from running on into the parent's loop.
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ends with a failed install also gives false and ends the loop; the step count
    // at the end then exposes it.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SubjectInstallCrash, KilledAtEveryStepLeavesOldOrNew) {
    int step = 0;
    for (; step < 40; ++step) {
        const zedo::testing::TempDir dir;
        const fs::path root = dir.path() / "store";
        const Release old_release = make_release(dir.path(), 1);
        const Release new_release = make_release(dir.path(), 2);
        SubjectUpdateStore store(root, validator);
        store.install(old_release.manifest, old_release.archive);
        if (!install_killed_at(root, new_release, step)) break;  // every step passed: the install completed
        const std::int64_t active = store.installed_version("66");
        EXPECT_TRUE(active == 1 || active == 2) << "step " << step;
        ASSERT_TRUE(store.resolve_current("66")) << "step " << step;
        std::ifstream catalogue(*store.resolve_current("66") / "catalog.json");
        const std::string text((std::istreambuf_iterator<char>(catalogue)), {});
        EXPECT_EQ(text, "{\"version\": " + std::to_string(active) + "}") << "step " << step;
        // Where the old version survived, the leftovers of the killed attempt must not block the
        // same install from succeeding.
        if (active == 1) {
            EXPECT_NO_THROW(store.install(new_release.manifest, new_release.archive)) << "step " << step;
            EXPECT_EQ(store.installed_version("66"), 2) << "step " << step;
        }
    }
    // staged, six members, extracted, validated, moved, pointer written, switched.
    EXPECT_EQ(step, 12);
}

} // namespace
} // namespace zedo::services
