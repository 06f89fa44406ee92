/*
 * Builds a question bank from raw JSON by checking each record and rewriting the ones that pass.
 * Reading runs from the link check through JSON parsing to normalize_ai_question_bank, which asks
 * ai_record_errors about a record and calls a normaliser only when the error list is empty. The
 * normalisers dereference members without null checks, so they rely on that result for the same
 * record and collection. Position in AI_COLLECTIONS selects the rules: 0 is single choice, 1
 * multiple choice and 2 fill. No state is kept between calls.
 */
#include "subjects/ai_bank/question_bank.h"

#include <cmath>
#include <set>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/json_file.h"

namespace zedo::subjects {

namespace {

using base::number_of;
using base::text_of;
using base::whole_number_of;

bool is_fill(std::string_view collection) {
    return collection == AI_COLLECTIONS[2];
}

// For a fill record a known name is not enough: the category's fill count must also be above 0.
// "基本概念" (fill 0) is therefore refused there, while "算力：人工智能的计算基础" (fill 4) passes.
bool category_allowed(std::string_view collection, const std::string& point) {
    for (const auto& category : AI_CATEGORIES) {
        if (category.name == point) {
            return !is_fill(collection) || category.fill > 0;
        }
    }
    return false;
}

// Demands a text value, so a number is refused even if it could be printed. The normalisers depend
// on this when they call as_text() on the checked fields.
bool non_blank_text(const Value* value) {
    return value != nullptr && value->is_text() && !base::strip(value->as_text()).empty();
}

// A missing or non-numeric score becomes 0, which then fails the comparisons with 1, 3 or 5
// instead of needing an error path of its own.
double number_or_zero(const Value* value) {
    const auto number = value != nullptr ? number_of(*value) : std::nullopt;
    return number.value_or(0.0);
}

// Stores 5.0 as the integer 5 and leaves 2.5 as it is. The limit of 9.0e15 lies just below 2^53,
// where doubles still represent every whole number exactly, so the cast neither overflows nor
// loses digits.
Value whole_or_number(double number) {
    if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15) {
        return Value(static_cast<long long>(number));
    }
    return Value(number);
}

std::string expected_labels(std::string_view collection) {
    return collection == AI_COLLECTIONS[0] ? "ABCD" : "ABCDE";
}

// Equal size plus every label present rules out extra keys: a single-choice record with options A
// to E has 5 entries against 4 labels and fails.
bool options_valid(const Value& record, const std::string& labels) {
    const Value* options = record.get("options");
    if (options == nullptr || !options->is_map() || options->as_map().size() != labels.size()) {
        return false;
    }
    for (const char label : labels) {
        if (!non_blank_text(options->get(std::string(1, label)))) {
            return false;
        }
    }
    return true;
}

// Answers are upper-cased before comparison, so "a" and "A" count as a duplicate. The two checks
// report separately: a single-choice record answering A twice gets "correct_answers" in the list
// two times.
void check_answers(const Value& record, std::string_view collection, Value& errors) {
    const Value* answers = record.get("correct_answers");
    if (answers == nullptr || !answers->is_list() || answers->items().empty()) {
        errors.append(Value("correct_answers"));
        return;
    }
    const Value* options = record.get("options");
    std::set<std::string> seen;
    bool broken = false;
    for (const auto& item : answers->items()) {
        const std::string label = base::to_upper(text_of(&item));
        broken = broken || !seen.insert(label).second || options == nullptr || !options->is_map() ||
                 options->get(label) == nullptr;
    }
    if (broken) {
        errors.append(Value("correct_answers"));
    }
    // Only single choice fixes the number of answers; a multiple-choice record with one answer
    // passes.
    if (collection == AI_COLLECTIONS[0] && answers->items().size() != 1) {
        errors.append(Value("correct_answers"));
    }
}

// Each check runs even after an earlier one failed. Without a blanks list the result is "blanks"
// and "score", because the loops see no items and the sum stays 0.
void check_blanks(const Value& record, Value& errors) {
    const Value* blanks = record.get("blanks");
    const bool is_list = blanks != nullptr && blanks->is_list();
    if (!is_list || blanks->items().size() != 5) {
        errors.append(Value("blanks"));
    }
    const Value::Items none;
    const auto& items = is_list ? blanks->items() : none;
    bool numbers_ok = true;
    bool answers_ok = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value* number = items[i].is_map() ? items[i].get("number") : nullptr;
        const auto parsed = number != nullptr ? whole_number_of(*number) : std::nullopt;
        // Numbers must follow list order from 1, so the third blank has to carry 3; a complete but
        // reordered set is an error.
        numbers_ok = numbers_ok && parsed && *parsed == static_cast<long long>(i + 1);
        const Value* answers = items[i].is_map() ? items[i].get("answers") : nullptr;
        bool entry_ok = answers != nullptr && answers->is_list() && !answers->items().empty();
        // Falls back to the empty list when `answers` is null, not a list or empty, which keeps
        // the pointer from being dereferenced.
        for (const auto& answer : entry_ok ? answers->items() : none) {
            entry_ok = entry_ok && !text_of(&answer).empty();
        }
        answers_ok = answers_ok && entry_ok;
    }
    if (!numbers_ok) {
        errors.append(Value("blank_numbers"));
    }
    if (!answers_ok) {
        errors.append(Value("blank_answers"));
    }
    double sum = 0.0;
    for (const auto& blank : items) {
        sum += blank.is_map() ? number_or_zero(blank.get("score")) : 0.0;
    }
    const double score = number_or_zero(record.get("score"));
    // The record's own score must be exactly 5, whereas the sum gets a tolerance because adding
    // fractional blank scores can leave a rounding error.
    if (score != 5.0 || std::fabs(sum - score) > 1e-9) {
        errors.append(Value("score"));
    }
}

} // namespace

