/*
 * Runs the operation part of a WPS mock exam in two frameless top-level windows: a status strip
 * with countdown and hand-in, and a controller painted on a canvas with a text widget laid over it
 * for the prompt. Mouse events enter through the event filter, are scaled to a fixed design grid
 * and become actions that change the question, open a tool or rearrange the window. The current
 * index ties together what is drawn, which session is prepared and which stage is saved. A timer
 * redraws the countdown and hands in at the deadline. Once m_closed is set, late timers and events
 * do nothing.
 */
#include "mock_exam/ui/wps_operation_page.h"

#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office_contracts.h"
#include "mock_exam/office_operation_view.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission.h"
#include "mock_exam/ui/exam_window_style.h"
#include "mock_exam/ui/python_result.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "platform/desktop.h"
#include "platform/office_discovery.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

// TICK_MS paces the countdown, so an automatic hand-in can start up to about half a second after
// the deadline. RETRY_MS replaces it only after an automatic hand-in that returned "error".
constexpr int TICK_MS = 500;
constexpr int RETRY_MS = 30000;
// Serves both as the design height for scaling the strip and as the pixels kept free at the top
// when the controller is maximized, docked or dragged.
constexpr int STRIP_HEIGHT = 40;

// One text item of the exam-room canvases in the exam font at the window's scale.
void put_text(ui_kit::Canvas& canvas, double x, double y, const std::string& text, const std::string& fill,
              double size, double scale, const std::string& anchor = "center", bool bold = false, int wrap = 0)
{
    // The font helper applies scale to size, but x, y and wrap are used as given, so callers
    // convert them to canvas pixels first, as draw_panel does with 620 * cx.
    ui_kit::ItemOptions options;
    options.text = text;
    options.fill = fill;
    options.anchor = anchor;
    options.width = wrap;
    options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
    canvas.create_text(x, y, options);
}

void put_box(ui_kit::Canvas& canvas, double x1, double y1, double x2, double y2, const std::string& fill,
             const std::string& outline = {}, bool oval = false)
{
    ui_kit::ItemOptions options;
    options.fill = fill;
    options.outline = outline;
    // Without an outline colour the line width drops to 0, so a plain fill covers its box without
    // a border.
    options.width = outline.empty() ? 0 : 1;
    if (oval)
        canvas.create_oval(x1, y1, x2, y2, options);
    else
        canvas.create_rectangle(x1, y1, x2, y2, options);
}

// The nickname wins over the name, and a generic word for a candidate stands in when both are
// empty, so the strip has something to print after its label.
std::string candidate_name(const Value& user)
{
    for (const char* key : {"nickname", "name"}) {
        const std::string name = member_text(user, key);
        if (!name.empty())
            return name;
    }
    return "考生";
}

// Empty text becomes nullopt instead of an empty path, so callers can tell "not configured" from a
// real folder.
std::optional<fs::path> configured_path(const Value& config, const char* key)
{
    const std::string text = member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(text);
}

} // namespace

// The order of the body matters: items, theme and palette come from the paper, the sessions need
// the items, and the windows need the palette. prepare_current comes after build_windows because
// its recovery dialogs use m_window as their parent, and draw comes last because it reads all of
// these.
WpsOperationExamPage::WpsOperationExamPage(const Value& user, const Value& subject, Value& config,
                                           const ExamRepository& repository, const Value& attempt,
                                           std::optional<std::int64_t> start_index, Callbacks callbacks,
                                           Services services, bool work_area_has_top_bar)
    : m_user(user.is_map() ? user : Value::map()), m_subject(subject.is_map() ? subject : Value::map()),
      m_config(config), m_repository(repository), m_attempt(attempt), m_callbacks(std::move(callbacks)),
      m_services(std::move(services)), m_work_area_has_top_bar(work_area_has_top_bar)
{
    // The paper stored in the attempt takes precedence over the one in the config; an empty map is
    // used if neither is there.
    const Value* paper = m_attempt.is_map() ? m_attempt.get("paper") : nullptr;
    m_paper = paper != nullptr && paper->is_map() ? *paper : (m_config.is_map() && m_config.get("_mock_exam_paper")
                                                                  ? *m_config.get("_mock_exam_paper")
                                                                  : Value::map());
    m_items = validated_wps_operation_items(m_paper);
    m_order = operation_section_order(m_paper);
    m_theme = reference_theme_for_paper(m_paper);
    m_palette = operation_render_palette(m_theme);
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    const double stored = member_number(m_attempt.get("operation_index"));
    // An explicit start index beats the stored one, and a stored value that reads as NaN counts as
    // 0. The clamp then handles stale or wild values: with 6 items, 9 becomes 5 and -2 becomes 0.
    // The upper bound relies on the paper having at least one item.
    m_index = start_index ? *start_index : (std::isnan(stored) ? 0 : static_cast<std::int64_t>(stored));
    m_index = std::clamp<std::int64_t>(m_index, 0, count - 1);

    const OfficeWorkspaceRoots roots = office_workspace_roots(m_config);
    const fs::path workspace = resolve_attempt_workspace(*m_attempt.get("id"), roots.root, roots.legacy);
    // The sessions receive the addresses of the repository and the attempt, not copies, so both
    // must stay alive and in place for as long as m_sessions is used.
    m_sessions = std::make_unique<WpsOperationSessions>(WpsOperationSessions::Options{
        workspace, configured_path(m_config, "_subject_content_root"), &m_repository, &m_attempt, m_items, {},
        m_services.now});

    // Single shot, because tick() restarts the timer itself. That lets it choose between the
    // normal and the retry interval, or stop, and keeps timeouts from repeating while a hand-in is
    // still running.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &WpsOperationExamPage::tick);
    m_redraw.setSingleShot(true);
    // Restarting a running timer resets it, so a burst of resize events ends in one repaint 30 ms
    // after the last of them.
    m_redraw.setInterval(30);
    connect(&m_redraw, &QTimer::timeout, this, &WpsOperationExamPage::draw);
    build_windows(work_area_has_top_bar);
    prepare_current();
    draw();
    m_strip->show();
    m_window->show();
    force_square_corners(m_strip);
    force_square_corners(m_window);
    m_window->raise();
    m_window->activateWindow();
    m_tick.start(TICK_MS);
}

