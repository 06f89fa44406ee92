/*
 * Turns the bank file on disk into a map from question number to the file snapshots it declares.
 * Each lookup reads and parses the file again and keeps nothing between calls. Checks work from
 * single files up to steps, questions and the whole bank, and a failure at any level is passed
 * upward as an empty result. One bad entry thus empties the whole registry, and callers never see
 * a partial one. The two public helpers apply the same rules to records that come from elsewhere,
 * so both sides can be compared directly.
 */
#include "wps_presentation_scoring/bank/reference_registry.h"

#include <set>

#include "base/file_read.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_presentation_scoring/bank/session_ids.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"
#include "wps_spreadsheet_scoring/session/snapshot.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;
using base::Value;

namespace {

// The bank file of twenty questions stays far below this; a larger file is not a shipped bank.
constexpr std::size_t MAX_BANK_BYTES = 64U * 1024 * 1024;

// A relative path without surrounding white space, drive, root or climbing part, written with "/".
std::optional<std::string> safe_relative(const Value* value)
{
    // White space at either end is refused, not trimmed, so " deck.pptx" gives nothing and does
    // not turn into another name.
    if (value == nullptr || !value->is_text() || base::strip(value->as_text()) != value->as_text()) {
        return std::nullopt;
    }
    try {
        return wps_spreadsheet_scoring::slash_path(base::_safe_relative_path(value->as_text()));
    } catch (const std::exception&) {
        // A refused path becomes an empty result here, so one helper reports its failures in the
        // same way as the others.
        return std::nullopt;
    }
}

// The value may be an integer of any size, so the range test must come before get_si, which would
// otherwise return only part of a number too large for a long. Zero is allowed.
std::optional<std::uintmax_t> file_size(const Value* value)
{
    if (value == nullptr || !value->is_int() || value->as_int() < 0 || !value->as_int().fits_slong_p()) {
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(value->as_int().get_si());
}

// Both snapshots must contain the candidate file, as registry_snapshot demands it for each list.
std::optional<RegistryStep> registry_step(const Value& step, const std::string& expected_id,
                                          const std::string& candidate)
{
    const Value* id = step.get("id");
    if (id == nullptr || !id->is_text() || id->as_text() != expected_id) {
        return std::nullopt;
    }
    auto materials = registry_snapshot(step.get("material_files"), candidate);
    auto answers = registry_snapshot(step.get("answer_files"), candidate);
    if (!materials || !answers) {
        return std::nullopt;
    }
    return RegistryStep{expected_id, std::move(*materials), std::move(*answers)};
}

// `number` is the place in the bank counted from 1, and id and ordinal must both agree with it.
// The steps are matched by position in the same way, so a reordered list gives nothing.
std::optional<RegistryEntry> registry_entry(const Value& question, int number)
{
    const Value* id = question.get("id");
    const Value* ordinal = question.get("ordinal");
    const Value* steps = question.get("practice_steps");
    const std::optional<std::string> candidate = registry_candidate_name(question.get("candidate_presentation"));
    if (id == nullptr || !id->is_text() || id->as_text() != presentation_question_id(number) || ordinal == nullptr ||
        !ordinal->is_int() || ordinal->as_int() != number || !candidate || steps == nullptr || !steps->is_list() ||
        steps->items().empty()) {
        return std::nullopt;
    }
    // The steps and the full answer start empty and are filled below; the entry is returned only
    // once both are complete.
    RegistryEntry entry{id->as_text(), *candidate, {}, {}};
    for (std::size_t i = 0; i < steps->items().size(); ++i) {
        auto step = registry_step(steps->items()[i], practice_step_id(number, static_cast<int>(i) + 1), *candidate);
        if (!step) {
            return std::nullopt;
        }
        entry.steps.push_back(std::move(*step));
    }
    auto full_answer = registry_snapshot(question.get("full_answer_files"), *candidate);
    if (!full_answer) {
        return std::nullopt;
    }
    entry.full_answer = std::move(*full_answer);
    return entry;
}

// May throw on a read or parse failure; trusted_registry turns that into an empty map.
std::map<int, RegistryEntry> read_registry(const fs::path& asset_root)
{
    const std::string text = base::read_file_limited(
        base::content_path(fs::absolute(asset_root), WPS_PRESENTATION_BANK_FILE), MAX_BANK_BYTES);
    const Value bank = base::json::parse(text);
    const Value* questions = bank.is_map() ? bank.get("questions") : nullptr;
    // The same bounds as in the bank validation: 19 or 20 questions.
    if (questions == nullptr || !questions->is_list() || questions->items().size() < 19 ||
        questions->items().size() > 20) {
        return {};
    }
    std::map<int, RegistryEntry> registry;
    for (std::size_t i = 0; i < questions->items().size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        auto entry = registry_entry(questions->items()[i], number);
        if (!entry) {
            // Entries already collected are dropped, so the result holds either all questions or
            // none.
            return {};
        }
        registry.emplace(number, std::move(*entry));
    }
    return registry;
}

} // namespace

std::optional<std::string> registry_candidate_name(const Value* value)
{
    const std::optional<std::string> name = safe_relative(value);
    // The separators are looked for in the original text, because the path in `name` has already
    // been rewritten with "/". Testing `name` first also guarantees that `value` is not null.
    const bool bare = name && value->as_text().find_first_of("/\\") == std::string::npos;
    // More than five characters are needed, so ".pptx" alone is refused. The comparison is exact
    // about case: "Deck.PPTX" gives nothing.
    if (!bare || name->size() <= 5 || !name->ends_with(".pptx")) {
        return std::nullopt;
    }
    return name;
}

std::optional<RegistrySnapshot> registry_snapshot(const Value* entries, const std::string& candidate_name)
{
    if (entries == nullptr || !entries->is_list() || entries->items().empty()) {
        return std::nullopt;
    }
    RegistrySnapshot snapshot;
    std::set<std::string> folded;
    for (const Value& entry : entries->items()) {
        // Three fields here, together with the three required lookups below, mean that no other
        // key can be present.
        if (!entry.is_map() || entry.as_map().size() != 3) {
            return std::nullopt;
        }
        const std::optional<std::string> path = safe_relative(entry.get("path"));
        const std::optional<std::uintmax_t> size = file_size(entry.get("size"));
        const Value* digest = entry.get("sha256");
        // The presence tests come before the dereferences, and the inserts come last. The lowered
        // path catches two spellings of one name: after "Deck.pptx", an entry "deck.pptx" is
        // refused, since both could mean the same file on a file system that ignores case. The
        // snapshot itself keeps the original spelling.
        if (!path || !size || digest == nullptr || !digest->is_text() ||
            !wps_spreadsheet_scoring::is_sha256_hex(digest->as_text()) ||
            !folded.insert(base::to_lower(*path)).second ||
            !snapshot.emplace(*path, std::make_pair(*size, digest->as_text())).second) {
            return std::nullopt;
        }
    }
    // This lookup respects case, so the candidate must be listed exactly as it is named.
    if (!snapshot.contains(candidate_name)) {
        return std::nullopt;
    }
    return snapshot;
}

// An unreadable file, broken JSON and a bank of the wrong shape all look the same to the caller:
// the question is not found.
std::map<int, RegistryEntry> trusted_registry(const fs::path& asset_root)
{
    try {
        return read_registry(asset_root);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zedo::wps_presentation_scoring
