/*
 * Turns the bank's JSON into checked question records, throwing ValueError at the first rule a
 * record breaks. Loading resolves the bank file, reads it, swaps in the exact prompts when their
 * file is there, and then validates, so the prompt check sees the replaced text. Validation passes
 * check_question to the shared bank checker; it tests a question's own fields first, then its two
 * file snapshots, then its steps, and finally compares the step total with the residual. Steps and
 * scoring rules are paired by position, and the set of internal ids is carried from question to
 * question to detect repeats.
 */
#include "subjects/ms_office/presentation_bank.h"

#include <cstdio>
#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/json_file.h"
#include "subjects/ms_office/bank_files.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;
namespace files = ms_office_files;

namespace {

// The format must take exactly one int. Output longer than 31 characters is cut by snprintf
// instead of overrunning the buffer; "-S%02d" with 3 gives "-S03".
std::string numbered(const char* format, int number)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer;
}

// Ordinal 7 gives "MSPRESENT-Q007". The same string must appear as the question's id and as its
// key in the prompts file.
std::string question_id(int ordinal)
{
    return numbered("MSPRESENT-Q%03d", ordinal);
}

// The texts are matched to the struct's fields by position, so the four identical lines must stay,
// and a new text has to go in at its field's place.
const files::SnapshotMessages& snapshot_messages()
{
    static const files::SnapshotMessages messages{
        "unsafe MS presentation path",
        "MS presentation resource directory is missing",
        "MS presentation snapshot must contain files",
        "MS presentation resource entry is invalid",
        "MS presentation resource entry is invalid",
        "MS presentation resource entry is invalid",
        "MS presentation resource entry is invalid",
        "MS presentation resource file is missing",
        "MS presentation resource integrity check failed",
    };
    return messages;
}

// Each entry passes through its checks from cheap to costly: keys, path text, values, duplicates,
// and only then the file on disk. A snapshot with no entries is rejected, so each declared folder
// needs at least one listed file.
void check_snapshot(const Value& owner, const char* dir_key, const char* files_key, const files::FileChecks& checks)
{
    const files::SnapshotMessages& messages = snapshot_messages();
    const fs::path folder = files::snapshot_folder(owner.get(dir_key), checks, messages);
    const Value* entries = owner.get(files_key);
    if (entries == nullptr || !entries->is_list() || entries->items().empty()) {
        throw ValueError(messages.count);
    }
    std::set<std::string> seen;
    for (const Value& entry : entries->items()) {
        files::check_entry_keys(entry, messages);
        if (!files::is_safe_relative(entry.get("path"))) {
            throw ValueError(messages.entry);
        }
        files::check_entry_values(entry, messages);
        // Duplicates are found by path identity instead of raw text, so two spellings with one
        // identity collide. The set lives for one call, which leaves different snapshots free to
        // list the same relative path.
        if (!seen.insert(base::relative_path_identity(entry.get("path")->as_text())).second) {
            throw ValueError("duplicate MS presentation resource entry");
        }
        const std::optional<fs::path> file = files::file_under_root(*entry.get("path"), folder);
        if (!file) {
            throw ValueError(messages.missing);
        }
        files::check_entry_file(entry, *file, checks, messages);
    }
}

bool is_candidate_name(const Value* value)
{
    if (value == nullptr || !value->is_text()) {
        return false;
    }
    const std::string& name = value->as_text();
    // The length test rejects a bare ".pptx", while "A.PPTX" passes because the ending is
    // lowercased first. The explicit length 3 keeps the NUL character in the forbidden set; as a
    // plain C string the set would end before it.
    return name.size() > 5 && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           base::to_lower(name.substr(name.size() - 5)) == ".pptx";
}

bool int_equals(const Value* value, std::int64_t expected)
{
    return value != nullptr && value->is_int() && value->as_int() == Value(expected).as_int();
}

bool text_equals(const Value* value, const std::string& expected)
{
    return value != nullptr && value->is_text() && value->as_text() == expected;
}

// The practice steps and their rules, position by position; returns the sum of the step units.
std::int64_t check_steps(const Value& question, int ordinal, const files::FileChecks& checks)
{
    const Value* steps = question.get("practice_steps");
    const Value* rules = question.get("scoring_rules");
    // Equal lengths are required because the loop below indexes both lists with one counter.
    if (steps == nullptr || rules == nullptr || !steps->is_list() || !rules->is_list() || steps->items().empty() ||
        steps->items().size() != rules->items().size()) {
        throw ValueError("MS presentation steps are invalid");
    }
    std::int64_t total = 0;
    for (std::size_t index = 0; index < steps->items().size(); ++index) {
        const Value& step = steps->items()[index];
        const Value& rule = rules->items()[index];
        const auto position = static_cast<std::int64_t>(index + 1);
        // For question 7 the second step must be "Q007-S02", without the "MSPRESENT-" prefix that
        // question ids carry.
        const std::string step_id = numbered("Q%03d", ordinal) + numbered("-S%02d", static_cast<int>(position));
        if (!step.is_map() || !rule.is_map() || !text_equals(step.get("id"), step_id) ||
            !int_equals(step.get("ordinal"), position) || !text_equals(rule.get("practice_step_id"), step_id) ||
            !int_equals(rule.get("source_ordinal"), position)) {
            throw ValueError("MS presentation step identity is invalid");
        }
        const Value* units = step.get("score_units");
        // small_int() is tested before it is dereferenced, so an integer it cannot deliver is
        // refused here. The rule must repeat the step's units exactly.
        if (units == nullptr || !units->is_int() || !units->small_int() || *units->small_int() <= 0 ||
            !int_equals(rule.get("score_units"), *units->small_int())) {
            throw ValueError("MS presentation step score is invalid");
        }
        check_snapshot(step, "step_materials_dir", "material_files", checks);
        check_snapshot(step, "step_answers_dir", "answer_files", checks);
        total += *units->small_int();
    }
    return total;
}

