/*
 * Runs the choice section as a full-screen page: it draws the current question and the bands
 * around it, and turns mouse releases into changes of one ChoiceSession. Answers, marks and
 * position live in the session, so a change goes there first and redraw() then rebuilds both
 * canvases from it. A single-shot timer drives tick(), which watches the deadline and refreshes
 * the clock. The bands work in a 1920 by 1080 design space, the question canvas in its own pixels.
 * The page ends through finish_choice_section or return_home, which set m_closing; until then
 * closeEvent refuses to close it.
 */
#include "mock_exam/ui/choice_page.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "base/paths.h"
#include "mock_exam/ui/answer_sheet.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

constexpr double DESIGN_W = 1920;
constexpr double DESIGN_H = 1080;
constexpr int STATUS_H = 40;
constexpr int RETRY_MS = 30000;

std::string design_text(const Value& map, const char* key, const char* fallback)
{
    const std::string text = mock_exam::member_text(records::map_or_empty(&map), key);
    return text.empty() ? fallback : text;
}

// The interactive box of the main canvas at a design point, or none.
std::optional<QRectF> hover_box(double x, double y)
{
    if (y >= 0 && y <= 40) {
        if (x >= 1500 && x <= 1625)
            return QRectF(QPointF(1500, 0), QPointF(1625, 40));
        if ((x >= 1630 && x <= 1715) || x >= 1820)
            return QRectF(QPointF(1630, 0), QPointF(1920, 40));
        return std::nullopt;
    }
    if (y >= 1030 && y <= 1080)
        return QRectF(QPointF(0, 1030), QPointF(1920, 1080));
    if (y >= 40 && y <= 82 && x >= 0 && x <= 195)
        return QRectF(QPointF(0, 40), QPointF(195, 82));
    return std::nullopt;
}

} // namespace

ChoiceExamPage::ChoiceExamPage(QWidget* parent, const Value& user, const Value& subject, Value& config,
                               const ExamRepository& repository, Callbacks callbacks, std::function<double()> now)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_config(config), m_repository(repository),
      m_user(user), m_subject(subject), m_callbacks(std::move(callbacks)), m_now(std::move(now))
{
    const std::string code = mock_exam::member_text(records::map_or_empty(&subject), "code");
    m_session = std::make_unique<ChoiceSession>(config, repository, code, user, m_now);
    m_theme = exam_theme_for_config(config);
    setWindowTitle(QString::fromStdString(design_text(subject, "name", "模拟考试") + " - 选择题"));
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->set_background(colour("panel"));
    m_canvas->installEventFilter(this);
    // Without tracking, Qt reports moves only while a button is held, and point_design could not
    // follow a free pointer.
    m_canvas->setMouseTracking(true);
    // The question scrolls in its own view between the bands; the wheel moves it.
    m_question_scroll = new QScrollArea(this);
    m_question_scroll->setFrameShape(QFrame::NoFrame);
    m_question_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_question_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_question_scroll->setWidgetResizable(false);
    m_question_canvas = new ui_kit::Canvas;
    m_question_canvas->set_background(colour("unanswered"));
    m_question_canvas->installEventFilter(this);
    m_question_scroll->setWidget(m_question_canvas);
    // Single shot, so the next tick is set after the current one has done its work; a slow
    // callback or an open message box cannot pile up ticks.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChoiceExamPage::tick);
    resize(1280, 720);
    setWindowState(Qt::WindowFullScreen);
    schedule_tick(100);
}

ChoiceExamPage::~ChoiceExamPage() = default;

// Maps one role name to two palettes: the first name is looked up in the reference theme when
// there is one, the second in the ui_kit tokens. Thus "answered" stays "answered" with a theme and
// becomes "primary" without. A role that is not in the table makes at() throw, so a new role needs
// its entry here first.
std::string ChoiceExamPage::colour(const std::string& role) const
{
    static const std::map<std::string, std::pair<const char*, const char*>> roles = {
        {"top_bar", {"top_dark_blue", "primary"}}, {"selected", {"selected", "primary"}},
        {"answered", {"answered", "primary"}},     {"marked", {"marked", "wrong"}},
        {"unanswered", {"white", "card_background"}}, {"panel", {"panel_gray", "secondary_background"}},
        {"text", {"text", "text_primary"}},        {"muted", {"muted_light", "text_secondary"}},
        {"border", {"border_blue_gray", "border_control"}}, {"on_color", {"white", "on_primary"}},
    };
    const auto& [reference, token] = roles.at(role);
    return m_theme ? reference_color(m_theme, reference) : ui_kit::color(token);
}

