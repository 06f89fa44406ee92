/*
 * Validates a bank of spreadsheet questions against its own cross-references and the files on
 * disk, throwing a ValueError at the first fault. Loading reads the JSON, takes the file's folder
 * as asset root and passes both to the validation, which gives check_question to a shared bank
 * checker as a callback. Within a question the plain fields come first, then images and
 * whole-question snapshots, then the sizes of the three lists. The steps come last, because
 * check_step indexes those lists by position without testing them.
 */
#include "subjects/ms_office/spreadsheet_bank.h"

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

// Steps, practice steps and scoring rules each have this many entries, and entries at the same
// position belong together.
constexpr int STEP_COUNT = 3;

// The format must take exactly one int. Zero padding gives fixed-width ids: "MSEXCEL-Q%03d" with 7
// yields "MSEXCEL-Q007". Longer output than the buffer holds would be cut off, so a new format has
// to stay within 31 characters.
std::string numbered(const char* format, int number)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer;
}

const files::SnapshotMessages& snapshot_messages()
{
    // The texts fill the fields by position. All are strings, so swapping two would still compile
    // and only show up as the wrong message.
    static const files::SnapshotMessages messages{
        "unsafe resource path: ",
        "resource directory is missing or escaped the application root",
        "captured resource state must contain one workbook",
        "captured resource entry is invalid",
        "captured candidate filename or case is invalid",
        "captured resource size is invalid",
        "captured resource digest is invalid",
        "captured candidate workbook is missing",
        "captured candidate workbook integrity check failed",
    };
    return messages;
}

// A snapshot of this bank holds exactly the candidate workbook.
void check_snapshot(const Value& owner, const char* dir_key, const char* files_key, const std::string& candidate,
                    const files::FileChecks& checks)
{
    const fs::path folder = files::snapshot_folder(owner.get(dir_key), checks, snapshot_messages());
    const Value* entries = owner.get(files_key);
    if (entries == nullptr || !entries->is_list() || entries->items().size() != 1) {
        throw ValueError(snapshot_messages().count);
    }
    const Value& entry = entries->items().front();
    // The keys are checked before the path is read, since the pointer is used below without a null
    // test.
    files::check_entry_keys(entry, snapshot_messages());
    const Value* path = entry.get("path");
    // The comparison is exact, so "Book.xlsx" does not match "book.xlsx" even where the file
    // system ignores case.
    if (!path->is_text() || path->as_text() != candidate) {
        throw ValueError(snapshot_messages().name);
    }
    files::check_entry_values(entry, snapshot_messages());
    // The file path is built from the candidate name, which check_question has already found free
    // of separators, so it stays directly inside the snapshot folder.
    files::check_entry_file(entry, folder / base::utf8_path(candidate), checks, snapshot_messages());
}

void check_prompt_images(const Value* images, const files::FileChecks& checks)
{
    // Images are optional: an absent list passes, and so does an empty one.
    if (images == nullptr) {
        return;
    }
    if (!images->is_list()) {
        throw ValueError("prompt images must be a list");
    }
    static const files::SnapshotMessages messages{
        "", "", "", "prompt image entry is invalid", "prompt image is missing or escaped the application root",
        "prompt image size is invalid", "prompt image digest is invalid",
        "prompt image is missing or escaped the application root", "prompt image integrity check failed"};
    for (const Value& entry : images->items()) {
        files::check_entry_keys(entry, messages);
        // Unlike a workbook entry, an image path is looked up from the asset root instead of a
        // snapshot folder. No result means no usable file there, and that is reported before the
        // entry's values are examined.
        const std::optional<fs::path> file = files::file_under_root(*entry.get("path"), checks.root);
        if (!file) {
            throw ValueError(messages.name);
        }
        files::check_entry_values(entry, messages);
        files::check_entry_file(entry, *file, checks, messages);
    }
}

