// The main road end to end, offscreen against the local stand-in server: start-up on a fixture content root,
// the health marker, a subject opened by clicks (sign-in, app state, content, runtime, home), the way back,
// a home button that opens its page, and one whose page fails.
// The practice hooks' header comes before Qt's, which defines one of its names as a macro.
#include "pages/choice/ui/ai_pages.h"
#include "services/learning/desktop_learning.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/app_startup.h"
#include "app/demo_sign_in.h"
#include "base/errors.h"
#include "base/json.h"
#include "services/notes/ui/notes_ui.h"
#include "services/subject_update/subject_update_state.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/account_test_helpers.h"
#include "support/box_catcher.h"
#include "support/control_events.h"
#include "support/dev_server_process.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/pill_button.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;

/// Counts the sign-in windows and signs in through the scripted prompt.
class CountingPrompt : public shell::SignInPrompt {
public:
    bool sign_in(QWidget* master, shell::SubjectSelectorApp& selector) override
    {
        ++calls;
        return m_inner->sign_in(master, selector);
    }
    int calls = 0;

private:
    std::shared_ptr<shell::SignInPrompt> m_inner = make_scripted_sign_in_prompt("13800138000", "246810");
};

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(StartupIntegration, StartsSignsInOpensAHomeAndReturns)
{
    const fs::path demo = zedo::testing::demo_content_root();
    testing::DevServerProcess server({"--subject-content", demo.string()});
    testing::TempDir dir;
    fs::copy(demo, dir / "root", fs::copy_options::recursive);
    const fs::path marker = dir / "health-0123.json";
    setenv("KARVO_ZEDO_CONTENT_ROOT", (dir / "root").c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_ZEDO_HEALTH_FILE", marker.c_str(), 1);
    setenv("KARVO_SYNC_API_BASE_URL", server.base_url().c_str(), 1);
    setenv("KARVO_CA_FILE", server.ca_file().c_str(), 1);
    setenv("KARVO_SYNC_ENABLED", "1", 1);

    auto prompt = std::make_shared<CountingPrompt>();
    StartupOptions options;
    options.sign_in_prompt = prompt;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<shell::SubjectSelectorApp> selector = start_application(*app, options);

    // The selector is up before the marker: the marker waits for the first idle moment.
    ASSERT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->size(), QSize(786, 563));
    EXPECT_TRUE(services::learning_runtime_enabled()); // the uploader started with the hooks on
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_TRUE(zedo::testing::wait_until([&] { return fs::exists(marker); }));
    const base::Value health = base::json::parse(testing::read_file_text(marker));
    EXPECT_EQ(health.as_map().size(), 2u);
    EXPECT_EQ(health.get("version")->as_text(), "1.2.57"); // the version this program reports everywhere
    EXPECT_EQ(health.get("pid")->as_int64(), static_cast<std::int64_t>(::getpid()));
    EXPECT_TRUE(fs::exists(dir / "root" / "subject_catalog.json"));

    // Twenty subjects with their badges.
    EXPECT_EQ(selector->badge_text("24"), "待开放");
    EXPECT_EQ(selector->badge_label("18")->text(), QStringLiteral("内置"));
    ASSERT_NE(selector->subject_label("42"), nullptr);

    // Two clicks on subject 18, the second while the first is pending: one sign-in, one home.
    QSignalSpy opened(selector.get(), &shell::SubjectSelectorApp::home_opened);
    click(selector->subject_label("18"));
    click(selector->badge_label("18"));
    ASSERT_TRUE(opened.wait(20000));
    // A window for a second home to open in: none may.
    zedo::testing::run_timers_due_within(200);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(prompt->calls, 1);
    EXPECT_FALSE(selector->isVisible());
    ASSERT_EQ(selector->subject_homes().count("18"), 1u);
    QPointer<shell::SubjectHomeShell> home = selector->subject_homes().at("18");
    ASSERT_FALSE(home.isNull());
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->size(), QSize(1266, 742));
    EXPECT_EQ(home->home_class().name, "AiLevel1SubjectHome");
    EXPECT_EQ(home->display_name(), "13800138000");
    const base::Value state = base::json::parse(testing::read_file_text(dir / "user" / "KarvoZEDO" / "app_state.json"));
    EXPECT_EQ(state.get("selected_subject_code")->as_text(), "18");
    // The content update ran against the server: release 1 is installed in the per-user data and is in use.
    const fs::path installed = dir / "user" / "KarvoZEDO" / "subject_updates" / "18" / "versions" / "1";
    EXPECT_TRUE(fs::is_directory(installed));
    EXPECT_EQ(services::load_subject_version_info(dir / "user" / "KarvoZEDO", "18").version, 1);
    // The catalogue synchronisation pass ran in the application folder shortly after start.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(dir / "root" / "sync_data" / "catalog-cache.sqlite3"); }, 20000));

    // The cloud services hang off the selector: notes are reachable from the home, and the usage heartbeat
    // heard of the sign-in and reported the account online.
    EXPECT_NE(services::controller_for(home.data()), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const base::Value beats = *server.control("GET", "/_dev/usage").get("heartbeats");
            return beats.size() > 0 && beats.items()[0].get("phone")->as_text() == "13800138000" &&
                   beats.items()[0].get("state")->as_text() == "online";
        },
        10000));

    // The multiple-choice page opens over the downloaded content in place of the home; closing it brings the
    // home back.
    click(home->feature_button("全真题库", "多项选择题"));
    const auto opened_pages = home->findChildren<pages::AiMultipleChoicePage*>();
    ASSERT_EQ(opened_pages.size(), 1u);
    EXPECT_TRUE(opened_pages[0]->isVisible());
    EXPECT_FALSE(home->isVisible());
    opened_pages[0]->close();
    EXPECT_TRUE(home->isVisible());

    // A page that fails while opening brings the home back with the reason on one line.
    shell::register_home_page("ChoiceQuestionPage", [](shell::SubjectHomeShell&, const shell::HomeRoute&) -> QWidget* {
        throw base::ValueError("题库\n  不可用");
    });
    zedo::testing::BoxCatcher failing;
    failing.poll_ms = 50;
    failing.arm();
    click(home->feature_button("全真题库", "单项选择题"));
    EXPECT_EQ(failing.text, QStringLiteral("无法打开单项选择题页面。\n原因：题库 不可用"));
    EXPECT_TRUE(home->isVisible());

    // Closing the home returns to the selector; opening again builds a new home.
    home->close();
    EXPECT_TRUE(zedo::testing::wait_until([&] { return home.isNull(); }));
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->subject_homes().count("18"), 0u);
    EXPECT_TRUE(home.isNull());
    click(selector->subject_label("18"));
    ASSERT_TRUE(opened.wait(20000));
    EXPECT_EQ(prompt->calls, 1); // still signed in
    EXPECT_EQ(selector->subject_homes().count("18"), 1u);
}

} // namespace
} // namespace zedo::app
