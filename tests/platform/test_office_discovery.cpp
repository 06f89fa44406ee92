#include "platform/office_discovery.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
}

EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

} // namespace

TEST(OfficeDiscovery, WpsFolderThenNewestOffice6BelowIt)
{
    zedo::testing::TempDir dir;
    fs::path root = dir / "wps";
    touch(root / "11.2.0" / "office6" / "et");
    touch(root / "12.1.0" / "Office6" / "ET");
    touch(root / "12.1.0" / "other" / "et");
    touch(root / "wps");
    EnvLookup env = env_of({{"KARVO_WPS_OFFICE_DIR", root.string()}, {"PATH", ""}});
    EXPECT_EQ(discover_wps_executable(" ET ", env), (root / "12.1.0" / "Office6" / "ET").string());
    EXPECT_EQ(discover_wps_executable("wps", env), (root / "wps").string());
    EXPECT_EQ(discover_wps_executable("wpp", env), "");
    EXPECT_EQ(discover_wps_executable("notepad", env), "");

    touch(dir / "local" / "Kingsoft" / "WPS Office" / "x" / "office6" / "wpp");
    env = env_of({{"KARVO_WPS_OFFICE_DIR", "  "}, {"LOCALAPPDATA", (dir / "local").string()}});
    EXPECT_EQ(discover_wps_executable("wpp", env),
              (dir / "local" / "Kingsoft" / "WPS Office" / "x" / "office6" / "wpp").string());
    touch(dir / "bin" / "wpp");
    EXPECT_EQ(discover_wps_executable("wpp", env_of({{"PATH", (dir / "bin").string()}})),
              (dir / "bin" / "wpp").string());
}

TEST(OfficeDiscovery, MicrosoftIdsPreferTheSearchPathThenTheFolders)
{
    zedo::testing::TempDir dir;
    touch(dir / "configured" / "soffice");
    touch(dir / "pf" / "Microsoft Office" / "Office15" / "soffice");
    touch(dir / "bin" / "soffice");
    EnvLookup folders_only = env_of({{"ProgramFiles", (dir / "pf").string()}, {"PATH", "/nonexistent"}});
    EXPECT_EQ(discover_wps_executable("excel", folders_only),
              (dir / "pf" / "Microsoft Office" / "Office15" / "soffice").string());
    EnvLookup configured =
        env_of({{"KARVO_MS_OFFICE_DIR", (dir / "configured").string()}, {"ProgramFiles", (dir / "pf").string()}});
    EXPECT_EQ(discover_wps_executable("Word", configured), (dir / "configured" / "soffice").string());
    EnvLookup everything = env_of(
        {{"KARVO_MS_OFFICE_DIR", (dir / "configured").string()}, {"PATH", "/nonexistent:" + (dir / "bin").string()}});
    EXPECT_EQ(discover_wps_executable("powerpoint", everything), (dir / "bin" / "soffice").string());
    EXPECT_EQ(discover_wps_executable("word", env_of({})), "");
}
