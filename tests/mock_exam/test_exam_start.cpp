// Binding an exam start to the attempt store on real databases: Office papers frozen before, drawn or
// continued; catalogue papers created, re-used and superseded; the Python kind's registration; and the run on
// a worker thread that publishes only once complete.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "exam_kinds_fixture.h"
#include "exam_repository_fixture.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/exam_start.h"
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

// The fractions .25 and .5 are exact in a double, so START + 5400.5 must come back from the store
// unchanged. A store that rounded to whole seconds would fail the deadline comparisons.
constexpr double START = 1'800'000'000.25;

// Each test gets its own folder, clock and repository. The repository is initialised from dir and
// clock, so both must stay declared above it; it is also destroyed before the folder is removed.
class ExamStart : public ::testing::Test {
protected:
    // The Python row is left out, so that the Python kind is seen refused until it is registered.
    testing::RegisteredExamKinds kinds{false};
    zedo::testing::TempDir dir;
    double clock = START;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13800000000"}, {"nickname", "小明"}}};

    // Returns a fresh context over the fixture's repository and clock, which it points to, so it
    // must not outlive the test. The fixed seed makes each draw repeatable. The catalogue loader
    // yields an empty map, so a catalogue test has to put its questions into the configuration
    // itself.
    ExamStartContext context(const std::string& subject)
    {
        ExamStartContext result;
        result.repository = &repo;
        result.user = user;
        result.subject_code = subject;
        // The clock is read when the start asks for the time, so a test that moves it later is
        // seen by contexts made before and after.
        result.now = [this] { return clock; };
        result.random = seeded_random(7);
        result.catalog_loader = [] { return Value::map(); };
        result.office_loaders = std::make_shared<const OfficeLoaders>(testing::loaders());
        return result;
    }

    // A configuration with a deadline 90 minutes and half a second after START. Tests add the
    // frozen paper or the attempt to resume on top of it.
    Value office_exam(const std::string& subject = "14")
    {
        Value config = testing::office_config(subject);
        config.as_map().set("_mock_exam_deadline_at", START + 5400.5);
        return config;
    }

    // Returns the text of the refusal, or "bound" when the start goes through. The configuration
    // is taken by reference because a successful start writes its results into it and the Python
    // test reads them back.
    std::string bind_error(Value& config, const std::string& subject)
    {
        return value_error_message([&] { bind_exam_start(config, context(subject)); }, "bound");
    }

    // An empty string means the user has no attempt in the subject. Comparing this id before and
    // after a refused start shows that no attempt was created.
    std::string latest_id(const std::string& subject)
    {
        auto latest = repo.load_latest_attempt(user_key_from_user(user), subject);
        return latest ? mock_exam::member_text(*latest, "id") : "";
    }
};

