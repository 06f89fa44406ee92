#pragma once

#include <filesystem>
#include <string_view>

#include "base/value.h"

namespace zedo::shell {

/// Checks every asset reference of loaded resources against the subject's ownership: for subject 66 its home
/// block, choice, operation and chapter banks; for the others the choice bank (older subject-65 content may keep
/// its public choice images in the subject-66 folder of its own root) and then the operation and chapter banks.
/// Raises ValueError with the ownership, canonical-path or legacy-65 message.
void check_subject_references(std::string_view subject_code, const std::filesystem::path& root,
                              const base::Value& resources);

/// Refuses links in what a package's resources reference: every asset path the loaded banks and catalogue name
/// (and, for subject 66, the folders it owns, whose scoring files are found by name) is followed from the root
/// component by component, and a referenced folder is walked to its last file, so that no file or folder a
/// subject relies on reaches outside the content root through a link. Raises ValueError "subject package asset
/// is a link: <path>".
void check_subject_asset_links(std::string_view subject_code, const std::filesystem::path& root,
                               const base::Value& resources);

} // namespace zedo::shell
