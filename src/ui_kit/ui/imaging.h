#pragma once

#include <QImage>
#include <optional>
#include <string>

class QColor;

namespace zedo::ui_kit {

/// The colour of an optional "#RRGGBB" text; absent stays absent. Throws base::ValueError for other texts.
std::optional<QColor> parse_colour(const std::optional<std::string>& colour);

/// Resamples to width × height with a Lanczos-3 filter on alpha-premultiplied pixels, so fully transparent
/// pixels add no colour to their neighbours. The result is a non-premultiplied RGBA8888 picture.
QImage resize_lanczos(const QImage& image, int width, int height);

/// Resamples to width × height with a box filter (an exact block average for whole-number reductions), on
/// alpha-premultiplied pixels.
QImage resize_box(const QImage& image, int width, int height);

/// Sharpens the colour channels with an unsharp mask: a Gaussian blur of the given radius, then each channel
/// moves away from its blur by percent/100 of the difference where that difference is at least threshold.
/// Transparency is kept as it was.
QImage unsharp_mask(const QImage& image, double radius, int percent, int threshold);

/// Fills the ellipse inscribed in the inclusive pixel box (x0, y0)–(x1, y1), replacing the pixels (alpha
/// included) rather than blending; an absent colour makes them fully transparent. An empty box draws nothing.
/// A picture of another format is converted to RGBA8888 first.
void fill_ellipse(QImage& image, int x0, int y0, int x1, int y1, const std::optional<QColor>& fill);

/// Composites source over destination (Porter–Duff "over") with the source's top-left corner at (x, y).
QImage alpha_composite(const QImage& destination, const QImage& source, int x = 0, int y = 0);

/// Multiplies the picture's alpha by a mask's alpha of the same size (pixels outside the mask become
/// transparent, translucent pixels stay as translucent as they were inside it).
QImage multiply_alpha(const QImage& image, const QImage& mask);

/// Rotates by a multiple of 90 degrees counter-clockwise; throws base::ValueError for other angles.
QImage rotated(const QImage& image, int degrees);

/// Makes a square picture exactly symmetric: its top-left quarter (half the side, rounded down) is copied
/// mirrored into the top-right, flipped into the bottom-left and turned by 180 degrees into the bottom-right.
void mirror_top_left_quarter(QImage& image);

} // namespace zedo::ui_kit
