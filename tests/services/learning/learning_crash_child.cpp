// The child process of the learning-record crash test: records practice answers into an outbox while the
// uploader sends them to the local stand-in server, printing each event id once its record is stored. The
// test kills it with SIGKILL midway and starts it again; the second run records what is missing up to the
// total, waits until the outbox is drained and prints "drained". Passes that did not upload are noted in
// failed_passes.log beside the outbox.
//
//     learning_crash_child OUTBOX BASE_URL CA_FILE TOKEN ACCOUNT TOTAL

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/https_client.h"
#include "services/accounts/desktop_auth.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_sync.h"
#include "services/learning/practice_tracker.h"

namespace {

using namespace zedo;

long long stored_rows(const std::filesystem::path& path)
{
    SQLite::Database db(path.string(), SQLite::OPEN_READONLY, 1000);
    return db.execAndGet("SELECT COUNT(*) FROM learning_queue").getInt64();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: learning_crash_child OUTBOX BASE_URL CA_FILE TOKEN ACCOUNT TOTAL\n");
        return 2;
    }
    const std::filesystem::path outbox_path = argv[1];
    const std::string token = argv[4];
    const std::string account = argv[5];
    const long long total = std::atoll(argv[6]);
    auto outbox = std::make_shared<services::LearningOutbox>(outbox_path);
    platform::HttpsSettings https;
    https.ca_file = argv[3];
    auto client = std::make_shared<services::DesktopAuthClient>(
        argv[2], std::make_shared<platform::CurlHttpsOpener>(https), services::LEARNING_REQUEST_TIMEOUT);
    services::LearningUploaderSettings settings;
    settings.outbox = outbox;
    settings.mock_database = outbox_path.parent_path() / "no_mock_exam.db";
    settings.time_scale = 0.01;
    // Every pass that failed after it may have posted a batch is noted, so that the test can tell a batch
    // sent again because its acknowledgement was not stored from one sent twice for no reason.
    const std::filesystem::path pass_log = outbox_path.parent_path() / "failed_passes.log";
    settings.observer = [pass_log](const base::Value& result, std::chrono::milliseconds) {
        if (result.get("status")->as_text() == "uploaded")
            return;
        if (FILE* log = std::fopen(pass_log.string().c_str(), "a")) {
            std::fprintf(log, "%s\n", result.get("status")->as_text().c_str());
            std::fclose(log);
        }
    };
    services::LearningUploader uploader([token] { return std::optional<std::string>(token); }, client, settings);

    long long rows = stored_rows(outbox_path);
    if (rows < total) {
        services::PracticeTracker tracker(outbox, account, "14");
        ++rows;
        const base::Value question(base::Map{{"id", "q1"}, {"section_code", "choice"}, {"title", "网络协议"}});
        while (rows < total) {
            // A record that cannot be stored (the outbox locked beyond its time-out) is lost like in a page;
            // only stored records are printed.
            try {
                const std::optional<std::string> id = tracker.answer(question, {.answer = "A", .correct = true});
                std::printf("%s\n", id->c_str());
                std::fflush(stdout);
                ++rows;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "record lost: %s\n", error.what());
            }
        }
    }
    while (outbox->state_counts().get("pending")->as_int64() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    uploader.stop();
    std::printf("drained\n");
    std::fflush(stdout);
    return 0;
}
