/*
 * Provides the windows of a Python exam's hand-in: the missing-programs review, the
 * answer-progress card, the view that opens both and returns their answers, and the five-minute
 * notice. Both dialogs carry a DeadlineWatch that ends them with finish(true) when time runs out,
 * so an open question does not hold up the hand-in. The card's refresh() loads answers and marks,
 * builds a view value and has draw() paint it; m_drawn_at spaces out the timed reloads. The
 * read-only card shares this path, but leaves out the buttons and closes when its callback reports
 * the end.
 */
#include "mock_exam/ui/python_hand_in_windows.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_hand_in.h"
#include "mock_exam/python_submission.h"
#include "mock_exam/record_access.h"
#include "mock_exam/ui/exam_paint.h"
#include "platform/desktop.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

constexpr int CARD_WIDTH = 754;

// Seconds from the given clock, or from the wall clock when the function is empty. Deadlines and
// redraw times are both measured with it.
double clock_or_wall(const std::function<double()>& now)
{
    return now ? now() : wall_clock_seconds();
}

void draw_card_circle(ui_kit::Canvas& canvas, double x, double y, std::int64_t number, bool answered, bool marked)
{
    ui_kit::ItemOptions circle;
    circle.fill = exam_colour(answered ? "answered" : "white");
    // The mark takes precedence in the outline while the fill shows the answer, so a question that
    // is both answered and marked shows both.
    circle.outline = exam_colour(marked ? "marked" : answered ? "answered" : "border_blue_gray");
    circle.width = 2;
    canvas.create_oval(x, y, x + 27, y + 27, circle);
    exam_text(canvas, x + 13.5, y + 13.5, std::to_string(number), answered ? "white" : "text", 9);
}

} // namespace

// ---- the deadline watch ----

DeadlineWatch::DeadlineWatch(QObject* owner, double deadline, std::function<double()> now,
                             std::function<void()> reached, std::function<void()> between)
    : QObject(owner), m_deadline(deadline), m_now(std::move(now)), m_reached(std::move(reached)),
      m_between(std::move(between))
{
    // Each check arms the next one itself, so checks cannot pile up behind a slow one.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DeadlineWatch::check);
    // A deadline of zero or less means no watch. The first check waits for the event loop, so even
    // an expired deadline is not acted on inside the owner's constructor.
    if (m_deadline > 0)
        QTimer::singleShot(0, this, &DeadlineWatch::check);
}

void DeadlineWatch::check()
{
    // Worked out anew from the clock each time, so late timer events do not add up.
    const double left_ms = (m_deadline - clock_or_wall(m_now)) * 1000;
    if (left_ms <= 0) {
        // The timer is not armed again afterwards, so this is called once.
        m_reached();
        return;
    }
    if (m_between)
        m_between();
    // With 5 s left the next check comes after 200 ms, with 120 ms left after 120 ms. The lower
    // bound of 1 keeps a fraction of a millisecond from becoming a zero delay.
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
    // The watch is a child of the dialog and goes with it, so the pointer need not be kept.
    new DeadlineWatch(this, python_attempt_deadline(attempt), std::move(now), [this] { finish(true); });
}

// ---- the answer-progress confirmation ----

PythonFinalSubmissionDialog::PythonFinalSubmissionDialog(QWidget* parent, const Value& attempt,
                                                         const ExamRepository& repository,
                                                         std::optional<fs::path> candidate_root,
                                                         std::function<double()> now)
    : ExamCanvasDialog(parent, QStringLiteral("作答进度"), CARD_WIDTH,
                       python_progress_groups(records::map_or_empty(attempt.get("paper"))).bottom + 96, 0),
      m_attempt(attempt), m_repository(repository), m_candidate_root(std::move(candidate_root)), m_now(now)
{
    // The height given above is the layout's bottom plus 96: the buttons end at bottom + 80, which
    // leaves 16 below them.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_canvas->set_background(exam_colour("panel_gray"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Centred, but no higher than 40 and not left of the screen. On a screen 1920 wide x is
        // (1920 - 754) / 2 = 583.
        move(std::max(0, (area.width() - CARD_WIDTH) / 2), std::max(40, (area.height() - height() - 31) / 2));
    }
    // Must precede the watch, whose second callback compares the clock with the m_drawn_at set
    // here.
    refresh();
    // m_now already has its own copy of the clock, so the argument can be moved. The watch checks
    // up to five times a second, and the card reloads only when a second has passed.
    new DeadlineWatch(
        this, python_attempt_deadline(attempt), std::move(now), [this] { finish(true); },
        [this] {
            // Files saved meanwhile in the program folders show up.
            if (clock_or_wall(m_now) - m_drawn_at >= 1.0)
                refresh();
        });
}

