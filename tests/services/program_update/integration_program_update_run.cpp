// The worker of the manual program update against the local stand-in server's signed releases over TLS on
// loopback: the events it puts on the queue, in order, ending in exactly one final event.

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "services/program_update/program_update_run.h"
#include "support/dev_server_process.h"
#include "support/release_fixture.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
namespace ts = zedo::testing;

// Each test gets its own folders, signing key file, package and server process. What one run()
// leaves for the next lies in the data folder, so a second call sees what the first installed.
class ProgramUpdateWorkerTest : public ::testing::Test {
protected:
    // The release files are written before the server process starts on their folder. The data
    // folder is left out on purpose: the update has to work when it does not exist yet.
    void SetUp() override
    {
        fs::create_directories(install);
        fs::create_directories(releases / "1.2.58");
        std::ofstream(releases / "release_key.pem") << ts::test_release_key().private_pem;
        // Bytes that do not compress, so that the package is large enough to arrive in several pieces.
        std::string entry(200000, '\0');
        // A fixed seed gives the same bytes in every run. Unsigned arithmetic wraps at 2^32, and
        // the top eight bits are taken because the low bits of such a generator repeat quickly.
        // The first step gives the state 3554416254, so the first byte is 211.
        std::uint32_t state = 12345;
        for (char& byte : entry) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
        package = ts::build_release_package({{app_entry_name(), entry}});
        std::ofstream(releases / "1.2.58" / "package.zip", std::ios::binary) << package;
        server =
            std::make_unique<ts::DevServerProcess>(std::vector<std::string>{"--program-releases", releases.string()});
        origin = server->base_url();
        origin.pop_back();
    }

    // Runs one whole check on the calling thread, so take_all() afterwards finds all its events.
    // The checks inside are EXPECT and not ASSERT because ASSERT can only be used in functions
    // that return void.
    std::vector<ProgramUpdateEvent> run() const
    {
        ProgramUpdateEventQueue queue;
        // The worker builds its store through this factory. The short waits keep the cases that
        // retry from slowing the test down.
        const ProgramUpdateStoreFactory factory = [this](const fs::path& folder) {
            ProgramUpdateStoreOptions options;
            options.data_root = data;
            options.public_key = ts::test_release_key().public_key;
            options.origin = origin;
            options.first_retry_wait = std::chrono::milliseconds(10);
            options.second_retry_wait = std::chrono::milliseconds(10);
            return std::make_unique<ProgramUpdateStore>(folder, options);
        };
        run_program_update_check(factory, install, queue, server->opener().get());
        std::vector<ProgramUpdateEvent> events = queue.take_all();
        EXPECT_FALSE(events.empty());
        // Written as i + 1 < size() because size() - 1 would wrap to a huge number for an empty
        // list.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_FALSE(events[i].final()) << "only the last event is final";
        }
        EXPECT_TRUE(events.empty() || events.back().final());
        return events;
    }

    // Folds neighbouring events of the same phase into one, since the number of progress events
    // depends on how the download arrives. A phase that comes back later is kept: downloading,
    // downloading, retrying, downloading becomes downloading, retrying, downloading.
    static std::vector<std::string> phases(const std::vector<ProgramUpdateEvent>& events)
    {
        std::vector<std::string> out;
        for (const ProgramUpdateEvent& event : events) {
            if (out.empty() || out.back() != event.phase) {
                out.push_back(event.phase);
            }
        }
        return out;
    }

    // The members are initialised in this order, so dir must come before the paths built from it.
    // Destruction runs backwards, which ends the server object before its folder is removed.
    ts::TempDir dir;
    fs::path install = dir / "install";
    fs::path data = dir / "data";
    fs::path releases = dir / "releases";
    std::string package;
    std::unique_ptr<ts::DevServerProcess> server;
    std::string origin;
};

TEST_F(ProgramUpdateWorkerTest, ANewerReleaseIsDownloadedInstalledAndReportedOnce)
{
    const std::vector<ProgramUpdateEvent> events = run();
    ASSERT_EQ(phases(events), (std::vector<std::string>{"checking", "downloading", "installing", "complete"}));
    std::uint64_t seen = 0;
    for (const ProgramUpdateEvent& event : events) {
        if (event.phase == "downloading") {
            EXPECT_EQ(event.total, package.size());
            // Progress may repeat an amount but never fall. The last amount must be the whole
            // package, so a run without any download event would leave seen at 0 and fail below.
            EXPECT_GE(event.downloaded, seen);
            seen = event.downloaded;
        }
    }
    EXPECT_EQ(seen, package.size());
    // An ASSERT, because the next lines read through the optional state.
    ASSERT_TRUE(events.back().state);
    EXPECT_EQ(events.back().state->version, "1.2.58");
    EXPECT_EQ(events.back().state->root, data / "versions" / "1.2.58");

    // Once installed, the next check finds nothing newer and downloads nothing.
    const std::vector<ProgramUpdateEvent> again = run();
    EXPECT_EQ(phases(again), (std::vector<std::string>{"checking", "complete"}));
    EXPECT_EQ(again.back().state->version, "1.2.58");
}

TEST_F(ProgramUpdateWorkerTest, StrictFailuresEndInOneErrorEvent)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> phases;
        const char* type;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"tampered signature",
         [this] {
             server->set_fault(base::json::parse(R"({"path": "/static/program-updates/latest.json", "tamper": true})"));
         },
         {"checking", "error"},
         "ProgramUpdateError",
         "invalid signature"},
        {"truncated archive every time",
         [this] {
             // The fault of the case before must go first, or the check would stop at the manifest
             // again and never reach the archive.
             server->clear_faults();
             server->set_fault(
                 base::json::parse(R"({"path": "/static/program-updates/1.2.58/package.zip", "truncate": 1000})"));
         },
         {"checking", "downloading", "retrying", "downloading", "retrying", "downloading", "error"},
         "HttpError",
         ""},
        // Cases run in this order: the server stays down after the last.
        {"server down", [this] { server->stop(); }, {"checking", "retrying", "error"}, "HttpError", ""},
    };
    // The cases share one server and one data folder. In the last one the expected single
    // "retrying" can stand for several in a row, because no download comes between them and
    // phases() folds them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::vector<ProgramUpdateEvent> events = run();
        EXPECT_EQ(phases(events), c.phases);
        EXPECT_EQ(events.back().error_type, c.type) << events.back().error;
        EXPECT_NE(events.back().error.find(c.message), std::string::npos) << events.back().error;
        EXPECT_FALSE(fs::exists(data / "current.json")) << "nothing was installed";
    }
}

} // namespace
} // namespace zedo::services
