// The question text preferences of ui_typography: normalisation of stored settings and the active record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shell/ui_typography.h"

namespace zedo::shell {

namespace {

constexpr int kMinFontSize = 12;
constexpr int kMaxFontSize = 36;
constexpr int kMinParagraphSpacing = 0;
constexpr int kMaxParagraphSpacing = 30;

// The one record that the getters below read and apply_question_typography_settings replaces. It
// is created on first use, so code running during static initialisation can call it too.
QuestionTypographySettings& active_settings()
{
    static QuestionTypographySettings settings;
    return settings;
}

std::string trim_blanks(const std::string& text)
{
    const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    // A text of blanks alone has no first character to cut from and becomes empty.
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Reads a decimal whole number with blanks around it: " 18 " gives 18, while "18px", "17.5" and an
// empty text give nothing.
std::optional<std::int64_t> whole_from_text(const std::string& text)
{
    std::string digits = trim_blanks(text);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!digits.empty() && digits.front() == '+') {
        digits.erase(0, 1);
    }
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars(digits.data(), end, value);
    // The whole text must be used up, otherwise "17.5" would pass as 17. A number too long for 64
    // bits is an error here and so ends as the default, not as the upper limit.
    if (digits.empty() || error != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Converts a stored value to a whole number: fractions are cut toward zero, texts must hold a decimal whole
// number. Bool is not a number here, so a stored true or false takes the default like any other odd value.
std::optional<std::int64_t> whole_number(const RawSetting& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real)) {
            return std::nullopt;
        }
        const double cut = std::trunc(*real);
        // Casting a double outside the 64-bit range is undefined, so values near the ends become
        // the largest or smallest integer. The later clamp then brings them to the nearest limit.
        if (cut >= 9.0e18 || cut <= -9.0e18) {
            return cut > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(cut);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return whole_from_text(*text);
    }
    return std::nullopt;
}

// A missing or unusable value takes the fallback; a usable one is clamped. With limits 12 and 36,
// 17.8 gives 17, 50 gives 36 and true gives the fallback.
int bounded_whole(const std::map<std::string, RawSetting>& input, const char* key, int fallback, int low,
                  int high)
{
    const auto found = input.find(key);
    const auto value = found == input.end() ? std::nullopt : whole_number(found->second);
    // Clamping happens in 64 bits before the cast: 5000000000 becomes the upper limit instead of
    // being cut to some unrelated int.
    return static_cast<int>(std::clamp<std::int64_t>(value.value_or(fallback), low, high));
}

std::string family_text(const std::map<std::string, RawSetting>& input)
{
    const auto found = input.find("font_family");
    if (found == input.end()) {
        return {};
    }
    if (const auto* text = std::get_if<std::string>(&found->second)) {
        return trim_blanks(*text);
    }
    // A family name made of digits may be stored as a number and is turned back into text. Other
    // kinds of value count as no family.
    if (const auto* integer = std::get_if<std::int64_t>(&found->second)) {
        return std::to_string(*integer);
    }
    return {};
}

bool is_hex_colour(const std::string& text)
{
    return text.size() == 7 && text[0] == '#' &&
           std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Gives "#RRGGBB" in capitals or an empty text, which stands for no colour of its own: " #ff8800 "
// becomes "#FF8800", and "#f80" is dropped for its length.
std::string colour_text(const std::map<std::string, RawSetting>& input)
{
    const auto found = input.find("font_color");
    const auto* text = found == input.end() ? nullptr : std::get_if<std::string>(&found->second);
    if (text == nullptr) {
        return {};
    }
    std::string colour = trim_blanks(*text);
    std::transform(colour.begin(), colour.end(), colour.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return is_hex_colour(colour) ? colour : std::string();
}

// Puts typed settings back into the stored form, so that values from code pass the same limits as
// values from a file. The keys must match those read by the normalisation.
RawSettings as_raw(const QuestionTypographySettings& settings)
{
    return std::map<std::string, RawSetting>{
        {"font_family", settings.font_family},
        {"font_size_px", static_cast<std::int64_t>(settings.font_size_px)},
        {"paragraph_spacing_px", static_cast<std::int64_t>(settings.paragraph_spacing_px)},
        {"font_color", settings.font_color},
    };
}

} // namespace

QuestionTypographySettings normalize_question_typography_settings(const RawSettings& settings)
{
    // A lasting empty map lets `input` be a reference in both cases, without copying the given
    // settings.
    static const std::map<std::string, RawSetting> empty;
    const auto& input = settings ? *settings : empty;
    const auto& defaults = QUESTION_TYPOGRAPHY_DEFAULTS();
    QuestionTypographySettings result;
    result.font_family = family_text(input);
    result.font_size_px = bounded_whole(input, "font_size_px", defaults.font_size_px, kMinFontSize, kMaxFontSize);
    result.paragraph_spacing_px = bounded_whole(input, "paragraph_spacing_px", defaults.paragraph_spacing_px,
                                                kMinParagraphSpacing, kMaxParagraphSpacing);
    result.font_color = colour_text(input);
    return result;
}

// Returns what is now active, which can differ from the argument: a font size of 50 comes back as
// 36.
QuestionTypographySettings apply_question_typography_settings(const QuestionTypographySettings& settings)
{
    active_settings() = normalize_question_typography_settings(as_raw(settings));
    return active_settings();
}

QuestionTypographySettings get_question_typography_settings()
{
    return active_settings();
}

std::string question_text_color(const std::string& default_color)
{
    const auto& configured = active_settings().font_color;
    return configured.empty() ? default_color : configured;
}

// Starts from the role's font and replaces the family only when one is set. The size is the
// configured one for each role, so roles differ in their other traits alone.
FontSpec question_font_for(const std::string& role)
{
    FontSpec font = font_for(role);
    const auto& settings = active_settings();
    if (!settings.font_family.empty()) {
        font.family = settings.font_family;
    }
    // Negative sizes mean pixels in a FontSpec; a positive number would be taken as points.
    font.size = -settings.font_size_px;
    return font;
}

TextSpacing question_text_spacing(const std::string& role)
{
    const auto& settings = active_settings();
    const int line_height = text_role(role).line_height_px;
    // The gap between lines is what the role's line height leaves over: height 30 with size 20
    // gives 10. A font larger than the line height gives 0, never a negative gap.
    return {0, std::max(0, line_height - settings.font_size_px), settings.paragraph_spacing_px};
}

} // namespace zedo::shell
