/*
 * Plants small files in a temporary folder and checks which of their paths discover_wps_executable
 * returns for a tool id. The environment comes from a fixed map wrapped by env_of, so a test
 * decides which folders and which search path are named. Nothing is launched; the returned string
 * is compared with the planted path, and an empty string means nothing was found.
 */
#include "platform/office_discovery.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

// Writes through a temporary stream, so the file is closed when the statement ends. No execute
// permission is set, and the lookups below still expect such files to be found.
void touch(const fs::path& path)
{
    // An output stream does not create folders; without this the open would fail silently and
    // leave no file.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
}

// The lambda holds its own copy of the map, so the lookup outlives the argument. A missing name
// gives nullopt, while a name mapped to "" counts as set but empty.
EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// The program files of the tool ids on this system, and its search path separator.
#ifdef _WIN32
const std::string kEt = "et.exe";
const std::string kEtUpper = "ET.EXE";
const std::string kWps = "wps.exe";
const std::string kWpp = "wpp.exe";
const std::string kExcel = "excel.exe";
const std::string kWord = "winword.exe";
const std::string kPowerPoint = "powerpnt.exe";
const std::string kSeparator = ";";
#else
const std::string kEt = "et";
const std::string kEtUpper = "ET";
const std::string kWps = "wps";
const std::string kWpp = "wpp";
// The three ids share one program here, so their expected paths differ by folder alone.
const std::string kExcel = "soffice";
const std::string kWord = "soffice";
const std::string kPowerPoint = "soffice";
const std::string kSeparator = ":";
#endif

} // namespace

TEST(OfficeDiscovery, WpsFolderThenNewestOffice6BelowIt)
{
    zedo::testing::TempDir dir;
    fs::path root = dir / "wps";
    touch(root / "11.2.0" / "office6" / kEt);
    // Both the folder and the file differ in case from the usual spelling. 12.1.0 must win over
    // 11.2.0, and the result keeps the spelling found on disk.
    touch(root / "12.1.0" / "Office6" / kEtUpper);
    // A decoy: it sits in the newest version folder but not below office6, so it must not be
    // picked.
    touch(root / "12.1.0" / "other" / kEt);
    touch(root / kWps);
    EnvLookup env = env_of({{"KARVO_WPS_OFFICE_DIR", root.string()}, {"PATH", ""}});
    // The id is given with blanks and capitals, which must not matter.
    EXPECT_EQ(discover_wps_executable(" ET ", env), (root / "12.1.0" / "Office6" / kEtUpper).string());
    EXPECT_EQ(discover_wps_executable("wps", env), (root / kWps).string());
    EXPECT_EQ(discover_wps_executable("wpp", env), "");
    // An unknown id yields an empty string, just like a known program that is not installed.
    EXPECT_EQ(discover_wps_executable("notepad", env), "");

    touch(dir / "local" / "Kingsoft" / "WPS Office" / "x" / "office6" / kWpp);
    // A folder setting of blanks counts as unset, so the search moves on to LOCALAPPDATA.
    env = env_of({{"KARVO_WPS_OFFICE_DIR", "  "}, {"LOCALAPPDATA", (dir / "local").string()}});
    EXPECT_EQ(discover_wps_executable("wpp", env),
              (dir / "local" / "Kingsoft" / "WPS Office" / "x" / "office6" / kWpp).string());
    touch(dir / "bin" / kWpp);
#ifdef _WIN32
    // WPS Office for Windows installs into its folders only; the search path is not looked at.
    EXPECT_EQ(discover_wps_executable("wpp", env_of({{"PATH", (dir / "bin").string()}})), "");
#else
    EXPECT_EQ(discover_wps_executable("wpp", env_of({{"PATH", (dir / "bin").string()}})),
              (dir / "bin" / kWpp).string());
#endif
}

TEST(OfficeDiscovery, MicrosoftIdsPreferTheSearchPathThenTheFolders)
{
    zedo::testing::TempDir dir;
    // The same programs lie in three places, so the returned folder shows which source won.
    for (const std::string& program : {kExcel, kWord, kPowerPoint}) {
        touch(dir / "configured" / program);
        touch(dir / "pf" / "Microsoft Office" / "Office15" / program);
        touch(dir / "bin" / program);
    }
    EnvLookup folders_only =
        env_of({{"ProgramFiles", (dir / "pf").string()}, {"PATH", (dir / "nonexistent").string()}});
    EXPECT_EQ(discover_wps_executable("excel", folders_only),
              (dir / "pf" / "Microsoft Office" / "Office15" / kExcel).string());
    EnvLookup configured =
        env_of({{"KARVO_MS_OFFICE_DIR", (dir / "configured").string()}, {"ProgramFiles", (dir / "pf").string()}});
    EXPECT_EQ(discover_wps_executable("Word", configured), (dir / "configured" / kWord).string());
    // The first search path entry does not exist and is passed over. The hit in the second one
    // beats the configured folder.
    EnvLookup everything = env_of({{"KARVO_MS_OFFICE_DIR", (dir / "configured").string()},
                                   {"PATH", (dir / "nonexistent").string() + kSeparator + (dir / "bin").string()}});
    EXPECT_EQ(discover_wps_executable("powerpoint", everything), (dir / "bin" / kPowerPoint).string());
    EXPECT_EQ(discover_wps_executable("word", env_of({})), "");
}
