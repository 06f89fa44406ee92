#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The look of an exam window: a randomly drawn paper imitates the official exam room with fixed, measured
// colours (independent of the product's design tokens) and its screenshots; a paper put together from chosen
// sets keeps the application's own look.
namespace zedo::mock_exam {

using base::Value;

/// The name of the exam-room look; the other visual profile is "default".
inline constexpr const char* REFERENCE_RANDOM_PROFILE = "reference_random";

/// The fixed exam-room look: its colours, its profile name and the whitelist of its screenshots. There is
/// exactly one, built on first use and never changed.
struct ReferenceRandomTheme {
    std::map<std::string, std::string> colors; ///< key -> "#RRGGBB"
    std::string profile;                       ///< "reference_random"
    std::vector<std::string> assets;           ///< the 28 screenshot names, without ".png"
};

/// The one theme instance.
const ReferenceRandomTheme& reference_random_theme();

/// The theme when `paper` is a map whose `strategy` is "random", else null.
const ReferenceRandomTheme* reference_theme_for_paper(const Value& paper);
/// "reference_random" when the paper gets the theme, else "default".
std::string visual_profile_for_paper(const Value& paper);
/// The theme of an exam window from the shared configuration: a stored paper (`_mock_exam_paper`, else
/// `_mock_exam_prebuilt_paper`, even an empty map) decides; without one, `_mock_exam_visual_profile`.
const ReferenceRandomTheme* exam_theme_for_config(const Value& config);

/// One exam-room colour by key, for surfaces shown without a paper; base::KeyError for an unknown key.
const std::string& reference_visual_color(const std::string& name);
/// A colour of the theme; base::ValueError without the reference theme, base::KeyError for "profile", "assets"
/// and unknown keys.
const std::string& reference_color(const ReferenceRandomTheme* theme, const std::string& key);
/// The folder of the exam-room screenshots: assets/mock_exam under the content root (the application's
/// resource folder when none is given).
std::filesystem::path reference_asset_folder(const std::optional<std::filesystem::path>& content_root = {});
/// True when a picture of that folder is reached through a link inside its content root: the file itself, the
/// "mock_exam" folder or the "assets" folder above it. Such a picture is none: it is not the content root's.
bool reference_asset_is_linked(const std::filesystem::path& file);
/// The absolute path of a whitelisted screenshot; base::ValueError without the reference theme or for a name
/// outside the whitelist.
std::filesystem::path reference_asset(const ReferenceRandomTheme* theme, const std::string& name,
                                      const std::optional<std::filesystem::path>& content_root = {});

} // namespace zedo::mock_exam