// Gate for both click handlers. Subject "66" has a rule of its own: tick() does not close that
// page after a successful expiry, so the deadline must stop the input here.
bool ChoiceExamPage::accepts_input() const
{
    if (m_session->locked() || m_closing || (m_sheet && m_sheet->isVisible()) || (m_card && m_card->isVisible()))
        return false;
    return !(m_session->subject_code() == "66" && m_session->deadline_passed());
}

void ChoiceExamPage::schedule_tick(int ms)
{
    m_timer.start(ms);
}

// Returning without schedule_tick ends the chain, which is how the page falls silent once it is
// closing, expired or locked.
void ChoiceExamPage::tick()
{
    if (m_closing || m_expired || m_session->locked())
        return;
    if (m_session->deadline_passed()) {
        // Set before the callback, so that a tick arriving while it runs does not report the
        // expiry a second time. A callback that returns false clears it again, and the report is
        // repeated after 30 seconds.
        m_expired = true;
        if (m_callbacks.on_exam_expired) {
            if (!m_callbacks.on_exam_expired()) {
                m_expired = false;
                schedule_tick(RETRY_MS);
                return;
            }
            // m_expired stays true and no tick is scheduled, so from here on this page does no
            // more timed work of its own.
            if (m_session->subject_code() == "66")
                return;
            m_callbacks.on_exam_expired = {};
        } else {
            m_repository.mark_status(m_session->attempt_id(), "auto_submitted");
        }
        QMessageBox::information(this, "模拟考试", "考试时间已结束，系统已自动交卷。");
        return_home();
        return;
    }
    if (m_callbacks.on_tick)
        m_callbacks.on_tick();
    redraw();
    schedule_tick(500);
}

// The vertical scale has three pieces, since the status bar keeps 40 real pixels at any window
// height while the rest scales with it. At a height of 720 the navigation band is 28 pixels:
// canvas y = 54 becomes 40 + 14 / 28 * 42 = 61, and y = 690 becomes 690 * 1080 / 720 = 1035,
// inside the bottom band. The hit ranges in click_design can thus stay fixed numbers.
QPointF ChoiceExamPage::canvas_to_design(QPointF point) const
{
    const double width = std::max(1, m_canvas->width());
    const double height = std::max(1, m_canvas->height());
    const double sy = height / DESIGN_H;
    const double nav = std::max(1.0, 42 * sy);
    double y;
    if (point.y() < STATUS_H)
        y = point.y();
    else if (point.y() < STATUS_H + nav)
        y = 40 + (point.y() - STATUS_H) / nav * 42;
    else
        y = point.y() * DESIGN_H / height;
    return {point.x() * DESIGN_W / width, y};
}

QPoint ChoiceExamPage::design_to_canvas(double x, double y) const
{
    const double width = std::max(1, m_canvas->width());
    const double height = std::max(1, m_canvas->height());
    const double sy = height / DESIGN_H;
    double py;
    if (y < 40)
        py = y;
    else if (y < 82)
        py = STATUS_H + (y - 40) / 42 * std::max(1.0, 42 * sy);
    else
        py = y * height / DESIGN_H;
    return QPoint(static_cast<int>(std::lround(x * width / DESIGN_W)), static_cast<int>(std::lround(py)));
}

