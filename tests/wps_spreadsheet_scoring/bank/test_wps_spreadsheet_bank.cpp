// The WPS spreadsheet bank: the demo bank loads and its questions score as built, and the strict validator
// refuses each kind of fault with its message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/value.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/session/reference_scores.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_spreadsheet_scoring/spreadsheet_bank_fixture.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::testing::DemoSpreadsheetBank;
using zedo::testing::value_error_message;
using namespace zedo::wps_spreadsheet_scoring;

// The key must exist, as the result of find is dereferenced untested; new keys go in through
// as_map().set. The reference points into the value, so chained calls edit a bank in place.
Value& at(Value& value, const std::string& key) { return *value.as_map().find(key); }
// The index counts from 0 and ordinals from 1: index 12 is question 13.
Value& question(Value& bank, std::size_t index) { return at(bank, "questions").items()[index]; }

// Returns the refusal's message, or "valid" when nothing is refused. Without a root only the
// bank's own data is checked; with one, the files below the root are compared with the declared
// ones too.
std::string refusal(const Value& bank, const std::optional<fs::path>& root = std::nullopt)
{
    return value_error_message([&] { validate_wps_spreadsheet_bank(bank, root); }, "valid");
}

// A unit is a tenth of a point, so the 200 units of a full answer are a question's 20 points.
long earned(const Value& result) { return static_cast<long>(result.get("earned_units")->as_int64()); }

// The rows that did not score, for the failure message.
std::string missed_rows(const Value& result)
{
    std::string out;
    for (const Value& row : result.get("rows")->items()) {
        if (row.get("status")->as_text() != "correct") {
            out += zedo::base::json::dumps_canonical(row) + "\n";
        }
    }
    return out;
}

// Finds the workbook of one of a question's snapshots: dir_key names the record field that holds
// the folder, relative to root. The file name is the same in the materials and in the full answer,
// so the folder alone tells them apart.
fs::path snapshot_workbook(const fs::path& root, const Value& record, const char* dir_key)
{
    return root / record.get(dir_key)->as_text() / record.get("candidate_workbook")->as_text();
}

TEST(WpsSpreadsheetBank, DemoBankLoadsAndEveryFullAnswerScoresFullMarksWhileItsMaterialsScoreNothing)
{
    const DemoSpreadsheetBank demo;
    const Value questions = load_wps_spreadsheet_bank(demo.root());
    ASSERT_EQ(questions.items().size(), 20u);
    const WpsSpreadsheetScorer scorer;
    // Questions 1 to 19 are recognised by their semantic rules.
    for (std::size_t k = 0; k < 19; ++k) {
        const Value& record = questions.items()[k];
        SCOPED_TRACE(record.get("id")->as_text());
        // The loaded record keeps the captured rules beside scoring_rules; the semantic ones in
        // scoring_rules are those scored here.
        ASSERT_TRUE(record.get("captured_scoring_rules")->is_list());
        const Value& rules = *record.get("scoring_rules");
        // Scored as plain files, without a session: a session counts an untouched shipped snapshot
        // at its registered total, which would hide a rule that misses.
        const Value full = scorer.score(snapshot_workbook(demo.root(), record, "full_answer_dir").string(), rules);
        EXPECT_EQ(earned(full), 200) << missed_rows(full);
        EXPECT_EQ(earned(scorer.score(snapshot_workbook(demo.root(), record, "materials_dir").string(), rules)), 0);
    }
    // Question 13's whole-answer check carries the bank's +5 delta and belongs to no step.
    const Value& q013 = *questions.items()[12].get("scoring_rules");
    // The size is asserted before back() is used, because the whole-answer check is expected in
    // last place, after the rules that belong to steps.
    ASSERT_EQ(q013.items().size(), 8u);
    EXPECT_EQ(q013.items().back().get("id")->as_text(), "Q013-S00-R01");
    EXPECT_EQ(q013.items().back().get("step_id"), nullptr);
    // Its width is compared to the hundredth: a program that stores two decimals writes 13.62 or 13.63.
    for (const auto& [width, status] : {std::pair{"13.62", "correct"}, std::pair{"13.63", "correct"},
                                        std::pair{"13.61", "wrong"}, std::pair{"13", "wrong"}}) {
        // The workbook holds nothing but the column width, and the rule is evaluated alone on its
        // model, so the other seven rules cannot affect the status.
        zedo::testing::XlsxFixture fixture;
        fixture.sheet("会员消费记录", std::string("<cols><col min=\"1\" max=\"1\" width=\"") + width +
                                          "\" customWidth=\"1\"/></cols><sheetData/>");
        const Value row = zedo::wps_spreadsheet_scoring::evaluate_rule(zedo::testing::model_of(fixture),
                                                                       q013.items().back());
        EXPECT_EQ(row.get("status")->as_text(), status) << width;
    }
    // Question 20's full answer meets every reviewed check, installed (through the registered full answer) and
    // scored as a file; its materials earn nothing.
    const Value& q020 = questions.items()[19];
    EXPECT_EQ(q020.get("scoring_rules")->items().size(), 23u);
    const zedo::testing::TempDir work;
    SessionOptions options;
    options.asset_root = demo.root();
    options.scorer = wps_spreadsheet_workbook_scorer();
    auto session = make_session<WpsSpreadsheetSession>(work.path(), q020, options);
    // Extraction installs the materials, which must score 0 before the full answer is applied over
    // them. In the other order the test could not tell what the answer added.
    session->extract_resources();
    EXPECT_EQ(earned(session->score()), 0);
    session->apply_full_score_answer();
    const Value full = session->score();
    EXPECT_EQ(earned(full), 200);
    // The same answer is scored once more without the session, so that the 200 units are shown to
    // come from the rules themselves.
    EXPECT_EQ(earned(scorer.score(snapshot_workbook(demo.root(), q020, "full_answer_dir").string(),
                                  *q020.get("scoring_rules"))),
              200);
}

