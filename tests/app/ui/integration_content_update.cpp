// The selector's content updater over the real update service and the local stand-in server: a student who
// closes the progress dialog while the archive is still coming never sees the late result, and start-up with
// learning records switched off leaves the practice hooks off. Each case runs in this program's own process,
// so no other test has switched the hooks on before.
// The practice hooks' header comes before Qt's, which defines one of its names as a macro.
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_startup.h"
#include "app/subject_content_update.h"
#include "base/json.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_selector.h"
#include "support/dev_server_process.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;

fs::path demo_content()
{
    return zedo::testing::demo_content_root();
}

QDialog* open_dialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(ContentUpdateIntegration, ClosingTheDialogMidDownloadDropsTheLateResult)
{
    testing::DevServerProcess server({"--subject-content", demo_content().string()});
    testing::TempDir dir;
    fs::copy(demo_content(), dir / "root", fs::copy_options::recursive);
    setenv("KARVO_ZEDO_CONTENT_ROOT", (dir / "root").c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_SYNC_API_BASE_URL", server.base_url().c_str(), 1);
    setenv("KARVO_CA_FILE", server.ca_file().c_str(), 1);
    // The archive answers only after a while, so the dialog is still showing the download when it is closed.
    server.set_fault(base::Value(base::Map{{"path", "/app/updates/subjects/18/releases/1"}, {"delay_ms", 1500}}));

    const std::string token = server.sign_in();
    auto service = make_subject_update_service(dir / "root" / "subject_release_map.json",
                                               [token] { return std::optional<std::string>(token); });
    auto updater = make_subject_content_updater(service, {{"18", "人工智能一级"}});
    QWidget parent;
    parent.show();
    int done = 0;
    int closed = 0;
    updater->start(&parent, "18", [&](shell::SubjectContentResult) { ++done; }, [&] { ++closed; });

    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = open_dialog()) != nullptr; }, 20000));
    // Closed while the server holds the archive request, so the download is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received("/app/updates/subjects/18/releases/1"); }, 10000));
    dialog->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 20000));
    // The worker finishes the download after the delay; its result reaches nobody and the window is gone. A window
    // twice the server's delay: the result must not arrive within it.
    zedo::testing::run_timers_due_within(3000);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(open_dialog(), nullptr);

    // The next opening runs normally and is told its result; the release asks for this program's own version,
    // which the updater reports as its client version.
    server.clear_faults();
    server.control("POST", "/_dev/subject_updates",
                   base::Value(base::Map{{"subject", "18"}, {"minimum_client_version", "1.2.57"}}));
    shell::SubjectContentResult result;
    updater->start(&parent, "18", [&](shell::SubjectContentResult r) { result = r; ++done; }, [&] { ++closed; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 20000));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(result.subject_code, "18");
    EXPECT_EQ(result.version, 1);
}

TEST(ContentUpdateIntegration, StartUpWithLearningSwitchedOffLeavesTheHooksOff)
{
    testing::TempDir dir;
    fs::copy(demo_content(), dir / "root", fs::copy_options::recursive);
    setenv("KARVO_ZEDO_CONTENT_ROOT", (dir / "root").c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_LEARNING_ENABLED", " 0 ", 1);
    unsetenv("KARVO_ZEDO_HEALTH_FILE");
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<shell::SubjectSelectorApp> selector = start_application(*app, StartupOptions{});
    ASSERT_TRUE(selector->isVisible());
    // Start-up's deferred steps run first: none of them may switch the hooks on.
    zedo::testing::run_timers_due_within(100);
    EXPECT_FALSE(services::learning_runtime_enabled());
    // The hooks do nothing and open no database while the runtime is off.
    services::PracticePage page;
    page.user_phone = "13800138000";
    page.subject_code = std::string("18");
    services::record_practice_answer(page);
    EXPECT_FALSE(fs::exists(services::learning_data_folder() / services::LEARNING_OUTBOX_FILE));
    unsetenv("KARVO_LEARNING_ENABLED");
}

} // namespace
} // namespace zedo::app
