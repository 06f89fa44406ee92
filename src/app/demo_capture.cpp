#include "app/demo_capture.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>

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

void fail_demo_run(const std::string& step, const std::string& reason)
{
    std::fprintf(stderr, "demo: %s failed: %s\n", step.c_str(), reason.c_str());
    QCoreApplication::exit(1);
}

std::function<void()> demo_step(std::string name, std::function<void()> step)
{
    return [name = std::move(name), step = std::move(step)] {
        try {
            step();
        } catch (const std::exception& error) {
            fail_demo_run(name, error.what());
        }
    };
}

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
            const QString name =
                index == 0 ? QStringLiteral("screenshot.png") : QStringLiteral("screenshot-%1.png").arg(index);
            widget->grab().save(QDir(folder).filePath(name));
            ++index;
        }
        end_demo_run(quit);
    });
}

} // namespace zedo::app

#include <cstdio>
#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include "app/office_pages_start.h"
#include "mock_exam/python/ui/choice_progress.h"
#include "mock_exam/python/ui/exam.h"
#include "mock_exam/ui/answer_sheet.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/finish_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "mock_exam/ui/result_dialog.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "network/ui/category_rail.h"
#include "network/ui/fill_blank_question_page.h"
#include "pages/office/ui/operation_page.h"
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

/// Shows the tooltip of a subject's label, as resting the pointer on a cut name does, and saves the selector with the
/// tooltip drawn where it shows.
void save_selector_tooltip(shell::SubjectSelectorApp& selector, const std::string& code, const QString& folder,
                           const QString& file)
{
    QLabel* label = selector.subject_label(code);
    if (label == nullptr || label->toolTip().isEmpty())
        return;
    QToolTip::showText(label->mapToGlobal(label->rect().center()), label->toolTip(), label);
    QApplication::processEvents();
    QPixmap shot = selector.grab();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits("QTipLabel")) {
            QPainter painter(&shot);
            painter.drawPixmap(selector.mapFromGlobal(window->pos()), window->grab());
        }
    }
    QToolTip::hideText();
    QDir().mkpath(folder);
    if (!shot.save(QDir(folder).filePath(file)))
        std::fprintf(stderr, "demo: could not save %s\n", qPrintable(file));
}

/// Saves an exam's status strip (when there is one) with its controller centred below it, on the exam's blue.
void save_strip_and_controller(QWidget* strip, QWidget* controller, const QString& folder, const QString& file)
{
    const QPixmap top = strip != nullptr ? strip->grab() : QPixmap();
    const QPixmap body = controller->grab();
    QPixmap shot(std::max(top.width(), body.width()), top.height() + body.height() + 16);
    shot.fill(QColor(0x2A, 0x45, 0x63));
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, top);
    painter.drawPixmap((shot.width() - body.width()) / 2, top.height() + 8, body);
    painter.end();
    QDir().mkpath(folder);
    if (!shot.save(QDir(folder).filePath(file)))
        std::fprintf(stderr, "demo: could not save %s\n", qPrintable(file));
}

