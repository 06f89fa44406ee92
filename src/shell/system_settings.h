#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "ui_kit/ui_typography.h"

namespace zedo::shell {

/// The name of the settings file.
inline constexpr std::string_view SYSTEM_SETTINGS_FILE_NAME = "system_settings.json";
/// A settings file longer than this is not one the application wrote; it reads as the defaults.
inline constexpr std::size_t kMaxSystemSettingsBytes = 64u << 10;

/// Where the question display settings live: `KarvoZEDO/system_settings.json` under `LOCALAPPDATA`, else
/// `APPDATA`, else the per-user stand-in for the temporary folder (never a folder other users can write).
/// Creates nothing except that stand-in folder.
std::filesystem::path system_settings_path(const platform::EnvLookup& env = platform::process_env);

/// Reads the settings file (`system_settings_path()` when no path is given) and gives the normalised settings.
/// A missing, unreadable, oversized or malformed file, or one that is not a JSON object, gives the defaults;
/// the file is never rewritten here.
ui_kit::QuestionTypographySettings
load_system_settings(const std::optional<std::filesystem::path>& path = std::nullopt);

/// Normalises the settings and writes them as the whole file (two-space indentation, non-ASCII kept, the
/// members in their record order), creating the folder when missing. The new text goes to a temporary file
/// beside the target that then replaces it in one step, so a failed save leaves the previous file intact.
/// Gives the settings that were written; throws base::FileSystemError when the file cannot be written.
ui_kit::QuestionTypographySettings save_system_settings(const ui_kit::QuestionTypographySettings& settings,
                                                const std::optional<std::filesystem::path>& path = std::nullopt);

/// The first entries of the settings form: the automatic font and the automatic colour.
inline constexpr std::string_view AUTO_FONT_LABEL = "自动（跟随系统）";
inline constexpr std::string_view AUTO_COLOR_LABEL = "原有配色";
/// The refusal of a colour text that is not "#RRGGBB".
inline constexpr std::string_view INVALID_COLOR_MESSAGE = "请输入 #RRGGBB 格式的颜色值，或点击“选择颜色”。";

/// The font choices of the settings form: the automatic entry, the preferred families, then the installed
/// families sorted without regard to case; every family once, empty names skipped.
std::vector<std::string> settings_font_choices(const std::vector<std::string>& installed);

/// The settings a form holds: the font text (trimmed; the automatic entry means empty), the colour text
/// (trimmed; the automatic entry means empty; anything else must be "#" and six hexadecimal digits, else
/// base::ValueError with INVALID_COLOR_MESSAGE), the size and the spacing; the result is normalised.
ui_kit::QuestionTypographySettings read_settings_form(const std::string& font_text, const std::string& colour_text,
                                              int font_size_px, int paragraph_spacing_px);

/// Line and paragraph spacing of the role `answer` under the question typography as it was when last
/// recomputed (the question lists of the pickers and the search use it).
const ui_kit::TextSpacing& QUESTION_PREVIEW_TEXT_SPACING();
/// Recomputes QUESTION_PREVIEW_TEXT_SPACING from the current question typography (at start and after a save).
void recompute_question_preview_text_spacing();

} // namespace zedo::shell
