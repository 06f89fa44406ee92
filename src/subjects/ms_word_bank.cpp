/*
 * Loads a JSON bank of Word questions and refuses it with a ValueError at the first broken rule,
 * otherwise handing back its question list unchanged. Validation first settles the bank as a whole
 * (subject, question count, ordinals, distinct ids) and then takes the questions one at a time.
 * Within a question the stages build on each other: candidate documents and the step table come
 * first, the snapshot, practice and rule checks compare against them, and the rule maxima feed the
 * reference data check. Later stages index into what earlier ones proved, so their order has to
 * stay.
 */
#include "subjects/ms_word_bank.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/json_file.h"
#include "subjects/ms_word_bank_checks.h"
#include "wps_word_scoring/engine.h"
#include "wps_word_scoring/value_numbers.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;
using ms_word_checks::FileChecks;
using ms_word_checks::path_identity;

namespace {

// A missing or non-text member becomes "", so a comparison with an expected id fails with the
// ordinary message instead of a type error.
std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Hands back a reference, not a copy, so the record has to outlive the loop that uses it.
const Value::Items& list_at(const Value& record, std::string_view key)
{
    return wps_word_scoring::sequence_items(record.get(key));
}

// The width is a minimum: padded(7, 3) gives "007", while padded(1234, 3) stays "1234".
std::string padded(std::int64_t number, std::size_t width)
{
    const std::string text = std::to_string(number);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

// A null pointer is passed on as an empty Value, which leaves the verdict on a missing path to
// bank_relative_path. The generic form uses forward slashes on every platform, so results can be
// compared as text.
std::string bank_path_text(const Value* value)
{
    return wps_word_scoring::bank_relative_path(value != nullptr ? *value : Value()).generic_string();
}

// Judges the name alone, ignoring case: "Task.DOCX" passes, and the file is not opened.
bool is_word_file(const std::string& path)
{
    const std::string lower = base::to_lower(path);
    return lower.ends_with(".doc") || lower.ends_with(".docx");
}

bool is_ordinal(const Value* value, std::size_t expected)
{
    return value != nullptr && base::loose_equal(*value, Value(static_cast<std::int64_t>(expected)));
}

// The identities of the listed paths that are valid; the group check refuses the others with its own message.
std::set<std::string> listed_identities(const Value& owner, std::string_view files_key)
{
    std::set<std::string> identities;
    for (const Value& entry : list_at(owner, files_key)) {
        try {
            // The path is converted before the insert, so an entry that throws adds nothing and
            // the loop moves on to the next one.
            identities.insert(path_identity(bank_path_text(entry.get("path"))));
        } catch (const ValueError&) {
        }
    }
    return identities;
}

// std::includes needs both ranges sorted the same way, which std::set guarantees. With listed {a,
// b, c}, wanted {a, c} passes and {a, d} fails; an empty wanted set passes.
bool contains_all(const std::set<std::string>& listed, const std::set<std::string>& wanted)
{
    return std::includes(listed.begin(), listed.end(), wanted.begin(), wanted.end());
}

// One shared name is enough, and an empty wanted set gives false, unlike contains_all.
bool contains_any(const std::set<std::string>& listed, const std::set<std::string>& wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& name) { return listed.count(name) > 0; });
}

// The candidate documents of a record, checked; returns their identities.
std::set<std::string> check_candidates(const Value& record, const std::string& id)
{
    const std::string primary = bank_path_text(record.get("candidate_document"));
    if (!is_word_file(primary)) {
        throw ValueError("question " + id + " candidate document must be a Word file");
    }
    const Value* listed = record.get("candidate_documents");
    // A value of the wrong type must be refused here, because ms_word_candidate_documents would
    // quietly fall back to the primary document for it. Absent and null both mean that only the
    // primary is used.
    if (listed != nullptr && !listed->is_null() && !listed->is_sequence()) {
        throw ValueError("question " + id + " candidate documents must be Word files");
    }
    // The result has at least one element, the listed documents or else the primary, so front()
    // below is valid.
    const std::vector<std::string> documents = ms_word_candidate_documents(record);
    if (documents.front() != primary) {
        throw ValueError("question " + id + " primary candidate document must be first");
    }
    std::set<std::string> identities;
    for (const std::string& document : documents) {
        // Uniqueness is judged on path identities, not on the path text, so two spellings that
        // share an identity count as a duplicate.
        if (!identities.insert(path_identity(document)).second) {
            throw ValueError("question " + id + " candidate documents must be unique");
        }
    }
    if (!std::all_of(documents.begin(), documents.end(), is_word_file)) {
        throw ValueError("question " + id + " candidate documents must be Word files");
    }
    return identities;
}

