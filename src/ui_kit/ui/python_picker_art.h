#pragma once

#include <QImage>
#include <optional>
#include <string>

namespace zedo::ui_kit {

class Canvas;

/// The smooth picker circle: an outer disc of `outline` and an inner disc of `fill` inset by the ring width, with
/// a clear margin of `padding` (at least 1 px), drawn at 8×, made exactly mirror-symmetric and box-reduced. The
/// last 128 results are cached. Throws base::ValueError with the system's messages for a size that is not a whole
/// number of at least 3, a negative or non-finite width, a non-finite padding, or a padding leaving no area.
QImage picker_circle_art(double size, const std::optional<std::string>& fill, const std::optional<std::string>& outline,
                         double ring_width = 1.5, double padding = 1.0);

/// Places picker_circle_art at (x, y) on the canvas, tagged "picker_circle", converting it only when the
/// arguments differ from the canvas's previous picker circle. Returns the image item.
int paint_picker_circle(Canvas& canvas, double x, double y, double size, const std::optional<std::string>& fill,
                        const std::optional<std::string>& outline, double ring_width = 1.5);

} // namespace zedo::ui_kit
