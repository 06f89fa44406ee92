/*
 * Puts up the windows a candidate meets while handing in the Python paper and ends them on time.
 * PythonSubmissionView receives the hand-in steps: it works out the missing program rows from the
 * attempt and candidate root, asks through a dialog built for that one call, and passes scoring
 * progress to its base class. Both dialogs own a DeadlineWatch, which polls the exam clock and
 * finishes them with true when time is up, so an unanswered question cannot hold up the hand-in.
 * The reminder at the end stands apart: it returns at once and closes itself from its own timer.
 */
#include "mock_exam/python/ui/hand_in_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/hand_in.h"
#include "mock_exam/python/submission.h"
#include "mock_exam/python/ui/choice_progress.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/record_access.h"
#include "mock_exam/ui/exam_paint.h"
#include "platform/desktop.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Used for the dialog's width and its centring. The button columns in on_click are fixed x values
// and do not follow it, so a new width means new click ranges too.
constexpr int CARD_WIDTH = 754;

// An empty clock function means the wall clock. Deadlines and redraw times both go through here,
// so a supplied exam clock governs them alike.
double clock_or_wall(const std::function<double()>& now)
{
    return now ? now() : wall_clock_seconds();
}

} // namespace

// ---- the deadline watch ----

DeadlineWatch::DeadlineWatch(QObject* owner, double deadline, std::function<double()> now,
                             std::function<void()> reached, std::function<void()> between)
    : QObject(owner), m_deadline(deadline), m_now(std::move(now)), m_reached(std::move(reached)),
      m_between(std::move(between))
{
    // Single shot, because check() picks a new delay each time and re-arms the timer itself.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DeadlineWatch::check);
    // A deadline of zero or less means no time limit, and the watch stays idle. The first check
    // waits for the event loop, so a deadline already past does not call m_reached while the owner
    // is still being constructed.
    if (m_deadline > 0)
        QTimer::singleShot(0, this, &DeadlineWatch::check);
}

void DeadlineWatch::check()
{
    const double left_ms = (m_deadline - clock_or_wall(m_now)) * 1000;
    if (left_ms <= 0) {
        // Returning without re-arming the timer makes this the last check, so m_reached runs once.
        m_reached();
        return;
    }
    if (m_between)
        m_between();
    // With 30 s left the next check comes in 200 ms, with 50 ms left in 50 ms. The lower bound of
    // 1 keeps a remainder such as 0.4 ms from being cut to a zero delay.
    m_timer.start(static_cast<int>(std::min(200.0, std::max(1.0, left_ms))));
}

// ---- the missing-programs review ----

PythonMissingFilesDialog::PythonMissingFilesDialog(QWidget* parent, const Value& attempt, const Value& rows,
                                                   std::function<void()> open_folder,
                                                   const std::optional<fs::path>& content_root,
                                                   std::function<double()> now)
    : MissingFilesDialog(parent, attempt, rows, std::move(open_folder), content_root)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The watch is a child of the dialog and goes with it, so the captured this stays valid for as
    // long as the timer can fire.
    new DeadlineWatch(this, python_attempt_deadline(attempt), std::move(now), [this] { finish(true); });
}

// ---- the answer-progress confirmation ----

PythonFinalSubmissionDialog::PythonFinalSubmissionDialog(QWidget* parent, const Value& attempt,
                                                         const ExamRepository& repository,
                                                         std::optional<fs::path> candidate_root,
                                                         std::function<double()> now,
                                                         const std::optional<fs::path>& content_root)
    : ExamCanvasDialog(parent, QStringLiteral("作答进度"), CARD_WIDTH, 528, 0), m_attempt(attempt),
      m_repository(repository), m_candidate_root(std::move(candidate_root)), m_now(now)
{
    // A titled window like the other cards, not the canvas dialogs' own frame.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    // The progress card takes the place of the base class's canvas.
    m_canvas->hide();
    const Value paper = records::map_or_empty(attempt.get("paper"));
    const Value* questions = paper.get("questions");
    // A paper without a question list counts as 0 questions.
    const auto count = questions && questions->is_sequence() ? static_cast<std::int64_t>(questions->items().size()) : 0;
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    m_card = new PythonProgressCard(this, paper, python_card_icons(content_root), count, area.height());
    m_card->on_confirm = [this] { finish(true); };
    m_card->on_cancel = [this] { finish(false); };
    // The card's own height replaces the 528 given to the base class. It must be set before the
    // move below, which reads height().
    setFixedSize(CARD_WIDTH, m_card->full_height());
    // On a 1920 pixel wide screen the left edge is (1920 - 754) / 2 = 583 from the screen's own
    // left. A card too tall for the screen still starts 40 pixels below its top.
    move(area.x() + std::max(0, (area.width() - CARD_WIDTH) / 2),
         area.y() + std::max(40, (area.height() - height() - 31) / 2));
    refresh();
    // The parameter can be moved from here because m_now already holds a copy, which the redraw
    // check uses. The watch ticks about five times a second, and the one-second test keeps most
    // ticks from re-reading the files.
    new DeadlineWatch(
        this, python_attempt_deadline(attempt), std::move(now), [this] { finish(true); },
        [this] {
            // Files saved meanwhile in the program folders show up.
            if (clock_or_wall(m_now) - m_drawn_at >= 1.0)
                refresh();
        });
}

