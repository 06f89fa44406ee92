// zedo-cli catalog-check ROOT: loads the subject catalogue and the banks of a content root the way the
// application does and prints what was loaded, the audits of the attached banks, or the refusal.

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/value.h"
#include "command.h"
#include "shell/catalog_store.h"
#include "shell/subject_sources.h"
#include "subjects/ai_bank/question_bank.h"
#include "subjects/json_file.h"
#include "subjects/ms65/catalog.h"
#include "subjects/ms65/content.h"
#include "subjects/ms65/verified_choices.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "subjects/wps_banks/question_bank.h"

namespace fs = std::filesystem;
using zedo::base::Value;

namespace {

// A key that is missing, or that holds something other than a sequence, counts as 0, so callers
// can print a count without testing for the list first. A bank without "chapters" prints "0
// chapters".
std::size_t count_of(const Value& map, const char* key) {
    const Value* list = map.get(key);
    return list != nullptr && list->is_sequence() ? list->items().size() : 0;
}

// The overload with an error code returns false instead of throwing when the file system cannot
// answer, so callers get a plain yes or no and need no try block.
bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// A bank file that exists but cannot be read is a failure; a missing one only leaves the bank empty.
bool report_bank_read(const char* label, const fs::path& path, const std::string& failure) {
    // An empty failure text is the loader's sign that the bank was read; there is nothing to
    // print, since run has already shown the counts.
    if (failure.empty()) {
        return true;
    }
    // The failure text is set for a missing file as well, so the disk is asked which of the two
    // cases this is. Only a file that is there makes the result false.
    if (!path_exists(path)) {
        std::cout << label << ": absent (" << zedo::base::path_utf8(path) << "), empty bank\n";
        return true;
    }
    std::cout << label << ": REFUSED, empty bank: " << failure << "\n";
    return false;
}

// Reads the file a second time because the audit works on the raw JSON, not on the bank held in
// the loaded catalogue. The verdict is only printed: nothing is returned, so "not valid" here
// leaves the exit status of run as it was.
void print_wps_audit(const fs::path& path, const fs::path& root) {
    const auto raw = zedo::subjects::read_json_file(path);
    // Silent on purpose: run calls report_bank_read on the same bank just before, and that has
    // already printed an absent or refused file.
    if (!raw.failure.empty()) {
        return;
    }
    const Value report = zedo::subjects::audit_wps_question_bank(raw.value, root);
    std::cout << "  audit: " << (report.get("valid")->as_bool() ? "valid" : "not valid") << " (total "
              << report.get("total")->as_int64() << " of 400, " << report.get("invalid_records")->items().size()
              << " invalid, " << report.get("duplicate_internal_ids")->items().size() << " duplicate ids, "
              << report.get("missing_images")->items().size() << " missing images)\n";
}

// Works as print_wps_audit does, on the raw file and without effect on the exit status, but the
// question count sits one level deeper, under "totals".
void print_ai_audit(const fs::path& path, const fs::path& root) {
    const auto raw = zedo::subjects::read_json_file(path);
    if (!raw.failure.empty()) {
        return;
    }
    const Value report = zedo::subjects::audit_ai_question_bank(raw.value, root);
    const Value& totals = *report.get("totals");
    std::cout << "  audit: " << (report.get("valid")->as_bool() ? "valid" : "not valid") << " (totals "
              << totals.get("all_questions")->as_int64() << " of 256, " << report.get("invalid_records")->items().size()
              << " invalid, " << report.get("missing_images")->items().size() << " missing images)\n";
}

// Needs a catalogue that has "levels", "subjects", "python_question_bank" and
// "network_question_bank", as these are dereferenced without a test. The lists inside the two
// banks may be absent, because count_of turns them into 0.
void print_catalog(const Value& catalog) {
    std::cout << "levels:";
    for (const auto& level : catalog.get("levels")->items()) {
        std::cout << " " << level.as_text();
    }
    std::cout << "\nsubjects: " << catalog.get("subjects")->items().size() << "\n";
    for (const auto& row : catalog.get("subjects")->items()) {
        // Only the presence of "mock_exam" is tested, not its content. A row with code 65 and that
        // key prints its code, its name and then "(LEVEL, mock exam)"; without the key the
        // brackets hold the level alone.
        std::cout << "  " << row.get("code")->as_text() << " " << row.get("name")->as_text() << " ("
                  << row.get("level")->as_text() << (row.get("mock_exam") != nullptr ? ", mock exam" : "") << ")\n";
    }
    const Value& python = *catalog.get("python_question_bank");
    std::cout << "subject 66 bank: " << count_of(python, "choice_questions") << " choice, "
              << count_of(python, "basic_operation_questions") << " basic, "
              << count_of(python, "simple_application_questions") << " simple, "
              << count_of(python, "comprehensive_application_questions") << " comprehensive; "
              << count_of(python, "chapters") << " chapters, " << count_of(python, "knowledge_points")
              << " knowledge points\n";
    const Value& network = *catalog.get("network_question_bank");
    std::cout << "subject 35 bank: " << count_of(network, "choice_questions") << " choice, "
              << count_of(network, "knowledge_points") << " knowledge points\n";
}

// Subject 65 has a source root of its own, found from the content root, so its catalogue is loaded
// and normalised separately from the one run prints. A base error at any step becomes a printed
// refusal and false, which lets run go on to the remaining banks.
bool check_subject65(const fs::path& root) {
    try {
        const fs::path own_root = zedo::subjects::get_ms65_source_root(root);
        const Value selected = zedo::shell::load_subject_catalog(own_root, "65");
        // The bank is copied out because the normalised catalogue is a temporary that dies at the
        // end of this statement; a reference into it would dangle.
        const Value bank = *zedo::subjects::normalize_ms65_catalog(selected).get("public_foundation_question_bank");
        std::cout << "subject 65 bank: " << count_of(bank, "choice_questions") << " choice, "
                  << count_of(bank, "knowledge_points") << " knowledge points, from "
                  << zedo::base::generic_path_utf8(own_root.lexically_relative(root)) << "\n";
        const auto vetted = zedo::subjects::read_verified_office_choices(bank, own_root);
        std::cout << "subject 65 vetted Office choices: " << vetted.rows.items().size() << " rows\n";
        // Each skipped file is listed with its reason before the result is formed, so one run
        // shows them all. A single entry is enough to make the check false, even when the public
        // bank was accepted.
        for (const auto& [path, reason] : vetted.skipped) {
            std::cout << "  REFUSED " << path << ": " << reason << "\n";
        }
        return vetted.public_bank_accepted && vetted.skipped.empty();
    } catch (const zedo::base::Error& error) {
        std::cout << "subject 65: REFUSED: " << error.what() << "\n";
        return false;
    }
}

// The operation bank is optional: without the file the check passes. With it, a base error from
// either reading or validating is printed and gives false, since both calls sit in the same try
// block.
bool check_level2(const fs::path& root) {
    const fs::path path = root / "wps_office_level2_bank.json";
    if (!path_exists(path)) {
        std::cout << "subject 67 operation bank: absent\n";
        return true;
    }
    try {
        const Value components = zedo::subjects::validate_wps_office_level2_bank(zedo::subjects::read_json_document(path));
        std::cout << "subject 67 operation bank: valid, " << components.as_map().size() << " components\n";
        return true;
    } catch (const zedo::base::Error& error) {
        std::cout << "subject 67 operation bank: REFUSED: " << error.what() << "\n";
        return false;
    }
}

// Returns 2 for a wrong argument count, 1 when the catalogue or any check is refused, and 0
// otherwise. Once the catalogue has loaded, no failed check ends the run early, so the report
// covers all the banks.
int run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: zedo-cli catalog-check ROOT\n";
        return 2;
    }
    const fs::path root = fs::absolute(zedo::base::utf8_path(args[0]));
    const fs::path catalog_path = root / "subject_catalog.json";
    std::cout << "catalogue: " << zedo::base::path_utf8(catalog_path) << "\n";
    zedo::shell::CatalogLoad load;
    try {
        load = zedo::shell::load_catalog_from(catalog_path, {}, root);
    } catch (const std::exception& error) {
        // Everything below reads from the loaded catalogue, so a refusal here ends the command at
        // once instead of being collected in ok.
        std::cout << "REFUSED: " << error.what() << "\n";
        return 1;
    }
    print_catalog(load.catalog);
    bool lists65 = false;
    for (const auto& row : load.catalog.get("subjects")->items()) {
        // Once a row with code 65 has been seen the flag stays true, whatever rows follow.
        lists65 = lists65 || row.get("code")->as_text() == "65";
    }
    // The short circuit skips the check for a catalogue that does not list 65: lists65 false gives
    // ok true without looking for that subject's source root.
    bool ok = !lists65 || check_subject65(root);
    const Value& wps = *load.catalog.get("wps_question_bank");
    std::cout << "WPS choice bank (14, 15, 67): " << count_of(wps, "choice_questions") << " questions\n";
    // The call stands left of && so that it runs even when ok is already false. Written as "ok &&
    // report_bank_read(...)", a refused subject 65 would hide the line about this bank. The AI
    // bank and the level 2 check below keep the same order.
    ok = report_bank_read("WPS choice bank", load.wps_bank_path, load.wps_bank_failure) && ok;
    print_wps_audit(load.wps_bank_path, root);
    const Value& ai = *load.catalog.get("ai_question_bank");
    std::cout << "AI bank (18): " << count_of(ai, "single_choice_questions") << " single, "
              << count_of(ai, "multiple_choice_questions") << " multiple, "
              << count_of(ai, "comprehensive_fill_questions") << " fill\n";
    ok = report_bank_read("AI bank", load.ai_bank_path, load.ai_bank_failure) && ok;
    print_ai_audit(load.ai_bank_path, root);
    ok = check_level2(root) && ok;
    std::cout << (ok ? "catalog-check: loaded\n" : "catalog-check: refused\n");
    return ok ? 0 : 1;
}

// Constructing this object hands the command's name, its help text and run to the registration;
// nothing else here refers to run.
const zedo::cli::CommandRegistration registration("catalog-check",
                                                  "load the catalogue and banks of a content root and report them",
                                                  run);

} // namespace