// Step ids in file order, plus the score of each id. The position in ids is what ties a practice
// step to its scoring step.
struct StepTable {
    std::vector<std::string> ids;
    std::map<std::string, std::int64_t> units;
};

// Requires as many practice steps as scoring steps; check_practice_step relies on that when it
// looks up ids by position.
StepTable check_steps(const Value& record, const std::string& id, std::int64_t ordinal)
{
    const auto& steps = list_at(record, "steps");
    if (steps.empty() || list_at(record, "practice_steps").size() != steps.size()) {
        throw ValueError("question " + id + " must have one practice snapshot per step");
    }
    StepTable table;
    std::int64_t total = 0;
    for (const Value& step : steps) {
        // Scores are read through ms_word_integer, so a fractional number is cut to its whole part
        // before it is added.
        const std::optional<std::int64_t> units = ms_word_integer(step.get("score_units"));
        if (!units) {
            throw ValueError("question " + id + " step scores must total 25 points");
        }
        total += *units;
        table.ids.push_back(text_or_empty(step.get("id")));
        table.units[table.ids.back()] = *units;
    }
    if (total != MS_WORD_QUESTION_UNITS) {
        throw ValueError("question " + id + " step scores must total 25 points");
    }
    for (std::size_t index = 0; index < steps.size(); ++index) {
        // For ordinal 7 the first step must be "Q007-S01" and the second "Q007-S02". Once this
        // loop passes, the ids are distinct and the units map holds one entry per step.
        const std::string expected = "Q" + padded(ordinal, 3) + "-S" + padded(static_cast<std::int64_t>(index + 1), 2);
        if (table.ids[index] != expected || !is_ordinal(steps[index].get("ordinal"), index + 1)) {
            throw ValueError("question " + id + " must use stable step ids");
        }
    }
    return table;
}

void check_question_snapshots(const Value& record, const std::string& id, const std::set<std::string>& documents,
                              const FileChecks& files)
{
    // Runs before the group check so that an unlisted candidate gets this message. An entry with
    // an invalid path is left out of the identities, so a candidate listed that way also counts as
    // missing.
    if (!contains_all(listed_identities(record, "material_files"), documents)) {
        throw ValueError("question " + id + " candidate documents are missing from materials");
    }
    ms_word_checks::check_resource_group(record, id, "materials_dir", "material_files", files);
    // The identities returned for the answer folder are kept, because the answer must contain
    // every candidate document just as the materials do.
    const auto answer = ms_word_checks::check_resource_group(record, id, "full_answer_dir", "full_answer_files", files);
    if (!contains_all(answer, documents)) {
        throw ValueError("question " + id + " candidate documents are missing from full answer");
    }
}

// Having two keys and finding both names rules out any extra key. The values under them are not
// looked at here.
bool reference_kinds_exactly(const Value* value)
{
    return value != nullptr && value->is_map() && value->as_map().size() == 2 && value->as_map().contains("material") &&
           value->as_map().contains("answer");
}

// Pins a practice step to the scoring step at the same position: in question 7, index 1 must be
// "Q007-P02" and name exactly "Q007-S02".
void check_practice_step(const Value& step, std::size_t index, const std::string& id, std::int64_t ordinal,
                         const StepTable& steps)
{
    const std::string number = padded(static_cast<std::int64_t>(index + 1), 2);
    if (text_or_empty(step.get("id")) != "Q" + padded(ordinal, 3) + "-P" + number || !is_ordinal(step.get("ordinal"), index + 1)) {
        throw ValueError("question " + id + " must use stable practice step ids");
    }
    const auto& named = list_at(step, "step_ids");
    if (named.size() != 1 || text_or_empty(&named.front()) != steps.ids[index]) {
        throw ValueError("question " + id + " practice step must map to its scoring step");
    }
    // An unreadable score gives an empty optional, which never equals a number, so it fails here
    // too. The at() lookup succeeds because the id comes from the same table.
    if (ms_word_integer(step.get("score_units")) != steps.units.at(steps.ids[index])) {
        throw ValueError("question " + id + " practice score must match its scoring step");
    }
    if (!reference_kinds_exactly(step.get("reference_score_units"))) {
        throw ValueError("question " + id + " practice step must include both reference totals");
    }
}