int PythonFinalSubmissionDialog::card_height() const
{
    return m_card->full_height();
}

void PythonFinalSubmissionDialog::refresh()
{
    const std::string id = mock_exam::member_text(m_attempt, "id");
    // The view is rebuilt from stored answers, marks and files each time, not patched. It must
    // carry the four counts read below, since they are dereferenced directly.
    m_view = build_python_final_submission_view(m_attempt, m_repository.load_answers(id), m_repository.load_marks(id),
                                                m_candidate_root);
    m_card->show_summary(m_view.get("total")->as_int64(), m_view.get("answered")->as_int64(),
                         m_view.get("unanswered")->as_int64(), m_view.get("marked")->as_int64());
    m_card->show_view_items(m_view);
    m_card->warning()->setText(QString::fromStdString(mock_exam::member_text(m_view, "confirm_text")));
    // Stamped after drawing, so the one-second pause runs from the end of a refresh, however long
    // it took.
    m_drawn_at = clock_or_wall(m_now);
}

// With the card's bottom at 600, only y from 640 to 680 counts. There x 233 to 353 confirms, 392
// to 512 cancels, and the gap between does nothing. Going through click() keeps one path for both
// kinds of press.
void PythonFinalSubmissionDialog::on_click(double x, double y)
{
    const int bottom = m_card->bottom();
    if (y < bottom + 40 || y > bottom + 80)
        return;
    if (x >= 233 && x <= 353)
        m_card->confirm_button()->click();
    else if (x >= 392 && x <= 512)
        m_card->cancel_button()->click();
}

void PythonFinalSubmissionDialog::keyPressEvent(QKeyEvent* event)
{
    // Return presses the focused "确认" or "取消".
    if (!press_focused_on_return(this, event))
        ExamCanvasDialog::keyPressEvent(event);
}

// ---- the view ----

PythonSubmissionView::PythonSubmissionView(QWidget* parent, FinishCallback on_finish, const ExamRepository& repository,
                                           std::optional<fs::path> candidate_root,
                                           std::optional<fs::path> content_root, std::function<double()> now)
    : ReferenceSubmissionView(parent, std::move(on_finish), &repository, {}, content_root), m_parent(parent),
      m_repository(repository), m_candidate_root(std::move(candidate_root)), m_content_root(std::move(content_root)),
      m_now(std::move(now))
{
}

// Rows without an exam id are left out, so this list can be empty while has_missing_files still
// answers true.
std::optional<std::vector<std::string>> PythonSubmissionView::missing_exam_ids(const Value& attempt)
{
    std::vector<std::string> ids;
    for (const MissingFileRow& row : python_missing_operation_rows(attempt, m_candidate_root))
        if (!row.exam_id.empty())
            ids.push_back(row.exam_id);
    return ids;
}

std::optional<bool> PythonSubmissionView::has_missing_files(const Value& attempt)
{
    return !python_missing_operation_rows(attempt, m_candidate_root).empty();
}