void check_question(const Value& question, int ordinal, std::set<std::int64_t>& internal_ids,
                    const files::FileChecks& checks)
{
    if (!question.is_map() || !text_equals(question.get("id"), question_id(ordinal)) ||
        !int_equals(question.get("ordinal"), ordinal)) {
        throw ValueError("MS presentation question identity is invalid");
    }
    const Value* internal = question.get("source_internal_id");
    // The insertion comes last in the condition, so only a positive id that fits is recorded;
    // insertion failing means an earlier question already used it.
    if (internal == nullptr || !internal->is_int() || !internal->small_int() || *internal->small_int() <= 0 ||
        !internal_ids.insert(*internal->small_int()).second) {
        throw ValueError("MS presentation internal ids must be positive and unique");
    }
    if (!files::number_equals(question.get("score"), 15) || !files::number_equals(question.get("score_units"), 1500)) {
        throw ValueError("MS presentation questions must total 15 points");
    }
    const Value* prompt = question.get("prompt");
    if (prompt == nullptr || !prompt->is_text() || base::strip(prompt->as_text()).empty()) {
        throw ValueError("MS presentation prompt is required");
    }
    if (!is_candidate_name(question.get("candidate_presentation"))) {
        throw ValueError("MS presentation candidate filename is invalid");
    }
    check_snapshot(question, "materials_dir", "material_files", checks);
    check_snapshot(question, "full_answer_dir", "full_answer_files", checks);
    const std::int64_t total = check_steps(question, ordinal, checks);
    const Value* residual = question.get("unassigned_score_units");
    // The residual covers what the steps leave open: steps of 1450 need 50, and steps of 1530 need
    // -30. It may go no lower than -100, so the steps can exceed 1500 by at most 100.
    if (residual == nullptr || !residual->is_int() || !residual->small_int() || *residual->small_int() < -100 ||
        total + *residual->small_int() != 1500) {
        throw ValueError("MS presentation visible step scores are inconsistent");
    }
}

// Replaces every question's prompt with its exact text from the prompts file.
void apply_exact_prompts(Value& bank, const fs::path& prompts_file)
{
    const Value prompts = read_json_document(prompts_file);
    // A matching entry count plus the presence of each expected id also rules out surplus keys,
    // since map keys are unique.
    bool complete = prompts.is_map() && prompts.as_map().size() == MS_PRESENTATION_QUESTION_COUNT;
    for (int ordinal = 1; complete && ordinal <= MS_PRESENTATION_QUESTION_COUNT; ++ordinal) {
        complete = prompts.get(question_id(ordinal)) != nullptr;
    }
    if (!complete) {
        throw ValueError("MS presentation exact prompts are incomplete");
    }
    // A bank without a usable question list is left unchanged here; the loader hands it to
    // validation next.
    Value* questions = bank.is_map() ? bank.as_map().find("questions") : nullptr;
    if (questions == nullptr || !questions->is_list()) {
        return;
    }
    for (Value& question : questions->items()) {
        const Value* id = question.is_map() ? question.get("id") : nullptr;
        // Question ids have not been validated at this point, so a missing, non-text or unknown id
        // ends in the same error as a blank prompt.
        const Value* text = id != nullptr && id->is_text() ? prompts.get(id->as_text()) : nullptr;
        if (text == nullptr || !text->is_text() || base::strip(text->as_text()).empty()) {
            throw ValueError("MS presentation exact prompt is invalid");
        }
        question.as_map().set("prompt", Value(base::strip(text->as_text())));
    }
}

} // namespace

fs::path ms_presentation_bank_path()
{
    return wps_spreadsheet_scoring::default_asset_root() / "ms_presentation_bank.json";
}

Value validate_ms_presentation_bank(const Value& bank, const std::optional<fs::path>& asset_root, bool verify_hashes)
{
    return files::checked_bank_questions(
        bank, "MS presentation", "ms_presentation", static_cast<std::size_t>(MS_PRESENTATION_QUESTION_COUNT),
        asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root(), verify_hashes, check_question);
}

Value load_ms_presentation_bank(const std::optional<fs::path>& path, bool verify_hashes)
{
    // The resolved file decides the folder used twice below: to find the prompts file and as the
    // asset root for the snapshots.
    const fs::path file = base::_resolved(base::content_file(path ? *path : ms_presentation_bank_path()));
    Value bank = read_json_document(file);
    const fs::path prompts = base::content_path(file.parent_path(), "assets/ms_presentation/exact_prompts.json");
    std::error_code error;
    // symlink_status looks at the entry itself, so a link with no target still counts as present
    // and is read instead of being skipped.
    if (fs::exists(fs::symlink_status(prompts, error))) {
        apply_exact_prompts(bank, prompts);
    }
    return validate_ms_presentation_bank(bank, file.parent_path(), verify_hashes);
}

} // namespace zedo::subjects
