/*
 * Turns any raw catalogue value into the fixed shape that the shell works with. normalize_catalog
 * builds a fresh map, so top-level members it does not set are dropped, and the WPS and AI banks
 * have to be attached afterwards. Rows and levels are cleaned and deduplicated first, the
 * subject-66 sections come from their own module, and the network bank is rebuilt record by
 * record. While the records are read they extend the bank's list of knowledge points, so that list
 * is complete only after the last record.
 */
#include <set>
#include <string>

#include "base/record_text.h"
#include "base/text.h"
#include "shell/catalog_store.h"
#include "subjects/choice_rules.h"
#include "subjects/python/catalog66.h"

namespace zedo::shell {

namespace {

using base::member_text;
using base::text_of;

// Written into the tags of each network record. It equals the name of the built-in row with code
// 35 but is not read from that row, so renaming the subject in a catalogue leaves the tags as they
// are.
constexpr const char* NETWORK_SUBJECT_NAME = "三级网络技术";

// The truth value of a raw member as the original scripts read it: empty texts, zero and empty collections
// are false.
bool truthy(const Value* value) {
    return value != nullptr && base::truthy(*value);
}

// An empty result means that the subject has no page template. The built-in row for 66 has an
// empty `template` and so leaves normalisation with "standard_choice_bank", while 24 stays empty.
std::string default_template(const std::string& code) {
    if (code == "18") {
        return "ai_full_bank";
    }
    return code == "14" || code == "15" || code == "66" || code == "35" ? "standard_choice_bank" : "";
}

// Appends in order of first appearance; `seen` must accompany the same list through all calls, or
// duplicates get in.
void add_level(Value& levels, std::set<std::string>& seen, const std::string& level) {
    if (!level.empty() && seen.insert(level).second) {
        levels.append(Value(level));
    }
}

} // namespace

Value normalize_subject_row(const Value& raw) {
    const std::string code = member_text(raw, "code");
    std::string templ = member_text(raw, "template");
    // A missing and an empty template are treated alike, so a row with one of the default codes
    // cannot switch its template off by leaving it blank.
    if (templ.empty()) {
        templ = default_template(code);
    }
    base::Map row{{Value("code"), Value(code)},
                  {Value("name"), Value(member_text(raw, "name"))},
                  {Value("level"), Value(member_text(raw, "level"))},
                  {Value("featured"), Value(truthy(raw.get("featured")))},
                  {Value("template"), Value(templ)}};
    // The key is left out, not set to null, when there is no object. fill_mock_exams then takes
    // the block from the primary catalogue.
    if (const Value* mock = base::map_member(raw, "mock_exam")) {
        row.set(Value("mock_exam"), *mock);
    }
    return Value(std::move(row));
}

namespace {

// Declared levels come first in their given order, followed by levels that only accepted subject
// rows mention. A level without subjects is therefore kept, and a row's level need not be
// declared.
void normalize_rows(const Value& raw, base::Map& out) {
    Value levels = Value::list();
    std::set<std::string> seen_levels;
    if (const Value* raw_levels = base::list_member(raw, "levels")) {
        for (const auto& level : raw_levels->items()) {
            add_level(levels, seen_levels, text_of(&level));
        }
    }
    Value rows = Value::list();
    std::set<std::string> codes;
    if (const Value* raw_rows = base::list_member(raw, "subjects")) {
        for (const auto& entry : raw_rows->items()) {
            if (!entry.is_map()) {
                continue;
            }
            Value row = normalize_subject_row(entry);
            const std::string code = row.get("code")->as_text();
            // The code is inserted last, after the emptiness checks, so a rejected row does not
            // reserve it. With a nameless row "24" followed by a complete row "24", the second is
            // kept; with two complete rows, the first wins.
            if (code.empty() || row.get("name")->as_text().empty() || row.get("level")->as_text().empty() ||
                !codes.insert(code).second) {
                continue;
            }
            // Runs only for accepted rows, so a skipped row cannot add a level. It must also come
            // before the row is moved into the list.
            add_level(levels, seen_levels, row.get("level")->as_text());
            rows.append(std::move(row));
        }
    }
    out.set(Value("levels"), std::move(levels));
    out.set(Value("subjects"), std::move(rows));
}

// The built-in points are used when the member is missing or not a sequence, and also when the
// given sequence holds nothing but empty texts. The result is therefore never an empty list.
Value network_points(const Value& bank) {
    const Value* given = bank.get("knowledge_points");
    const Value defaults = *default_catalog().get("network_question_bank")->get("knowledge_points");
    Value points = Value::list();
    std::set<std::string> seen;
    for (const auto& item : given != nullptr && given->is_sequence() ? given->items() : defaults.items()) {
        std::string point = text_of(&item);
        if (!point.empty() && seen.insert(point).second) {
            points.append(Value(std::move(point)));
        }
    }
    return points.items().empty() ? defaults : points;
}

// Options and their images for the labels A to F, read only from the `options` and `option_images` objects.
subjects::ChoiceOptions network_options(const Value& raw) {
    Value filtered = Value::map();
    for (const char* key : {"options", "option_images"}) {
        if (const Value* member = base::map_member(raw, key)) {
            filtered.as_map().set(Value(key), *member);
        }
    }
    auto options = subjects::read_choice_options(filtered, 'A', 'F', false);
    // A record without any readable option still gets the placeholder options, while its option
    // images stay as they were read.
    if (options.options.as_map().empty()) {
        options.options = subjects::empty_abcd_options();
    }
    return options;
}

// The record's knowledge point ("其他" when empty), appended to the bank's list when it is new.
std::string network_point(const Value& raw, Value& points) {
    std::string point = member_text(raw, "knowledge_point");
    point = point.empty() ? "其他" : point;
    // as_text suffices here because network_points and the append below put only texts into the
    // list.
    for (const auto& item : points.items()) {
        if (item.as_text() == point) {
            return point;
        }
    }
    points.append(Value(point));
    return point;
}

// Returns null for a record without a title, which the caller drops. That check comes before
// network_point, so a dropped record adds no knowledge point to the bank.
Value network_record(const Value& raw, std::size_t position, Value& points) {
    const std::string title = member_text(raw, "title");
    if (title.empty()) {
        return Value();
    }
    auto options = network_options(raw);
    const std::string point = network_point(raw, points);
    std::string id = member_text(raw, "internal_id");
    // `position` is the 1-based place in the raw list and also counts dropped entries. The first
    // record without an id gets 35000 and the third gets 35002, even if the second was dropped.
    id = id.empty() ? std::to_string(35000 + position - 1) : id;
    std::string type = member_text(raw, "question_type");
    type = type.empty() ? "单选" : type;
    const Value sessions = subjects::exam_session_list(raw.get("exam_sessions"), 77);
    // The knowledge point and the sessions appear both in the record and in its tags. Both places
    // are filled from the same locals so that they agree.
    base::Map record{
        {Value("internal_id"), Value(id)},
        {Value("title"), Value(title)},
        {Value("question_image"), Value(member_text(raw, "question_image"))},
        {Value("question_type"), Value(type)},
        {Value("options"), std::move(options.options)},
        {Value("option_images"), std::move(options.option_images)},
        {Value("score"), base::normalized_score(raw.get("score"), Value(1))},
        {Value("correct_answers"), subjects::answer_labels(base::first_present(raw, {"correct_answers", "correct"}))},
        {Value("analysis"), Value(member_text(raw, "analysis"))},
        {Value("knowledge_point"), Value(point)},
        {Value("exam_sessions"), sessions},
        {Value("source_text"), Value(member_text(raw, "source_text"))},
        {Value("tags"), Value(base::Map{{Value("subject"), Value(NETWORK_SUBJECT_NAME)},
                                        {Value("category"), Value("choice_question")},
                                        {Value("knowledge_point"), Value(point)},
                                        {Value("exam_sessions"), sessions}})}};
    return Value(std::move(record));
}

Value network_bank(const Value& raw) {
    const Value* given = base::map_member(raw, "network_question_bank");
    const Value bank = given != nullptr ? *given : Value::map();
    Value points = network_points(bank);
    Value records = Value::list();
    if (const Value* raw_records = base::list_member(bank, "choice_questions")) {
        for (std::size_t i = 0; i < raw_records->items().size(); ++i) {
            const Value& entry = raw_records->items()[i];
            Value record = entry.is_map() ? network_record(entry, i + 1, points) : Value();
            if (!record.is_null()) {
                records.append(std::move(record));
            }
        }
    }
    // The points may be moved out only now, since each network_record call above can still append
    // to them.
    return Value(base::Map{{Value("knowledge_points"), std::move(points)}, {Value("choice_questions"), std::move(records)}});
}

} // namespace

// A raw value that is not a map counts as an empty one. The result then has empty levels and
// subjects, not the built-in rows, but still carries the default network points and the page
// templates.
Value normalize_catalog(const Value& raw) {
    const Value source = raw.is_map() ? raw : Value::map();
    base::Map catalog;
    normalize_rows(source, catalog);
    const Value python = subjects::normalize_python66_catalog(source);
    catalog.set(Value("python_home"), *python.get("python_home"));
    catalog.set(Value("python_question_bank"), *python.get("python_question_bank"));
    catalog.set(Value("network_question_bank"), network_bank(source));
    catalog.set(Value("page_templates"), page_templates());
    return Value(std::move(catalog));
}

} // namespace zedo::shell
