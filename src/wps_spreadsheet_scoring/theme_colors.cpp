/*
 * Parses six-digit hex colours, applies a tint by changing lightness in hue-lightness-saturation
 * space, and compares colours with a small tolerance to absorb rounding. Channels are integers
 * from 0 to 255 outside and fractions from 0 to 1 during the conversion.
 */
#include "wps_spreadsheet_scoring/theme_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zedo::wps_spreadsheet_scoring {

namespace {

// An RGB colour this close in every channel to a tinted theme colour is that colour.
constexpr int CHANNEL_ROUNDING = 2;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Wraps the hue into 0 to 1 first, so callers may pass a third more or less: 4/3 becomes 1/3 and
// gives the high value.
double hls_channel(double low, double high, double hue)
{
    hue -= std::floor(hue);
    if (hue < 1.0 / 6) {
        return low + (high - low) * hue * 6;
    }
    if (hue < 0.5) {
        return high;
    }
    if (hue < 2.0 / 3) {
        return low + (high - low) * (2.0 / 3 - hue) * 6;
    }
    return low;
}

std::optional<ThemeRgb> rgb_from_hex(std::string_view hex)
{
    if (hex.size() != 6) {
        return std::nullopt;
    }
    ThemeRgb rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hex_digit(hex[2 * i]);
        const int low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "1F" gives 1 * 16 + 15 = 31.
        rgb[i] = high * 16 + low;
    }
    return rgb;
}

ThemeRgb tinted(const ThemeRgb& rgb, double tint)
{
    const double r = rgb[0] / 255.0;
    const double g = rgb[1] / 255.0;
    const double b = rgb[2] / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    double light = (high + low) / 2;
    double hue = 0;
    double saturation = 0;
    // Greys skip this, as their zero range would be a divisor; hue and saturation stay 0.
    if (high != low) {
        const double range = high - low;
        saturation = light <= 0.5 ? range / (high + low) : range / (2 - high - low);
        hue = high == r ? (g - b) / range : high == g ? 2 + (b - r) / range : 4 + (r - g) / range;
        hue /= 6;
    }
    // A negative tint scales towards black, a positive one towards white: lightness 0.4 becomes
    // 0.2 at -0.5 and 0.7 at 0.5.
    light = tint < 0 ? light * (1 + tint) : light * (1 - tint) + tint;
    const auto channel = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    if (saturation == 0) {
        return {channel(light), channel(light), channel(light)};
    }
    const double top = light <= 0.5 ? light * (1 + saturation) : light + saturation - light * saturation;
    // Keeps the mean of top and bottom equal to the lightness.
    const double bottom = 2 * light - top;
    return {channel(hls_channel(bottom, top, hue + 1.0 / 3)), channel(hls_channel(bottom, top, hue)),
            channel(hls_channel(bottom, top, hue - 1.0 / 3))};
}

// Not transitive: 100 matches 102 and 102 matches 104, but 100 does not match 104.
bool close_to(const ThemeRgb& a, const ThemeRgb& b)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > CHANNEL_ROUNDING) {
            return false;
        }
    }
    return true;
}

} // namespace zedo::wps_spreadsheet_scoring
