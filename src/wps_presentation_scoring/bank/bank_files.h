#pragma once

// The file side of the presentation bank: relative and asset path rules, declared file lists checked on disk,
// and the closure of the asset tree against what the bank declares.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring::bank {

inline constexpr std::string_view ASSET_PREFIX = "assets/wps_presentation";

/// Files and folders that a bank declares, relative to the asset root with "/".
struct Declared {
    std::set<std::string> files;
    std::set<std::string> folders;
    /// Declares a file and every folder between the asset prefix (excluded) and the file.
    void file(const std::string& path);
    /// Declares a folder and its parents below the asset prefix.
    void folder(const std::string& path);
};

/// The relative-path rule of resource paths; throws ValueError.
void check_relative_path(const base::Value& path);
/// The asset-path rule: `relative` joined under `root`, lexically and with links resolved inside it, with no
/// reparse point from the root down. Returns the joined path; throws ValueError.
std::filesystem::path asset_path(const std::filesystem::path& root, const std::string& relative);

/// Validates one declared file list under `folder` for question `question_id`, declares its files and, with
/// `root`, checks each file on disk. Returns the list's paths.
std::vector<std::string> file_list(const base::Value& folder, const base::Value& entries, const std::string& question_id,
                                   Declared& declared, const std::optional<std::filesystem::path>& root);

/// Every file and folder below the asset prefix must be declared, and every declared one present.
void check_closure(const std::filesystem::path& root, const Declared& declared);

} // namespace zedo::wps_presentation_scoring::bank