WpsOperationExamPage::~WpsOperationExamPage()
{
    m_tick.stop();
    m_redraw.stop();
    // The coordinator was built with a reference to *m_view, so it has to go before the view does.
    m_coordinator.reset();
    m_view.reset();
    // The materials dialog is a child of m_window and is deleted ahead of it. The two main windows
    // have no parent, so nothing else in Qt's ownership tree would free them.
    delete m_materials.data();
    delete m_window.data();
    delete m_strip.data();
}

// The reference points into m_items and follows m_index at the time of the call. Code that may run
// a dialog before it is done with the item takes a copy, as session_with_recovery does.
const Value& WpsOperationExamPage::current_item() const
{
    return m_items.items().at(static_cast<std::size_t>(m_index));
}

std::string WpsOperationExamPage::colour(const std::string& role) const
{
    return m_palette.at(role);
}

void WpsOperationExamPage::build_windows(bool work_area_has_top_bar)
{
    const Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    m_strip = new QWidget(nullptr, flags);
    m_strip->setWindowTitle("ZEDO考试状态栏");
    m_strip_canvas = new ui_kit::Canvas(m_strip);
    // Mouse input on both canvases and key, close, resize and state events of the controller
    // window are handled in eventFilter. A canvas without this filter would paint but not react.
    m_strip_canvas->installEventFilter(this);
    m_window = new QWidget(nullptr, flags);
    m_window->setWindowTitle("ZEDO考试系统");
    m_canvas = new ui_kit::Canvas(m_window);
    m_canvas->set_background(colour("body"));
    m_canvas->installEventFilter(this);
    m_window->installEventFilter(this);

    m_area = desktop_work_area(m_window);
    const ui_kit::LayoutContract layout = ui_kit::mock_exam_layout("wps_operation");
    // Strip and controller are placed from the same layout and work area, and both get the flag
    // telling whether that area already accounts for a top bar, so the two placements agree. The
    // max with 1 keeps the sizes positive on a very small area.
    const ScreenRect strip = reference_top_bar_geometry(layout, m_area, work_area_has_top_bar);
    m_strip->setGeometry(strip.x, strip.y, std::max(1, strip.width), std::max(1, strip.height));
    const ScreenRect controller = centered_controller_geometry(layout, m_area, work_area_has_top_bar);
    m_window->setGeometry(controller.x, controller.y, std::max(1, controller.width), std::max(1, controller.height));
    m_restore = m_window->geometry();

    // Created after the canvas under the same parent, so it is stacked above the painting. Clicks
    // on it do not reach the canvas, and it must be hidden whenever the panel paints its own text
    // there.
    m_prompt = new QTextEdit(m_window);
    m_prompt->setReadOnly(true);
    m_prompt->setFrameStyle(0);
    m_prompt->setLineWrapMode(QTextEdit::WidgetWidth);
    m_prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_prompt->viewport()->setCursor(Qt::ArrowCursor);
    m_prompt->setFont(ui_kit::to_qfont(ui_kit::exam_canvas_font(11)));
    m_prompt->setStyleSheet(QString::fromStdString("QTextEdit { background: " + colour("body") +
                                                   "; color: " + colour("text") + "; border: none; }"));
    ui_kit::register_question_colors(m_prompt);
}

// Resizes the canvases to their windows before painting, since draw_controller takes its scale
// from the canvas size. Painting first would use the previous size after a resize.
void WpsOperationExamPage::draw()
{
    if (m_closed || !m_window || !m_strip)
        return;
    m_strip_canvas->setGeometry(0, 0, m_strip->width(), m_strip->height());
    m_canvas->setGeometry(0, 0, m_window->width(), m_window->height());
    draw_strip();
    draw_controller();
}

