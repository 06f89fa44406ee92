/*
 * Renders the round choice marker as a smooth image and places it on a canvas.
 * paint_choice_circle() describes the request as a text key and hands circle_art() over as a
 * callback; circle_art() looks in its own cache before render_circle() draws anything. There are
 * thus two levels of reuse: finished images shared by the process, and converted pictures held per
 * canvas.
 */
#include "ui_kit/ui/choice_control_art.h"

#include <tuple>

#include "base/errors.h"
#include "ui_kit/lru_cache.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

namespace {

// A circle of size 20 is drawn at 160 × 160, and reducing each 8 × 8 block to one pixel gives the
// edge its soft steps.
constexpr int kScale = 8;
constexpr std::size_t kCacheSize = 128;

using Key = std::tuple<int, int, std::optional<std::string>, std::optional<std::string>>;

// A disc at inset i covers (i × 8, i × 8) to ((size − i) × 8 − 1, ...) of the supersampled picture.
void fill_disc(QImage& image, int size, int inset, const std::optional<QColor>& colour)
{
    // Size 20 with inset 1 gives 8 to 151; the 1 is subtracted because the high coordinate is the
    // last pixel covered.
    const int low = inset * kScale;
    const int high = (size - inset) * kScale - 1;
    fill_ellipse(image, low, low, high, high, colour);
}

QImage render_circle(int size, int padding, const std::optional<std::string>& fill,
                     const std::optional<std::string>& inner_fill)
{
    // Both colours are parsed before drawing, so a malformed one throws before any image can reach
    // the cache.
    const auto fill_colour = parse_colour(fill);
    const auto inner_colour = parse_colour(inner_fill);
    QImage big(size * kScale, size * kScale, QImage::Format_RGBA8888);
    big.fill(Qt::transparent);
    // Larger discs go first: the fill disc, 2 px further in, covers the outline disc except for
    // its ring.
    fill_disc(big, size, padding, parse_colour(color("choice_outline")));
    fill_disc(big, size, padding + 2, fill_colour);
    if (inner_colour) {
        fill_disc(big, size, padding + 5, inner_colour);
    }
    return resize_box(big, size, size);
}

} // namespace

QImage circle_art(int size, int padding, const std::optional<std::string>& fill,
                  const std::optional<std::string>& inner_fill)
{
    if (size < 1) {
        throw base::ValueError("circle size must be an integer of at least 1 pixel");
    }
    static LruCache<Key, QImage> cache(kCacheSize);
    const Key key{size, padding, fill, inner_fill};
    // QImage shares its pixels between copies and detaches on writing, so returning a copy is
    // cheap and a caller's edits leave the cached image unchanged.
    if (auto cached = cache.get(key)) {
        return *cached;
    }
    QImage image = render_circle(size, padding, fill, inner_fill);
    cache.put(key, image);
    return image;
}

int paint_choice_circle(Canvas& canvas, double x, double y, int size, int padding,
                        const std::optional<std::string>& fill, const std::optional<std::string>& inner_fill,
                        const std::vector<std::string>& tags)
{
    // An absent colour is written as "-", which no "#RRGGBB" text can equal, for example
    // "20|1|#FFFFFF|-".
    const std::string key = std::to_string(size) + "|" + std::to_string(padding) + "|" + fill.value_or("-") + "|" +
                            inner_fill.value_or("-");
    return paint_memoized_image(
        canvas, "choice_circle", key, [&] { return circle_art(size, padding, fill, inner_fill); }, x, y, tags);
}

} // namespace zedo::ui_kit
