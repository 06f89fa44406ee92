/*
 * Runs the hand-in steps of a mock exam: review of missing files, confirmation, scoring progress,
 * finish page and errors. ReferenceSubmissionView builds a modal canvas dialog for each question
 * it asks and returns its answer, while the scoring window is modeless and gets pumped by hand so
 * that it repaints during the scoring work. The modal dialogs turn an attempt into a view value
 * first, then draw from that value and test clicks against fixed pixel zones, so drawn positions
 * and click zones have to change together. The view keeps the last attempt it was shown, because
 * the finish page is built from it later. MessageboxSubmissionView answers the same calls with
 * plain message boxes.
 */
#include "mock_exam/ui/submission_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission_views.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/finish_page.h"
#include "platform/data_folders.h"
#include "platform/desktop.h"
#include "shell/catalog_store.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Uses the parent's screen, or the primary one when there is no parent. With no screen at all the
// size passed on is 0 by 0 instead of a null pointer being read.
ScreenRect dialog_place(QWidget* parent, int width, int height, int lift)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int w = screen ? screen->geometry().width() : 0;
    const int h = screen ? screen->geometry().height() : 0;
    return centered_dialog_geometry(w, h, width, height, lift);
}

// The title band, close mark and frame a dialog draws when its screenshot is missing.
void draw_dialog_frame(ui_kit::Canvas& canvas, int width, int height, const std::string& title)
{
    // The far edges are width - 1 and height - 1 so that the border falls on the last visible
    // pixels; an edge at the full size would lie outside the canvas.
    exam_box(canvas, 0, 0, width - 1, height - 1, "table_background", "table_border");
    exam_box(canvas, 0, 0, width - 1, 31, "white", "table_border");
    exam_text(canvas, 15, 16, title, "content_text", 10, "w", true);
    exam_text(canvas, width - 20, 16, "×", "content_text", 12);
}

// The caption is anchored at the middle of the box: corners 247 and 402 put it at x 324.5.
void draw_button(ui_kit::Canvas& canvas, double x1, double y1, double x2, double y2, const std::string& text,
                 const std::string& fill_key, int size = 12)
{
    exam_box(canvas, x1, y1, x2, y2, fill_key);
    exam_text(canvas, (x1 + x2) / 2, (y1 + y2) / 2, text, "white", size);
}

// Fill and outline carry two independent states: the fill tells answered from unanswered, the
// outline marked from unmarked, so a question that is both shows both. The radius is 12 around
// (cx, cy).
void draw_circle(ui_kit::Canvas& canvas, double cx, double cy, std::int64_t number, bool answered, bool marked)
{
    ui_kit::ItemOptions circle;
    circle.fill = exam_colour(answered ? "answered" : "white");
    circle.outline = exam_colour(marked ? "marked" : "unanswered_border");
    circle.width = 1;
    canvas.create_oval(cx - 12, cy - 12, cx + 12, cy + 12, circle);
    exam_text(canvas, cx, cy, std::to_string(number), answered ? "white" : "content_text", 8);
}

fs::path asset(const std::optional<fs::path>& content_root, const std::string& name)
{
    return reference_asset_folder(content_root) / base::utf8_path(name + ".png");
}

} // namespace

// ---- the canvas dialog ----

ExamCanvasDialog::ExamCanvasDialog(QWidget* parent, const QString& title, int width, int height, int lift)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(title);
    setFixedSize(width, height);
    const ScreenRect place = dialog_place(parent, width, height, lift);
    move(place.x, place.y);
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->setGeometry(0, 0, width, height);
    m_canvas->set_background(exam_colour("table_background"));
    // The canvas covers the whole dialog and receives the mouse events, so the dialog can only see
    // them by filtering the canvas.
    m_canvas->installEventFilter(this);
}

bool ExamCanvasDialog::ask()
{
    // exec() runs a nested event loop in which the dialog may be destroyed, for example along with
    // its parent. The guarded pointer then turns null, and m_answer is not read from a dead
    // object.
    QPointer<ExamCanvasDialog> self(this);
    raise();
    activateWindow();
    exec();
    return self ? m_answer : false;
}