Value ai_record_errors(std::string_view collection, const Value& record) {
    Value errors = Value::list();
    if (!record.is_map()) {
        errors.append(Value("record"));
        return errors;
    }
    // The id is turned into text and then parsed, so an id stored as digits in a string is
    // accepted as well.
    if (!whole_number_of(Value(text_of(record.get("internal_id"))))) {
        errors.append(Value("internal_id"));
    }
    if (!category_allowed(collection, text_of(record.get("knowledge_point")))) {
        errors.append(Value("knowledge_point"));
    }
    const auto text_fields = is_fill(collection) ? std::vector<const char*>{"title", "source_text", "question_image"}
                                                 : std::vector<const char*>{"title", "analysis", "source_text", "answer_text"};
    for (const char* key : text_fields) {
        if (!non_blank_text(record.get(key))) {
            errors.append(Value(key));
        }
    }
    // Fill records leave here: they have no options to check, and check_blanks has already handled
    // their score.
    if (is_fill(collection)) {
        check_blanks(record, errors);
        return errors;
    }
    if (!options_valid(record, expected_labels(collection))) {
        errors.append(Value("options"));
    }
    check_answers(record, collection, errors);
    const double expected = collection == AI_COLLECTIONS[0] ? 1.0 : 3.0;
    if (number_or_zero(record.get("score")) != expected) {
        errors.append(Value("score"));
    }
    return errors;
}

