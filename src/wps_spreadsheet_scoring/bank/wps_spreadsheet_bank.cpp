/*
 * Loads the spreadsheet question bank, checks it against a fixed contract and returns its
 * questions with semantic rules applied. The validator goes from the outer shape to the single
 * questions and on to their files, steps, images and totals, collecting declared paths and nonzero
 * score deltas on the way. The closing checks read these collections and so have to come last.
 * With an asset root, declared files are compared with the disk by size and digest, and the tree
 * may hold nothing undeclared; without one, only the bank data is checked. The first breach
 * throws, and because the collections are not reset, a validator serves for a single run.
 */
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "wps_spreadsheet_scoring/bank/bank_validator.h"
#include "wps_spreadsheet_scoring/rules/semantic_rules.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace bank_checks {

// Being [[noreturn]], it lets callers test a pointer, fail, and then use the pointer without an
// else branch.
[[noreturn]] void fail(const std::string& message) { throw ValueError(message); }

namespace {

// The format must take exactly one int: "Q%03d" with 7 gives "Q007". snprintf() cuts at 63
// characters rather than write past the buffer.
std::string numbered(const char* format, int number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer;
}

// The cast to unsigned char is needed because tolower() is undefined for negative char values,
// which the bytes of non-ASCII UTF-8 can be.
std::string lower_ascii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Gives null both for something that is not a map and for an absent key, so one null test in the
// caller covers the two.
const Value* member(const Value& map, std::string_view key) { return map.is_map() ? map.get(key) : nullptr; }

// Equal size plus the presence of all keys leaves no room for an extra one. This holds only while
// the list of keys names none twice.
bool has_exact_keys(const Value& value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_map() || value.as_map().size() != keys.size()) {
        return false;
    }
    return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return value.get(key) != nullptr; });
}

// An integer's value; integers beyond 64 bits read as the largest value, which no contract accepts.
std::int64_t int_value(const Value& value)
{
    const std::optional<std::int64_t> small = value.small_int();
    return small ? *small : std::numeric_limits<std::int64_t>::max();
}

// An absent value and one of the wrong type get the same message. description is the start of that
// message, as in "question score must be an integer".
std::int64_t require_int(const Value* value, const std::string& description)
{
    if (value == nullptr || !value->is_int()) {
        fail(description + " must be an integer");
    }
    return int_value(*value);
}

bool is_text(const Value* value, std::string_view text)
{
    return value != nullptr && value->is_text() && value->as_text() == text;
}

