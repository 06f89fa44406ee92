// Learning-record uploads against the running local stand-in server (a real TLS server on 127.0.0.1 with a
// certificate authority made for this run): accepted, duplicate and rejected records, a signed-out token,
// server errors with the uploader's back-off, and a SIGKILL while 10,000 records are recorded and uploaded.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/ids.h"
#include "base/json.h"
#include "learning_fixture.h"
#include "services/accounts/desktop_auth.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/learning_sync.h"
#include "services/learning/practice_tracker.h"
#include "support/dev_server_process.h"

namespace zedo::services {
namespace {

using base::Value;
using std::chrono::milliseconds;

constexpr const char* kAccount = "13812345678";
constexpr const char* kSmsCode = "246810";
constexpr const char* kEvents = "/api/client/learning-events";

// Builds a small answer event under a fresh UUID, so two calls never give the same record; to send
// one twice, a test must keep the returned value. `rows` may be empty.
Value answer_record(const LearningOutbox& outbox, const std::string& account = kAccount, Value::Items rows = {})
{
    const double now = learning_system_clock();
    return Value(base::Map{{"event_id", base::uuid4()},
                           {"session_id", "session"},
                           {"device_id", outbox.device_id()},
                           {"account", account},
                           {"subject_code", "14"},
                           {"kind", "full_bank"},
                           {"event_type", "answer"},
                           {"occurred_at", now},
                           {"started_at", now},
                           {"questions", Value::list(std::move(rows))}});
}

// The order of the members matters: the server must run before the client asks for its URL and
// opener, and `token` comes from a sign-in through that client.
class LearningIntegration : public ::testing::Test {
protected:
    testing::DevServerProcess server;
    testing::TempDir dir;
    std::shared_ptr<DesktopAuthClient> client = std::make_shared<DesktopAuthClient>(server.base_url(), server.opener());
    LearningOutbox outbox{dir / LEARNING_OUTBOX_FILE};
    std::string token = sign_in(kAccount);

    // The code has to be requested before it can be used, so both calls belong together. A test
    // calls this again to get a fresh token after the old one has expired.
    std::string sign_in(const std::string& phone)
    {
        client->send_sms(phone);
        return client->sms_login(phone, kSmsCode).get("token")->as_text();
    }
    std::string status_of(const Value& result) { return result.get("status")->as_text(); }
    // The state must be one that state_counts() lists, because the result of get() is dereferenced
    // without a check.
    long long count(const char* state) { return outbox.state_counts().get(state)->as_int64(); }
    Value report() { return server.control("GET", "/_dev/learning-events"); }
    // Fetches the report anew on each call, so the number is the server's own view at that moment
    // and not the outbox's.
    long long reported(const char* key) { return report().get(key)->as_int64(); }
};

TEST_F(LearningIntegration, AcceptedThenDuplicateFromAnotherOutbox)
{
    const Value item = answer_record(outbox);
    outbox.append(item);
    outbox.append(answer_record(outbox));
    const Value result = sync_once(outbox, *client, token);
    // Comparing the canonical text pins the whole result: both records went out in one pass, and
    // there are no further keys.
    EXPECT_EQ(base::json::dumps_canonical(result), R"({"processed":2,"status":"uploaded"})");
    EXPECT_EQ(count("acknowledged"), 2);
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "current");
    // The same record stored by a second outbox (a reinstalled copy, say) is one the service already has.
    LearningOutbox second(dir / "second.sqlite3");
    second.append(item);
    EXPECT_EQ(status_of(sync_once(second, *client, token)), "uploaded");
    // A duplicate reply settles the record just like an accepted one; otherwise the second outbox
    // would keep it pending and send it forever.
    EXPECT_EQ(second.state_counts().get("acknowledged")->as_int64(), 1);
    EXPECT_EQ(reported("accepted"), 2);
    EXPECT_EQ(reported("duplicate"), 1);
}

TEST_F(LearningIntegration, RejectedRecordsAreNeverSentAgain)
{
    const std::string refused = outbox.append(answer_record(outbox));
    outbox.append(answer_record(outbox));
    // The refusal is arranged before the upload, so that a single batch holds one refused and one
    // accepted record.
    server.control("POST", "/_dev/learning-events/refuse",
                   Value(base::Map{{"event_ids", Value::list({Value(refused)})}}));
    // The pass counts as uploaded although one record was refused: the status tells that the
    // exchange worked, and the fate of each record is in the outbox states.
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "uploaded");
    EXPECT_EQ(count("rejected"), 1);
    EXPECT_EQ(count("acknowledged"), 1);
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "current");
    // Still two after two passes, so the second pass posted neither the rejected nor the
    // acknowledged record.
    EXPECT_EQ(reported("received"), 2);
}

