/*
 * Looks up the scores captured for a snapshot of a question, but hands them out only when the
 * files on disk are the ones the bank declares. Each public function first goes through
 * verified_owner, which picks the question or one practice step, works out the snapshot's folder
 * from the document's path and compares size and digest of the declared files. It then reads the
 * member for the requested kind, "material" or "answer". A failed match and a standard exception
 * both end as an empty optional, so callers see no reference instead of an error.
 */
#include "subjects/ms_office/word_reference_scores.h"

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_bank_checks.h"
#include "wps_word_scoring/value_numbers.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;

namespace {

std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Answers with false where the bank check raises, because a file that differs here just means that
// the document is not the captured snapshot.
bool declared_file_present(const fs::path& folder, const Value& entry)
{
    const Value* path = entry.get("path");
    fs::path relative;
    try {
        relative = wps_word_scoring::bank_relative_path(path != nullptr ? *path : Value());
    } catch (const base::ValueError&) {
        return false;
    }
    // The path is resolved before it is compared with the folder, so a declared path that leads
    // out of the snapshot's folder does not count as present.
    const fs::path file = base::_resolved(folder / relative);
    std::error_code error;
    if (!base::_is_within(folder, file) || !fs::is_regular_file(file, error)) {
        return false;
    }
    const auto size = fs::file_size(file, error);
    const std::optional<std::int64_t> declared = ms_word_integer(entry.get("size"));
    // The size is compared first, so a changed length avoids hashing the file. An absent digest
    // becomes empty text, which equals no SHA-256 value.
    return !error && declared && *declared == static_cast<std::int64_t>(size) &&
           base::to_lower(text_or_empty(entry.get("sha256"))) == base::sha256_file_hex(file);
}

// The question for WHOLE_SNAPSHOT_ID, else its one practice step with that id; null when none or several.
const Value* snapshot_owner(const Value& question, const std::string& snapshot_id)
{
    // The result points into `question`, so the question must outlive it.
    if (snapshot_id == WHOLE_SNAPSHOT_ID) {
        return &question;
    }
    const Value* owner = nullptr;
    for (const Value& step : wps_word_scoring::sequence_items(question.get("practice_steps"))) {
        if (text_or_empty(step.get("id")) == snapshot_id) {
            // A second step with the same id makes the choice ambiguous, and null is returned
            // rather than the first match.
            if (owner != nullptr) {
                return nullptr;
            }
            owner = &step;
        }
    }
    return owner;
}

// The folder that holds the snapshot: the candidate document's path without the accepted document name it
// ends with (declared paths are relative to that folder), else the document's own folder.
fs::path snapshot_root(const Value& question, const fs::path& document)
{
    const fs::path resolved = base::_resolved(document);
    // Splits the path into components, the root included, so that names are compared piece by
    // piece and not as text endings: "mypaper.docx" does not match "paper.docx".
    std::vector<fs::path> parts(resolved.begin(), resolved.end());
    for (const std::string& accepted : ms_word_candidate_documents(question)) {
        const fs::path name = base::utf8_path(accepted);
        const auto depth = static_cast<std::size_t>(std::distance(name.begin(), name.end()));
        // The accepted name must leave at least one component over to serve as the folder; longer
        // names cannot match this path.
        if (depth == 0 || depth >= parts.size()) {
            continue;
        }
        fs::path tail;
        for (std::size_t index = parts.size() - depth; index < parts.size(); ++index) {
            tail /= parts[index];
        }
        // For /work/s1/docs/paper.docx and the accepted name docs/paper.docx, depth is 2, the tail
        // is docs/paper.docx and the root becomes /work/s1. Comparing identities makes letter case
        // irrelevant. The first accepted name that fits decides.
        if (ms_word_checks::path_identity(base::generic_path_utf8(tail)) == ms_word_checks::path_identity(accepted)) {
            fs::path root;
            for (std::size_t index = 0; index < parts.size() - depth; ++index) {
                root /= parts[index];
            }
            return root;
        }
    }
    // Reached when the document carries none of the accepted names, for example after it was
    // renamed.
    return resolved.parent_path();
}

// The owner of the snapshot's captured data when every declared file of the snapshot is in the snapshot's
// folder as declared; otherwise null.
const Value* verified_owner(const Value& question, const fs::path& document, const std::string& snapshot_id,
                            const std::string& kind)
{
    std::error_code error;
    // Any other kind is refused here, so the choice of the file list below can treat "not
    // material" as "answer".
    if ((kind != "material" && kind != "answer") || !fs::is_regular_file(document, error)) {
        return nullptr;
    }
    const Value* owner = snapshot_owner(question, snapshot_id);
    if (owner == nullptr) {
        return nullptr;
    }
    // Compared by address: snapshot_owner returns the question itself for the whole snapshot, and
    // the answer files are stored under a different key there than in a practice step.
    const bool whole = owner == &question;
    const char* files_key = kind == "material" ? "material_files" : whole ? "full_answer_files" : "answer_files";
    const auto& files = wps_word_scoring::sequence_items(owner->get(files_key));
    const fs::path folder = snapshot_root(question, document);
    // all_of is true for an empty list, so emptiness is tested separately; an owner that declares
    // no files is not verified.
    const bool present = !files.empty() && std::all_of(files.begin(), files.end(), [&](const Value& entry) {
        return declared_file_present(folder, entry);
    });
    return present ? owner : nullptr;
}

// Null covers a missing member, one that is not a map and a kind that is not in it, so the
// converters below have one case to handle.
const Value* kind_member(const Value& owner, std::string_view key, const std::string& kind)
{
    const Value* map = owner.get(key);
    return map != nullptr && map->is_map() ? map->as_map().find(kind) : nullptr;
}

// All or nothing: a single unreadable item discards the list, since a shortened list would look
// like fewer correct rules. Order and repeats are kept.
std::optional<std::vector<std::int64_t>> ordinal_list(const Value* listed)
{
    if (listed == nullptr || !listed->is_sequence()) {
        return std::nullopt;
    }
    std::vector<std::int64_t> ordinals;
    for (const Value& item : listed->items()) {
        const std::optional<std::int64_t> ordinal = ms_word_integer(&item);
        if (!ordinal) {
            return std::nullopt;
        }
        ordinals.push_back(*ordinal);
    }
    return ordinals;
}

// A map from source ordinal to a converted value; empty when absent, nothing when an entry does not convert.
template <class T, class Convert>
std::optional<std::map<std::int64_t, T>> ordinal_map(const Value* map, Convert convert)
{
    std::map<std::int64_t, T> converted;
    if (map == nullptr || map->is_null()) {
        return converted;
    }
    if (!map->is_map()) {
        return std::nullopt;
    }
    for (const auto& entry : map->as_map()) {
        const std::optional<std::int64_t> ordinal = ms_word_integer(&entry.key);
        const std::optional<T> value = convert(entry.value);
        if (!ordinal || !value) {
            return std::nullopt;
        }
        // If two keys convert to the same ordinal, the later one wins.
        converted[*ordinal] = *value;
    }
    return converted;
}

std::optional<std::string> answer_text(const Value& value)
{
    return value.is_text() ? value.as_text() : wps_word_scoring::value_text(value);
}

// Adapts ms_word_integer, which takes a pointer, to the reference that ordinal_map passes.
std::optional<std::int64_t> unit_count(const Value& value)
{
    return ms_word_integer(&value);
}

} // namespace