// Upper-case digits are refused because check_file() compares the declared text directly with a
// computed digest.
bool is_sha256(const Value* value)
{
    return value != nullptr && value->is_text() && value->as_text().size() == 64 &&
           std::all_of(value->as_text().begin(), value->as_text().end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The relative-path rules of every folder, file and image path; returns the path.
const std::string& check_relative_path(const Value* value)
{
    // Comparing with the stripped text refuses spaces at either end. An embedded NUL is refused
    // because system calls would end the path there.
    if (value == nullptr || !value->is_text() || value->as_text().empty() ||
        base::strip(value->as_text()) != value->as_text() || value->as_text().find('\0') != std::string::npos) {
        fail("relative resource path is required");
    }
    const std::string& text = value->as_text();
    // With one kind of separator, the segment loop below sees every part of the path, and prefixes
    // can be compared as plain text.
    if (text.find('\\') != std::string::npos) {
        fail("relative resource path must use forward slashes");
    }
    // Drive letters and colons are refused on any platform, so a bank does not pass on one system
    // and fail on another. The last test adds whatever the running system itself regards as
    // absolute.
    if (base::win_has_drive(text) || base::win_is_absolute(text) || text.front() == '/' ||
        text.find(':') != std::string::npos || fs::u8path(text).is_absolute()) {
        fail("relative resource path cannot be absolute");
    }
    // Looks at each part between slashes. "a/b" passes, while "a//b" and "a/" fail on an empty
    // part and "../a" on its first one.
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = text.find('/', start);
        const std::string segment = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (segment.empty() || segment == "." || segment == "..") {
            fail("relative resource path cannot escape the application root");
        }
        if (cut == std::string::npos) {
            break;
        }
        start = cut + 1;
    }
    return text;
}

namespace {

void refuse_reparse(const fs::path& path)
{
    if (base::is_reparse_point(path)) {
        fail("filesystem reparse point is not allowed: " + base::path_utf8(path));
    }
}

// Containment of absolute paths, case-folded, by their components.
bool within(const fs::path& root, const fs::path& candidate)
{
    return base::_is_lexically_within(base::utf8_path(lower_ascii(base::path_utf8(root))),
                                      base::utf8_path(lower_ascii(base::path_utf8(candidate))));
}

// A declared path under the asset root: lexically inside it, free of reparse points from the root down, and
// still inside the root as passed in once links are resolved.
fs::path resolve_under(const fs::path& root, const std::string& relative)
{
    // Normalizing removes dot parts, so the first containment test works on the path alone and
    // comes before any access to the disk.
    const fs::path joined = (root / fs::u8path(relative)).lexically_normal();
    if (!within(root, joined)) {
        fail("relative resource path escaped the asset root");
    }
    // The root is tested by itself, then the first link below it, so the error names the link and
    // not the file behind it.
    refuse_reparse(root);
    if (const std::optional<fs::path> link = base::first_link_below(root, fs::u8path(relative))) {
        refuse_reparse(*link);
    }
    // Resolving follows links on the disk, and the result is compared with the root as given. The
    // root must therefore be resolved already, which validate() sees to. What is returned is the
    // unresolved path.
    if (!within(root, base::_resolved(joined))) {
        fail("relative resource path escaped the asset root");
    }
    return joined;
}

// Walks the whole value in depth, through keys as well as texts. A key fails if it holds
// "evidence" anywhere and in any case, but a text only if it holds "evidence/" or ".capture-tmp".
// The text "evidence" alone passes.
void reject_developer_traces(const Value& value)
{
    if (value.is_map()) {
        for (const auto& entry : value.as_map()) {
            if (entry.key.is_text() && lower_ascii(entry.key.as_text()).find("evidence") != std::string::npos) {
                fail("formal bank cannot contain developer evidence fields");
            }
            reject_developer_traces(entry.value);
        }
    } else if (value.is_sequence()) {
        for (const auto& item : value.items()) {
            reject_developer_traces(item);
        }
    } else if (value.is_text()) {
        std::string text = value.as_text();
        // Backslashes are turned and letters lowered in a copy, so "Evidence\x" is found by the
        // same search as "evidence/x".
        std::replace(text.begin(), text.end(), '\\', '/');
        text = lower_ascii(text);
        if (text.find("evidence/") != std::string::npos || text.find(".capture-tmp") != std::string::npos) {
            fail("formal bank cannot contain developer runtime references");
        }
    }
}

// For these two steps steps_and_rules() expects captured earned units of 0 instead of full marks,
// and a matching entry among the question's anomalies.
bool is_anomaly_step(const std::string& step_id)
{
    return step_id == "Q007-S02" || step_id == "Q016-S03";
}

// Judges by the name alone and ignores case, so "A.PNG" passes; the content of the file is not
// looked at.
bool has_image_extension(const std::string& path)
{
    static const char* const extensions[] = {".png", ".jpg", ".jpeg", ".gif", ".bmp"};
    const std::string lowered = lower_ascii(path);
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](const char* extension) { return lowered.ends_with(extension); });
}

} // namespace