void WpsOperationExamPage::draw_strip()
{
    ui_kit::Canvas& c = *m_strip_canvas;
    const auto old = begin_canvas_frame(c);
    // Positions are written for a strip of 1920 by 40 and stretched separately per axis, while
    // text uses the smaller factor so that it does not outgrow the tighter side. At 1280 by 40, sx
    // is 0.667 and sy is 1, so text shrinks to 0.667 and the hand-in box starts near pixel 1217.
    const double sx = std::max(1, m_strip->width()) / 1920.0;
    const double sy = std::max(1, m_strip->height()) / static_cast<double>(STRIP_HEIGHT);
    const double scale = std::min(sx, sy);
    const double h = std::max(1, m_strip->height());
    const std::string on = colour("on_color");
    put_box(c, 0, 0, m_strip->width(), h, colour("top_bar"));
    put_text(c, 22 * sx, h / 2, "ZEDO考试系统", on, 14, scale, "w", true);
    std::string subject = member_text(m_subject, "name");
    put_text(c, 235 * sx, h / 2, subject.empty() ? "一级计算机基础及WPS Office应用" : subject, on, 11, scale, "w");
    std::string admission = member_text(m_config, "_mock_exam_admission_no");
    if (admission.empty())
        admission = DEFAULT_ADMISSION_NO;
    put_text(c, 1035 * sx, h / 2, "考生：" + candidate_name(m_user) + "   准考证号：" + admission, on, 10, scale, "w");
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    // Uses the same deadline and the same replaceable clock as tick(), so the time shown and the
    // moment of automatic hand-in cannot drift apart.
    const double now = m_services.now ? m_services.now() : wall_clock_seconds();
    put_text(c, 1770 * sx, h / 2, clock_text(remaining_seconds(deadline, now)), on, 15, scale, "center", true);
    // The left edge, 1825, is also the threshold in click_strip; change both together or the
    // painted button and its clickable area no longer match.
    put_box(c, 1825 * sx, 0, m_strip->width(), h, colour("marked"));
    put_text(c, 1870 * sx, h / 2, "交卷", on, 12, scale, "center", true);
    commit_canvas_frame(c, old);
}

void WpsOperationExamPage::draw_controller()
{
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    // The controller is designed on a 750 by 450 grid. A canvas of 1500 by 675 gives cx 2, cy 1.5
    // and a text scale of 1.5. eventFilter applies the inverse to mouse positions, so a new grid
    // size has to be changed there too.
    const double cx = std::max(1, c.width()) / 750.0;
    const double cy = std::max(1, c.height()) / 450.0;
    const double scale = std::min(cx, cy);
    // Subtracting 1 keeps the right and bottom border lines inside the canvas.
    put_box(c, 0, 0, c.width() - 1, c.height() - 1, colour("body"), colour("border"));

    // Tabs: the current item's section is the active one.
    const std::string current_code = member_text(current_item(), "section_code");
    const auto bounds = controller_tab_bounds(6, "wps");
    // The loop stops at the shorter of the two lists, so a paper with fewer sections leaves the
    // remaining tab slots unpainted. A tab's position here is also the index click_controller uses
    // to look up m_order.
    for (std::size_t i = 0; i < m_order.size() && i < bounds.size(); ++i) {
        const auto [left, right] = bounds[i];
        const bool active = m_order[i].first == current_code;
        put_box(c, left * cx, 0, right * cx, 46 * cy, colour(active ? "tabs" : "tab_inactive"), colour("top_bar"));
        const OperationTabIcon icon = operation_tab_icon(m_order[i].first, m_theme, m_palette);
        put_box(c, (left + 9) * cx, 10 * cy, (left + 27) * cx, 35 * cy, icon.fill, colour("top_bar"));
        put_text(c, (left + 18) * cx, 22.5 * cy, icon.label, icon.foreground, 9, scale, "center", true);
        put_text(c, (left + 34) * cx, 22.5 * cy, m_order[i].second, colour("on_color"), 9, scale, "w", active);
    }
    const std::vector<BandTarget> controls = controller_window_controls();
    const std::vector<std::string> labels = operation_window_controls();
    for (std::size_t i = 0; i < controls.size() && i < labels.size(); ++i) {
        put_box(c, controls[i].left * cx, 0, controls[i].right * cx, 46 * cy, colour("tabs"));
        put_text(c, (controls[i].left + controls[i].right) / 2.0 * cx, 22.5 * cy, labels[i], colour("on_color"), 9,
                 scale);
    }

    // Toolbar.
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    put_box(c, 0, 46 * cy, c.width() - 1, 91 * cy, colour("toolbar"), colour("border"));
    // These rectangles only paint. Clicks are resolved by controller_hit_target, so moving a
    // button here does not move its active area. The enabled flag is visual as well: a step past
    // either end is absorbed by the clamp in set_index.
    const struct {
        const char* label;
        int left;
        int right;
        bool enabled;
    } buttons[] = {{"上一题", 7, 96, m_index > 0},     {"下一题", 96, 185, m_index < count - 1},
                   {"工具箱", 196, 272, true},          {"考生文件夹", 280, 389, true},
                   {"查看原始素材", 624, 742, true}};
    for (const auto& button : buttons) {
        put_box(c, button.left * cx, 53 * cy, button.right * cx, 82 * cy,
                colour(button.enabled ? "body" : "disabled"), colour("border"));
        put_text(c, (button.left + button.right) / 2.0 * cx, 67 * cy, button.label,
                 colour(button.enabled ? "text" : "muted"), 10, scale);
    }
    draw_panel(cx, cy);
    draw_footer(cx, cy);
    commit_canvas_frame(c, old);
}

