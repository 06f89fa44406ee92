// The question text preferences of ui_typography: normalisation of stored settings and the active record.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/value.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {

namespace {

// Both ends of each range are allowed values; numbers outside are moved to the nearer end, not
// replaced by the default.
constexpr int kMinFontSize = 12;
constexpr int kMaxFontSize = 36;
constexpr int kMinParagraphSpacing = 0;
constexpr int kMaxParagraphSpacing = 30;

// The one active record, shared by the getters and font functions below. It starts with the member
// defaults, so they work before any settings are applied.
QuestionTypographySettings& active_settings()
{
    static QuestionTypographySettings settings;
    return settings;
}

// Converts a stored value to a whole number: fractions are cut toward zero, texts must hold a decimal whole
// number (blanks around it allowed). Bool is not a number here, so a stored true or false takes the default
// like any other odd value.
std::optional<base::Integer> whole_number(const base::Value& value)
{
    try {
        if (value.is_int()) {
            return value.as_int();
        }
        if (value.is_float()) {
            const double real = value.as_float();
            // Infinity and NaN have no whole part, so they count as not convertible.
            return std::isfinite(real) ? std::optional<base::Integer>(base::Integer(std::trunc(real))) : std::nullopt;
        }
        if (value.is_decimal()) {
            return base::Integer(value.as_decimal().to_rational()); // mpz from mpq truncates toward zero
        }
        if (value.is_text()) {
            return base::parse_int(value.as_text());
        }
    } catch (const base::ValueError&) {
        // Not convertible: the caller takes the default.
    }
    return std::nullopt;
}

// Tells unusable input from input out of range: a missing key or a text like "big" gives the
// fallback, while 50 for the font size gives 36. A stored 11.9 is cut to 11 first and then raised
// to 12.
int bounded_whole(const base::Map& input, const char* key, int fallback, int low, int high)
{
    const base::Value* found = input.find(key);
    const auto number = found == nullptr ? std::nullopt : whole_number(*found);
    if (!number) {
        return fallback;
    }
    // Both comparisons run on the big integer, so get_si is reached only for a number between low
    // and high and cannot cut off a huge one.
    if (*number < low) {
        return low;
    }
    return *number > high ? high : static_cast<int>(number->get_si());
}

// The name is not compared with the installed families; a value that is not text becomes empty,
// meaning the role's own family.
std::string family_text(const base::Map& input)
{
    const base::Value* found = input.find("font_family");
    return found != nullptr && found->is_text() ? base::strip(found->as_text()) : std::string();
}

std::string colour_text(const base::Map& input)
{
    const base::Value* found = input.find("font_color");
    if (found == nullptr || !found->is_text()) {
        return {};
    }
    // Upper case gives one stored spelling: " #4f46e5 " becomes "#4F46E5". Names such as "red" and
    // rgba texts fail the channel test and become empty, meaning no override.
    const std::string colour = base::to_upper(base::strip(found->as_text()));
    return hex_colour_channels(colour) ? colour : std::string();
}

} // namespace

QuestionTypographySettings normalize_question_typography_settings(const base::Value& settings)
{
    // The empty map is static because input is a reference and needs something that outlives the
    // conditional expression.
    static const base::Map empty;
    const base::Map& input = settings.is_map() ? settings.as_map() : empty;
    const auto& defaults = QUESTION_TYPOGRAPHY_DEFAULTS();
    QuestionTypographySettings result;
    result.font_family = family_text(input);
    result.font_size_px = bounded_whole(input, "font_size_px", defaults.font_size_px, kMinFontSize, kMaxFontSize);
    result.paragraph_spacing_px = bounded_whole(input, "paragraph_spacing_px", defaults.paragraph_spacing_px,
                                                kMinParagraphSpacing, kMaxParagraphSpacing);
    result.font_color = colour_text(input);
    return result;
}

// These keys must match the ones normalisation reads; a renamed key would silently bring back that
// field's default.
base::Value question_typography_to_value(const QuestionTypographySettings& settings)
{
    return base::Value(base::Map{
        {"font_family", settings.font_family},
        {"font_size_px", settings.font_size_px},
        {"paragraph_spacing_px", settings.paragraph_spacing_px},
        {"font_color", settings.font_color},
    });
}

QuestionTypographySettings apply_question_typography_settings(const QuestionTypographySettings& settings)
{
    // Going through the map form puts typed settings under the same rules as stored ones, so a
    // size of 40 becomes active as 36. Callers should use the returned record, which may differ
    // from their argument.
    active_settings() = normalize_question_typography_settings(question_typography_to_value(settings));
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

// Starts from font_for, so an unknown role still throws and the weight name stays the role's, then
// overrides family and size.
FontSpec question_font_for(const std::string& role)
{
    FontSpec font = font_for(role);
    const auto& settings = active_settings();
    if (!settings.font_family.empty()) {
        font.family = settings.font_family;
    }
    // The role's own pixel size is always replaced, so "reader_body" and "answer" come out equally
    // large here.
    font.size = -settings.font_size_px;
    return font;
}

TextSpacing question_text_spacing(const std::string& role)
{
    const auto& settings = active_settings();
    const int line_height = text_role(role).line_height_px;
    // With the defaults, "question_body" gives 28 - 17 = 11 between wrapped lines and 7 after a
    // paragraph. At 36 px the difference is -8, which the lower limit turns into 0.
    return {0, std::max(0, line_height - settings.font_size_px), settings.paragraph_spacing_px};
}

} // namespace zedo::ui_kit