/// Opens the operation section of a running Python exam at question 41 and saves its controller together with
/// the status strip above it, then the answer card of the strip's progress slot, then the comprehensive
/// question maximised as "mock-python-operation.png".
void capture_demo_python_exam(mock_exam::PythonMockExam* exam, const QString& folder, const QString& file,
                              const std::function<void()>& finish)
{
    auto* poll = new QTimer(exam);
    auto rounds = std::make_shared<int>(0);
    QObject::connect(
        poll, &QTimer::timeout, exam, demo_step("the Python exam", [exam, poll, rounds, folder, file, finish] {
            if (exam->control().mode() != "control" && ++*rounds < 200)
                return;
            poll->deleteLater();
            exam->control().click_controller(100, 20);
            QTimer::singleShot(
                600, exam, demo_step("the Python exam's operation section", [exam, folder, file, finish] {
                    mock_exam::PythonOperationExamPage* page = exam->operation_page();
                    if (page == nullptr || page->window() == nullptr) {
                        std::fprintf(stderr, "demo: the operation section did not open\n");
                        finish();
                        return;
                    }
                    save_strip_and_controller(page->top_window(), page->window(), folder, file);
                    // The strip's progress slot: the read-only answer card of the operation section.
                    page->click_strip(1650, 20);
                    QPointer<mock_exam::PythonExamProgressDialog> card = exam->progress_card();
                    if (!card) {
                        std::fprintf(stderr, "demo: the answer card did not open\n");
                        finish();
                        return;
                    }
                    QTimer::singleShot(
                        300, exam, demo_step("the Python exam's answer card", [exam, card, folder, finish] {
                            if (card) {
                                save_grab(card, folder, QStringLiteral("mock-python-progress.png"));
                                card->cancel();
                            }
                            mock_exam::PythonOperationExamPage* operation = exam->operation_page();
                            if (operation == nullptr || operation->window() == nullptr) {
                                finish();
                                return;
                            }
                            // Then the comprehensive question with its picture, maximised to the work area: the
                            // controller's picture re-composed for the larger window and the question scrolled in its
                            // view.
                            operation->click_controller(350, 20);
                            operation->click_controller(695, 20);
                            QTimer::singleShot(
                                300, exam,
                                demo_step("the Python exam's comprehensive question", [exam, folder, finish] {
                                    mock_exam::PythonOperationExamPage* shown = exam->operation_page();
                                    if (shown != nullptr && shown->window() != nullptr)
                                        save_strip_and_controller(shown->top_window(), shown->window(), folder,
                                                                  QStringLiteral("mock-python-operation.png"));
                                    finish();
                                }));
                        }));
                }));
        }));
    poll->start(50);
}

template <class Window> Window* visible_window()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

/// Takes the Python mock exam from the home of subject 66 (随机选题): saves the admission screen as
/// "mock-python-admission.png", confirms the number, reads the briefing, starts, and captures the exam.
void open_demo_mock_exam(shell::SubjectHomeShell& home, const QString& folder, const QString& file,
                         const std::function<void()>& finish)
{
    home._handle_feature_action("随机选题", "模拟考试");
    auto* poll = new QTimer(&home);
    QObject::connect(poll, &QTimer::timeout, &home,
                     demo_step("the Python exam's admission", [&home, poll, folder, file, finish] {
                         auto* entry = visible_window<mock_exam::MockExamFullscreenImagePage>();
                         if (entry == nullptr || entry->mode() != "login")
                             return;
                         poll->stop();
                         poll->deleteLater();
                         entry->admission_field()->setText(QStringLiteral("2024000111"));
                         QApplication::processEvents();
                         save_grab(entry, folder, QStringLiteral("mock-python-admission.png"));
                         entry->click_picture(1900, 1200);
                         mock_exam::MockExamPreparationPage* preparation = entry->preparation_page();
                         if (preparation != nullptr) {
                             preparation->click_design(1050, 720); // the number is right
                             preparation->click_design(840, 740);  // the rules were read
                             preparation->click_design(950, 740);  // start
                         }
                         auto* exam = home.findChild<mock_exam::PythonMockExam*>();
                         if (exam == nullptr) {
                             std::fprintf(stderr, "demo: the mock exam did not start\n");
                             finish();
                             return;
                         }
                         capture_demo_python_exam(exam, folder, file, finish);
                     }));
    poll->start(50);
}

/// Answers the questions of the office exam as they open: yes to every question box, consent and go on in the
/// missing-files dialog, confirm in the answer card.
void answer_exam_dialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes != nullptr ? yes : box->buttons().value(0))->click();
        } else if (auto* missing = qobject_cast<mock_exam::MissingFilesDialog*>(window)) {
            if (!missing->consent())
                missing->click(300, 575);
            missing->click(100, 620);
        } else if (auto* confirm = qobject_cast<mock_exam::FinalSubmissionDialog*>(window)) {
            confirm->click(300, 630);
        }
    }
}

/// Opens the detail window of the result's question `number` and saves it as `file` a moment later; false when the
/// result shows no such question.
bool save_result_detail(mock_exam::WpsScoreResultWindow* result, std::int64_t number, const QString& folder,
                        const QString& file, const std::function<void()>& finish)
{
    for (const base::Value& section : result->view().get("sections")->items())
        for (const base::Value& item : section.get("items")->items())
            if (const base::Value* shown = item.get("number"); shown && shown->is_number() && shown->small_int() == number) {
                result->open_detail(section, item);
                QTimer::singleShot(300, result, [result, folder, file, finish] {
                    if (QWidget* detail = result->detail_window())
                        save_grab(detail, folder, file);
                    finish();
                });
                return true;
            }
    return false;
}