void WpsOperationExamPage::draw_panel(double cx, double cy)
{
    ui_kit::Canvas& c = *m_canvas;
    const double scale = std::min(cx, cy);
    const Value& item = current_item();
    // Anything other than "ready" counts as pending, including an empty status.
    const bool pending = member_text(item, "status") != "ready";
    put_box(c, 8 * cx, 98 * cy, 742 * cx, 397 * cy, colour(pending ? "warning" : "body"));
    put_box(c, 20 * cx, 108 * cy, 56 * cx, 144 * cy, colour("body"), colour("muted"), true);
    put_text(c, 38 * cx, 126 * cy, format_score(item.get("number") ? *item.get("number") : Value()), colour("text"),
             10, scale, "center", true);
    // The prompt widget would cover the painted notice, so it is hidden. Clearing the key makes
    // the next ready question reload its text and start at the top, even if it is the one shown
    // before.
    if (pending) {
        m_prompt->hide();
        m_prompt_key.clear();
        const std::string title = member_text(item, "section_title");
        const std::string message = member_text(item, "status_message");
        put_text(c, 75 * cx, 114 * cy, title, colour("text"), 16, scale, "nw", true);
        put_text(c, 75 * cx, 153 * cy, "本题满分：" + format_score(item.get("score") ? *item.get("score") : Value()) + " 分",
                 colour("muted"), 11, scale, "nw");
        // The wrap width keeps the message inside the panel: starting at 75 and running 620 units,
        // it ends at 695, short of the panel edge at 742.
        put_text(c, 75 * cx, 191 * cy, message.empty() ? PENDING_MESSAGE : message, colour("text"), 13, scale, "nw",
                 false, static_cast<int>(620 * cx));
        put_text(c, 75 * cx, 233 * cy, "题库、原始素材、WPS启动与评分接口均已保留。", colour("muted"), 10, scale, "nw");
        return;
    }
    m_prompt->setGeometry(static_cast<int>(75 * cx), static_cast<int>(112 * cy), static_cast<int>(650 * cx),
                          static_cast<int>(279 * cy));
    std::string key = member_text(item, "exam_id");
    if (key.empty())
        key = member_text(item, "number");
    const std::string text = operation_prompt_text(item);
    // Text is reloaded only when the question or its wording changes, so a repaint after a resize
    // keeps the reader's scroll position. The id is part of the key because two questions with
    // identical text should still each begin at the top.
    if (key + '\n' + text != m_prompt_key) {
        m_prompt->setPlainText(QString::fromStdString(text));
        m_prompt->verticalScrollBar()->setValue(0);
        m_prompt_key = key + '\n' + text;
    }
    m_prompt->show();
}

void WpsOperationExamPage::draw_footer(double cx, double cy)
{
    ui_kit::Canvas& c = *m_canvas;
    const double scale = std::min(cx, cy);
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    put_box(c, 0, 405 * cy, c.width() - 1, c.height() - 1, colour("toolbar"));
    for (std::int64_t i = 0; i < count; ++i) {
        const bool current = i == m_index;
        // The current question gets a larger circle, and the floor of 9 pixels keeps the circles
        // readable when the window is small: at scale 0.5 the radii would be 8 and 6.5, and both
        // become 9.
        const double radius = std::max(9.0, (current ? 16 : 13) * scale);
        // Centres start at 28 and are 43 units apart, so the third circle sits at 114. The label
        // comes from the item's own number field, not from this position.
        const double x = (28 + 43 * static_cast<double>(i)) * cx;
        const double y = 427 * cy;
        put_box(c, x - radius, y - radius, x + radius, y + radius, colour(current ? "current_question" : "body"),
                colour("muted"), true);
        const Value& item = m_items.items()[static_cast<std::size_t>(i)];
        put_text(c, x, y, format_score(item.get("number") ? *item.get("number") : Value()),
                 colour(current ? "on_color" : "text"), 9, scale, "center", current);
    }
    const struct {
        const char* label;
        int left;
        int right;
        int centre;
        bool enabled;
    } buttons[] = {{"上一题", 562, 652, 607, m_index > 0}, {"下一题", 652, 742, 697, m_index < count - 1}};
    for (const auto& button : buttons) {
        put_box(c, button.left * cx, 410 * cy, button.right * cx, 443 * cy,
                colour(button.enabled ? "body" : "disabled"), colour("border"));
        put_text(c, button.centre * cx, 426.5 * cy, button.label, colour(button.enabled ? "text" : "muted"), 10, scale);
    }
}

