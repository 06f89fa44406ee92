#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zedo::base {
class Value;
}

namespace zedo::ui_kit {

/// A font description: the family, the size as a negative number of pixels (-17 is 17 px) and the weight name
/// ("bold" or "normal").
struct FontSpec {
    std::string family;
    int size = 0;
    std::string weight;

    bool operator==(const FontSpec&) const = default;
};

/// A named text role. Only size and weight reach a FontSpec; the line height feeds the question spacing.
struct TextRole {
    int size_px = 0;
    int weight = 400;
    int line_height_px = 0;
    std::string color = "text_primary";
    bool tabular_numbers = false;
};

/// The user's question text preferences (the content of system_settings.json).
struct QuestionTypographySettings {
    std::string font_family;
    int font_size_px = 17;
    int paragraph_spacing_px = 7;
    std::string font_color;

    bool operator==(const QuestionTypographySettings&) const = default;
};

/// The three spacing options of a text widget for question content.
struct TextSpacing {
    int spacing1 = 0;
    int spacing2 = 0;
    int spacing3 = 0;

    bool operator==(const TextSpacing&) const = default;
};

/// The 35 text roles.
const std::map<std::string, TextRole>& TYPOGRAPHY();

/// The record of a role; throws base::KeyError for an unknown role.
const TextRole& text_role(const std::string& role);

/// The eight families the settings window offers, in order.
const std::vector<std::string>& QUESTION_FONT_CHOICES();

/// Requested exam-canvas point size -> text role.
const std::map<int, std::string>& EXAM_CANVAS_SIZE_ROLES();

/// The defaults of the question text preferences.
const QuestionTypographySettings& QUESTION_TYPOGRAPHY_DEFAULTS();

/// "Windows", "Darwin" or "default" for the running system.
std::string running_platform_key();

/// The family stack for a platform key ("Windows", "Darwin", anything else means "default").
const std::vector<std::string>& font_stack(const std::string& platform, bool monospace);

/// Chooses the first family of the platform's stack that is installed (compared without case, returned as the
/// installed list spells it); the stack's first entry without a list; "Courier New" or "Arial" when none matches.
std::string resolve_font_family(const std::optional<std::string>& platform = std::nullopt,
                                const std::optional<std::vector<std::string>>& available = std::nullopt,
                                bool monospace = false);

/// Resolves both active families from the installed families (absent when they cannot be listed) and returns the
/// proportional family. The toolkit side (ui/typography_fonts.h) passes the installed list.
std::string configure_typography_with(const std::optional<std::vector<std::string>>& available);

/// The active proportional and monospace families; empty until typography is configured.
std::string active_font_family(bool monospace);

/// Forgets the configured families (used by tests to get back to the unconfigured state).
void reset_typography_configuration();

/// "bold" for 600 or more, else "normal".
std::string font_weight_name(int weight);

/// The FontSpec of a role with the active family; throws base::KeyError for an unknown role.
FontSpec font_for(const std::string& role);

/// The role's FontSpec with its pixel size scaled, rounded half to even and raised to at least minimum_px.
FontSpec scaled_font(const std::string& role, double scale = 1.0, int minimum_px = 8);

/// The FontSpec for a fixed exam canvas that asks for a point size: the nearest size role, scaled.
FontSpec exam_canvas_font(double size, double scale = 1.0, const std::string& weight = "normal",
                          bool monospace = false);

/// A complete, valid settings record from any stored input (a map as read from system_settings.json; anything
/// else counts as an empty map); never fails.
QuestionTypographySettings normalize_question_typography_settings(const base::Value& settings);

/// The settings as the map of their four fields.
base::Value question_typography_to_value(const QuestionTypographySettings& settings);

/// Normalises the settings, makes them the active settings and returns a copy.
QuestionTypographySettings apply_question_typography_settings(const QuestionTypographySettings& settings);

/// A copy of the active settings.
QuestionTypographySettings get_question_typography_settings();

/// The configured question colour, or the given default when none is configured.
std::string question_text_color(const std::string& default_color);

/// The FontSpec for question content: the configured family (else the role's), the configured size, the role's
/// weight.
FontSpec question_font_for(const std::string& role = "question_body");

/// Question text spacing: 0 above lines, line height minus the configured size between wrapped lines (at least
/// 0), the configured paragraph spacing after paragraphs.
TextSpacing question_text_spacing(const std::string& role = "question_body");

} // namespace zedo::ui_kit
