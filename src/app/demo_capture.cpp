#include "app/demo_capture.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zedo::app {

namespace {

// Ends the run when asked to. exit() rather than quit(): Qt 6 first asks every window to close on quit(), and a
// window that ignores its close (a subject home returns to the selector instead) would keep the run going.
void end_demo_run(bool quit)
{
    if (quit) {
        QCoreApplication::exit(0);
    }
}

} // namespace

void schedule_demo_capture(QApplication& app)
{
    const QString folder = qEnvironmentVariable("ZEDO_DEMO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    const bool quit = qEnvironmentVariable("ZEDO_DEMO_QUIT") == QStringLiteral("1");
    QTimer::singleShot(300, &app, [folder, quit]() {
        QDir().mkpath(folder);
        int index = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            const QString name = index == 0 ? QStringLiteral("screenshot.png")
                                            : QStringLiteral("screenshot-%1.png").arg(index);
            widget->grab().save(QDir(folder).filePath(name));
            ++index;
        }
        end_demo_run(quit);
    });
}

} // namespace zedo::app

#include <cstdio>
#include <functional>

#include "app/office_pages_start.h"
#include "app/python_mock_exam_start.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app {

namespace {

void save_grab(QWidget* widget, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    if (!widget->grab().save(QDir(folder).filePath(name))) {
        std::fprintf(stderr, "demo: could not save %s\n", qPrintable(name));
    }
}

/// Starts a Python mock exam over the home, opens its operation section at question 41 and saves its controller
/// together with the status strip above it.
void open_demo_mock_exam(shell::SubjectHomeShell& home, const QString& folder, const QString& file,
                         const std::function<void()>& finish)
{
    mock_exam::PythonMockExam* exam = nullptr;
    try {
        exam = start_python_mock_exam_from_home(home);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: the mock exam did not start: %s\n", error.what());
        finish();
        return;
    }
    auto* poll = new QTimer(&home);
    auto rounds = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &home, [exam, poll, rounds, folder, file, finish] {
        if (exam->control().mode() != "control" && ++*rounds < 200)
            return;
        poll->deleteLater();
        exam->control().click_controller(100, 20);
        QTimer::singleShot(600, exam, [exam, folder, file, finish] {
            mock_exam::PythonOperationExamPage* page = exam->operation_page();
            if (page == nullptr || page->window() == nullptr) {
                std::fprintf(stderr, "demo: the operation section did not open\n");
                finish();
                return;
            }
            const QPixmap strip = page->top_window()->grab();
            const QPixmap controller = page->window()->grab();
            QPixmap shot(std::max(controller.width(), strip.width()), strip.height() + controller.height() + 16);
            shot.fill(QColor(0x2A, 0x45, 0x63));
            QPainter painter(&shot);
            painter.drawPixmap(0, 0, strip);
            painter.drawPixmap((shot.width() - controller.width()) / 2, strip.height() + 8, controller);
            painter.end();
            QDir().mkpath(folder);
            if (!shot.save(QDir(folder).filePath(file)))
                std::fprintf(stderr, "demo: could not save %s\n", qPrintable(file));
            finish();
        });
    });
    poll->start(50);
}

/// Opens the home's feature button `page` (in the group "全真题库" or ZEDO_DEMO_GROUP) and saves the page window that it opens.
void open_demo_page(shell::SubjectHomeShell& home, const QString& page, const QString& folder, const QString& file,
                    const std::function<void()>& finish)
{
    // ZEDO_DEMO_GROUP names another group, such as "章节练习" for a chapter page.
    home._handle_feature_action(page.toStdString(),
                                qEnvironmentVariable("ZEDO_DEMO_GROUP", QStringLiteral("全真题库")).toStdString());
    QTimer::singleShot(600, &home, [&home, folder, file, finish] {
        QWidget* shown = nullptr;
        for (QWidget* window : home.findChildren<QWidget*>()) {
            if (window->isWindow() && window->isVisible()) {
                shown = window;
                save_grab(window, folder, file);
                break;
            }
        }
        // An office page can also show the report of its full-score answer (ZEDO_DEMO_SCORE_FILE).
        const QString score_file = qEnvironmentVariable("ZEDO_DEMO_SCORE_FILE");
        QWidget* report = shown != nullptr && !score_file.isEmpty() ? score_office_page_for_demo(shown) : nullptr;
        if (report == nullptr) {
            finish();
            return;
        }
        QTimer::singleShot(600, report, [report, folder, score_file, finish] {
            save_grab(report, folder, score_file);
            finish();
        });
    });
}

} // namespace

void schedule_demo_run(QApplication& app, shell::SubjectSelectorApp& selector)
{
    const QString folder = qEnvironmentVariable("ZEDO_DEMO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    const bool quit = qEnvironmentVariable("ZEDO_DEMO_QUIT") == QStringLiteral("1");
    const std::string subject = qEnvironmentVariable("ZEDO_DEMO_SUBJECT").toStdString();
    const QString page = qEnvironmentVariable("ZEDO_DEMO_PAGE");
    const QString page_file = qEnvironmentVariable("ZEDO_DEMO_PAGE_FILE", QStringLiteral("page.png"));
    auto finish = [quit] {
        end_demo_run(quit);
    };
    QObject::connect(&selector, &shell::SubjectSelectorApp::home_opened, &selector,
                     [&selector, folder, finish, page, page_file](const QString& code) {
                         QTimer::singleShot(600, &selector, [&selector, folder, finish, code, page, page_file] {
                             const auto& homes = selector.subject_homes();
                             const auto found = homes.find(code.toStdString());
                             if (found == homes.end() || found->second.isNull()) {
                                 finish();
                                 return;
                             }
                             if (page.isEmpty()) {
                                 save_grab(found->second, folder, QStringLiteral("home.png"));
                                 finish();
                                 return;
                             }
                             if (page == QStringLiteral("mock-python"))
                                 open_demo_mock_exam(*found->second, folder, page_file, finish);
                             else
                                 open_demo_page(*found->second, page, folder, page_file, finish);
                         });
                     });
    QObject::connect(&selector, &shell::SubjectSelectorApp::opening_failed, &selector,
                     [](const QString& code, const QString& reason) {
                         std::fprintf(stderr, "demo: subject %s did not open: %s\n", qPrintable(code),
                                      qPrintable(reason));
                     });
    QTimer::singleShot(300, &selector, [&selector, folder, subject, finish] {
        save_grab(&selector, folder, QStringLiteral("selector.png"));
        if (subject.empty()) {
            finish();
            return;
        }
        selector.select_subject(subject);
    });
    QTimer::singleShot(30000, &app, finish);
}

} // namespace zedo::app
