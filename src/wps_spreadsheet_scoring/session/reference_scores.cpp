/*
 * Decides whether a candidate folder is file for file one of the registered snapshots and, if it
 * is, which whole-question total belongs to it. One lookup finds the total of a practice step's
 * materials or answer in the table below; the other accepts a full answer whose files are pinned
 * in a registry. Both test the question record first and hash the folder last, so a record that
 * does not fit costs no hashing. They share the checks of the question id, the workbook name and
 * the workbook path. A doubt at any stage gives nothing instead of a guessed total, and the two
 * public functions turn standard exceptions into the same answer.
 */
#include "wps_spreadsheet_scoring/session/reference_scores.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;

// Index i of both lists belongs to practice step i + 1: in question 1 the second step starts at 50
// and its answer reaches 80. Apart from question 18, a step's materials have the total of the
// answer before them, and in every row the last answer reaches 200. The two lists of a row must
// have the same length, or step_total ignores the row.
const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS = {
    {1, {{0, 50, 80, 110, 140, 165, 175}, {50, 80, 110, 140, 165, 175, 200}}},
    {2, {{0, 30, 65, 95, 135, 175}, {30, 65, 95, 135, 175, 200}}},
    {3, {{0, 75, 125, 165}, {75, 125, 165, 200}}},
    {4, {{0, 82, 112, 132}, {82, 112, 132, 200}}},
    {5, {{0, 50, 80, 150}, {50, 80, 150, 200}}},
    {6, {{0, 58, 90, 100}, {58, 90, 100, 200}}},
    {7, {{0, 50, 125, 158}, {50, 125, 158, 200}}},
    {8, {{0, 30, 130, 150, 170}, {30, 130, 150, 170, 200}}},
    {9, {{0, 30, 80, 105, 135, 185}, {30, 80, 105, 135, 185, 200}}},
    {10, {{0, 30, 70, 90, 110, 130, 160}, {30, 70, 90, 110, 130, 160, 200}}},
    {11, {{0, 30, 60, 80, 100, 120, 140, 170}, {30, 60, 80, 100, 120, 140, 170, 200}}},
    {12, {{0, 10, 135, 150, 170}, {10, 135, 150, 170, 200}}},
    {13, {{0, 20, 60, 85, 115, 145, 185}, {20, 60, 85, 115, 145, 185, 200}}},
    {14, {{0, 50, 75, 135, 160}, {50, 75, 135, 160, 200}}},
    {15, {{0, 100, 125, 140, 170}, {100, 125, 140, 170, 200}}},
    {16, {{0, 15, 160}, {15, 160, 200}}},
    {17, {{0, 83}, {83, 200}}},
    // The first answer snapshot of question 18 already applies part of the next step, whose materials hold
    // only the first step's state: hence 5 after 25.
    {18, {{0, 5, 25, 35, 65, 80, 145}, {25, 25, 35, 65, 80, 145, 200}}},
    {19, {{0, 10, 55, 75, 105, 160}, {10, 55, 75, 105, 160, 200}}},
    {20, {{0, 70, 110, 130, 160}, {70, 110, 130, 160, 200}}},
};

