/*
 * Checks a bank's header and the files its questions declare, throwing ValueError with the
 * caller's wording. checked_bank_questions tests the header, resolves the asset root once, and
 * passes that root and one shared id set to the caller's check for each question. The path helpers
 * refuse unsafe text, join it to the root, resolve links and only then test containment. The entry
 * helpers must run in the order keys, values, file, because each later one dereferences members
 * the earlier ones have proved.
 */
#include "subjects/ms_office/bank_files.h"

#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"

namespace zedo::subjects::ms_office_files {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// Upper-case digits are refused because check_entry_file later compares the digest as plain text,
// without folding case.
bool is_lower_hex_digest(const Value* value)
{
    if (value == nullptr || !value->is_text() || value->as_text().size() != 64) {
        return false;
    }
    for (const char c : value->as_text()) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// A missing value and an explicit null both read "None"; text is shown in its repr form and other
// values in their text form.
std::string quoted(const Value* value)
{
    if (value == nullptr || value->is_null()) {
        return "None";
    }
    return value->is_text() ? base::repr_text(value->as_text()) : base::text_of(value);
}

} // namespace

fs::path resolved_root(const fs::path& root)
{
    return base::_resolved(fs::absolute(root));
}

// Turns the exception of the path check into a yes or no. Only ValueError is caught, so other
// failures still reach the caller.
bool is_safe_relative(const Value* value)
{
    if (value == nullptr || !value->is_text()) {
        return false;
    }
    try {
        base::_safe_relative_path(value->as_text());
        return true;
    } catch (const ValueError&) {
        return false;
    }
}

fs::path snapshot_folder(const Value* value, const FileChecks& checks, const SnapshotMessages& messages)
{
    if (!is_safe_relative(value)) {
        throw ValueError(messages.unsafe.ends_with(": ") ? messages.unsafe + quoted(value) : messages.unsafe);
    }
    // Containment is tested on the resolved path: a link inside the root can lead outside it even
    // when the text itself never climbs.
    const fs::path folder = base::_resolved(checks.root / base::_safe_relative_path(value->as_text()));
    // With an error code, a failed lookup counts as "not a directory" and ends in the bank's own
    // message instead of a filesystem exception.
    std::error_code error;
    if (!base::_is_within(checks.root, folder) || !fs::is_directory(folder, error)) {
        throw ValueError(messages.directory);
    }
    return folder;
}

// Every refusal gives an empty result rather than an exception, which leaves the choice of message
// to the caller.
std::optional<fs::path> file_under_root(const Value& value, const fs::path& root)
{
    if (!is_safe_relative(&value)) {
        return std::nullopt;
    }
    const fs::path file = base::_resolved(root / base::_safe_relative_path(value.as_text()));
    std::error_code error;
    if (!base::_is_within(root, file) || !fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

void check_entry_keys(const Value& entry, const SnapshotMessages& messages)
{
    // Three entries in all, with these three keys present, leave no room for an extra key.
    if (!entry.is_map() || entry.as_map().size() != 3 || entry.get("path") == nullptr ||
        entry.get("size") == nullptr || entry.get("sha256") == nullptr) {
        throw ValueError(messages.entry);
    }
}

void check_entry_values(const Value& entry, const SnapshotMessages& messages)
{
    const Value* size = entry.get("size");
    // Zero and negative sizes are refused, and so are integers too large for small_int, whose
    // result check_entry_file dereferences without a test.
    if (!size->is_int() || size->as_int() < 1 || !size->small_int()) {
        throw ValueError(messages.size);
    }
    if (!is_lower_hex_digest(entry.get("sha256"))) {
        throw ValueError(messages.digest);
    }
}

void check_entry_file(const Value& entry, const fs::path& file, const FileChecks& checks,
                      const SnapshotMessages& messages)
{
    const fs::path resolved = base::_resolved(file);
    std::error_code error;
    if (!base::_is_within(checks.root, resolved) || !fs::is_regular_file(resolved, error)) {
        throw ValueError(messages.missing);
    }
    const std::uintmax_t size = fs::file_size(resolved, error);
    // The error is tested first because a failed file_size returns a placeholder number. The cast
    // loses nothing, since check_entry_values has ensured a size of at least 1.
    if (error || size != static_cast<std::uintmax_t>(*entry.get("size")->small_int())) {
        throw ValueError(messages.integrity);
    }
    // The hash reads the whole file, so it comes last and only when verification is on.
    if (checks.verify_hashes && base::sha256_file_hex(resolved) != entry.get("sha256")->as_text()) {
        throw ValueError(messages.integrity);
    }
}

bool number_equals(const Value* value, std::int64_t expected)
{
    // Flags are turned away before the numeric comparison, so true does not pass for 1.
    if (value == nullptr || value->is_bool() || !value->is_number()) {
        return false;
    }
    return base::loose_equal(*value, Value(expected));
}

const base::Value& checked_bank_questions(const base::Value& bank, const std::string& name,
                                          const std::string& subject_code, std::size_t count,
                                          const fs::path& asset_root, bool verify_hashes, const QuestionCheck& check)
{
    // A bank that is not a map takes the same path as one without a schema version, and gets the
    // same message.
    const base::Value* schema = bank.is_map() ? bank.get("schema_version") : nullptr;
    if (schema == nullptr || !schema->is_int() || schema->as_int() != 1) {
        throw base::ValueError(name + " bank schema is invalid");
    }
    const base::Value* subject = bank.get("subject_code");
    if (subject == nullptr || !subject->is_text() || subject->as_text() != subject_code) {
        throw base::ValueError(name + " subject code is invalid");
    }
    const base::Value* questions = bank.get("questions");
    if (questions == nullptr || !questions->is_list() || questions->items().size() != count) {
        throw base::ValueError(name + " bank must contain " + std::to_string(count) + " questions");
    }
    const FileChecks checks{resolved_root(asset_root), verify_hashes};
    std::set<std::int64_t> internal_ids;
    // Index 0 is passed as ordinal 1. The id set lives across the whole loop, which lets the check
    // notice an id used by an earlier question.
    for (std::size_t index = 0; index < questions->items().size(); ++index) {
        check(questions->items()[index], static_cast<int>(index + 1), internal_ids, checks);
    }
    // The result refers into `bank`, so the bank must outlive it.
    return *questions;
}

} // namespace zedo::subjects::ms_office_files
