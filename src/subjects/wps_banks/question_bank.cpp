/*
 * Turns raw subject-14 choice questions into a bank of fixed shape. Reading checks the path,
 * parses the JSON and passes each raw record through normalisation, which rebuilds it from known
 * members or gives a null value that the bank then leaves out. Unusable records are therefore
 * dropped silently, while a refused link or a failed read gives an empty bank together with a
 * message. The small readers for options, answers, ids and titles decide what counts as usable.
 */
#include "subjects/wps_banks/question_bank.h"

#include <cmath>
#include <set>
#include <vector>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/choice_rules.h"
#include "subjects/json_file.h"
#include "subjects/wps_banks/record_rules.h"

namespace zedo::subjects {

namespace wps_rules {


// The comparison is exact, so a point that differs from a category by even one character is not
// accepted.
bool is_category(const std::string& point) {
    for (const auto category : WPS_CATEGORIES) {
        if (point == category) {
            return true;
        }
    }
    return false;
}

// Letters A to F whose trimmed text is not empty, with their texts.
Value text_options(const Value& raw) {
    const Value mapped = raw_option_map(raw);
    Value options = Value::map();
    // Options beyond F are never read. Gaps are allowed: texts at A and C alone give a map of two
    // entries.
    for (char letter = 'A'; letter <= 'F'; ++letter) {
        const std::string label(1, letter);
        std::string text = text_of(mapped.get(label));
        if (!text.empty()) {
            options.as_map().set(Value(label), Value(std::move(text)));
        }
    }
    return options;
}

// Answers split at "," and "，" only, trimmed, upper-cased, empty and repeated ones dropped.
std::vector<std::string> answers(const Value& raw) {
    const Value* given = first_present(raw, {"correct_answers", "correct"});
    std::vector<std::string> pieces;
    if (given != nullptr && given->is_text()) {
        // Split first at the ASCII comma, then at the full-width one, so mixed separators work:
        // "a, B，b" gives three pieces and ends as A and B. Letters written together, such as "AB",
        // stay one piece, which matches no option label.
        for (const auto& part : base::split(given->as_text(), ",")) {
            for (const auto& piece : base::split(part, "，")) {
                pieces.push_back(piece);
            }
        }
    } else if (given != nullptr && given->is_sequence()) {
        for (const auto& item : given->items()) {
            pieces.push_back(text_of(&item));
        }
    }
    std::vector<std::string> answers;
    // The set only detects repeats; the vector keeps the answers in the order they first appear.
    std::set<std::string> seen;
    for (const auto& piece : pieces) {
        std::string label = base::to_upper(base::strip(piece));
        if (!label.empty() && seen.insert(label).second) {
            answers.push_back(std::move(label));
        }
    }
    return answers;
}

// An id that cannot be read as a whole number gives an empty optional, and
// normalize_wps_choice_record then drops the record.
std::optional<long long> record_id(const Value& raw) {
    return whole_number_of(Value(member_text(raw, "internal_id")));
}

std::string record_title(const Value& raw) {
    return text_of(first_present(raw, {"title", "stem"}));
}

// An empty answer list has to be refused separately, because the loop finds nothing wrong with it.
bool answers_are_options(const std::vector<std::string>& answers, const Value& options) {
    for (const auto& answer : answers) {
        if (options.get(answer) == nullptr) {
            return false;
        }
    }
    return !answers.empty();
}

} // namespace wps_rules

namespace {

using namespace wps_rules;

// Builds a new list at each call, so the bank and its chapter do not depend on one shared list.
Value category_list() {
    Value list = Value::list();
    for (const auto category : WPS_CATEGORIES) {
        list.append(Value(category));
    }
    return list;
}

// A trailing "题" is removed before comparing, so "多选题" and "多选" both count as multiple choice.
// Everything else, a missing type included, becomes "单选".
std::string wps_question_type(const Value& raw) {
    std::string type = text_of(first_present(raw, {"question_type", "type"}));
    const std::string suffix = "题";
    if (type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // Sizes are in bytes, but cutting here cannot split a character because the whole suffix
        // has just matched.
        type.resize(type.size() - suffix.size());
    }
    return type == "多选" ? type : std::string("单选");
}

// Floats lose their fraction towards zero: 36.9 gives 36 and -2.5 gives -2. Infinite, NaN and very
// large values give nothing, since converting a double outside the range of long long is
// undefined. Other kinds of value go to whole_number_of.
std::optional<long long> session_number(const Value& item) {
    if (item.is_float()) {
        const double number = item.as_float();
        return std::isfinite(number) && std::fabs(number) < 9.0e15 ? std::optional<long long>(std::trunc(number))
                                                                   : std::nullopt;
    }
    return whole_number_of(item);
}

Value wps_sessions(const Value& raw) {
    Value sessions = Value::list();
    const Value* given = raw.get("exam_sessions");
    if (given == nullptr || given->is_null()) {
        return sessions;
    }
    // A bare value is wrapped as a list of one, so it takes the same path as a real list.
    const Value::Items single = {*given};
    std::set<long long> seen;
    for (const auto& item : given->is_sequence() ? given->items() : single) {
        const auto number = session_number(item);
        // Repeats are judged after truncation: the floats 36.0, 36.5 and 37.0 give 36 and 37.
        // Unreadable items are skipped without losing the rest.
        if (number && seen.insert(*number).second) {
            sessions.append(Value(*number));
        }
    }
    return sessions;
}

// Walks the options that were kept, so an image for a dropped or unknown letter disappears. An
// option without an image gets no entry, not an empty one.
Value option_images_for(const Value& raw, const Value& options) {
    Value images = Value::map();
    const Value* given = map_member(raw, "option_images");
    for (const auto& entry : options.as_map()) {
        std::string path = given != nullptr ? text_of(given->get(entry.key.as_text())) : std::string();
        if (!path.empty()) {
            images.as_map().set(entry.key, Value(std::move(path)));
        }
    }
    return images;
}

Value string_list(const std::vector<std::string>& items) {
    Value list = Value::list();
    for (const auto& item : items) {
        list.append(Value(item));
    }
    return list;
}

} // namespace

// The skeleton that normalize_wps_question_bank fills, and also the result when reading fails. Its
// single chapter lists the same categories as the bank itself.
Value empty_wps_question_bank() {
    return Value(base::Map{
        {Value("schema_version"), Value(1)},
        {Value("subject_code"), Value("14")},
        {Value("knowledge_points"), category_list()},
        {Value("chapters"), Value::list({Value(base::Map{{Value("name"), Value("选择题")},
                                                          {Value("knowledge_points"), category_list()}})})},
        {Value("choice_questions"), Value::list()},
    });
}

// Reads everything first, then decides, then builds. A null value tells the caller to leave the
// record out.
Value normalize_wps_choice_record(const Value& raw) {
    if (!raw.is_map()) {
        return Value();
    }
    const Value options = text_options(raw);
    const auto labels = answers(raw);
    const std::string point = member_text(raw, "knowledge_point");
    const std::string title = record_title(raw);
    const auto id = record_id(raw);
    // A record needs a known category, a title, two or more options, a whole-number id and one or
    // more answers that all name an option. With options A and B, the answers "A,C" reject it
    // because C is missing. A question image does not make up for a missing title.
    if (!is_category(point) || title.empty() || options.as_map().size() < 2 || !answers_are_options(labels, options) ||
        !id) {
        return Value();
    }
    // Built from nothing, so a raw member not named below does not reach the bank. A new member
    // has to be added here to survive.
    base::Map record;
    record.set(Value("internal_id"), Value(*id));
    record.set(Value("knowledge_point"), Value(point));
    // The type comes from the raw text, not from the number of answers.
    record.set(Value("question_type"), Value(wps_question_type(raw)));
    record.set(Value("title"), Value(title));
    record.set(Value("question_image"), Value(member_text(raw, "question_image")));
    record.set(Value("options"), options);
    record.set(Value("option_images"), option_images_for(raw, options));
    record.set(Value("correct_answers"), string_list(labels));
    record.set(Value("score"), normalized_score(raw.get("score"), Value(1)));
    record.set(Value("exam_sessions"), wps_sessions(raw));
    record.set(Value("analysis"), Value(member_text(raw, "analysis")));
    record.set(Value("source_text"), Value(member_text(raw, "source_text")));
    return Value(std::move(record));
}

// Only choice_questions is taken from the data; version, subject code, categories and chapters
// keep the skeleton's values whatever the file says. Records keep their order, and ids are not
// compared with each other.
Value normalize_wps_question_bank(const Value& data) {
    Value bank = empty_wps_question_bank();
    const Value* raw = list_member(data, "choice_questions");
    if (raw == nullptr) {
        return bank;
    }
    // A reference into the bank, so records are appended in place. It must not outlive a change to
    // the bank's own map.
    Value& records = bank.as_map()["choice_questions"];
    for (const auto& item : raw->items()) {
        Value record = normalize_wps_choice_record(item);
        if (!record.is_null()) {
            records.append(std::move(record));
        }
    }
    return bank;
}

WpsBankLoad read_wps_question_bank(const std::filesystem::path& path) {
    try {
        // Called only for its check; the returned value is not used. Just the link error is turned
        // into a message, and other exceptions pass through.
        base::content_file(path);
    } catch (const base::ContentLinkError& link) {
        return {empty_wps_question_bank(), link.what()};
    }
    JsonFileRead read = read_json_file(path);
    // A non-empty failure text marks a failed read. An empty bank with an empty message means the
    // file was read but gave no usable record.
    if (!read.failure.empty()) {
        return {empty_wps_question_bank(), read.failure};
    }
    return {normalize_wps_question_bank(read.value), {}};
}

// Drops the failure message, so a failed read looks the same as a bank without questions. Callers
// that need the reason use read_wps_question_bank.
Value load_wps_question_bank(const std::filesystem::path& path) {
    return read_wps_question_bank(path).bank;
}

} // namespace zedo::subjects
