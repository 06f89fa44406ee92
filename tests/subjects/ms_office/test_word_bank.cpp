/*
 * Checks the loading and validation of a Word question bank by starting from a fixture bank that
 * is accepted and then breaking or extending it. The small helpers edit the bank's JSON in place,
 * and a wrapper turns a thrown error into text that can be compared. The validator is given the
 * bank in memory, while the loader is given the path that writing the bank returns, so an edit
 * must come before the write to reach the loader. The last tests cover the list of accepted
 * documents and the conversion of JSON values to whole units.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_fixture.h"

using namespace zedo::subjects;
using zedo::base::Value;
using zedo::testing::MsWordBankFixture;
namespace fs = std::filesystem;
namespace json = zedo::base::json;

namespace {

// Returns a reference into the map, so a change made through it lands in the bank itself. The key
// must exist, because the result of the lookup is dereferenced without a check.
Value& member(Value& map, const char* key)
{
    return *map.as_map().find(key);
}

// The value is JSON source, not plain text: "14" stores a number, while a text value needs its own
// quotes, as in R"("15")". Adds the key or replaces its value.
void set(Value& map, const char* key, const char* json_text)
{
    map.as_map().set(key, json::parse(json_text));
}

// The index counts from zero, so step(bank, 1) is the step with id Q001-P02.
Value& step(MsWordBankFixture& bank, std::size_t index)
{
    return member(bank.question(), "practice_steps").items()[index];
}

// Counts from zero too: rule(bank, 2) is the third rule, with source ordinal 13, worth 300 units.
Value& rule(MsWordBankFixture& bank, std::size_t index)
{
    return member(bank.question(), "scoring_rules").items()[index];
}

// Gives the message of a ValueError, or the missing key behind a "KeyError " prefix, so one text
// comparison covers both. An error of another type is not caught here and fails the test that made
// the call.
std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    } catch (const zedo::base::KeyError& error) {
        return "KeyError " + error.key();
    }
    return "accepted";
}

} // namespace

TEST(MsWordBank, LoadsTheShippedShapeFromItsOwnFolder)
{
    MsWordBankFixture bank;
    // The second argument is the number of questions expected; the fixture bank holds one.
    const Value records = load_ms_word_bank(bank.write(), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.items()[0].get("id")->as_text(), "MSWORD-Q001");

    // The subject code may be written as text; the default count of a shipped bank is 28.
    set(bank.bank, "subject_code", R"("15")");
    EXPECT_EQ(refusal([&] { validate_ms_word_bank(bank.bank, bank.content, 1); }), "accepted");
    // With the count left out, the same one-question bank is measured against the default and
    // refused.
    EXPECT_EQ(refusal([&] { load_ms_word_bank(bank.write()); }), "MS Word bank must contain 28 questions");
    EXPECT_EQ(MS_WORD_EXPECTED_QUESTION_COUNT, 28);
}

TEST(MsWordBank, DigestsAreComparedOnlyWhenVerifying)
{
    MsWordBankFixture bank;
    // This is a reference to the entry for 素材.txt, so each later change of its digest changes the
    // bank under test.
    Value& entry = member(bank.question(), "material_files").items()[1];
    // The expected message contains the path as text, so the separators must be those of the
    // platform.
    const fs::path file = (bank.content / u8"q1/material/素材.txt").make_preferred();
    // Sixty-four characters is the right length for a SHA-256 in hex, so this digest can only fail
    // when it is compared with the file.
    entry.as_map().set("sha256", std::string(64, 'A'));
    const fs::path path = bank.write();
    EXPECT_EQ(refusal([&] { load_ms_word_bank(path, 1); }), "resource SHA-256 mismatch: " + file.string());
    // The third argument turns verification off, and the same written bank with the same wrong
    // digest is then accepted.
    EXPECT_EQ(refusal([&] { load_ms_word_bank(path, 1, false); }), "accepted");

    // The length of a declared digest is checked even without verification; without an asset root nothing
    // on disk is looked at.
    entry.as_map().set("sha256", "abc");
    EXPECT_EQ(refusal([&] { validate_ms_word_bank(bank.bank, bank.content, 1, false); }),
              "resource SHA-256 mismatch: " + file.string());
    EXPECT_EQ(refusal([&] { validate_ms_word_bank(bank.bank, std::nullopt, 1); }), "accepted");
}

// Every case makes one edit to an accepted bank and names the message it must cause. An edit can
// break more than one rule, yet only one message comes back, so changing the order of the
// validator's checks can change what a case must expect. A message ending in ": " is a prefix that
// the loop completes with a path.
TEST(MsWordBank, RefusesEachFaultWithItsMessage)
{
    using Edit = std::function<void(MsWordBankFixture&)>;
    // Scores are in units of a hundredth of a point, so 25 points are 2500 units. The captured
    // answer totals 2350, made of 1000, 1200 and 150 for rules 11, 12 and 13. The replacement
    // scores are picked to get past that sum: 1000 + 1350 is also 2350 but leaves out rule 13, and
    // 1000 + 1000 + 350 is 2350 too but gives rule 13 more than its 300. The list [13,"13"] counts
    // as a repeat, so ordinals written as text and as numbers are compared as the same value.
    const std::vector<std::pair<Edit, std::string>> cases = {
        {[](auto& b) { set(b.bank, "subject_code", "14"); }, "MS Word bank must belong to subject 15"},
        {[](auto& b) { b.bank.as_map().erase(Value("subject_code")); }, "MS Word bank must belong to subject 15"},
        {[](auto& b) { set(b.question(), "ordinal", "2"); }, "MS Word ordinals must be 1 through 1"},
        {[](auto& b) { set(b.question(), "id", R"("MSWORD-Q1")"); }, "question 1 must use stable id MSWORD-Q001"},
        {[](auto& b) { set(b.question(), "score_units", "2400"); }, "question MSWORD-Q001 must total 25 points"},
        {[](auto& b) { set(b.question(), "candidate_document", R"("../WORD.docx")"); },
         "relative resource path cannot escape the application root"},
        {[](auto& b) { set(b.question(), "candidate_document", R"("  ")"); }, "relative resource path is required"},
        {[](auto& b) { set(b.question(), "candidate_document", R"("WORD.pdf")"); },
         "question MSWORD-Q001 candidate document must be a Word file"},
        {[](auto& b) { set(b.question(), "candidate_documents", R"(["WORD.doc","WORD.docx"])"); },
         "question MSWORD-Q001 primary candidate document must be first"},
        {[](auto& b) { set(b.question(), "candidate_documents", R"(["WORD.docx","word.DOCX"])"); },
         "question MSWORD-Q001 candidate documents must be unique"},
        {[](auto& b) { set(b.question(), "candidate_documents", R"(["WORD.docx","WORD.txt"])"); },
         "question MSWORD-Q001 candidate documents must be Word files"},
        {[](auto& b) { set(b.question(), "candidate_documents", R"(["WORD.docx","WORD.doc"])"); },
         "question MSWORD-Q001 candidate documents are missing from materials"},
        {[](auto& b) { member(b.question(), "practice_steps").items().pop_back(); },
         "question MSWORD-Q001 must have one practice snapshot per step"},
        {[](auto& b) { set(member(b.question(), "steps").items()[1], "score_units", "1400"); },
         "question MSWORD-Q001 step scores must total 25 points"},
        {[](auto& b) { set(member(b.question(), "steps").items()[1], "ordinal", "3"); },
         "question MSWORD-Q001 must use stable step ids"},
        {[](auto& b) { set(b.question(), "full_answer_files", "[]"); }, "MSWORD-Q001 must list captured resource files"},
        {[](auto& b) {
             // This refers into the question, so the append below changes the bank that is
             // validated.
             Value& files = member(b.question(), "full_answer_files");
             Value copy = files.items()[0];
             // The new path differs from WORD.docx in case alone and still counts as a duplicate,
             // so resource paths are compared without regard to case.
             copy.as_map().set("path", "word.docx");
             files.append(copy);
         },
         "MSWORD-Q001 has duplicate resource paths"},
        {[](auto& b) { set(member(b.question(), "material_files").items()[1], "size", "3"); },
         "resource size mismatch: "},
        {[](auto& b) { fs::remove(b.content / "q1/answer/WORD.docx"); },
         "resource file is missing: "},
        {[](auto& b) { set(step(b, 1), "id", R"("Q001-P03")"); },
         "question MSWORD-Q001 must use stable practice step ids"},
        {[](auto& b) { set(step(b, 1), "step_ids", R"(["Q001-S01"])"); },
         "question MSWORD-Q001 practice step must map to its scoring step"},
        {[](auto& b) { set(step(b, 1), "score_units", "1000"); },
         "question MSWORD-Q001 practice score must match its scoring step"},
        {[](auto& b) { set(step(b, 1), "reference_score_units", R"({"material":1300})"); },
         "question MSWORD-Q001 practice step must include both reference totals"},
        {[](auto& b) { set(step(b, 0), "material_files", "[]"); }, "Q001-P01 must list captured resource files"},
        {[](auto& b) { step(b, 0).as_map().set("material_files", b.files("q1/material", {"素材.txt"})); },
         "question MSWORD-Q001 practice snapshot is missing every candidate document"},
        {[](auto& b) { set(rule(b, 2), "step_id", R"("Q001-S03")"); },
         "question MSWORD-Q001 rule references an unknown step"},
        {[](auto& b) { set(rule(b, 2), "id", R"("Q001-S02-R03")"); }, "question MSWORD-Q001 must use stable rule ids"},
        {[](auto& b) { set(rule(b, 2), "candidate_document", R"("OTHER.docx")"); },
         "question MSWORD-Q001 rule references an unknown candidate document"},
        {[](auto& b) { set(rule(b, 2), "source_ordinal", "12"); },
         "question MSWORD-Q001 source rule ordinals must be unique"},
        {[](auto& b) { set(rule(b, 2), "score_units", "200"); }, "question MSWORD-Q001 rule scores must match each step"},
        {[](auto& b) { set(b.question(), "reference_correct_rule_ordinals", R"({"material":[13]})"); },
         "MSWORD-Q001 must include both reference correct-rule snapshots"},
        {[](auto& b) { set(b.question(), "reference_correct_rule_ordinals", R"({"material":[13,"13"],"answer":[]})"); },
         "MSWORD-Q001 material reference rules must be unique"},
        {[](auto& b) { set(step(b, 0), "reference_correct_rule_ordinals", R"({"material":[],"answer":[99]})"); },
         "Q001-P01 answer references an unknown scoring rule"},
        {[](auto& b) { set(b.question(), "reference_rule_score_units", R"({"answer":{"11":"x","12":1200,"13":150}})"); },
         "MSWORD-Q001 answer reference rule scores are invalid"},
        {[](auto& b) { set(b.question(), "reference_rule_score_units", R"({"answer":{"11":1000,"12":1350}})"); },
         "MSWORD-Q001 answer reference rules must match its captured total and correct rules"},
        {[](auto& b) { set(b.question(), "reference_rule_score_units", R"({"answer":{"11":1000,"12":1000,"13":350}})"); },
         "MSWORD-Q001 answer reference rule score is outside its allowed range"},
        {[](auto& b) { set(step(b, 0), "reference_score_units", R"({"material":0,"answer":900})"); },
         "Q001-P01 answer reference rules must match its captured total"},
        {[](auto& b) { set(b.question(), "reference_candidate_answers", R"({"material":{}})"); },
         "MSWORD-Q001 must include both reference candidate-answer snapshots"},
        {[](auto& b) { set(b.question(), "reference_candidate_answers", R"({"material":{},"answer":["部分"]})"); },
         "MSWORD-Q001 answer candidate answers must be an object"},
        {[](auto& b) { set(b.question(), "reference_candidate_answers", R"({"material":{"第一":""},"answer":{}})"); },
         "MSWORD-Q001 material candidate answers use an invalid rule ordinal"},
        {[](auto& b) { set(b.question(), "reference_candidate_answers", R"({"material":{"14":""},"answer":{}})"); },
         "MSWORD-Q001 material candidate answers reference an unknown scoring rule"},
        {[](auto& b) { set(b.question(), "reference_score_units", R"({"material":300})"); }, "KeyError answer"},
    };
    for (const auto& [edit, message] : cases) {
        // A new fixture for each case, because edits change the bank and sometimes its files on
        // disk and would otherwise pile up.
        MsWordBankFixture bank;
        edit(bank);
        const std::string got = refusal([&] { validate_ms_word_bank(bank.bank, bank.content, 1); });
        // Messages about a file end with the file's path under this fixture's own content root.
        if (message.ends_with(": ")) {
            // The content root is known only at run time, so the table cannot hold it. The check
            // goes as far as the q1 folder and leaves open which file below it is named; the whole
            // message is printed on failure.
            EXPECT_TRUE(got.starts_with(message + (bank.content / "q1").string())) << got;
        } else {
            EXPECT_EQ(got, message) << message;
        }
    }
}

TEST(MsWordBank, AcceptedDocumentsListThePrimaryFirst)
{
    MsWordBankFixture bank;
    EXPECT_EQ(ms_word_candidate_documents(bank.question()), std::vector<std::string>{"WORD.docx"});
    set(bank.question(), "candidate_documents", R"(["WORD.docx","sub\\WORD.doc"])");
    // In the JSON text the doubled backslash stands for a single one. It comes back as a forward
    // slash, the form in which the snapshots below declare their paths.
    EXPECT_EQ(ms_word_candidate_documents(bank.question()), (std::vector<std::string>{"WORD.docx", "sub/WORD.doc"}));

    // A second accepted document must be in both whole snapshots, and one of them in each step snapshot.
    bank.document("q1/material/sub/WORD.doc", {"原文"});
    // The file exists in the answer folder now, but the answer snapshot does not list it yet. The
    // refusal that follows is therefore about the declared list and not about the disk.
    bank.document("q1/answer/sub/WORD.doc", {"答案"});
    bank.question().as_map().set("material_files", bank.files("q1/material", {"WORD.docx", "素材.txt", "sub/WORD.doc"}));
    EXPECT_EQ(refusal([&] { validate_ms_word_bank(bank.bank, bank.content, 1); }),
              "question MSWORD-Q001 candidate documents are missing from full answer");
    bank.question().as_map().set("full_answer_files", bank.files("q1/answer", {"WORD.docx", "sub/WORD.doc"}));
    // Step 2's answer now holds the second document without the primary one, and rule 13 is
    // pointed at that second document as well. Both are accepted.
    step(bank, 1).as_map().set("answer_files", bank.files("q1/answer", {"sub/WORD.doc"}));
    set(rule(bank, 2), "candidate_document", R"("sub/WORD.doc")");
    EXPECT_EQ(refusal([&] { validate_ms_word_bank(bank.bank, bank.content, 1); }), "accepted");
}

TEST(MsWordBank, UnitsConvertLikeTheBankToolsRead)
{
    // A JSON number loses its fraction towards zero, so -3.5 gives -3 and not -4. Text may have
    // spaces around it but must be a whole number: " 17 " gives 17, while "2.5" gives nothing.
    // True counts as 1. A number too large for 64 bits, such as 1e300, gives nothing instead of
    // overflowing.
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"2500", 2500}, {"2500.9", 2500}, {"-3.5", -3}, {R"(" 17 ")", 17}, {"true", 1},
        {R"("2.5")", std::nullopt}, {"null", std::nullopt}, {"[1]", std::nullopt}, {"1e300", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const Value value = json::parse(text);
        EXPECT_EQ(ms_word_integer(&value), expected) << text;
    }
}
