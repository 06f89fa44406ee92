#pragma once

#include <QPixmap>
#include <optional>
#include <vector>

#include "base/value.h"
#include "ui_kit/prompt_segments.h"

class QTextDocument;

namespace zedo::ui_kit {

/// The largest number of pictures the preview cache holds before it is emptied.
inline constexpr std::size_t PREVIEW_CACHE_LIMIT = 128;

/// The picture a path names (relative to asset_root()), reduced with Lanczos resampling to fit the bounds and
/// never enlarged, or nothing when the path is empty, the file is missing or it cannot be decoded. The result is
/// cached by path, bounds, modification time and size, so the same call returns the same picture (an equal
/// cacheKey); a cache holding more than 128 pictures is emptied before the next one is stored.
std::optional<QPixmap> load_preview_photo(const base::Value& path, int max_width, int max_height);

/// The number of pictures in the preview cache (for tests and diagnostics).
std::size_t preview_cache_size();

/// Replaces the document's content by the segments in order: texts appended as they are, pictures loaded with
/// the bounds (max_width, at least 120) × 2400 and embedded vertically centred on their line with 4 px of
/// horizontal and 8 px of vertical padding. Missing pictures and unknown segment types are skipped. Returns the
/// embedded pictures.
std::vector<QPixmap> render_prompt_segments(QTextDocument& document, const std::vector<PromptSegment>& segments,
                                            int max_width);

/// The line height in pixels of the document's default font, at least 1.
int text_widget_line_pixels(const QTextDocument& document);

} // namespace zedo::ui_kit