void ChoiceExamPage::click_design(double x, double y)
{
    if (!accepts_input())
        return;
    ChoiceSession& s = *m_session;
    // Order matters in this chain: for "66" the help range above 1680 lies inside the answer-sheet
    // range from 1630 to 1715 and has to be tested first. The branches that open a window or may
    // end the page return at once; marking falls through to the redraw at the end.
    if (y >= 0 && y <= 40) {
        if (x >= 1500 && x < 1625) {
            s.toggle_mark();
        } else if (x > 1680 && x <= 1715 && s.subject_code() == "66" && m_open_help) {
            m_open_help(*this);
            return;
        } else if (x >= 1630 && x <= 1715) {
            open_answer_sheet(false);
            return;
        } else if (x >= 1820 && (m_answer_card || !m_callbacks.confirm_finish)) {
            open_answer_sheet(true);
            return;
        } else if (x >= 1820) {
            const std::int64_t unanswered = calculate_progress(s.items(), s.answers()).unanswered;
            if (m_callbacks.confirm_finish(unanswered))
                finish_choice_section();
            return;
        }
    } else if (y >= 1030 && y <= 1080) {
        // Integer division finds the first index of the block of 40: at index 57 it is 40. A click
        // at x = 100 then means 40 + 2 = 42. The bound below discards places past the last choice
        // question.
        const std::int64_t page_start = s.current_index() / 40 * 40;
        if (x >= 0 && x <= 1460) {
            const std::int64_t index = page_start + static_cast<std::int64_t>(x / 36);
            if (index < std::min(s.choice_count(), s.item_count()))
                s.go_to(index);
        } else if (x >= 1815) {
            s.next();
        } else if (x >= 1715) {
            s.previous();
        }
    } else if (y >= 40 && y <= 82) {
        if (x < 96)
            s.previous();
        else if (x < 195)
            s.next();
    }
    if (!m_closing)
        redraw();
}

// Returns a null image on failure: no content root, a relative path that leaves it, or a file that
// does not load. Callers test isNull() and decide what to show. Wide pictures are scaled down to
// max_width; smaller ones keep their size.
QImage ChoiceExamPage::question_picture(const std::string& path, int max_width) const
{
    // A relative path names a picture of the content root and must stay inside it.
    std::filesystem::path file(base::utf8_path(path));
    if (file.is_relative()) {
        const std::string root = mock_exam::member_text(m_config, "_subject_content_root");
        if (root.empty())
            return {};
        file = base::utf8_path(root) / file;
        if (!base::_is_within(base::utf8_path(root), file))
            return {};
    }
    QImage picture;
    if (!picture.load(QString::fromStdString(base::path_utf8(file))))
        return {};
    if (picture.width() > max_width)
        picture = picture.scaledToWidth(max_width, Qt::SmoothTransformation);
    return picture;
}

// The canvas itself moves inside the scroll area, so y is already in the coordinates of m_rows.
// The full width of a row counts, and a release in the gap between two rows does nothing.
void ChoiceExamPage::click_question(double y)
{
    if (!accepts_input())
        return;
    for (const OptionRow& row : m_rows)
        if (y >= row.top && y <= row.bottom) {
            m_session->choose(row.key);
            redraw();
            // Needed right after redraw(): that call rebuilds m_rows, so `row` and the loop's
            // iterators are no longer valid.
            return;
        }
}

std::optional<QPoint> ChoiceExamPage::option_point(const std::string& key) const
{
    for (const OptionRow& row : m_rows)
        if (row.key == key)
            return QPoint(40, static_cast<int>((row.top + row.bottom) / 2));
    return std::nullopt;
}

QWidget* ChoiceExamPage::answer_sheet_window() const
{
    if (m_card)
        return m_card;
    return m_sheet;
}

// Calls close() on the window directly, which bypasses the built-in sheet's on_closed, so the
// focus has to be given back here when the caller asks for it.
void ChoiceExamPage::close_answer_sheet(bool restore_grab)
{
    QWidget* open = answer_sheet_window();
    m_card = nullptr;
    if (open)
        open->close();
    if (restore_grab && !m_closing) {
        raise();
        activateWindow();
    }
}