void ExamCanvasDialog::finish(bool answer)
{
    // The answer is stored before the modal loop ends, since ask() reads it as soon as exec()
    // returns.
    m_answer = answer;
    if (answer)
        QDialog::accept();
    else
        QDialog::reject();
}

// Consumes press, drag and release on the canvas and passes everything else on to QDialog. A press
// only prepares a drag; the click itself is delivered on release.
bool ExamCanvasDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_canvas)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Any earlier drag is dropped first, so a press below the title band can't move the window
        // with an old offset.
        m_drag.reset();
        if (press->position().y() <= 31)
            m_drag = press->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_drag) {
        const auto* motion = static_cast<QMouseEvent*>(event);
        if (motion->buttons() & Qt::LeftButton)
            move(motion->globalPosition().toPoint() - *m_drag);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // The drag ends before the click is handled, because on_click() may close the dialog or
        // open another window.
        m_drag.reset();
        if (release->button() == Qt::LeftButton)
            on_click(release->position().x(), release->position().y());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- missing files ----

MissingFilesDialog::MissingFilesDialog(QWidget* parent, const Value& attempt, const Value& rows,
                                       std::function<void()> open_folder, const std::optional<fs::path>& content_root)
    : ExamCanvasDialog(parent, "缺失文件", 644, is_ms_office_attempt(attempt) ? 629 : 653,
                       is_ms_office_attempt(attempt) ? 7 : 0),
      m_view(build_missing_files_view(attempt, rows)), m_open_folder(std::move(open_folder))
{
    // The base class already received its size from the same test: 629 pixels high for this kind
    // of attempt, 653 otherwise. The offset of -24 is that difference and moves only the controls
    // below the table.
    const bool ms = is_ms_office_attempt(attempt);
    m_offset = ms ? -24 : 0;
    const int height = static_cast<int>(m_view.get("height")->as_int64());
    const QImage picture =
        load_exam_picture(asset(content_root, ms ? "ms_missing_files_dialog" : "missing_files_dialog"), 644, height);
    // A null picture selects the hand-drawn version; the rest of the class needs no other sign of
    // which one is in use.
    m_screenshot = !picture.isNull();
    if (m_screenshot) {
        exam_picture(*m_canvas, picture);
    } else {
        // Only the consent line and the buttons take the offset. With -24 the button row runs from
        // 576 to 616 instead of 600 to 640, while the table stays at 124 to 305.
        const int o = m_offset;
        draw_dialog_frame(*m_canvas, 644, height, "缺失文件");
        exam_text(*m_canvas, 20, 60, "以下试题的作答文件缺失，缺失文件的试题将按 0 分评阅：", "dialog_text", 10, "w");
        exam_box(*m_canvas, 14, 90, 627, 124, "band_blue", "table_border");
        exam_text(*m_canvas, 48, 107, "题号", "dialog_text", 10, "center", true);
        exam_text(*m_canvas, 87, 107, "缺失文件", "dialog_text", 10, "w", true);
        exam_box(*m_canvas, 14, 124, 627, 305, "", "table_border");
        exam_text(*m_canvas, 276, 576 + o, "我已知晓以上文件缺失，确认继续交卷", "dialog_text", 10, "w");
        draw_button(*m_canvas, 247, 600 + o, 402, 640 + o, "打开考生文件夹", "button_blue");
        draw_button(*m_canvas, 435, 600 + o, 590, 640 + o, "取消", "button_blue");
    }
    // Rows are drawn in both cases, since they depend on the attempt. Their background box first
    // covers whatever the picture shows in the table area.
    draw_rows();
    if (!m_screenshot)
        draw_consent(); // the screenshot shows the unticked box itself
}

// Everything drawn here carries the tag "rows", so a repeated call removes the former rows before
// it draws new ones.
void MissingFilesDialog::draw_rows()
{
    m_canvas->delete_items("rows");
    exam_box(*m_canvas, 14, 124, 627, 305, "table_background", "", {"rows"});
    std::vector<std::pair<std::string, std::string>> rows;
    // Each row is a pair: the question number at index 0 and the file text at index 1.
    for (const Value& row : m_view.get("rows")->items())
        rows.emplace_back(std::to_string(row.items()[0].as_int64()), row.items()[1].as_text());
    // One blank row stands in for an empty list, which also keeps the division below from dividing
    // by zero.
    if (rows.empty())
        rows.emplace_back("", "");
    // The rows share the 180 pixels of the table equally, whatever their count; many rows make
    // each one thinner, and the table doesn't scroll.
    const double height = 180.0 / static_cast<double>(rows.size());
    auto tagged_line = [&](double y) {
        ui_kit::ItemOptions line;
        line.fill = exam_colour("muted_dark");
        line.tags = {"rows"};
        m_canvas->create_line({15, y, 626, y}, line);
    };
    auto tagged_text = [&](double x, double y, const std::string& text, const std::string& anchor) {
        const int id = exam_text(*m_canvas, x, y, text, "dialog_text", 10, anchor);
        m_canvas->add_tag(id, "rows");
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each edge is computed from the row index and not by adding up rounded heights, so the
        // bottom of one row is the top of the next. With 7 rows of about 25.7 pixels, the second
        // runs from 150 to 176.
        const int top = 125 + static_cast<int>(static_cast<double>(i) * height);
        const int bottom = 125 + static_cast<int>(static_cast<double>(i + 1) * height);
        if (i > 0)
            tagged_line(top);
        tagged_text(48, top + 10, rows[i].first, "n");
        std::string wrapped;
        // File text is wrapped to a width of 520, which keeps it inside the table: it starts at 87
        // and the table ends at 627.
        for (const auto& line : wrap_text(rows[i].second, 520, 10))
            wrapped += (wrapped.empty() ? "" : "\n") + line;
        tagged_text(87, top + 7, wrapped, "nw");
        tagged_line(bottom);
    }
}

// Redraws the tick box and the continue button together, because both depend on m_consent. The
// shared tag lets each toggle replace the former items, also when they lie over the screenshot.
void MissingFilesDialog::draw_consent()
{
    const int o = m_offset;
    m_canvas->delete_items("consent");
    const int box = exam_box(*m_canvas, 255, 569 + o, 269, 583 + o, "white", "checkbox_border", {"consent"});
    static_cast<void>(box);
    if (m_consent) {
        const int tick = exam_text(*m_canvas, 262, 576 + o, "✓", "checkbox_tick", 10, "center", true);
        m_canvas->add_tag(tick, "consent");
    }
    exam_box(*m_canvas, 59, 600 + o, 214, 640 + o, m_consent ? "selected" : "disabled_button", "", {"consent"});
    const int label = exam_text(*m_canvas, 136, 620 + o, "继续交卷", "white", 12);
    m_canvas->add_tag(label, "consent");
}

// Tests the click against the zones in canvas pixels, with the same offset as the drawing. A click
// outside them does nothing.
void MissingFilesDialog::on_click(double x, double y)
{
    const int o = m_offset;
    if (y <= 31 && x >= 612) {
        finish(false);
    } else if (x >= 248 && x <= 395 && y >= 562 + o && y <= 592 + o) {
        m_consent = !m_consent;
        draw_consent();
    } else if (y >= 600 + o && y <= 640 + o) {
        if (x >= 59 && x <= 214) {
            // Without consent the continue button ignores clicks; cancel and the close mark work
            // regardless.
            if (m_consent)
                finish(true);
        } else if (x >= 247 && x <= 402) {
            // Opening the folder leaves the dialog running, so the candidate can look at the files
            // and then decide.
            if (m_open_folder)
                m_open_folder();
        } else if (x >= 435 && x <= 590) {
            finish(false);
        }
    }
}

// ---- answer progress ----

FinalSubmissionDialog::FinalSubmissionDialog(QWidget* parent, const Value& attempt, const Value& answers,
                                             const std::set<std::string>& marks, bool,
                                             const std::optional<fs::path>& work_folder,
                                             const std::optional<fs::path>& content_root)
    : ExamCanvasDialog(parent, "作答进度", 754, 671, is_ms_office_attempt(attempt) ? 7 : 0),
      m_view(build_final_submission_view(attempt, answers, marks, work_folder))
{
    // An attempt that isn't a map, or has no paper, counts as not configured and gets the standard
    // layout.
    const Value* paper = attempt.is_map() ? attempt.get("paper") : nullptr;
    m_configured = paper && configured_office_counts(*paper);
    // The configured layout doesn't try to load a picture, so m_screenshot stays false for it. Its
    // question count can vary, and it places the circles by group instead of at fixed positions.
    if (m_configured) {
        draw_configured();
        return;
    }
    const QImage picture = load_exam_picture(
        asset(content_root, is_ms_office_attempt(attempt) ? "ms_final_submit_progress" : "final_submit_progress"), 754,
        671);
    m_screenshot = !picture.isNull();
    if (m_screenshot)
        exam_picture(*m_canvas, picture);
    draw_standard(m_screenshot);
}

// Draws the fixed layout for questions 1 to 25. Over a picture it adds only what differs from an
// untouched paper; without one it draws everything.
void FinalSubmissionDialog::draw_standard(bool with_picture)
{
    const auto count = [this](const char* key) { return m_view.get(key)->as_int64(); };
    const std::int64_t total = count("total"), answered = count("answered"), unanswered = count("unanswered"),
                       marked = count("marked");
    // Exactly this state, 25 questions with none answered or marked, leaves the picture's own
    // summary line in place. Any other count covers it with a new one.
    const bool untouched = total == 25 && answered == 0 && unanswered == 25 && marked == 0;
    if (!with_picture) {
        draw_dialog_frame(*m_canvas, 754, 671, "作答进度");
        const char* rows[] = {"选择题", "基本操作", "上网", "文字处理", "电子表格", "演示文稿"};
        const int row_y[] = {85, 205, 281, 357, 433, 509};
        for (int i = 0; i < 6; ++i)
            exam_text(*m_canvas, 12, row_y[i] + 10, rows[i], "content_text", 9, "w", true);
        draw_button(*m_canvas, 234, 616, 355, 658, "确认", "button_blue", 15);
        draw_button(*m_canvas, 393, 616, 514, 658, "取消", "button_blue", 15);
    }
    if (!untouched || !with_picture) {
        exam_box(*m_canvas, 4, 34, 493, 62, "summary_background", "summary_border");
        exam_text(*m_canvas, 18, 48,
                  "总题量:【" + std::to_string(total) + "题】       已作答:【" + std::to_string(answered) +
                      "题】       未作答:【" + std::to_string(unanswered) + "题】       标记:【" +
                      std::to_string(marked) + "题】",
                  "content_text", 9, "w", true);
    }
    // numbers 1-20 on the first row, then one row for each of 21 to 25
    std::map<std::int64_t, std::pair<int, int>> place;
    // The pair holds the column and the top of the row. Question 7 gets column 6 and row 85, so
    // its circle is centred at x 23 + 36 * 6 = 239 and y 85 + 34 = 119.
    for (int n = 1; n <= 20; ++n)
        place[n] = {n - 1, 85};
    const int single_rows[] = {205, 281, 357, 433, 509};
    for (int n = 21; n <= 25; ++n)
        place[n] = {0, single_rows[n - 21]};
    for (const Value& item : m_view.get("items")->items()) {
        const std::int64_t number = item.get("number")->as_int64();
        const bool is_answered = item.get("answered")->as_bool();
        const bool is_marked = item.get("marked")->as_bool();
        const auto found = place.find(number);
        // Numbers outside 1 to 25 have no place and are skipped. Over a picture, plain questions
        // are skipped too, which leaves the picture's own circles visible.
        if (found == place.end() || (with_picture && !is_answered && !is_marked))
            continue;
        draw_circle(*m_canvas, 23 + 36 * found->second.first, found->second.second + 34, number, is_answered,
                    is_marked);
    }
    // This test looks at the unanswered count alone. With 25 unanswered and one marked, the
    // summary is redrawn over the picture but the prompt is not.
    if (unanswered != 25 || !with_picture) {
        exam_box(*m_canvas, 176, 579, 578, 614, "table_background");
        exam_text(*m_canvas, 377, 602, m_view.get("confirm_text")->as_text(), "prompt_red", 15);
    }
}

// Lays out a paper whose groups and question counts come from the view. The summary and buttons
// stay on the dialog's canvas, and only the groups scroll.
void FinalSubmissionDialog::draw_configured()
{
    exam_text(*m_canvas, 15, 17, "作答进度", "content_text", 10, "w", true);
    exam_text(*m_canvas, 734, 17, "×", "content_text", 12);
    exam_box(*m_canvas, 4, 34, 750, 62, "summary_background", "summary_border");
    const auto count = [this](const char* key) { return std::to_string(m_view.get(key)->as_int64()); };
    exam_text(*m_canvas, 18, 48,
              "总题量:【" + count("total") + "题】    已作答:【" + count("answered") + "题】    未作答:【" +
                  count("unanswered") + "题】    标记:【" + count("marked") + "题】",
              "content_text", 9, "w", true);
    // The groups in a scrolling area below the summary; the wheel scrolls it one unit per notch.
    auto* area = new QScrollArea(this);
    // The area ends at 68 + 503 = 571, where the footer box begins. It is a separate child over
    // the canvas, and the event filter watches only m_canvas, so clicks on the list don't reach
    // on_click().
    area->setGeometry(0, 68, 754, 503);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent; setWidget() below hands it to the scroll area, which then deletes
    // it. m_groups is therefore only a borrowed pointer.
    auto* list = new ui_kit::Canvas;
    list->set_background(exam_colour("table_background"));
    // Answered and marked state by question number, so the groups can list their numbers in any
    // order.
    std::map<std::int64_t, std::pair<bool, bool>> state;
    for (const Value& item : m_view.get("items")->items())
        state[item.get("number")->as_int64()] = {item.get("answered")->as_bool(), item.get("marked")->as_bool()};
    double y = 18;
    for (const Value& group : m_view.get("groups")->items()) {
        ui_kit::ItemOptions line;
        line.fill = exam_colour("summary_border");
        list->create_line({12, y + 10, 720, y + 10}, line);
        exam_text(*list, 24, y + 10, group.get("title")->as_text(), "content_text", 10, "w");
        const auto& numbers = group.get("numbers")->items();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const std::int64_t number = numbers[i].as_int64();
            // Twenty circles fit in a row. Index 23 falls in column 3 of the second row, giving x
            // 24 + 108 = 132 and y + 44 + 36 = y + 80.
            const double cx = 24 + 36.0 * static_cast<double>(i % 20);
            const double cy = y + 44 + 36.0 * static_cast<double>(i / 20);
            // A number missing from the items gets a default entry here, so it is drawn as
            // unanswered and unmarked.
            draw_circle(*list, cx, cy, number, state[number].first, state[number].second);
        }
        // The first row is included in the 74 pixels and each further row adds 36: 20 numbers take
        // 74, 21 take 110. The empty group is handled apart because size() is unsigned and 0 - 1
        // would wrap to a huge value.
        y += 74 + 36.0 * static_cast<double>((numbers.empty() ? 0 : numbers.size() - 1) / 20);
    }
    // The list is at least as high as the area, so a short paper still fills it with background.
    // The width leaves 18 of the 754 pixels for the scroll bar.
    list->setFixedSize(736, std::max(503, static_cast<int>(y)));
    area->setWidget(list);
    // One step equals the spacing between two rows of circles.
    area->verticalScrollBar()->setSingleStep(36);
    m_groups = list;
    exam_box(*m_canvas, 0, 571, 754, 671, "table_background");
    exam_text(*m_canvas, 377, 600, m_view.get("confirm_text")->as_text(), "prompt_red", 15);
    draw_button(*m_canvas, 234, 616, 355, 658, "确认", "button_blue", 15);
    draw_button(*m_canvas, 393, 616, 514, 658, "取消", "button_blue", 15);
}