namespace {

void set_trimmed(Value& record, const char* key) {
    record.as_map().set(Value(key), Value(base::strip(record.get(key)->as_text())));
}

// Starts from a copy of the raw record, so members not rewritten below survive. Options are
// rebuilt from the expected labels, and answers are upper-cased the same way check_answers
// compared them.
Value normalized_choice(const Value& raw, std::string_view collection) {
    Value record = raw;
    record.as_map().set(Value("internal_id"), Value(*whole_number_of(Value(text_of(raw.get("internal_id"))))));
    for (const char* key : {"knowledge_point", "title", "analysis", "source_text", "answer_text"}) {
        set_trimmed(record, key);
    }
    Value options = Value::map();
    for (const char label : expected_labels(collection)) {
        const std::string key(1, label);
        options.as_map().set(Value(key), Value(base::strip(raw.get("options")->get(key)->as_text())));
    }
    record.as_map().set(Value("options"), std::move(options));
    Value answers = Value::list();
    for (const auto& item : raw.get("correct_answers")->items()) {
        answers.append(Value(base::to_upper(text_of(&item))));
    }
    record.as_map().set(Value("correct_answers"), std::move(answers));
    record.as_map().set(Value("score"), whole_or_number(number_or_zero(raw.get("score"))));
    return record;
}

// Extra members survive at the top level through the copy, but each blank is rebuilt with number,
// answers and score alone, so anything else in a blank is lost.
Value normalized_fill(const Value& raw) {
    Value record = raw;
    record.as_map().set(Value("internal_id"), Value(*whole_number_of(Value(text_of(raw.get("internal_id"))))));
    for (const char* key : {"knowledge_point", "title", "source_text", "question_image"}) {
        set_trimmed(record, key);
    }
    std::string image = record.get("question_image")->as_text();
    for (auto& c : image) {
        c = c == '\\' ? '/' : c;
    }
    record.as_map().set(Value("question_image"), Value(image));
    Value blanks = Value::list();
    for (const auto& blank : raw.get("blanks")->items()) {
        Value answers = Value::list();
        for (const auto& answer : blank.get("answers")->items()) {
            answers.append(Value(text_of(&answer)));
        }
        blanks.append(Value(base::Map{{Value("number"), Value(*whole_number_of(*blank.get("number")))},
                                      {Value("answers"), std::move(answers)},
                                      {Value("score"), whole_or_number(number_or_zero(blank.get("score")))}}));
    }
    record.as_map().set(Value("blanks"), std::move(blanks));
    record.as_map().set(Value("score"), whole_or_number(number_or_zero(raw.get("score"))));
    return record;
}

Value category_names() {
    Value names = Value::list();
    for (const auto& category : AI_CATEGORIES) {
        names.append(Value(category.name));
    }
    return names;
}

} // namespace

Value empty_ai_question_bank() {
    base::Map bank{{Value("schema_version"), Value(1)},
                   {Value("subject_code"), Value("18")},
                   {Value("subject_name"), Value(AI_SUBJECT_NAME)},
                   {Value("knowledge_points"), category_names()}};
    for (const auto collection : AI_COLLECTIONS) {
        bank.set(Value(collection), Value::list());
    }
    bank.set(Value("choice_questions"), Value::list());
    return Value(std::move(bank));
}

// Schema and subject fields come from the empty bank, never from `raw`. Kept records stay in their
// raw order, and repeated ids are not filtered here.
Value normalize_ai_question_bank(const Value& raw) {
    Value bank = empty_ai_question_bank();
    if (!raw.is_map()) {
        return bank;
    }
    for (const auto collection : AI_COLLECTIONS) {
        const Value* records = raw.get(collection);
        if (records == nullptr || !records->is_list()) {
            continue;
        }
        // This reference points into the bank's map, so no key may be added to the bank while the
        // inner loop appends through it.
        Value& kept = *bank.as_map().find(collection);
        for (const auto& record : records->items()) {
            if (ai_record_errors(collection, record).items().empty()) {
                kept.append(is_fill(collection) ? normalized_fill(record) : normalized_choice(record, collection));
            }
        }
    }
    // Taken after the loop, when the single-choice list is complete, to replace the empty list set
    // by empty_ai_question_bank.
    bank.as_map().set(Value("choice_questions"), *bank.get(AI_COLLECTIONS[0]));
    return bank;
}

// The link check comes before the file is opened, and its message becomes the failure text. An
// empty failure does not promise questions: a file that parses but whose records all break a rule
// also ends up here with empty lists.
AiBankLoad read_ai_question_bank(const std::filesystem::path& path) {
    try {
        base::content_file(path);
    } catch (const base::ContentLinkError& link) {
        return {empty_ai_question_bank(), link.what()};
    }
    subjects::JsonFileRead read = subjects::read_json_file(path);
    if (!read.failure.empty()) {
        return {empty_ai_question_bank(), read.failure};
    }
    return {normalize_ai_question_bank(read.value), {}};
}

// Callers cannot tell an unreadable file from a bank without valid questions; use
// read_ai_question_bank where that matters.
Value load_ai_question_bank(const std::filesystem::path& path) {
    return read_ai_question_bank(path).bank;
}

} // namespace zedo::subjects