// The paper is drawn with seed 3 while the context draws with seed 7. Finding the same question
// ids and the same paper afterwards shows that the frozen paper was bound rather than a new one
// drawn.
TEST_F(ExamStart, NewOfficeExamFromAFrozenPaperOnAWorker)
{
    Value config = office_exam();
    const Value paper = draw_wps_mock_exam(config, seeded_random(3), testing::loaders());
    config.as_map().set("_mock_exam_prebuilt_paper", paper);
    config.as_map().set("_mock_exam_admission_no", "2024001");

    // The load writes into config, so the test leaves config alone until complete() is true.
    ExamStartLoad load(config, context("14"), true);
    EXPECT_TRUE(load.on_worker());
    // Waits at most 4000 times 5 ms, about 20 seconds, so a worker that never ends fails the
    // assertion below instead of hanging the run.
    for (int i = 0; i < 4000 && !load.complete(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(load.complete());
    ASSERT_EQ(load.error(), "");

    const auto attempt = repo.load_attempt(load.result().attempt_id);
    ASSERT_TRUE(attempt);
    EXPECT_TRUE(load.result().new_attempt);
    EXPECT_DOUBLE_EQ(attempt->get("deadline_at")->as_float(), START + 5400.5);
    EXPECT_EQ(mock_exam::member_text(*attempt->get("metadata"), "admission_no"), "2024001");
    EXPECT_EQ(mock_exam::member_text(config, "_mock_exam_attempt_id"), load.result().attempt_id);
    EXPECT_TRUE(base::strict_equal(*config.get("_mock_exam_question_ids"), *paper.get("question_ids")));
    EXPECT_TRUE(base::strict_equal(*config.get("_mock_exam_paper"), paper));
    EXPECT_EQ(mock_exam::member_text(config, "_mock_exam_visual_profile"), "reference_random");
    EXPECT_EQ(config.get("_mock_exam_choice_count")->as_int64(), 20);
    EXPECT_EQ(config.get("_mock_exam_total_questions")->as_int64(),
              static_cast<std::int64_t>(paper.get("questions")->items().size()));
    // The choice tab has no operation index. Operations are counted from 0 on their own, so the
    // tab at position 1 has operation index 0.
    const auto& tabs = load.result().tab_targets;
    ASSERT_EQ(tabs.size(), 6u);
    EXPECT_EQ(tabs[0].code, "choice");
    EXPECT_FALSE(tabs[0].operation_index);
    EXPECT_EQ(tabs[1].operation_index, 0);
    EXPECT_TRUE(valid_wps_attempt_snapshot(*attempt, config.get("_mock_exam_total_questions")->as_int64(), "14"));
}

// The first attempt stays unfinished through the next two starts. Each is refused with its own
// message, one for a paper still to be drawn and one for a frozen paper.
TEST_F(ExamStart, OfficeRefusalsCreateNothing)
{
    Value first = office_exam();
    const ExamStartResult bound = bind_exam_start(first, context("14"));
    ASSERT_FALSE(bound.attempt_id.empty());

    Value drawn_again = office_exam();
    EXPECT_EQ(bind_error(drawn_again, "14"), "已有未完成的一级WPS考试，请从继续考试进入；存档异常时请先修复存档");
    Value frozen_again = office_exam();
    frozen_again.as_map().set("_mock_exam_prebuilt_paper", *first.get("_mock_exam_paper"));
    EXPECT_EQ(bind_error(frozen_again, "14"), "已有未完成的一级WPS考试，请先继续或结束该考试");
    EXPECT_EQ(latest_id("14"), bound.attempt_id);

    // A frozen paper that lost a question is refused before an attempt exists.
    repo.mark_status(bound.attempt_id, "submitted");
    Value broken = office_exam();
    Value paper = *first.get("_mock_exam_paper");
    // Only the questions are shortened while question_ids still names the lost one, so the two
    // lists of the paper disagree.
    paper.as_map().find("questions")->items().pop_back();
    broken.as_map().set("_mock_exam_prebuilt_paper", paper);
    EXPECT_EQ(bind_error(broken, "14"), "指定的一级WPS试卷结构不完整");
    EXPECT_EQ(latest_id("14"), bound.attempt_id);
}

// Resuming goes by the attempt id in the configuration, and the stored attempt then supplies both
// the paper and the deadline.
TEST_F(ExamStart, OfficeResumeRebindsOnlyTheLiveAttemptNamed)
{
    Value first = office_exam();
    const std::string id = bind_exam_start(first, context("14")).attempt_id;

    Value resumed = office_exam();
    resumed.as_map().set("_mock_exam_resume_attempt_id", id);
    // A later deadline is asked for on purpose: the bind must overwrite it with the stored START +
    // 5400.5, so resuming cannot lengthen an exam.
    resumed.as_map().set("_mock_exam_deadline_at", START + 99999);
    const ExamStartResult again = bind_exam_start(resumed, context("14"));
    EXPECT_EQ(again.attempt_id, id);
    EXPECT_FALSE(again.new_attempt);
    EXPECT_DOUBLE_EQ(member_number(resumed.get("_mock_exam_deadline_at")), START + 5400.5);
    EXPECT_TRUE(base::strict_equal(*resumed.get("_mock_exam_paper"), *first.get("_mock_exam_paper")));

    // A live attempt exists here, yet the unknown id is refused and not replaced by that attempt.
    Value other = office_exam();
    other.as_map().set("_mock_exam_resume_attempt_id", "not-this-one");
    EXPECT_EQ(bind_error(other, "14"), "指定的一级WPS考试存档不可恢复");

    // Past its deadline the attempt expires at the look-up and cannot be continued.
    clock = START + 6000;
    EXPECT_EQ(bind_error(resumed, "14"), "指定的一级WPS考试存档不可恢复");
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "status"), "expired");
}

