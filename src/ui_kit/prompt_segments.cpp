/*
 * Turns prompt data into segments, finds the picture file a segment names, and computes prompt
 * heights, scaled picture sizes and preview keys. A segment carries its path as the raw value, and
 * resolve_asset_path later turns such a value into a file path that preview_key_for can examine.
 * The only shared state is the default content root: set_asset_root has to run before the
 * one-argument resolve_asset_path, or relative paths start at the current folder.
 */
#include "ui_kit/prompt_segments.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/file_times.h"
#include "ui_kit/score_presentation.h"

namespace zedo::ui_kit {

namespace fs = std::filesystem;

std::vector<PromptSegment> prompt_segments_from_value(const base::Value& segments)
{
    std::vector<PromptSegment> out;
    if (!segments.is_sequence()) {
        return out;
    }
    for (const auto& entry : segments.items()) {
        if (!entry.is_map()) {
            continue;
        }
        // A missing or wrongly typed member leaves its field empty, and the segment is still
        // added, so the output keeps the order and number of the map entries.
        PromptSegment segment;
        const auto& map = entry.as_map();
        if (const auto* type = map.find("type"); type && type->is_text()) {
            segment.type = type->as_text();
        }
        if (const auto* text = map.find("text"); text && text->is_text()) {
            segment.text = text->as_text();
        }
        if (const auto* path = map.find("path")) {
            segment.path = *path;
        }
        out.push_back(std::move(segment));
    }
    return out;
}

std::optional<fs::path> resolve_asset_path(const base::Value& path, const fs::path& content_root)
{
    std::string text;
    if (path.is_text()) {
        text = base::strip(path.as_text());
    } else if (path.is_number()) {
        // A numeric name such as 12 becomes the text "12", so a file named by digits alone can be
        // given without quotes.
        text = base::json::dumps_canonical(path);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const fs::path candidate = fs::u8path(text);
    // The absolute, normalised root and file serve the link check only. The returned path is built
    // from the arguments as given, so a relative content root yields a relative result.
    const fs::path root = fs::absolute(content_root).lexically_normal();
    const fs::path file = candidate.is_absolute() ? candidate.lexically_normal() : root / candidate;
    // A picture reached through a link inside the content root is none: it is not the root's.
    if (base::_is_lexically_within(root, file) && base::first_link_below(root, file.lexically_relative(root))) {
        return std::nullopt;
    }
    return candidate.is_absolute() ? candidate : content_root / candidate;
}

namespace {

fs::path& stored_asset_root()
{
    // Created on first use, so it is ready even for a caller that runs during static
    // initialisation. Access is not locked: set the root before other threads read it.
    static fs::path root = ".";
    return root;
}

} // namespace

void set_asset_root(const fs::path& content_root)
{
    stored_asset_root() = content_root;
}

const fs::path& asset_root()
{
    return stored_asset_root();
}

std::optional<fs::path> resolve_asset_path(const base::Value& path)
{
    return resolve_asset_path(path, asset_root());
}

int question_prompt_line_reserve(const std::string& subject_code, const std::string& section_code)
{
    // The section code is compared exactly, whereas blanks around the subject code are ignored.
    const bool office_section =
        section_code == "ms_word" || section_code == "ms_spreadsheet" || section_code == "ms_presentation";
    return base::strip(subject_code) == "15" && office_section ? 4 : 1;
}

int question_prompt_height(int display_lines, const base::Value& kind_config, int line_reserve)
{
    int maximum = 0;
    if (kind_config.is_map()) {
        const auto& map = kind_config.as_map();
        if (const auto units = value_rational(map.find("prompt_max_lines")); units && *units != 0) {
            // The fraction is cut off, so a setting of 0.5 becomes 0 and falls through to the
            // default below.
            maximum = static_cast<int>(units->get_d());
        }
        if (maximum == 0) {
            const auto* asset_dir = map.find("asset_dir");
            maximum =
                asset_dir && asset_dir->is_text() && asset_dir->as_text() == "comprehensive_application" ? 120 : 18;
        }
    } else {
        maximum = 18;
    }
    // With 30 display lines and a reserve of 4, 34 lines are wanted: a maximum of 18 gives 18, one
    // of 120 gives 34. Two lines with a reserve of 1 want 3 and get 5, as the lower bound is
    // applied last.
    const int wanted = display_lines + std::max(line_reserve, 1);
    return std::max(std::min(wanted, maximum), 5);
}

std::optional<PreviewKey> preview_key_for(const fs::path& file, int max_width, int max_height)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    // The file can vanish after the check above, so the size is read through the error code too
    // and a failure gives no key instead of an exception.
    const auto size = fs::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    // Full precision: a picture replaced within the same second by one of the same size gets a new key.
    const std::optional<std::int64_t> nanoseconds = platform::modified_time_ns(file);
    if (!nanoseconds) {
        return std::nullopt;
    }
    return PreviewKey{base::path_utf8(file), max_width, max_height, static_cast<long long>(*nanoseconds),
                      static_cast<long long>(size)};
}

std::pair<int, int> fit_within(int width, int height, int max_width, int max_height)
{
    if (width <= max_width && height <= max_height) {
        return {std::max(width, 1), std::max(height, 1)};
    }
    // The tighter side decides: 800 by 600 into 400 by 400 gives ratios 0.5 and 0.67, so 0.5 is
    // used and the result is 400 by 300.
    const double ratio = std::min(static_cast<double>(max_width) / width, static_cast<double>(max_height) / height);
    // Like a thumbnail: the scaled side is rounded, never 0.
    return {std::max(1, static_cast<int>(std::lround(width * ratio))),
            std::max(1, static_cast<int>(std::lround(height * ratio)))};
}

} // namespace zedo::ui_kit