// The map is built on the first call and lives until the program ends, so the returned reference
// stays valid. An entry counts only while its workbook name, paths, sizes and digests all equal
// the question's own declaration; the order of its files does not matter, since full_answer_total
// sorts both sides.
const std::map<int, RegisteredFullAnswer>& registered_full_answers()
{
    // The full answers of the demo content (scripts/demo_content/bank_wps_spreadsheet.py); a test keeps these
    // pins equal to the bank's declarations.
    static const std::map<int, RegisteredFullAnswer> registry = {
        {6,
         {"book.xlsx",
             {
              {"book.xlsx", "62d104bdc745a8dcc8f9db6f3387079561f92d427d68d1858171aacd5a603004", 4684}}}},
        {11,
         {"ET.xlsx",
             {
              {"ET.xlsx", "0459ebaa4ec4355d5e354696281143c9f500e0a3684b6116ef89e940940e596d", 6575},
              {"ET样张.jpg", "dc9a81bca55eff38f0506ab2072a2c6c0207f5e40e67685ffaf9cc254211541a", 394}}}},
        {15,
         {"ET.xlsx",
             {
              {"ET.xlsx", "91a76a4ea473cb133af7c5a6aec443142954ef9ffc9ecaf697f43ad996d2f8ac", 6317},
              {"图表样例.png", "dc9a81bca55eff38f0506ab2072a2c6c0207f5e40e67685ffaf9cc254211541a", 394}}}},
        {16,
         {"ET.xlsx",
             {
              {"ET.xlsx", "8a9c888afcd4d30eccce846e440d54e160e4c056a980e068672f2d04943b9fc8", 4468},
              {"图表样例.JPG", "dc9a81bca55eff38f0506ab2072a2c6c0207f5e40e67685ffaf9cc254211541a", 394}}}},
        {18,
         {"ET.xlsx",
             {
              {"ET.xlsx", "eba812a4e3e4c1ecefcca015052fe76c794c62f9a45d3c38955306f650030963", 4870},
              {"统计分析样例.PNG", "dc9a81bca55eff38f0506ab2072a2c6c0207f5e40e67685ffaf9cc254211541a", 394}}}},
        {19,
         {"ET.xlsx",
             {
              {"ET.xlsx", "a5bf0564f0b35361b6cf03c647fe9bb1e064ba13052f1fdb1037be712970adfb", 2880}}}},
        {20,
         {"ET.xlsx",
             {
              {"ET.xlsx", "860d5f6f5b618f247f48313ce3e5809970134ec9053e2e76f7f128a29d7b33ce", 16950}}}},
    };
    return registry;
}

namespace {

// Gives the question number only when the id and the ordinal of the record agree. "WPSSHEET-Q007"
// with ordinal 7 gives 7; the same id with ordinal 8, or "WPSSHEET-Q7", gives nothing.
std::optional<int> canonical_ordinal(const Value& question)
{
    const Value* id = question.get("id");
    const Value* ordinal = question.get("ordinal");
    if (id == nullptr || !id->is_text() || ordinal == nullptr || !ordinal->is_int()) {
        return std::nullopt;
    }
    const std::string& text = id->as_text();
    // The prefix takes 10 characters and the number exactly 3. The size test has to come first,
    // since begin() + 10 would lie outside a shorter text.
    if (text.size() != 13 || !text.starts_with("WPSSHEET-Q") ||
        !std::all_of(text.begin() + 10, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Three checked digits cannot make stoi throw or overflow an int.
    const int number = std::stoi(text.substr(10));
    // The range is that of the table rows, 1 to 20, so "WPSSHEET-Q000" and "WPSSHEET-Q021" fail
    // although they have the right form.
    if (number < 1 || number > 20 || ordinal->as_int() != number) {
        return std::nullopt;
    }
    return number;
}

// The position counts from 0 and the printed step from 1: ordinal 7 and position 0 give
// "Q007-P01".
std::string step_id_for(int ordinal, std::size_t position)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Q%03d-P%02zu", ordinal, position + 1);
    return buffer;
}

// The candidate name of the record: a bare .xlsx name, else nothing.
std::optional<std::string> candidate_name(const Value& question)
{
    const Value* value = question.get("candidate_workbook");
    if (value == nullptr || !value->is_text()) {
        return std::nullopt;
    }
    // An exception raised by the path check is not handled here; it ends in the catch of the
    // public functions.
    const std::string name = slash_path(base::_safe_relative_path(value->as_text()));
    // A name with a folder in it is refused because the callers take the workbook's parent as the
    // root of the snapshot. The ending is compared with case, so "BOOK.XLSX" gives nothing.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || !name.ends_with(".xlsx")) {
        return std::nullopt;
    }
    return name;
}

// Ties the given path to the declared name before the folder is compared. symlink_status does not
// follow links, so a link to a workbook is no regular file here, and links higher up in the path
// are refused too. The last test looks the name up in the folder's listing, because a file system
// that ignores case would also open another spelling.
bool candidate_path_usable(const fs::path& workbook, const std::string& name)
{
    // The error itself is not read: on failure the returned status is not that of a regular file,
    // which already makes the result false.
    std::error_code error;
    return workbook.is_absolute() && base::path_utf8(workbook.filename()) == name &&
           fs::is_regular_file(fs::symlink_status(workbook, error)) && !base::first_link_component(workbook) &&
           listed_exactly(workbook.parent_path(), name);
}

// A declaration as this module reads it: normalised, no path twice even ignoring case, the candidate listed.
std::optional<std::vector<DeclaredFile>> usable_declaration(const Value* entries, const std::string& name)
{
    if (entries == nullptr) {
        return std::nullopt;
    }
    // The paths are compared in the form normalise_declaration returns, so the search for the
    // workbook below needs that form as well.
    std::vector<DeclaredFile> files = normalise_declaration(*entries, "reference");
    std::set<std::string> folded;
    for (const DeclaredFile& file : files) {
        // "ET.xlsx" beside "et.xlsx" makes the whole declaration unusable, since both would be one
        // file where case is ignored.
        if (!folded.insert(base::casefold(file.path)).second) {
            return std::nullopt;
        }
    }
    if (std::none_of(files.begin(), files.end(), [&](const DeclaredFile& f) { return f.path == name; })) {
        return std::nullopt;
    }
    return files;
}

// The record must state the same totals as the table, step by step and with a maximum of 200 each.
// For the answers of question 17 that means 83 and then 200. If the table and the record drift
// apart, no total is given, so a change to one needs the same change in the other.
bool totals_captured(const Value& question, const std::string& kind, const std::vector<long>& totals)
{
    const Value* captured = question.get("reference_totals");
    const Value* list = captured != nullptr ? captured->get(kind == "material" ? "materials" : "answers") : nullptr;
    if (list == nullptr || !list->is_list() || list->items().size() != totals.size()) {
        return false;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const Value* earned = list->items()[i].get("earned_score_units");
        const Value* maximum = list->items()[i].get("maximum_score_units");
        if (earned == nullptr || !earned->is_int() || earned->as_int() != totals[i] || maximum == nullptr ||
            !maximum->is_int() || maximum->as_int() != 200) {
            return false;
        }
    }
    return true;
}

// The position of the step in the record's practice steps, which must be exactly Qnnn-P01, Qnnn-P02, ...
std::optional<std::size_t> step_position(const Value& question, int ordinal, const std::string& step_id,
                                         std::size_t expected_count)
{
    const Value* steps = question.get("practice_steps");
    if (steps == nullptr || !steps->is_list() || steps->items().size() != expected_count) {
        return std::nullopt;
    }
    // The search goes on after a match, so a wrong id later in the list still rejects the record.
    // A step id that occurs nowhere leaves the position empty.
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < expected_count; ++i) {
        const Value* id = steps->items()[i].get("id");
        if (id == nullptr || !id->is_text() || id->as_text() != step_id_for(ordinal, i)) {
            return std::nullopt;
        }
        if (id->as_text() == step_id) {
            position = i;
        }
    }
    return position;
}

