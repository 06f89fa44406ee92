/*
 * Loads the logo pictures and turns them into window icons and round avatars. For icons,
 * apply_window_icon picks a source file, has it resampled to each size and sets the set on the
 * window and the application; the last set is cached by picture content. Avatars are built
 * separately in render_brand_avatar, from a logo the caller supplies, by scaling, centring,
 * masking and adding a ring.
 */
#include "ui_kit/ui/window_icons.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/paths.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

namespace {

// Icons up to and including this edge length in pixels are sharpened; 64 is, 128 is not.
constexpr int kSharpenedUpTo = 64;
constexpr int kMaskScale = 8;

// A filled circle touching the edges of the square, drawn at 8× and box-reduced for a smooth edge.
QImage circle_mask(int size)
{
    QImage big(size * kMaskScale, size * kMaskScale, QImage::Format_RGBA8888);
    big.fill(Qt::transparent);
    fill_ellipse(big, 0, 0, big.width() - 1, big.height() - 1, QColor(Qt::white));
    return resize_box(big, size, size);
}

// Draws a brand-coloured disc and cuts a smaller one out of it, at 8 times the size. For size 120
// the width is 3: the canvas is 960 px, the disc starts at 8 and the hole at 32, which leaves a
// ring from pixel 1 to pixel 4 after reduction.
QImage brand_ring(int size)
{
    const int width = std::max(1, static_cast<int>(std::nearbyint(size * 0.025)));
    QImage big(size * kMaskScale, size * kMaskScale, QImage::Format_RGBA8888);
    big.fill(Qt::transparent);
    const int outer = kMaskScale;
    const int inner = (1 + width) * kMaskScale;
    fill_ellipse(big, outer, outer, big.width() - outer - 1, big.height() - outer - 1, parse_colour(color("brand")));
    fill_ellipse(big, inner, inner, big.width() - inner - 1, big.height() - inner - 1, std::nullopt);
    return resize_box(big, size, size);
}

// The icon set of a source picture. Every window applies the icons, so the set of the last source is kept and
// reused while the source file holds the same picture (building it resamples the logo nine times).
QIcon icon_set_for(const QImage& source)
{
    static QImage cached_source;
    static QIcon cached_icon;
    // The comparison is by pixels, so a freshly loaded copy of the same picture matches. The file
    // is still read each time; only the resampling is saved.
    if (!cached_icon.isNull() && source == cached_source) {
        return cached_icon;
    }
    QIcon icon;
    for (const QImage& image : window_icon_images(source)) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    cached_source = source;
    cached_icon = icon;
    return icon;
}

} // namespace

QImage read_window_art(const std::filesystem::path& assets_dir, const char* name)
{
    QImage image;
    const std::filesystem::path path = assets_dir / base::utf8_path(name);
    std::error_code error;
    // The link check starts at the parent folder so that the assets folder itself is covered too.
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!base::first_link_below(assets_dir.parent_path(), assets_dir.filename() / base::utf8_path(name)) &&
        std::filesystem::is_regular_file(path, error)) {
        image.load(QString::fromStdString(base::path_utf8(path)));
    }
    return image;
}

const std::vector<int>& WINDOW_ICON_PHOTO_SIZES()
{
    static const std::vector<int> sizes = {32, 16, 20, 24, 40, 48, 64, 128, 256};
    return sizes;
}

std::vector<QImage> window_icon_images(const QImage& source)
{
    std::vector<QImage> images;
    for (const int size : WINDOW_ICON_PHOTO_SIZES()) {
        QImage icon = resize_lanczos(source, size, size);
        if (size <= kSharpenedUpTo) {
            icon = unsharp_mask(icon, 0.65, 125, 1);
        }
        images.push_back(icon);
    }
    return images;
}

std::optional<QImage> load_window_icon_source(const std::filesystem::path& assets_dir)
{
    // A taskbar logo that exists but cannot be decoded also gives a null picture, so the brand
    // logo is tried next.
    for (const char* name : {TASKBAR_LOGO_FILE, BRAND_LOGO_FILE}) {
        QImage image = read_window_art(assets_dir, name);
        if (!image.isNull()) {
            return image;
        }
    }
    return std::nullopt;
}

bool apply_window_icon(QWidget* window, const std::filesystem::path& assets_dir)
{
    try {
        const auto source = load_window_icon_source(assets_dir);
        if (!source) {
            return false;
        }
        // The icon is complete before the window is touched, so a failure while loading or
        // building changes nothing.
        const QIcon icon = icon_set_for(*source);
        window->setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
        return true;
    } catch (const std::exception&) {
        // Any failure leaves the toolkit's icon in place.
        return false;
    }
}

QImage render_brand_avatar(const QImage& logo, int size, bool outline)
{
    // Also keeps the divisions below from meeting a zero width or height.
    if (logo.isNull() || size < 1) {
        throw base::ValueError("brand avatar needs a logo and a positive size");
    }
    // A 400 × 200 logo at size 100 gives the smallest of 1, 0.25 and 0.5, so it becomes 100 × 50
    // and is placed at (0, 25).
    const double fit =
        std::min({1.0, static_cast<double>(size) / logo.width(), static_cast<double>(size) / logo.height()});
    // At least 1 px is kept for very flat logos: 1000 × 3 at size 64 would otherwise round to a
    // height of 0.
    const int width = std::max(1, static_cast<int>(std::nearbyint(logo.width() * fit)));
    const int height = std::max(1, static_cast<int>(std::nearbyint(logo.height() * fit)));
    const QImage scaled = fit < 1.0 ? resize_lanczos(logo, width, height) : logo;
    QImage square(size, size, QImage::Format_RGBA8888);
    square.fill(Qt::transparent);
    square = alpha_composite(square, scaled, (size - scaled.width()) / 2, (size - scaled.height()) / 2);
    // The mask comes before the ring, so the ring's smoothed edges are not multiplied by it.
    square = multiply_alpha(square, circle_mask(size));
    return outline ? alpha_composite(square, brand_ring(size)) : square;
}

} // namespace zedo::ui_kit