// Keeps at most one sheet open. If m_answer_card is set, it supplies the window and the callbacks
// below are not used.
void ChoiceExamPage::open_answer_sheet(bool confirming)
{
    if ((m_sheet && m_sheet->isVisible()) || (m_card && m_card->isVisible()) || m_closing)
        return;
    if (m_answer_card) {
        m_card = m_answer_card(*this, confirming);
        return;
    }
    ChoiceAnswerSheet::Callbacks callbacks;
    // These lambdas capture `this`, and the sheet reads *m_session. Both hold because the sheet is
    // a child of the page and is deleted with it at the latest.
    callbacks.on_select = [this](std::int64_t index) {
        m_session->go_to(index);
        redraw();
    };
    callbacks.on_finish = [this] { finish_choice_section(); };
    callbacks.on_closed = [this] {
        raise();
        activateWindow();
    };
    m_sheet = new ChoiceAnswerSheet(this, *m_session, m_config, confirming,
                                    [this](const std::string& role) { return colour(role); }, std::move(callbacks));
}

void ChoiceExamPage::finish_choice_section()
{
    if (m_closing)
        return;
    close_answer_sheet(false); // without giving the focus back: the page goes
    m_session->finish_section();
    m_closing = true;
    m_timer.stop();
    m_callbacks.on_exam_expired = {};
    // The callback is moved out and called last, when the section is finished, the timer is
    // stopped and the page is hidden. deleteLater() waits for the event loop, so the object still
    // exists when the callback starts.
    auto finished = std::move(m_callbacks.on_choice_finished);
    hide();
    deleteLater();
    if (finished)
        finished();
}

// m_closing is set first, so closing the sheet and saving cannot lead back in here. Without an
// on_home callback, the parent window is shown again, if there is one.
void ChoiceExamPage::return_home()
{
    if (m_closing)
        return;
    m_closing = true;
    m_timer.stop();
    close_answer_sheet(false);
    m_session->save_position();
    hide();
    deleteLater();
    if (m_callbacks.on_home)
        m_callbacks.on_home();
    else if (parentWidget()) {
        parentWidget()->show();
        parentWidget()->raise();
    }
}

// The main canvas covers the whole page and the scroll area is raised over its middle. At a height
// of 720 the area starts at 40 + 28 = 68 and ends at 720 - 30 = 690, which leaves the bands free
// for clicks.
void ChoiceExamPage::layout_question_canvas()
{
    const double sy = std::max(1, height()) / DESIGN_H;
    const int top = STATUS_H + static_cast<int>(std::max(1.0, 42 * sy));
    const int bottom = height() - static_cast<int>(46 * sy);
    m_canvas->setGeometry(0, 0, width(), height());
    m_question_scroll->setGeometry(0, top, width(), std::max(1, bottom - top));
    m_question_scroll->raise();
    // The vertical bar is always on, so its width is taken off in advance; otherwise it would hide
    // the right edge, and there is no horizontal bar to reach it.
    const int view_width = std::max(1, width() - m_question_scroll->verticalScrollBar()->sizeHint().width());
    m_question_canvas->resize(view_width, std::max(m_question_canvas->height(), m_question_scroll->height()));
}

// Layout comes first, because both drawing steps read their sizes from the canvases it sets.
void ChoiceExamPage::redraw()
{
    layout_question_canvas();
    draw_bands();
    draw_question();
}

