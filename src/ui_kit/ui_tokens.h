#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zedo::ui_kit {

/// Cubic-bezier control points of an easing curve; the end points are fixed at (0, 0) and (1, 1).
struct BezierCurve {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 1.0;
    double y2 = 1.0;
};

/// A component constant: a whole number, a fraction or a text (a token or duration name).
using ComponentValue = std::variant<int, double, std::string>;

/// Colour token name -> colour text ("#RRGGBB", or "rgba(r, g, b, a)" for the translucent tokens).
/// Built once on first use, never changed afterwards.
const std::map<std::string, std::string>& COLORS();

/// Duration name -> milliseconds.
const std::map<std::string, int>& MOTION();

/// Curve name -> control points.
const std::map<std::string, BezierCurve>& CURVES();

/// Component name -> constant name -> value.
const std::map<std::string, std::map<std::string, ComponentValue>>& COMPONENTS();

/// The colour text of a token; an unknown name is a programming error and throws base::KeyError.
const std::string& color(const std::string& token);

/// The red, green and blue channels of a "#RRGGBB" text (hexadecimal digits in either case); absent for any
/// other text, such as the translucent rgba(...) tokens or colour names.
std::optional<std::array<int, 3>> hex_colour_channels(std::string_view text);

} // namespace zedo::ui_kit
