// The choice section's state on real attempts: items per exam kind, answers, marks and moves stored at once,
// the binding to the attempt the exam start named, the deadline rule and the end of the section.

#include <gtest/gtest.h>

#include "exam_kinds_fixture.h"
#include "exam_repository_fixture.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/python/paper.h"
#include "office_bank_fixture.h"
#include "python_bank_fixture.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using zedo::testing::value_error_message;

// Fixed start of the test clock, in seconds. The deadlines in these tests are offsets from it, so
// START + 3600 lies one hour ahead whatever the real time is.
constexpr double START = 1'800'000'000;

// Gives each test a started exam in a fresh directory. Members are built in declaration order, and
// the initializer of config runs catalogue_exam(), which uses dir, clock, repo and user. Config
// must therefore stay declared after them.
class Choice : public ::testing::Test {
protected:
    const testing::RegisteredExamKinds kinds;
    zedo::testing::TempDir dir;
    double clock = START;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"email", "a@example.invalid"}}};
    Value config = catalogue_exam();

    Value catalogue_exam()
    {
        // The catalogue, deadline and candidate folder are put into the configuration before
        // bind_exam_start gets it. Afterwards the tests read the attempt id and the question ids
        // back from the same configuration.
        Value exam = python_exam_config(Value());
        exam.as_map().set("_subject_runtime_catalog", testing::python_catalog());
        exam.as_map().set("_mock_exam_deadline_at", START + 3600);
        exam.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        ExamStartContext context;
        context.repository = &repo;
        context.user = user;
        context.subject_code = "30";
        context.now = [this] { return clock; };
        // A fixed seed keeps the draw the same from run to run.
        context.random = seeded_random(5);
        bind_exam_start(exam, context);
        return exam;
    }

    // Builds a new session on every call, so calling it again shows what was stored rather than
    // what an earlier session holds in memory. The lambda reads the clock member, so a test can
    // move time forward by assigning to it.
    ChoiceSession open() { return ChoiceSession(config, repo, "30", user, [this] { return clock; }); }
};

TEST_F(Choice, EverythingTypedIsStoredAndComesBack)
{
    ChoiceSession session = open();
    ASSERT_EQ(session.item_count(), 40);
    EXPECT_EQ(session.item_id(0), config_text(config.get("_mock_exam_question_ids")->items()[0]));
    EXPECT_TRUE(session.choose("B"));
    // "Z" is refused and leaves the stored "B" alone, as the reopened session shows further down.
    EXPECT_FALSE(session.choose("Z"));
    EXPECT_TRUE(session.toggle_mark());
    EXPECT_TRUE(session.next());
    EXPECT_TRUE(session.choose("C"));
    EXPECT_TRUE(session.choose("D")); // a changed answer replaces the first
    EXPECT_TRUE(session.go_to(39));
    EXPECT_FALSE(session.next());      // no wrap at the end
    EXPECT_FALSE(session.go_to(40));
    EXPECT_TRUE(session.toggle_mark());
    // The return value says that the toggle was accepted, not that the mark is set: this second
    // call also gives true, yet the mark is off.
    EXPECT_TRUE(session.toggle_mark()); // unmarked again

    // The first session is still open and nothing was flushed or closed, so these values can only
    // come from what each call stored.
    const ChoiceSession reopened = open();
    EXPECT_EQ(reopened.current_index(), 39);
    EXPECT_EQ(reopened.answer_of(0), "B");
    EXPECT_EQ(reopened.answer_of(1), "D");
    EXPECT_EQ(reopened.answer_of(2), "");
    EXPECT_TRUE(reopened.marked(0));
    EXPECT_FALSE(reopened.marked(39));
    const AnswerSheetSummary summary = answer_sheet_summary(reopened.total_question_count(), reopened.items(),
                                                            reopened.answers(), reopened.marks());
    // The total of 46 goes beyond the 40 choice items. Two are answered, which leaves 44, and only
    // item 0 is still marked because item 39 was toggled twice.
    EXPECT_EQ(summary, (AnswerSheetSummary{46, 2, 44, 1}));
}

