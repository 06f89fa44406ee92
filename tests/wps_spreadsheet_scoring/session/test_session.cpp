/*
 * Exercises the session that installs, restores and checks the files of one spreadsheet question,
 * against a small question built in a temporary directory. Each test builds its own
 * QuestionAssets, opens a session on it through open_session, drives the session's public calls
 * and compares the resulting folder tree with expected file contents. Refusals are checked by
 * message text through error_of. Besides the files, the tests follow the session's reference
 * state, which tells whether a step's material, a step's answer or the full answer was installed
 * last, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Map;
using zedo::base::Value;
using zedo::testing::Files;
using zedo::testing::QuestionAssets;
using zedo::testing::read_file;
using zedo::testing::tree_files;
using zedo::testing::write_file;
using namespace zedo::wps_spreadsheet_scoring;

// Opens a new session on the fixture's work root. Sessions opened from the same assets share that
// root, so files installed by one are still on disk for the next.
std::unique_ptr<WpsSpreadsheetSession> open_session(const QuestionAssets& assets, const Value& question)
{
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    return make_session<WpsSpreadsheetSession>(assets.work_root, question, std::move(options));
}

// Turns a refusal into text that can be compared. A call that succeeds gives "", which matches no
// expected message, so a missing refusal fails the test too. Exceptions not derived from
// std::exception pass through to the test framework.
std::string error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Builds a variant of the question with one field replaced. Callers reuse the fixture's question
// for several variants in a row, so the edit must stay in the copy.
Value with(const Value& question, const char* key, Value value)
{
    Value copy = question;
    copy.as_map().set(Value(key), std::move(value));
    return copy;
}

TEST(SessionConstruction, RefusesBadIdsAndWorkbookNamesAndTouchesNothingBelowTheWorkRoot)
{
    QuestionAssets assets;
    // Q000 and Q021 lie just outside the accepted range 1 to 20, and the trailing space shows that
    // ids are not trimmed. The number 7 is not text at all and gets its own message.
    const std::vector<std::pair<Value, std::string>> bad_ids = {
        {Value("WPSSHEET-Q000"), "question id must be canonical WPSSHEET-Q001 through WPSSHEET-Q020"},
        {Value("WPSSHEET-Q021"), "question id must be canonical WPSSHEET-Q001 through WPSSHEET-Q020"},
        {Value("WPSSHEET-Q001 "), "question id must be canonical WPSSHEET-Q001 through WPSSHEET-Q020"},
        {Value(7), "question id must be canonical WPSSHEET-QNNN"},
    };
    for (const auto& [id, message] : bad_ids) {
        EXPECT_EQ(error_of([&] { open_session(assets, with(assets.question, "id", id)); }), message);
    }
    // Covers the wrong letter case, a subfolder, a step out of the folder, a bare extension and
    // the older extension. Either of two messages is accepted, because a name holding a path may
    // be refused as unsafe before the filename rule is reached.
    for (const char* name : {"ET.XLSX", "sub/ET.xlsx", "../ET.xlsx", ".xlsx", "ET.xls"}) {
        const std::string message = error_of([&] { open_session(assets, with(assets.question, "candidate_workbook", Value(name))); });
        EXPECT_TRUE(message == "candidate workbook must be an exact .xlsx filename" ||
                    message.starts_with("unsafe relative path: "))
            << name << ": " << message;
    }
    SessionOptions missing;
    missing.asset_root = assets.temp / "nowhere";
    EXPECT_EQ(error_of([&] { make_session<WpsSpreadsheetSession>(assets.work_root, assets.question, missing); }),
              "asset root is missing: " + (assets.temp / "nowhere").string());

    const auto session = open_session(assets, assets.question);
    // The fixture only names the work root and does not create it, so opening a session must have
    // done so. The question's own folder may not appear until something is installed, hence the
    // check for emptiness.
    EXPECT_TRUE(fs::is_directory(assets.work_root));
    EXPECT_TRUE(fs::is_empty(assets.work_root));
    EXPECT_EQ(session->question_ordinal(), 17);
    EXPECT_EQ(session->candidate_workbook_path(), session->question_root() / u8"考生文件夹" / "ET.xlsx");
}

TEST(SessionConstruction, ALinkAboveTheRootsIsFollowedOnce)
{
    QuestionAssets assets;
    fs::create_directories(assets.temp / "real");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(assets.temp / "real", assets.temp / "linked");
    // The asset path used below passes through two links, "linked" to "real" and then "assets" to
    // the true asset root, while the work path passes through one. The session has to report the
    // resolved locations for both.
    zedo::testing::make_symlink(assets.asset_root, assets.temp / "real" / "assets");
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.temp / "linked" / "assets";
    const auto session =
        make_session<WpsSpreadsheetSession>(assets.temp / "linked" / "work", assets.question, options);
    EXPECT_EQ(session->question_root().parent_path(), fs::canonical(assets.temp / "real" / "work"));
    EXPECT_EQ(session->asset_root(), fs::canonical(assets.asset_root));
    session->extract_resources();
    EXPECT_TRUE(fs::is_regular_file(session->candidate_workbook_path()));
}

// The bad ids are, in turn, another question's step, step zero, a number without padding and a
// lower-case letter. Q017-P03 has the right form but the fixture declares just two steps, so it
// fails at the lookup with a different message.
TEST(PracticeStepIds, MustBelongToTheQuestionAndCountFromOne)
{
    QuestionAssets assets;
    const auto session = open_session(assets, assets.question);
    for (const char* id : {"Q016-P01", "Q017-P00", "Q017-P1", "q017-P01"}) {
        EXPECT_EQ(error_of([&] { session->extract_step_resources(id); }),
                  "practice step id must be canonical for WPSSHEET-Q017")
            << id;
    }
    EXPECT_EQ(error_of([&] { session->apply_step_answer("Q017-P03"); }),
              "unknown WPS spreadsheet practice step: Q017-P03");
}

TEST(Installs, ReplaceTheWholeFolderAndSetTheReferenceState)
{
    QuestionAssets assets;
    const auto session = open_session(assets, assets.question);
    EXPECT_EQ(session->extract_resources(), session->candidate_folder());
    EXPECT_EQ(tree_files(session->candidate_folder()), (Files{{"ET.xlsx", "base"}, {"data/note.txt", "n"}}));
    EXPECT_FALSE(session->reference_step_snapshot());

    // A file the install does not know about must vanish, since an install swaps the whole folder
    // instead of merging into it. data/note.txt goes as well, because the step's answer holds the
    // workbook alone.
    write_file(session->candidate_folder() / "mine.txt", "student work");
    session->apply_step_answer("Q017-P01");
    EXPECT_EQ(tree_files(session->candidate_folder()), (Files{{"ET.xlsx", "step1"}}));
    EXPECT_EQ(session->reference_step_snapshot(), std::make_pair(std::string("Q017-P01"), std::string("answer")));

    // The full answer and a step are exclusive reference states: setting one clears the other,
    // which is checked here in both directions.
    session->apply_full_score_answer();
    EXPECT_EQ(read_file(session->candidate_workbook_path()), "step1 step2");
    EXPECT_TRUE(session->reference_full_answer_snapshot());
    EXPECT_FALSE(session->reference_step_snapshot());

    session->extract_step_resources("Q017-P02");
    EXPECT_FALSE(session->reference_full_answer_snapshot());
    EXPECT_EQ(session->reference_step_snapshot(), std::make_pair(std::string("Q017-P02"), std::string("material")));
    EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
}

// Each case damages the materials on disk after the session is open, leaving the declaration
// unchanged. The install must notice the difference before it touches the candidate folder, so
// both the student's file and the earlier reference state survive.
TEST(Installs, RefuseAFaultySnapshotAndLeaveTheCandidateFolderAsItWas)
{
    ZEDO_REQUIRE_SYMLINKS();
    struct Case {
        std::function<void(const fs::path& materials)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](const fs::path& m) { write_file(m / "extra.txt", "x"); },
         "materials snapshot files are incomplete or unexpected"},
        {[](const fs::path& m) { fs::create_directories(m / "empty"); },
         "materials snapshot contains an undeclared directory"},
        {[](const fs::path& m) { write_file(m / "ET.xlsx", "bask"); }, "materials snapshot SHA-256 mismatch: ET.xlsx"},
        {[](const fs::path& m) { write_file(m / "ET.xlsx", "based"); }, "materials snapshot size mismatch: ET.xlsx"},
        {[](const fs::path& m) { zedo::testing::make_symlink(m / "ET.xlsx", m / "data" / "link.xlsx"); },
         "filesystem reparse point is not allowed: "},
    };
    // Assets are rebuilt for each case because the damage stays on disk and would otherwise leak
    // into the next one.
    for (const Case& item : cases) {
        QuestionAssets assets;
        const auto session = open_session(assets, assets.question);
        // Leaves a reference state other than the initial empty one, so a failed install that
        // cleared it would be noticed.
        session->apply_step_answer("Q017-P01");
        session->extract_step_resources("Q017-P02");
        write_file(session->candidate_workbook_path(), "student");
        item.spoil(assets.materials());
        // Only the start is compared, since the message about a link goes on with a path that
        // differs from run to run.
        EXPECT_TRUE(error_of([&] { session->extract_resources(); }).starts_with(item.message)) << item.message;
        EXPECT_EQ(tree_files(session->candidate_folder()), (Files{{"ET.xlsx", "student"}}));
        EXPECT_EQ(session->reference_step_snapshot(), std::make_pair(std::string("Q017-P02"), std::string("material")));
        EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
    }
}

TEST(Installs, RefuseBadDeclarations)
{
    QuestionAssets assets;
    Value files = *assets.question.get("material_files");
    Value backslash = files;
    backslash.items()[1].as_map().set(Value("path"), Value("data\\note.txt"));
    Value twice = files;
    twice.append(files.items()[0]);
    // A boolean must not pass as a number, even though true could be read as 1.
    Value bad_size = files;
    bad_size.items()[0].as_map().set(Value("size"), Value(true));
    // The length of 64 is right and A is a hexadecimal digit, so what gets refused is the upper
    // case. It counts as an invalid declaration, not as a mismatch with the file.
    Value bad_digest = files;
    bad_digest.items()[0].as_map().set(Value("sha256"), Value(std::string(64, 'A')));
    Value no_workbook = Value::list({files.items()[1]});
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value::list(), "materials snapshot files are required"},
        {twice, "materials snapshot has duplicate paths"},
        {bad_size, "materials snapshot file size is invalid"},
        {bad_digest, "materials snapshot SHA-256 is invalid"},
        {Value::list({Value(1)}), "materials snapshot file is invalid"},
    };
    for (const auto& [declaration, message] : cases) {
        // Opening happens outside error_of, which pins down that a bad declaration is reported
        // when files are extracted and not at construction.
        const auto session = open_session(assets, with(assets.question, "material_files", declaration));
        EXPECT_EQ(error_of([&] { session->extract_resources(); }), message);
    }
    // A backslash in a declared path is accepted as a separator, so this entry still matches
    // data/note.txt on disk.
    const auto session = open_session(assets, with(assets.question, "material_files", backslash));
    EXPECT_NO_THROW(session->extract_resources());
    EXPECT_EQ(error_of([&] { open_session(assets, with(assets.question, "materials_dir", Value("q17/MATERIALS")))->extract_resources(); }),
              "registered path is missing or uses incorrect case: q17/MATERIALS");
    EXPECT_EQ(error_of([&] { open_session(assets, with(assets.question, "materials_dir", Value("../x")))->extract_resources(); }),
              "unsafe relative path: '../x'");
}

// The link sits in a subfolder of the candidate folder, next to nothing the calls ask for, yet
// installing, restoring and scoring all stop at it and name the link itself. Had a removal
// followed it, keep.txt outside the folder would be gone.
TEST(Installs, RefuseALinkInsideTheCandidateFolderWithoutFollowingIt)
{
    QuestionAssets assets;
    const auto session = open_session(assets, assets.question);
    session->extract_resources();
    write_file(assets.temp / "outside" / "keep.txt", "keep");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(assets.temp / "outside", session->candidate_folder() / "data" / "out");
    const std::string message = "filesystem reparse point is not allowed: " +
                                (session->candidate_folder() / "data" / "out").string();
    EXPECT_EQ(error_of([&] { session->apply_full_score_answer(); }), message);
    EXPECT_EQ(error_of([&] { session->copy_original_entries(Value::list({Value("ET.xlsx")})); }), message);
    EXPECT_EQ(error_of([&] { session->score(); }), message);
    EXPECT_EQ(read_file(assets.temp / "outside" / "keep.txt"), "keep");
    EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
}

TEST(Restore, KeepsTheStudentsWorkAndRepairsTheFilesPlaces)
{
    QuestionAssets assets;
    const auto session = open_session(assets, assets.question);
    // Without a candidate folder the restore creates one with the selected files only.
    const std::vector<std::string> first = session->copy_original_entries(Value::list({Value("data/note.txt")}));
    EXPECT_EQ(first, std::vector<std::string>{(session->candidate_folder() / "data" / "note.txt").string()});
    EXPECT_EQ(tree_files(session->candidate_folder()), (Files{{"data/note.txt", "n"}}));

    session->apply_step_answer("Q017-P01");
    write_file(session->candidate_folder() / "mine.txt", "mine");
    // DATA differs from the declared folder "data" only by case, and ET.xlsx.d merely begins with
    // the workbook's name. Restoring the workbook must leave DATA/own.txt alone. The empty folders
    // do not show in the comparison, as tree_files lists regular files only.
    fs::create_directories(session->candidate_folder() / "DATA" / "inner");
    write_file(session->candidate_folder() / "DATA" / "own.txt", "own");
    fs::create_directories(session->candidate_folder() / "ET.xlsx.d");
    // Naming the same file twice restores it once and returns one path. The restore also ends the
    // reference state, since the folder no longer equals the installed answer.
    const auto restored = session->copy_original_entries(Value::list({Value("ET.xlsx"), Value("ET.xlsx")}));
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_FALSE(session->reference_step_snapshot());
    EXPECT_EQ(tree_files(session->candidate_folder()),
              (Files{{"ET.xlsx", "base"}, {"mine.txt", "mine"}, {"DATA/own.txt", "own"}}));
}

TEST(Restore, ReplacesEntriesThatStandWhereADeclaredFileOrFolderBelongs)
{
    QuestionAssets assets;
    const auto session = open_session(assets, assets.question);
    session->extract_resources();
    // Swaps the kinds of both entries: a file stands where the folder "data" belongs, and a folder
    // with content stands where the workbook belongs. The restore has to clear each one before it
    // can write.
    fs::remove_all(session->candidate_folder() / "data");
    write_file(session->candidate_folder() / "data", "a file where a folder belongs");
    fs::remove(session->candidate_workbook_path());
    fs::create_directories(session->candidate_workbook_path() / "sub");
    session->copy_original_entries(Value::list({Value("ET.xlsx"), Value("data/note.txt")}));
    EXPECT_EQ(tree_files(session->candidate_folder()), (Files{{"ET.xlsx", "base"}, {"data/note.txt", "n"}}));
    // An empty list is a valid request that restores nothing, while a bare text is refused even if
    // it names a real file. Lookup is exact in case, so et.xlsx is not found.
    EXPECT_TRUE(session->copy_original_entries(Value::list()).empty());
    EXPECT_EQ(error_of([&] { session->copy_original_entries(Value("ET.xlsx")); }), "original resource paths must be a list");
    EXPECT_EQ(error_of([&] { session->copy_original_entries(Value::list({Value("et.xlsx")})); }),
              "original resource is missing: et.xlsx");
}

TEST(Restore, OriginalEntriesListTheMaterialsInBankOrder)
{
    QuestionAssets assets;
    // The session is a temporary that ends with this statement, so the entries must remain usable
    // without it.
    const Value entries = open_session(assets, assets.question)->original_entries();
    ASSERT_EQ(entries.items().size(), 2u);
    EXPECT_EQ(entries.items()[0].get("path")->as_text(), "ET.xlsx");
    EXPECT_EQ(entries.items()[1].get("path")->as_text(), "data/note.txt");
    EXPECT_EQ(entries.items()[1].get("kind")->as_text(), "file");
}

} // namespace
