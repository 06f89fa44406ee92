/*
 * Runs the real command-line tool as a child process and judges it by its exit code and the PNG
 * files it leaves in a temporary folder. The tool is found through ZEDO_BINARY_DIR, so that
 * variable must name the build folder.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>

#include "support/temp_dir.h"
#include "ui_kit/ui/window_icons.h"

namespace zedo::ui_kit {
namespace {

namespace fs = std::filesystem;

// Returns the tool's exit code, or -1 if it did not finish within 60 seconds or crashed, so
// neither case can pass for an expected code of 0, 1 or 2.
int run_art_dump(const QStringList& arguments)
{
    const fs::path cli = fs::path(qEnvironmentVariable("ZEDO_BINARY_DIR").toStdString()) / "tools/zedo-cli/zedo-cli";
    QProcess process;
    process.start(QString::fromStdString(cli.string()), QStringList{"art-dump"} + arguments);
    if (!process.waitForFinished(60000)) {
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(ArtDump, WritesTheCircleArtAndTheIconSetAsPngFiles)
{
    zedo::testing::TempDir dir;
    ASSERT_EQ(run_art_dump({QString::fromStdString((dir / "art").string())}), 0);
    const QImage ring(QString::fromStdString((dir / "art" / "choice_circle_ring.png").string()));
    ASSERT_FALSE(ring.isNull());
    EXPECT_EQ(ring.size(), QSize(20, 20));
    // The middle of the ring must stay see-through.
    EXPECT_EQ(qAlpha(ring.pixel(10, 10)), 0);
    for (const int size : WINDOW_ICON_PHOTO_SIZES()) {
        const auto name = "window_icon_" + std::to_string(size) + ".png";
        EXPECT_EQ(QImage(QString::fromStdString((dir / "art" / name).string())).width(), size) << name;
    }
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "art" / "picker_circle_selected.png").string())).isNull());
}

TEST(ArtDump, RefusesAnAssetsFolderWithoutALogo)
{
    zedo::testing::TempDir dir;
    // An assets folder with no logo gives 1, while a call without any folder gives 2.
    EXPECT_EQ(
        run_art_dump({QString::fromStdString((dir / "art").string()), QString::fromStdString(dir.path().string())}), 1);
    EXPECT_EQ(run_art_dump({}), 2);
}

} // namespace
} // namespace zedo::ui_kit
