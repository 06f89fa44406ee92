#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::ui_kit {

/// One piece of a prompt: a text, or a picture named by a path relative to the content root.
struct PromptSegment {
    std::string type; ///< "text" or "image"; other types are skipped by the renderers.
    std::string text;
    base::Value path;
};

/// The segments of a list of maps with `type` and `text` or `path`; entries that are not maps are skipped.
std::vector<PromptSegment> prompt_segments_from_value(const base::Value& segments);

/// The file a picture path names: the value as text with blanks trimmed, a relative path taken under the content
/// root, an absolute one kept. Empty, blank or absent values (and non-texts other than numbers) give nothing,
/// and so does a path inside the content root on whose way below the root a link stands. Existence is not
/// checked.
std::optional<std::filesystem::path> resolve_asset_path(const base::Value& path,
                                                        const std::filesystem::path& content_root);

/// The content root that relative picture paths are taken under; the current folder until start-up sets it.
void set_asset_root(const std::filesystem::path& content_root);
const std::filesystem::path& asset_root();

/// resolve_asset_path under asset_root().
std::optional<std::filesystem::path> resolve_asset_path(const base::Value& path);

/// Extra prompt lines: 4 for subject "15" with section "ms_word", "ms_spreadsheet" or "ms_presentation", else 1.
int question_prompt_line_reserve(const std::string& subject_code, const std::string& section_code);

/// The prompt height in lines of an operation page: display lines plus the reserve (at least 1), capped at the
/// kind configuration's `prompt_max_lines` (when set and not 0; else 120 for `asset_dir`
/// "comprehensive_application", else 18), and at least 5.
int question_prompt_height(int display_lines, const base::Value& kind_config, int line_reserve = 1);

/// The key of a cached preview: the resolved path, the bounds, the file's modification time and size.
struct PreviewKey {
    std::string path;
    int max_width = 0;
    int max_height = 0;
    long long mtime_ns = 0;
    long long size = 0;

    auto operator<=>(const PreviewKey&) const = default;
};

/// The key for a file, or nothing when the file cannot be examined (missing, unreadable).
std::optional<PreviewKey> preview_key_for(const std::filesystem::path& file, int max_width, int max_height);

/// The size of a picture reduced to fit the bounds, keeping its aspect ratio and never enlarging; each side at
/// least 1.
std::pair<int, int> fit_within(int width, int height, int max_width, int max_height);

} // namespace zedo::ui_kit
