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

} // namespace zedo::shell