void BankValidator::validate(const Value& bank)
{
    if (!bank.is_map()) {
        fail("WPS spreadsheet bank must be an object");
    }
    // Runs over the entire bank before its shape is checked, so it also reaches fields that no
    // later check reads.
    reject_developer_traces(bank);
    const Value* schema = bank.get("schema_version");
    if (schema == nullptr || !schema->is_int() || int_value(*schema) != 1) {
        fail("WPS spreadsheet bank schema_version must be 1");
    }
    if (!is_text(bank.get("subject_code"), "wps_spreadsheet")) {
        fail("WPS spreadsheet bank subject_code is invalid");
    }
    const Value* questions = bank.get("questions");
    if (questions == nullptr || !questions->is_list() || questions->items().size() < 19 ||
        questions->items().size() > 20) {
        fail("WPS spreadsheet bank must contain 19 or 20 questions");
    }
    // This first pass settles ordinals and ids for the whole list before any single question is
    // examined.
    std::set<std::string> ids;
    int expected = 1;
    for (const Value& record : questions->items()) {
        if (!record.is_map()) {
            fail("WPS spreadsheet questions must be objects");
        }
        // expected grows with each comparison, so the questions must stand in the order 1, 2, 3
        // and so on; a gap, a repeat or a swap fails here.
        if (require_int(record.get("ordinal"), "question ordinal") != expected++) {
            fail("WPS spreadsheet ordinals must be 1 through the bank length");
        }
        const Value* id = record.get("id");
        // An id that is not text is entered as its JSON text, and an absent one as null, so
        // duplicates show up here as well. question() later demands the exact form.
        if (!ids.insert(id != nullptr && id->is_text() ? id->as_text() : base::json::dumps_canonical(
                                                                                 id != nullptr ? *id : Value()))
                 .second) {
            fail("WPS spreadsheet ids must be unique");
        }
    }
    if (m_root) {
        // The root is resolved once: links above it are the user's own, links from it down are refused.
        m_root = platform::real_root(*m_root);
        std::error_code error;
        refuse_reparse(*m_root);
        // symlink_status() does not follow links, so a link to a folder does not count as a folder
        // here.
        if (!fs::is_directory(fs::symlink_status(*m_root, error))) {
            fail("asset root is missing: " + base::path_utf8(*m_root));
        }
    }
    int ordinal = 1;
    for (const Value& record : questions->items()) {
        question(record, ordinal++);
    }
    // The size test comes first, as front() needs an element. Exactly one question may have a
    // nonzero delta, namely Q013 with 5 units. Both lists are filled together in question(), so
    // their first entries belong to the same question.
    if (m_deltas.size() != 1 || m_deltas.front() != 5 || m_delta_ids.front() != "WPSSHEET-Q013") {
        fail("only WPSSHEET-Q013 may retain the captured +5 practice-step delta");
    }
    // Must follow the loop: the set of declared paths is complete only when all questions have
    // been through.
    if (m_root) {
        asset_closure();
    }
}

