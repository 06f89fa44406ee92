#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

// Navigation within one office chapter section (WPS or MS): previous, next and random stay inside the active
// category, which remembers its own position; search and jump-by-id work across all categories.
namespace zedo::subjects {

using base::Value;

/// A category index or record position outside its range.
class ChapterIndexError : public base::Error {
public:
    using Error::Error;
};

/// A category chosen by something that is neither a name nor an index.
class ChapterTypeError : public base::Error {
public:
    using Error::Error;
};

/// A uniform random integer below the bound.
using ChapterRandom = std::function<std::size_t(std::size_t bound)>;

class WpsChapterNavigation {
public:
    /// The section's records in section order. Throws ValueError when they are empty, when an id repeats, a
    /// category is missing or starts again after another, or a category index is not its position from 1.
    explicit WpsChapterNavigation(Value records, ChapterRandom random = {});

    std::int64_t local_index() const { return m_local_index; }
    /// Stores the index for the active category too; not range-checked (`current_record` then fails).
    void set_local_index(std::int64_t index);

    /// (name, count) per category in order.
    std::vector<std::pair<std::string, std::size_t>> category_counts() const;
    /// "{name} ({count})" per category.
    std::vector<std::string> category_labels() const;
    const std::string& active_category() const { return m_categories[m_active]; }
    /// A new list of the active category's records.
    Value active_records() const;
    /// The active category's record at `local_index`; ChapterIndexError when the index is out of range.
    const Value& current_record() const;

    /// Makes a category active by name (KeyError when unknown) or by index (an int; ChapterIndexError when out of
    /// range); anything else throws ChapterTypeError. Returns the current record there.
    const Value& select_category(const Value& category);
    /// Moves within the active category; false at its first / last record.
    bool previous();
    bool next();
    /// The record at a uniformly drawn index of the active category, which becomes the position.
    const Value& random();
    /// The records of all categories, in section order, whose id, prompt, category and topic contain every
    /// white-space separated token of `keyword`, compared case-folded. No tokens find nothing.
    Value search(const Value& keyword) const;
    /// Makes the record's category active and the record current; KeyError for an unknown id.
    const Value& select_record(const std::string& record_id);

private:
    void activate(std::size_t category);
    const std::vector<Value>& active_list() const;

    std::vector<Value> m_all_records;
    std::vector<std::string> m_categories;
    std::map<std::string, std::vector<Value>> m_by_category;
    std::map<std::string, std::pair<std::string, std::size_t>> m_locations;
    std::map<std::string, std::int64_t> m_remembered;
    std::size_t m_active = 0;
    std::int64_t m_local_index = 0;
    ChapterRandom m_random;
};

} // namespace zedo::subjects