// Serves both layouts, which is why they draw the two buttons at the same coordinates.
void FinalSubmissionDialog::on_click(double x, double y)
{
    if (y <= 31 && x >= 724)
        finish(false);
    else if (x >= 234 && x <= 355 && y >= 616 && y <= 658)
        finish(true);
    else if (x >= 393 && x <= 514 && y >= 616 && y <= 658)
        finish(false);
}

// ---- scoring progress ----

ScoringProgressDialog::ScoringProgressDialog(QWidget* parent, const Value& attempt, std::int64_t number, bool automatic,
                                             const std::optional<fs::path>& content_root)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_attempt(attempt),
      m_view(build_scoring_view(attempt, number, automatic)), m_automatic(automatic)
{
    setWindowTitle("模拟考试");
    setFixedSize(396, 248);
    const ScreenRect place = dialog_place(parent, 396, 248, 0);
    move(place.x, place.y);
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->setGeometry(0, 0, 396, 248);
    m_canvas->set_background(exam_colour("white"));
    const QImage picture = load_exam_picture(asset(content_root, "scoring_progress"), 396, 248);
    m_screenshot = !picture.isNull();
    if (m_screenshot) {
        exam_picture(*m_canvas, picture);
        // The picture's own message is kept for question 24, and any other number is painted over
        // it.
        if (number != 24)
            draw_message();
    } else {
        ui_kit::ItemOptions top;
        top.fill = exam_colour("button_blue");
        top.start = 180;
        top.extent = 180;
        // The ovals of both arcs are larger than the window, so only the part that falls inside
        // 396 by 248 is seen as a curved band.
        m_canvas->create_arc(-34, -96, 430, 92, top);
        exam_text(*m_canvas, 198, 116, "✎", "button_blue", 40, "center", false, ui_kit::REFERENCE_SYMBOL_FONT);
        ui_kit::ItemOptions band;
        band.fill = exam_colour("table_border");
        band.start = 0;
        band.extent = 180;
        m_canvas->create_arc(-65, 193, 461, 325, band);
        draw_message();
    }
    // The window is shown modelessly and events are processed at once, so it can appear before the
    // constructor returns and the scoring work goes on.
    show();
    raise();
    QApplication::processEvents();
}

