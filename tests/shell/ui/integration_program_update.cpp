// The program update controller with its dialog on a real event loop, against the local stand-in server's
// signed program releases over TLS on loopback: the restart when a newer version is ready, the refusals of the
// restart, the failures of the check, and a root window that goes while a check runs.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "support/modal_answers.h"

#include "base/json.h"
#include "services/program_update/program_update_store.h"
#include "shell/ui/program_update_controller.h"
#include "shell/ui/program_update_dialog.h"
#include "support/dev_server_process.h"
#include "support/release_fixture.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"

namespace zedo::shell {
namespace {

namespace fs = std::filesystem;
namespace ts = zedo::testing;

// A file that cannot be opened gives an empty string, not an error: the iterator over a stream
// without data equals the end iterator at once. Binary mode keeps the bytes as they are on disk.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramUpdateControllerTest : public ::testing::Test {
protected:
    // The folders come first because an ofstream does not create them. The key stream is a
    // temporary, so it is flushed and closed at the end of its statement, before the server
    // process starts on that folder.
    void SetUp() override
    {
        fs::create_directories(install);
        fs::create_directories(releases);
        std::ofstream(releases / "release_key.pem") << ts::test_release_key().private_pem;
        server =
            std::make_unique<ts::DevServerProcess>(std::vector<std::string>{"--program-releases", releases.string()});
        root = std::make_unique<QWidget>();
        root->setGeometry(30, 30, 800, 560);
        root->show();
    }

    void TearDown() override
    {
        // A worker that is still running must not outlive the folders it writes.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller == nullptr || !controller->running(); }, 30000));
        // The controller is a child of the root and goes with it. The wait above therefore has to
        // come first, as running() cannot be asked afterwards.
        root.reset();
    }

    // Lays out one release as releases/<version>/package.zip. The tests call this after SetUp has
    // started the server, so they rely on the server looking into the folder later than at its
    // start. The version is part of the packed text, which makes the packages of two versions
    // differ.
    void publish(const std::string& version) const
    {
        const std::string package = ts::build_release_package({{services::app_entry_name(), "application " + version}});
        fs::create_directories(releases / version);
        std::ofstream(releases / version / "package.zip", std::ios::binary) << package;
    }

    // Builds the factory the controller uses to open its store. The lambda holds copies of the
    // origin and the data folder (`data = data` copies the member instead of capturing `this`), so
    // it can be called without reaching back into the fixture.
    services::ProgramUpdateStoreFactory store_factory() const
    {
        std::string origin = server->base_url();
        // Drops the last character whatever it is, so this relies on base_url() ending in a slash.
        origin.pop_back();
        return [origin, data = data](const fs::path& folder) {
            services::ProgramUpdateStoreOptions options;
            options.data_root = data;
            options.public_key = ts::test_release_key().public_key;
            options.origin = origin;
            // Ten milliseconds each, so that a check which has to retry does not slow the test
            // down.
            options.first_retry_wait = std::chrono::milliseconds(10);
            options.second_retry_wait = std::chrono::milliseconds(10);
            return std::make_unique<services::ProgramUpdateStore>(folder, options);
        };
    }

    /// A controller on the root whose restart and end are recorded instead of performed.
    ProgramUpdateController* make_controller(const std::string& running_version,
                                             ProgramUpdateControllerOptions options = {})
    {
        // The store factory, opener, end and icon hooks are overwritten whatever the caller
        // passed. Only restart_action is kept when set, and restart_preparation passes through
        // untouched; these are the two hooks a test can vary.
        options.store_factory = store_factory();
        options.opener = server->opener();
        if (!options.restart_action) {
            options.restart_action = [this](const fs::path& folder) { restarted.push_back(folder); };
        }
        options.end_application = [this](QWidget* window) { ended = window; };
        options.icon_function = [this](QWidget*) { ++icons; };
        // The root owns the controller; the member is a plain pointer that nobody clears. A second
        // call does not delete the earlier controller, so a test that makes several has to do that
        // itself.
        controller = new ProgramUpdateController(root.get(), install, running_version, std::move(options));
        return controller;
    }

    // qWaitFor keeps processing events while it waits, so timers and queued calls on this thread
    // go on. It returns false after 30 seconds, and `controller` must not be null.
    bool wait_until_idle() const
    {
        return QTest::qWaitFor([this] { return !controller->running(); }, 30000);
    }

