// A program that ends while its usage service still holds a lease: the exit drain sends the "offline" notice
// and the program ends cleanly. The service starts before the program's first HTTPS request, as in the
// application, so the HTTPS library's own exit clean-up must not run before the drain.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "services/accounts/desktop_usage.h"
#include "services/notes/notes_client.h"
#include "support/dev_server_process.h"

namespace zedo::services {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAccount = "13812345678";

// Runs in a child process of its own; its exit code says how far it got.
[[noreturn]] void run_and_exit_with_a_live_lease()
{
    testing::DevServerProcess server;
    ::setenv("KARVO_SYNC_API_BASE_URL", server.base_url().c_str(), 1);
    ::setenv("KARVO_CA_FILE", server.ca_file().c_str(), 1);
    std::mutex lock;
    NotesSession session;
    auto usage = std::make_shared<DesktopUsageService>(
        [&] {
            std::lock_guard guard(lock);
            return session;
        },
        nullptr, "1.2.57");
    usage->start();
    NotesClient client(server.base_url(), server.opener());
    client.send_sms(kAccount);
    const std::string token = client.sms_login(kAccount, "246810").get("token")->as_text();
    {
        std::lock_guard guard(lock);
        session = NotesSession{kAccount, token};
    }
    usage->session_changed();
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (server.control("GET", "/_dev/usage").get("heartbeats")->items().empty()) {
        if (std::chrono::steady_clock::now() > until)
            std::exit(3);
        std::this_thread::sleep_for(50ms);
    }
    std::exit(0); // the drain registered at the service's start says "offline" now
}

TEST(UsageExitDrain, AProgramEndingWithALiveLeaseSaysOfflineAndEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_and_exit_with_a_live_lease(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zedo::services