TEST(WpsSpreadsheetBank, HalfRightAnswerEarnsExactlyTheStepsItCompleted)
{
    const DemoSpreadsheetBank demo;
    // The loader takes the path of the bank file as well as the content root that other tests
    // pass.
    const Value questions = load_wps_spreadsheet_bank(demo.root() / "wps_spreadsheet_bank.json");
    // Question 3 has four steps of 75, 50, 40 and 35 units; the answer of its second step is the materials with
    // the first two done, scored here as the rules see it.
    const fs::path workbook = demo.root() / "assets/wps_spreadsheet/Q003/step_answers/S02/ET.xlsx";
    const Value result = WpsSpreadsheetScorer().score(workbook.string(), *questions.items()[2].get("scoring_rules"));
    // The first two steps give 75 + 50 = 125 units; the open ones, worth 40 and 35, must add
    // nothing.
    EXPECT_EQ(earned(result), 125);
    std::vector<std::string> statuses;
    for (const Value& row : result.get("rows")->items()) {
        statuses.push_back(row.get("status")->as_text());
    }
    // The rows follow the order of the four steps, so the index is the step's place. The last two
    // need not be wrong, just not correct, since an unfinished step may also be reported in
    // another way.
    EXPECT_EQ(statuses[0], "correct");
    EXPECT_EQ(statuses[1], "correct");
    EXPECT_NE(statuses[2], "correct");
    EXPECT_NE(statuses[3], "correct");
}

TEST(WpsSpreadsheetBank, RegisteredFullAnswersPinTheDemoFullAnswers)
{
    const DemoSpreadsheetBank demo;
    // The validator returns the list of questions. No root is given, so the sizes and digests
    // compared below are those the bank declares, not ones read from disk.
    const Value questions = validate_wps_spreadsheet_bank(demo.bank());
    for (const auto& [ordinal, registered] : registered_full_answers()) {
        // The register can name a question that this bank does not have; such an entry is passed
        // over.
        if (ordinal > static_cast<int>(questions.items().size())) {
            continue;
        }
        SCOPED_TRACE(ordinal);
        // Ordinals start at 1 and the list at 0, hence the subtraction.
        const Value& record = questions.items()[static_cast<std::size_t>(ordinal - 1)];
        EXPECT_EQ(record.get("candidate_workbook")->as_text(), registered.candidate_workbook);
        const Value& declared = *record.get("full_answer_files");
        // Ends the test when the counts differ, because the loop below reads both lists by the
        // same index. The files must also be declared in the registered order.
        ASSERT_EQ(declared.items().size(), registered.files.size());
        for (std::size_t k = 0; k < registered.files.size(); ++k) {
            EXPECT_EQ(declared.items()[k].get("path")->as_text(), registered.files[k].path);
            EXPECT_EQ(declared.items()[k].get("size")->as_int64(), static_cast<std::int64_t>(registered.files[k].size));
            // Size and digest are pinned in the program. A demo answer built with other bytes
            // would no longer match its registered entry, even if it scored the same.
            EXPECT_EQ(declared.items()[k].get("sha256")->as_text(), registered.files[k].sha256);
        }
        // The untouched full answer is recognised as the registered snapshot.
        EXPECT_EQ(reference_full_answer_total_units_for_snapshot(
                      record, fs::absolute(snapshot_workbook(demo.root(), record, "full_answer_dir"))),
                  200);
    }
}