    // Reads the version the store has made active from current.json. Call it only after an
    // installation: the release and version entries are dereferenced without a check.
    std::string current_version() const
    {
        const base::Value pointer = base::json::parse(read_text(data / "current.json"));
        return pointer.get("release")->get("version")->as_text();
    }

    // Counts from the server's own request log, so a download is seen even if its result was
    // thrown away. The suffix matches the package of any version.
    int package_downloads() const
    {
        int count = 0;
        const base::Value requests = server->requests();
        for (const base::Value& request : requests.items()) {
            count += request.get("path")->as_text().ends_with("/package.zip") ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order: the root first, then the server process, and the
    // temporary folder last, after everything that uses it. The three paths are built from `dir`
    // and must stay below it.
    ts::TempDir dir;
    fs::path install = dir / "install";
    fs::path data = dir / "data";
    fs::path releases = dir / "releases";
    std::unique_ptr<ts::DevServerProcess> server;
    std::unique_ptr<QWidget> root;
    ProgramUpdateController* controller = nullptr;
    std::vector<fs::path> restarted;
    QWidget* ended = nullptr;
    int icons = 0;
};

TEST_F(ProgramUpdateControllerTest, ANewerReleaseIsInstalledAndTheLauncherTakesOver)
{
    publish("1.2.58");
    make_controller("1.2.57");
    ASSERT_TRUE(controller->start(root.get()));
    // A QPointer turns null if the dialog is destroyed, which lets the check after the run prove
    // that it is still there.
    QPointer<ProgramUpdateDialog> first = controller->dialog();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(icons, 1);
    // A second "检查更新" while the run is active raises the same dialog and starts nothing.
    EXPECT_FALSE(controller->start(root.get()));
    EXPECT_EQ(controller->dialog(), first.data());
    EXPECT_EQ(icons, 1);

    ASSERT_TRUE(wait_until_idle());
    // The expected folder is canonical because the restart receives the resolved path, which
    // differs from `install` when the temporary folder is reached through a link.
    EXPECT_EQ(restarted, std::vector<fs::path>{fs::canonical(install)});
    EXPECT_EQ(ended, root.get());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->status_label()->text(), QStringLiteral("更新完成，正在重新启动…"));
    EXPECT_TRUE(first->busy()) << "the application ends; the dialog is never offered for closing";
    EXPECT_TRUE(testing::save_screenshot(first, "program_update_restarting.png"));
    EXPECT_EQ(current_version(), "1.2.58");
    EXPECT_EQ(package_downloads(), 1);
}

TEST_F(ProgramUpdateControllerTest, AnOpenPracticeWindowHoldsTheRestartUntilTheNextCheck)
{
    publish("1.2.58");
    make_controller("1.2.57");
    // Qt::Window makes this child a top-level window of its own, which is what the check before
    // the restart looks for. The root still owns it, so nothing here deletes it.
    auto* practice = new QWidget(root.get(), Qt::Window);
    practice->show();
    ASSERT_TRUE(controller->start(root.get()));
    ASSERT_TRUE(wait_until_idle());
    ProgramUpdateDialog* dialog = controller->dialog();
    EXPECT_EQ(dialog->heading_label()->text(), QStringLiteral("更新已准备好，重启失败"));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("请先结束正在进行的作答并关闭其他对话框，再检查更新。"));
    EXPECT_TRUE(restarted.empty());
    EXPECT_EQ(ended, nullptr);
    EXPECT_EQ(current_version(), "1.2.58") << "the installed version stays active";

    // With the practice closed, the next check offers the restart again without downloading.
    practice->close();
    // The dialog has to be gone before the next start, or that start could meet the old dialog
    // instead of opening a new one.
    QTest::mouseClick(dialog->close_button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->dialog() == nullptr; }, 20000));
    ASSERT_TRUE(controller->start(root.get()));
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(restarted.size(), 1u);
    EXPECT_EQ(ended, root.get());
    // Still one download after two checks: the second restart uses the package that the first
    // check installed.
    EXPECT_EQ(package_downloads(), 1);
    EXPECT_EQ(icons, 2);
}