void ChoiceExamPage::draw_bands()
{
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    const ChoiceSession& s = *m_session;
    const double w = std::max(1, c.width());
    const double h = std::max(1, c.height());
    const double sx = w / DESIGN_W;
    const double sy = h / DESIGN_H;
    // Fonts and circles use the smaller factor, so circles stay round and text fits when the
    // window is not 16:9; positions use sx and sy separately.
    const double scale = std::min(sx, sy);
    const auto rect = [&](double x1, double y1, double x2, double y2, const std::string& fill,
                          const std::string& outline = {}, double width = 1) {
        ui_kit::ItemOptions options;
        options.fill = fill;
        options.outline = outline;
        options.width = width;
        return c.create_rectangle(x1, y1, x2, y2, options);
    };
    const auto text = [&](double x, double y, const std::string& content, const std::string& fill, double size,
                          const std::string& anchor = "center", bool bold = false) {
        ui_kit::ItemOptions options;
        options.text = content;
        options.fill = fill;
        options.anchor = anchor;
        options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
        return c.create_text(x, y, options);
    };
    // Status bar and navigation band.
    rect(0, 0, w, STATUS_H, colour("top_bar"));
    const double nav_bottom = STATUS_H + std::max(1.0, 42 * sy);
    rect(0, STATUS_H, w, nav_bottom, colour("panel"));
    text(48 * sx, (STATUS_H + nav_bottom) / 2, "上一题", colour("text"), 11);
    text(145 * sx, (STATUS_H + nav_bottom) / 2, "下一题", colour("text"), 11);
    const bool office = is_office_suite_exam(s.subject_code(), &m_config);
    text(105 * sx, 20, design_text(m_subject, "name", office ? "一级计算机基础及WPS Office应用" : "模拟考试"),
         colour("on_color"), 11, "w");
    std::string admission = mock_exam::member_text(m_config, "_mock_exam_admission_no");
    if (admission.empty())
        admission = "1163386350592016";
    text(850 * sx, 20, "考生：" + candidate_name(m_user) + "   准考证号：" + admission, colour("on_color"), 10, "w");
    const bool marked = s.marked(s.current_index());
    rect(1500 * sx, 0, 1625 * sx, STATUS_H, marked ? colour("marked") : colour("top_bar"), colour("border"));
    text(1562 * sx, 20, marked ? "取消标记" : "标记", colour("on_color"), 10, "center", true);
    text(1672 * sx, 20, "答题卡", colour("on_color"), 10);
    text(1767 * sx, 20, clock_text(s.remaining_seconds()), colour("on_color"), 18);
    text(1870 * sx, 20, "交卷", colour("on_color"), 10, "center", true);
    // Bottom band with the numbers of the page that holds the current question.
    const double band_top = h - 46 * sy;
    rect(0, band_top, w, h, colour("panel"));
    text(1765 * sx, (band_top + h) / 2, "上一题", colour("text"), 10);
    text(1867 * sx, (band_top + h) / 2, "下一题", colour("text"), 10);
    const std::int64_t page_start = s.current_index() / 40 * 40;
    // With 60 questions and index 57, page_start is 40 and 20 circles are drawn. A result of zero
    // or less draws none.
    const std::int64_t shown = std::min<std::int64_t>(40, std::min(s.choice_count(), s.item_count()) - page_start);
    for (std::int64_t i = 0; i < shown; ++i) {
        const std::int64_t index = page_start + i;
        const bool answered = !s.answer_of(index).empty();
        // The current question has the larger circle. At 1280 by 720 the radii are 11.3 and 8; the
        // floor of 7 keeps the circles visible in small windows.
        const double radius = std::max(7.0, (index == s.current_index() ? 17 : 12) * scale);
        const double cx = (18 + static_cast<double>(i) * 36.2) * sx;
        const double cy = 1055 * sy;
        ui_kit::ItemOptions circle;
        circle.fill = answered ? colour("answered") : colour("unanswered");
        circle.outline = s.marked(index) ? colour("marked") : answered ? colour("answered") : colour("border");
        circle.width = std::max(1.0, 2 * scale);
        circle.tags = {"number"};
        c.create_oval(cx - radius, cy - radius, cx + radius, cy + radius, circle);
        text(cx, cy, std::to_string(index + 1), answered ? colour("on_color") : colour("text"), 10);
    }
    commit_canvas_frame(c, old);
}

