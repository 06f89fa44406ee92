/*
 * Keeps a cursor over a fixed set of records grouped by category. The constructor validates the
 * records once and fills a flat list for searching, a list per category for stepping and an id map
 * for jumping; later calls only read these. The cursor is the active category plus a local index,
 * and a remembered index per category is kept in step with it, so returning to a category resumes
 * where it was left. Record references handed out point into the stored lists, so they must not
 * outlive the object.
 */
#include "subjects/office_chapters/navigation.h"

#include <algorithm>
#include <random>
#include <set>

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::subjects {

using base::ValueError;

namespace {

// The engine sits behind a shared pointer so that the lambda can advance it from a const call and
// copies of the function continue one sequence. The bound must be at least 1, since 0 - 1 would
// wrap to the largest size; no category list is empty, so random() meets this.
ChapterRandom platform_random() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(*engine); };
}

} // namespace

WpsChapterNavigation::WpsChapterNavigation(Value records, ChapterRandom random)
    : m_random(random ? std::move(random) : platform_random()) {
    if (!records.is_sequence() || records.items().empty()) {
        throw ValueError("WPS chapter navigation requires at least one record");
    }
    std::set<std::string> left;
    for (const auto& record : records.items()) {
        const std::string id = text_member(record, "id");
        if (id.empty() || m_locations.count(id) != 0) {
            throw ValueError("WPS chapter question ids must be unique");
        }
        const std::string category = text_member(record, "category");
        if (category.empty()) {
            throw ValueError("WPS chapter category is required");
        }
        // A change of name starts a new category, and `left` holds each name already started. For
        // the order A, A, B, A the fourth record differs from B, but inserting A fails, so it
        // throws.
        if (m_categories.empty() || m_categories.back() != category) {
            if (!left.insert(category).second) {
                throw ValueError("WPS chapter categories must be contiguous");
            }
            m_categories.push_back(category);
            // Starts the category at its first record and creates the entry that activate later
            // reads.
            m_remembered[category] = 0;
        }
        std::vector<Value>& members = m_by_category[category];
        const Value* index = record.get("category_index");
        // The stored index counts from 1 while positions count from 0: with two members already
        // present, the next record must carry 3.
        if (index == nullptr || !index->is_int() || index->small_int() != static_cast<std::int64_t>(members.size() + 1)) {
            throw ValueError("WPS chapter category indices must be consecutive");
        }
        // Must come before the push_back, while the size still equals the zero-based position of
        // this record.
        m_locations[id] = {category, members.size()};
        members.push_back(record);
        m_all_records.push_back(record);
    }
}

const std::vector<Value>& WpsChapterNavigation::active_list() const {
    return m_by_category.at(m_categories[m_active]);
}

// Writes the cursor and its remembered copy together, so changing category needs no separate
// saving step.
void WpsChapterNavigation::set_local_index(std::int64_t index) {
    m_local_index = index;
    m_remembered[m_categories[m_active]] = index;
}

// Walks m_categories rather than the map, whose order is alphabetical and not that of the section.
std::vector<std::pair<std::string, std::size_t>> WpsChapterNavigation::category_counts() const {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const auto& name : m_categories) {
        counts.emplace_back(name, m_by_category.at(name).size());
    }
    return counts;
}

std::vector<std::string> WpsChapterNavigation::category_labels() const {
    std::vector<std::string> labels;
    for (const auto& [name, count] : category_counts()) {
        labels.push_back(name + " (" + std::to_string(count) + ")");
    }
    return labels;
}

Value WpsChapterNavigation::active_records() const {
    return Value::list(active_list());
}

const Value& WpsChapterNavigation::current_record() const {
    const std::vector<Value>& records = active_list();
    // set_local_index accepts any number, so the range is enforced here. The negative test comes
    // first because the cast would turn -1 into a huge position.
    if (m_local_index < 0 || static_cast<std::size_t>(m_local_index) >= records.size()) {
        throw ChapterIndexError("list index out of range");
    }
    return records[static_cast<std::size_t>(m_local_index)];
}

// The category being left needs no saving, since its index was remembered when it was set. The
// caller must pass a valid position.
void WpsChapterNavigation::activate(std::size_t category) {
    m_active = category;
    m_local_index = m_remembered[m_categories[category]];
}

const Value& WpsChapterNavigation::select_category(const Value& category) {
    if (category.is_int()) {
        // An empty result from small_int is reported as out of range, like a negative index.
        const std::optional<std::int64_t> index = category.small_int();
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= m_categories.size()) {
            throw ChapterIndexError("WPS chapter category index is out of range");
        }
        activate(static_cast<std::size_t>(*index));
    } else if (category.is_text()) {
        const auto found = std::find(m_categories.begin(), m_categories.end(), category.as_text());
        if (found == m_categories.end()) {
            throw base::KeyError(category.as_text());
        }
        activate(static_cast<std::size_t>(found - m_categories.begin()));
    } else {
        throw ChapterTypeError("WPS chapter category must be a name or index");
    }
    // If the remembered index is out of range this throws, with the category already switched.
    return current_record();
}

bool WpsChapterNavigation::previous() {
    if (m_local_index <= 0) {
        return false;
    }
    set_local_index(m_local_index - 1);
    return true;
}

bool WpsChapterNavigation::next() {
    // With three records and local index 2, 2 + 1 >= 3 stops the move. The size is cast to signed
    // so that a negative index compares correctly.
    if (m_local_index + 1 >= static_cast<std::int64_t>(active_list().size())) {
        return false;
    }
    set_local_index(m_local_index + 1);
    return true;
}

const Value& WpsChapterNavigation::random() {
    // The draw may land on the record that is already current. A supplied generator must stay
    // below the bound, or the stored index makes current_record throw.
    set_local_index(static_cast<std::int64_t>(m_random(active_list().size())));
    return current_record();
}

Value WpsChapterNavigation::search(const Value& keyword) const {
    std::vector<std::string> tokens;
    // A keyword that is not text counts as empty and so finds nothing.
    for (const auto& token : base::split_whitespace(keyword.is_text() ? keyword.as_text() : std::string())) {
        tokens.push_back(base::casefold(token));
    }
    Value matches = Value::list();
    if (tokens.empty()) {
        return matches;
    }
    for (const auto& record : m_all_records) {
        // The spaces between fields keep a token from matching across two of them, as tokens
        // contain no white space. Different tokens may match in different fields: "sum table"
        // finds a record with SUM in its prompt and Table in its topic.
        const std::string haystack = base::casefold(text_of(record.get("internal_id")) + " " +
                                                    text_member(record, "prompt") + " " +
                                                    text_member(record, "category") + " " + text_member(record, "topic"));
        if (std::all_of(tokens.begin(), tokens.end(),
                        [&](const std::string& token) { return haystack.find(token) != std::string::npos; })) {
            matches.append(record);
        }
    }
    return matches;
}

const Value& WpsChapterNavigation::select_record(const std::string& record_id) {
    const auto found = m_locations.find(record_id);
    if (found == m_locations.end()) {
        throw base::KeyError(record_id);
    }
    const auto category = std::find(m_categories.begin(), m_categories.end(), found->second.first);
    // The category must be switched before the index is set, because set_local_index remembers the
    // index under whichever category is active. The find above succeeds because m_locations holds
    // only names taken into m_categories.
    m_active = static_cast<std::size_t>(category - m_categories.begin());
    set_local_index(static_cast<std::int64_t>(found->second.second));
    return current_record();
}

} // namespace zedo::subjects
