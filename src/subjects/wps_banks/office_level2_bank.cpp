/*
 * Checks a whole subject-67 question bank and hands out its components. Loading refuses an unknown
 * component name, reads the JSON and validates from the outside in: top-level keys, identity,
 * component set, then each question in turn. The first broken rule throws a ValueError and nothing
 * is repaired or skipped. Later checks use members without testing them again because earlier ones
 * have proved them present, so the order of checks matters. What differs between components comes
 * from COMPONENT_CONTRACTS.
 */
#include "subjects/wps_banks/office_level2_bank.h"

#include <set>
#include <string>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/json_file.h"

namespace zedo::subjects {

namespace {

using base::ValueError;

// Puts the values into the "{}" marks from left to right. Inserted text is not scanned again, so a
// "{}" inside a value stays as it is. Spare values are ignored and spare marks remain in the text.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string result;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}" && next != values.end()) {
            result += *next++;
            // Skips the closing brace; the loop's own increment skips the opening one.
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

// Pads with zeros to three digits: 7 gives 007 and 15 gives 015. The size test avoids an unsigned
// underflow for numbers longer than three digits, which are left whole.
std::string three_digits(std::size_t n) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Equal size plus every key present means there are no extra keys, as long as the given keys are
// distinct. After a true result, callers may dereference get() for these keys.
bool has_exact_keys(const Value& map, std::initializer_list<std::string_view> keys) {
    if (!map.is_map() || map.as_map().size() != keys.size()) {
        return false;
    }
    for (const auto key : keys) {
        if (map.get(key) == nullptr) {
            return false;
        }
    }
    return true;
}

// A missing member or one that is not an integer counts as unequal. The expected numbers are
// versions, ordinals and scores of at most 300, so they fit in a long.
bool is_int_equal(const Value* value, long long expected) {
    return value != nullptr && value->is_int() && value->as_int() == static_cast<long>(expected);
}

bool text_starts_with(const Value* value, const std::string& prefix) {
    return value != nullptr && value->is_text() && value->as_text().starts_with(prefix);
}

// The question's prompt must already be known to be text, because the final comparison reads it
// unchecked. Image segments add nothing to the joined text.
void check_segments(const Value& question, const std::string& image_prefix) {
    const Value* segments = question.get("prompt_segments");
    if (segments == nullptr || !segments->is_list() || segments->items().empty()) {
        throw ValueError("subject 67 prompt_segments are required");
    }
    std::string joined;
    for (const auto& segment : segments->items()) {
        if (!segment.is_map()) {
            throw ValueError("subject 67 prompt segment must be an object");
        }
        const Value* type = segment.get("type");
        // A missing or non-text type becomes an empty kind and ends in the last branch as an
        // invalid type.
        const std::string kind = type != nullptr && type->is_text() ? type->as_text() : std::string();
        if (kind == "text") {
            const Value* text = segment.get("text");
            if (text == nullptr || !text->is_text()) {
                throw ValueError("subject 67 text segment is invalid");
            }
            joined += text->as_text();
        } else if (kind == "image") {
            if (!text_starts_with(segment.get("path"), image_prefix)) {
                throw ValueError("subject 67 image segment path is invalid");
            }
            const Value* hash = segment.get("sha256");
            // 64 is the number of hexadecimal digits in a SHA-256 digest.
            if (hash == nullptr || !hash->is_text() || hash->size() != 64) {
                throw ValueError("subject 67 image segment hash is invalid");
            }
        } else {
            throw ValueError("subject 67 prompt segment type is invalid");
        }
    }
    // Only the outer ends are stripped, so spaces between segments count. For the prompt "Open the
    // file", the segments "Open " and "the file" pass, while "Open" and "the file" join to
    // "Openthe file" and fail.
    if (base::strip(joined) != base::strip(question.get("prompt")->as_text())) {
        throw ValueError("subject 67 prompt segments do not preserve prompt text");
    }
}

// The ordinal is the question's place in its list, counted from 1; the id, the stored ordinal and
// the asset folder all have to agree with it.
void check_question(const ComponentContract& contract, const Value& question, std::size_t ordinal) {
    const std::string name(contract.component);
    if (!question.is_map()) {
        throw ValueError("subject 67 question must be an object");
    }
    // The third word question must be called WPSWORD-Q003.
    const std::string expected_id = std::string(contract.id_prefix) + three_digits(ordinal);
    const Value* id = question.get("id");
    if (id == nullptr || !id->is_text() || id->as_text() != expected_id) {
        throw ValueError(fill("subject 67 {} question id must be {}", {name, expected_id}));
    }
    if (!is_int_equal(question.get("ordinal"), static_cast<long long>(ordinal))) {
        throw ValueError(fill("subject 67 {} ordinals must be 1 through {}", {name, std::to_string(contract.question_count)}));
    }
    const Value* source_id = question.get("source_internal_id");
    if (source_id == nullptr || !source_id->is_int() || source_id->as_int() <= 0) {
        throw ValueError("subject 67 source_internal_id must be a positive integer");
    }
    const Value* prompt = question.get("prompt");
    if (prompt == nullptr || !prompt->is_text() || base::strip(prompt->as_text()).empty()) {
        throw ValueError("subject 67 prompt is required");
    }
    // For the third word question this is assets/wps_office_level2/word/Q003/. The closing slash
    // keeps a prefix test from accepting a longer folder name that merely starts the same way.
    const std::string folder = "assets/wps_office_level2/" + name + "/Q" + three_digits(ordinal) + "/";
    check_segments(question, folder + "prompt_images/");
    // Scores are in tenths of a point, so 300 stands for 30 points.
    if (!is_int_equal(question.get("score_units"), contract.score_units)) {
        throw ValueError(fill("subject 67 {} score is invalid", {name}));
    }
    const Value* candidate = question.get(contract.candidate_field);
    if (candidate == nullptr || !candidate->is_text() || candidate->as_text() != contract.candidate_name) {
        throw ValueError(fill("subject 67 {} candidate filename is invalid", {name}));
    }
    if (!text_starts_with(question.get("materials_dir"), folder) ||
        !text_starts_with(question.get("full_answer_dir"), folder)) {
        throw ValueError(fill("subject 67 {} resource directory is invalid", {name}));
    }
    // The lists must be present but may be empty, and their items are not examined.
    for (const char* key : {"practice_steps", "knowledge_points", "exam_sessions"}) {
        const Value* list = question.get(key);
        if (list == nullptr || !list->is_list()) {
            throw ValueError(fill("subject 67 {} {} must be a list", {name, key}));
        }
    }
}

// The pointer refers to an entry of the constant table, so it stays valid for the whole run and
// nobody has to free it. An unknown name gives null.
const ComponentContract* contract_for(std::string_view component) {
    for (const auto& contract : COMPONENT_CONTRACTS) {
        if (contract.component == component) {
            return &contract;
        }
    }
    return nullptr;
}

void check_component(const ComponentContract& contract, const Value& questions) {
    const std::string name(contract.component);
    if (!questions.is_list() || questions.items().size() != contract.question_count) {
        throw ValueError(fill("subject 67 {} bank must contain {} questions", {name, std::to_string(contract.question_count)}));
    }
    // Local to one call, so ids must be unique within a component but may repeat in another.
    std::set<std::string> source_ids;
    for (std::size_t i = 0; i < questions.items().size(); ++i) {
        check_question(contract, questions.items()[i], i + 1);
        // Runs after check_question, which has proved the id to be a positive integer. The ids are
        // compared as decimal text, and insert reports false for one already seen.
        if (!source_ids.insert(questions.items()[i].get("source_internal_id")->as_int().get_str()).second) {
            throw ValueError(fill("subject 67 {} internal ids must be unique", {name}));
        }
    }
}

} // namespace

Value validate_wps_office_level2_bank(const Value& data) {
    if (!has_exact_keys(data, {"schema_version", "subject_code", "components"})) {
        throw ValueError("subject 67 bank schema is invalid");
    }
    // Not null, because the exact-key check above found it. The code must be the text "67"; the
    // number 67 is refused.
    const Value* subject = data.get("subject_code");
    if (!is_int_equal(data.get("schema_version"), 1) || !subject->is_text() || subject->as_text() != "67") {
        throw ValueError("subject 67 bank identity is invalid");
    }
    const Value& components = *data.get("components");
    if (!has_exact_keys(components, {"word", "spreadsheet", "presentation"})) {
        throw ValueError("subject 67 component set is invalid");
    }
    // contract_for cannot return null here, because the component names were just checked against
    // the same three names as in the table.
    for (const auto& entry : components.as_map()) {
        check_component(*contract_for(entry.key.as_text()), entry.value);
    }
    return components;
}

// Every component is validated even though one is returned, so a broken presentation question also
// stops the word questions from loading.
Value load_wps_office_level2_bank(std::string_view component, const std::filesystem::path& path) {
    if (contract_for(component) == nullptr) {
        throw ValueError("unknown subject 67 component: " + std::string(component));
    }
    const Value components = validate_wps_office_level2_bank(read_json_document(base::content_file(path)));
    // The name is in the contract table and validation demands all three components, so the lookup
    // finds it.
    return *components.get(component);
}

} // namespace zedo::subjects