bool PythonSubmissionView::show_missing_files(const std::string&, const Value& attempt)
{
    // The rows are worked out afresh here. If the files have turned up since an earlier check, the
    // answer is true and no dialog appears.
    const std::vector<MissingFileRow> rows = python_missing_operation_rows(attempt, m_candidate_root);
    if (rows.empty())
        return true;
    Value given = Value::list();
    for (const MissingFileRow& row : rows)
        given.append(Value::list({row.number, row.filename}));
    const fs::path folder = python_candidate_folder(attempt, m_candidate_root);
    // Declared before the dialog because the folder callback is handed to the dialog's constructor
    // and needs a parent for its error box. It is filled in once the dialog exists, and outlives
    // it.
    QPointer<QWidget> over;
    PythonMissingFilesDialog dialog(
        m_parent, attempt, given,
        [folder, &over] {
            // The error code form does not throw. If the folder does not exist, the button does
            // nothing.
            std::error_code error;
            if (fs::is_directory(folder, error)) {
                try {
                    platform::shell_open(folder);
                } catch (const std::exception& failure) {
                    // Said over the review, which goes on.
                    QMessageBox::critical(over, "模拟考试",
                                          QString::fromStdString(candidate_folder_failure_text(failure.what(), folder)));
                }
            }
        },
        m_content_root, m_now);
    over = &dialog;
    // Must come before ask(), which returns only with the answer.
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

bool PythonSubmissionView::show_final_confirm(const Value& attempt, bool)
{
    PythonFinalSubmissionDialog dialog(m_parent, attempt, m_repository, m_candidate_root, m_now, m_content_root);
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

void PythonSubmissionView::show_scoring(const Value& attempt, bool automatic)
{
    const Value* questions = records::map_or_empty(attempt.get("paper")).get("questions");
    m_question_count = questions && questions->is_sequence() ? static_cast<std::int64_t>(questions->items().size()) : 0;
    ReferenceSubmissionView::show_scoring(attempt, automatic);
}

// With 5 questions, 1 to 5 pass and 0 or 6 are dropped. Until show_scoring has set the count it is
// 0, so no number passes.
void PythonSubmissionView::update_scoring(std::int64_t number)
{
    if (number >= 1 && number <= m_question_count)
        ReferenceSubmissionView::update_scoring(number);
}

// ---- the five-minute reminder ----

QDialog* show_python_time_notice(QWidget* parent, std::function<bool()> finished)
{
    // The notice deletes itself on closing, so a caller that keeps the returned pointer needs a
    // QPointer.
    auto* notice = new QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowTitle(QStringLiteral("考试时间提醒"));
    notice->setFixedSize(423, 171);
    notice->setStyleSheet(QStringLiteral("QDialog { background: #FFFFFF; }"));
    auto* text = new QLabel(QStringLiteral("考试时间仅剩5分钟，请抓紧时间作答。"), notice);
    text->setGeometry(28, 26, 367, 62);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* band = new QWidget(notice);
    band->setGeometry(0, 110, 423, 61);
    band->setStyleSheet(QString::fromStdString("background: " + exam_colour("panel_gray") + ";"));
    auto* ok = new QPushButton(QStringLiteral("确定"), notice);
    ok->setGeometry(314, 128, 87, 28);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, notice, &QDialog::accept);
    // Centred on the parent's frame: a 1000 by 700 parent at (100, 100) puts the notice at (388,
    // 364).
    if (parent) {
        const QRect area = parent->frameGeometry();
        notice->move(area.x() + (area.width() - 423) / 2, area.y() + (area.height() - 171) / 2);
    }
    // Like the help window: closed once the exam is over or its parent went, the grab given back after.
    auto* watch = new QTimer(notice);
    QObject::connect(watch, &QTimer::timeout, notice, [notice, finished, watched = QPointer<QWidget>(parent)] {
        if (help_parent_finished(watched, nullptr, finished))
            notice->close();
    });
    watch->start(250);
    // Read before the notice is shown, since afterwards the active modal widget would be the
    // notice itself. The QPointer covers that window being destroyed in the meantime.
    const QPointer<QWidget> previous_grab = QApplication::activeModalWidget();
    QObject::connect(notice, &QDialog::finished, notice, [previous_grab] {
        if (previous_grab) {
            previous_grab->raise();
            previous_grab->activateWindow();
        }
    });
    // Set before show(), because Qt does not apply a modality change to a window already visible.
    notice->setWindowModality(Qt::ApplicationModal);
    notice->show();
    notice->raise();
    ok->setFocus();
    return notice;
}

} // namespace zedo::mock_exam