// Expects design coordinates, not pixels. Called on button release, so it first ends any drag; a
// release that hits no target does nothing more.
void WpsOperationExamPage::click_controller(double x, double y)
{
    if (m_closed)
        return;
    m_drag_pointer.reset();
    ControllerState state;
    state.current_index = static_cast<int>(m_index);
    state.item_count = static_cast<int>(m_items.items().size());
    const std::optional<ControllerHit> hit = controller_hit_target(x, y, state);
    if (!hit)
        return;
    if (hit->action == "tab") {
        // The first tab leaves the operation part. If the callback accepts, the page closes with
        // its stage saved but without on_closed, because the candidate is moving to another part,
        // not leaving for home. A missing callback or a refusal keeps the page open.
        if (hit->index == 0) {
            if (m_callbacks.on_choice_requested && m_callbacks.on_choice_requested())
                shutdown(true, false);
            return;
        }
        // Other tabs jump to the first item of their section. A section without items leaves the
        // current question alone.
        const std::string code = m_order.at(static_cast<std::size_t>(hit->index)).first;
        for (std::size_t i = 0; i < m_items.items().size(); ++i) {
            if (member_text(m_items.items()[i], "section_code") == code) {
                set_index(static_cast<std::int64_t>(i));
                return;
            }
        }
    } else if (hit->action == "previous") {
        set_index(m_index - 1);
    } else if (hit->action == "next") {
        set_index(m_index + 1);
    } else if (hit->action == "question") {
        set_index(hit->index);
    } else if (hit->action == "toolbox") {
        open_toolbox();
    } else if (hit->action == "candidate_folder") {
        open_candidate_folder();
    } else if (hit->action == "original_materials") {
        open_original_materials();
    } else {
        window_action(hit->action);
    }
}

// Lowers the top edge by the strip height unless the work area already excludes it, so a top of 0
// becomes 40. Maximizing and docking use this area and therefore leave the strip visible.
WorkArea WpsOperationExamPage::usable_area() const
{
    WorkArea area = m_area;
    if (!m_work_area_has_top_bar)
        area.top += STRIP_HEIGHT;
    return area;
}

void WpsOperationExamPage::window_action(const std::string& action)
{
    const WorkArea area = usable_area();
    if (action == "pin") {
        m_topmost = !m_topmost;
        // Changing a window flag hides a Qt window, so the show() that follows is needed to bring
        // it back.
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost);
        m_window->show();
    } else if (action == "minimize") {
        m_strip->hide();
        // Dropping the frameless flag does double duty: eventFilter takes its absence on a window
        // that is no longer minimized as the sign of a restore, and then puts the flag and the
        // strip back.
        m_window->setWindowFlag(Qt::FramelessWindowHint, false);
        m_window->showMinimized();
        if (!m_window->isMinimized())
            m_window->hide();
    } else if (action == "maximize") {
        // Maximizing is tracked by m_maximized and plain geometry instead of Qt's window state,
        // since a true maximize could cover the strip. The old geometry is saved just before
        // growing, so the second click returns to it.
        if (m_maximized) {
            m_window->setGeometry(m_restore);
        } else {
            m_restore = m_window->geometry();
            m_window->setGeometry(area.left, area.top, area.right - area.left, area.bottom - area.top);
        }
        m_maximized = !m_maximized;
    } else if (action == "dock_left" || action == "dock_right") {
        const int width = (area.right - area.left) / 2;
        // The right half is measured from the right edge, so it stays flush when the width is odd:
        // an area from 0 to 1367 gives halves of 683 starting at 0 and 684.
        const int x = action == "dock_left" ? area.left : area.right - width;
        m_window->setGeometry(x, area.top, width, area.bottom - area.top);
        // A docked window no longer counts as maximized, so the next maximize saves the docked
        // position as the one to restore.
        m_maximized = false;
    }
    m_redraw.start();
}

void WpsOperationExamPage::click_strip(double x)
{
    if (!m_closed && x >= 1825)
        request_submit(false);
}

void WpsOperationExamPage::set_index(std::int64_t index)
{
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    // Clamping lets callers pass m_index - 1 or + 1 unchecked. On the last of 6 questions, "next"
    // asks for 6, is clamped to 5, equals the current index and returns without saving or
    // redrawing.
    index = std::clamp<std::int64_t>(index, 0, count - 1);
    if (index == m_index || m_closed)
        return;
    m_index = index;
    // Saved before the session is prepared, so the new position is kept even if preparing its
    // materials fails.
    m_repository.save_stage(member_text(m_attempt, "id"), "operation", m_index);
    prepare_current();
    draw();
}

