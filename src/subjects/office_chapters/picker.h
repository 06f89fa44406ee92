#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/value.h"

// The question picker of an office chapter category: numbers 1..n grouped under their topics, each with its
// answer state and mark flag, plus the summary counts.
namespace zedo::subjects {

using base::Value;

/// One topic with its first and last question number (inclusive).
struct ChapterTopicRange {
    std::string topic;
    std::size_t first = 0;
    std::size_t last = 0;
};

/// The reference topic ranges of a section's category, or null when there are none.
const std::vector<ChapterTopicRange>* reference_topic_ranges(const std::string& section, const std::string& category);

/// The `ChapterPickerModel` of a category: `total`, `correct`, `wrong`, `marked`, `selected_index` and `groups`
/// ({`topic`, `items`}; each item {`number`, `index`, `record`, `state`, `display_state`}). Topics come from the
/// records' `reference_picker` (WPS bank schema 2) or from the reference ranges. `marked_internal_ids` is a list
/// or set of internal ids (null: none marked). Throws ValueError for misaligned input or ranges and
/// ChapterIndexError for a selection out of range.
Value build_chapter_picker_model(const std::string& section_code, const std::string& category, const Value& records,
                                 const Value& states, const Value& marked_internal_ids = Value(),
                                 std::int64_t selected_index = 0);

} // namespace zedo::subjects
