/*
 * Checks how font specs turn into Qt fonts and how the configured Windows family resolves on a
 * machine without it.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "ui_kit/ui/typography_fonts.h"

namespace zedo::ui_kit {
namespace {

TEST(TypographyFonts, FontSpecsBecomePixelSizedToolkitFonts)
{
    // A negative size means pixels, so -26 gives 26 px; a positive 12 stays 12 points.
    const QFont bold = to_qfont({"Arial", -26, "bold"});
    EXPECT_EQ(bold.pixelSize(), 26);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_EQ(bold.family(), "Arial");
    EXPECT_EQ(to_qfont({"Arial", 12, "normal"}).pointSize(), 12);
}

TEST(TypographyFonts, WindowsCjkFamiliesResolveThroughTheirInstalledStandIns)
{
    if (!QFontDatabase::families().contains("Noto Sans CJK SC")) {
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    }
    const std::string family = configure_typography();
    EXPECT_EQ(family, font_for("body").family);
    // The configured name stays the Windows one; QFontInfo reports the font Qt really uses, which
    // differs only when that family is absent.
    if (!QFontDatabase::families().contains("Microsoft YaHei UI")) {
        EXPECT_EQ(family, "Microsoft YaHei UI");
        EXPECT_EQ(QFontInfo(to_qfont(font_for("body"))).family(), "Noto Sans CJK SC");
    }
    EXPECT_FALSE(active_font_family(true).empty());
    reset_typography_configuration();
}

} // namespace
} // namespace zedo::ui_kit