PythonFinalSubmissionDialog* PythonFinalSubmissionDialog::open_read_only(
    QWidget* parent, const std::string& attempt_id, const ExamRepository& repository,
    std::optional<fs::path> candidate_root, std::function<double()> now, std::function<bool()> active)
{
    // An unknown id gives a card for an empty attempt.
    const std::optional<Value> attempt = repository.load_attempt(attempt_id);
    auto* card = new PythonFinalSubmissionDialog(parent, attempt ? *attempt : Value::map(), repository,
                                                 std::move(candidate_root), now);
    // The card is shown without blocking and deletes itself on closing, so a caller that keeps the
    // pointer must allow for that.
    card->setAttribute(Qt::WA_DeleteOnClose);
    // The constructor has already sized and drawn the card with its buttons. Hence the height is
    // cut to the layout's bottom here and refresh() draws again without them.
    card->m_read_only = true;
    card->setFixedSize(CARD_WIDTH, card->m_bottom);
    card->m_canvas->setGeometry(0, 0, CARD_WIDTH, card->m_bottom);
    card->refresh();
    auto* watch = new QTimer(card);
    // The callback is called without a test, so it must not be empty.
    QObject::connect(watch, &QTimer::timeout, card, [card, active] {
        if (!active()) {
            card->close();
            return;
        }
        if (clock_or_wall(card->m_now) - card->m_drawn_at >= 1.0)
            card->refresh();
    });
    watch->start(200);
    card->show();
    card->raise();
    return card;
}

void PythonFinalSubmissionDialog::refresh()
{
    // Only the read-only card follows changes of the stored attempt; the confirmation keeps the
    // one it was given.
    if (const auto stored = m_repository.load_attempt(mock_exam::member_text(m_attempt, "id")); stored && m_read_only)
        m_attempt = *stored;
    const std::string id = mock_exam::member_text(m_attempt, "id");
    m_view = build_python_final_submission_view(m_attempt, m_repository.load_answers(id), m_repository.load_marks(id),
                                                m_candidate_root);
    m_drawn_at = clock_or_wall(m_now);
    draw();
}

void PythonFinalSubmissionDialog::draw()
{
    ui_kit::Canvas& c = *m_canvas;
    const PythonProgressLayout layout = python_progress_groups(records::map_or_empty(m_attempt.get("paper")));
    m_bottom = layout.bottom;
    c.delete_items("all");
    // The view must hold each of these keys as a number, as the result is used unchecked.
    const auto count = [&](const char* key) { return std::to_string(m_view.get(key)->as_int64()); };
    exam_text(c, 20, 15, "总题量：【" + count("total") + "题】    已作答：【" + count("answered") + "题】    未作答：【" +
                             count("unanswered") + "题】    标记：【" + count("marked") + "题】",
              "text", 10, "w", true);
    draw_card_circle(c, 528, 5, 0, true, false);
    exam_text(c, 552, 15, "已作答", "text", 9, "w");
    draw_card_circle(c, 606, 5, 0, false, false);
    exam_text(c, 630, 15, "未作答", "text", 9, "w");
    exam_text(c, 680, 12, "﹏", "marked", 16, "w");
    exam_text(c, 714, 15, "标记", "text", 9, "w");
    // Pointers into m_view, valid because the view is not replaced while drawing.
    std::map<std::int64_t, const Value*> items;
    for (const Value& item : m_view.get("items")->items())
        items[item.get("number")->as_int64()] = &item;
    for (const PythonProgressGroup& group : layout.groups) {
        exam_box(c, 5, group.y, 740, group.y, "", "border_gray");
        exam_text(c, 46, group.y + 1, group.title, "text", 10, "w", true);
        for (std::size_t k = 0; k < group.numbers.size(); ++k) {
            const std::int64_t number = group.numbers[k];
            // A number without an item is drawn as unanswered and unmarked.
            const auto found = items.find(number);
            const bool answered = found != items.end() && found->second->get("answered")->as_bool();
            const bool marked = found != items.end() && found->second->get("marked")->as_bool();
            // Twenty circles to a row, 36 apart, with rows 42 apart. Index 23 is column 3 of the
            // second row: x = 10 + 108 = 118, y = group.y + 21 + 42.
            draw_card_circle(c, 10 + 36.0 * static_cast<double>(k % 20), group.y + 21 + 42.0 * static_cast<double>(k / 20),
                             number, answered, marked);
        }
    }
    if (m_read_only)
        return;
    exam_text(c, 10, m_bottom + 20, mock_exam::member_text(m_view, "confirm_text"), "marked", 14, "w");
    // The two button boxes must match the ranges tested in on_click().
    exam_box(c, 233, m_bottom + 40, 353, m_bottom + 80, "selected");
    exam_text(c, 293, m_bottom + 60, "确认", "white", 14);
    exam_box(c, 392, m_bottom + 40, 512, m_bottom + 80, "selected");
    exam_text(c, 452, m_bottom + 60, "取消", "white", 14);
}