// Covers the old text with a white box before writing the new one. The tag removes the former box
// and text, so items don't pile up as the question number advances.
void ScoringProgressDialog::draw_message()
{
    m_canvas->delete_items("message");
    exam_box(*m_canvas, 130, 174, 266, 200, "white", "", {"message"});
    m_message = exam_text(*m_canvas, 198, 187, m_view.get("message")->as_text(), "content_text", 10);
    m_canvas->add_tag(m_message, "message");
}

void ScoringProgressDialog::set_current_number(std::int64_t number)
{
    QPointer<ScoringProgressDialog> self(this);
    // The view is rebuilt from the stored attempt, so callers only need to pass the new number.
    m_view = build_scoring_view(m_attempt, number, m_automatic);
    draw_message();
    // repaint() draws immediately, whereas update() would wait for the event loop, which may not
    // run again until the scoring work yields.
    m_canvas->repaint();
    QApplication::processEvents();
    static_cast<void>(self);
}

void ScoringProgressDialog::closeEvent(QCloseEvent* event)
{
    // With reject() overridden to do nothing, Escape has no effect either. The owner takes the
    // window away by hiding and deleting it.
    event->ignore(); // the window closes when scoring ends
}

// ---- the reference view ----

ReferenceSubmissionView::ReferenceSubmissionView(QWidget* parent, FinishCallback on_finish,
                                                 const ExamRepository* repository, WorkFolder work_folder,
                                                 std::optional<fs::path> content_root)
    : m_parent(parent), m_on_finish(std::move(on_finish)), m_repository(repository),
      m_work_folder(std::move(work_folder)), m_content_root(std::move(content_root))
{
}