// Returns a session, or null once the candidate declines recovery or the second attempt fails;
// both cases have already been reported. Only a preparation error leads to the offer to extract
// again. Other exceptions from the first attempt go to the caller, which is why
// open_candidate_folder wraps the whole sequence.
std::shared_ptr<WpsOperationSession> WpsOperationExamPage::session_with_recovery()
{
    // Copied so that both attempts work on the same question even though a dialog may run between
    // them.
    const Value item = current_item();
    try {
        return m_sessions->session_for(item);
    } catch (const WpsOperationPreparationError& error) {
        if (!ask("模拟考试", std::string(error.what()) + "\n\n是否重新提取当前题目的素材？")) {
            show("模拟考试", error.what(), true);
            return nullptr;
        }
    }
    try {
        // Extraction is forced at most once per call, so a lasting failure ends in a message, not
        // in a loop of questions.
        m_sessions->force_reextract(item);
        return m_sessions->session_for(item);
    } catch (const std::exception& error) {
        show("模拟考试", std::string("重新提取失败：") + error.what(), true);
        return nullptr;
    }
}

void WpsOperationExamPage::prepare_current()
{
    // A question without a session still goes through pending_folder, the same fallback
    // candidate_folder uses; here the returned path is not needed.
    if (!session_with_recovery())
        m_sessions->pending_folder(current_item());
}

fs::path WpsOperationExamPage::candidate_folder()
{
    if (const std::shared_ptr<WpsOperationSession> session = session_with_recovery())
        return session->candidate_folder();
    return m_sessions->pending_folder(current_item());
}

void WpsOperationExamPage::open_candidate_folder()
{
    try {
        const fs::path folder = candidate_folder();
        if (m_services.open_folder)
            m_services.open_folder(folder);
        else
            platform::shell_open(folder);
    } catch (const std::exception& error) {
        show("模拟考试", std::string("无法打开考生文件夹：\n") + error.what(), true);
    }
}

