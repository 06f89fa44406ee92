// The notices about damaged stores reach the student on the window the student sees: the application starts on
// a copy of the demo content against the local stand-in server with three stores damaged, each found at another
// moment (the notes at start, the synchronisation cache on its pass thread, the app state when the subject
// opens, while only the progress window is up), and once the home has opened all three are on screen, owned by
// the home and raised above it.

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_startup.h"
#include "app/demo_sign_in.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/control_events.h"
#include "support/damaged_store.h"
#include "support/dev_server_process.h"
#include "support/source_tree.h"
#include "support/stacking_order.h"
#include "support/store_notices.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;

using zedo::testing::visible_store_notices;

TEST(StoreNoticesIntegration, TheNoticesAreOnTheHomeOnceItHasOpened)
{
    const fs::path demo = zedo::testing::demo_content_root();
    testing::DevServerProcess server({"--subject-content", demo.string()});
    testing::TempDir dir;
    fs::copy(demo, dir / "root", fs::copy_options::recursive);
    setenv("KARVO_ZEDO_CONTENT_ROOT", (dir / "root").c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_SYNC_API_BASE_URL", server.base_url().c_str(), 1);
    setenv("KARVO_CA_FILE", server.ca_file().c_str(), 1);
    setenv("KARVO_SYNC_ENABLED", "1", 1);
    const fs::path user = dir / "user" / "KarvoZEDO";
    const struct {
        fs::path store;
        std::string bytes;
    } damaged[] = {
        {user / "cloud_notes.sqlite3", std::string(8192, 'n')},
        {dir / "root" / "sync_data" / "catalog-cache.sqlite3", std::string(8192, 's')},
        {user / "app_state.json", "{\"selected_subject_code\": "},
    };
    for (const auto& store : damaged) {
        fs::create_directories(store.store.parent_path());
        zedo::testing::write_store_bytes(store.store, store.bytes);
    }

    const zedo::testing::StackingOrder order;
    StartupOptions options;
    options.sign_in_prompt = make_scripted_sign_in_prompt("13800138000", "246810");
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<shell::SubjectSelectorApp> selector = start_application(*app, options);
    QSignalSpy opened(selector.get(), &shell::SubjectSelectorApp::home_opened);
    // The notes notice is up over the selector by now and holds its clicks: the subject opens as the selector's
    // click would open it, with that notice still unanswered.
    selector->select_subject("18");
    ASSERT_TRUE(opened.wait(30000));
    QPointer<shell::SubjectHomeShell> home = selector->subject_homes().at("18");
    ASSERT_FALSE(home.isNull());
    ASSERT_TRUE(home->isVisible());

    ASSERT_TRUE(zedo::testing::wait_until([&] { return visible_store_notices().size() == std::size(damaged); }, 30000))
        << visible_store_notices().size() << " notices on screen";
    for (const auto& store : damaged) {
        SCOPED_TRACE(store.store.filename().string());
        QMessageBox* box = nullptr;
        for (QMessageBox* notice : visible_store_notices())
            if (notice->text().contains(QString::fromStdString(store.store.string())))
                box = notice;
        ASSERT_NE(box, nullptr) << "no notice names the file";
        EXPECT_EQ(box->parentWidget(), home.data());
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), home->windowHandle());
        EXPECT_TRUE(order.above(box, home.data())) << "the box is not above the home";
        EXPECT_FALSE(fs::exists(store.store) && testing::file_bytes(store.store) == store.bytes)
            << "the damaged file was not set aside";
    }
    auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->objectName(), "store_set_aside_notice");

    // Answered, the boxes are gone and the home is free again.
    for (QMessageBox* box : visible_store_notices()) {
        box->accept();
        EXPECT_TRUE(zedo::testing::wait_until_gone(box));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(home->isVisible());
}

} // namespace
} // namespace zedo::app
