// A candidate process killed with SIGKILL in the middle of the choice section loses nothing: reopening its
// attempt restores every stored answer, the mark, the question and the remaining time, and the attempt can be
// handed in exactly once. A hand-in reservation stays with its process while that runs and is free to be
// given back as soon as the process is gone.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "python_bank_fixture.h"
#include "support/child_lines.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// The child with its standard input and output on pipes.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;
};

Child spawn(const std::vector<std::string>& args)
{
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        throw std::runtime_error("pipe failed");
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        close(out[0]);
        close(in[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    child.out = out[0];
    child.in = in[1];
    return child;
}

// Kills the child and checks that it died of the signal.
void kill_child(Child& child)
{
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    close(child.out);
    close(child.in);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(CrashResume, KilledCandidateLosesNothingAndHandsInOnce)
{
    zedo::testing::TempDir dir;
    const fs::path database = dir / "mock_exam.db";
    Child child = spawn({ZEDO_CRASH_CHILD, database.string(), (dir / "candidates").string()});
    const std::vector<std::string> lines = zedo::testing::read_until_ready(child.out);
    kill_child(child);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "ready") << lines.back();

    std::string attempt_id;
    std::map<std::string, std::string> typed;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string word, id, key;
        words >> word;
        if (word == "attempt")
            words >> attempt_id;
        else if (word == "answered" && words >> id >> key)
            typed[id] = key;
    }
    ASSERT_EQ(typed.size(), 10u);

    ExamRepositoryOptions options;
    options.path = database;
    options.snapshot_recorder = [](const fs::path&, const std::string&) {};
    options.event_recorder = [](const std::string&, const Value&, const std::string&) {};
    const ExamRepository repo(options);
    const auto stored = repo.load_attempt(attempt_id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(mock_exam::member_text(*stored, "status"), "in_progress");

    Value config = python_exam_config(Value());
    config.as_map().set("_subject_runtime_catalog", testing::python_catalog());
    config.as_map().set("_mock_exam_attempt_id", attempt_id);
    config.as_map().set("_mock_exam_question_ids", *stored->get("question_ids"));
    const Value user(base::Map{{"phone", "13900000000"}});
    const ChoiceSession session(config, repo, "30", user);
    for (const auto& [id, key] : typed)
        EXPECT_EQ(mock_exam::member_text(session.answers(), id), key) << id;
    EXPECT_EQ(session.current_index(), 9);
    EXPECT_TRUE(session.marked(9));
    EXPECT_EQ(session.marks().size(), 1u);
    // The remaining time runs from the stored deadline of the exam started in the child.
    EXPECT_DOUBLE_EQ(session.deadline(), stored->get("deadline_at")->as_float());
    EXPECT_GT(session.remaining_seconds(), 0);
    EXPECT_LE(session.remaining_seconds(), 7200);

    ASSERT_TRUE(repo.claim_submission(attempt_id));
    repo.save_result(attempt_id, Value(base::Map{{"score", 10}}), "submitted");
    EXPECT_FALSE(repo.claim_submission(attempt_id));
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(attempt_id), "status"), "submitted");
    // The ended hand-in leaves no lock file behind.
    std::error_code none;
    EXPECT_TRUE(fs::is_empty(dir / "mock_exam.db.hand-in", none)) << none.message();
}

TEST(CrashResume, AHandInReservationIsFreedOnlyWhenItsProcessIsGone)
{
    zedo::testing::TempDir dir;
    const fs::path database = dir / "mock_exam.db";
    Child child = spawn({ZEDO_CRASH_CHILD, database.string(), (dir / "candidates").string(), "hand-in"});
    const std::vector<std::string> lines = zedo::testing::read_until_ready(child.out);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "ready") << lines.back();
    const std::string attempt_id = lines.front().substr(std::string("attempt ").size());

    const double clock = wall_clock_seconds();
    const ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    // While the hand-in's process runs, its reservation holds.
    EXPECT_FALSE(repo.release_abandoned_submission(attempt_id));
    EXPECT_FALSE(repo.claim_submission(attempt_id));
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(attempt_id), "status"), "submitting");

    kill_child(child);
    ASSERT_TRUE(repo.release_abandoned_submission(attempt_id));
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(attempt_id), "status"), "in_progress");
    EXPECT_FALSE(repo.release_abandoned_submission(attempt_id)); // nothing reserved any more

    // This process's own running hand-in is no abandoned one either.
    ASSERT_TRUE(repo.claim_submission(attempt_id));
    EXPECT_FALSE(repo.release_abandoned_submission(attempt_id));
    repo.save_result(attempt_id, Value(base::Map{{"score", 3}}), "submitted");
    EXPECT_FALSE(repo.release_abandoned_submission(attempt_id));
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(attempt_id), "status"), "submitted");
    // The ended hand-in leaves no lock file behind.
    std::error_code none;
    EXPECT_TRUE(fs::is_empty(dir / "mock_exam.db.hand-in", none)) << none.message();
}

} // namespace
} // namespace zedo::mock_exam
