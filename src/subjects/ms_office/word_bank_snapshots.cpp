// Declared file groups and the captured reference data of the MS Word bank.
#include <algorithm>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_bank_checks.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::subjects::ms_word_checks {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// The order matters for messages: "material" is examined first, so its fault is the one raised
// when both kinds are wrong.
constexpr const char* KINDS[] = {"material", "answer"};

std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Turns an absent member into a null Value, so that bank_relative_path alone decides what happens
// to a missing path.
fs::path bank_path(const Value* value)
{
    return wps_word_scoring::bank_relative_path(value != nullptr ? *value : Value());
}

// Goes from cheap to costly: place, existence, size, then digest. A file of the wrong size is
// refused before its content is hashed.
void check_declared_file(const fs::path& root, const fs::path& folder, const Value& entry, bool verify_hashes)
{
    // The path is resolved before the containment test, so the test sees where the joined path
    // really leads and not how it was written.
    const fs::path file = base::_resolved(root / folder / bank_path(entry.get("path")));
    if (!base::_is_within(root, file)) {
        throw ValueError("relative resource path cannot escape the application root");
    }
    std::error_code error;
    // The overload with an error code reports a missing file or a failed query as false instead of
    // throwing, so both end in the message below.
    if (!fs::is_regular_file(file, error)) {
        throw ValueError("resource file is missing: " + base::path_utf8(file));
    }
    const auto size = fs::file_size(file, error);
    const std::optional<std::int64_t> declared_size = ms_word_integer(entry.get("size"));
    // `error` is tested first because file_size returns a meaningless value on failure. A declared
    // size that is absent or not a whole number counts as a mismatch.
    if (error || !declared_size || static_cast<std::int64_t>(size) != *declared_size) {
        throw ValueError("resource size mismatch: " + base::path_utf8(file));
    }
    const std::string digest = base::to_lower(text_or_empty(entry.get("sha256")));
    // The declared digest must have 64 characters even when hashes are not compared. With
    // `verify_hashes` false the second half is cut short and the file content is not read.
    if (digest.size() != 64 || (verify_hashes && digest != base::sha256_file_hex(file))) {
        throw ValueError("resource SHA-256 mismatch: " + base::path_utf8(file));
    }
}

// Callers rely on this before they dereference find() for either kind without a null test.
bool has_both_kinds(const Value* value)
{
    return value != nullptr && value->is_map() && value->as_map().size() == 2 && value->as_map().contains("material") &&
           value->as_map().contains("answer");
}

std::string owner_kind(const std::string& owner_id, const char* kind)
{
    return owner_id + " " + kind;
}

// The listed correct rules of one kind, as source ordinals, checked to be distinct and known.
std::vector<std::int64_t> correct_ordinals(const Value& listed, const std::string& owner_id, const char* kind,
                                           const std::map<std::int64_t, std::int64_t>& maxima)
{
    // The message names both snapshots, since a kind whose value is not a list is treated like a
    // kind that is missing.
    if (!listed.is_sequence()) {
        throw ValueError(owner_id + " must include both reference correct-rule snapshots");
    }
    std::vector<std::int64_t> ordinals;
    bool unknown = false;
    for (const Value& item : listed.items()) {
        const std::optional<std::int64_t> ordinal = ms_word_integer(&item);
        // Unknown ordinals are noted and not raised at once, so that duplicates are reported
        // first: with rules 1 to 5, the list 3, 3, 99 gives the "unique" message. An unreadable
        // item is stored as 0 and also sets the flag, so it cannot pass.
        unknown = unknown || !ordinal || maxima.count(*ordinal) == 0;
        ordinals.push_back(ordinal.value_or(0));
    }
    std::vector<std::int64_t> sorted = ordinals;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        throw ValueError(owner_kind(owner_id, kind) + " reference rules must be unique");
    }
    if (unknown) {
        throw ValueError(owner_kind(owner_id, kind) + " references an unknown scoring rule");
    }
    // The ascending order is part of the contract, because captured_rule_units compares this list
    // with the keys of a std::map. The input 5, 2 comes back as 2, 5.
    return sorted;
}

// The sum of the captured rule units of one kind, checked against the correct rules and the rules' maxima.
std::int64_t captured_rule_units(const Value& units, const std::string& owner_id, const char* kind,
                                 const std::vector<std::int64_t>& ordinals,
                                 const std::map<std::int64_t, std::int64_t>& maxima)
{
    const std::string owner = owner_kind(owner_id, kind);
    if (!units.is_map()) {
        throw ValueError(owner + " reference rule scores are invalid");
    }
    std::map<std::int64_t, std::int64_t> by_ordinal;
    for (const auto& entry : units.as_map()) {
        const auto ordinal = ms_word_integer(&entry.key);
        const auto earned = ms_word_integer(&entry.value);
        // emplace fails when two keys convert to the same number, so a rule cannot be given two
        // scores.
        if (!ordinal || !earned || !by_ordinal.emplace(*ordinal, *earned).second) {
            throw ValueError(owner + " reference rule scores are invalid");
        }
    }
    std::vector<std::int64_t> keys;
    for (const auto& [ordinal, earned] : by_ordinal) {
        keys.push_back(ordinal);
    }
    // The scored rules must be exactly the correct rules. A std::map yields its keys in ascending
    // order, so the two lists can be compared element by element.
    if (keys != ordinals) {
        throw ValueError(owner + " reference rules must match its captured total and correct rules");
    }
    std::int64_t total = 0;
    for (const auto& [ordinal, earned] : by_ordinal) {
        // at() finds its key: the keys equal `ordinals`, and correct_ordinals accepted those only
        // if they are in `maxima`. Both bounds are inclusive, so with a maximum of 150 the values
        // 0 and 150 pass and 151 does not.
        if (earned < 0 || earned > maxima.at(ordinal)) {
            throw ValueError(owner + " reference rule score is outside its allowed range");
        }
        total += earned;
    }
    return total;
}

