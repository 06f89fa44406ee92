// Theme colours as the office programs' colour pickers offer them: the standard Office colour scheme, the
// tints of a theme colour, and how close a stored RGB colour must be to a tinted theme colour to be that colour.
// The workbook model resolves cell colours with them; the document scorer reads a line colour written as RGB
// with them, since a program that cannot write a theme colour writes the RGB the picker showed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// A colour as red, green and blue, each 0 to 255.
using ThemeRgb = std::array<int, 3>;

/// The scheme slots in theme-index order (0 lt1, 1 dk1, 2 lt2, 3 dk2, 4 to 9 the accents, 10 hlink, 11
/// folHlink), by their DrawingML names.
inline constexpr std::array<std::string_view, 12> THEME_SLOT_NAMES = {
    "lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
/// The colours of the standard Office colour scheme in theme-index order, as six hexadecimal digits.
inline constexpr std::array<std::string_view, 12> STANDARD_THEME_COLORS = {
    "FFFFFF", "000000", "EEECE1", "1F497D", "4F81BD", "C0504D", "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
/// The accents are the theme colours of the picker that no standard colour shares.
inline constexpr std::size_t FIRST_ACCENT = 4;
inline constexpr std::size_t LAST_ACCENT = 9;

/// The tints of a theme colour in an office program's colour picker: the colour itself, 80, 60 and 40 % lighter,
/// 25 and 50 % darker.
inline constexpr std::array<double, 6> PICKER_TINTS = {0.0, 0.8, 0.6, 0.4, -0.25, -0.5};

/// Six hexadecimal digits ("4F81BD", any case) as a colour; nothing for any other text.
std::optional<ThemeRgb> rgb_from_hex(std::string_view hex);

/// One channel (0 to 1) of a colour given in HLS: the low and high values its lightness and saturation make, and
/// the hue shifted by a third for red, kept for green and shifted back for blue (any real hue, taken modulo 1).
double hls_channel(double low, double high, double hue);

/// The colour with its luminance tinted as SpreadsheetML defines it (and DrawingML's luminance modulation does
/// for a darker one): darker by L × (1 + tint) for a negative tint, lighter by L × (1 − tint) + tint for a
/// positive one, hue and saturation kept.
ThemeRgb tinted(const ThemeRgb& rgb, double tint);

/// Whether two colours are the same but for the rounding of the programs that wrote them: 376092 and 366092
/// are both accent 1 of the Office scheme 25 % darker.
bool close_to(const ThemeRgb& a, const ThemeRgb& b);

} // namespace zedo::wps_spreadsheet_scoring