void check_practice_steps(const Value& record, const std::string& id, std::int64_t ordinal, const StepTable& steps,
                          const std::set<std::string>& documents, const FileChecks& files)
{
    const auto& practice = list_at(record, "practice_steps");
    std::vector<std::string> covered;
    for (std::size_t index = 0; index < practice.size(); ++index) {
        const Value& step = practice[index];
        check_practice_step(step, index, id, ordinal, steps);
        const std::string step_id = text_or_empty(step.get("id"));
        const auto material = ms_word_checks::check_resource_group(step, step_id, "materials_dir", "material_files", files);
        const auto answer = ms_word_checks::check_resource_group(step, step_id, "answer_dir", "answer_files", files);
        // Looser than the question-level check: a practice snapshot needs one candidate document
        // in its materials and one in its answer, not the whole set.
        if (!contains_any(material, documents) || !contains_any(answer, documents)) {
            throw ValueError("question " + id + " practice snapshot is missing every candidate document");
        }
        for (const Value& named : list_at(step, "step_ids")) {
            covered.push_back(text_or_empty(&named));
        }
    }
    // Comparing vectors tests order as well as membership, so the practice steps have to name the
    // scoring steps in file order.
    if (covered != steps.ids) {
        throw ValueError("question " + id + " practice steps must cover every scoring step");
    }
}

// Checks the rules in file order; returns each rule's maximum by its source ordinal.
std::map<std::int64_t, std::int64_t> check_rules(const Value& record, const std::string& id, const StepTable& steps,
                                                 const std::set<std::string>& documents)
{
    // counts numbers the rules within each step, step_sums adds up their scores, and maxima
    // becomes the result.
    std::map<std::string, std::int64_t> counts;
    std::map<std::string, std::int64_t> step_sums;
    std::map<std::int64_t, std::int64_t> maxima;
    std::set<std::string> ids;
    const auto& rules = list_at(record, "scoring_rules");
    const std::string primary = path_identity(bank_path_text(record.get("candidate_document")));
    for (const Value& rule : rules) {
        const std::string step_id = text_or_empty(rule.get("step_id"));
        if (steps.units.count(step_id) == 0) {
            throw ValueError("question " + id + " rule references an unknown step");
        }
        const std::string rule_id = text_or_empty(rule.get("id"));
        // The counter rises before it is formatted, so a step's first rule is R01. Rules of
        // different steps may alternate: S01-R01, S02-R01, S01-R02 is accepted, but a gap such as
        // R01, R03 is not.
        if (rule_id != step_id + "-R" + padded(++counts[step_id], 2)) {
            throw ValueError("question " + id + " must use stable rule ids");
        }
        const Value* own = rule.get("candidate_document");
        // A rule without its own document, or with an empty one, belongs to the primary document.
        const std::string document = own != nullptr && base::truthy(*own) ? path_identity(bank_path_text(own)) : primary;
        if (documents.count(document) == 0) {
            throw ValueError("question " + id + " rule references an unknown candidate document");
        }
        const std::optional<std::int64_t> source = ms_word_integer(rule.get("source_ordinal"));
        if (!source) {
            throw ValueError("question " + id + " rule has an invalid source ordinal");
        }
        const std::optional<std::int64_t> units = ms_word_integer(rule.get("score_units"));
        if (!maxima.emplace(*source, units.value_or(0)).second) {
            throw ValueError("question " + id + " source rule ordinals must be unique");
        }
        if (!units) {
            throw ValueError("question " + id + " rule scores must match each step");
        }
        step_sums[step_id] += *units;
        ids.insert(rule_id);
    }
    if (ids.size() != rules.size()) {
        throw ValueError("question " + id + " rule ids must be unique");
    }
    for (const auto& [step_id, units] : steps.units) {
        // Indexing creates a zero sum for a step without rules, so such a step fails unless its
        // own score is 0.
        if (step_sums[step_id] != units) {
            throw ValueError("question " + id + " rule scores must match each step");
        }
    }
    return maxima;
}

// Runs the stages for one question. The ordinal comes from the question's position in the list, so
// question 7 must carry the id "MSWORD-Q007".
void check_record(const Value& record, std::int64_t ordinal, const FileChecks& files)
{
    const std::string expected_id = "MSWORD-Q" + padded(ordinal, 3);
    const std::string id = text_or_empty(record.get("id"));
    if (id != expected_id) {
        // Names the question by its ordinal, because the id is the very thing that is wrong and
        // may be empty.
        throw ValueError("question " + std::to_string(ordinal) + " must use stable id " + expected_id);
    }
    if (ms_word_integer(record.get("score_units")) != MS_WORD_QUESTION_UNITS) {
        throw ValueError("question " + id + " must total 25 points");
    }
    const std::set<std::string> documents = check_candidates(record, id);
    const StepTable steps = check_steps(record, id, ordinal);
    check_question_snapshots(record, id, documents, files);
    check_practice_steps(record, id, ordinal, steps, documents, files);
    const auto maxima = check_rules(record, id, steps, documents);
    ms_word_checks::check_reference_data(record, id, maxima);
    // Practice steps are held to the same maxima as the whole question, since their reference data
    // is keyed to the same rules.
    for (const Value& step : list_at(record, "practice_steps")) {
        ms_word_checks::check_reference_data(step, text_or_empty(step.get("id")), maxima);
    }
}

} // namespace

