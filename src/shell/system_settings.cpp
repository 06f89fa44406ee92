/*
 * Keeps the question display settings in a JSON file and supplies the settings form with its font
 * list and its reading of the entered texts. Settings read from disk, taken from the form or about
 * to be saved pass through the same normaliser. The preview spacing is shared state, computed on
 * first use and held until it is recomputed. Saving does not refresh it, so the caller must do so
 * once the new typography is in force.
 */
#include "shell/system_settings.h"

#include <algorithm>
#include <set>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/value.h"
#include "platform/data_folders.h"
#include "services/small_file.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {

std::filesystem::path system_settings_path(const platform::EnvLookup& env)
{
    std::filesystem::path folder;
    if (auto local = platform::non_blank_env(env, "LOCALAPPDATA")) {
        folder = base::utf8_path(*local);
    } else if (auto roaming = platform::non_blank_env(env, "APPDATA")) {
        folder = base::utf8_path(*roaming);
    } else {
        folder = platform::private_temp_fallback(env);
    }
    return folder / base::utf8_path(platform::kAppFolderName) / base::utf8_path(SYSTEM_SETTINGS_FILE_NAME);
}

ui_kit::QuestionTypographySettings load_system_settings(const std::optional<std::filesystem::path>& path)
{
    // The path lookup is inside the block too, so a library error while finding the folder also
    // ends in the defaults. Exceptions outside `base::Error` still reach the caller.
    try {
        const std::filesystem::path target = path ? *path : system_settings_path();
        const auto text = services::read_small_file(target, kMaxSystemSettingsBytes);
        // The limit is inclusive: 65536 bytes are parsed, 65537 give the defaults.
        if (!text || text->size() > kMaxSystemSettingsBytes) {
            return ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS();
        }
        return ui_kit::normalize_question_typography_settings(base::json::parse(*text));
    } catch (const base::Error&) {
        // Whatever went wrong with the file, the program starts with the defaults.
        return ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS();
    }
}

ui_kit::QuestionTypographySettings save_system_settings(const ui_kit::QuestionTypographySettings& settings,
                                                const std::optional<std::filesystem::path>& path)
{
    // The normaliser takes a JSON value, hence the detour through one. The file and the returned
    // settings both come from this result, so callers should go on with the returned settings, not
    // with the ones they passed in.
    const ui_kit::QuestionTypographySettings normalised =
        ui_kit::normalize_question_typography_settings(question_typography_to_value(settings));
    const std::filesystem::path target = path ? *path : system_settings_path();
    base::atomic_write_text(target,
                            base::json::dumps_indented(ui_kit::question_typography_to_value(normalised), false));
    return normalised;
}

std::vector<std::string> settings_font_choices(const std::vector<std::string>& installed)
{
    std::vector<std::string> sorted = installed;
    // Names that differ only in case compare equal here, and the stable sort keeps them in their
    // incoming order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return base::casefold(a) < base::casefold(b);
    });
    std::vector<std::string> choices{std::string(AUTO_FONT_LABEL)};
    // Starting with the automatic label keeps a family of that same name from appearing twice. The
    // comparison is exact, so "Arial" and "arial" are both listed.
    std::set<std::string> seen{choices.front()};
    auto add = [&](const std::string& family) {
        if (!family.empty() && seen.insert(family).second) {
            choices.push_back(family);
        }
    };
    // Preferred families go first and are listed even when not installed. With "B" preferred and
    // "c", "B", "a" installed, the result is the automatic entry, "B", "a", "c".
    for (const std::string& family : ui_kit::QUESTION_FONT_CHOICES()) {
        add(family);
    }
    for (const std::string& family : sorted) {
        add(family);
    }
    return choices;
}

ui_kit::QuestionTypographySettings read_settings_form(const std::string& font_text, const std::string& colour_text,
                                              int font_size_px, int paragraph_spacing_px)
{
    // Trimming precedes the comparison, so the automatic label is recognised even with spaces
    // around it.
    std::string family = base::strip(font_text);
    if (family == AUTO_FONT_LABEL) {
        family.clear();
    }
    std::string colour = base::strip(colour_text);
    if (colour == AUTO_COLOR_LABEL) {
        colour.clear();
    }
    // The colour is tested before normalising so that a bad entry reaches the user as an error.
    // The two numbers have no such test and are left to the normaliser.
    if (!colour.empty() && !ui_kit::hex_colour_channels(colour)) {
        throw base::ValueError(std::string(INVALID_COLOR_MESSAGE));
    }
    return ui_kit::normalize_question_typography_settings(base::Value(base::Map{
        {"font_family", family},
        {"font_size_px", font_size_px},
        {"paragraph_spacing_px", paragraph_spacing_px},
        {"font_color", colour},
    }));
}

namespace {

// The local static is filled on the first call, not at program start, so it uses the typography in
// force at that moment.
ui_kit::TextSpacing& preview_spacing()
{
    static ui_kit::TextSpacing spacing = ui_kit::question_text_spacing("answer");
    return spacing;
}

} // namespace

const ui_kit::TextSpacing& QUESTION_PREVIEW_TEXT_SPACING()
{
    return preview_spacing();
}

void recompute_question_preview_text_spacing()
{
    // The value is assigned in place, so references handed out earlier show the new spacing.
    preview_spacing() = ui_kit::question_text_spacing("answer");
}

} // namespace zedo::shell
