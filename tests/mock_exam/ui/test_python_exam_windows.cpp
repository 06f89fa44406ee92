// The Python exam's own windows offscreen: the answer card giving way to the deadline, the read-only card that
// follows edited program files and closes once the exam moves on, and the help window's pictures and scrolling.

#include <QApplication>
#include <QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_exam_fixture.h"
#include "mock_exam/ui/python_hand_in_windows.h"
#include "mock_exam/ui/python_help.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Drives the Python exam's submission and help windows against one attempt bound in a temporary
// directory, with time under the test's control. The submission windows ask a callback for the
// time, and that callback reads the fixture's clock, so adding seconds to the member moves a
// deadline or a refresh while real waits stay short. Effects are then awaited through Qt's event
// loop, and a QPointer that turns null shows that a window has been deleted.
class PythonExamWindows : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    // dir and clock must stay declared above repo and config: members are initialised in
    // declaration order, and both initialisers use them.
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    Value config = testing::python_exam_test_config(dir.path(), clock, 10);
    std::string id;

    void SetUp() override
    {
        id = testing::bind_test_python_exam(repo, config, Value(base::Map{{"phone", "1"}}), clock, 2).attempt_id;
    }

    fs::path pictures() const { return dir / "content/assets/mock_exam"; }
    // A failed save ends only this helper, because ASSERT_TRUE returns from the function it stands
    // in; the calling test carries on with the failure recorded.
    void picture(const char* name, int width, int height)
    {
        // QImage::save does not create folders. Calling this again for a second picture is fine,
        // since an existing directory is no error.
        fs::create_directories(pictures());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(QString::fromStdString((pictures() / name).string())));
    }
};

TEST_F(PythonExamWindows, TheAnswerCardAnswersYesItselfAtTheDeadline)
{
    PythonFinalSubmissionDialog card(nullptr, *repo.load_attempt(id), repo, dir / "candidates", [this] { return clock; });
    EXPECT_EQ(card.card_height(), 432 + 96);
    EXPECT_EQ(mock_exam::member_text(card.view(), "confirm_text"), "有46个试题未作答，确认交卷？");
    // Armed before ask(), which returns only once there is an answer. After 100 ms of real time
    // the exam clock jumps by 600 seconds.
    QTimer::singleShot(100, [this] { clock += 600; }); // the candidate never answers
    EXPECT_TRUE(card.ask());
}

TEST_F(PythonExamWindows, TheScoringWindowStartsAtTheFirstProgramAndIgnoresNumbersOutsideThePaper)
{
    PythonSubmissionView view(nullptr, {}, repo, dir / "candidates", dir / "content", [this] { return clock; });
    view.show_scoring(*repo.load_attempt(id), false);
    ASSERT_NE(view.scoring_window(), nullptr);
    const auto current = [&] { return view.scoring_window()->view().get("current_number")->as_int64(); };
    EXPECT_EQ(current(), 41);
    // Moves off the starting 41 first, so that the final 44 shows 47 and 0 were ignored and did
    // not reset the window to its first program.
    view.update_scoring(44);
    EXPECT_EQ(current(), 44);
    view.update_scoring(47);
    view.update_scoring(0);
    EXPECT_EQ(current(), 44);
}

TEST_F(PythonExamWindows, TheReadOnlyCardFollowsTheFilesAndClosesWhenTheExamMovesOn)
{
    bool active = true;
    QPointer<PythonFinalSubmissionDialog> card = PythonFinalSubmissionDialog::open_read_only(
        nullptr, id, repo, dir / "candidates", [this] { return clock; }, [&] { return active; });
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->read_only());
    EXPECT_EQ(card->height(), 432); // no footer
    EXPECT_EQ(card->view().get("answered")->as_int64(), 0);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the clock moves. An ofstream creates the file but not its folder, so folder 43 has to exist
    // already.
    std::ofstream(dir / "candidates" / DEFAULT_ADMISSION_NO / "43" / "PY103.py") << "print(3)\n";
    clock += 1.5;
    ASSERT_TRUE(QTest::qWaitFor([&] { return card && card->view().get("answered")->as_int64() == 1; }, 3000));
    active = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 3000));
}

TEST_F(PythonExamWindows, TheHelpWindowScrollsItsPictureAndClosesWhenTheExamEnds)
{
    EXPECT_THROW(PythonExamHelpWindow(nullptr, dir / "content", {}), base::ValueError); // no pictures yet
    picture("help_window_screen.png", 1428, 833);
    picture("help_content.png", 1762, 2000); // shown 881 wide, 1000 high
    bool finished = false;
    QPointer<PythonExamHelpWindow> help = new PythonExamHelpWindow(nullptr, dir / "content", [&] { return finished; });
    help->show();
    EXPECT_EQ(help->size(), QSize(936, 642));
    // 2000 high at half width is shown 1000 high; less the 603 of the viewport that leaves 397,
    // the limit that 5000 is cut to below.
    EXPECT_EQ(help->max_offset(), 1000 - 603);
    help->scroll_to(5000);
    EXPECT_EQ(help->offset(), 397);
    help->scroll_to(-3);
    EXPECT_EQ(help->offset(), 0);
    finished = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull(); }, 2000));

    // Overwrites the tall picture under the same name, so a new window is needed to show it. 300 -
    // 603 is negative, and the range stops at 0.
    picture("help_content.png", 881, 300); // shorter than the viewport: nothing to scroll
    PythonExamHelpWindow short_help(nullptr, dir / "content", {});
    EXPECT_EQ(short_help.max_offset(), 0);
}

} // namespace
} // namespace zedo::mock_exam