// Checks one question. The order of the calls at the end matters, because later ones use fields
// that earlier ones have proved to be there.
void BankValidator::question(const Value& record, int ordinal)
{
    // The id follows from the place in the list: question 7 must be "WPSSHEET-Q007".
    const std::string expected_id = numbered("WPSSHEET-Q%03d", ordinal);
    if (!is_text(record.get("id"), expected_id)) {
        fail("question " + std::to_string(ordinal) + " must use stable id " + expected_id);
    }
    const std::string& id = expected_id;
    // The same total in two scales: 20 points are 200 units, so a unit is a tenth of a point.
    if (require_int(record.get("score"), "question score") != 20 ||
        require_int(record.get("score_units"), "question score units") != 200) {
        fail("question " + id + " must total 20 points");
    }
    if (require_int(record.get("source_internal_id"), "question source internal id") <= 0) {
        fail("question " + id + " source internal id is invalid");
    }
    const Value* sessions = record.get("exam_sessions");
    if (sessions == nullptr || !sessions->is_list() || sessions->items().empty()) {
        fail("question " + id + " exam sessions are required");
    }
    for (const Value& session : sessions->items()) {
        if (require_int(&session, "exam session") <= 0) {
            fail("question " + id + " exam session is invalid");
        }
    }
    const Value* points = record.get("knowledge_points");
    if (points == nullptr || !points->is_list()) {
        fail("question " + id + " knowledge points must be a list");
    }
    // Of a knowledge point only the integer ordinal is required; its value is not compared with
    // anything here.
    for (const Value& point : points->items()) {
        if (!point.is_map()) {
            fail("question " + id + " knowledge point is invalid");
        }
        require_int(point.get("ordinal"), "knowledge point ordinal");
    }
    const Value* candidate = record.get("candidate_workbook");
    // Five characters are the length of ".xlsx", so a name that is nothing but the extension is
    // refused. The suffix is compared as written, so "A.XLSX" fails as well.
    if (candidate == nullptr || !candidate->is_text() || candidate->as_text().find('/') != std::string::npos ||
        candidate->as_text().find('\\') != std::string::npos || candidate->as_text().size() <= 5 ||
        !candidate->as_text().ends_with(".xlsx")) {
        fail("question " + id + " candidate workbook must be an exact .xlsx filename");
    }
    // Adds the other path rules to the file name, such as no colon and no spaces at the ends.
    check_relative_path(candidate);
    const std::string& workbook = candidate->as_text();
    const std::string base = std::string(SPREADSHEET_ASSET_PREFIX) + numbered("/Q%03d", ordinal);
    // The folders are not free to choose: they must equal the asset prefix with the question
    // number and a fixed ending, such as "/Q007/materials".
    for (const auto& [key, folder] : {std::pair{"materials_dir", "/materials"}, {"full_answer_dir", "/full_answer"}}) {
        if (check_relative_path(record.get(key)) != base + folder) {
            fail("question " + id + " asset directories are invalid");
        }
    }
    // file_entries() both checks the list and returns it. The workbook's bare name is compared
    // with paths relative to the folder, so it must lie at the top of the folder and not in a
    // subfolder.
    for (const auto& [dir, files] : {std::pair{"materials_dir", "material_files"},
                                     {"full_answer_dir", "full_answer_files"}}) {
        const std::vector<DeclaredEntry> entries = file_entries(id, record.get(dir), record.get(files));
        if (std::none_of(entries.begin(), entries.end(), [&](const DeclaredEntry& e) { return e.path == workbook; })) {
            fail("question " + id + " candidate workbook is missing from resources");
        }
    }
    // Has to run before the calls below: it proves that practice_steps is a list and that the
    // delta is an integer, and both are used after it without a null test.
    steps_and_rules(record, id, ordinal, workbook);
    prompt_images(record, id, ordinal);
    reference_totals(record, id, record.get("practice_steps")->items().size());
    anomalies(record, id);
    const std::int64_t delta = int_value(*record.get("practice_step_score_delta_units"));
    // Zero deltas are not recorded, so validate() finds only the questions that depart from the
    // full sum.
    if (delta != 0) {
        m_deltas.push_back(delta);
        m_delta_ids.push_back(id);
    }
}

// Checks the files of one folder. The entries returned keep their paths relative to that folder,
// while the path declared and looked up on the disk has the folder in front.
std::vector<DeclaredEntry> BankValidator::file_entries(const std::string& id, const Value* folder,
                                                       const Value* entries)
{
    const std::string& folder_path = check_relative_path(folder);
    if (entries == nullptr || !entries->is_list() || entries->items().empty()) {
        fail("question " + id + " must list resource files");
    }
    std::vector<DeclaredEntry> result;
    std::set<std::string> lowered;
    for (const Value& entry : entries->items()) {
        if (!has_exact_keys(entry, {"path", "size", "sha256"})) {
            fail("question " + id + " has an invalid resource entry");
        }
        const std::string& path = check_relative_path(entry.get("path"));
        // Names are compared case-folded, since "A.xlsx" and "a.xlsx" would be one file on a file
        // system that ignores case.
        if (!lowered.insert(base::casefold(path)).second) {
            fail("question " + id + " has duplicate resource paths");
        }
        const std::string full = folder_path + "/" + path;
        // Declared under its full path, so equal file names in different folders do not clash.
        const std::int64_t size = declare(entry, full, {"question " + id + " has duplicate asset references",
                                                        "resource size", "resource SHA-256 must be lowercase hexadecimal"});
        // Without an asset root the entries are checked for their form only.
        if (m_root) {
            const fs::path directory = resolve_under(*m_root, folder_path);
            const fs::path file = resolve_under(*m_root, full);
            std::error_code error;
            // Asked before the folder test, as symlink_status() reports a link as a link, which
            // would otherwise be announced as a missing directory.
            if (fs::is_symlink(fs::symlink_status(directory, error))) {
                fail("resource symlink is not allowed: " + base::path_utf8(directory));
            }
            if (!fs::is_directory(fs::symlink_status(directory, error))) {
                fail("resource directory is missing: " + base::path_utf8(directory));
            }
            check_file(full, size, entry.get("sha256")->as_text());
        }
        result.push_back({path, size, entry.get("sha256")->as_text()});
    }
    return result;
}

