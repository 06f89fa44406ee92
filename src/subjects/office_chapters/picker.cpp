/*
 * Turns a category's records and answer states into the nested value a question picker displays.
 * `build_chapter_picker_model` checks that records and states pair up, then asks
 * `topic_ranges_for` how the questions divide into topics. The ranges are derived from the
 * records' own profiles or taken from the reference table, and in both cases they cover positions
 * 1 to n once and in order. The model relies on this when it indexes both lists by `number - 1`
 * without a bounds check. Nothing is kept between calls, and inconsistent input throws instead of
 * giving a partial model.
 */
#include "subjects/office_chapters/picker.h"

#include <algorithm>

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/office_chapters/navigation.h"

namespace zedo::subjects {

using base::ValueError;

namespace {

// Ranges from the records' own picker profiles: consecutive records of one topic form one range.
std::vector<ChapterTopicRange> ranges_from_records(const std::string& section, const std::string& category,
                                                   const Value& records) {
    std::vector<ChapterTopicRange> ranges;
    const auto count = static_cast<std::int64_t>(records.items().size());
    for (std::size_t i = 0; i < records.items().size(); ++i) {
        const Value& record = records.items()[i];
        const auto number = static_cast<std::int64_t>(i + 1);
        // The index must equal the position, so the third record has to carry 3. A reordered,
        // repeated or skipped record is caught here.
        if (text_member(record, "section_code") != section || text_member(record, "category") != category ||
            integer_member(record, "category_index") != number) {
            throw ValueError("WPS chapter reference picker record identity/order differs");
        }
        const Value* picker = record.get("reference_picker");
        if (picker == nullptr || !picker->is_map() || integer_member(*picker, "schema_version") != 2) {
            throw ValueError("WPS chapter reference picker schema must be integer 2");
        }
        const std::string topic = text_member(*picker, "topic");
        // Surrounding whitespace is refused because topics are compared exactly below, and a stray
        // space would split one topic into two groups.
        if (topic.empty() || base::strip(topic) != topic) {
            throw ValueError("WPS chapter reference picker topic is required");
        }
        // Each record repeats the size of the whole category, which exposes a list cut short at
        // the end, where the index check alone would still pass.
        if (integer_member(*picker, "category_count") != count) {
            throw ValueError("WPS chapter reference picker category count differs");
        }
        // Only the latest range is compared, so a topic that returns later opens a new one: A, A,
        // B, A gives A 1-2, B 3-3 and A 4-4.
        if (!ranges.empty() && ranges.back().topic == topic) {
            ranges.back().last = i + 1;
        } else {
            ranges.push_back({topic, i + 1, i + 1});
        }
    }
    return ranges;
}

std::vector<ChapterTopicRange> topic_ranges_for(const std::string& section, const std::string& category,
                                                const Value& records) {
    const auto& items = records.items();
    const std::size_t profiled = static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const Value& r) { return r.get("reference_picker") != nullptr; }));
    // Profiles count only in sections whose code starts with `wps_`. Other sections, and WPS
    // records without a single profile, use the reference ranges.
    if (section.starts_with("wps_") && profiled > 0) {
        // A partly profiled category would leave some questions without a topic, so it is refused
        // instead of falling back to the reference ranges.
        if (profiled != items.size()) {
            throw ValueError("WPS chapter reference picker profiles must not be mixed");
        }
        return ranges_from_records(section, category, records);
    }
    const std::vector<ChapterTopicRange>* ranges = reference_topic_ranges(section, category);
    if (ranges == nullptr) {
        throw ValueError("unknown Office chapter picker category");
    }
    // `next` is the question the coming range must start with. Ranges 1-4 and 5-9 move it from 1
    // to 5 to 10, which fits nine records. Gaps and overlaps fail inside the loop, and missing or
    // surplus questions at the end fail after it.
    std::size_t next = 1;
    for (const auto& range : *ranges) {
        if (range.first != next || range.last < range.first) {
            throw ValueError("Office chapter picker topic ranges must cover the category");
        }
        next = range.last + 1;
    }
    if (next != items.size() + 1) {
        throw ValueError("Office chapter picker topic ranges must cover the category");
    }
    return *ranges;
}

// A record without an internal id is never marked, and a `marked` value that is neither sequence
// nor set, such as the default null, marks nothing.
bool is_marked(const Value& record, const Value& marked) {
    const Value* id = record.get("internal_id");
    if (id == nullptr || !(marked.is_sequence() || marked.is_any_set())) {
        return false;
    }
    return std::any_of(marked.items().begin(), marked.items().end(),
                       [&](const Value& entry) { return base::loose_equal(entry, *id); });
}

// A state that is not text matches no name, so it adds to neither the correct nor the wrong count.
bool state_is(const Value& state, const char* text) {
    return state.is_text() && state.as_text() == text;
}

} // namespace

Value build_chapter_picker_model(const std::string& section_code, const std::string& category, const Value& records,
                                 const Value& states, const Value& marked_internal_ids, std::int64_t selected_index) {
    // Records and states are matched by position alone, so equal lengths are required. Refusing an
    // empty list also makes the default selection 0 valid.
    if (!records.is_sequence() || !states.is_sequence() || records.items().empty() ||
        records.items().size() != states.items().size()) {
        throw ValueError("Office chapter picker records and states must align");
    }
    if (selected_index < 0 || static_cast<std::size_t>(selected_index) >= records.items().size()) {
        throw ChapterIndexError("Office chapter picker selection is out of range");
    }
    Value groups = Value::list();
    for (const auto& range : topic_ranges_for(section_code, category, records)) {
        Value items = Value::list();
        for (std::size_t number = range.first; number <= range.last; ++number) {
            const Value& record = records.items()[number - 1];
            const Value& state = states.items()[number - 1];
            // `number` counts from 1 and `index` from 0, like `selected_index`: question 3 has
            // index 2. A mark replaces only `display_state`, so the answer's result stays
            // available in `state`.
            items.append(Value(base::Map{{Value("number"), Value(number)},
                                         {Value("index"), Value(number - 1)},
                                         {Value("record"), record},
                                         {Value("state"), state},
                                         {Value("display_state"), is_marked(record, marked_internal_ids) ? Value("marked") : state}}));
        }
        groups.append(Value(base::Map{{Value("topic"), Value(range.topic)}, {Value("items"), std::move(items)}}));
    }
    // The counts use the original states, so a question that is both correct and marked adds to
    // both. They need not sum to the total, as other states are not counted.
    std::int64_t correct = 0, wrong = 0, marked = 0;
    for (std::size_t i = 0; i < records.items().size(); ++i) {
        correct += state_is(states.items()[i], "correct") ? 1 : 0;
        wrong += state_is(states.items()[i], "wrong") ? 1 : 0;
        marked += is_marked(records.items()[i], marked_internal_ids) ? 1 : 0;
    }
    return Value(base::Map{{Value("total"), Value(records.items().size())},
                           {Value("correct"), Value(correct)},
                           {Value("wrong"), Value(wrong)},
                           {Value("marked"), Value(marked)},
                           {Value("selected_index"), Value(selected_index)},
                           {Value("groups"), std::move(groups)}});
}

} // namespace zedo::subjects
