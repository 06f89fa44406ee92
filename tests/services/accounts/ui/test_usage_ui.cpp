// The usage input observer on a real event loop: input in the root's windows reaches the service, input
// elsewhere does not, a second configuration returns the first service, and the root's end stops it.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include "services/accounts/desktop_auth.h"
#include "services/accounts/ui/usage_ui.h"
#include "services/notes_fake_backend.h"

namespace zedo::services {
namespace {

TEST(UsageObserver, InputInTheRootsWindowsMarksActivity)
{
    auto opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::NotesFakeBackend backend(*opener);
    auto client = std::make_shared<DesktopAuthClient>("https://usage.test/", opener);
    // Signed out, so the worker waits its full beat; every later read of the session comes from input.
    std::atomic<int> reads{0};
    NotesSessionProvider provider = [&reads] {
        ++reads;
        return NotesSession{};
    };
    const platform::EnvLookup on = [](const std::string&) { return std::optional<std::string>("false"); };
    auto root = std::make_unique<QWidget>();
    auto* field = new QLineEdit(root.get());
    root->show();
    std::shared_ptr<DesktopUsageService> service = configure_desktop_usage(root.get(), provider, client, "1.2.57", on);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(configure_desktop_usage(root.get(), provider, client, "1.2.57", on), service);
    ASSERT_TRUE(QTest::qWaitFor([&reads] { return reads.load() >= 1; }, 20000)) << "the worker reads the session first";

    const int before = reads.load();
    QTest::keyClick(field, Qt::Key_A);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_GE(reads.load(), before + 2);

    QWidget elsewhere;
    elsewhere.show();
    const int outside = reads.load();
    QTest::keyClick(&elsewhere, Qt::Key_A);
    EXPECT_EQ(reads.load(), outside);

    root.reset(); // the root goes: the service stops
    EXPECT_EQ(service->run_once(), "stopped");
}

TEST(UsageObserver, ZeroSwitchesReportsOff)
{
    QWidget root;
    const platform::EnvLookup off = [](const std::string&) { return std::optional<std::string>(" 0"); };
    EXPECT_EQ(configure_desktop_usage(&root, [] { return NotesSession{}; }, nullptr, "1.2.57", off), nullptr);
}

} // namespace
} // namespace zedo::services
