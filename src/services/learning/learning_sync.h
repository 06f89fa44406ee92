#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/value.h"
#include "services/session_hooks.h"

namespace zedo::platform {
class CancelToken;
}

namespace zedo::services {

class DesktopAuthClient;
class LearningOutbox;

/// The request time-out of the uploader's own account client.
inline constexpr std::chrono::seconds LEARNING_REQUEST_TIMEOUT{20};

/// One upload pass: without a token {"status": "signed_out", "processed": 0}; else the account from `get_me`,
/// one batch of its pending records posted to /api/client/learning-events, and the acknowledged and rejected
/// ids marked: "uploaded" with their number, or "current" when nothing was pending. Any failure (network,
/// server, a reply that names an id twice or one outside the batch) gives "offline" and marks nothing.
base::Value sync_once(const LearningOutbox& outbox, DesktopAuthClient& client, const std::optional<std::string>& token);

/// The wait before the next pass after `failures` failed passes in a row: 3 s with none, then
/// min(300, 5 × 2^min(failures, 6)) s (10, 20, 40, 80, 160, 300, 300, ...).
std::chrono::milliseconds uploader_delay(int failures);

/// What the uploader works on; the defaults are the application's.
struct LearningUploaderSettings {
    /// The outbox; the process's default outbox when empty.
    std::shared_ptr<const LearningOutbox> outbox;
    /// The mock-exam database to back-fill from; `mock_exam.db` in the data folder when empty.
    std::optional<std::filesystem::path> mock_database;
    /// Multiplies every wait (tests shorten the schedule with it).
    double time_scale = 1.0;
    /// Told the result of every pass (the error's text as {"status": "error"} for a pass that failed) and the
    /// wait that follows. Called on the uploader thread.
    std::function<void(const base::Value& result, std::chrono::milliseconds next_wait)> observer;
};

/// The background uploader: one thread that runs an upload pass (back-fill of the signed-in account's mock
/// exams, then `sync_once`) 3 s after start and then on the schedule of `uploader_delay`, waiting a further
/// 12 s after "current" or "signed_out". `stop` (or destruction) ends it at its next wait and cancels a request
/// in flight; it returns once the thread has ended.
class LearningUploader {
public:
    /// Starts the thread. `client` defaults to an account client with the 20-second time-out whose requests
    /// `stop` can cancel.
    LearningUploader(BearerTokenProvider token_provider, std::shared_ptr<DesktopAuthClient> client = nullptr,
                     LearningUploaderSettings settings = {});
    ~LearningUploader();
    LearningUploader(const LearningUploader&) = delete;
    LearningUploader& operator=(const LearningUploader&) = delete;

    /// Asks the thread to end and waits for it; later calls do nothing. The shell calls it when the root
    /// window is destroyed.
    void stop();

private:
    void run(std::stop_token stop);
    base::Value pass(const LearningOutbox& outbox);

    BearerTokenProvider m_token_provider;
    std::shared_ptr<platform::CancelToken> m_cancel;
    std::shared_ptr<DesktopAuthClient> m_client;
    LearningUploaderSettings m_settings;
    std::jthread m_thread;
};

} // namespace zedo::services
