/*
 * Looks up the fixed total for a reference snapshot, and answers only if several sources agree.
 * The caller's question record must match the built-in table of totals and the registry read
 * afresh from the bank file, and the folder on disk must then match the file list that both
 * declare. The checks run in that order, so the folder is examined last. Any disagreement or
 * exception gives an empty result, which is different from a total of 0.
 */
#include "wps_presentation_scoring/bank/reference_scores.h"

#include <cmath>
#include <system_error>

#include "base/paths.h"
#include "wps_presentation_scoring/bank/reference_registry.h"
#include "wps_presentation_scoring/bank/session_ids.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"
#include "wps_spreadsheet_scoring/session/reference_scores.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;
using base::Value;

// Keyed by question number; the first list holds the totals of the step materials, the second
// those of the step answers. Within a row each answer total is the next step's material total, and
// the last is 150. In question 3 the second step goes from 67 to 87, so it adds 20 units. A
// changed row must be matched by the bank's `reference_totals` and its number of steps, or lookups
// for that question return nothing.
const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS = {
    {1, {{0, 55, 65, 85, 130, 145}, {55, 65, 85, 130, 145, 150}}},
    {2, {{0, 40, 50, 90, 110, 125}, {40, 50, 90, 110, 125, 150}}},
    {3, {{0, 67, 87, 117}, {67, 87, 117, 150}}},
    {4, {{0, 20, 90, 140}, {20, 90, 140, 150}}},
    {5, {{0, 50, 80, 120}, {50, 80, 120, 150}}},
    {6, {{0, 20, 70, 90, 125, 145}, {20, 70, 90, 125, 145, 150}}},
    {7, {{0, 5, 14, 29, 60, 100, 130}, {5, 14, 29, 60, 100, 130, 150}}},
    {8, {{0, 45, 65, 85, 105, 130}, {45, 65, 85, 105, 130, 150}}},
    {9, {{0, 45, 65, 110, 125, 140}, {45, 65, 110, 125, 140, 150}}},
    {10, {{0, 40, 70, 100, 130}, {40, 70, 100, 130, 150}}},
    {11, {{0, 20, 40, 70, 80, 140}, {20, 40, 70, 80, 140, 150}}},
    {12, {{0, 30, 50, 95, 125}, {30, 50, 95, 125, 150}}},
    {13, {{0, 35, 75, 130, 135}, {35, 75, 130, 135, 150}}},
    {14, {{0, 25, 50, 90, 115, 130}, {25, 50, 90, 115, 130, 150}}},
    {15, {{0, 25, 45, 75, 120, 125}, {25, 45, 75, 120, 125, 150}}},
    {16, {{0, 65, 90, 105, 122.5, 132.5, 140}, {65, 90, 105, 122.5, 132.5, 140, 150}}},
    {17, {{0, 30, 35, 70, 80, 110, 130, 135}, {30, 35, 70, 80, 110, 130, 135, 150}}},
    {18, {{0, 25, 60, 75, 110, 125, 135, 140}, {25, 60, 75, 110, 125, 135, 140, 150}}},
    {19, {{0, 65, 90, 100, 117.5, 132.5, 140}, {65, 90, 100, 117.5, 132.5, 140, 150}}},
    {20, {{0, 45, 70, 90, 135}, {45, 70, 90, 135, 150}}},
};

namespace {

bool valid_total(double units)
{
    return std::isfinite(units) && units >= 0 && units <= REFERENCE_FULL_ANSWER_UNITS &&
           std::floor(units * 2) == units * 2;
}

// A number equal to `expected` by value; booleans are never numbers here.
bool number_equals(const Value* value, double expected)
{
    if (value == nullptr || !(value->is_int() || value->is_float())) {
        return false;
    }
    // Integers are converted first, so 55 and 55.0 in the bank both equal the table's 55.
    return (value->is_int() ? value->as_int().get_d() : value->as_float()) == expected;
}

// Length and order both count, because the index of a total is the index of its step.
bool totals_equal(const Value* list, const std::vector<double>& totals)
{
    if (list == nullptr || !list->is_sequence() || list->items().size() != totals.size()) {
        return false;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) {
        if (!number_equals(&list->items()[i], totals[i])) {
            return false;
        }
    }
    return true;
}

// The record names the same question, candidate and registered totals as the trusted entry.
bool record_agrees(const Value& question, const StepReferenceTotals& row, const RegistryEntry& entry)
{
    const Value* totals = question.get("reference_totals");
    const std::optional<std::string> name = registry_candidate_name(question.get("candidate_presentation"));
    // The id is dereferenced without a test, so callers must have made sure it is text, as
    // snapshot_total does. The candidate name is tested for presence before it is compared.
    return entry.question_id == question.get("id")->as_text() && totals != nullptr && totals->is_map() &&
           totals_equal(totals->get("materials"), row.materials) && totals_equal(totals->get("answers"), row.answers) &&
           number_equals(totals->get("full_answer"), REFERENCE_FULL_ANSWER_UNITS) && name &&
           *name == entry.candidate_name;
}

// The position of the step among the practice steps, which the record and the trusted entry must both number
// from 01 in order, exactly `count` of them.
std::optional<std::size_t> step_position(const Value& question, int number, const RegistryEntry& entry,
                                         const std::optional<std::string>& step_id, std::size_t count)
{
    // `count` is the length of the table row, so the table, the record and the registry entry must
    // all have the same number of steps.
    const Value* steps = question.get("practice_steps");
    if (!step_id || steps == nullptr || !steps->is_list() || steps->items().size() != count ||
        entry.steps.size() != count) {
        return std::nullopt;
    }
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < count; ++i) {
        const Value* id = steps->items()[i].get("id");
        const std::string expected = practice_step_id(number, static_cast<int>(i) + 1);
        if (id == nullptr || !id->is_text() || id->as_text() != expected || entry.steps[i].id != expected) {
            return std::nullopt;
        }
        // The loop goes on after a match, so a wrong id in a later step still rejects the record.
        // If no step has the requested id, the position stays empty and the lookup fails.
        position = expected == *step_id ? std::optional<std::size_t>(i) : position;
    }
    return position;
}

