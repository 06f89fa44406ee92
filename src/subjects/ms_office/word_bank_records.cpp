// The per-question checks of the MS Word bank: identifiers, candidate documents, steps, practice snapshots
// and rules, in the order in which their faults are reported.
#include <algorithm>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/text.h"
#include "base/value.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_bank_checks.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::subjects::ms_word_checks {

using base::Value;
using base::ValueError;

namespace {

// Folds a missing value, a null and any non-text value into the empty text, so the id checks below
// need a single comparison: an id stored as a number fails exactly like one that is absent.
std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

const Value::Items& list_at(const Value& record, std::string_view key)
{
    return wps_word_scoring::sequence_items(record.get(key));
}

// Pads on the left with zeros and never cuts: 7 at width 3 gives "007", while 1234 at width 3
// stays "1234". The ids compared below are built from this text, so a change of width changes
// which ids a bank has to carry.
std::string padded(std::int64_t number, std::size_t width)
{
    const std::string text = std::to_string(number);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

// Lower-cases the path first, so "Essay.DOCX" passes. Only the ending of the name is looked at;
// the file is not opened.
bool is_word_file(const std::string& path)
{
    const std::string lower = base::to_lower(path);
    return lower.ends_with(".doc") || lower.ends_with(".docx");
}

// The identities of the listed paths that are valid; the group check refuses the others with its own message.
std::set<std::string> listed_identities(const Value& owner, std::string_view files_key)
{
    std::set<std::string> identities;
    for (const Value& entry : list_at(owner, files_key)) {
        // A path that bank_path_text refuses is skipped here instead of ending the check, because
        // the callers use this set only to ask whether the candidate documents are listed. The
        // same list then goes through check_resource_group, which raises for the bad path.
        try {
            identities.insert(path_identity(bank_path_text(entry.get("path"))));
        } catch (const ValueError&) {
        }
    }
    return identities;
}

// std::includes needs both ranges sorted by the same order, which two std::set objects with the
// default comparison provide. An empty `wanted` counts as contained.
bool contains_all(const std::set<std::string>& listed, const std::set<std::string>& wanted)
{
    return std::includes(listed.begin(), listed.end(), wanted.begin(), wanted.end());
}

// One shared identity is enough here, in contrast to contains_all; an empty `wanted` gives false.
bool contains_any(const std::set<std::string>& listed, const std::set<std::string>& wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& name) { return listed.count(name) > 0; });
}

// The candidate documents of a record, checked; returns their identities.
std::set<std::string> check_candidates(const Value& record, const std::string& id)
{
    // `primary` is the "/" form of the path with its letter case kept. It is compared literally
    // with the first listed document further down, whereas the duplicate test works on lower-cased
    // identities.
    const std::string primary = bank_path_text(record.get("candidate_document"));
    if (!is_word_file(primary)) {
        throw ValueError("question " + id + " candidate document must be a Word file");
    }
    const Value* listed = record.get("candidate_documents");
    // An absent or null list is accepted and left to ms_word_candidate_documents. A value of
    // another type, such as a single text, is refused before that call.
    if (listed != nullptr && !listed->is_null() && !listed->is_sequence()) {
        throw ValueError("question " + id + " candidate documents must be Word files");
    }
    const std::vector<std::string> documents = ms_word_candidate_documents(record);
    if (documents.front() != primary) {
        throw ValueError("question " + id + " primary candidate document must be first");
    }
    std::set<std::string> identities;
    for (const std::string& document : documents) {
        // Duplicates are found by identity, so "Docs/A.docx" and "docs/a.docx" count as the same
        // document although their texts differ.
        if (!identities.insert(path_identity(document)).second) {
            throw ValueError("question " + id + " candidate documents must be unique");
        }
    }
    // Runs after the uniqueness test on purpose of order: a list that has both a repeated name and
    // a non-Word name is reported as not unique.
    if (!std::all_of(documents.begin(), documents.end(), is_word_file)) {
        throw ValueError("question " + id + " candidate documents must be Word files");
    }
    return identities;
}

// The scoring steps in the form the later checks need: `ids` keeps the file order, so position N
// pairs with practice step N, and `units` finds a step's score by its id. Once check_steps
// returns, the ids are distinct and each one has an entry in `units`.
struct StepTable {
    std::vector<std::string> ids;
    std::map<std::string, std::int64_t> units;
};