/// Takes an office mock exam from the home of subject 14 or 15 (随机选题) and saves mock-admission.png (the
/// admission screen), mock-briefing.png (the briefing before its box is ticked), mock-control.png (the controller
/// over the status strip), mock-choice.png (the choice section with an answer), mock-choice-hand-in.png (the
/// choice section's hand-in sheet), mock-result.png (the result window after the hand-in) and
/// mock-result-detail.png (the detail of the word-processing question 23). Each step waits for the window it
/// needs; the run's own time limit ends a step that never comes.
void take_demo_office_exam(shell::SubjectHomeShell& home, const QString& folder, const std::function<void()>& finish)
{
    home._handle_feature_action("随机选题", "模拟考试");
    auto* poll = new QTimer(&home);
    auto step = std::make_shared<int>(0);
    auto control = std::make_shared<QPointer<mock_exam::MockExamControlPage>>();
    QObject::connect(
        poll, &QTimer::timeout, &home, demo_step("the office exam", [poll, step, control, folder, finish] {
            answer_exam_dialogs();
            auto* entry = visible_window<mock_exam::MockExamFullscreenImagePage>();
            if (*step == 0 && entry != nullptr && entry->mode() == "login") {
                entry->admission_field()->setText(QStringLiteral("2024000111"));
                QApplication::processEvents();
                save_grab(entry, folder, QStringLiteral("mock-admission.png"));
                entry->click_picture(1900, 1200);
                if (mock_exam::MockExamPreparationPage* preparation = entry->preparation_page()) {
                    preparation->click_design(1050, 720); // the number is right
                    save_grab(preparation, folder, QStringLiteral("mock-briefing.png"));
                    preparation->click_design(840, 740);  // the rules were read
                    preparation->click_design(950, 740);  // start
                    *control = preparation->control_page();
                }
                *step = 1;
            } else if (*step == 1 && *control && (*control)->mode() == "control") {
                save_strip_and_controller((*control)->strip_window(), (*control)->controller_window(), folder,
                                          QStringLiteral("mock-control.png"));
                *step = 2;
                // The actions that ask run outside this handler, so its next rounds can answer them.
                QTimer::singleShot(0, control->data(), demo_step("the office exam's choice section", [control] {
                                       (*control)->request_choice();
                                   }));
            } else if (*step == 2 && *control && (*control)->choice_page() != nullptr) {
                mock_exam::ChoiceExamPage* choice = (*control)->choice_page();
                choice->session().choose("A");
                choice->redraw();
                QApplication::processEvents();
                save_grab(choice, folder, QStringLiteral("mock-choice.png"));
                *step = 3;
                QTimer::singleShot(0, choice, demo_step("the office exam's choice section", [choice] {
                                       choice->click_design(1850, 20); // 交卷: the sheet
                                   }));
            } else if (*step == 3 && *control && (*control)->choice_page() != nullptr &&
                       (*control)->choice_page()->answer_sheet() != nullptr) {
                mock_exam::ChoiceAnswerSheet* sheet = (*control)->choice_page()->answer_sheet();
                save_grab(sheet, folder, QStringLiteral("mock-choice-hand-in.png"));
                *step = 4;
                QTimer::singleShot(0, sheet, demo_step("the office exam's choice hand-in", [sheet] {
                                       sheet->click_body(300, sheet->body()->height() - 30); // 确认
                                   }));
            } else if (*step == 4 && *control && (*control)->mode() == "control") {
                *step = 5;
                QTimer::singleShot(0, control->data(), demo_step("the office exam's hand-in", [control] {
                                       (*control)->click_strip(1850);
                                   })); // hand in
            } else if (*step == 5) {
                if (auto* page = visible_window<mock_exam::ExamFinishPage>())
                    QTimer::singleShot(0, page,
                                       demo_step("the office exam's finish page", [page] { page->exit_system(); }));
                if (auto* result = visible_window<mock_exam::WpsScoreResultWindow>()) {
                    poll->stop();
                    poll->deleteLater();
                    QTimer::singleShot(300, result, demo_step("the office exam's result", [result, folder, finish] {
                                           save_grab(result, folder, QStringLiteral("mock-result.png"));
                                           if (!save_result_detail(result, 23, folder,
                                                                   QStringLiteral("mock-result-detail.png"), finish))
                                               finish();
                                       }));
                }
            }
        }));
    poll->start(100);
}