// Declares a file path of the bank once and checks the entry's size and digest form; returns the size.
std::int64_t BankValidator::declare(const Value& entry, const std::string& relative, const DeclareMessages& messages)
{
    // The set is shared by the resource files and prompt images of all questions, so a path may be
    // declared once in the whole bank. The caller supplies the messages because both kinds of
    // entry come through here.
    if (!m_declared.insert(relative).second) {
        fail(messages.duplicate);
    }
    const std::int64_t size = require_int(entry.get("size"), messages.size);
    if (!is_sha256(entry.get("sha256"))) {
        fail(messages.sha256);
    }
    return size;
}

// Goes from cheap to costly: link, file type and size come before the digest, which has to read
// the whole file. It needs the asset root, so callers test m_root first.
void BankValidator::check_file(const std::string& relative, std::int64_t size, const std::string& sha256) const
{
    const fs::path file = resolve_under(*m_root, relative);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (fs::is_symlink(status)) {
        fail("resource symlink is not allowed: " + base::path_utf8(file));
    }
    if (!fs::is_regular_file(status)) {
        fail("resource file is missing: " + base::path_utf8(file));
    }
    const auto actual = fs::file_size(file, error);
    // The error is tested before the number, because file_size() returns the largest unsigned
    // value on failure, not a real size.
    if (error || static_cast<std::int64_t>(actual) != size) {
        fail("resource size mismatch: " + base::path_utf8(file));
    }
    if (base::sha256_file_hex(file) != sha256) {
        fail("resource SHA-256 mismatch: " + base::path_utf8(file));
    }
}