void WpsOperationExamPage::open_original_materials()
{
    // Readiness is checked first, so a pending question goes straight to the notice without any
    // offer to extract its materials again.
    const std::shared_ptr<WpsOperationSession> session =
        member_text(current_item(), "status") == "ready" ? session_with_recovery() : nullptr;
    if (!session) {
        show("原始素材", "当前题型题库待接入，尚无原始素材。");
        return;
    }
    // Keeps at most one materials dialog open and drops one that may belong to an earlier
    // question.
    delete m_materials.data();
    auto* dialog = new QDialog(m_window);
    m_materials = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("原始素材");
    dialog->resize(620, 420);
    dialog->move(m_window->pos() + QPoint(60, 40));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel("选择素材并复制到考生文件夹", dialog);
    heading->setFont(ui_kit::role_qfont("body_strong"));
    auto* list = new QListWidget(dialog);
    list->setObjectName("materials");
    list->setFont(ui_kit::role_qfont("body"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const Value entries = session->original_entries();
    // The row text doubles as data: the copy handler passes it back to the session as the path, so
    // shortening or decorating it would break copying.
    for (const Value& entry : entries.items())
        list->addItem(QString::fromStdString(member_text(entry, "path")));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* copy = new QPushButton("复制", dialog);
    auto* close = new QPushButton("关闭", dialog);
    for (QPushButton* button : {copy, close}) {
        // The minimum width is measured as ten digits in the button's own font, so it grows with
        // the font size.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QString(10, QChar('0'))));
        buttons->addWidget(button);
    }
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    // Holding the shared pointer ties the dialog to the session it was opened for: switching
    // questions meanwhile neither frees that session nor redirects the copies.
    connect(copy, &QPushButton::clicked, dialog, [this, list, session] {
        std::vector<std::string> paths;
        for (const QListWidgetItem* selected : list->selectedItems())
            paths.push_back(selected->text().toStdString());
        if (paths.empty()) {
            show("原始素材", "请先选择需要复制的素材。");
            return;
        }
        try {
            session->copy_original_entries(paths);
            show("原始素材", "所选素材已复制到考生文件夹。");
        } catch (const std::exception& error) {
            show("原始素材", error.what(), true);
        }
    });
    dialog->show();
}

QMenu* WpsOperationExamPage::open_toolbox(bool popup)
{
    auto* menu = new QMenu(m_window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTearOffEnabled(false);
    for (const ToolboxEntry& entry : operation_toolbox_items(office_suite(member_text(m_subject, "code")))) {
        // The entries live in a temporary that is gone when the loop ends, so the action needs its
        // own copy of the id.
        const std::string id = entry.id;
        menu->addAction(QString::fromStdString(entry.label), this, [this, id] { launch_tool(id); });
    }
    // popup() returns at once and the menu deletes itself on closing. With popup set to false the
    // caller gets the filled menu without it being shown, owned by m_window.
    if (popup)
        menu->popup(QCursor::pos());
    return menu;
}

// Three outcomes: a pending question only shows its status message, the browser and mail tools
// open inside the program on the question's web session, and everything else becomes an external
// Office process.
void WpsOperationExamPage::launch_tool(const std::string& tool_id)
{
    const Value& item = current_item();
    if (member_text(item, "status") != "ready") {
        const std::string message = member_text(item, "status_message");
        show("工具箱", message.empty() ? PENDING_MESSAGE : message);
        return;
    }
    const std::shared_ptr<WpsOperationSession> session = session_with_recovery();
    const std::string code = member_text(item, "section_code");
    try {
        if (tool_id == "ie" || tool_id == "outlook") {
            // Both web tools work on the session's simulated data, so they need a question of the
            // web section with a web session. A declined recovery, which leaves session null, ends
            // in the same hint.
            if (code != "web" || !session || !session->web_session()) {
                show("工具箱", "请在“上网”题中使用该工具。");
                return;
            }
            const auto& open = tool_id == "ie" ? m_services.open_ie : m_services.open_oe;
            if (open) {
                open(m_window, session->web_session());
            } else if (tool_id == "ie") {
                (new internet_tools::WpsWebBrowserWindow(m_window, session->web_session()))->show();
            } else {
                (new internet_tools::WpsOutlookWindow(m_window, session->web_session()))->show();
            }
            return;
        }
    } catch (const std::exception& error) {
        show("工具箱", error.what(), true);
        return;
    }
    // The session may be null here, after a failed recovery; the tool lookup still runs and
    // receives a null pointer.
    const OfficeToolLaunch launch = office_tool_launch(code, member_text(m_subject, "code"), session.get(),
                                                       m_services.finder);
    if (launch.arguments.empty()) {
        show("工具箱", "未找到对应的 " + launch.product + " 程序。", true);
        return;
    }
    try {
        // Only a launch with more than one argument marks the session as opened, and the mark is
        // set before the process starts.
        if (session && launch.arguments.size() > 1)
            session->mark_candidate_opened();
        platform::ProcessOptions options;
        options.arguments = launch.arguments;
        options.working_folder = launch.working_folder;
        if (m_services.start_program)
            m_services.start_program(options);
        else
            platform::start_detached(options);
    } catch (const std::exception& error) {
        show("工具箱", launch.product + " 启动失败：\n" + error.what(), true);
    }
}

// Builds the view and the coordinator on the first call and keeps them, so a retry after an error
// goes through the same pair. The returned status matters to tick(), which looks for "error".
std::string WpsOperationExamPage::request_submit(bool automatic)
{
    if (!m_coordinator) {
        const auto on_finish = [this](const Value& result, bool automatic_hand_in) {
            show_result(result, automatic_hand_in);
        };
        // A supplied view comes first, then the themed one if the paper has a reference theme, and
        // plain message boxes otherwise. The view must exist before the coordinator and the
        // finalizer, which both take a reference to it.
        if (m_services.submission_view) {
            m_view = m_services.submission_view(*this, on_finish);
        } else if (m_theme != nullptr) {
            // The path is copied into the callback, so the view does not depend on m_sessions for
            // it.
            const fs::path workspace = m_sessions->workspace();
            m_view = std::make_unique<ReferenceSubmissionView>(
                m_window, on_finish, &m_repository, [workspace] { return std::optional<fs::path>(workspace); },
                configured_path(m_config, "_subject_content_root"));
        } else {
            m_view = std::make_unique<MessageboxSubmissionView>(m_window, on_finish);
        }
        WpsFinalizeOptions options;
        options.workspace_root = office_workspace_roots(m_config).root;
        options.asset_root = configured_path(m_config, "_subject_content_root");
        m_coordinator = std::make_unique<SubmissionCoordinator>(m_repository, wps_submission_finalizer(*m_view, options),
                                                                *m_view);
    }
    return m_coordinator->request_submit(member_text(m_attempt, "id"), automatic);
}

void WpsOperationExamPage::show_result(const Value& result, bool automatic)
{
    // Stopping the timer keeps the deadline from starting another hand-in while the result is on
    // screen.
    m_tick.stop();
    // The dialog has no parent, so it is not destroyed along with m_window. Its callback closes
    // the page without saving a stage, because the attempt has already been handed in.
    auto* window = new WpsMockResultDialog(nullptr, result, automatic, [this] { shutdown(false, true); }, m_theme);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_result = window;
    window->show();
    window->raise();
}

void WpsOperationExamPage::tick()
{
    if (m_closed)
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_services.now ? m_services.now() : wall_clock_seconds();
    // Time is up at equality too. Only an "error" result rearms the timer, 30 seconds later; any
    // other status leaves it stopped. A NaN deadline compares false, so the page goes on ticking
    // without an automatic hand-in.
    if (deadline <= now) {
        if (request_submit(true) == "error" && !m_closed)
            m_tick.start(RETRY_MS);
        return;
    }
    // Only the strip changes with time, so the controller is not repainted twice a second.
    draw_strip();
    m_tick.start(TICK_MS);
}

// Leaves without handing in: the current question is saved as the stage, and on_closed is called.
void WpsOperationExamPage::close_to_home()
{
    shutdown(true, true);
}

// The callers choose the two flags: going home saves and notifies, switching to the choice part
// only saves, and closing the result only notifies.
void WpsOperationExamPage::shutdown(bool save_stage, bool notify)
{
    if (m_closed)
        return;
    // Set before anything else, so a second request, or an event arriving during teardown, returns
    // early and neither saves nor notifies twice.
    m_closed = true;
    m_tick.stop();
    m_redraw.stop();
    if (save_stage)
        m_repository.save_stage(member_text(m_attempt, "id"), "operation", m_index);
    // Deferred deletion is required because shutdown often runs inside an event of one of these
    // windows, such as a click or the Escape key; deleting it at once would pull the widget out
    // from under its own handler.
    if (m_materials)
        m_materials->deleteLater();
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
    // Notification comes last, after the stage is saved and the windows are scheduled for
    // deletion, and no member is used after it.
    if (notify && m_callbacks.on_closed)
        m_callbacks.on_closed();
}

void WpsOperationExamPage::show(const std::string& title, const std::string& text, bool error)
{
    if (m_services.show) {
        m_services.show(title, text, error);
    } else if (error) {
        QMessageBox::critical(m_window, QString::fromStdString(title), QString::fromStdString(text));
    } else {
        QMessageBox::information(m_window, QString::fromStdString(title), QString::fromStdString(text));
    }
}

bool WpsOperationExamPage::ask(const std::string& title, const std::string& text)
{
    if (m_services.ask)
        return m_services.ask(title, text);
    // Only Yes counts as agreement; dismissing the box is treated as a refusal.
    return QMessageBox::question(m_window, QString::fromStdString(title), QString::fromStdString(text)) ==
           QMessageBox::Yes;
}

bool WpsOperationExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_closed)
        return QObject::eventFilter(watched, event);
    // Maps pixels back to the 750 by 450 grid: on a canvas 1500 wide, a click at 900 becomes 450.
    // The max with 1 avoids dividing by zero.
    const auto design = [this](const QMouseEvent* mouse) {
        return QPointF(mouse->position().x() * 750 / std::max(1, m_canvas->width()),
                       mouse->position().y() * 450 / std::max(1, m_canvas->height()));
    };
    if (watched == m_canvas) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            const QPointF point = design(mouse);
            // A drag can begin only in the top band, left of 639. Pointer and window positions are
            // both recorded at the press.
            if (point.y() <= 46 && point.x() < 639) {
                m_drag_pointer = mouse->globalPosition().toPoint();
                m_drag_window = m_window->pos();
            }
        } else if (event->type() == QEvent::MouseMove && m_drag_pointer && !m_maximized) {
            // The new position is the recorded start plus the whole pointer movement, not a sum of
            // small steps, so rounding and clamping do not build up. A window at (100, 100) with
            // the pointer moved by (30, 10) goes to (130, 110), then is held inside the work area
            // below the strip.
            const QPoint to = m_drag_window + (mouse->globalPosition().toPoint() - *m_drag_pointer);
            const ScreenRect rect = clamp_rect_to_work_area(to.x(), to.y(), m_window->width(), m_window->height(),
                                                            m_area, m_work_area_has_top_bar ? 0 : STRIP_HEIGHT,
                                                            ui_kit::layout_int(ui_kit::mock_exam_layout("wps_operation"),
                                                                               "work_margin"));
            m_window->move(rect.x, rect.y);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPointF point = design(mouse);
            click_controller(point.x(), point.y());
            return true;
        }
    } else if (watched == m_strip_canvas && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        click_strip(mouse->position().x() * 1920 / std::max(1, m_strip_canvas->width()));
        return true;
    } else if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            m_redraw.start();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close_to_home();
            return true;
        } else if (event->type() == QEvent::Close) {
            // The close request is refused and turned into a shutdown, so the stage is saved and
            // both windows go together instead of the controller vanishing alone.
            event->ignore();
            close_to_home();
            return true;
        } else if (event->type() == QEvent::WindowStateChange && !m_window->isMinimized() &&
                   m_window->windowFlags().testFlag(Qt::FramelessWindowHint) == false) {
            // Mapped again after minimising: frameless, with the strip shown and both raised.
            QTimer::singleShot(0, this, [this] {
                // Runs from the event loop because changing flags hides and shows the window
                // again, which should not happen in the middle of its own state change. The page
                // may have closed in between, hence the second check.
                if (m_closed || !m_window)
                    return;
                m_window->setWindowFlag(Qt::FramelessWindowHint, true);
                m_window->show();
                m_strip->show();
                m_strip->raise();
                m_window->raise();
                force_square_corners(m_window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