// Verifies the files once and reads all parts together, whereas the single-part functions below
// repeat the verification, hashing included, on each call.
std::optional<CapturedReference> captured_reference_for_snapshot(const Value& question, const fs::path& document,
                                                                 const std::string& snapshot_id,
                                                                 const std::string& kind)
{
    try {
        const Value* owner = verified_owner(question, document, snapshot_id, kind);
        if (owner == nullptr) {
            return std::nullopt;
        }
        const auto total = ms_word_integer(kind_member(*owner, "reference_score_units", kind));
        auto correct = ordinal_list(kind_member(*owner, "reference_correct_rule_ordinals", kind));
        auto answers = ordinal_map<std::string>(kind_member(*owner, "reference_candidate_answers", kind), answer_text);
        auto units = ordinal_map<std::int64_t>(kind_member(*owner, "reference_rule_score_units", kind), unit_count);
        // The list of correct rules is the one part that must be readable. An unreadable total
        // stays an empty optional in the result.
        if (!correct) {
            return std::nullopt;
        }
        CapturedReference captured;
        captured.total_units = total;
        captured.correct_rule_ordinals = std::move(*correct);
        captured.candidate_answers = answers ? std::move(*answers) : std::map<std::int64_t, std::string>();
        // Unreadable units become an empty map, the same as absent ones, and calibration then
        // gives correct rules their full maximum.
        captured.rule_score_units = units ? std::move(*units) : std::map<std::int64_t, std::int64_t>();
        return captured;
    } catch (const std::exception&) {
        // Problems met while reading the bank data or the files mean that no reference is
        // available, so scoring can go on without one.
        return std::nullopt;
    }
}

// An empty result does not tell whether the snapshot failed verification or its total is
// unreadable.
std::optional<std::int64_t> reference_total_units_for_snapshot(const Value& question, const fs::path& document,
                                                               const std::string& snapshot_id, const std::string& kind)
{
    try {
        const Value* owner = verified_owner(question, document, snapshot_id, kind);
        return owner != nullptr ? ms_word_integer(kind_member(*owner, "reference_score_units", kind)) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::int64_t>> reference_correct_rule_ordinals_for_snapshot(const Value& question,
                                                                                      const fs::path& document,
                                                                                      const std::string& snapshot_id,
                                                                                      const std::string& kind)
{
    try {
        const Value* owner = verified_owner(question, document, snapshot_id, kind);
        // An empty list in the result means that the snapshot was verified and no rule was
        // correct, which differs from an empty optional.
        return owner != nullptr ? ordinal_list(kind_member(*owner, "reference_correct_rule_ordinals", kind))
                                : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::map<std::int64_t, std::string>>
reference_candidate_answers_for_snapshot(const Value& question, const fs::path& document,
                                         const std::string& snapshot_id, const std::string& kind)
{
    try {
        const Value* owner = verified_owner(question, document, snapshot_id, kind);
        // A verified snapshot without captured answers gives an empty map. One answer key that is
        // not a whole number gives an empty optional here, while captured_reference_for_snapshot
        // turns that case into an empty map.
        return owner != nullptr
                   ? ordinal_map<std::string>(kind_member(*owner, "reference_candidate_answers", kind), answer_text)
                   : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::map<std::int64_t, std::int64_t>>
reference_rule_score_units_for_snapshot(const Value& question, const fs::path& document,
                                        const std::string& snapshot_id, const std::string& kind)
{
    try {
        const Value* owner = verified_owner(question, document, snapshot_id, kind);
        // As with the answers, an empty map says that no units were captured, and an empty
        // optional says that verification or conversion failed.
        return owner != nullptr
                   ? ordinal_map<std::int64_t>(kind_member(*owner, "reference_rule_score_units", kind), unit_count)
                   : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zedo::subjects