// Steps, practice steps and scoring rules are three lists of equal length, matched by position.
// The scores of the steps are collected first and are the measure for the other two lists.
void BankValidator::steps_and_rules(const Value& record, const std::string& id, int ordinal,
                                    const std::string& candidate)
{
    const Value* steps = record.get("steps");
    const Value* practice = record.get("practice_steps");
    const Value* rules = record.get("scoring_rules");
    if (steps == nullptr || !steps->is_list() || steps->items().empty()) {
        fail("question " + id + " steps are required");
    }
    const std::size_t count = steps->items().size();
    if (practice == nullptr || !practice->is_list() || practice->items().size() != count) {
        fail("question " + id + " practice steps must match source steps");
    }
    if (rules == nullptr || !rules->is_list() || rules->items().size() != count) {
        fail("question " + id + " scoring rules must match source steps");
    }
    // For question 7 and step 2 the ids must be "Q007-S02" for the step, "Q007-P02" for the
    // practice step and "Q007-S02-R01" for the rule.
    const std::string prefix = numbered("Q%03d", ordinal);
    std::vector<std::int64_t> units;
    for (std::size_t m = 1; m <= count; ++m) {
        const Value& step = steps->items()[m - 1];
        // member() gives null for a step that is not a map, so a passed test also allows the
        // direct step.get() calls below.
        if (!is_text(member(step, "id"), prefix + numbered("-S%02d", static_cast<int>(m)))) {
            fail("question " + id + " must use stable step ids");
        }
        if (require_int(step.get("ordinal"), "step ordinal") != static_cast<std::int64_t>(m)) {
            fail("question " + id + " step ordinals must be continuous");
        }
        if (!is_text(step.get("practice_step_id"), prefix + numbered("-P%02d", static_cast<int>(m)))) {
            fail("question " + id + " step practice references are invalid");
        }
        const std::int64_t score = require_int(step.get("score_units"), "step score");
        if (score <= 0) {
            fail("question " + id + " step score must be positive");
        }
        units.push_back(score);
    }
    std::int64_t practice_total = 0;
    for (std::size_t m = 1; m <= count; ++m) {
        const Value& step = practice->items()[m - 1];
        const std::string mm = numbered("%02d", static_cast<int>(m));
        if (!is_text(member(step, "id"), prefix + "-P" + mm)) {
            fail("question " + id + " must use stable practice step ids");
        }
        if (require_int(step.get("ordinal"), "practice step ordinal") != static_cast<std::int64_t>(m)) {
            fail("question " + id + " practice step ordinals must be continuous");
        }
        // Exactly one id is allowed, so practice steps and steps correspond one to one.
        const Value* step_ids = step.get("step_ids");
        if (step_ids == nullptr || !step_ids->is_list() || step_ids->items().size() != 1 ||
            !is_text(&step_ids->items().front(), prefix + "-S" + mm)) {
            fail("question " + id + " practice step references are not closed");
        }
        const std::int64_t score = require_int(step.get("score_units"), "practice step score");
        if (score != units[m - 1]) {
            fail("question " + id + " practice step score must match its source step");
        }
        practice_total += score;
        const std::string base = std::string(SPREADSHEET_ASSET_PREFIX) + "/" + prefix;
        // Each practice step has its own pair of folders, named after the source step: for step 2
        // they end in "/step_materials/S02" and "/step_answers/S02".
        if (check_relative_path(step.get("materials_dir")) != base + "/step_materials/S" + mm ||
            check_relative_path(step.get("answer_dir")) != base + "/step_answers/S" + mm) {
            fail("question " + id + " practice asset directories are invalid");
        }
        // The candidate workbook must be present in both states of the step, before and after it
        // is done.
        for (const auto& [dir, files] : {std::pair{"materials_dir", "material_files"}, {"answer_dir", "answer_files"}}) {
            const std::vector<DeclaredEntry> entries = file_entries(id, step.get(dir), step.get(files));
            if (std::none_of(entries.begin(), entries.end(),
                             [&](const DeclaredEntry& e) { return e.path == candidate; })) {
                fail("question " + id + " candidate workbook is missing from a practice state");
            }
        }
    }
    const std::int64_t delta =
        require_int(record.get("practice_step_score_delta_units"), "practice step score delta");
    // The delta fills the gap between the practice steps and full marks. For Q013 the steps add up
    // to 195 and the delta is 5, which gives 200; with a delta of 0 the steps alone must reach
    // 200.
    if (practice_total + delta != 200) {
        fail("question " + id + " practice step scores plus delta must total 20 points");
    }
    std::set<std::string> rule_ids;
    std::int64_t rule_total = 0;
    for (std::size_t m = 1; m <= count; ++m) {
        const Value& rule = rules->items()[m - 1];
        const std::string mm = numbered("%02d", static_cast<int>(m));
        const std::string step_id = prefix + "-S" + mm;
        const Value* rule_id = member(rule, "id");
        // The ending is fixed at "-R01", so there is one scoring rule per step. A null rule_id
        // fails this test, which allows the dereference further down.
        if (!is_text(rule_id, step_id + "-R01")) {
            fail("question " + id + " must use stable scoring rule ids");
        }
        if (!is_text(rule.get("step_id"), step_id) || !is_text(rule.get("practice_step_id"), prefix + "-P" + mm)) {
            fail("question " + id + " scoring rule references are not closed");
        }
        if (!rule_ids.insert(rule_id->as_text()).second) {
            fail("question " + id + " scoring rule ids must be unique");
        }
        if (require_int(rule.get("source_ordinal"), "scoring rule ordinal") != static_cast<std::int64_t>(m)) {
            fail("question " + id + " scoring rule ordinal is invalid");
        }
        const std::int64_t score = require_int(rule.get("score_units"), "scoring rule score");
        if (score != units[m - 1]) {
            fail("question " + id + " scoring rule must match its source step");
        }
        rule_total += score;
        const Value* header = rule.get("captured_score_header");
        // header_text has to be present, but its value is not examined here.
        if (header == nullptr || !has_exact_keys(*header, {"earned_score_units", "header_text", "maximum_score_units"})) {
            fail("question " + id + " scoring rule capture is required");
        }
        const std::int64_t maximum = require_int(header->get("maximum_score_units"), "captured rule maximum");
        if (maximum != score) {
            fail("question " + id + " captured rule maximum is invalid");
        }
        const std::int64_t earned = require_int(header->get("earned_score_units"), "captured rule earned score");
        // The captured score must be full marks, except for the two anomaly steps, where it must
        // be 0.
        const bool anomaly = is_anomaly_step(step_id);
        if (earned != (anomaly ? 0 : score)) {
            fail("question " + id + " captured rule earned score is inconsistent");
        }
        if (anomaly) {
            // An anomaly step must also be named in the question's own list, with the same maximum
            // and earned units. That list uses the short step id, "S02" and not "Q007-S02".
            const Value* contract = record.get("score_window_anomalies");
            const bool named = contract != nullptr && contract->is_list() &&
                               std::any_of(contract->items().begin(), contract->items().end(), [&](const Value& e) {
                                   const Value* max = member(e, "maximum_score_units");
                                   const Value* seen = member(e, "observed_earned_score_units");
                                   return is_text(member(e, "step_id"), "S" + mm) && max != nullptr &&
                                          max->is_int() && int_value(*max) == maximum && seen != nullptr &&
                                          seen->is_int() && int_value(*seen) == earned;
                               });
            if (!named) {
                fail("question " + id + " captured rule anomaly is inconsistent");
            }
        }
    }
    if (rule_total != practice_total) {
        fail("question " + id + " scoring rule scores must match captured practice steps");
    }
    if (id == "WPSSHEET-Q013") {
        // The order counts as well as the sum: 20 + 35 + 25 + 30 + 30 + 40 + 15 = 195, which
        // together with the delta of 5 makes 200.
        const std::vector<std::int64_t> vector = {20, 35, 25, 30, 30, 40, 15};
        if (units != vector) {
            fail("WPSSHEET-Q013 must retain its exact captured score vector");
        }
    }
}

