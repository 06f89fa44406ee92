#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace zedo::ui_kit {

class Canvas;

/// The crisp choice circle: a black (choice_outline) ring 2 px wide inside `padding`, filled with `fill` (or
/// transparent), with an optional selection dot of `inner_fill` 5 px inside the outer circle. Drawn at 8× and
/// box-reduced; the last 128 results are cached and shared. Colours are "#RRGGBB"; throws base::ValueError for a
/// size below 1 or a malformed colour.
QImage circle_art(int size, int padding = 1, const std::optional<std::string>& fill = std::nullopt,
                  const std::optional<std::string>& inner_fill = std::nullopt);

/// Places circle_art at (x, y) (top-left corner) on the canvas and returns the image item. The converted picture
/// is kept on the canvas and converted again only when the arguments change.
int paint_choice_circle(Canvas& canvas, double x, double y, int size, int padding = 1,
                        const std::optional<std::string>& fill = std::nullopt,
                        const std::optional<std::string>& inner_fill = std::nullopt,
                        const std::vector<std::string>& tags = {});

} // namespace zedo::ui_kit