TEST_F(Choice, HandInFlagsLockTheSection)
{
    // The session is opened before the flags change, so the test also needs it to see later edits
    // of config.
    ChoiceSession session = open();
    config.as_map().set("_mock_exam_submission_in_progress", true);
    EXPECT_FALSE(session.choose("A"));
    EXPECT_FALSE(session.toggle_mark());
    EXPECT_FALSE(session.next());
    // The first flag is cleared so that the second has to lock the section by itself.
    config.as_map().set("_mock_exam_submission_in_progress", false);
    config.as_map().set("_mock_exam_submission_finished", true);
    EXPECT_FALSE(session.choose("A"));
    EXPECT_TRUE(repo.load_answers(session.attempt_id()).as_map().empty());
}

TEST_F(Choice, BindsTheNamedAttemptNotTheNewest)
{
    const std::string bound = mock_exam::member_text(config, "_mock_exam_attempt_id");
    // Retiring the first attempt comes before the second start, and the ASSERT_NE below confirms
    // that a separate attempt came out of it. Config still names the first one.
    repo.mark_status(bound, "superseded");
    const Value newer = catalogue_exam();
    ASSERT_NE(mock_exam::member_text(newer, "_mock_exam_attempt_id"), bound);

    ChoiceSession session = open();
    EXPECT_EQ(session.attempt_id(), bound);
    session.choose("A");
    EXPECT_TRUE(repo.load_answers(mock_exam::member_text(newer, "_mock_exam_attempt_id")).as_map().empty());

    // Only the user differs from the working case, so the refusal comes from the ownership check.
    Value foreign = config;
    EXPECT_EQ(value_error_message([&] { ChoiceSession(foreign, repo, "30", Value::map()); }, "opened"),
              "考试存档不属于当前考生或科目。");
}

TEST_F(Choice, DeadlineIndexAndEmptyBank)
{
    const std::string id = mock_exam::member_text(config, "_mock_exam_attempt_id");
    // Index 500 is far beyond the 40 items, and opening brings it back to the last one, 39.
    repo.save_current_index(id, 500);
    config.as_map().set("_mock_exam_deadline_at", START + 9000); // later than the attempt's: kept
    EXPECT_EQ(open().current_index(), 39);
    EXPECT_DOUBLE_EQ(open().deadline(), START + 3600);
    config.as_map().set("_mock_exam_deadline_at", START + 1800.5); // earlier: saved
    // An earlier deadline wins over the attempt's own and is written back, which the next line
    // checks in the repository.
    EXPECT_DOUBLE_EQ(open().deadline(), START + 1800.5);
    EXPECT_DOUBLE_EQ(repo.load_attempt(id)->get("deadline_at")->as_float(), START + 1800.5);
    // 0.2 seconds are left here. They round up to 1, and the deadline does not count as passed.
    clock = START + 1800.3;
    EXPECT_EQ(open().remaining_seconds(), 1);
    EXPECT_FALSE(open().deadline_passed());

    // The only id matches no question in the catalogue, so no item remains and opening is refused.
    Value unknown = config;
    unknown.as_map().set("_mock_exam_question_ids", Value::list({Value("nope")}));
    EXPECT_EQ(value_error_message([&] { ChoiceSession(unknown, repo, "30", user); }, "opened"), "选择题题库为空。");
}

TEST_F(Choice, FinishingUsesUpTheOneEntry)
{
    ChoiceSession session = open();
    EXPECT_FALSE(choice_entry_blocked(&session.attempt()));
    session.finish_section();
    // The attempt is loaded again, so the block is proved on the stored record and not on the
    // session's copy.
    const auto attempt = repo.load_attempt(session.attempt_id());
    EXPECT_TRUE(choice_entry_blocked(&*attempt));
    EXPECT_EQ(mock_exam::member_text(*attempt, "stage"), "operation");
}

TEST(ChoiceItems, OfficePaperGivesItsReadyChoiceQuestions)
{
    const Value paper = draw_wps_mock_exam(testing::office_config("14"), seeded_random(3), testing::loaders());
    // Only the drawn paper is passed in, without a bank: the questions are already inside it, and
    // each item's id comes from the question's exam_id.
    const Value items = build_snapshot_choice_questions(paper);
    ASSERT_EQ(items.items().size(), 20u);
    EXPECT_EQ(mock_exam::member_text(items.items()[0], "id"), mock_exam::member_text(paper.get("questions")->items()[0], "exam_id"));
    EXPECT_EQ(items.items()[0].get("options")->items().size(), 2u);
}

} // namespace
} // namespace zedo::mock_exam