// The edges count as part of a button, and a click in the gap between the two does nothing.
void PythonFinalSubmissionDialog::on_click(double x, double y)
{
    if (m_read_only || y < m_bottom + 40 || y > m_bottom + 80)
        return;
    if (x >= 233 && x <= 353)
        finish(true);
    else if (x >= 392 && x <= 512)
        finish(false);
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

std::optional<std::vector<std::string>> PythonSubmissionView::missing_exam_ids(const Value& attempt)
{
    // Rows without an exam id are left out, so the list can be empty while has_missing_files()
    // says true.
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
    const std::vector<MissingFileRow> rows = python_missing_operation_rows(attempt, m_candidate_root);
    // With nothing missing the hand-in goes on without a dialog.
    if (rows.empty())
        return true;
    Value given = Value::list();
    for (const MissingFileRow& row : rows)
        given.append(Value::list({row.number, row.filename}));
    // Found before the dialog opens and captured by value for its open-folder button.
    const fs::path folder = python_candidate_folder(attempt, m_candidate_root);
    PythonMissingFilesDialog dialog(
        m_parent, attempt, given,
        [folder] {
            // The error code keeps an absent or unreadable folder from throwing; nothing is opened
            // then.
            std::error_code error;
            if (fs::is_directory(folder, error)) {
                try {
                    platform::shell_open(folder);
                } catch (const std::exception&) {
                    // the folder stays closed; the review goes on
                }
            }
        },
        m_content_root, m_now);
    // Lets the caller reach the dialog before ask() waits for the answer.
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

bool PythonSubmissionView::show_final_confirm(const Value& attempt, bool)
{
    PythonFinalSubmissionDialog dialog(m_parent, attempt, m_repository, m_candidate_root, m_now);
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

void PythonSubmissionView::show_scoring(const Value& attempt, bool automatic)
{
    const Value* questions = records::map_or_empty(attempt.get("paper")).get("questions");
    // Kept for update_scoring(). Without a question list it is 0, and every later update is
    // dropped.
    m_question_count = questions && questions->is_sequence() ? static_cast<std::int64_t>(questions->items().size()) : 0;
    ReferenceSubmissionView::show_scoring(attempt, automatic);
}

void PythonSubmissionView::update_scoring(std::int64_t number)
{
    // Numbers run from 1 to the question count; any outside are ignored and do not reach the base
    // view.
    if (number >= 1 && number <= m_question_count)
        ReferenceSubmissionView::update_scoring(number);
}

// ---- the five-minute reminder ----

QDialog* show_python_time_notice(QWidget* parent, std::function<bool()> finished)
{
    auto* notice = new QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
    // The notice does not block and frees itself on closing, together with its child widgets and
    // timer.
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
    if (parent) {
        // Centred on the parent with its frame: a parent at (100, 50) of 1023x771 puts the notice
        // at (400, 350). Without a parent its place is left to the system.
        const QRect area = parent->frameGeometry();
        notice->move(area.x() + (area.width() - 423) / 2, area.y() + (area.height() - 171) / 2);
    }
    // With a callback given, the notice also closes by itself within about a quarter second of the
    // exam's end.
    if (finished) {
        auto* watch = new QTimer(notice);
        QObject::connect(watch, &QTimer::timeout, notice, [notice, finished] {
            if (finished())
                notice->close();
        });
        watch->start(250);
    }
    notice->show();
    notice->raise();
    ok->setFocus();
    return notice;
}

} // namespace zedo::mock_exam
