// The drawing of the Office operation section window: the status strip and the controller's tabs, toolbar,
// question panel and footer, in design coordinates stretched to the window.

#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

#include "mock_exam/candidate_files.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/operation_view.h"
#include "mock_exam/office/ui/operation_page.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

// The strip's design height, from which the vertical scale is derived. `operation_page.cpp` has a
// constant of the same value for the room kept free above the controller.
constexpr int STRIP_HEIGHT = 40;

// One text item of the exam-room canvases in the exam font at the window's scale.
int put_text(ui_kit::Canvas& canvas, double x, double y, const std::string& text, const std::string& fill,
             double size, double scale, const std::string& anchor = "center", bool bold = false, int wrap = 0,
             double max_width = 0)
{
    // The coordinates are window pixels already; `scale` affects the font alone, so callers
    // multiply positions and widths themselves.
    ui_kit::ItemOptions options;
    options.text = text;
    options.fill = fill;
    options.anchor = anchor;
    options.width = wrap;
    options.max_width = max_width;
    options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
    return canvas.create_text(x, y, options);
}

int put_box(ui_kit::Canvas& canvas, double x1, double y1, double x2, double y2, const std::string& fill,
            const std::string& outline = {}, bool oval = false)
{
    ui_kit::ItemOptions options;
    options.fill = fill;
    options.outline = outline;
    // Without an outline colour the line width is 0, so plain areas fill their rectangle without a
    // border.
    options.width = outline.empty() ? 0 : 1;
    return oval ? canvas.create_oval(x1, y1, x2, y2, options) : canvas.create_rectangle(x1, y1, x2, y2, options);
}

// The nickname is preferred to the name, and a user with neither gets a general word for a
// candidate.
std::string candidate_name(const Value& user)
{
    for (const char* key : {"nickname", "name"}) {
        const std::string name = member_text(user, key);
        if (!name.empty())
            return name;
    }
    return "考生";
}

} // namespace

// Does nothing once the page is closed or a window is gone, so a late redraw is harmless. The
// canvases take the windows' sizes first, because the drawing functions derive their scale from
// those.
void WpsOperationExamPage::draw()
{
    if (m_closed || !m_window || !m_strip)
        return;
    m_strip_canvas->setGeometry(0, 0, m_strip->width(), m_strip->height());
    m_canvas->setGeometry(0, 0, m_window->width(), m_window->height());
    draw_strip();
    draw_controller();
}

// `tick` calls this on its own, so the clock moves without the controller being drawn again.
void WpsOperationExamPage::draw_strip()
{
    ui_kit::Canvas& c = *m_strip_canvas;
    // What this returns goes to `commit_canvas_frame` after the last item. `draw_panel` and
    // `draw_footer` begin no frame of their own, as they draw within that of `draw_controller`.
    const auto old = begin_canvas_frame(c);
    // Positions stretch separately in each direction, while text takes the smaller factor so that
    // it fits both. A strip of 1280x40 gives sx = 0.667 and sy = 1: the clock is centred at x =
    // 1180 and its font shrinks to two thirds.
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
    // The same deadline and clock as in `tick`, so the time shown and the moment of the automatic
    // hand-in agree.
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_services.now ? m_services.now() : wall_clock_seconds();
    put_text(c, 1770 * sx, h / 2, clock_text(remaining_seconds(deadline, now)), on, 15, scale, "center", true);
    // Starts at the edge that `click_strip` tests. At 1280 pixels it lies at about 1217, which
    // `eventFilter` converts back to 1825.
    put_box(c, 1825 * sx, 0, m_strip->width(), h, colour("marked"));
    put_text(c, 1870 * sx, h / 2, "交卷", on, 12, scale, "center", true);
    commit_canvas_frame(c, old);
}