// Gathers ids and units in a first pass and compares them in later ones, so a wrong score is
// reported before a wrong step id. The table it returns is what the practice and rule checks
// measure against.
StepTable check_steps(const Value& record, const std::string& id, std::int64_t ordinal)
{
    const auto& steps = list_at(record, "steps");
    // Equal, non-zero counts are a precondition for check_practice_step, which uses the position
    // of a practice step as an index into the scoring steps.
    if (steps.empty() || list_at(record, "practice_steps").size() != steps.size()) {
        throw ValueError("question " + id + " must have one practice snapshot per step");
    }
    StepTable table;
    std::int64_t total = 0;
    for (const Value& step : steps) {
        // A score that is not a whole number gets the same message as a wrong sum, since no total
        // can be formed from it.
        const std::optional<std::int64_t> units = ms_word_integer(step.get("score_units"));
        if (!units) {
            throw ValueError("question " + id + " step scores must total 25 points");
        }
        total += *units;
        table.ids.push_back(text_or_empty(step.get("id")));
        // Two steps with the same id would overwrite each other here, but such a record does not
        // get through: the id test below expects a different id at each position.
        table.units[table.ids.back()] = *units;
    }
    if (total != MS_WORD_QUESTION_UNITS) {
        throw ValueError("question " + id + " step scores must total 25 points");
    }
    for (std::size_t index = 0; index < steps.size(); ++index) {
        // For question 7 the second step has index 1, so its id must be "Q007-S02" and its ordinal
        // 2. Ids thus depend on position, and moving a step without renumbering it is refused.
        const std::string expected = base::concat("Q", padded(ordinal, 3), "-S", padded(static_cast<std::int64_t>(index + 1), 2));
        if (table.ids[index] != expected || !is_ordinal(steps[index].get("ordinal"), index + 1)) {
            throw ValueError("question " + id + " must use stable step ids");
        }
    }
    return table;
}

// Requires the whole set of candidate documents in both the materials and the full answer, which
// is stricter than the rule for practice snapshots.
void check_question_snapshots(const Value& record, const std::string& id, const std::set<std::string>& documents,
                              const FileChecks& files)
{
    // This test comes before the group check of the materials, so a missing candidate document is
    // reported ahead of a duplicate path or a fault on disk. For the full answer the order is the
    // reverse, as its identities come from the group check itself.
    if (!contains_all(listed_identities(record, "material_files"), documents)) {
        throw ValueError("question " + id + " candidate documents are missing from materials");
    }
    check_resource_group(record, id, "materials_dir", "material_files", files);
    const auto answer = check_resource_group(record, id, "full_answer_dir", "full_answer_files", files);
    if (!contains_all(answer, documents)) {
        throw ValueError("question " + id + " candidate documents are missing from full answer");
    }
}

// A size of 2 together with both names leaves no room for a further key. The totals themselves are
// not looked at here; check_reference_data compares them later.
bool reference_kinds_exactly(const Value* value)
{
    return value != nullptr && value->is_map() && value->as_map().size() == 2 && value->as_map().contains("material") &&
           value->as_map().contains("answer");
}

// Ties one practice step to the scoring step at the same `index`. The caller must have run
// check_steps first, because `steps.ids[index]` is read without a bounds test.
void check_practice_step(const Value& step, std::size_t index, const std::string& id, std::int64_t ordinal,
                         const StepTable& steps)
{
    const std::string number = padded(static_cast<std::int64_t>(index + 1), 2);
    // Practice ids use "-P" where scoring ids use "-S": the third practice step of question 12 is
    // "Q012-P03" with ordinal 3.
    if (text_or_empty(step.get("id")) != base::concat("Q", padded(ordinal, 3), "-P", number) || !is_ordinal(step.get("ordinal"), index + 1)) {
        throw ValueError("question " + id + " must use stable practice step ids");
    }
    const auto& named = list_at(step, "step_ids");
    // The size test stands first so that front() is not reached on an empty list. A practice step
    // may name one scoring step, and it has to be the one at its own position.
    if (named.size() != 1 || text_or_empty(&named.front()) != steps.ids[index]) {
        throw ValueError("question " + id + " practice step must map to its scoring step");
    }
    // The left side is an optional, and an empty optional is unequal to any number, so an absent
    // or unreadable score is refused as well. The lookup with at() finds its key because the id
    // comes from the same table.
    if (ms_word_integer(step.get("score_units")) != steps.units.at(steps.ids[index])) {
        throw ValueError("question " + id + " practice score must match its scoring step");
    }
    if (!reference_kinds_exactly(step.get("reference_score_units"))) {
        throw ValueError("question " + id + " practice step must include both reference totals");
    }
}

// Checks each practice step completely, files included, before going on to the next, so the fault
// of the earliest step is reported.
void check_practice_steps(const Value& record, const std::string& id, std::int64_t ordinal, const StepTable& steps,
                          const std::set<std::string>& documents, const FileChecks& files)
{
    const auto& practice = list_at(record, "practice_steps");
    std::vector<std::string> covered;
    for (std::size_t index = 0; index < practice.size(); ++index) {
        const Value& step = practice[index];
        check_practice_step(step, index, id, ordinal, steps);
        const std::string step_id = text_or_empty(step.get("id"));
        const auto material = check_resource_group(step, step_id, "materials_dir", "material_files", files);
        const auto answer = check_resource_group(step, step_id, "answer_dir", "answer_files", files);
        // Each of the two groups needs at least one candidate document, not all of them: with two
        // candidates, a snapshot that holds just the second is accepted.
        if (!contains_any(material, documents) || !contains_any(answer, documents)) {
            throw ValueError("question " + id + " practice snapshot is missing every candidate document");
        }
        for (const Value& named : list_at(step, "step_ids")) {
            covered.push_back(text_or_empty(&named));
        }
    }
    // Compares order as well as content, so the practice steps have to name the scoring steps in
    // the order of the record.
    if (covered != steps.ids) {
        throw ValueError("question " + id + " practice steps must cover every scoring step");
    }
}