void ChoiceExamPage::draw_question()
{
    ui_kit::Canvas& c = *m_question_canvas;
    const auto old = begin_canvas_frame(c);
    const ChoiceSession& s = *m_session;
    const Value& item = s.current_item();
    // Measured on the main canvas, because the question canvas changes its height with its content
    // and would feed that back into the scale.
    const double scale = std::min(std::max(1, m_canvas->width()) / DESIGN_W, std::max(1, m_canvas->height()) / DESIGN_H);
    const double pad_x = std::max(18.0, 29 * scale);
    // The minimum sizes take over on small windows. At 1280 by 720 (scale 0.667) the badge has y =
    // 24 and radius 12, both from the minimum, while pad_x is 19.3 from the scale.
    const double badge_y = std::max(24.0, 33 * scale);
    const double radius = std::max(12.0, 17 * scale);
    const std::string answer = s.answer_of(s.current_index());
    ui_kit::ItemOptions badge;
    badge.fill = answer.empty() ? colour("unanswered") : colour("answered");
    badge.outline = colour("border");
    c.create_oval(pad_x - radius, badge_y - radius, pad_x + radius, badge_y + radius, badge);
    ui_kit::ItemOptions number;
    number.text = std::to_string(s.current_index() + 1);
    number.fill = answer.empty() ? colour("text") : colour("on_color");
    number.font = ui_kit::exam_canvas_font(12, scale);
    c.create_text(pad_x, badge_y, number);

    const double text_x = pad_x + radius + std::max(12.0, 8 * scale);
    const int wrap = std::max(120, static_cast<int>(c.width() - text_x - std::max(24.0, 40 * scale)));
    const ui_kit::FontSpec title_font = ui_kit::exam_canvas_font(16, scale);
    double y = std::max(12.0, 22 * scale);
    const double line_height = title_font.size * 1.6 + 4;
    for (const std::string& line : wrap_text(mock_exam::member_text(item, "title"), wrap, title_font.size)) {
        ui_kit::ItemOptions options;
        options.text = line;
        options.fill = ui_kit::question_text_color(colour("text"));
        options.font = title_font;
        options.anchor = "nw";
        c.create_text(text_x, y, options);
        y += line_height;
    }
    // Content starts below whichever ends lower, the number badge or the title, so a picture or
    // option cannot run into the badge after a one-line title.
    double top = std::max(badge_y + radius + 22, y + std::max(22.0, 28 * scale));
    const int picture_width = std::max(1, static_cast<int>(c.width() - text_x - 36));
    std::vector<std::string> pictures;
    for (const char* key : {"question_image", "title_image"}) {
        const std::string path = mock_exam::member_text(item, key);
        if (!path.empty())
            pictures.push_back(path);
    }
    if (const Value* more = item.get("image_paths"); more && more->is_sequence())
        for (const Value& path : more->items())
            if (path.is_text() && !path.as_text().empty())
                pictures.push_back(path.as_text());
    // The same path can come from more than one of the sources above; comparing the texts shows it
    // once, at its first place.
    std::vector<std::string> seen;
    for (const std::string& path : pictures) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end())
            continue;
        seen.push_back(path);
        const QImage picture = question_picture(path, picture_width);
        if (picture.isNull()) {
            ui_kit::ItemOptions missing;
            missing.text = "题目图片无法加载";
            missing.fill = colour("marked");
            missing.font = ui_kit::exam_canvas_font(12, scale);
            missing.anchor = "nw";
            missing.tags = {"picture_missing"};
            c.create_text(text_x, top, missing);
            top += 24 + 18;
        } else {
            const int id = exam_picture(c, picture, text_x, top);
            c.add_tag(id, "question_picture");
            top += picture.height() + 18;
        }
    }
    // The rows are rebuilt along with the drawing, so click_question and option_point match what
    // is on the canvas.
    m_rows.clear();
    const ui_kit::FontSpec option_font = ui_kit::exam_canvas_font(14, scale);
    const double row_height = std::max(std::max(32.0, 38 * scale), option_font.size * 1.6 + std::max(10.0, 12 * scale));
    // An item needs an "options" list here, and an option needs two text entries, key and label;
    // at() throws on a shorter one.
    for (const Value& option : item.get("options")->items()) {
        const std::string key = option.items().at(0).as_text();
        const std::string label = "（" + key + "）" + option.items().at(1).as_text();
        // The dot stays at the height of the first line instead of the middle of the row, since a
        // picture can make the row much taller.
        const double dot_y = top + std::min(row_height / 2, std::max(12.0, 16 * scale));
        const double r = std::max(7.0, 9 * scale);
        ui_kit::ItemOptions ring;
        ring.outline = colour("border");
        ring.fill = colour("unanswered");
        c.create_oval(pad_x - r, dot_y - r, pad_x + r, dot_y + r, ring);
        if (key == answer) {
            const double d = std::max(3.0, 5 * scale);
            ui_kit::ItemOptions dot;
            dot.fill = colour("selected");
            dot.tags = {"chosen"};
            c.create_oval(pad_x - d, dot_y - d, pad_x + d, dot_y + d, dot);
        }
        ui_kit::ItemOptions options;
        options.text = label;
        options.fill = ui_kit::question_text_color(colour("text"));
        options.font = option_font;
        options.anchor = "w";
        c.create_text(pad_x + std::max(24.0, 23 * scale), dot_y, options);
        double height = row_height;
        const Value* option_images = item.get("option_images");
        const std::string option_path =
            option_images && option_images->is_map() ? mock_exam::member_text(*option_images, key.c_str()) : "";
        if (!option_path.empty()) {
            const QImage picture = question_picture(option_path, picture_width);
            if (!picture.isNull()) {
                const int id = exam_picture(c, picture, pad_x + std::max(24.0, 23 * scale),
                                            dot_y + option_font.size * 0.8 + 6);
                c.add_tag(id, "option_picture");
                // The picture counts as part of the row, so a click on it chooses the option too.
                height = std::max(row_height, option_font.size * 1.6 + 6 + picture.height() + std::max(10.0, 12 * scale));
            }
        }
        m_rows.push_back({key, top, top + height});
        top += height + std::max(18.0, 22 * scale);
    }
    // The canvas grows with the question; a new question starts at the top of the view.
    const int content = static_cast<int>(top + std::max(18.0, 20 * scale));
    c.resize(c.width(), std::max(m_question_scroll->height(), content));
    // Scrolls up on a change of question alone. tick() redraws about twice a second, and an
    // unconditional reset would throw the candidate back to the top while reading.
    if (m_drawn_index != s.current_index())
        m_question_scroll->verticalScrollBar()->setValue(0);
    m_drawn_index = s.current_index();
    commit_canvas_frame(c, old);
}