/// Opens the home's feature button `page` (in the group "全真题库" or ZEDO_DEMO_GROUP) and saves the page window that
/// it opens.
void open_demo_page(shell::SubjectHomeShell& home, const QString& page, const QString& folder, const QString& file,
                    const std::function<void()>& finish)
{
    // ZEDO_DEMO_GROUP names another group, such as "章节练习" for a chapter page.
    home._handle_feature_action(page.toStdString(),
                                qEnvironmentVariable("ZEDO_DEMO_GROUP", QStringLiteral("全真题库")).toStdString());
    // A network page can first move to the category ZEDO_DEMO_CATEGORY and its question ZEDO_DEMO_QUESTION.
    const QString category = qEnvironmentVariable("ZEDO_DEMO_CATEGORY");
    if (!category.isEmpty()) {
        for (auto* network_page : home.findChildren<network::FillBlankQuestionPage*>()) {
            const auto& points = network_page->practice().knowledge_points;
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (points[i].name == category.toStdString())
                    network_page->_select_category(static_cast<int>(i));
            }
            network_page->category_rail()->set_selected(network_page->practice().category_index);
            network_page->_load_question(std::max(1, qEnvironmentVariableIntValue("ZEDO_DEMO_QUESTION")) - 1);
        }
    }
    // An office page can show another question than the first (ZEDO_DEMO_QUESTION without a category).
    const int question = qEnvironmentVariableIntValue("ZEDO_DEMO_QUESTION");
    if (category.isEmpty() && question > 0) {
        for (auto* office_page : home.findChildren<pages::WpsOfficeOperationQuestionPage*>())
            office_page->_load_question(static_cast<std::size_t>(question - 1));
    }
    QTimer::singleShot(
        600, &home, demo_step("the page", [&home, folder, file, finish] {
            // Loading moves a network page's view to its first blank; the figure above it is what the picture shows.
            for (auto* network_page : home.findChildren<network::FillBlankQuestionPage*>()) {
                if (!qEnvironmentVariable("ZEDO_DEMO_CATEGORY").isEmpty())
                    network_page->network_scroll()->verticalScrollBar()->setValue(0);
            }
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
            const DemoScore score =
                shown != nullptr && !score_file.isEmpty() ? score_office_page_for_demo(shown) : DemoScore{};
            if (!score.failure.empty()) {
                fail_demo_run("scoring for " + score_file.toStdString(), score.failure);
                return;
            }
            if (score.report == nullptr) {
                finish();
                return;
            }
            QTimer::singleShot(600, score.report,
                               demo_step("the score report", [report = score.report, folder, score_file, finish] {
                                   save_grab(report, folder, score_file);
                                   finish();
                               }));
        }));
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
    auto finish = [quit] { end_demo_run(quit); };
    QObject::connect(&selector, &shell::SubjectSelectorApp::home_opened, &selector,
                     [&selector, folder, finish, page, page_file](const QString& code) {
                         QTimer::singleShot(600, &selector,
                                            demo_step("the home", [&selector, folder, finish, code, page, page_file] {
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
                                                else if (page == QStringLiteral("mock-office"))
                                                    take_demo_office_exam(*found->second, folder, finish);
                                                else
                                                    open_demo_page(*found->second, page, folder, page_file, finish);
                                            }));
                     });
    QObject::connect(&selector, &shell::SubjectSelectorApp::opening_failed, &selector,
                     [](const QString& code, const QString& reason) {
                         std::fprintf(stderr, "demo: subject %s did not open: %s\n", qPrintable(code),
                                      qPrintable(reason));
                     });
    QTimer::singleShot(300, &selector, demo_step("the selector", [&selector, folder, subject, finish] {
                           save_grab(&selector, folder, QStringLiteral("selector.png"));
                           save_selector_tooltip(selector, "14", folder, QStringLiteral("selector-tooltip.png"));
                           if (subject.empty()) {
                               finish();
                               return;
                           }
                           selector.select_subject(subject);
                       }));
    QTimer::singleShot(30000, &app, finish);
}

} // namespace zedo::app