TEST_F(LearningIntegration, ServerChecksRecordsAndTheAccount)
{
    Value bad = answer_record(outbox);
    bad.as_map().set("event_id", "not-a-uuid");
    const Value other = answer_record(outbox, "13900000000");
    const Value good = answer_record(outbox);
    // Posted through the client directly, past the outbox, so that the server's own checks decide
    // about each record.
    const Value reply =
        client->_request("POST", kEvents, Value(base::Map{{"events", Value::list({bad, other, good})}}), token);
    // Rejections are listed in the order of the batch, each with its own code, and do not stop the
    // good record beside them from being accepted.
    EXPECT_EQ(base::json::dumps_canonical(*reply.get("rejected")),
              R"([{"code":"invalid_event_id","event_id":"not-a-uuid"},{"code":"account_mismatch","event_id":")" +
                  other.get("event_id")->as_text() + R"("}])");
    EXPECT_EQ(reply.get("accepted")->items().size(), 1u);
    // One more than the fifty records a batch may hold. Here the request as a whole is refused and
    // the client throws, unlike the single bad records above.
    Value::Items too_many(51, good);
    EXPECT_THROW(client->_request("POST", kEvents, Value(base::Map{{"events", Value::list(too_many)}}), token),
                 AuthClientError);
}

TEST_F(LearningIntegration, ExpiredTokenAndServerErrorsMarkNothing)
{
    outbox.append(answer_record(outbox));
    server.expire_tokens(kAccount);
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "offline");
    // Without a fresh token the next two passes would fail because of the expired one, and the
    // injected faults would prove nothing.
    token = sign_in(kAccount);
    // Each fault is used up by one request, so the last pass of this test meets a working server
    // again.
    server.set_fault(Value(base::Map{{"path", kEvents}, {"status", 401}, {"times", 1}}));
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "offline");
    server.set_fault(Value(base::Map{{"path", kEvents}, {"status", 502}, {"times", 1}}));
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "offline");
    EXPECT_EQ(count("pending"), 1);
    // None of the three failed passes counted as a delivery, so the upload that follows is the
    // first one the server sees of this record.
    EXPECT_EQ(reported("received"), 0);
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "uploaded");
}

