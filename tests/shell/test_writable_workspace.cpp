/*
 * Checks how a folder for writable files is chosen outside the application folder. Candidate bases
 * come from environment variables plus a fallback, are tried in order, and the first that neither
 * overlaps the assets nor fails on use receives KarvoZEDO/workspace/<name>. A map stands in for
 * the process environment, and the fixture's temporary folder holds the paths, except for the
 * Windows fallback, which is the real temporary folder. Several tests also assert what was not
 * created, because a rejected name or base must leave nothing on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/errors.h"
#include "base/paths.h"
#include "shell/writable_workspace.h"
#include "support/temp_dir.h"

namespace zedo::shell {
namespace {

namespace fs = std::filesystem;

// The lambda keeps its own copy of the map, so the lookup stays valid after this call returns. An
// absent name gives nullopt, which differs from a variable that is set but blank.
platform::EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

class WritableWorkspace : public ::testing::Test {
protected:
    // Creates the folder at once; tests write m_dir / name instead when the path must not exist
    // yet. The name goes through utf8_path because Windows would read a narrow string in the
    // active code page.
    fs::path folder(const std::string& name)
    {
        const fs::path path = m_dir / base::utf8_path(name);
        fs::create_directories(path);
        return path;
    }

    zedo::testing::TempDir m_dir;
};

TEST_F(WritableWorkspace, UnsafeNamesAreRefusedBeforeAnyFolderIsMade)
{
    const fs::path base = m_dir / "local";
    for (const std::string name : {"", ".", "..", "a/b", "a\\b", "../x"}) {
        try {
            _external_writable_workspace(name, m_dir / "app", {base});
            ADD_FAILURE() << name;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), "workspace name must be one safe path component");
        }
    }
    // The base was never created, which shows that the name is checked before the disk is touched.
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(WritableWorkspace, FirstUsableBaseWinsAndLeavesNoProbeBehind)
{
    const fs::path local = folder("local");
    const fs::path workspace =
        _external_writable_workspace("wps_presentation", m_dir / "app", {local, folder("roaming")});
    EXPECT_EQ(workspace, local / "KarvoZEDO" / "workspace" / "wps_presentation");
    EXPECT_TRUE(fs::is_directory(workspace));
    // Emptiness matters here: a file written to test the base would still be lying in the
    // workspace.
    EXPECT_TRUE(fs::is_empty(workspace));
}

TEST_F(WritableWorkspace, CandidatesOverlappingTheAssetsAreSkipped)
{
    const fs::path app = folder("app");
    const fs::path roaming = folder("roaming");
    // LOCALAPPDATA lies inside the application folder; the APPDATA candidate is used instead.
    EXPECT_EQ(_external_writable_workspace("ms_presentation", app, {app / "data", roaming}),
              roaming / "KarvoZEDO" / "workspace" / "ms_presentation");
    // The overlap is found before anything is created, so a skipped base leaves no folder inside
    // the assets.
    EXPECT_FALSE(fs::exists(app / "data"));

    // A base reached through a link into the assets overlaps too.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(app, m_dir / "link_to_app");
    EXPECT_EQ(_external_writable_workspace("chapter", app, {m_dir / "link_to_app", roaming}),
              roaming / "KarvoZEDO" / "workspace" / "chapter");
    // The final "x" does not exist, so the link has to be resolved even when the tail of the path
    // is missing.
    EXPECT_TRUE(paths_overlap(m_dir / "link_to_app" / "x", app));
    // The second path reduces to app itself, and equal paths count as overlapping.
    EXPECT_TRUE(paths_overlap(app, app / "assets" / ".." / "."));
    EXPECT_FALSE(paths_overlap(app, roaming));
    EXPECT_FALSE(paths_overlap(m_dir / "ap", app)); // a name prefix is not containment
}

TEST_F(WritableWorkspace, BasesComeFromTheEnvironmentThenTheFallback)
{
    const fs::path shared = folder("shared");
    // Spaces around a value are trimmed and a repeated folder is kept, so the result is {shared,
    // shared}. A nullopt fallback adds no entry.
    const auto bases = workspace_candidate_bases(
        env_of({{"LOCALAPPDATA", " " + shared.string() + " "}, {"APPDATA", shared.string()}}), std::nullopt);
    EXPECT_EQ(bases, (std::vector<fs::path>{shared, shared}));
    // A value of spaces alone counts as unset, leaving only the fallback.
    EXPECT_EQ(workspace_candidate_bases(env_of({{"APPDATA", "  "}}), m_dir.path() / "private_tmp"),
              (std::vector<fs::path>{m_dir.path() / "private_tmp"}));

    try {
        // The whole temporary folder plays the assets here, so the single base inside it is
        // skipped and the list runs out.
        _external_writable_workspace("x", m_dir.path(), {m_dir / "inside"});
        ADD_FAILURE() << "no base should pass";
    } catch (const base::FileSystemError& error) {
        EXPECT_STREQ(error.what(), "no writable workspace is available outside application assets");
    }
}

// LOCALAPPDATA under a user folder named in Chinese, a workspace named in Chinese: the workspace is made, probed
// and returned under the real names, so the first base wins instead of a fallback.
TEST_F(WritableWorkspace, ChineseFolderNamesAreMadeAndProbedUnderTheirRealNames)
{
    const fs::path local = folder("李四/AppData");
    const auto bases = workspace_candidate_bases(env_of({{"LOCALAPPDATA", base::path_utf8(local)}}), m_dir / "tmp");
    ASSERT_EQ(bases, (std::vector<fs::path>{local, m_dir / "tmp"}));
    const fs::path workspace = _external_writable_workspace("练习", m_dir / "app", bases);
    EXPECT_EQ(workspace, local / "KarvoZEDO" / "workspace" / base::utf8_path("练习"));
    EXPECT_TRUE(fs::is_directory(workspace));
    EXPECT_TRUE(fs::is_empty(workspace));
    EXPECT_FALSE(fs::exists(m_dir / "tmp"));
    // Iteration order is unspecified, so reading the first entry relies on m_dir holding a single
    // folder: neither app nor tmp is created in this test.
    EXPECT_EQ(fs::directory_iterator(m_dir.path())->path().filename(), base::utf8_path("李四"));
}

TEST_F(WritableWorkspace, AFileInTheWayMovesOnToTheNextBase)
{
    const fs::path blocked = folder("blocked");
    fs::create_directories(blocked / "KarvoZEDO");
    // A regular file takes the name the workspace folder needs, so creating the folder fails under
    // this base. That failure must lead to the next base, not end the search.
    std::FILE* file = std::fopen((blocked / "KarvoZEDO" / "workspace").string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const fs::path next = folder("next");
    EXPECT_EQ(_external_writable_workspace("wps_word", m_dir / "app", {blocked, next}),
              next / "KarvoZEDO" / "workspace" / "wps_word");
}

TEST_F(WritableWorkspace, ProcessWorkspaceFallsBackToThePrivateDataFolder)
{
    const fs::path app = folder("app");
    const fs::path xdg = m_dir / "xdg";
    // Neither LOCALAPPDATA nor APPDATA: the temporary folder, or off Windows the platform's private stand-in for it.
#ifdef _WIN32
    const fs::path fallback = fs::temp_directory_path();
#else
    const fs::path fallback = xdg;
#endif
    // The xdg folder does not exist beforehand, so off Windows the fallback also has to be created
    // on the way.
    EXPECT_EQ(external_writable_workspace("wps_presentation", app, env_of({{"XDG_DATA_HOME", xdg.string()}})),
              fallback / "KarvoZEDO" / "workspace" / "wps_presentation");
    // LOCALAPPDATA inside the assets is skipped for APPDATA.
    const fs::path roaming = folder("roaming");
    EXPECT_EQ(external_writable_workspace("ms_presentation", app,
                                          env_of({{"LOCALAPPDATA", (app / "local").string()},
                                                  {"APPDATA", roaming.string()},
                                                  {"XDG_DATA_HOME", xdg.string()}})),
              roaming / "KarvoZEDO" / "workspace" / "ms_presentation");
    // Nothing usable and no home folder: the documented error, not a crash (Windows always has its temporary folder).
#ifndef _WIN32
    EXPECT_THROW(external_writable_workspace("x", m_dir.path(), env_of({{"LOCALAPPDATA", (m_dir / "in").string()}})),
                 base::FileSystemError);
#endif
    // The name is refused ahead of the search for a base: with an empty environment the error is
    // still ValueError, not FileSystemError.
    EXPECT_THROW(external_writable_workspace("..", app, env_of({})), base::ValueError);
}

} // namespace
} // namespace zedo::shell