// Prompt images are optional, so an absent list and an empty one both pass.
void BankValidator::prompt_images(const Value& record, const std::string& id, int ordinal)
{
    const Value* images = record.get("prompt_images");
    if (images == nullptr) {
        return;
    }
    if (!images->is_list()) {
        fail("question " + id + " prompt images must be a list");
    }
    // The closing slash belongs to the prefix, so a folder whose name merely begins the same way
    // does not match.
    const std::string folder = std::string(SPREADSHEET_ASSET_PREFIX) + numbered("/Q%03d/prompt_images/", ordinal);
    for (const Value& image : images->items()) {
        if (!has_exact_keys(image, {"description", "path", "size", "sha256"})) {
            fail("question " + id + " has an invalid prompt image");
        }
        const Value* description = image.get("description");
        // has_exact_keys() has shown that the description exists, so it is used without a null
        // test. One made of spaces alone counts as empty.
        if (!description->is_text() || base::strip(description->as_text()).empty()) {
            fail("question " + id + " prompt image description is required");
        }
        // Unlike the resource entries, an image gives its path from the asset root, so the path
        // goes to declare() and check_file() as it stands.
        const std::string& path = check_relative_path(image.get("path"));
        if (!path.starts_with(folder) || path.size() == folder.size() || !has_image_extension(path)) {
            fail("question " + id + " has an invalid prompt image path");
        }
        const std::int64_t size = declare(image, path, {"question " + id + " has duplicate prompt image paths",
                                                         "prompt image size",
                                                         "prompt image SHA-256 must be lowercase hexadecimal"});
        if (m_root) {
            check_file(path, size, image.get("sha256")->as_text());
        }
    }
}

