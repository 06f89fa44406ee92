// "检查更新" end to end, offscreen against the local stand-in server: the application starts on a fixture
// content root, a subject home opens, its account button runs the signed update of the installation's update
// store, and the installation's launcher (a stand-in program that records how it was started) is started with the
// application's content root while every window goes.

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_startup.h"
#include "app/demo_sign_in.h"
#include "services/program_update/program_update_store.h"
#include "shell/ui/program_update_controller.h"
#include "shell/ui/program_update_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/account_test_helpers.h"
#include "support/dev_server_process.h"
#include "support/release_fixture.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/pill_button.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
namespace ts = zedo::testing;

ui_kit::PillButton* account_button(QWidget* home, const std::string& text)
{
    for (ui_kit::PillButton* button : home->findChildren<ui_kit::PillButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(ProgramUpdateIntegration, TheHomesCheckInstallsTheNewerReleaseAndRestartsThroughTheLauncher)
{
    const fs::path demo = ts::demo_content_root();
    ts::TempDir dir;
    const fs::path releases = dir / "releases";
    fs::create_directories(releases / "9.0.0");
    std::ofstream(releases / "release_key.pem") << ts::test_release_key().private_pem;
    std::ofstream(releases / "9.0.0" / "package.zip", std::ios::binary)
        << ts::build_release_package({{services::app_entry_name(), "application 9.0.0"}});
    ts::DevServerProcess server({"--subject-content", demo.string(), "--program-releases", releases.string()});

    const fs::path root = dir / "root";
    fs::copy(demo, root, fs::copy_options::recursive);
    const fs::path record = dir / "launcher.txt";
    const fs::path launcher = root / services::launcher_entry_name();
    fs::copy_file(ZEDO_LAUNCHER_STAND_IN, launcher);
    setenv("ZEDO_TEST_LAUNCHER_RECORD", record.c_str(), 1);
    setenv("KARVO_ZEDO_CONTENT_ROOT", root.c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_ZEDO_HEALTH_FILE", (dir / "health-0123.json").c_str(), 1);
    setenv("KARVO_SYNC_API_BASE_URL", server.base_url().c_str(), 1);
    setenv("KARVO_CA_FILE", server.ca_file().c_str(), 1);

    StartupOptions options;
    options.sign_in_prompt = make_scripted_sign_in_prompt("13800138000", "246810");
    std::string origin = server.base_url();
    origin.pop_back();
    options.program_update_store = [origin](const fs::path& folder) {
        services::ProgramUpdateStoreOptions store;
        store.public_key = ts::test_release_key().public_key;
        store.origin = origin;
        return std::make_unique<services::ProgramUpdateStore>(folder, store);
    };
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<shell::SubjectSelectorApp> selector = start_application(*app, options);
    QSignalSpy opened(selector.get(), &shell::SubjectSelectorApp::home_opened);
    selector->select_subject("18");
    ASSERT_TRUE(opened.wait(20000));
    shell::SubjectHomeShell* home = selector->subject_homes().at("18");
    ASSERT_TRUE(home->isVisible());

    ui_kit::PillButton* check = account_button(home, "检查更新");
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    shell::ProgramUpdateController* controller = shell::ProgramUpdateController::of(selector.get());
    ASSERT_NE(controller, nullptr) << "the selector keeps the one controller";
    EXPECT_EQ(controller->install_folder(), fs::canonical(root));
    ASSERT_NE(controller->dialog(), nullptr);
    EXPECT_EQ(controller->dialog()->parentWidget(), home);

    // The home, the selector and the dialog are the only windows, so the restart goes ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(record); }, 30000))
        << controller->dialog()->status_label()->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ts::read_file_text(record).ends_with("\n"); }, 20000));
    EXPECT_EQ(ts::read_file_text(record), "root=" + fs::canonical(root).string() + "\nhealth=unset\n");
    EXPECT_FALSE(home->isVisible());
    EXPECT_FALSE(selector->isVisible());
    // The release went into the per-user store of this installation, where the launcher will find it.
    const fs::path store = services::default_update_data_root(root);
    EXPECT_TRUE(fs::is_regular_file(store / "versions" / "9.0.0" / services::app_entry_name()));
}

} // namespace
} // namespace zedo::app