void WpsOperationExamPage::draw_controller()
{
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    const double cx = std::max(1, c.width()) / 750.0;
    const double cy = std::max(1, c.height()) / 450.0;
    const double scale = std::min(cx, cy);
    // The far edges stay one pixel inside the canvas, so the border on the right and at the bottom
    // remains visible.
    put_box(c, 0, 0, c.width() - 1, c.height() - 1, colour("body"), colour("border"));

    // Tabs: the current item's section is the active one.
    const std::string current_code = member_text(current_item(), "section_code");
    const auto bounds = controller_tab_bounds(6, "wps");
    // Stops at the shorter list: sections beyond the available tab bounds are not drawn.
    for (std::size_t i = 0; i < m_order.size() && i < bounds.size(); ++i) {
        const auto [left, right] = bounds[i];
        // Compared by section code, so moving between questions of one section keeps the same tab
        // lit.
        const bool active = m_order[i].first == current_code;
        const int tab =
            put_box(c, left * cx, 0, right * cx, 46 * cy, colour(active ? "tabs" : "tab_inactive"), colour("top_bar"));
        const OperationTabIcon icon = operation_tab_icon(m_order[i].first, m_theme, m_palette);
        // Offsets within the tab: the icon spans 9 to 27 with its label centred at 18, and the
        // title begins at 34. For a tab starting at 100 these are 109, 127, 118 and 134.
        put_box(c, (left + 9) * cx, 10 * cy, (left + 27) * cx, 35 * cy, icon.fill, colour("top_bar"));
        put_text(c, (left + 18) * cx, 22.5 * cy, icon.label, icon.foreground, 9, scale, "center", true);
        // The tab's width is fixed: a longer title ends in "…" and is read whole in the tab's tooltip.
        const int title = put_text(c, (left + 34) * cx, 22.5 * cy, m_order[i].second, colour("on_color"), 9, scale,
                                   "w", active, 0, controller_tab_title_room(bounds[i]) * cx);
        c.share_tooltip(title, tab);
    }
    const std::vector<BandTarget> controls = controller_window_controls();
    const std::vector<std::string> labels = operation_window_controls();
    // Labels and button areas are matched by position alone, so both lists must keep the same
    // order.
    for (std::size_t i = 0; i < controls.size() && i < labels.size(); ++i) {
        put_box(c, controls[i].left * cx, 0, controls[i].right * cx, 46 * cy, colour("tabs"));
        put_text(c, (controls[i].left + controls[i].right) / 2.0 * cx, 22.5 * cy, labels[i], colour("on_color"), 9,
                 scale);
    }

    // Toolbar.
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    put_box(c, 0, 46 * cy, c.width() - 1, 91 * cy, colour("toolbar"), colour("border"));
    // The flags only set the colours: with one item both step buttons look disabled, with 8 items
    // at index 0 only the first does. Clicks are resolved by `controller_hit_target`, so the edges
    // here have to agree with its answers.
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

// Shows an item in one of two ways: a notice painted on the canvas, or the text widget laid over
// it.
void WpsOperationExamPage::draw_panel(double cx, double cy)
{
    ui_kit::Canvas& c = *m_canvas;
    const double scale = std::min(cx, cy);
    const Value& item = current_item();
    // Any status other than "ready", a missing one included, counts as pending.
    const bool pending = member_text(item, "status") != "ready";
    put_box(c, 8 * cx, 98 * cy, 742 * cx, 397 * cy, colour(pending ? "warning" : "body"));
    put_box(c, 20 * cx, 108 * cy, 56 * cx, 144 * cy, colour("body"), colour("muted"), true);
    put_text(c, 38 * cx, 126 * cy, format_score(item.get("number") ? *item.get("number") : Value()), colour("text"),
             10, scale, "center", true);
    if (pending) {
        // The widget would cover the notice. Clearing the key makes the next ready item load its
        // text afresh, even if it is the one shown before.
        m_prompt->hide();
        m_prompt_key.clear();
        const std::string title = member_text(item, "section_title");
        const std::string message = member_text(item, "status_message");
        put_text(c, 75 * cx, 114 * cy, title, colour("text"), 16, scale, "nw", true);
        put_text(c, 75 * cx, 153 * cy, "本题满分：" + format_score(item.get("score") ? *item.get("score") : Value()) + " 分",
                 colour("muted"), 11, scale, "nw");
        put_text(c, 75 * cx, 191 * cy, message.empty() ? PENDING_MESSAGE : message, colour("text"), 13, scale, "nw",
                 false, static_cast<int>(620 * cx));
        put_text(c, 75 * cx, 233 * cy, "题库、原始素材、WPS启动与评分接口均已保留。", colour("muted"), 10, scale, "nw");
        return;
    }
    m_prompt->setGeometry(static_cast<int>(75 * cx), static_cast<int>(112 * cy), static_cast<int>(650 * cx),
                          static_cast<int>(279 * cy));
    // Items without an exam id are told apart by their number.
    std::string key = member_text(item, "exam_id");
    if (key.empty())
        key = member_text(item, "number");
    const std::string text = operation_prompt_text(item);
    // Setting the text returns the reader to the top, so redraws after a resize or a window action
    // must skip it while the question is the same. The text is part of the key, so an altered
    // prompt under the same id is still loaded.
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
        // The current question's circle is larger, 16 against 13, but none gets smaller than 9
        // pixels. At scale 0.5 both come out as 9, and the colours alone mark the current one.
        const double radius = std::max(9.0, (current ? 16 : 13) * scale);
        // Circles stand 43 design units apart from 28 on: index 3 is at 157. The row has room for
        // thirteen, since the last is centred at 544 and ends at 560 when current, just before the
        // step buttons at 562.
        const double x = (28 + 43 * static_cast<double>(i)) * cx;
        const double y = 427 * cy;
        put_box(c, x - radius, y - radius, x + radius, y + radius, colour(current ? "current_question" : "body"),
                colour("muted"), true);
        const Value& item = m_items.items()[static_cast<std::size_t>(i)];
        // The label is the item's own number, which need not equal its position plus one.
        put_text(c, x, y, format_score(item.get("number") ? *item.get("number") : Value()),
                 colour(current ? "on_color" : "text"), 9, scale, "center", current);
    }
    // Second pair of step buttons, under the same conditions as those in the toolbar. `centre` is
    // the midpoint written out, (562 + 652) / 2 = 607, and must follow any change of the edges.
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

} // namespace zedo::mock_exam