// The snapshot that the record and the trusted entry both declare for the request, with its total.
std::optional<std::pair<RegistrySnapshot, double>>
agreed_snapshot(const Value& question, int number, const StepReferenceTotals& row, const RegistryEntry& entry,
                const std::optional<std::string>& step_id, const std::string& kind)
{
    // A full answer belongs to the whole question, so a request that also names a step is refused.
    // The map comparison covers paths, sizes and digests, so one differing byte count is enough to
    // fail.
    if (kind == "full_answer") {
        const auto files = registry_snapshot(question.get("full_answer_files"), entry.candidate_name);
        if (step_id || !files || *files != entry.full_answer) {
            return std::nullopt;
        }
        return std::make_pair(*files, REFERENCE_FULL_ANSWER_UNITS);
    }
    // Other kinds must be turned away here, since the choices below treat whatever is not
    // "materials" as "answers".
    if (kind != "materials" && kind != "answers") {
        return std::nullopt;
    }
    const std::vector<double>& totals = kind == "materials" ? row.materials : row.answers;
    // For the second step of question 3 the position is 1, which selects 67 for materials and 87
    // for answers.
    const std::optional<std::size_t> position = step_position(question, number, entry, step_id, totals.size());
    if (!position || !valid_total(totals[*position])) {
        return std::nullopt;
    }
    // The list and the index can be used unchecked because step_position has already verified
    // both.
    const Value& step = question.get("practice_steps")->items()[*position];
    const auto files =
        registry_snapshot(step.get(kind == "materials" ? "material_files" : "answer_files"), entry.candidate_name);
    const RegistrySnapshot& trusted =
        kind == "materials" ? entry.steps[*position].materials : entry.steps[*position].answers;
    if (!files || *files != trusted) {
        return std::nullopt;
    }
    return std::make_pair(*files, totals[*position]);
}

// The folder is an absolute, link-free directory whose candidate file is a regular file listed exactly so.
bool candidate_folder_usable(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    const fs::path file = folder / fs::u8path(name);
    // symlink_status does not follow links, so a folder or file that is itself a link fails its
    // type test. The search for a link component also covers the directories above, which those
    // two tests don't see.
    return folder.is_absolute() && fs::is_directory(fs::symlink_status(folder, error)) &&
           fs::is_regular_file(fs::symlink_status(file, error)) && !base::first_link_component(file) &&
           wps_spreadsheet_scoring::listed_exactly(folder, name);
}

std::vector<wps_spreadsheet_scoring::DeclaredFile> declared_files(const RegistrySnapshot& snapshot)
{
    std::vector<wps_spreadsheet_scoring::DeclaredFile> files;
    for (const auto& [path, file] : snapshot) {
        // The order changes here: the snapshot stores size before digest, while the declaration
        // takes path, digest and size.
        files.push_back({path, file.second, file.first});
    }
    return files;
}

// Runs the whole chain and returns the total of the agreed snapshot. It may throw; the public
// function below absorbs that.
std::optional<double> snapshot_total(const Value& question, const fs::path& candidate_folder,
                                     const std::optional<std::string>& step_id, const std::string& kind,
                                     const std::optional<fs::path>& asset_root)
{
    const Value* id = question.is_map() ? question.get("id") : nullptr;
    const Value* ordinal = question.is_map() ? question.get("ordinal") : nullptr;
    const std::optional<int> number =
        id != nullptr && id->is_text() ? presentation_question_number(id->as_text()) : std::nullopt;
    // The ordinal must repeat the number taken from the id, so a record whose two fields name
    // different questions is rejected before the bank file is read.
    if (!number || ordinal == nullptr || !ordinal->is_int() || ordinal->as_int() != *number) {
        return std::nullopt;
    }
    const auto row = REFERENCE_STEP_TOTAL_UNITS.find(*number);
    const std::map<int, RegistryEntry> registry =
        trusted_registry(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root());
    const auto entry = registry.find(*number);
    // Both lookups are tested before they are dereferenced. A bank of 19 questions has no entry
    // 20, so that question gives nothing although the table has a row for it.
    if (row == REFERENCE_STEP_TOTAL_UNITS.end() || entry == registry.end() ||
        !record_agrees(question, row->second, entry->second)) {
        return std::nullopt;
    }
    const auto agreed = agreed_snapshot(question, *number, row->second, entry->second, step_id, kind);
    // The usability test comes before the folder is compared with the declaration, so the
    // comparison runs only on a link-free directory that holds the candidate file.
    if (!agreed || !candidate_folder_usable(candidate_folder, entry->second.candidate_name) ||
        !wps_spreadsheet_scoring::folder_matches_declaration(candidate_folder, declared_files(agreed->first))) {
        return std::nullopt;
    }
    return agreed->second;
}

} // namespace

std::optional<double> reference_total_units_for_snapshot(const Value& question, const fs::path& candidate_folder,
                                                         const std::optional<std::string>& step_id,
                                                         const std::string& snapshot_kind,
                                                         const std::optional<fs::path>& asset_root)
{
    // A failure anywhere in the chain, such as an error while examining the folder, means that no
    // reference total applies. The caller can't tell it from an ordinary mismatch.
    try {
        return snapshot_total(question, candidate_folder, step_id, snapshot_kind, asset_root);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zedo::wps_presentation_scoring
