/*
 * Checks window placement, showing, icons, the round avatar and the application theme on real
 * widgets and small generated pictures. Pictures of one flat colour make the source of an icon or
 * avatar readable from a single pixel. The icon test builds up one folder step by step, from no
 * logo to both logos, so its steps depend on their order. The theme test installs a handler on the
 * shared application object, then watches what showing, focus and hover events do to child
 * widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "support/temp_dir.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/product_theme.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"

namespace zedo::ui_kit {
namespace {

QImage logo_picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Counts by object name through the whole widget tree, so a ring added twice for one field shows
// up as two.
int ring_count(const QWidget& parent)
{
    return static_cast<int>(parent.findChildren<QFrame*>("zedo_focus_ring").size());
}

// Centring alone would give a negative offset, such as -200 for a window 400 px wider than the
// screen, and hide the title and left edge. The position is therefore held at the screen's top
// left corner.
TEST(WindowHelpers, CentringAWindowLargerThanTheScreenPlacesItAtTheOrigin)
{
    QWidget window;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    center_window(&window, screen.width() + 400, screen.height() + 300);
    EXPECT_EQ(window.size(), QSize(screen.width() + 400, screen.height() + 300));
    EXPECT_EQ(window.pos(), screen.topLeft());

    // On a 1920 by 1080 screen at the origin this is (860, 490).
    center_window(&window, 200, 100);
    EXPECT_EQ(window.pos(), screen.topLeft() + QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
}

TEST(WindowHelpers, FullScreenMaximisedWindowComesBackNormalAndOpaque)
{
    QWidget window;
    // The low opacity set beforehand shows that the helper itself brings the window back to 1.0.
    window.setWindowOpacity(0.3);
    window.setWindowState(Qt::WindowFullScreen | Qt::WindowMaximized);
    show_window_without_fullscreen_flash(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST(WindowIcons, TaskbarLogoFallsBackToTheBrandLogoAndThenToNothing)
{
    zedo::testing::TempDir assets;
    QWidget window;
    EXPECT_FALSE(apply_window_icon(&window, assets.path()));
    EXPECT_FALSE(load_window_icon_source(assets.path()));

    ASSERT_TRUE(
        logo_picture(300, 300, QColor("#D1435B")).save(QString::fromStdString((assets / BRAND_LOGO_FILE).string())));
    // The two logos have different colours, so one pixel tells which file was read.
    const auto brand = load_window_icon_source(assets.path());
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->pixelColor(5, 5), QColor("#D1435B"));
    EXPECT_TRUE(apply_window_icon(&window, assets.path()));
    EXPECT_FALSE(window.windowIcon().isNull());

    ASSERT_TRUE(
        logo_picture(64, 64, QColor("#4F46E5")).save(QString::fromStdString((assets / TASKBAR_LOGO_FILE).string())));
    // With both files present the taskbar logo wins over the brand logo.
    EXPECT_EQ(load_window_icon_source(assets.path())->pixelColor(5, 5), QColor("#4F46E5"));

    // Later windows reuse the icon set of an unchanged source; a changed source gets a new set.
    const qint64 brand_icon = window.windowIcon().cacheKey();
    QWidget second;
    ASSERT_TRUE(apply_window_icon(&second, assets.path()));
    QWidget third;
    ASSERT_TRUE(apply_window_icon(&third, assets.path()));
    // The first window has not been given an icon again, so it still carries the brand set. Equal
    // cache keys mean that two windows share the same icon data.
    EXPECT_NE(second.windowIcon().cacheKey(), brand_icon);
    EXPECT_EQ(third.windowIcon().cacheKey(), second.windowIcon().cacheKey());
    EXPECT_EQ(second.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor("#4F46E5"));
}

// The disc leaves an eighth of the width clear on each side, 2 px at a size of 16, so the corner
// pixel stays transparent and the centre keeps its colour after scaling.
TEST(WindowIcons, IconSetHasEverySizeInOrderAndKeepsTransparency)
{
    QImage source = logo_picture(512, 512, Qt::transparent);
    fill_ellipse(source, 64, 64, 447, 447, QColor("#4F46E5"));
    const auto images = window_icon_images(source);
    ASSERT_EQ(images.size(), WINDOW_ICON_PHOTO_SIZES().size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = WINDOW_ICON_PHOTO_SIZES()[i];
        EXPECT_EQ(images[i].size(), QSize(size, size));
        EXPECT_EQ(qAlpha(images[i].pixel(0, 0)), 0) << size;
        EXPECT_EQ(images[i].pixelColor(size / 2, size / 2), QColor("#4F46E5")) << size;
    }
}

TEST(BrandAvatar, CircleMultipliesIntoTheLogosOwnTransparency)
{
    // A wide logo with transparent padding above and below once it is fitted into the square.
    QImage logo = logo_picture(200, 100, QColor("#FFFFFF"));
    // Fitted to 40 px wide, the logo is 20 px high and fills rows 10 to 29. Row 2 is therefore
    // padding, while (0, 10) is a corner of the logo that lies outside the circle.
    const QImage avatar = render_brand_avatar(logo, 40, false);
    ASSERT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(avatar.pixel(20, 2)), 0);    // padding stays transparent inside the circle
    EXPECT_EQ(qAlpha(avatar.pixel(20, 20)), 255); // the logo is opaque in the middle
    EXPECT_EQ(qAlpha(avatar.pixel(0, 10)), 0);    // logo pixels outside the circle are cut away
    EXPECT_EQ(qAlpha(avatar.pixel(0, 0)), 0);

    // The 30 px logo keeps its size, which leaves (40 - 30) / 2 = 5 px around it. Row 3 falls
    // between the ring and the logo.
    const QImage square = render_brand_avatar(logo_picture(30, 30, QColor("#FFFFFF")), 40, true);
    // The ring (inset 1 px, 1 px wide at this size) is drawn; the padding inside it stays transparent.
    EXPECT_EQ(qAlpha(square.pixel(20, 1)), 255);
    EXPECT_EQ(square.pixelColor(20, 1), QColor("#D1435B"));
    EXPECT_EQ(qAlpha(square.pixel(20, 3)), 0);
    EXPECT_EQ(qAlpha(square.pixel(20, 20)), 255); // a small logo is not enlarged but still centred
}

TEST(ProductTheme, TextFieldsGetOneFocusRingAndLinkLabelsRestoreTheirColours)
{
    configure_product_theme(*qApp);
    configure_product_theme(*qApp); // applying it again adds no second handler
    EXPECT_EQ(qApp->findChildren<QObject*>("zedo_theme_filter").size(), 1);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* link = new QLabel("忘记密码", &window);
    // Nothing but this cursor sets the label apart from plain text here.
    link->setCursor(Qt::PointingHandCursor);
    auto* button = new QPushButton("登录", &window);
    layout->addWidget(field);
    layout->addWidget(link);
    layout->addWidget(button);
    window.show();
    // Hiding and showing both the window and the field repeats the show events; a handler that
    // added a ring on each of them would fail the count below.
    window.hide();
    window.show();
    field->hide();
    field->show();
    EXPECT_EQ(ring_count(window), 1);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

    window.activateWindow();
    field->setFocus();
    QFrame* ring = window.findChild<QFrame*>("zedo_focus_ring");
    // Focus depends on the window system activating the window, so the ring is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->isVisible(); }, 20000));
    EXPECT_EQ(ring->geometry(), field->geometry().adjusted(-3, -3, 3, 3));

    QPalette changed = link->palette();
    changed.setColor(QPalette::WindowText, QColor("#123456"));
    // Taken before the new palette is applied. Leaving must bring back this colour and not
    // #123456, so the handler may not simply save whatever colour it finds on entering.
    const QColor styled_text = link->palette().color(QPalette::WindowText);
    link->setPalette(changed);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor("#3730A3"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), styled_text);
}

} // namespace
} // namespace zedo::ui_kit
