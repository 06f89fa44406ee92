/*
 * Reads the MS Word question bank from JSON and refuses it at the first rule it breaks. Loading
 * settles the file path, parses the document and passes it on to validation with the file's folder
 * as asset root. Validation checks the bank as a whole first (subject, count, ordinals, ids), and
 * only then hands the records one by one to the checks in ms_word_checks, which share one set of
 * file settings.
 */
#include "subjects/ms_office/word_bank.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/text.h"
#include "subjects/json_file.h"
#include "subjects/ms_office/word_bank_checks.h"
#include "wps_word_scoring/engine.h"
#include "wps_word_scoring/value_numbers.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// A missing or non-text id becomes an empty string, so two such records collide in the uniqueness
// check below.
std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

} // namespace

fs::path ms_word_bank_path()
{
    return wps_word_scoring::default_project_root() / "ms_word_bank.json";
}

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
        // A decimal passes through its text into a double, so digits beyond double precision are
        // lost before truncation.
        const double number = value->is_float() ? value->as_float() : base::parse_float(value->as_decimal().to_sci_string());
        // The limit lies just below 2^63 (about 9.223e18), which keeps the cast below from
        // overflowing; -2.7 passes and gives -2.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(number));
    }
    if (value->is_text()) {
        try {
            const base::Integer number = base::parse_int(value->as_text());
            // The range is tested before get_si, which would otherwise cut a larger number down to
            // its low bits.
            return number.fits_slong_p() ? std::optional<std::int64_t>(number.get_si()) : std::nullopt;
        } catch (const ValueError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ms_word_candidate_documents(const Value& question)
{
    const Value* listed = question.get("candidate_documents");
    std::vector<std::string> documents;
    if (listed != nullptr && listed->is_sequence() && !listed->items().empty()) {
        for (const Value& item : listed->items()) {
            documents.push_back(ms_word_checks::bank_path_text(&item));
        }
        return documents;
    }
    return {ms_word_checks::bank_path_text(question.get("candidate_document"))};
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
    // The sign is tested first because the cast would turn -1 into a huge unsigned count.
    if (expected_count < 0 || items.size() != static_cast<std::size_t>(expected_count)) {
        throw ValueError("MS Word bank must contain " + std::to_string(expected_count) + " questions");
    }
    std::set<std::string> ids;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Ordinals are tied to position: the record at index 0 must carry 1, so the right numbers
        // in another order fail.
        if (!ms_word_checks::is_ordinal(items[index].get("ordinal"), index + 1)) {
            throw ValueError("MS Word ordinals must be 1 through " + std::to_string(expected_count));
        }
        ids.insert(text_or_empty(items[index].get("id")));
    }
    // The set drops repeats: 28 records with one id used twice leave 27 entries.
    if (ids.size() != items.size()) {
        throw ValueError("MS Word ids must be unique");
    }
    ms_word_checks::FileChecks files;
    files.root = asset_root ? std::optional<fs::path>(base::_resolved(*asset_root)) : std::nullopt;
    files.verify_hashes = verify_hashes;
    for (std::size_t index = 0; index < items.size(); ++index) {
        ms_word_checks::check_record(items[index], static_cast<std::int64_t>(index + 1), files);
    }
    return questions != nullptr ? *questions : Value::list();
}

Value load_ms_word_bank(const std::optional<fs::path>& path, int expected_count, bool verify_hashes)
{
    const fs::path file = base::_resolved(base::content_file(path ? *path : ms_word_bank_path()));
    // One resolved path gives both the document and its asset root, so the two cannot disagree.
    return validate_ms_word_bank(read_json_document(file), file.parent_path(), expected_count, verify_hashes);
}

} // namespace zedo::subjects