TEST(WpsSpreadsheetBank, SessionCountsUntouchedShippedSnapshotsAtTheirRegisteredTotals)
{
    const DemoSpreadsheetBank demo;
    const Value questions = load_wps_spreadsheet_bank(demo.root());
    const zedo::testing::TempDir work;
    SessionOptions options;
    options.asset_root = demo.root();
    options.scorer = wps_spreadsheet_workbook_scorer();
    // Question 13's second step materials hold the first step and its column width, which the semantic rules
    // count as 20 + 5; the registered total of that snapshot is 20.
    auto session = make_session<WpsSpreadsheetSession>(work.path(), questions.items()[12], options);
    session->extract_step_resources("Q013-P02");
    // The snapshot is untouched, so its registered total of 20 stands in for the 25 units the
    // rules would give.
    EXPECT_EQ(earned(session->score()), 20);
    // A touched snapshot is scored semantically.
    std::ofstream(session->candidate_folder() / "extra.txt") << "x";
    // The added text file changes the folder and not the workbook, and that is enough to end the
    // match with the snapshot. The rules now decide: 20 for the step and 5 for the width.
    EXPECT_EQ(earned(session->score()), 25);
    // The untouched materials earn nothing and the full answer earns full marks.
    auto q006 = make_session<WpsSpreadsheetSession>(work.path(), questions.items()[5], options);
    // As with question 20, the materials are installed and scored before the answer replaces them.
    q006->extract_resources();
    EXPECT_EQ(earned(q006->score()), 0);
    q006->apply_full_score_answer();
    EXPECT_EQ(earned(q006->score()), 200);
}

// One way to spoil a bank: bend edits a good bank in place, and message is the whole text the
// validator must then give.
struct BankFault {
    const char* name;
    std::function<void(Value&)> bend;
    const char* message;
};

