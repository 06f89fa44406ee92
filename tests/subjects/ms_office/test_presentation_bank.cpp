/*
 * Bends a valid presentation bank in one place at a time and checks that validation stops with the
 * exact message for that fault. Small helpers hand out references into the nested bank value, so a
 * case can alter a field in place, and a case may instead alter the files under the asset root. A
 * second test writes the bank to disk and loads it, first alone and then beside a file of exact
 * prompts that has to cover the whole bank.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/json.h"
#include "presentation_fixture.h"
#include "subjects/ms_office/presentation_bank.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsPresentationAssets;

// Returns a reference into the bank, not a copy, so assigning through it changes the bank that is
// validated afterwards. Assumes the question list is not empty.
Value& first(Value& bank)
{
    return bank.as_map()["questions"].items()[0];
}

// Works on any map value in the tree, and the result can be assigned to or passed back in to go
// one level deeper.
Value& member(Value& map, const char* key)
{
    return map.as_map()[key];
}

// Reaches a practice step of the first question by zero-based index, so index 1 is the step
// Q001-S02. The scoring rules are a separate list, which a case has to change on its own.
Value& step_of(Value& bank, std::size_t index)
{
    return member(first(bank), "practice_steps").items()[index];
}

// One fault: how to cause it and the message it must give.
struct BankCase {
    const char* name;
    // Gets the asset root as well as the bank, because some faults lie in the files on disk and
    // leave the bank as it was.
    std::function<void(Value& bank, const fs::path& root)> bend;
    std::string message;
};

// Messages are compared in full, so a case also shows which check fires first. A digest of "0" is
// refused as a malformed entry, whereas a well-formed entry with the wrong size gets as far as the
// integrity check.
TEST(MsPresentationBank, EveryFaultHasItsMessage)
{
    // Some checks share a message, so the case name printed on failure is what tells them apart.
    // An absolute folder is refused as an unsafe path, while a relative one that does not exist is
    // reported as missing. Several step cases change only one of the two parallel lists, for
    // example 600 units on a rule whose practice step keeps its own score.
    const std::vector<BankCase> cases = {
        {"schema", [](Value& b, const fs::path&) { member(b, "schema_version") = Value("1"); },
         "MS presentation bank schema is invalid"},
        {"subject", [](Value& b, const fs::path&) { member(b, "subject_code") = Value("ms_spreadsheet"); },
         "MS presentation subject code is invalid"},
        {"count", [](Value& b, const fs::path&) { member(b, "questions").items().pop_back(); },
         "MS presentation bank must contain 32 questions"},
        {"identity", [](Value& b, const fs::path&) { member(first(b), "ordinal") = Value(2); },
         "MS presentation question identity is invalid"},
        {"internal", [](Value& b, const fs::path&) { member(first(b), "source_internal_id") = Value(-1); },
         "MS presentation internal ids must be positive and unique"},
        {"units", [](Value& b, const fs::path&) { member(first(b), "score") = Value(20); },
         "MS presentation questions must total 15 points"},
        {"prompt", [](Value& b, const fs::path&) { member(first(b), "prompt") = Value(""); },
         "MS presentation prompt is required"},
        {"candidate", [](Value& b, const fs::path&) { member(first(b), "candidate_presentation") = Value("deck.ppt"); },
         "MS presentation candidate filename is invalid"},
        {"unsafe", [](Value& b, const fs::path&) { member(first(b), "materials_dir") = Value("/abs"); },
         "unsafe MS presentation path"},
        {"folder", [](Value& b, const fs::path&) { member(first(b), "full_answer_dir") = Value("none"); },
         "MS presentation resource directory is missing"},
        {"empty list", [](Value& b, const fs::path&) { member(first(b), "material_files") = Value::list(); },
         "MS presentation snapshot must contain files"},
        {"entry keys",
         [](Value& b, const fs::path&) { member(first(b), "material_files").items()[0].as_map().erase(Value("size")); },
         "MS presentation resource entry is invalid"},
        {"entry digest",
         [](Value& b, const fs::path&) { member(member(first(b), "material_files").items()[0], "sha256") = Value("0"); },
         "MS presentation resource entry is invalid"},
        {"duplicate",
         [](Value& b, const fs::path&) {
             // The repeated entry describes a real file correctly, so the repetition is the only
             // thing wrong with it.
             Value& files = member(first(b), "material_files");
             files.append(files.items()[0]);
         },
         "duplicate MS presentation resource entry"},
        {"file missing", [](Value&, const fs::path& root) { fs::remove(root / "steps/p2a/deck.pptx"); },
         "MS presentation resource file is missing"},
        {"integrity",
         [](Value& b, const fs::path&) { member(member(step_of(b, 0), "answer_files").items()[0], "size") = Value(9); },
         "MS presentation resource integrity check failed"},
        {"steps", [](Value& b, const fs::path&) { member(first(b), "scoring_rules").items().pop_back(); },
         "MS presentation steps are invalid"},
        {"step identity", [](Value& b, const fs::path&) { member(step_of(b, 1), "id") = Value("Q001-S01"); },
         "MS presentation step identity is invalid"},
        {"rule ordinal",
         [](Value& b, const fs::path&) { member(member(first(b), "scoring_rules").items()[1], "source_ordinal") = Value(1); },
         "MS presentation step identity is invalid"},
        {"step units",
         [](Value& b, const fs::path&) { member(member(first(b), "scoring_rules").items()[0], "score_units") = Value(600); },
         "MS presentation step score is invalid"},
        {"residual", [](Value& b, const fs::path&) { member(first(b), "unassigned_score_units") = Value(99); },
         "MS presentation visible step scores are inconsistent"},
        {"residual floor",
         [](Value& b, const fs::path&) {
             // Shows that a residual of -101 is refused even when the sum is right. Steps and
             // rules are raised together, because a difference between them would give the step
             // score message instead.
             member(first(b), "unassigned_score_units") = Value(-101);
             for (std::size_t index = 0; index < 2; ++index) {
                 member(step_of(b, index), "score_units") = Value(800);
                 member(member(first(b), "scoring_rules").items()[index], "score_units") = Value(800);
             }
             // Two steps of 800 with -101 make 1499, so one more unit is needed: 801 + 800 - 101 =
             // 1500. The total then holds and only the size of the negative residual is left to
             // refuse.
             member(step_of(b, 0), "score_units") = Value(801);
             member(member(first(b), "scoring_rules").items()[0], "score_units") = Value(801);
         },
         "MS presentation visible step scores are inconsistent"},
    };
    for (const BankCase& bank_case : cases) {
        // Built anew for each case, since a case may delete a file and the next one needs the full
        // set again.
        const MsPresentationAssets assets;
        Value bank = assets.bank();
        bank_case.bend(bank, assets.root());
        // The text "valid" comes back when nothing is thrown, so a fault that slips through shows
        // up as a mismatch with the expected message.
        EXPECT_EQ(testing::value_error_message([&] { validate_ms_presentation_bank(bank, assets.root()); }, "valid"),
                  bank_case.message)
            << bank_case.name;
    }
}

// The steps build on each other: the prompt file is absent, then complete, then holds a blank
// text, then lacks one question.
TEST(MsPresentationBank, ExactPromptsReplaceThePromptsOnlyWhenComplete)
{
    const MsPresentationAssets assets;
    const fs::path file = assets.root() / "ms_presentation_bank.json";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the loader opens it. The later writes rely on this too.
    std::ofstream(file) << base::json::dumps_canonical(assets.bank());
    EXPECT_EQ(load_ms_presentation_bank(file).items()[0].get("prompt")->as_text(), "完成演示文稿操作");

    const fs::path prompts = assets.root() / "assets/ms_presentation/exact_prompts.json";
    fs::create_directories(prompts.parent_path());
    base::Map texts;
    for (int ordinal = 1; ordinal <= 32; ++ordinal) {
        char id[20];
        std::snprintf(id, sizeof id, "MSPRESENT-Q%03d", ordinal);
        // The spaces in front and the newline behind are there to be trimmed: question 32 is
        // stored as "  题目32\n" and must load as "题目32".
        texts.set(id, Value(std::string("  题目") + std::to_string(ordinal) + "\n"));
    }
    std::ofstream(prompts) << base::json::dumps_canonical(Value(texts));
    EXPECT_EQ(load_ms_presentation_bank(file, false).items()[31].get("prompt")->as_text(), "题目32");

    // The key is still present, so the set is complete and the blank text itself is what gets
    // refused.
    texts.set("MSPRESENT-Q005", Value(" "));
    std::ofstream(prompts, std::ios::trunc) << base::json::dumps_canonical(Value(texts));
    EXPECT_EQ(testing::value_error_message([&] { load_ms_presentation_bank(file); }, "loaded"),
              "MS presentation exact prompt is invalid");
    // Removing the key leaves 31 of 32 prompts. The load must fail rather than fall back to the
    // bank's own prompt for question 5.
    texts.erase(Value("MSPRESENT-Q005"));
    std::ofstream(prompts, std::ios::trunc) << base::json::dumps_canonical(Value(texts));
    EXPECT_EQ(testing::value_error_message([&] { load_ms_presentation_bank(file); }, "loaded"),
              "MS presentation exact prompts are incomplete");
}

} // namespace
} // namespace zedo::subjects
