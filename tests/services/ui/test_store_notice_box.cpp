// The message boxes about set-aside stores on a real event loop: a store found unusable on another thread is
// told once, over the window, naming its file; notices found before the boxes exist are told when they come;
// nothing is told once the root is gone.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <thread>

#include "services/store_recovery.h"
#include "services/ui/store_notice_ui.h"
#include "support/damaged_store.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;

std::vector<QMessageBox*> notice_boxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->objectName() == "store_set_aside_notice" && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

void close_all(const std::vector<QMessageBox*>& boxes)
{
    for (QMessageBox* box : boxes) {
        QPointer<QMessageBox> gone(box);
        box->accept();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 10000);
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
    QTRY_COMPARE_WITH_TIMEOUT(notice_boxes().size(), 1u, 10000);
    EXPECT_TRUE(notice_boxes().front()->text().contains(QString::fromStdString((dir / "early.sqlite3").string())));
    EXPECT_EQ(notice_boxes().front()->windowTitle(), "提示");
    close_all(notice_boxes());

    // Found on a worker thread: shown on the window thread, once, and the fresh store raises nothing more.
    std::thread worker([&] {
        recover(garbage_store(dir / "worker.sqlite3"));
        recover(dir / "worker.sqlite3");
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(notice_boxes().size(), 1u, 10000);
    const QString text = notice_boxes().front()->text();
    EXPECT_TRUE(text.contains(QString::fromStdString((dir / "worker.sqlite3").string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(".corrupt-")) << text.toStdString();
    close_all(notice_boxes());
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice_boxes().empty());

    // Once the root is gone nothing is shown; the notice waits for the next boxes.
    root.reset();
    recover(garbage_store(dir / "late.sqlite3"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice_boxes().empty());
    std::vector<fs::path> later;
    set_store_notice_presenter([&](const SetAsideStore& notice) { later.push_back(notice.store); });
    EXPECT_EQ(later, std::vector<fs::path>{dir / "late.sqlite3"});
    set_store_notice_presenter({});
}

} // namespace
} // namespace zedo::services