TEST(WpsSpreadsheetBank, ValidatorRefusesEachFaultWithItsMessage)
{
    const DemoSpreadsheetBank demo;
    const Value pristine = demo.bank();
    // The unspoiled bank has to pass first; otherwise a refusal below could not be put down to its
    // fault.
    ASSERT_EQ(refusal(pristine), "valid");
    // The return type is written out because a lambda would otherwise return a copy, and the edits
    // made through it would be lost.
    const auto files = [](Value& bank, std::size_t q) -> Value& { return at(question(bank, q), "material_files"); };
    // Each entry is meant to meet one check and pass those before it. Booleans are refused where a
    // number is due, so true does not count as schema version 1 or as a size. A path is refused
    // for a trailing blank, a backslash, a colon or a dot segment, even where it would lead to the
    // same file.
    const BankFault faults[] = {
        {"18 questions", [](Value& b) { at(b, "questions").items().resize(18); },
         "WPS spreadsheet bank must contain 19 or 20 questions"},
        {"evidence key", [](Value& b) { question(b, 0).as_map().set(Value("Review_Evidence"), Value(1)); },
         "formal bank cannot contain developer evidence fields"},
        {"runtime reference", [](Value& b) { at(question(b, 0), "analysis") = Value("see C:\\x\\Evidence\\a.txt"); },
         "formal bank cannot contain developer runtime references"},
        {"bool schema", [](Value& b) { at(b, "schema_version") = Value(true); },
         "WPS spreadsheet bank schema_version must be 1"},
        {"swapped ordinals", [](Value& b) { std::swap(question(b, 0), question(b, 1)); },
         "WPS spreadsheet ordinals must be 1 through the bank length"},
        {"no delta", [](Value& b) { at(question(b, 12), "practice_step_score_delta_units") = Value(0); },
         "question WPSSHEET-Q013 practice step scores plus delta must total 20 points"},
        {"case alias", [&](Value& b) {
             // Takes a copy of the first file entry, so that the new one differs from it in its
             // path alone.
             Value copy = files(b, 0).items()[0];
             // The name differs from ET.xlsx just in letter case, and still counts as a duplicate:
             // resource paths are compared without regard to case.
             at(copy, "path") = Value("et.xlsx");
             files(b, 0).append(copy);
         }, "question WPSSHEET-Q001 has duplicate resource paths"},
        {"trailing blank", [&](Value& b) { at(files(b, 0).items()[0], "path") = Value("ET.xlsx "); },
         "relative resource path is required"},
        {"backslash", [&](Value& b) { at(files(b, 0).items()[0], "path") = Value("a\\ET.xlsx"); },
         "relative resource path must use forward slashes"},
        {"colon", [&](Value& b) { at(files(b, 0).items()[0], "path") = Value("a:ET.xlsx"); },
         "relative resource path cannot be absolute"},
        {"dot segment", [&](Value& b) { at(files(b, 0).items()[0], "path") = Value("./ET.xlsx"); },
         "relative resource path cannot escape the application root"},
        {"parent segment", [&](Value& b) { at(files(b, 0).items()[0], "path") = Value("../ET.xlsx"); },
         "relative resource path cannot escape the application root"},
        {"size true", [&](Value& b) { at(files(b, 0).items()[0], "size") = Value(true); },
         "resource size must be an integer"},
        {"upper-case digest", [&](Value& b) {
             Value& sha = at(files(b, 0).items()[0], "sha256");
             std::string text = sha.as_text();
             for (char& c : text) {
                 // The inner cast keeps the argument within the range std::toupper accepts where
                 // char is signed.
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             // The digest still stands for the same number; it is refused for its spelling alone.
             sha = Value(text);
         }, "resource SHA-256 must be lowercase hexadecimal"},
        {"anomaly header shows its units", [](Value& b) {
             at(at(at(question(b, 6), "scoring_rules").items()[1], "captured_score_header"), "earned_score_units") =
                 Value(75);
         }, "question WPSSHEET-Q007 captured rule earned score is inconsistent"},
        {"replay outside Q018", [](Value& b) {
             // Question 1 has no such key, so it is set on the map; at() needs an entry that
             // exists.
             question(b, 0).as_map().set(Value("state_chain_exceptions"), Value::list({Value(1)}));
         }, "question WPSSHEET-Q001 cannot declare replay exceptions"},
        {"replay files drift", [](Value& b) {
             // Picks the fourth state of question 18's second replay. Changing one file size there
             // leaves the formal state as it was, so the two no longer agree.
             Value& state = at(at(question(b, 17), "clean_replay_observations").items()[1], "states").items()[3];
             at(at(state, "files").items()[0], "size") = Value(1);
         }, "WPSSHEET-Q018 replay files do not match the formal state"},
        {"Q013 vector", [](Value& b) {
             Value& q = question(b, 12);
             // The two new scores, 25 and 30, go into the steps, the practice steps and the rules
             // alike, and into the captured headers below. The copies therefore agree with each
             // other, and what refuses the bank is the comparison with question 13's fixed scores.
             for (const char* key : {"steps", "practice_steps", "scoring_rules"}) {
                 at(at(q, key).items()[0], "score_units") = Value(25);
                 at(at(q, key).items()[1], "score_units") = Value(30);
             }
             // Maximum and earned units are changed together, so the header still shows a rule
             // that was fully earned.
             at(at(at(q, "scoring_rules").items()[0], "captured_score_header"), "maximum_score_units") = Value(25);
             at(at(at(q, "scoring_rules").items()[0], "captured_score_header"), "earned_score_units") = Value(25);
             at(at(at(q, "scoring_rules").items()[1], "captured_score_header"), "maximum_score_units") = Value(30);
             at(at(at(q, "scoring_rules").items()[1], "captured_score_header"), "earned_score_units") = Value(30);
         }, "WPSSHEET-Q013 must retain its exact captured score vector"},
        {"full answer short", [](Value& b) {
             // 190 units are 19 points, one short of what a full answer must earn.
             at(at(at(question(b, 1), "reference_totals"), "full_answer"), "earned_score_units") = Value(190);
         }, "question WPSSHEET-Q002 full-answer must earn 200"},
    };
    for (const BankFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A fresh copy for each fault, so that none carries over into the next case.
        Value bank = pristine;
        fault.bend(bank);
        EXPECT_EQ(refusal(bank), fault.message);
    }
    // A bank of 19 questions, without question 20, is complete too; 21 are refused.
    Value nineteen = pristine;
    at(nineteen, "questions").items().pop_back();
    EXPECT_EQ(refusal(nineteen), "valid");
    Value twenty_one = pristine;
    // The added entry repeats question 20, so its ordinal is wrong too; the message shows that the
    // number of questions is checked first.
    at(twenty_one, "questions").append(question(twenty_one, 19));
    EXPECT_EQ(refusal(twenty_one), "WPS spreadsheet bank must contain 19 or 20 questions");
}

TEST(WpsSpreadsheetBank, AssetFolderMustHoldExactlyTheDeclaredFiles)
{
    const DemoSpreadsheetBank demo;
    const Value bank = demo.bank();
    const fs::path assets = demo.root() / "assets" / "wps_spreadsheet";
    EXPECT_EQ(refusal(bank, demo.root()), "valid");
    // An empty folder is accepted: the comparison is between files, and a folder without any adds
    // nothing to it.
    fs::create_directories(assets / "Q001" / "empty");
    EXPECT_EQ(refusal(bank, demo.root()), "valid");

    fs::create_directories(assets / "Q002" / "prompt_images");
    // A single file the bank does not declare is refused, although the declared ones are still
    // there and unchanged.
    std::ofstream(assets / "Q002" / "prompt_images" / "extra.png") << "x";
    EXPECT_EQ(refusal(bank, demo.root()), "asset closure does not match the declared resource manifest");
    // The stray file has to go before the next step, or its refusal would hide those of the
    // workbook.
    fs::remove_all(assets / "Q002" / "prompt_images");

    const fs::path workbook = assets / "Q003" / "full_answer" / "ET.xlsx";
    // The original bytes are kept because the two spoiled versions below are both made from them.
    const std::string bytes = zedo::testing::file_bytes(workbook);
    // One byte more than declared, so the size check refuses the file before its content matters.
    // Binary mode keeps line ends from being translated, which could change the size in another
    // way.
    std::ofstream(workbook, std::ios::binary | std::ios::trunc) << bytes << "!";
    EXPECT_EQ(refusal(bank, demo.root()), "resource size mismatch: " + workbook.string());
    // Drops the first byte and adds one at the end: the length is as declared again, so the size
    // check passes and the digest is what differs.
    std::ofstream(workbook, std::ios::binary | std::ios::trunc) << bytes.substr(1) << "!";
    EXPECT_EQ(refusal(bank, demo.root()), "resource SHA-256 mismatch: " + workbook.string());
    // With the file gone, the refusal names the declared path and not a general mismatch of the
    // folder.
    fs::remove(workbook);
    EXPECT_EQ(refusal(bank, demo.root()), "resource file is missing: " + workbook.string());
}

TEST(WpsSpreadsheetBank, AContentRootReachedThroughLinksIsResolvedOnceWhileLinksInsideItAreRefused)
{
    const DemoSpreadsheetBank demo;
    const zedo::testing::TempDir links;
    ZEDO_REQUIRE_SYMLINKS();
    // First case: the content root is itself a link. It is resolved before the files are checked,
    // so the bank is accepted.
    zedo::testing::make_symlink(demo.root(), links / "linked");
    EXPECT_EQ(refusal(demo.bank(), links / "linked"), "valid");
    fs::create_directories(links / "real" / "inner");
    // Second case: the link lies above the root. The root inner is a real folder, but it is
    // reached through above.
    zedo::testing::make_symlink(links / "real", links / "above");
    // Moved and not copied: inner becomes a root with its own assets, and demo.root() loses its
    // folder, which frees the name for the link made below.
    fs::rename(demo.root() / "assets", links / "real" / "inner" / "assets");
    EXPECT_EQ(refusal(demo.bank(), links / "above" / "inner"), "valid");
    // The same assets reached through a link inside the root are refused.
    zedo::testing::make_symlink(links / "real" / "inner" / "assets", demo.root() / "assets");
    // The message gives the resolved root followed by assets, so it names the link itself and not
    // the folder it points to. Resolving stops at the root; below it a link is refused even when
    // its target holds the right files.
    EXPECT_EQ(refusal(demo.bank(), demo.root()),
              "filesystem reparse point is not allowed: " + (fs::canonical(demo.root()) / "assets").string());
}

} // namespace