TEST_F(ProgramUpdateControllerTest, FailuresFinishTheDialogWithTheirOutcome)
{
    // One row of the table: how to set the scene and what the dialog must then show. `arrange` may
    // be empty, and is called only when it is set.
    struct Case {
        const char* name;
        std::string running;
        std::function<void(ProgramUpdateControllerOptions&)> arrange;
        const char* heading;
        const char* message;
        bool error;
        const char* logged = nullptr; ///< what the store wrote to update.log
    };
    const std::vector<Case> cases = {
        {"release that failed before", "1.2.57",
         [this](ProgramUpdateControllerOptions&) { std::ofstream(data / "failed.json") << R"({"version": "1.2.58"})"; },
         "检查更新失败", "网络连接或更新校验失败，请稍后重试。", true,
         ": 该版本此前启动失败，已保留当前可用版本，请稍后重试。"},
        {"up to date", "1.2.58", {}, "已是最新版本", "当前软件版本 v1.2.58", false},
        {"note not saved", "1.2.57",
         [](ProgramUpdateControllerOptions& options) {
             // Replaces the step before the restart with one that refuses. The update is installed
             // by then, so the heading speaks of a failed restart and not of a failed check.
             options.restart_preparation = [](QWidget*, const QWidget*) {
                 throw services::RestartRefusedError(std::string(services::NOTES_NOT_SAVED_MESSAGE));
             };
         },
         "更新已准备好，重启失败", "笔记尚未保存，请保存笔记后重新检查更新。", true},
        {"no launcher", "1.2.57",
         [](ProgramUpdateControllerOptions& options) {
             // Uses the real restart function instead of the recorder. The install folder is
             // created empty and nothing is put in it, so no launcher can be found there.
             options.restart_action = [](const fs::path& folder) { services::restart_installed_program(folder); };
         },
         "更新已准备好，重启失败", "找不到软件启动器，请重新安装最新版后重试。", true},
    };
    publish("1.2.58");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the pointer, failure record and log of the one before. This
        // must precede `arrange`, since the first case writes failed.json into the new folder.
        fs::remove_all(data);
        fs::create_directories(data);
        ended = nullptr;
        ProgramUpdateControllerOptions options;
        if (c.arrange) {
            c.arrange(options);
        }
        // Deletes the controller of the previous case, which is idle by now; on the first pass the
        // pointer is null and the delete does nothing.
        delete controller;
        make_controller(c.running, std::move(options));
        ASSERT_TRUE(controller->start(root.get()));
        ASSERT_TRUE(wait_until_idle());
        ProgramUpdateDialog* dialog = controller->dialog();
        EXPECT_EQ(dialog->heading_label()->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(dialog->status_label()->text(), QString::fromUtf8(c.message));
        // An error leaves the bar at 0, while "up to date" is no error and fills it to 1.
        EXPECT_EQ(dialog->progress_bar()->value(), c.error ? 0 : 1);
        EXPECT_TRUE(dialog->close_button()->isEnabled());
        EXPECT_EQ(ended, nullptr);
        // The case name becomes a file name: "up to date" gives program_update_up_to_date.png.
        std::string picture = std::string("program_update_") + c.name + ".png";
        std::replace(picture.begin(), picture.end(), ' ', '_');
        EXPECT_TRUE(testing::save_screenshot(dialog, picture));
        // The dialog shows only the general failure text in this case; the specific reason is
        // looked for in the log.
        if (c.logged != nullptr) {
            EXPECT_NE(read_text(data / "update.log").find(c.logged), std::string::npos)
                << read_text(data / "update.log");
        }
        delete dialog;
    }
    // The "no launcher" case has no recorder, so this list says nothing about it; there the proof
    // is that `ended` stayed null.
    EXPECT_TRUE(restarted.empty());
}

TEST_F(ProgramUpdateControllerTest, TheRootGoingDuringACheckStopsThePump)
{
    publish("1.2.58");
    // The 600 ms delay on the version request keeps the check in flight long enough for the root
    // to be destroyed in the middle of it.
    server->set_fault(base::json::parse(R"({"path": "/static/program-updates/latest.json", "delay_ms": 600})"));
    make_controller("1.2.57");
    QPointer<ProgramUpdateController> watched = controller;
    ASSERT_TRUE(controller->start(root.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->received("/static/program-updates/latest.json"); }, 20000))
        << "the check is under way";
    root.reset();
    // The pointer dangles once the root is gone. Null makes TearDown skip its wait instead of
    // calling running() on a destroyed object.
    controller = nullptr;
    EXPECT_TRUE(watched.isNull()) << "the controller lives on the root";
    // The worker finishes on its own; nothing is restarted and nothing touches the gone windows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(data / "current.json"); }, 30000));
    ts::run_timers_due_within(100); // a window for anything the finished worker set off: nothing may come
    EXPECT_TRUE(restarted.empty());
    EXPECT_EQ(ended, nullptr);
}

} // namespace
} // namespace zedo::shell
