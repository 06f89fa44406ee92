// The message boxes about set-aside stores on a real event loop: a store found unusable on another thread is
// told once, over the window, naming its file; notices found before the boxes exist are told when they come;
// nothing is told once the root is gone; a box follows the window the student sees as the windows change.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <thread>

#include "services/store_recovery.h"
#include "services/ui/store_notice_ui.h"
#include "support/control_events.h"
#include "support/damaged_store.h"
#include "support/stacking_order.h"
#include "support/store_notices.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;

using zedo::testing::visible_store_notices;
using zedo::testing::wait_until;
using zedo::testing::wait_until_gone;

void close_all(const std::vector<QMessageBox*>& boxes)
{
    for (QMessageBox* box : boxes) {
        box->accept();
        EXPECT_TRUE(wait_until_gone(box));
    }
}

fs::path garbage_store(const fs::path& path)
{
    zedo::testing::write_store_bytes(path, std::string(4096, 'g'));
    return path;
}

void recover(const fs::path& path)
{
    ensure_usable_store(path, [](SQLite::Database& db) { db.exec("CREATE TABLE t (v TEXT)"); });
}

TEST(StoreNoticeBoxes, EachSetAsideStoreIsToldOnceNamingItsFile)
{
    const zedo::testing::TempDir dir;
    // Found before any window exists: it waits for the boxes.
    recover(garbage_store(dir / "early.sqlite3"));
    auto root = std::make_unique<QWidget>();
    root->show();
    new StoreNoticeBoxes(root.get());
    ASSERT_TRUE(wait_until([] { return visible_store_notices().size() == 1u; }));
    EXPECT_TRUE(
        visible_store_notices().front()->text().contains(QString::fromStdString((dir / "early.sqlite3").string())));
    EXPECT_EQ(visible_store_notices().front()->windowTitle(), "提示");
    close_all(visible_store_notices());

    // Found on a worker thread: shown on the window thread, once, and the fresh store raises nothing more.
    std::thread worker([&] {
        recover(garbage_store(dir / "worker.sqlite3"));
        recover(dir / "worker.sqlite3");
    });
    worker.join();
    ASSERT_TRUE(wait_until([] { return visible_store_notices().size() == 1u; }));
    const QString text = visible_store_notices().front()->text();
    EXPECT_TRUE(text.contains(QString::fromStdString((dir / "worker.sqlite3").string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(".corrupt-")) << text.toStdString();
    close_all(visible_store_notices());
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible_store_notices().empty());

    // Once the root is gone nothing is shown; the notice waits for the next boxes.
    root.reset();
    recover(garbage_store(dir / "late.sqlite3"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible_store_notices().empty());
    std::vector<fs::path> later;
    set_store_notice_presenter([&](const SetAsideStore& notice) { later.push_back(notice.store); });
    EXPECT_EQ(later, std::vector<fs::path>{dir / "late.sqlite3"});
    set_store_notice_presenter({});
}

/// The box of a notice is owned by `window`, raised above it and the modal window of the moment.
void expect_owned_and_raised(QMessageBox* box, QWidget* window, const zedo::testing::StackingOrder& order)
{
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), window);
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    EXPECT_TRUE(order.above(box, window));
}

// The selector gives way to a modal progress window, then to a home that it owns, as when a subject opens: a box
// shown over the selector, and a notice that arrives while only the progress window is up, both come up over the
// home. A window that hides and is deleted does not take its box with it.
TEST(StoreNoticeBoxes, ABoxFollowsTheWindowTheStudentSees)
{
    const zedo::testing::TempDir dir;
    const zedo::testing::StackingOrder order;
    auto root = std::make_unique<QWidget>();
    root->show();
    new StoreNoticeBoxes(root.get());
    recover(garbage_store(dir / "notes.sqlite3"));
    ASSERT_TRUE(wait_until([] { return visible_store_notices().size() == 1u; }));
    QPointer<QMessageBox> first = visible_store_notices().front();
    expect_owned_and_raised(first, root.get(), order);

    root->hide();
    auto* progress = new QDialog(root.get());
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    recover(garbage_store(dir / "state.sqlite3"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible_store_notices().empty()) << "a box over no window the student sees";
    progress->hide();
    progress->deleteLater();
    auto* home = new QWidget(root.get(), Qt::Window);
    home->show();
    ASSERT_TRUE(wait_until([] { return visible_store_notices().size() == 2u; }));
    ASSERT_FALSE(first.isNull());
    for (QMessageBox* box : visible_store_notices())
        EXPECT_EQ(box->parentWidget(), home);
    expect_owned_and_raised(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), home, order);
    EXPECT_TRUE(order.above(first, home));

    // The home's page takes its place and the home is deleted: the boxes move to the page.
    auto* page = new QWidget(root.get(), Qt::Window);
    page->show();
    home->hide();
    home->deleteLater();
    ASSERT_TRUE(wait_until([&] {
        return visible_store_notices().size() == 2u && visible_store_notices().front()->parentWidget() == page;
    }));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), page);
    EXPECT_TRUE(order.above(first, page));
    // The page raises itself again, as the exam windows do: the boxes come back above it.
    page->raise();
    EXPECT_TRUE(wait_until([&] { return order.above(first, page); }));
    close_all(visible_store_notices());
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible_store_notices().empty());

    // An answered box does not come back when the windows change again.
    page->hide();
    root->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible_store_notices().empty());
}

} // namespace
} // namespace zedo::services