fs::path ms_word_bank_path()
{
    return wps_word_scoring::default_project_root() / "ms_word_bank.json";
}

// Reads an integer leniently from a bool, integer, float, decimal or text. What cannot be
// converted gives an empty optional, so callers choose their own error message.
std::optional<std::int64_t> ms_word_integer(const Value* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_bool()) {
        return value->as_bool() ? 1 : 0;
    }
    if (value->is_int()) {
        return value->small_int();
    }
    if (value->is_float() || value->is_decimal()) {
        const double number = value->is_float() ? value->as_float() : base::parse_float(value->as_decimal().to_sci_string());
        // The bound lies just under the int64 limit of about 9.223e18, which keeps the cast below
        // defined. NaN and infinities are turned away by isfinite.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return std::nullopt;
        }
        // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<std::int64_t>(std::trunc(number));
    }
    if (value->is_text()) {
        try {
            const base::Integer number = base::parse_int(value->as_text());
            // Parsed text can be wider than a machine integer, so its range is tested before
            // get_si, which would otherwise cut off the high part.
            return number.fits_slong_p() ? std::optional<std::int64_t>(number.get_si()) : std::nullopt;
        } catch (const ValueError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Never returns an empty vector: a missing, empty or non-sequence list falls back to the single
// candidate_document. A bad path may throw ValueError.
std::vector<std::string> ms_word_candidate_documents(const Value& question)
{
    const Value* listed = question.get("candidate_documents");
    std::vector<std::string> documents;
    if (listed != nullptr && listed->is_sequence() && !listed->items().empty()) {
        for (const Value& item : listed->items()) {
            documents.push_back(bank_path_text(&item));
        }
        return documents;
    }
    return {bank_path_text(question.get("candidate_document"))};
}

Value validate_ms_word_bank(const Value& bank, const std::optional<fs::path>& asset_root, int expected_count,
                            bool verify_hashes)
{
    const Value* subject = bank.get("subject_code");
    if (subject == nullptr || wps_word_scoring::value_text(*subject) != "15") {
        throw ValueError("MS Word bank must belong to subject 15");
    }
    const Value* questions = bank.get("questions");
    const auto& items = wps_word_scoring::sequence_items(questions);
    // The sign is tested before the cast, because a negative count would turn into a huge unsigned
    // number.
    if (expected_count < 0 || items.size() != static_cast<std::size_t>(expected_count)) {
        throw ValueError("MS Word bank must contain " + std::to_string(expected_count) + " questions");
    }
    std::set<std::string> ids;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!is_ordinal(items[index].get("ordinal"), index + 1)) {
            throw ValueError("MS Word ordinals must be 1 through " + std::to_string(expected_count));
        }
        // Missing ids are stored as "", so two of them collide here; a single one is caught later
        // by check_record.
        ids.insert(text_or_empty(items[index].get("id")));
    }
    if (ids.size() != items.size()) {
        throw ValueError("MS Word ids must be unique");
    }
    FileChecks files;
    // The root stays empty when the caller gives none, and both settings travel unchanged to each
    // resource group check.
    files.root = asset_root ? std::optional<fs::path>(base::_resolved(*asset_root)) : std::nullopt;
    files.verify_hashes = verify_hashes;
    for (std::size_t index = 0; index < items.size(); ++index) {
        check_record(items[index], static_cast<std::int64_t>(index + 1), files);
    }
    // Keeps the result a list even when the bank has no questions member.
    return questions != nullptr ? *questions : Value::list();
}

Value load_ms_word_bank(const std::optional<fs::path>& path, int expected_count, bool verify_hashes)
{
    // The path is resolved before its parent is taken, because that folder serves as the asset
    // root for the files the bank lists.
    const fs::path file = base::_resolved(path ? *path : ms_word_bank_path());
    return validate_ms_word_bank(read_json_document(file), file.parent_path(), expected_count, verify_hashes);
}

} // namespace zedo::subjects