// Runs through the checks from the record to the disk and returns a total only when all of them
// hold. An unknown snapshot kind ends here at once; the helpers would otherwise treat anything but
// "material" as an answer.
std::optional<long> step_total(const Value& question, const fs::path& workbook, const std::string& step_id,
                               const std::string& kind)
{
    if (!question.is_map() || (kind != "material" && kind != "answer")) {
        return std::nullopt;
    }
    const std::optional<int> ordinal = canonical_ordinal(question);
    // Without a canonical ordinal the iterator is set to the end, so the next test covers both an
    // invalid record and a question without a row.
    const auto row = ordinal ? REFERENCE_STEP_TOTAL_UNITS.find(*ordinal) : REFERENCE_STEP_TOTAL_UNITS.end();
    if (row == REFERENCE_STEP_TOTAL_UNITS.end() || row->second.materials.size() != row->second.answers.size()) {
        return std::nullopt;
    }
    const std::vector<long>& totals = kind == "material" ? row->second.materials : row->second.answers;
    // The number of steps in the record must equal the length of the totals list. This is what
    // keeps the position valid as an index into both of them below.
    const std::optional<std::size_t> position = step_position(question, *ordinal, step_id, totals.size());
    const std::optional<std::string> name = candidate_name(question);
    if (!position || !totals_captured(question, kind, totals) || !name || !candidate_path_usable(workbook, *name)) {
        return std::nullopt;
    }
    // The pointer needs no test here, because step_position has already found the list and an
    // entry at this position.
    const Value& step = question.get("practice_steps")->items()[*position];
    const auto declared = usable_declaration(step.get(kind == "material" ? "material_files" : "answer_files"), *name);
    // The folder holding the workbook is compared as a whole, so a single extra file, such as a
    // note saved beside it, means that no total applies.
    if (!declared || !folder_matches_declaration(workbook.parent_path(), *declared)) {
        return std::nullopt;
    }
    return totals[*position];
}