// Separates two cases: a missing map or kind raises KeyError, while a total that is not a whole
// number gives an empty optional. The caller's comparison then finds that unequal to any expected
// total.
std::optional<std::int64_t> captured_total(const Value& owner, const char* kind)
{
    const Value* totals = owner.get("reference_score_units");
    if (totals == nullptr || !totals->is_map()) {
        throw base::KeyError("reference_score_units");
    }
    const Value* total = totals->as_map().find(kind);
    if (total == nullptr) {
        throw base::KeyError(kind);
    }
    return ms_word_integer(total);
}

void check_candidate_answers(const Value& owner, const std::string& owner_id,
                             const std::map<std::int64_t, std::int64_t>& maxima)
{
    const Value* answers = owner.get("reference_candidate_answers");
    // Candidate answers are optional; absent and null both pass. Once given, they must cover both
    // kinds, though the map of a kind may be empty.
    if (answers == nullptr || answers->is_null()) {
        return;
    }
    if (!has_both_kinds(answers)) {
        throw ValueError(owner_id + " must include both reference candidate-answer snapshots");
    }
    for (const char* kind : KINDS) {
        const Value& map = *answers->as_map().find(kind);
        if (!map.is_map()) {
            throw ValueError(owner_kind(owner_id, kind) + " candidate answers must be an object");
        }
        for (const auto& entry : map.as_map()) {
            // The keys are checked and the values are not, so an answer may be of any type here.
            const std::optional<std::int64_t> ordinal = ms_word_integer(&entry.key);
            if (!ordinal) {
                throw ValueError(owner_kind(owner_id, kind) + " candidate answers use an invalid rule ordinal");
            }
            if (maxima.count(*ordinal) == 0) {
                throw ValueError(owner_kind(owner_id, kind) + " candidate answers reference an unknown scoring rule");
            }
        }
    }
}

} // namespace

std::string bank_path_text(const Value* value)
{
    return base::generic_path_utf8(bank_path(value));
}

bool is_ordinal(const Value* value, std::size_t expected)
{
    // The null test is needed before the dereference; an absent ordinal equals nothing.
    return value != nullptr && base::loose_equal(*value, Value(static_cast<std::int64_t>(expected)));
}

std::string path_identity(const std::string& path)
{
    return base::to_lower(base::relative_path_identity(path));
}

std::set<std::string> check_resource_group(const Value& owner, const std::string& owner_id, const char* dir_key,
                                           const char* files_key, const FileChecks& files)
{
    // The folder is converted even when there is no root to search, so a folder path that
    // bank_relative_path refuses is found in a check of the declarations alone.
    const fs::path folder = bank_path(owner.get(dir_key));
    const Value* listed = owner.get(files_key);
    if (listed == nullptr || !listed->is_sequence() || listed->items().empty()) {
        throw ValueError(owner_id + " must list captured resource files");
    }
    std::set<std::string> identities;
    for (const Value& entry : listed->items()) {
        // Identities leave out the folder, as listed paths are relative to it. This matches the
        // candidate documents, which are compared with these identities directly.
        if (!identities.insert(path_identity(base::generic_path_utf8(bank_path(entry.get("path"))))).second) {
            throw ValueError(owner_id + " has duplicate resource paths");
        }
        // The disk check sits inside the loop, so a missing first file is reported before a
        // duplicate further down the list.
        if (files.root) {
            check_declared_file(*files.root, folder, entry, files.verify_hashes);
        }
    }
    return identities;
}

// Derives the total that each kind ought to have and compares it with the captured one.
// `rule_maxima` must come from rules that already passed their checks, because it decides both
// which ordinals are known and how much each can earn.
void check_reference_data(const Value& owner, const std::string& owner_id,
                          const std::map<std::int64_t, std::int64_t>& rule_maxima)
{
    const Value* correct = owner.get("reference_correct_rule_ordinals");
    if (!has_both_kinds(correct)) {
        throw ValueError(owner_id + " must include both reference correct-rule snapshots");
    }
    const Value* units = owner.get("reference_rule_score_units");
    const bool units_given = units != nullptr && !units->is_null();
    // Tested before the loop because the fault concerns both kinds at once; the message uses the
    // first kind.
    if (units_given && !units->is_map()) {
        throw ValueError(owner_kind(owner_id, KINDS[0]) + " reference rule scores are invalid");
    }
    for (const char* kind : KINDS) {
        const auto ordinals = correct_ordinals(*correct->as_map().find(kind), owner_id, kind, rule_maxima);
        // Rule units may be missing altogether, for one kind, or be null. Each of these falls back
        // to full marks for the correct rules.
        const Value* kind_units = units_given ? units->as_map().find(kind) : nullptr;
        std::int64_t expected = 0;
        if (kind_units != nullptr && !kind_units->is_null()) {
            expected = captured_rule_units(*kind_units, owner_id, kind, ordinals, rule_maxima);
        } else {
            for (const std::int64_t ordinal : ordinals) {
                // With correct rules 1 and 3 and maxima of 50 and 75 units, the expected total is
                // 125. at() cannot miss, since correct_ordinals refused unknown ordinals.
                expected += rule_maxima.at(ordinal);
            }
        }
        // An unreadable total is an empty optional and so differs even from an expected 0.
        if (captured_total(owner, kind) != expected) {
            throw ValueError(owner_kind(owner_id, kind) + " reference rules must match its captured total");
        }
    }
    check_candidate_answers(owner, owner_id, rule_maxima);
}

} // namespace zedo::subjects::ms_word_checks
