/*
 * Drives sessions through a file system that can be told to fail a chosen rename, copy or removal,
 * then checks what is left on disk. A typical test installs a step answer plus one extra file,
 * arms a fault and calls an operation that replaces or copies the candidate folder. After a failed
 * install the former tree must be back in place or survive under a rollback name, while a failed
 * removal only lands in the deferred list. Rename and copy faults are picked by counters that the
 * file system object keeps across calls and sessions, so they are reset where earlier work has
 * advanced them.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "wps_spreadsheet_scoring/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::testing::FaultyFileSystem;
using zedo::testing::Files;
using zedo::testing::internal_siblings;
using zedo::testing::QuestionAssets;
using zedo::testing::tree_files;
using zedo::testing::write_file;
using namespace zedo::wps_spreadsheet_scoring;

// Members initialise in declaration order and open() reads both assets and file_system, so session
// has to stay last.
struct FaultySession {
    QuestionAssets assets;
    std::shared_ptr<FaultyFileSystem> file_system = std::make_shared<FaultyFileSystem>();
    std::unique_ptr<WpsSpreadsheetSession> session = open();

    // Calling this again stands for a program restart: the new session works on the same folders
    // and shares the file system object with its counters and armed faults.
    std::unique_ptr<WpsSpreadsheetSession> open()
    {
        SessionOptions options;
        options.candidate_is_package = false; // the fixture's workbooks are texts
        options.asset_root = assets.asset_root;
        options.file_system = file_system;
        options.scorer = zedo::testing::fake_score;
        return make_session<WpsSpreadsheetSession>(assets.work_root, assets.question, std::move(options));
    }
    // The student's tree that every failed install must leave in place.
    void prepare_student_tree()
    {
        session->apply_step_answer("Q017-P01");
        // The extra file is added by hand, so a freshly installed tree cannot be mistaken for the
        // kept one.
        write_file(session->candidate_folder() / "mine.txt", "mine");
        // The step answer's own install has used up rename numbers; from here number 1 is the
        // first rename of the operation under test.
        file_system->renames = 0;
    }
    Files student_tree() const { return {{"ET.xlsx", "step1"}, {"mine.txt", "mine"}}; }
};

TEST(InstallFaults, AFailingRenameAtEachStepLosesNothing)
{
    // Rename 1 moves the live folder aside, rename 2 puts the staged tree in place, rename 3 is the way back.
    for (const std::set<int>& failing : {std::set<int>{1}, std::set<int>{2}}) {
        // A new fixture for each case keeps the first fault's state out of the second. Fault 1
        // strikes while the live folder still has its name; fault 2 strikes after it has moved, so
        // that case passes only if rename 3 undoes rename 1.
        FaultySession fixture;
        fixture.prepare_student_tree();
        fixture.file_system->failing_renames = failing;
        EXPECT_THROW(fixture.session->extract_resources(), zedo::base::FileSystemError);
        EXPECT_EQ(tree_files(fixture.session->candidate_folder()), fixture.student_tree());
        EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
        // The recorded snapshot has to keep naming the tree that is really in place, since the
        // failed install never took effect.
        EXPECT_EQ(fixture.session->reference_step_snapshot(),
                  std::make_pair(std::string("Q017-P01"), std::string("answer")));
    }
}

TEST(InstallFaults, AFailedWayBackLeavesTheTreeUnderItsRollbackNameUntilTheNextStart)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    fixture.file_system->failing_renames = {2, 3};
    EXPECT_THROW(fixture.session->extract_resources(), zedo::base::FileSystemError);
    // With the way back blocked too, no folder carries the candidate name, and the single sibling
    // left is the student's only copy.
    EXPECT_FALSE(fs::exists(fixture.session->candidate_folder()));
    const std::set<std::string> left = internal_siblings(fixture.session->question_root());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with(".考生文件夹.rollback."));

    // The next session finds the student's tree and gives it its name back.
    const auto next = fixture.open();
    // The counter is already past 3, so the armed faults no longer hit the rename that recovers
    // the tree.
    EXPECT_EQ(tree_files(next->candidate_folder()), fixture.student_tree());
    EXPECT_TRUE(internal_siblings(next->question_root()).empty());
}

TEST(InstallFaults, ALeftRollbackIsLeftAloneWhileACandidateFolderExists)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    const fs::path root = fixture.session->question_root();
    write_file(root / u8".考生文件夹.rollback.0123456789abcdef0123456789abcdef" / "old.txt", "old");
    write_file(root / u8".考生文件夹.staging.0123456789abcdef0123456789abcdef" / "half.txt", "half");
    const auto next = fixture.open();
    EXPECT_EQ(tree_files(next->candidate_folder()), fixture.student_tree());
    // Both siblings stay: while a candidate folder exists, opening a session neither restores nor
    // deletes them.
    EXPECT_EQ(internal_siblings(root).size(), 2u);

    // Without a candidate folder only the rollback comes back; a half-built staging folder is no student tree.
    fs::remove_all(next->candidate_folder());
    EXPECT_EQ(tree_files(fixture.open()->candidate_folder()), (Files{{"old.txt", "old"}}));
}

TEST(InstallFaults, AFirstInstallThatFailsLeavesNoFolder)
{
    FaultySession fixture;
    // There is no live folder to move aside yet, so rename 1 is already the one that puts the
    // staged tree in place.
    fixture.file_system->failing_renames = {1};
    EXPECT_THROW(fixture.session->extract_resources(), zedo::base::FileSystemError);
    EXPECT_FALSE(fs::exists(fixture.session->candidate_folder()));
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
    // The retry's renames are numbered from 2 upwards, so the same armed fault lets it pass.
    EXPECT_NO_THROW(fixture.session->extract_resources());
}

TEST(InstallFaults, AChangeDuringStagingFailsTheInstallAndKeepsTheChange)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    const fs::path workbook = fixture.session->candidate_workbook_path();
    // The hook writes to the live workbook while the install is under way, as a student pressing
    // save would.
    fixture.file_system->before_copy_tree = [&](const fs::path&) { write_file(workbook, "saved meanwhile"); };
    try {
        fixture.session->extract_resources();
        ADD_FAILURE() << "the install went through";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "candidate tree changed during staging");
    }
    // The late save wins over the install: replacing the folder here would have destroyed "saved
    // meanwhile".
    EXPECT_EQ(tree_files(fixture.session->candidate_folder()),
              (Files{{"ET.xlsx", "saved meanwhile"}, {"mine.txt", "mine"}}));
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
}

TEST(InstallFaults, AFailedCopyRemovesTheHalfBuiltStagingFolder)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    fixture.file_system->copies = 0;
    // Letting copy 1 succeed leaves a partly filled staging folder, which is the state the cleanup
    // has to deal with.
    fixture.file_system->failing_copies = {2};
    EXPECT_THROW(fixture.session->extract_resources(), zedo::base::FileSystemError);
    // Exactly 2 shows that copying stops at the failure.
    EXPECT_EQ(fixture.file_system->copies, 2);
    EXPECT_EQ(tree_files(fixture.session->candidate_folder()), fixture.student_tree());
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
}

TEST(InstallFaults, ARollbackThatCannotBeRemovedIsDeferredAndRetried)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    fixture.file_system->failing_removals = 2;
    // No exception is expected: the new tree is already in place, and a leftover rollback is only
    // a matter of cleanup.
    fixture.session->extract_resources();
    ASSERT_EQ(fixture.session->deferred_cleanup().size(), 1u);
    EXPECT_TRUE(fs::exists(fixture.session->deferred_cleanup().front()));
    // Kept as a copy of the path, because the next operation empties the list that front() refers
    // into.
    const fs::path deferred = fixture.session->deferred_cleanup().front();
    fixture.session->apply_full_score_answer();
    EXPECT_TRUE(fixture.session->deferred_cleanup().empty());
    EXPECT_FALSE(fs::exists(deferred));
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
}

TEST(RestoreFaults, AFailingSwapPutsThePreviousTreeBack)
{
    FaultySession fixture;
    fixture.prepare_student_tree();
    fixture.file_system->failing_renames = {2};
    // Restoring single entries swaps whole trees just as an install does, so failing rename 2 must
    // again lead back to the previous tree.
    EXPECT_THROW(fixture.session->copy_original_entries(Value::list({Value("ET.xlsx")})), zedo::base::FileSystemError);
    EXPECT_EQ(tree_files(fixture.session->candidate_folder()), fixture.student_tree());
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
}

TEST(ScoreFaults, AScoreCopyThatCannotBeRemovedIsDeferred)
{
    FaultySession fixture;
    fixture.session->extract_resources();
    fixture.file_system->failing_removals = 1;
    // The failed removal of the score copy must not cost the caller the result, so the score still
    // arrives and the path is deferred.
    EXPECT_EQ(fixture.session->score().get("earned_units")->as_int(), 0);
    ASSERT_EQ(fixture.session->deferred_cleanup().size(), 1u);
    EXPECT_TRUE(fixture.session->deferred_cleanup().front().filename().string().starts_with(".考生文件夹.score."));
    // The next scoring clears the deferred copy as well as its own.
    fixture.session->score();
    EXPECT_TRUE(fixture.session->deferred_cleanup().empty());
    EXPECT_TRUE(internal_siblings(fixture.session->question_root()).empty());
}

} // namespace