bool is_candidate_name(const Value* value)
{
    if (value == nullptr || !value->is_text()) {
        return false;
    }
    const std::string& name = value->as_text();
    // The explicit length 3 keeps the null character in the searched set; as a plain C string the
    // set would end after the backslash. The size test guards substr and demands a stem, so
    // ".xlsx" fails and "a.XLSX" passes.
    return name.size() > 5 && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           base::to_lower(name.substr(name.size() - 5)) == ".xlsx";
}

// Step, practice step and rule of one position: identities, references and units. Returns the units.
std::int64_t check_step(const Value& question, int ordinal, int position, const files::FileChecks& checks,
                        const std::string& candidate)
{
    // Positions count from 1 and the lists from 0. The caller must already have checked that all
    // three lists exist and are long enough.
    const Value& step = question.get("steps")->items()[position - 1];
    const Value& practice = question.get("practice_steps")->items()[position - 1];
    const Value& rule = question.get("scoring_rules")->items()[position - 1];
    // For ordinal 7 and position 2 this gives "Q007", "Q007-S02" and "Q007-P02". These ids do not
    // carry the "MSEXCEL-" prefix of the question id.
    const std::string question_code = numbered("Q%03d", ordinal);
    const std::string step_id = question_code + numbered("-S%02d", position);
    const std::string practice_id = question_code + numbered("-P%02d", position);
    // A value that is not a map, a missing key and a value that is not text all count as a
    // mismatch, so the caller needs no separate tests.
    const auto text_is = [](const Value& map, const char* key, const std::string& expected) {
        const Value* value = map.is_map() ? map.get(key) : nullptr;
        return value != nullptr && value->is_text() && value->as_text() == expected;
    };
    // A practice step must name exactly one step, the one at its own position.
    const Value* step_ids = practice.is_map() ? practice.get("step_ids") : nullptr;
    const bool maps_step = step_ids != nullptr && step_ids->is_list() && step_ids->items().size() == 1 &&
                           step_ids->items().front().is_text() && step_ids->items().front().as_text() == step_id;
    const Value* rule_id = rule.is_map() ? rule.get("id") : nullptr;
    const bool rule_named = rule_id != nullptr && rule_id->is_text() && !base::strip(rule_id->as_text()).empty();
    // Passing this test also proves that step, practice and rule are maps, which the direct
    // lookups of their units below depend on.
    if (!text_is(step, "id", step_id) || !text_is(practice, "id", practice_id) || !maps_step || !rule_named ||
        !text_is(rule, "step_id", step_id) || !text_is(rule, "practice_step_id", practice_id)) {
        throw ValueError("MS spreadsheet step references are invalid");
    }
    std::int64_t units[3] = {0, 0, 0};
    const Value* sources[3] = {step.get("score_units"), practice.get("score_units"), rule.get("score_units")};
    for (int index = 0; index < 3; ++index) {
        // An integer too large for small_int is refused here with the same message, so the
        // dereference below always has a value.
        if (sources[index] == nullptr || !sources[index]->is_int() || !sources[index]->small_int()) {
            throw ValueError("step score must be an integer");
        }
        units[index] = *sources[index]->small_int();
    }
    // The amount is stated three times and must agree: 700, 700, 700 passes, 700, 700, 650 does
    // not. Zero and negative amounts fail even when all three are equal.
    if (units[0] <= 0 || units[1] != units[0] || units[2] != units[0]) {
        throw ValueError("MS spreadsheet step scores are inconsistent");
    }
    check_snapshot(practice, "materials_dir", "material_files", candidate, checks);
    check_snapshot(practice, "answer_dir", "answer_files", candidate, checks);
    return units[0];
}

