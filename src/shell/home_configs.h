#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The built-in home configurations (`SubjectHomeConfig` maps: `qr_image`, `carousel_images`, `feature_groups`)
// and the rules that settle each subject's feature groups and buttons.
namespace zedo::shell {

using base::Value;

/// The group title whose buttons every subject's home ends with.
inline constexpr const char* OTHER_FEATURES_TITLE = "其它功能";
/// The button that opens the system settings.
inline constexpr const char* SYSTEM_SETTINGS_BUTTON = "系统设置";

/// The table `HOME_CONFIGS` keyed by home key, built over the Python home block of a catalogue (its QR image
/// and carousel images serve the homes without images of their own; `python_level2` is the block itself).
Value build_home_configs(const Value& python_home);

/// Fixes `HOME_CONFIGS` for the run from the catalogue loaded at start (its `python_home`). Until then the table
/// is built over the built-in catalogue's Python home.
void install_home_configs(const Value& start_catalog);

/// A copy of the process-wide `HOME_CONFIGS`.
Value home_configs();

/// The section titles of a subject's built-in mock-exam template, in template order (empty for a subject
/// without one).
std::vector<std::string> full_bank_titles(std::string_view subject_code);

/// The effective home configuration of a subject over the given table: its home key's entry (the
/// `unavailable` one when the key is missing), normalised by `_home_config_with_system_settings`, the
/// full-bank groups given the template's section titles, and for subject 66 "继续考试" in the mock-exam group.
Value home_config_for_subject(std::string_view subject_code, const Value& configs);
/// `home_config_for_subject` over the process-wide table.
Value home_config_for_subject(std::string_view subject_code);

/// A normalised deep copy of a configuration (null counts as the `unavailable` entry): the first "其它功能"
/// group loses the bank-version, search and window-size buttons and gains "系统设置"; without such a group one
/// holding only "系统设置" is appended.
Value _home_config_with_system_settings(const Value& config);

/// The mock-exam action of a button caption: "随机选题" random, "指定选题" custom, "继续考试" resume.
std::optional<std::string> resolve_wps_mock_action(std::string_view action);

} // namespace zedo::shell
