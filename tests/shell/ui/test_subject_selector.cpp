/*
 * Drives the subject selector from a click to an open home, with scripted fakes for the sign-in
 * and the content update. A click only marks a subject as pending; settle() waits until it is
 * taken up, which signs the user in, saves the code and starts the update. The update then rests
 * until the test calls finish(), whose content root opens the home and whose failure brings the
 * selector back with a message. finish() answers the latest start, so settle() has to come before
 * it. The fixture shares the fakes with the selector and reads their records afterwards.
 */
#include <QApplication>
#include <QToolTip>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/value.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_catcher.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui/elided_text.h"
#include "support/timer_wait.h"

namespace zedo::shell {
namespace {

namespace fs = std::filesystem;

fs::path demo_root()
{
    return zedo::testing::demo_content_root();
}

/// An update whose result the test hands over; records every start.
class ScriptedUpdater : public SubjectContentUpdater {
public:
    // Only keeps the callbacks, so the update stays open until the test ends it. A later start
    // replaces them, and from then on finish() reports to the newer run.
    void start(QWidget*, const std::string& code, std::function<void(SubjectContentResult)> done,
               std::function<void()> closed) override
    {
        starts.push_back(code);
        m_done = std::move(done);
        m_closed = std::move(closed);
    }
    // Counts the call and keeps the callbacks, so a test can still deliver a result after the
    // cancel.
    void cancel() override { ++cancels; }
    // Needs an earlier start, since it takes the last started code and calls the stored callback.
    // No root means the update brought no content; `message` and `damaged` then decide what the
    // user is told.
    void finish(std::optional<fs::path> root, std::string message = {}, bool damaged = false)
    {
        m_done({starts.back(), std::move(root), std::move(message), 0, {}, damaged});
    }
    void close_dialog() { m_closed(); }

    std::vector<std::string> starts;
    int cancels = 0;

private:
    std::function<void(SubjectContentResult)> m_done;
    std::function<void()> m_closed;
};

/// Signs in by putting a user and a token in place (or refuses); counts its windows.
class FakePrompt : public SignInPrompt {
public:
    // Puts the user and the token straight into the signed-in state, without any window or
    // request. When `accept` is false nothing is stored and the opening has to stop there.
    bool sign_in(QWidget*, SubjectSelectorApp& selector) override
    {
        ++calls;
        if (accept) {
            base::Value user = base::Value::map();
            user.as_map()["phone"] = base::Value("13800138000");
            user.as_map()["nickname"] = base::Value("小明");
            selector.signed_in_state().cache_authenticated_user(user);
            selector.signed_in_state().set_current_bearer_token("token", true);
        }
        return accept;
    }
    bool accept = true;
    int calls = 0;
};

class SelectorTest : public ::testing::Test {
protected:
    // The release map and the shipped content are read from the content root of the process, fixed at first use.
    static void SetUpTestSuite() { setenv("KARVO_ZEDO_CONTENT_ROOT", demo_root().c_str(), 1); }

    // Installs the home configurations from the same catalog that the selector is built on, so the
    // homes opened later match the subjects on offer.
    void SetUp() override
    {
        const base::Value catalog = load_catalog_from(demo_root() / "subject_catalog.json", {}, demo_root()).catalog;
        install_home_configs(catalog);
        SelectorSetup setup;
        setup.app_dir = m_dir.path();
        setup.start_catalog = catalog;
        setup.catalog = build_selector_catalog(catalog);
        setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
        setup.token_vault = std::make_shared<services::TokenVault>(m_dir / "auth_session.dat");
        setup.signed_in = std::make_shared<SignedInState>(m_dir / "user_accounts.json");
        setup.sign_in_prompt = prompt;
        // Hands out the same updater every time, so `starts` adds up over all the runs of a test.
        setup.updater_factory = [this] { return updater; };
        setup.save_selected_subject = [this](const std::string& code) { saved.push_back(code); };
        selector = std::make_unique<SubjectSelectorApp>(std::move(setup));
        // Shown at once, so that the later visibility checks can tell a selector that stayed or
        // came back from one that was hidden.
        selector->show();
    }

    void click(const std::string& code) { selector->select_subject(code); }
    // Waits until the click has been taken up and the saved session restored (a worker thread polled by a
    // timer, so a loaded machine may take a while), then lets the posted events and the timers due by then run.
    void settle()
    {
        // qWaitFor processes events while it waits, which lets the pending opening proceed. A
        // time-out leaves only this helper, and the test itself goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !selector->opening_pending(); }, 20000));
        zedo::testing::run_timers_due_within(20);
    }