// Works on top of the finished frame: the old outline goes by its tag and a new one is added,
// without a redraw for each mouse move. A press gives a thicker outline in the selected colour.
void ChoiceExamPage::point_design(double x, double y, bool pressed)
{
    m_canvas->delete_items("pointer_feedback");
    const std::optional<QRectF> box = hover_box(x, y);
    m_canvas->setCursor(box ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!box || m_session->subject_code() == "66")
        return; // the Python exam changes only the cursor
    const QPoint top_left = design_to_canvas(box->left(), box->top());
    const QPoint bottom_right = design_to_canvas(box->right(), box->bottom());
    ui_kit::ItemOptions outline;
    outline.outline = pressed ? colour("selected") : colour("border");
    outline.width = pressed ? 3 : 2;
    outline.tags = {"pointer_feedback"};
    m_canvas->create_rectangle(top_left.x(), top_left.y(), bottom_right.x(), bottom_right.y(), outline);
}

bool ChoiceExamPage::eventFilter(QObject* watched, QEvent* event)
{
    // Moves and presses are observed and go on to the default handling; releases are the clicks,
    // and returning true ends them here.
    if (watched == m_canvas && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const QPointF design = canvas_to_design(static_cast<QMouseEvent*>(event)->position());
        point_design(design.x(), design.y(), event->type() == QEvent::MouseButtonPress);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == m_canvas) {
            const QPointF design = canvas_to_design(mouse->position());
            click_design(design.x(), design.y());
            return true;
        }
        if (watched == m_question_canvas) {
            click_question(mouse->position().y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChoiceExamPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    redraw();
}

void ChoiceExamPage::keyPressEvent(QKeyEvent* event)
{
    // The keyboard is locked while the choice section runs: the candidate answers with the mouse only.
    event->accept();
}

// Refuses requests from outside, such as the window manager's close command, until one of the two
// regular exits has set m_closing.
void ChoiceExamPage::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        event->ignore();
        raise();
        activateWindow();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace zedo::mock_exam
