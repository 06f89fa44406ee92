#include "wps_word_scoring/wps_word_bank.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_word_scoring/engine.h"

namespace zedo::wps_word_scoring {

namespace fs = std::filesystem;
using base::ValueError;
using base::Value;

namespace {

const Value EMPTY_LIST = Value::list();

std::string two_digits(std::int64_t number, int width)
{
    std::string text = std::to_string(number);
    return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0') + text;
}

std::int64_t int_or(const Value* value, std::int64_t fallback)
{
    return value != nullptr && value->is_int() && value->small_int() ? *value->small_int() : fallback;
}

std::string text_or_empty(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

const Value::Items& list_at(const Value& record, std::string_view key)
{
    const Value* value = record.get(key);
    return value != nullptr && value->is_sequence() ? value->items() : EMPTY_LIST.items();
}

// Units in halves: a JSON number, finite, not negative, a multiple of 0.5 on its shortest decimal form.
std::int64_t halves_of(const Value* value)
{
    const char* const message = "score units must be finite nonnegative half-unit values";
    if (value == nullptr || !value->is_number()) {
        throw ValueError(message);
    }
    std::string text;
    if (value->is_float()) {
        if (!std::isfinite(value->as_float())) {
            throw ValueError(message);
        }
        text = base::float_repr(value->as_float());
    } else {
        text = value->is_int() ? base::json::dumps_canonical(*value) : value->as_decimal().to_sci_string();
    }
    const base::Decimal number = base::Decimal::parse(text);
    if (!number.is_finite() || number.negative) {
        if (number.is_finite() && number.coefficient == 0) {
            return 0;
        }
        throw ValueError(message);
    }
    const base::Rational doubled = number.to_rational() * 2;
    if (doubled.get_den() != 1 || !doubled.get_num().fits_slong_p()) {
        throw ValueError(message);
    }
    return doubled.get_num().get_si();
}

std::string identity_lower(const fs::path& path)
{
    return base::to_lower(base::relative_path_identity(base::generic_path_utf8(path)));
}

void check_file(const fs::path& root, const fs::path& folder, const Value& entry)
{
    const fs::path file = base::_resolved(root / folder / bank_relative_path(entry.get("path") ? *entry.get("path") : Value()));
    if (!base::_is_within(root, file)) {
        throw ValueError("relative resource path cannot escape the application root");
    }
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        throw ValueError("resource file is missing: " + base::path_utf8(file));
    }
    const auto size = fs::file_size(file, error);
    if (error || static_cast<std::int64_t>(size) != int_or(entry.get("size"), -1)) {
        throw ValueError("resource size mismatch: " + base::path_utf8(file));
    }
    const std::string declared = base::to_lower(text_or_empty(entry.get("sha256")));
    if (declared.size() != 64 || declared != base::sha256_file_hex(file)) {
        throw ValueError("resource SHA-256 mismatch: " + base::path_utf8(file));
    }
}

// One folder and its file list; returns the normalised identities of the listed paths.
std::set<std::string> check_group(const Value& owner, const std::string& owner_id, const char* dir_key,
                                  const char* files_key, const std::optional<fs::path>& root)
{
    const fs::path folder = bank_relative_path(owner.get(dir_key) ? *owner.get(dir_key) : Value());
    const Value* files = owner.get(files_key);
    if (files == nullptr || !files->is_sequence() || files->items().empty()) {
        throw ValueError("question " + owner_id + " must list " + files_key);
    }
    std::set<std::string> seen;
    std::set<std::string> identities;
    for (const Value& entry : files->items()) {
        const fs::path path = bank_relative_path(entry.get("path") ? *entry.get("path") : Value());
        if (!seen.insert(base::to_lower(base::generic_path_utf8(path))).second) {
            throw ValueError("question " + owner_id + " has duplicate resource paths");
        }
        identities.insert(identity_lower(path));
        if (root) {
            check_file(*root, folder, entry);
        }
    }
    return identities;
}

std::map<std::string, std::int64_t> check_steps(const Value& record, const std::string& id, std::int64_t ordinal)
{
    std::map<std::string, std::int64_t> steps;
    std::int64_t total = 0;
    for (const Value& step : list_at(record, "steps")) {
        const std::string step_id = text_or_empty(step.get("id"));
        if (steps.count(step_id) > 0) {
            throw ValueError("question " + id + " step ids must be unique");
        }
        if (step_id != base::concat("Q", two_digits(ordinal, 3), "-S", two_digits(int_or(step.get("ordinal"), 0), 2))) {
            throw ValueError("question " + id + " must use stable step ids");
        }
        steps[step_id] = halves_of(step.get("score_units"));
        total += steps[step_id];
    }
    if (total != 500) {
        throw ValueError("question " + id + " step scores must total 25 points");
    }
    return steps;
}

void check_practice_steps(const Value& record, const std::string& id, std::int64_t ordinal,
                          const std::map<std::string, std::int64_t>& steps)
{
    const auto& practice = list_at(record, "practice_steps");
    std::set<std::string> ids;
    for (const Value& step : practice) {
        ids.insert(text_or_empty(step.get("id")));
    }
    if (practice.empty() || ids.size() != practice.size()) {
        throw ValueError("question " + id + " practice step ids must be present and unique");
    }
    std::vector<std::string> covered;
    for (const Value& step : practice) {
        if (text_or_empty(step.get("id")) != base::concat("Q", two_digits(ordinal, 3), "-P", two_digits(int_or(step.get("ordinal"), 0), 2))) {
            throw ValueError("question " + id + " must use stable practice step ids");
        }
        const auto& named = list_at(step, "step_ids");
        std::int64_t total = 0;
        for (const Value& step_id : named) {
            const auto found = steps.find(text_or_empty(&step_id));
            if (!step_id.is_text() || found == steps.end()) {
                throw ValueError("question " + id + " practice step references an unknown scoring step");
            }
            total += found->second;
            covered.push_back(found->first);
        }
        if (named.empty()) {
            throw ValueError("question " + id + " practice step references an unknown scoring step");
        }
        if (total != halves_of(step.get("score_units"))) {
            throw ValueError("question " + id + " practice step score must match its scoring steps");
        }
    }
    std::vector<std::string> all;
    for (const auto& [step_id, units] : steps) {
        all.push_back(step_id);
    }
    std::sort(covered.begin(), covered.end());
    if (covered != all) {
        throw ValueError("question " + id + " practice steps must cover every scoring step exactly once");
    }
}

void check_rules(const Value& record, const std::string& id, const std::map<std::string, std::int64_t>& steps)
{
    std::set<std::string> ids;
    std::map<std::string, std::int64_t> counts;
    std::map<std::string, std::int64_t> units;
    std::int64_t total = 0;
    const auto& rules = list_at(record, "scoring_rules");
    for (const Value& rule : rules) {
        ids.insert(text_or_empty(rule.get("id")));
    }
    if (ids.size() != rules.size()) {
        throw ValueError("question " + id + " rule ids must be unique");
    }
    for (const Value& rule : rules) {
        const std::string step_id = text_or_empty(rule.get("step_id"));
        if (steps.count(step_id) == 0) {
            throw ValueError("question " + id + " rule references an unknown step");
        }
        if (text_or_empty(rule.get("id")) != step_id + "-R" + two_digits(++counts[step_id], 2)) {
            throw ValueError("question " + id + " must use stable rule ids");
        }
        const std::int64_t halves = halves_of(rule.get("score_units"));
        units[step_id] += halves;
        total += halves;
    }
    if (total != 500) {
        throw ValueError("question " + id + " rule scores must total 25 points");
    }
    for (const auto& [step_id, step_units] : steps) {
        if (units[step_id] != step_units) {
            throw ValueError("question " + id + " rule scores must match each step");
        }
    }
}

void check_record(const Value& record, std::int64_t ordinal, const std::optional<fs::path>& root)
{
    const std::string expected_id = "WPSWORD-Q" + two_digits(ordinal, 3);
    const std::string id = text_or_empty(record.get("id"));
    if (id != expected_id) {
        throw ValueError("question " + std::to_string(ordinal) + " must use stable id " + expected_id);
    }
    if (halves_of(record.get("score_units")) != 500) {
        throw ValueError("question " + id + " must total 25 points");
    }
    const auto steps = check_steps(record, id, ordinal);
    check_practice_steps(record, id, ordinal, steps);
    check_rules(record, id, steps);
    const fs::path candidate = bank_relative_path(record.get("candidate_document") ? *record.get("candidate_document") : Value());
    const std::string extension = base::to_lower(base::path_utf8(candidate.extension()));
    if (extension != ".doc" && extension != ".docx") {
        throw ValueError("question " + id + " candidate document must be a Word file");
    }
    const std::string candidate_identity = identity_lower(candidate);
    auto listed = [&](const Value& owner, const char* key) {
        for (const Value& entry : list_at(owner, key)) {
            const Value* path = entry.get("path");
            if (path != nullptr && path->is_text() && !base::strip(path->as_text()).empty() &&
                base::relative_path_identity(path->as_text()) == base::relative_path_identity(base::generic_path_utf8(candidate))) {
                return true;
            }
        }
        return false;
    };
    if (!listed(record, "material_files")) {
        throw ValueError("question " + id + " candidate document is missing from materials");
    }
    check_group(record, id, "materials_dir", "material_files", root);
    check_group(record, id, "full_answer_dir", "full_answer_files", root);
    for (const Value& step : list_at(record, "practice_steps")) {
        const std::string step_id = text_or_empty(step.get("id"));
        if (check_group(step, step_id, "materials_dir", "material_files", root).count(candidate_identity) == 0) {
            throw ValueError("question " + id + " practice material is missing candidate document");
        }
        if (check_group(step, step_id, "answer_dir", "answer_files", root).count(candidate_identity) == 0) {
            throw ValueError("question " + id + " practice answer is missing candidate document");
        }
    }
}

} // namespace

fs::path wps_word_bank_path()
{
    return default_project_root() / "wps_word_bank.json";
}

fs::path bank_relative_path(const Value& value)
{
    const std::string text = value.is_text() ? base::strip(value.as_text()) : std::string();
    if (text.empty()) {
        throw ValueError("relative resource path is required");
    }
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string normalised = base::normalise_relative(slashed);
    if (slashed.front() == '/' || base::win_has_drive(slashed) || normalised == ".." || normalised.rfind("../", 0) == 0) {
        throw ValueError("relative resource path cannot escape the application root");
    }
    return base::utf8_path(normalised).make_preferred();
}

Value validate_wps_word_bank(const Value& bank, const std::optional<fs::path>& asset_root)
{
    const Value* questions = bank.get("questions");
    const Value records = questions != nullptr ? *questions : Value::list();
    const auto& items = records.is_sequence() ? records.items() : EMPTY_LIST.items();
    if (items.size() != 19 && items.size() != 20) {
        throw ValueError("WPS word bank must contain 19 or 20 questions");
    }
    std::set<std::string> ids;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const Value* ordinal = items[index].get("ordinal");
        if (ordinal == nullptr || !base::loose_equal(*ordinal, Value(static_cast<std::int64_t>(index + 1)))) {
            throw ValueError("WPS word ordinals must be 1 through the bank length");
        }
        ids.insert(text_or_empty(items[index].get("id")));
    }
    if (ids.size() != items.size()) {
        throw ValueError("WPS word ids must be unique");
    }
    const std::optional<fs::path> root = asset_root ? std::optional<fs::path>(base::_resolved(*asset_root)) : std::nullopt;
    for (std::size_t index = 0; index < items.size(); ++index) {
        check_record(items[index], static_cast<std::int64_t>(index + 1), root);
    }
    return records;
}

Value load_wps_word_bank(const std::optional<fs::path>& path)
{
    const fs::path file = base::_resolved(base::content_file(path ? *path : wps_word_bank_path()));
    const std::string text = base::read_file_limited(file, std::size_t{512} << 20);
    return validate_wps_word_bank(base::json::parse(text), file.parent_path());
}

} // namespace zedo::wps_word_scoring