TEST_F(LearningIntegration, UploaderBacksOffThroughServerErrorsThenUploads)
{
    for (int i = 0; i < 3; ++i)
        outbox.append(answer_record(outbox));
    // One fault for each of the first three passes; the fourth gets through.
    server.set_fault(Value(base::Map{{"path", kEvents}, {"status", 503}, {"times", 3}}));
    // The observer adds to `passes` while the test polls it from its own thread, so both sides
    // take this lock.
    std::mutex mutex;
    std::vector<std::pair<std::string, milliseconds>> passes;
    LearningUploaderSettings settings;
    // A second outbox object on the same file, so the uploader and the fixture meet only in the
    // database.
    settings.outbox = std::make_shared<LearningOutbox>(outbox.path());
    settings.mock_database = dir / "absent.db";
    settings.time_scale = 0.002;
    settings.observer = [&](const Value& result, milliseconds wait) {
        std::lock_guard lock(mutex);
        passes.emplace_back(result.get("status")->as_text(), wait);
    };
    // The callbacks refer to the fixture and to `passes` and `mutex`, which are declared earlier
    // and therefore outlive the uploader.
    LearningUploader uploader([this] { return std::optional<std::string>(token); }, client, settings);
    // Polls for at most 1,000 times 20 ms, about 20 seconds plus overhead, and leaves as soon as
    // five passes are noted.
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_for(milliseconds(20));
        std::lock_guard lock(mutex);
        if (passes.size() >= 5)
            break;
    }
    // Stopped before the checks, because they read `passes` without the lock.
    uploader.stop();
    ASSERT_GE(passes.size(), 5u);
    // The waits are already scaled by 0.002, so 20 ms stands for 10 seconds. They double with each
    // failure (10, 20, 40 seconds), drop to 3 seconds after a successful upload and settle at 15
    // seconds when nothing is pending.
    const std::vector<std::pair<std::string, milliseconds>> expected = {{"offline", milliseconds(20)},
                                                                        {"offline", milliseconds(40)},
                                                                        {"offline", milliseconds(80)},
                                                                        {"uploaded", milliseconds(6)},
                                                                        {"current", milliseconds(30)}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(passes[i], expected[i]) << i;
    EXPECT_EQ(count("acknowledged"), 3);
}

TEST_F(LearningIntegration, RequestBodyIsTheEstimatedOneWithinTheBudget)
{
    const Value::Items rows = testing_learning::large_answer_rows();
    // As built here, a record carries seven answers of 1,024 three-byte characters, 21,504 bytes
    // of UTF-8, so fifty of them hold over a million bytes of answers.
    for (int i = 0; i < 50; ++i) {
        outbox.append(answer_record(outbox, kAccount, rows));
    }
    // Taken before the upload, since the pass below moves these rows out of the pending state.
    const std::vector<Value> batch = outbox.pending(kAccount);
    const std::size_t estimate = learning_request_json(Value(base::Map{{"events", Value::list(batch)}})).size();
    EXPECT_EQ(status_of(sync_once(outbox, *client, token)), "uploaded");
    const auto sent = static_cast<std::size_t>(reported("last_body_bytes"));
    // Equality shows that the size measured from learning_request_json() is the size really
    // posted, so a batch cut by that measure cannot turn out larger on the wire.
    EXPECT_EQ(sent, estimate);
    EXPECT_LE(sent, MAX_BODY_BYTES - 64);
    // One pass sends one batch; the records beyond the budget stay pending for later passes.
    EXPECT_EQ(count("acknowledged"), static_cast<long long>(batch.size()));
}

// --- The crash test -------------------------------------------------------------------------------------------

#ifndef _WIN32
// The crash test kills its children with SIGKILL at random moments, which needs POSIX processes.
struct Child {
    pid_t pid = -1;
    // The read end of the child's standard output. Whoever started the child closes it with
    // fclose().
    FILE* out = nullptr;
};

// Starts the crash child with its standard output led into a pipe. ZEDO_BINARY_DIR must be set to
// the build folder. If the program cannot be run, the forked process exits with 127 and the reader
// meets the end of the pipe.
Child start_child(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string binary = std::string(std::getenv("ZEDO_BINARY_DIR")) + "/tests/services/learning/learning_crash_child";
    // The array only borrows the characters of `binary` and `args`, which must both live until the
    // exec. It is filled before the fork, so the child needs no allocation of its own.
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end by now; otherwise reading would never reach end of file
    // once the child is dead. The stream takes over the descriptor.
    return {pid, ::fdopen(fds[0], "r")};
}

