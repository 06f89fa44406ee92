/*
 * Checks the health marker on its way through a temporary folder: write_health_marker takes the
 * target path from the environment lookup it is given, and read_health_marker gets the pid and
 * version back. The lookups are lambdas, so the real process environment plays no part. Text that
 * is not a complete, correctly typed marker must read as no value.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "services/program_update/program_health.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace services = zedo::services;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProgramHealth, MarkerIsWrittenWholeWithSortedKeysWhenTheLauncherAsks)
{
    zedo::testing::TempDir dir;
    const fs::path marker = dir / "health-0123.json";
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "KARVO_ZEDO_HEALTH_FILE" ? std::optional<std::string>(marker.string()) : std::nullopt;
    };
    EXPECT_EQ(services::write_health_marker("1.2.58", 4321, env), marker);
    EXPECT_EQ(read_text(marker), R"({"pid": 4321, "version": "1.2.58"})");
    const std::optional<services::HealthMarker> read = services::read_health_marker(marker);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pid, 4321);
    EXPECT_EQ(read->version, "1.2.58");

    // A variable that is set but holds only blanks counts as not set, so no marker is written.
    const auto blank = [](const std::string&) -> std::optional<std::string> { return std::string("  "); };
    EXPECT_FALSE(services::write_health_marker("1.2.58", 1, blank));
}

TEST(ProgramHealth, UnreadableMarkersAreIgnored)
{
    zedo::testing::TempDir dir;
    const fs::path marker = dir / "m.json";
    EXPECT_FALSE(services::read_health_marker(marker));
    // In turn: cut off JSON, an array, a pid given as text, a pid given as a boolean, which must
    // not pass as 1, and a missing version.
    for (const char* text : {"{\"pid\": 1, \"version\"", "[1, \"1.2.3\"]", "{\"pid\": \"1\", \"version\": \"1.2.3\"}",
                             "{\"pid\": true, \"version\": \"1.2.3\"}", "{\"pid\": 1}"}) {
        std::ofstream(marker, std::ios::trunc) << text;
        EXPECT_FALSE(services::read_health_marker(marker)) << text;
    }
    EXPECT_EQ(services::fresh_health_marker_path(dir.path()).filename().string().size(), 44u);
}

} // namespace