// steps is the number of practice steps. The materials and answers lists need one entry for each
// of them, whereas full_answer is a single entry.
void BankValidator::reference_totals(const Value& record, const std::string& id, std::size_t steps)
{
    const Value* totals = record.get("reference_totals");
    if (totals == nullptr || !totals->is_map()) {
        fail("question " + id + " reference totals are required");
    }
    const Value* schema = totals->get("schema_version");
    // The exact set of keys is what allows the members below to be used without null tests.
    if (!has_exact_keys(*totals, {"schema_version", "unit_scale", "materials", "answers", "full_answer"}) ||
        require_int(schema, "reference totals schema version") != 1) {
        fail("question " + id + " reference totals schema is invalid");
    }
    // Ten units make a point, so the 200 demanded below are 20 points.
    if (require_int(totals->get("unit_scale"), "reference totals unit scale") != 10) {
        fail("question " + id + " reference totals unit scale is invalid");
    }
    // Only the maximum is fixed at 200; the earned units may be anything from 0 to 200, both
    // included.
    const auto check_entry = [&](const Value& entry) {
        if (!has_exact_keys(entry, {"earned_score_units", "header_text", "maximum_score_units"})) {
            fail("question " + id + " reference total is invalid");
        }
        if (require_int(entry.get("maximum_score_units"), "reference maximum score") != 200) {
            fail("question " + id + " reference maximum score must be 200");
        }
        const std::int64_t earned = require_int(entry.get("earned_score_units"), "reference earned score");
        if (earned < 0 || earned > 200) {
            fail("question " + id + " reference earned score is outside its range");
        }
    };
    for (const auto& [key, message] : {std::pair{"materials", " reference materials totals are incomplete"},
                                       {"answers", " reference answers totals are incomplete"}}) {
        const Value* list = totals->get(key);
        if (!list->is_list() || list->items().size() != steps) {
            fail("question " + id + message);
        }
        for (const Value& entry : list->items()) {
            check_entry(entry);
        }
    }
    const Value& full = *totals->get("full_answer");
    if (!has_exact_keys(full, {"earned_score_units", "header_text", "maximum_score_units"})) {
        fail("question " + id + " full-answer total is required");
    }
    if (require_int(full.get("maximum_score_units"), "full-answer maximum score") != 200) {
        fail("question " + id + " full-answer maximum must be 200");
    }
    // Here the range is not enough: the full answer must earn the entire 200 units.
    if (require_int(full.get("earned_score_units"), "full-answer earned score") != 200) {
        fail("question " + id + " full-answer must earn 200");
    }
}

// Compares the files on the disk with the declared set in both directions, so an undeclared file
// fails just as a missing one does. Folders are not compared, and an empty one goes unnoticed.
void BankValidator::asset_closure() const
{
    const fs::path assets = resolve_under(*m_root, std::string(SPREADSHEET_ASSET_PREFIX));
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(assets, error))) {
        fail("asset directory is missing: " + base::path_utf8(assets));
    }
    std::set<std::string> found;
    for (const base::WalkEntry& entry : base::walk_tree(assets)) {
        // Links are refused before anything is collected, so a file reached through one cannot
        // stand in for a declared file.
        if (entry.kind == base::WalkEntry::Kind::Link || base::is_reparse_point(entry.path)) {
            fail("filesystem reparse point is not allowed: " + base::path_utf8(entry.path));
        }
        if (entry.kind != base::WalkEntry::Kind::Directory) {
            // The prefix is put in front so that both sets hold paths from the asset root in the
            // same spelling.
            found.insert(std::string(SPREADSHEET_ASSET_PREFIX) + "/" + entry.relative);
        }
    }
    if (found != m_declared) {
        fail("asset closure does not match the declared resource manifest");
    }
}

} // namespace bank_checks

fs::path default_spreadsheet_bank_path()
{
    return default_asset_root() / fs::u8path(std::string(SPREADSHEET_BANK_FILE));
}

// Creates a new validator for each call, as it gathers state while it runs. The questions are
// dereferenced without a test because validate() has thrown unless they are a list.
Value validate_wps_spreadsheet_bank(const Value& bank, const std::optional<fs::path>& asset_root)
{
    bank_checks::BankValidator(asset_root).validate(bank);
    return *bank.get("questions");
}

// The path may name the bank file or the folder that holds it; without a path the default location
// is used.
Value load_wps_spreadsheet_bank(const std::optional<fs::path>& path)
{
    fs::path file = path ? *path : default_spreadsheet_bank_path();
    std::error_code error;
    // The overload with an error code keeps a path that does not exist from throwing here; it
    // simply does not count as a folder.
    if (fs::is_directory(file, error)) {
        file /= fs::u8path(std::string(SPREADSHEET_BANK_FILE));
    }
    // Made absolute because the parent folder is taken from it below, and a bare file name would
    // have an empty parent.
    file = fs::absolute(base::content_file(file));
    const std::string text = base::read_file_limited(file, std::size_t{512} << 20);
    // The folder of the bank file serves as the asset root, so a bank loaded this way is checked
    // against the files beside it.
    const Value questions = validate_wps_spreadsheet_bank(base::json::parse(text), file.parent_path());
    // Applied only after validation, so the validator judges the rules as they stand in the file
    // and not the changed ones.
    return apply_semantic_rules(questions);
}

} // namespace zedo::wps_spreadsheet_scoring
