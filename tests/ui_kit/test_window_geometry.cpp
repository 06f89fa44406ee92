/*
 * Checks the arithmetic that centres a window on a screen and the path resolver that must give an
 * answer even when links cannot be followed. The fixture moves the whole process into a temporary
 * folder, so relative paths have a known base.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "ui_kit/window_geometry.h"

namespace zedo::ui_kit {
namespace {

namespace fs = std::filesystem;

TEST(WindowGeometry, CentredPositionIsTruncatedAndNeverNegative)
{
    EXPECT_EQ(centred_position(1920, 1080, 1266, 742), (WindowPosition{327, 169}));
    // Halves are cut off: (1921 - 100) / 2 = 910.5 gives 910.
    EXPECT_EQ(centred_position(1921, 1081, 100, 100), (WindowPosition{910, 490}));
    // A window larger than the screen would start at (-233, -71); both values are raised to 0.
    EXPECT_EQ(centred_position(800, 600, 1266, 742), (WindowPosition{0, 0}));
}

class CurrentFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
    }
    // Leaves the temporary folder before m_dir is destroyed.
    void TearDown() override { fs::current_path(m_previous); }

    zedo::testing::TempDir m_dir;
    fs::path m_previous;
};

TEST_F(CurrentFolder, SafeResolvePathResolvesLinksAndFallsBackWithoutFailing)
{
    // The temporary folder may itself lie behind a link, so expected paths start from its resolved
    // form.
    const fs::path root = fs::canonical(m_dir.path());
    fs::create_directory(root / "real");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(root / "real", root / "alias");
    zedo::testing::make_symlink("loop", root / "loop");

    EXPECT_EQ(safe_resolve_path("alias/file.py"), root / "real" / "file.py");
    EXPECT_EQ(safe_resolve_path(root / "missing" / "x"), root / "missing" / "x");
    // A link loop cannot be resolved: the relative path comes back joined to the current folder.
    EXPECT_EQ(safe_resolve_path("loop/x"), fs::current_path() / "loop/x");
    EXPECT_EQ(safe_resolve_path(root / "loop" / "x"), root / "loop" / "x");
}

} // namespace
} // namespace zedo::ui_kit