std::optional<long> full_answer_total(const Value& question, const fs::path& workbook,
                                      const std::map<int, RegisteredFullAnswer>& registry)
{
    const Value* ordinal = question.is_map() ? question.get("ordinal") : nullptr;
    // The ordinal can be larger than an int. The range is tested before the conversion, so a huge
    // number cannot be cut down to a registered one.
    if (ordinal == nullptr || !ordinal->is_int() || !ordinal->as_int().fits_sint_p()) {
        return std::nullopt;
    }
    const auto registered = registry.find(static_cast<int>(ordinal->as_int().get_si()));
    const std::optional<std::string> name = candidate_name(question);
    // Comparing an empty optional with a number counts as unequal, so a record whose id and
    // ordinal disagree is refused here too.
    if (registered == registry.end() || canonical_ordinal(question) != registered->first || !name ||
        *name != registered->second.candidate_workbook) {
        return std::nullopt;
    }
    // The declaration can be missing at this point. It is replaced by an empty list for sorting
    // and refused in the combined test below.
    const auto declared = usable_declaration(question.get("full_answer_files"), *name);
    auto by_path = [](const DeclaredFile& a, const DeclaredFile& b) { return a.path < b.path; };
    std::vector<DeclaredFile> expected = registered->second.files;
    std::sort(expected.begin(), expected.end(), by_path);
    std::vector<DeclaredFile> given = declared.value_or(std::vector<DeclaredFile>{});
    std::sort(given.begin(), given.end(), by_path);
    // The declaration in the record must equal the registered files before the folder is hashed.
    // Editing the record together with the folder is therefore not enough to gain the full total;
    // the registry has to match as well.
    if (!declared || given != expected || !candidate_path_usable(workbook, *name) ||
        !folder_matches_declaration(workbook.parent_path(), expected)) {
        return std::nullopt;
    }
    return 200;
}

} // namespace

// Compares in both directions: everything found must be declared, and everything declared must be
// found. An empty folder matches an empty declaration.
bool folder_matches_declaration(const fs::path& folder, const std::vector<DeclaredFile>& declared)
{
    try {
        std::error_code error;
        // The path is made absolute first so that links in its leading folders are looked at as
        // well.
        if (!fs::is_directory(fs::symlink_status(folder, error)) || base::first_link_component(fs::absolute(folder))) {
            return false;
        }
        std::set<std::string> folders;
        std::map<std::string, const DeclaredFile*> files;
        for (const DeclaredFile& file : declared) {
            files.emplace(file.path, &file);
            // Collects each parent folder of a file: "a/b/c.txt" needs "a" and "a/b". A bare file
            // name adds none.
            for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
                 slash = file.path.find('/', slash + 1)) {
                folders.insert(file.path.substr(0, slash));
            }
        }
        std::set<std::string> found_folders;
        std::size_t found_files = 0;
        for (const base::WalkEntry& entry : base::walk_tree(fs::absolute(folder))) {
            if (entry.kind == base::WalkEntry::Kind::Directory) {
                found_folders.insert(entry.relative);
                continue;
            }
            const auto match = files.find(entry.relative);
            // The size is compared before the digest, so a file of another length is rejected
            // without being read. Entries that are neither folder nor regular file fail as well.
            if (entry.kind != base::WalkEntry::Kind::File || match == files.end() ||
                fs::file_size(entry.path) != match->second->size ||
                base::sha256_file_hex(entry.path) != match->second->sha256) {
                return false;
            }
            ++found_files;
        }
        // Each counted file matched a declared path, so equal counts mean that none is missing.
        // Comparing the folder sets also rejects an extra folder that is empty.
        return found_folders == folders && found_files == files.size();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<long> reference_total_units_for_snapshot(const Value& question, const fs::path& candidate_workbook,
                                                       const std::string& step_id, const std::string& snapshot_kind)
{
    try {
        return step_total(question, candidate_workbook, step_id, snapshot_kind);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<long> reference_full_answer_total_units_for_snapshot(const Value& question,
                                                                   const fs::path& candidate_workbook,
                                                                   const std::map<int, RegisteredFullAnswer>& registry)
{
    try {
        return full_answer_total(question, candidate_workbook, registry);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zedo::wps_spreadsheet_scoring
