/*
 * Checks the validation of a spreadsheet bank by breaking a good one in a single spot per case and
 * comparing the whole error message. The faults run from the bank header through question fields,
 * prompt images and captured workbooks to the three step lists that have to agree with one
 * another. Helpers return references into the nested value so that cases edit it in place, and
 * some cases also write or delete files under the asset root. A second test loads the bank from
 * disk and separates what digest verification adds from what is checked regardless.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/json.h"
#include "base/text.h"
#include "spreadsheet_fixture.h"
#include "subjects/ms_office/spreadsheet_bank.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsSpreadsheetAssets;

// Yields a reference into the bank itself, so a whole question can be replaced through it, as the
// "object" case does with a plain text.
Value& first(Value& bank)
{
    return bank.as_map()["questions"].items()[0];
}

// Gives access by key to any map in the tree. The returned reference can be overwritten with a
// value of another kind, which the kind checks below rely on.
Value& member(Value& map, const char* key)
{
    return map.as_map()[key];
}

// Takes the first entry of a file list such as material_files or full_answer_files. A captured
// state holds exactly one workbook, so the first entry is also the only one until a case adds
// another.
Value& entry_of(Value& owner, const char* files_key)
{
    return member(owner, files_key).items()[0];
}

// Pairs a single fault with the message that validation must give for it.
struct BankCase {
    const char* name;
    // Receives the asset root too, for cases that have to create an image or remove a workbook on
    // disk.
    std::function<void(Value& bank, const fs::path& root)> bend;
    std::string message;
};

// As validation stops at the first fault, every case has to leave the earlier checks satisfied;
// otherwise a different message would come out.
TEST(MsSpreadsheetBank, EveryFaultHasItsMessage)
{
    // Kept apart from the copies that the cases bend, for the check at the end that an unbent bank
    // is accepted.
    const MsSpreadsheetAssets assets;
    // Has the form of a SHA-256 digest, 64 lowercase hex characters, but does not belong to the
    // files used here. It gets past the format check and so reaches the comparison with the
    // content.
    const std::string digest(64, 'a');
    // Numbers are checked by kind before value: the text "1", the float 1.0 and the boolean true
    // are all refused where an integer is required. A prompt made of a space and an ideographic
    // space counts as empty. File names are compared with their case, so sheet.XLSX is not taken
    // for sheet.xlsx.
    const std::vector<BankCase> cases = {
        {"schema", [](Value& b, const fs::path&) { member(b, "schema_version") = Value(2); },
         "MS spreadsheet bank schema is invalid"},
        {"subject", [](Value& b, const fs::path&) { member(b, "subject_code") = Value("ms_word"); },
         "MS spreadsheet subject code is invalid"},
        {"count", [](Value& b, const fs::path&) { member(b, "questions").items().pop_back(); },
         "MS spreadsheet bank must contain 28 questions"},
        {"object", [](Value& b, const fs::path&) { first(b) = Value("x"); }, "MS spreadsheet question must be an object"},
        {"id", [](Value& b, const fs::path&) { member(first(b), "id") = Value("MSEXCEL-Q002"); },
         "MS spreadsheet question id is invalid"},
        {"ordinal kind", [](Value& b, const fs::path&) { member(first(b), "ordinal") = Value("1"); },
         "question ordinal must be an integer"},
        {"ordinal", [](Value& b, const fs::path&) { member(first(b), "ordinal") = Value(2); },
         "MS spreadsheet ordinals must be continuous"},
        {"internal kind", [](Value& b, const fs::path&) { member(first(b), "source_internal_id") = Value(1.0); },
         "source internal id must be an integer"},
        {"internal repeat",
         [](Value& b, const fs::path&) { member(member(b, "questions").items()[1], "source_internal_id") = Value(1001); },
         "MS spreadsheet internal ids must be positive and unique"},
        {"internal zero", [](Value& b, const fs::path&) { member(first(b), "source_internal_id") = Value(0); },
         "MS spreadsheet internal ids must be positive and unique"},
        {"units", [](Value& b, const fs::path&) { member(first(b), "score_units") = Value(2500); },
         "MS spreadsheet questions must total 20 points"},
        {"prompt", [](Value& b, const fs::path&) { member(first(b), "prompt") = Value(" \u3000"); },
         "MS spreadsheet prompt is required"},
        {"images kind", [](Value& b, const fs::path&) { member(first(b), "prompt_images") = Value("a.png"); },
         "prompt images must be a list"},
        {"image entry",
         [](Value& b, const fs::path&) { member(first(b), "prompt_images") = base::json::parse(R"([{"path": "a"}])"); },
         "prompt image entry is invalid"},
        {"image missing",
         [&](Value& b, const fs::path&) {
             // The path climbs out of the root. It shares its message with an image that does not
             // exist, so the two cannot be told apart from the text.
             member(first(b), "prompt_images") =
                 base::json::parse(R"([{"path": "../a.png", "size": 1, "sha256": ")" + digest + "\"}]");
         },
         "prompt image is missing or escaped the application root"},
        {"image size",
         [&](Value& b, const fs::path& root) {
             // The image has to exist, or the missing-image message would come first. Its listed
             // size of 0 is refused as a value, which is a different message from a size that
             // merely differs from the file.
             std::ofstream(root / "a.png") << "png";
             member(first(b), "prompt_images") =
                 base::json::parse(R"([{"path": "a.png", "size": 0, "sha256": ")" + digest + "\"}]");
         },
         "prompt image size is invalid"},
        {"image digest",
         [](Value& b, const fs::path& root) {
             // The file has three bytes and the entry says 3, so the size is right and the
             // malformed digest "ABC" is what remains to be refused.
             std::ofstream(root / "a.png") << "png";
             member(first(b), "prompt_images") =
                 base::json::parse(R"([{"path": "a.png", "size": 3, "sha256": "ABC"}])");
         },
         "prompt image digest is invalid"},
        {"image integrity",
         [&](Value& b, const fs::path& root) {
             // Path, size and digest format are all right here, which leaves the content as the
             // only mismatch.
             std::ofstream(root / "a.png") << "png";
             member(first(b), "prompt_images") =
                 base::json::parse(R"([{"path": "a.png", "size": 3, "sha256": ")" + digest + "\"}]");
         },
         "prompt image integrity check failed"},
        {"candidate", [](Value& b, const fs::path&) { member(first(b), "candidate_workbook") = Value("d/sheet.xlsx"); },
         "MS spreadsheet candidate filename is invalid"},
        {"unsafe folder", [](Value& b, const fs::path&) { member(first(b), "materials_dir") = Value("../q"); },
         "unsafe resource path: '../q'"},
        {"missing folder", [](Value& b, const fs::path&) { member(first(b), "materials_dir") = Value("nowhere"); },
         "resource directory is missing or escaped the application root"},
        {"two files",
         [](Value& b, const fs::path&) {
             // Repeats a correct entry. The count alone is at fault, since a captured state is
             // limited to one workbook.
             Value& files = member(first(b), "material_files");
             files.append(files.items()[0]);
         },
         "captured resource state must contain one workbook"},
        {"entry keys",
         [](Value& b, const fs::path&) { entry_of(first(b), "material_files").as_map().set("extra", Value(1)); },
         "captured resource entry is invalid"},
        {"entry case",
         [](Value& b, const fs::path&) { member(entry_of(first(b), "material_files"), "path") = Value("sheet.XLSX"); },
         "captured candidate filename or case is invalid"},
        {"entry size",
         [](Value& b, const fs::path&) { member(entry_of(first(b), "material_files"), "size") = Value(true); },
         "captured resource size is invalid"},
        {"entry digest",
         [](Value& b, const fs::path&) {
             // The digest is still the right one, only in capitals. It is refused for its form, so
             // digests must be stored in lowercase.
             Value& sha = member(entry_of(first(b), "material_files"), "sha256");
             sha = Value(base::to_upper(sha.as_text()));
         },
         "captured resource digest is invalid"},
        {"workbook missing",
         [](Value& b, const fs::path& root) { fs::remove(root / "answers/full/sheet.xlsx"); (void)b; },
         "captured candidate workbook is missing"},
        {"workbook size",
         [](Value& b, const fs::path&) { member(entry_of(first(b), "full_answer_files"), "size") = Value(5); },
         "captured candidate workbook integrity check failed"},
        {"workbook digest",
         [&](Value& b, const fs::path&) { member(entry_of(first(b), "full_answer_files"), "sha256") = Value(digest); },
         "captured candidate workbook integrity check failed"},
        {"three steps", [](Value& b, const fs::path&) { member(first(b), "steps").items().pop_back(); },
         "MS spreadsheet question must contain three captured steps"},
        {"step id", [](Value& b, const fs::path&) { member(member(first(b), "steps").items()[1], "id") = Value("Q001-S03"); },
         "MS spreadsheet step references are invalid"},
        {"rule reference",
         [](Value& b, const fs::path&) {
             // The rule is the third in its list but names the second practice step. Rules and
             // steps are matched by position, so a reference to another existing step is still an
             // error.
             member(member(first(b), "scoring_rules").items()[2], "practice_step_id") = Value("Q001-P02");
         },
         "MS spreadsheet step references are invalid"},
        {"step kind",
         [](Value& b, const fs::path&) { member(member(first(b), "practice_steps").items()[0], "score_units") = Value(7.0); },
         "step score must be an integer"},
        {"step mismatch",
         [](Value& b, const fs::path&) { member(member(first(b), "scoring_rules").items()[0], "score_units") = Value(699); },
         "MS spreadsheet step scores are inconsistent"},
        {"practice snapshot",
         [](Value& b, const fs::path&) { member(member(first(b), "practice_steps").items()[2], "answer_dir") = Value(""); },
         "unsafe resource path: ''"},
        {"step total",
         [](Value& b, const fs::path&) {
             // All three lists get the same new score for the first step. Changing one alone would
             // give the message about inconsistent scores, as the 699 case shows; here the lists
             // agree and only their sum is wrong.
             for (const char* key : {"steps", "practice_steps", "scoring_rules"}) {
                 member(member(first(b), key).items()[0], "score_units") = Value(800);
             }
         },
         "MS spreadsheet step scores must total 20 points"},
    };
    for (const BankCase& bank_case : cases) {
        // New files for each case, because images written and workbooks deleted by one case must
        // not be seen by the next.
        const MsSpreadsheetAssets fresh;
        Value bank = fresh.bank();
        bank_case.bend(bank, fresh.root());
        // If validation accepts the bent bank, the helper returns "valid", which matches none of
        // the expected messages and so fails the case.
        EXPECT_EQ(testing::value_error_message([&] { validate_ms_spreadsheet_bank(bank, fresh.root()); }, "valid"),
                  bank_case.message)
            << bank_case.name;
    }
    // The counterpart to the faults: the fixture passes as it stands, so each message above is
    // owed to its bend and not to a flaw in the fixture.
    EXPECT_EQ(validate_ms_spreadsheet_bank(assets.bank(), assets.root()).items().size(), 28U);
}

// The flag passed to the loader decides only whether digests are compared with the files. The same
// bank file is loaded with it off and on, then again with a wrong size.
TEST(MsSpreadsheetBank, LoadsFromItsFolderAndSkipsOnlyDigestsWithoutVerification)
{
    const MsSpreadsheetAssets assets;
    Value bank = assets.bank();
    // Wrong but well formed, so the format check lets it through and only a comparison with the
    // workbook can find it out.
    member(entry_of(first(bank), "material_files"), "sha256") = Value(std::string(64, 'b'));
    const fs::path file = assets.root() / "ms_spreadsheet_bank.json";
    std::ofstream(file) << base::json::dumps_canonical(bank);
    // The wrong digest goes unnoticed here, and all 28 questions load.
    EXPECT_EQ(load_ms_spreadsheet_bank(file, false).items().size(), 28U);
    EXPECT_EQ(testing::value_error_message([&] { load_ms_spreadsheet_bank(file, true); }, "loaded"),
              "captured candidate workbook integrity check failed");
    // Sizes are still compared without verification.
    member(entry_of(first(bank), "material_files"), "size") = Value(1);
    // The bank in memory now carries both faults, a wrong digest and a size of 1. With
    // verification off the digest is passed over, so the failure below can only come from the
    // size.
    std::ofstream(file, std::ios::trunc) << base::json::dumps_canonical(bank);
    EXPECT_EQ(testing::value_error_message([&] { load_ms_spreadsheet_bank(file, false); }, "loaded"),
              "captured candidate workbook integrity check failed");
}

} // namespace
} // namespace zedo::subjects