// What the rule checks gather in file order.
struct RuleTally {
    std::map<std::string, std::int64_t> counts;    // rules per step, for the running numbers
    std::map<std::string, std::int64_t> step_sums; // rule units per step
    std::map<std::int64_t, std::int64_t> maxima;   // each rule's units by its source ordinal
    std::set<std::string> ids;
};

// Checks one rule and adds it to `tally`. The rules must be passed in file order, since the number
// expected in a rule's id is the count of rules seen so far for its step.
void check_rule(const Value& rule, const std::string& id, const StepTable& steps,
                const std::set<std::string>& documents, const std::string& primary, RuleTally& tally)
{
    const std::string step_id = text_or_empty(rule.get("step_id"));
    if (steps.units.count(step_id) == 0) {
        throw ValueError("question " + id + " rule references an unknown step");
    }
    const std::string rule_id = text_or_empty(rule.get("id"));
    // The count is raised before it is used, so numbering starts at 01 and runs separately for
    // each step. With the order S01, S02, S01 the expected endings are "S01-R01", "S02-R01" and
    // "S01-R02".
    if (rule_id != step_id + "-R" + padded(++tally.counts[step_id], 2)) {
        throw ValueError("question " + id + " must use stable rule ids");
    }
    const Value* own = rule.get("candidate_document");
    // A rule without a document of its own, or with an empty one, belongs to the primary document.
    // `primary` is already an identity, as the set lookup below requires.
    const std::string document = own != nullptr && base::truthy(*own) ? path_identity(bank_path_text(own)) : primary;
    if (documents.count(document) == 0) {
        throw ValueError("question " + id + " rule references an unknown candidate document");
    }
    const std::optional<std::int64_t> source = ms_word_integer(rule.get("source_ordinal"));
    if (!source) {
        throw ValueError("question " + id + " rule has an invalid source ordinal");
    }
    const std::optional<std::int64_t> units = ms_word_integer(rule.get("score_units"));
    // Unreadable units are stored as 0 for the moment, so that a repeated source ordinal is
    // reported before an invalid score. The next test refuses the rule in that case, so the
    // placeholder does not reach the caller.
    if (!tally.maxima.emplace(*source, units.value_or(0)).second) {
        throw ValueError("question " + id + " source rule ordinals must be unique");
    }
    if (!units) {
        throw ValueError("question " + id + " rule scores must match each step");
    }
    tally.step_sums[step_id] += *units;
    tally.ids.insert(rule_id);
}

// Checks the rules in file order; returns each rule's maximum by its source ordinal.
std::map<std::int64_t, std::int64_t> check_rules(const Value& record, const std::string& id, const StepTable& steps,
                                                 const std::set<std::string>& documents)
{
    // The tally spans all rules of the question, which makes source ordinals unique across steps
    // and not just within one.
    RuleTally tally;
    const auto& rules = list_at(record, "scoring_rules");
    const std::string primary = path_identity(bank_path_text(record.get("candidate_document")));
    for (const Value& rule : rules) {
        check_rule(rule, id, steps, documents, primary, tally);
    }
    if (tally.ids.size() != rules.size()) {
        throw ValueError("question " + id + " rule ids must be unique");
    }
    for (const auto& [step_id, units] : steps.units) {
        // A step without rules gets a sum of 0 from operator[], so it passes only if its own score
        // is 0. Rules worth 100 and 150 units fill a step of 250.
        if (tally.step_sums[step_id] != units) {
            throw ValueError("question " + id + " rule scores must match each step");
        }
    }
    return tally.maxima;
}

} // namespace

// The order of the calls is a data dependency: the document identities and the step table feed the
// later checks, and the rule maxima must exist before any reference data can be compared.
void check_record(const Value& record, std::int64_t ordinal, const FileChecks& files)
{
    const std::string expected_id = "MSWORD-Q" + padded(ordinal, 3);
    const std::string id = text_or_empty(record.get("id"));
    if (id != expected_id) {
        throw ValueError("question " + std::to_string(ordinal) + " must use stable id " + expected_id);
    }
    // The declared score is tested apart from the sum of the steps; check_steps holds that sum to
    // the same constant.
    if (ms_word_integer(record.get("score_units")) != MS_WORD_QUESTION_UNITS) {
        throw ValueError("question " + id + " must total 25 points");
    }
    const std::set<std::string> documents = check_candidates(record, id);
    const StepTable steps = check_steps(record, id, ordinal);
    check_question_snapshots(record, id, documents, files);
    check_practice_steps(record, id, ordinal, steps, documents, files);
    const auto maxima = check_rules(record, id, steps, documents);
    check_reference_data(record, id, maxima);
    // Practice steps are measured against the maxima of the whole question, so their reference
    // data may name rules of any step.
    for (const Value& step : list_at(record, "practice_steps")) {
        check_reference_data(step, text_or_empty(step.get("id")), maxima);
    }
}

} // namespace zedo::subjects::ms_word_checks