ReferenceSubmissionView::~ReferenceSubmissionView()
{
    close_scoring();
}

// Gives the folder in which the attempt's files are looked for, or nothing when no usable one can
// be named. The missing-file checks and both dialogs go through here, so they agree on the place.
std::optional<fs::path> ReferenceSubmissionView::attempt_work_folder(const Value& attempt) const
{
    // The callback may be unset, or may be set and return nothing; both lead to the default
    // folder.
    const std::optional<fs::path> configured = m_work_folder ? m_work_folder() : std::nullopt;
    const fs::path folder =
        fs::absolute(configured ? *configured : platform::user_data_folder() / "workspace" / "mock_exam_wps");
    const std::string id = attempt.is_map() ? base::member_text(attempt, "id") : "";
    if (id.empty())
        return folder;
    // The folder may already be the attempt's own: with id "A1", a path ending in "A1" is returned
    // as it is, so the id isn't applied twice.
    if (base::path_utf8(folder.filename()) == id)
        return folder;
    try {
        const fs::path content = m_content_root ? *m_content_root : shell::catalog_location().resource_dir;
        return resolve_attempt_workspace(Value(id), folder, content / "workspace" / "mock_exam_wps");
    } catch (const base::ValueError&) {
        // When the id can't be resolved, a folder that was configured is still used directly. The
        // default folder is not, as it doesn't belong to this attempt in particular.
        if (configured)
            return fs::absolute(*configured);
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ReferenceSubmissionView::missing_exam_ids(const Value& attempt)
{
    return missing_exam_ids_from_attempt(attempt, attempt_work_folder(attempt));
}

std::optional<bool> ReferenceSubmissionView::has_missing_files(const Value& attempt)
{
    return !missing_file_rows(attempt, attempt_work_folder(attempt)).empty();
}

// Returns true when hand-in should go on. The warning text is ignored, since the dialog builds its
// own rows from the attempt.
bool ReferenceSubmissionView::show_missing_files(const std::string&, const Value& attempt)
{
    m_attempt = attempt;
    const std::optional<fs::path> folder = attempt_work_folder(attempt);
    const auto rows = missing_files_from_attempt(attempt, folder);
    // Nothing is missing, so no dialog appears and the answer is to go on.
    if (rows.empty())
        return true;
    Value given = Value::list();
    for (const auto& [number, files] : rows)
        given.append(Value::list({number, files}));
    // Declared before the dialog because the callback refers to it and must not outlive it. It is
    // filled in only after construction, as the dialog doesn't exist yet when its callback is
    // made.
    QPointer<QWidget> over;
    MissingFilesDialog dialog(
        m_parent, attempt, given,
        [folder, &over] {
            std::error_code error;
            // The overload with an error code reports a missing or unreadable folder as false
            // instead of throwing; the click then does nothing.
            if (folder && fs::is_directory(*folder, error)) {
                try {
                    platform::shell_open(*folder);
                } catch (const std::exception& failure) {
                    // Said over the dialog, which goes on.
                    QMessageBox::critical(over, "模拟考试",
                                          QString::fromStdString(candidate_folder_failure_text(failure.what(), *folder)));
                }
            }
        },
        m_content_root);
    over = &dialog;
    // The hook runs before the modal loop starts and doesn't replace it: ask() follows in either
    // case.
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

bool ReferenceSubmissionView::show_final_confirm(const Value& attempt, bool)
{
    m_attempt = attempt;
    const std::string id = attempt.is_map() ? base::member_text(attempt, "id") : "";
    // Without a repository or an attempt id, the dialog is given empty answers and marks instead
    // of failing.
    Value answers = Value::map();
    std::set<std::string> marks;
    if (m_repository && !id.empty()) {
        answers = m_repository->load_answers(id);
        marks = m_repository->load_marks(id);
    }
    FinalSubmissionDialog dialog(m_parent, attempt, answers, marks, false, attempt_work_folder(attempt),
                                 m_content_root);
    if (before_dialog)
        before_dialog(dialog);
    return dialog.ask();
}

void ReferenceSubmissionView::show_scoring(const Value& attempt, bool automatic)
{
    m_attempt = attempt;
    // Any earlier window is closed first, so m_scoring refers to the only one still in use.
    close_scoring();
    m_start_number = scoring_start_number(attempt);
    m_scoring = new ScoringProgressDialog(m_parent, attempt, m_start_number, automatic, m_content_root);
}

void ReferenceSubmissionView::update_scoring(std::int64_t number)
{
    // Numbers below the start are ignored so the display doesn't show questions before it: with a
    // start of 24, 23 changes nothing and 25 is shown. After close_scoring() the pointer is null
    // and updates are dropped.
    if (m_scoring && number >= m_start_number)
        m_scoring->set_current_number(number);
}

// Uses the attempt remembered by the earlier steps, because only the result is passed in. An empty
// map replaces it if none was kept.
void ReferenceSubmissionView::show_finish(const Value& result, bool automatic)
{
    close_scoring();
    auto* page = new ExamFinishPage(
        m_parent, m_attempt.is_map() ? m_attempt : Value::map(),
        [this, result, automatic] { show_score_result(result, automatic); }, m_content_root);
    m_finish_page = page;
}

ExamFinishPage* ReferenceSubmissionView::finish_page() const
{
    // The guarded pointer is null once the page has been deleted, and the cast then gives null as
    // well.
    return qobject_cast<ExamFinishPage*>(m_finish_page.data());
}

bool ReferenceSubmissionView::show_score_result(const Value& result, bool automatic)
{
    close_scoring();
    if (m_on_finish)
        m_on_finish(result, automatic);
    return true;
}

void ReferenceSubmissionView::show_error(const std::string& message, std::function<void()> retry)
{
    // The progress window goes first, so it doesn't stay up beside the question while nothing is
    // being scored.
    close_scoring();
    const auto answer =
        QMessageBox::question(m_parent, "模拟考试评分失败",
                              QString::fromStdString("交卷评分失败：" + message + "\n\n考试存档仍保留，是否立即重试？"),
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry);
    // The retry runs after the box has closed, and only if a callback was given. Cancelling or
    // closing the box simply returns.
    if (answer == QMessageBox::Retry && retry)
        retry();
}

// Can be called repeatedly, and does nothing when no window is open.
void ReferenceSubmissionView::close_scoring()
{
    if (m_scoring) {
        m_scoring->hide();
        // Deletion waits for the event loop, because this may be reached while the window is still
        // processing events. Hiding takes it off the screen meanwhile, and clearing the pointer
        // below stops further updates to it.
        m_scoring->deleteLater();
    }
    m_scoring = nullptr;
}

// ---- message boxes ----

MessageboxSubmissionView::MessageboxSubmissionView(QWidget* parent, ReferenceSubmissionView::FinishCallback on_finish)
    : m_parent(parent), m_on_finish(std::move(on_finish))
{
}

// Shows the warning text it is given and doesn't examine the attempt. Any reply other than Yes,
// closing the box included, stops the hand-in.
bool MessageboxSubmissionView::show_missing_files(const std::string& warning, const Value&)
{
    return QMessageBox::question(m_parent, "未完成题目", QString::fromStdString(warning),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MessageboxSubmissionView::show_final_confirm(const Value&, bool)
{
    return QMessageBox::question(m_parent, "模拟考试", "确认交卷吗？交卷后将不能继续作答。",
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageboxSubmissionView::show_scoring(const Value&, bool)
{
    // There is no progress window here; the parent is redrawn at once, without waiting for the
    // event loop.
    if (m_parent)
        m_parent->repaint();
}

// No finish page comes in between: the result goes straight to the callback, and
// show_score_result() takes the same path.
void MessageboxSubmissionView::show_finish(const Value& result, bool automatic)
{
    if (m_on_finish)
        m_on_finish(result, automatic);
}

bool MessageboxSubmissionView::show_score_result(const Value& result, bool automatic)
{
    show_finish(result, automatic);
    return true;
}

// Only reports the failure. The retry callback is ignored, so a new attempt has to be started from
// outside this view.
void MessageboxSubmissionView::show_error(const std::string& message, std::function<void()>)
{
    QMessageBox::critical(m_parent, "模拟考试",
                          QString::fromStdString("交卷评分失败：" + message + "\n考试存档仍保留，请重试。"));
}

} // namespace zedo::mock_exam