// Blocks until a line or the end of the pipe arrives and gives nothing at the end. The buffer
// takes 127 characters, ample for a 36-character UUID; a longer line would come back in pieces.
std::optional<std::string> next_line(FILE* out)
{
    char line[128];
    if (std::fgets(line, sizeof line, out) == nullptr)
        return std::nullopt;
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Repeats the wait when a signal interrupts it, and returns the raw status for the WIF macros.
int wait_child(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST_F(LearningIntegration, KilledWhileRecordingAndUploadingLosesNothingAndSendsNothingTwice)
{
    constexpr long long kTotal = 10000;
    // Both runs get the same outbox, token and total, so the second carries on from the rows the
    // first has stored.
    const std::vector<std::string> args = {
        outbox.path().string(), server.base_url(), server.ca_file().string(), token, kAccount, std::to_string(kTotal)};
    std::set<std::string> printed;
    Child first = start_child(args);
    std::size_t before_kill = 0;
    while (std::optional<std::string> id = next_line(first.out)) {
        printed.insert(*id);
        // Waits for at least 3,000 ids and a first accepted upload, so the kill hits both
        // activities. The server is asked only at every hundredth id, because each question is a
        // request of its own.
        if (printed.size() >= 3000 && printed.size() % 100 == 0 && reported("accepted") > 0)
            break;
    }
    ASSERT_EQ(::kill(first.pid, SIGKILL), 0);
    // Ids still in the pipe belong to records that were stored before they were printed, so they
    // must survive as well.
    while (std::optional<std::string> id = next_line(first.out))
        printed.insert(*id);
    before_kill = printed.size();
    std::fclose(first.out);
    EXPECT_TRUE(WIFSIGNALED(wait_child(first.pid)));
    ASSERT_GT(reported("accepted"), 0) << "the kill came while uploads were running";
    // The tracker's start record is stored but not printed, so an undisturbed run prints at most
    // 9,999 ids. Fewer than that shows that the child was stopped midway.
    ASSERT_LT(before_kill, static_cast<std::size_t>(kTotal - 1)) << "the kill came while records were recorded";

    Child second = start_child(args);
    std::optional<std::string> line;
    // If the child ends early, `line` is left empty and the assertion below fails instead of the
    // loop hanging.
    while ((line = next_line(second.out)) && *line != "drained")
        printed.insert(*line);
    std::fclose(second.out);
    ASSERT_EQ(line, std::optional<std::string>("drained"));
    const int status = wait_child(second.pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<std::string> stored;
    SQLite::Database db(outbox.path().string(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT event_id, state FROM learning_queue");
    while (rows.executeStep()) {
        stored.insert(rows.getColumn(0).getString());
        EXPECT_EQ(rows.getColumn(1).getString(), "acknowledged");
    }
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kTotal));
    // Only this direction is required: start records are never printed, and a record may be stored
    // just before the kill without its id getting out.
    for (const std::string& id : printed)
        EXPECT_TRUE(stored.contains(id)) << "lost " << id;
    const Value counts = report();
    std::set<std::string> received;
    for (const Value& id : counts.get("event_ids")->items())
        received.insert(id.as_text());
    EXPECT_EQ(received, stored);
    // Together with the equal sets above, this shows that each record was accepted once; repeated
    // ones are counted as duplicates instead.
    EXPECT_EQ(counts.get("accepted")->as_int64(), kTotal);
    EXPECT_EQ(counts.get("rejected")->as_int64(), 0);
    // A batch goes out again only when its acknowledgement was not stored: the one in flight when the process
    // died, and those of passes that failed after posting (the outbox locked by the recording thread, say).
    long long failed_passes = 0;
    std::ifstream log(dir / "failed_passes.log");
    // The log also holds passes that ended as "current". They had nothing to send, so they do not
    // raise the allowance.
    for (std::string status; std::getline(log, status);)
        failed_passes += status == "offline" || status == "error";
    // With no failed pass, at most one batch may have gone out twice, the one in flight at the
    // kill; each failed pass allows one more.
    EXPECT_LE(counts.get("duplicate")->as_int64(), static_cast<long long>(MAX_BATCH) * (failed_passes + 1));
    std::printf("crash test: killed after %zu records, %lld failed passes, %lld records received, %lld sent again\n",
                before_kill, failed_passes, static_cast<long long>(counts.get("received")->as_int64()),
                static_cast<long long>(counts.get("duplicate")->as_int64()));
}
#endif

} // namespace
} // namespace zedo::services