// The same configuration is bound twice, before and after registration, so the registered hook
// alone makes the difference.
TEST_F(ExamStart, PythonKindIsRefusedUntilRegistered)
{
    Value config = python_exam_config(Value());
    config.as_map().set("_mock_exam_deadline_at", START + 60);
    EXPECT_EQ(bind_error(config, "66"), "二级Python模拟考试暂未开放");
    EXPECT_EQ(latest_id("66"), "");

    // The hook only writes an id built from the subject code. Finding "python-66" in the
    // configuration shows that the start was handed to the hook with the right context.
    ExamKindHooks python;
    python.bind = [](Value& bound, const ExamStartContext& ctx) {
        bound.as_map().set("_mock_exam_attempt_id", "python-" + ctx.subject_code);
        return ExamStartResult{};
    };
    set_exam_kind(ExamKind::python, python);
    EXPECT_EQ(bind_error(config, "66"), "bound");
    EXPECT_EQ(mock_exam::member_text(config, "_mock_exam_attempt_id"), "python-66");
}

// Binds subject 30 with a Python configuration and catalogue. Its starts succeed although no
// Python kind is registered, so they take the catalogue path.
class CatalogueStart : public ExamStart {
protected:
    Value catalog = testing::python_catalog();

    // The candidate root lies in the temporary folder, and the start creates a folder there named
    // after the admission number, 7777.
    Value catalogue_exam(double deadline = START + 7200)
    {
        Value config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", catalog);
        config.as_map().set("_mock_exam_deadline_at", deadline);
        config.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        config.as_map().set("_mock_exam_admission_no", "7777");
        return config;
    }
};

// The three starts build on each other: the second needs the attempt left unfinished by the first,
// and the third needs one to supersede.
TEST_F(CatalogueStart, CreatesReusesAndSupersedes)
{
    Value first = catalogue_exam();
    const ExamStartResult created = bind_exam_start(first, context("30"));
    EXPECT_TRUE(created.new_attempt);
    ASSERT_EQ(first.get("_mock_exam_question_ids")->items().size(), 46u);
    EXPECT_DOUBLE_EQ(repo.load_attempt(created.attempt_id)->get("deadline_at")->as_float(), START + 7200);
    EXPECT_TRUE(fs::is_directory(dir / "candidates" / "7777"));

    // A second start re-uses the unfinished attempt and takes its deadline.
    Value second = catalogue_exam(START + 9000);
    const ExamStartResult reused = bind_exam_start(second, context("30"));
    EXPECT_EQ(reused.attempt_id, created.attempt_id);
    EXPECT_FALSE(reused.new_attempt);
    // The second start asked for START + 9000 but gets the START + 7200 stored with the attempt.
    EXPECT_DOUBLE_EQ(member_number(second.get("_mock_exam_deadline_at")), START + 7200);

    // Chosen questions supersede it.
    Value custom = catalogue_exam();
    // The chosen ids are the very ones of the unfinished attempt, so it is the choosing itself,
    // not a difference in questions, that leads to a new attempt.
    custom.as_map().set("_mock_exam_custom_question_ids", *first.get("_mock_exam_question_ids"));
    const ExamStartResult chosen = bind_exam_start(custom, context("30"));
    EXPECT_NE(chosen.attempt_id, created.attempt_id);
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(created.attempt_id), "status"), "superseded");
    EXPECT_TRUE(base::strict_equal(*custom.get("_mock_exam_question_ids"), *first.get("_mock_exam_question_ids")));
}

// The list has the full 46 ids but the catalogue knows none of them, so the refusal comes from the
// questions found and not from the length of the list.
TEST_F(CatalogueStart, TooSmallABankIsRefused)
{
    Value config = catalogue_exam();
    Value ids = Value::list();
    for (int i = 0; i < 46; ++i)
        ids.append("missing" + std::to_string(i));
    config.as_map().set("_mock_exam_custom_question_ids", ids);
    EXPECT_EQ(bind_error(config, "30"), "模拟考试题库数量不足");
}

} // namespace
} // namespace zedo::mock_exam