    testing::TempDir m_dir;
    std::shared_ptr<FakePrompt> prompt = std::make_shared<FakePrompt>();
    std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();
    std::vector<std::string> saved;
    std::unique_ptr<SubjectSelectorApp> selector;
};

TEST_F(SelectorTest, TwoQuickClicksOpenOnlyTheSecondSubject)
{
    click("14");
    click("18");
    settle();
    // The first click was replaced before it was taken up, so it caused no sign-in, no saved code
    // and no update.
    EXPECT_EQ(prompt->calls, 1);
    EXPECT_EQ(saved, std::vector<std::string>{"18"});
    EXPECT_EQ(updater->starts, std::vector<std::string>{"18"});
    EXPECT_FALSE(selector->isVisible());
    updater->finish(demo_root());
    ASSERT_EQ(selector->subject_homes().count("18"), 1u);
    EXPECT_EQ(selector->subject_homes().at("18")->home_class().name, "AiLevel1SubjectHome");
}

TEST_F(SelectorTest, AbandonedSignInLeavesTheSelector)
{
    // Must be set before the click, because the prompt is asked while settle() runs.
    prompt->accept = false;
    click("18");
    settle();
    EXPECT_EQ(prompt->calls, 1);
    // The code is saved only after a successful sign-in, so an abandoned one leaves the earlier
    // choice alone.
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(updater->starts.empty());
    EXPECT_TRUE(selector->isVisible());
}

TEST_F(SelectorTest, ClosedProgressMakesTheFirstRunsResultHarmless)
{
    click("18");
    settle();
    const std::uint64_t first = selector->update_generation();
    updater->close_dialog();
    EXPECT_TRUE(selector->isVisible());
    // The number rises when the progress is closed, so a result of the closed run can be told from
    // one of the current run.
    EXPECT_GT(selector->update_generation(), first);
    // The first run's result arrives after the cancel: nothing opens.
    updater->finish(demo_root());
    EXPECT_TRUE(selector->subject_homes().empty());
    click("18");
    settle();
    // The second start has replaced the stored callbacks, so the finish() below answers the new
    // run and opens the home.
    EXPECT_EQ(updater->starts.size(), 2u);
    updater->finish(demo_root());
    EXPECT_EQ(selector->subject_homes().count("18"), 1u);
}

TEST_F(SelectorTest, UpdateWithoutContentShowsTheDownloadError)
{
    // A message from the update is shown word for word, while an empty one is replaced by the
    // selector's own text. Both rounds use the same selector, which also shows that a failed run
    // does not block the next click.
    for (const auto& [message, expected] : std::vector<std::pair<std::string, QString>>{
             {"服务器不可用", QStringLiteral("服务器不可用")},
             {"", QStringLiteral("当前没有可用的科目资源，请联网登录后重试。")}}) {
        click("18");
        settle();
        zedo::testing::BoxCatcher box;
        box.arm();
        updater->finish(std::nullopt, message);
        EXPECT_EQ(box.title, QStringLiteral("科目资源下载失败"));
        EXPECT_EQ(box.text, expected);
        EXPECT_TRUE(selector->isVisible());
        EXPECT_TRUE(selector->subject_homes().empty());
    }
}

TEST_F(SelectorTest, DamagedContentIsToldAsAnOpeningFailureNotADownloadOne)
{
    click("18");
    settle();
    zedo::testing::BoxCatcher box;
    box.arm();
    // The last argument marks the content as damaged. That alone changes the title from a failed
    // download to a failed opening; the message is passed through as before.
    updater->finish(std::nullopt, "内容文件已损坏，无法解析：/c/ai_question_bank.json", true);
    EXPECT_EQ(box.title, QStringLiteral("科目打开失败"));
    EXPECT_EQ(box.text, QStringLiteral("内容文件已损坏，无法解析：/c/ai_question_bank.json"));
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(selector->subject_homes().empty());
}

TEST_F(SelectorTest, SubjectWithoutContentOpensWithoutUpdateAndAnOpenHomeIsRaised)
{
    click("16");
    settle();
    EXPECT_TRUE(updater->starts.empty());
    ASSERT_EQ(selector->subject_homes().count("16"), 1u);
    // A QPointer, so that the test can see the home being destroyed after the return to the
    // selector.
    QPointer<SubjectHomeShell> home = selector->subject_homes().at("16");
    EXPECT_EQ(home->home_class().name, "UnavailableSubjectHome");
    ASSERT_NE(home->feature_button("其它功能", "系统设置"), nullptr);
    EXPECT_EQ(home->feature_button("全真题库", "选择题"), nullptr);
    // Opening the home hid the selector. It is shown again so that the second click has something
    // to hide.
    selector->show();
    click("16");
    settle();
    EXPECT_EQ(selector->subject_homes().at("16").data(), home.data()); // raised, not rebuilt
    EXPECT_FALSE(selector->isVisible());
    home->_return_to_selector();
    // The home is destroyed through the event loop and not inside the call, hence the wait before
    // the list of homes is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.isNull(); }, 20000));
    EXPECT_TRUE(selector->subject_homes().empty());
    EXPECT_TRUE(selector->isVisible());
}

TEST_F(SelectorTest, RuntimeThatCannotBeBuiltReturnsToTheSelector)
{
    click("18");
    settle();
    zedo::testing::BoxCatcher box;
    box.arm();
    // The update reports success here, but with a folder that does not exist, so the failure comes
    // from building the runtime.
    updater->finish(m_dir / "no-such-root");
    EXPECT_EQ(box.title, QStringLiteral("科目打开失败"));
    // Only checked for being present, as the wording depends on what fails first while the content
    // is read.
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(selector->subject_homes().empty());
}

TEST_F(SelectorTest, LayoutPlacesLevelsAndBadges)
{
    EXPECT_EQ(selector->size(), QSize(786, 563));
    QLabel* first = selector->subject_label("14");
    ASSERT_NE(first, nullptr);
    // 25 is the margin and 43 the distance from the top of the level to its first row, so the
    // label starts at y 68.
    EXPECT_EQ(first->geometry(), QRect(25, 25 + 43, 166, 32));
    // The property holds the whole name even when the visible text is cut short.
    EXPECT_EQ(first->property(ui_kit::FULL_TEXT_PROPERTY).toString(), QStringLiteral("[14]一级计算机基础及WPS Office应用"));
    // The badge starts 4 pixels to the right of the 166 wide label, and 4 pixels down, which
    // centres its height of 24 in the row of 32.
    EXPECT_EQ(selector->badge_label("14")->geometry(), QRect(25 + 170, 25 + 43 + 4, 46, 24));
    // The labels keep their width: a name that does not fit ends in "…" and is read whole in its tooltip.
    int elided = 0;
    for (const Subject& subject : selector->setup().catalog.subjects) {
        const QLabel* label = selector->subject_label(subject.code);
        ASSERT_NE(label, nullptr) << subject.code;
        const QString full = QString::fromStdString("[" + subject.code + "]" + subject.name);
        EXPECT_EQ(label->width(), 166) << subject.code;
        // Measures with the label's own font and inner width, so the expected branch follows the
        // fonts of the machine and not a fixed list of names.
        if (QFontMetrics(label->font()).horizontalAdvance(full) <= label->contentsRect().width()) {
            EXPECT_EQ(label->text(), full);
            EXPECT_TRUE(label->toolTip().isEmpty()) << subject.code;
            continue;
        }
        ++elided;
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        // Without its last character, the "…", the visible text must be an unchanged beginning of
        // the full name.
        EXPECT_TRUE(full.startsWith(label->text().chopped(1))) << label->text().toStdString();
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_EQ(label->toolTip(), full);
    }
    EXPECT_GT(elided, 0) << "the demo's long names, [14] among them";
    // The tooltip is drawn on a background of its own, dark text on the panel colour (the label's style sheet
    // reaches it, and the label's own background is transparent).
    QToolTip::showText(first->mapToGlobal(first->rect().center()), first->toolTip(), first);
    // Qt keeps the tooltip's class private, so the window is found by its class name among the
    // visible top-level windows.
    QWidget* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits("QTipLabel"))
            tip = window;
    ASSERT_NE(tip, nullptr);
    const QImage shown = tip->grab().toImage();
    // Taken in the middle near the upper edge, to stay clear of the text. Full alpha means that
    // the background is really painted.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, 2).alpha(), 255);
    EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(QString::fromStdString(ui_kit::color("ink"))));
    QToolTip::hideText();
    EXPECT_EQ(selector->subject_label("17")->geometry().topLeft(), QPoint(25, 25 + 43 + 32)); // fourth: row 2
    // The next level starts at y 316 and keeps the same distance of 43 to its first row.
    EXPECT_EQ(selector->subject_label("35")->geometry().topLeft(), QPoint(25, 316 + 43));
    EXPECT_EQ(selector->badge_label("24")->text(), QStringLiteral("待开放"));
}

} // namespace
} // namespace zedo::shell