void check_question(const Value& question, int ordinal, std::set<std::int64_t>& internal_ids,
                    const files::FileChecks& checks)
{
    if (!question.is_map()) {
        throw ValueError("MS spreadsheet question must be an object");
    }
    const Value* id = question.get("id");
    if (id == nullptr || !id->is_text() || id->as_text() != numbered("MSEXCEL-Q%03d", ordinal)) {
        throw ValueError("MS spreadsheet question id is invalid");
    }
    const Value* ordinal_value = question.get("ordinal");
    if (ordinal_value == nullptr || !ordinal_value->is_int()) {
        throw ValueError("question ordinal must be an integer");
    }
    if (ordinal_value->as_int() != ordinal) {
        throw ValueError("MS spreadsheet ordinals must be continuous");
    }
    const Value* internal = question.get("source_internal_id");
    if (internal == nullptr || !internal->is_int()) {
        throw ValueError("source internal id must be an integer");
    }
    // The order matters: the id is inserted only once it is known to be positive and to fit, and
    // the insertion itself reveals a duplicate by returning false.
    if (internal->as_int() <= 0 || !internal->small_int() || !internal_ids.insert(*internal->small_int()).second) {
        throw ValueError("MS spreadsheet internal ids must be positive and unique");
    }
    // The same worth is stored in points and in hundredths of a point, and both must be right.
    if (!files::number_equals(question.get("score"), 20) || !files::number_equals(question.get("score_units"), 2000)) {
        throw ValueError("MS spreadsheet questions must total 20 points");
    }
    const Value* prompt = question.get("prompt");
    if (prompt == nullptr || !prompt->is_text() || base::strip(prompt->as_text()).empty()) {
        throw ValueError("MS spreadsheet prompt is required");
    }
    check_prompt_images(question.get("prompt_images"), checks);
    const Value* candidate = question.get("candidate_workbook");
    // The name has to be settled before the snapshots, because each of them is compared with it
    // and joined to it.
    if (!is_candidate_name(candidate)) {
        throw ValueError("MS spreadsheet candidate filename is invalid");
    }
    const std::string& name = candidate->as_text();
    check_snapshot(question, "materials_dir", "material_files", name, checks);
    check_snapshot(question, "full_answer_dir", "full_answer_files", name, checks);
    // These sizes are what allow check_step to index the lists directly.
    for (const char* key : {"steps", "practice_steps", "scoring_rules"}) {
        const Value* list = question.get(key);
        if (list == nullptr || !list->is_list() || list->items().size() != STEP_COUNT) {
            throw ValueError("MS spreadsheet question must contain three captured steps");
        }
    }
    std::int64_t total = 0;
    for (int position = 1; position <= STEP_COUNT; ++position) {
        total += check_step(question, ordinal, position, checks, name);
    }
    // Each step is positive by now, so only the sum is left to test: 600 + 600 + 800 passes, 600 +
    // 600 + 700 gives 1900 and fails.
    if (total != 2000) {
        throw ValueError("MS spreadsheet step scores must total 20 points");
    }
}

} // namespace

fs::path ms_spreadsheet_bank_path()
{
    return wps_spreadsheet_scoring::default_asset_root() / "ms_spreadsheet_bank.json";
}

Value validate_ms_spreadsheet_bank(const Value& bank, const std::optional<fs::path>& asset_root, bool verify_hashes)
{
    return files::checked_bank_questions(
        bank, "MS spreadsheet", "ms_spreadsheet", static_cast<std::size_t>(MS_SPREADSHEET_QUESTION_COUNT),
        asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root(), verify_hashes, check_question);
}

Value load_ms_spreadsheet_bank(const std::optional<fs::path>& path, bool verify_hashes)
{
    // The path is resolved before its parent is taken, so the asset root is the folder of the
    // resolved file, and a bank given by another path is checked against the files beside it, not
    // those of the default root.
    const fs::path file = base::_resolved(base::content_file(path ? *path : ms_spreadsheet_bank_path()));
    return validate_ms_spreadsheet_bank(read_json_document(file), file.parent_path(), verify_hashes);
}

} // namespace zedo::subjects
