/*
 * Draws an antialiased circle with a ring by painting two discs at eight times the size and
 * averaging them down. Arguments are checked first, then looked up in a process-wide cache, and
 * only a miss is rendered. The canvas function adds a second, textual key so that the canvas can
 * reuse the picture it already converted.
 */
#include "ui_kit/ui/python_picker_art.h"

#include <cmath>
#include <sstream>
#include <tuple>

#include "base/errors.h"
#include "ui_kit/lru_cache.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::ui_kit {

namespace {

// Each final pixel averages a block of 8 × 8 drawn pixels, which gives the edge its smooth steps.
constexpr int kScale = 8;
constexpr std::size_t kCacheSize = 128;

using Key = std::tuple<double, std::optional<std::string>, std::optional<std::string>, double, double>;

// The size comes as a double, so a fraction or NaN is refused here instead of being cut to an int
// later. A negative padding passes, because rendering raises it to 1.
void check_arguments(double size, double ring_width, double padding)
{
    if (!std::isfinite(size) || size != std::floor(size) || size < 3) {
        throw base::ValueError("circle size must be an integer of at least 3 pixels");
    }
    if (!std::isfinite(ring_width) || ring_width < 0) {
        throw base::ValueError("circle width must be finite and nonnegative");
    }
    if (!std::isfinite(padding)) {
        throw base::ValueError("circle padding must be finite");
    }
}

// A disc at inset i covers (i, i) to (side − i − 1, side − i − 1); an empty box draws nothing.
void fill_disc(QImage& image, int inset, const std::optional<QColor>& colour)
{
    const int side = image.width();
    fill_ellipse(image, inset, inset, side - inset - 1, side - inset - 1, colour);
}

QImage render_picker(int size, const std::optional<std::string>& fill, const std::optional<std::string>& outline,
                     double ring_width, double padding)
{
    const auto fill_colour = parse_colour(fill);
    const auto outline_colour = parse_colour(outline);
    const int side = size * kScale;
    // Insets in enlarged pixels. Size 34, padding 1 and ring width 1.5 give a side of 272, an
    // outer inset of 8 and an inner one of 8 + 12 = 20.
    const int outer = static_cast<int>(std::nearbyint(std::max(1.0, padding) * kScale));
    const int inner = outer + static_cast<int>(std::nearbyint(ring_width * kScale));
    // With size 26 the side is 208, so a padding of 13 gives 2 × 104 = 208 and throws.
    if (2 * outer >= side) {
        throw base::ValueError("circle padding leaves no drawable area");
    }
    QImage big(side, side, QImage::Format_RGBA8888);
    big.fill(Qt::transparent);
    // The outline is a full disc, and the fill painted over it leaves only the ring visible, so
    // the order matters.
    fill_disc(big, outer, outline_colour);
    fill_disc(big, inner, fill_colour);
    // Done before the reduction: the side is a multiple of 8, so mirrored blocks have equal
    // averages and the small image stays symmetric.
    mirror_top_left_quarter(big);
    return resize_box(big, size, size);
}

} // namespace

QImage picker_circle_art(double size, const std::optional<std::string>& fill, const std::optional<std::string>& outline,
                         double ring_width, double padding)
{
    // Comes before the lookup, as a NaN in the key would break its comparisons.
    check_arguments(size, ring_width, padding);
    static LruCache<Key, QImage> cache(kCacheSize);
    const Key key{size, fill, outline, ring_width, padding};
    if (auto cached = cache.get(key)) {
        return *cached;
    }
    QImage image = render_picker(static_cast<int>(size), fill, outline, ring_width, padding);
    cache.put(key, image);
    return image;
}

int paint_picker_circle(Canvas& canvas, double x, double y, double size, const std::optional<std::string>& fill,
                        const std::optional<std::string>& outline, double ring_width)
{
    std::ostringstream key;
    // Hexadecimal floats write the doubles exactly, so two sizes or widths that differ slightly do
    // not share a key. Padding is left out because this function always uses its default.
    key << std::hexfloat << size << '|' << fill.value_or("-") << '|' << outline.value_or("-") << '|' << ring_width;
    return paint_memoized_image(canvas, "picker_circle", key.str(),
                                [&] { return picker_circle_art(size, fill, outline, ring_width); }, x, y,
                                {"picker_circle"});
}

} // namespace zedo::ui_kit
