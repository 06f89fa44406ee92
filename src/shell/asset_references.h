#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::shell {

/// The asset paths that a content structure references: resource fields (question images, folders, option and
/// carousel images and the like), image entries of `type` "image", path-like `icon` values and bare texts
/// starting with "assets/" outside the text fields. Every path found must be a canonical relative path; a
/// resource field holding anything but text, lists or maps is refused. Raises ValueError.
std::vector<std::string> subject_asset_references(const base::Value& value);

/// Checks that `relative` is a canonical POSIX relative path (no backslash, not absolute, no drive, no empty,
/// "." or ".." component). Raises ValueError with the content-path messages.
void require_canonical_content_path(const std::string& relative);

} // namespace zedo::shell
