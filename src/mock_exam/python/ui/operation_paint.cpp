// The pictures of the Python exam's operation section: the 750x450 shell composed from the reference
// screenshots (the active tab, the toolbar and footer bands, the navigation buttons in their states), turned
// into a picture of the window's size (a catalogue paper's shell is stretched to it), the question numbers in
// the footer, the question itself on its scrolled canvas, with fonts and pictures scaled by the screen against
// 1920x1080, and a catalogue paper's outline of the control under the pointer.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "base/record_text.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/ui/operation_page.h"
#include "mock_exam/python/ui/window_surfaces.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "services/notes/note_page_key.h"
#include "services/notes/ui/notes_ui.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

constexpr int PAGE_SIZE = 14;
constexpr int SCROLL_BAR_WIDTH = 15;
// The design y where the toolbar ends. With CONTENT_HEIGHT it reaches 405, where the footer
// begins, so the two must change together; the exam room uses this top as plain window pixels.
constexpr int CONTENT_TOP = 95;
// A key for operation_font, which gives this size 16 pixels at full scale and not 14.
constexpr int OPERATION_BODY_FONT_SIZE = 14;
constexpr int CONTENT_HEIGHT = 310;

/// The controls a catalogue paper outlines under the pointer, in design space: the tab strip, the footer and
/// the toolbar's left and right parts.
constexpr DesignBox POINTER_BOXES[] = {{0, 10, 430, 48}, {0, 405, 750, 450}, {0, 50, 405, 95}, {620, 50, 750, 95}};

/// The section screenshots, in the order the shell reads them.
constexpr const char* SHELL_PICTURES[] = {"desktop_control_start.png", "operation_basic_shell.png",
                                          "operation_simple_shell.png", "operation_comprehensive_shell.png"};

// Takes edges where QRect takes a size, with right and bottom exclusive: box(7, 52, 95, 84) is 88
// by 32 and its last column is x 94. Neighbouring boxes can therefore share an edge value without
// overlapping.
QRect box(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

/// The font of a size: 18 in the reference random family, the others in the detail family; the pixel height
/// (16 for the body size, 24 for 18, else the size) scaled by the screen, at least 8.
ui_kit::FontSpec operation_font(int size, double scale, const std::string& weight = "normal")
{
    // At scale 0.75 the body size gives 16 * 0.75 = 12 pixels and size 18 gives 18; size 10 at
    // scale 0.5 would give 5 and is raised to 8.
    const int base = size == OPERATION_BODY_FONT_SIZE ? 16 : size == 18 ? 24 : size;
    const int pixels = std::max(8, static_cast<int>(std::lround(base * scale)));
    return {size == 18 ? ui_kit::REFERENCE_RANDOM_FONT : ui_kit::REFERENCE_DETAIL_FONT, -pixels, weight};
}

int text_item(ui_kit::Canvas& canvas, double x, double y, const std::string& text, const std::string& fill,
              const ui_kit::FontSpec& font, const std::string& anchor, const std::vector<std::string>& tags = {})
{
    ui_kit::ItemOptions options;
    options.text = text;
    options.fill = fill;
    options.font = font;
    options.anchor = anchor;
    options.tags = tags;
    return canvas.create_text(x, y, options);
}

/// The shell without installed screenshots: the tabs, toolbar and footer drawn plainly in the exam colours.
QImage plain_shell(int active_tab, bool first, bool last)
{
    // A new QImage holds undefined pixels, so the white fill must come before any drawing.
    QImage shell(750, 450, QImage::Format_RGB32);
    shell.fill(Qt::white);
    QPainter painter(&shell);
    QFont font = ui_kit::to_qfont({ui_kit::REFERENCE_RANDOM_FONT, -13, "normal"});
    painter.setFont(font);
    painter.fillRect(box(0, 0, 750, 47), exam_qcolour("controller_blue"));
    static const struct {
        int left, right;
        const char* label;
    } tabs[] = {{0, 80, "选择题"}, {80, 195, "基本操作题"}, {195, 310, "简单应用题"}, {310, 430, "综合应用题"}};
    // Each tab starts one pixel in from its left edge, which leaves a thin line of the blue band
    // between neighbours. The active tab swaps the two colours of the others.
    for (int i = 0; i < 4; ++i) {
        const bool active = i == active_tab;
        painter.fillRect(box(tabs[i].left + 1, 1, tabs[i].right, 47), exam_qcolour(active ? "white" : "tab_blue"));
        painter.setPen(exam_qcolour(active ? "tab_blue" : "white"));
        painter.drawText(box(tabs[i].left + 1, 1, tabs[i].right, 47), Qt::AlignCenter, tabs[i].label);
    }
    static const char* const controls[] = {"⊙", "–", "□", "◀", "▶"};
    // Six edges for five controls: control i spans from entry i to entry i + 1, so the last 750
    // serves only as a right edge.
    static const int control_left[] = {639, 661, 683, 706, 728, 750};
    painter.setPen(Qt::white);
    for (int i = 0; i < 5; ++i)
        painter.drawText(box(control_left[i], 1, control_left[i + 1], 46), Qt::AlignCenter, controls[i]);
    painter.fillRect(box(0, 47, 750, 96), exam_qcolour("panel_gray"));
    painter.fillRect(box(0, 404, 750, 450), exam_qcolour("panel_gray"));
    // The outline rectangle is one pixel smaller because drawRect with a thin pen paints one pixel
    // past the given width and height. The pen is set twice, first for the border and then for the
    // label.
    const auto button = [&](const QRect& rect, const char* label, bool disabled) {
        painter.setPen(exam_qcolour("border_blue_gray"));
        painter.setBrush(Qt::white);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(exam_qcolour(disabled ? "disabled" : "text"));
        painter.drawText(rect, Qt::AlignCenter, label);
    };
    button(box(7, 54, 95, 84), "上一题", first);
    button(box(95, 54, 185, 84), "下一题", last);
    button(box(190, 54, 275, 84), "工具箱", false);
    button(box(275, 54, 405, 84), "考生文件夹", false);
    button(box(620, 54, 749, 84), "查看原始素材", false);
    button(box(562, 410, 650, 443), "上一题", first);
    button(box(650, 410, 741, 443), "下一题", last);
    return shell;
}

} // namespace

// Horizontal places are design x values of a 1920 wide strip times sx, while the vertical centre
// comes from the strip's real height. Everything is drawn between begin_canvas_frame and
// commit_canvas_frame.
void PythonOperationExamPage::draw_strip()
{
    ui_kit::Canvas& strip = *m_strip_canvas;
    const auto old = begin_canvas_frame(strip);
    const double sx = std::max(1, strip.width()) / 1920.0;
    const double middle = strip.height() / 2.0;
    const fs::path folder = reference_asset_folder(member_path(m_config, "_subject_content_root"));
    // The image is null when the file is absent or unreadable, and that alone decides between the
    // two backgrounds below.
    const QImage raw(QString::fromStdString(base::path_utf8(folder / "exam_top_bar_timer_base.png")));
    if (!raw.isNull()) {
        // The picture carries the header's slots and the hand-in button; the candidate goes over its own
        // identity area.
        exam_picture(strip, ui_kit::resize_lanczos(clear_python_header_identity(raw), std::max(1, strip.width()),
                                                   std::max(1, strip.height())));
    } else {
        // Without the installed picture the slots and the hand-in button are drawn plainly.
        exam_box(strip, 0, 0, strip.width(), strip.height(), "top_dark_blue");
        // Text shrinks with a narrow strip but does not grow on a wide one: at sx 0.5 size 14
        // becomes 7, size 10 would become 5 and is held at 6, and at sx 2 both keep their design
        // size.
        const auto size = [sx](int design) {
            return std::max(6, static_cast<int>(std::lround(design * std::min(1.0, sx))));
        };
        static const char* const labels[] = {"收起", "试题", "进度", "帮助"};
        for (int slot = 0; slot < 4; ++slot)
            exam_text(strip, (1580 + slot * 40) * sx, middle, labels[slot], "white", size(10));
        exam_box(strip, 1824 * sx, 4, 1916 * sx, strip.height() - 4, "submit_red");
        exam_text(strip, 1870 * sx, middle, "交卷", "white", size(14), "center", true);
    }
    // Follows both branches, so the candidate's identity lies over either background.
    draw_python_header_identity(strip, strip.width(), strip.height(), m_user, admission());
    const QSize screen = screen_size();
    const double scale = std::min(screen.width() / 1920.0, screen.height() / 1080.0);
    // The time left is worked out from the fixed deadline at each draw and not counted down, so a
    // late or skipped redraw cannot make the clock drift.
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    text_item(strip, 1767 * sx, middle, clock_text(remaining_seconds(deadline, now())),
              role_colour("on_primary"), operation_font(18, scale), "center", {"python_clock"});
    commit_canvas_frame(strip, old);
}

// The at() lookup throws for a role the palette lacks. The result refers into m_colours, so it
// holds only while that entry stays in place.
const std::string& PythonOperationExamPage::role_colour(const std::string& role) const
{
    return m_colours.at(role);
}

// Tries the callback first, then the screen of the window, then the primary screen. With none of
// them it answers 1920x1080, the reference size, at which the scales become 1.
QSize PythonOperationExamPage::screen_size() const
{
    if (m_callbacks.screen_size)
        return m_callbacks.screen_size();
    const QScreen* screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1920, 1080);
}

// Starts from the first screenshot and pastes the regions that fit the current question over it.
// It needs a valid m_index and the four entries made by load_pictures, null ones included.
QImage PythonOperationExamPage::compose_shell() const
{
    const Value& item = m_items.items().at(static_cast<std::size_t>(m_index));
    const std::string section = python_item_section(item);
    // The number serves both as a tab index in plain_shell and as an index into m_pictures, so the
    // two orders must agree. A section with another name counts as basic operation.
    const int active = section == "simple_application" ? 2 : section == "comprehensive_application" ? 3 : 1;
    const bool first = m_index == 0;
    // A paper with a single question is first and last at once, so both directions show their
    // disabled state.
    const bool last = m_index == static_cast<std::int64_t>(m_items.items().size()) - 1;
    // One unreadable screenshot is enough for the plain shell, since the states are cut from
    // several of them and cannot be mixed with drawn parts.
    for (const QImage& picture : m_pictures)
        if (picture.isNull())
            return plain_shell(active, first, last);
    const QImage& basic = m_pictures[1];
    const QImage& simple = m_pictures[2];
    const QImage& comprehensive = m_pictures[3];
    // The painter works on a deep copy, so the stored base picture stays unchanged for the next
    // composition.
    QImage shell = m_pictures[0].copy();
    QPainter painter(&shell);
    // Source and target use the same coordinates, which works because load_pictures asks for
    // 750x450 for each screenshot.
    const auto paste = [&painter](const QImage& from, const QRect& area) { painter.drawImage(area.topLeft(), from, area); };
    // The tab strip and the two bands go on first; the navigation buttons lie inside the bands and
    // would be covered if they were pasted earlier.
    paste(m_pictures[static_cast<std::size_t>(active)], box(1, 1, 430, 48));
    paste(basic, box(1, 48, 749, 95));
    paste(basic, box(1, 405, 749, 449));
    // Each button state is cut from the screenshot that shows it.
    const QImage& previous = first ? basic : simple;
    paste(previous, box(7, 52, 95, 84));
    paste(previous, box(562, 410, 650, 443));
    // The basic screenshot supplies the disabled previous button and the enabled next one. With
    // six questions, index 0 takes both pairs from it, index 3 takes previous from the simple one,
    // and index 5 takes next from the comprehensive one.
    const QImage& next = last ? comprehensive : basic;
    paste(next, box(95, 52, 185, 84));
    paste(next, box(650, 410, 741, 443));
    return shell;
}

// Fills m_pictures in the order of SHELL_PICTURES, which compose_shell relies on. An empty content
// root is passed as no folder and not as an empty path.
void PythonOperationExamPage::load_pictures()
{
    const std::string root = mock_exam::member_text(m_config, "_subject_content_root");
    const fs::path folder =
        reference_asset_folder(root.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(root)));
    // Clearing first keeps a repeated load at four entries. A null picture is stored as well, so
    // the others keep their index.
    m_pictures.clear();
    for (const char* name : SHELL_PICTURES)
        m_pictures.push_back(load_exam_picture(folder / base::utf8_path(name), 750, 450));
}

// Redraws the whole shell at the window's present size: the background first, then the footer
// numbers over it. The width and height are at least 1, so scaling never gets an empty size.
void PythonOperationExamPage::draw_controller()
{
    const int width = std::max(1, m_window->width());
    const int height = std::max(1, m_window->height());
    m_canvas->setGeometry(0, 0, width, height);
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    // Without a chrome object the surface is drawn as undocked, not maximised and topmost.
    if (m_python_paper)
        exam_picture(c, operation_surface(compose_shell(), width, height, m_chrome ? m_chrome->dock_edge() : "",
                                          m_chrome && m_chrome->maximized(), !m_chrome || m_chrome->topmost()));
    else
        exam_picture(c, ui_kit::resize_lanczos(compose_shell(), width, height));
    draw_footer_numbers();
    commit_canvas_frame(c, old);
    if (!m_python_paper)
        draw_pointer(); // the outline under the pointer outlives the clock's redraws
}

// Places depend on the window, but circle and font sizes depend on the screen. Shrinking the
// window therefore moves the numbers closer together without making them smaller.
void PythonOperationExamPage::draw_footer_numbers()
{
    ui_kit::Canvas& c = *m_canvas;
    const QSize screen = screen_size();
    const double scale = std::min(screen.width() / 1920.0, screen.height() / 1080.0);
    const auto count = static_cast<std::int64_t>(m_items.items().size());
    const int height = c.height();
    // The exam room's footer is the window's bottom 45 pixels; a stretched shell's is design y 405 to 449.
    const double fx = m_python_paper ? 1.0 : std::max(1, c.width()) / 750.0;
    const double fy = m_python_paper ? 1.0 : std::max(1, height) / 450.0;
    const double panel_top = m_python_paper ? height - 45 : 405 * fy;
    const double panel_bottom = m_python_paper ? height - 1 : 449 * fy;
    ui_kit::ItemOptions panel;
    panel.fill = role_colour("secondary_background");
    // The narrow panel still holds six numbers: the sixth circle is centred at 20 + 5 * 36 = 200
    // and ends at 216 with the largest radius at scale 1. The fourteenth ends at 504, within 540.
    c.create_rectangle(1 * fx, panel_top, (count <= 6 ? 230 : 540) * fx, panel_bottom, panel);
    // Integer division finds the first index of the current page: index 17 gives 14, so the loop
    // draws 14 to 27 or stops earlier at the last question.
    const std::int64_t page_start = m_index / PAGE_SIZE * PAGE_SIZE;
    for (std::int64_t k = 0; k < PAGE_SIZE && page_start + k < count; ++k) {
        const bool current = page_start + k == m_index;
        // The current question is marked by a larger circle and digit and not by colour. On small
        // screens both radii can meet at the minimum of 8.
        const double radius = std::max(8.0, (current ? 16 : 13) * scale);
        const double x = (20 + static_cast<double>(k) * 36) * fx;
        const double y = m_python_paper ? height - 27 : 423 * fy;
        ui_kit::ItemOptions circle;
        circle.fill = role_colour("card_background");
        circle.outline = role_colour("border_control");
        circle.tags = {"question_number"};
        c.create_oval(x - radius, y - radius, x + radius, y + radius, circle);
        text_item(c, x, y, mock_exam::member_text(m_items.items().at(static_cast<std::size_t>(page_start + k)), "number"),
                  role_colour("text_primary"), operation_font(current ? 10 : 9, scale), "center", {"question_number"});
    }
}

// Fits the scroll area between toolbar and footer, two pixels in from each side. In the exam room
// these bands have fixed heights, 95 above and 45 below, which make up the 140 taken from the
// window's height.
void PythonOperationExamPage::place_content()
{
    const int width = std::max(1, m_window->width() - 4);
    int top = CONTENT_TOP;
    int height = std::max(1, m_window->height() - 140);
    int bar = SCROLL_BAR_WIDTH;
    if (!m_python_paper) {
        // The stretched shell's body: design y 95, 310 high, the scroll bar scaled with it.
        const double fx = std::max(1, m_window->width()) / 750.0;
        // A 1500x900 window gives top 190, height 620 and a bar of 30; the body ends at 810,
        // exactly where draw_footer_numbers starts its panel.
        const double fy = std::max(1, m_window->height()) / 450.0;
        top = static_cast<int>(std::lround(CONTENT_TOP * fy));
        height = std::max(1, static_cast<int>(std::lround(CONTENT_HEIGHT * fy)));
        bar = std::max(12, static_cast<int>(std::lround(SCROLL_BAR_WIDTH * std::min(fx, fy))));
    }
    // Setting a style sheet makes Qt restyle the widget, so it is skipped while the width is
    // unchanged. The stored width is also what draw_content takes off for the bar.
    if (bar != m_scroll_bar_width) {
        m_scroll_bar_width = bar;
        m_scroll->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(bar));
    }
    m_scroll->setGeometry(2, top, width, height);
    m_scroll->verticalScrollBar()->setSingleStep(std::max(1, height / 10));
}

// Redraws the question for the current view size and records what was drawn. It lays the question
// out once, and a second time if a scroll bar is needed.
void PythonOperationExamPage::draw_content()
{
    // Must come first: the view size and m_scroll_bar_width read below are set here.
    place_content();
    const QSize view(m_scroll->width(), m_scroll->height());
    // The scroll value is read before the new layout, because resizing the canvas can change the
    // bar's range and clamp the value.
    const bool same_question = m_drawn_index == m_index;
    // The exam room keeps the reading place of the same question; a catalogue paper starts at the top.
    const int kept_scroll = same_question && m_python_paper ? m_scroll->verticalScrollBar()->value() : 0;
    const Value& item = m_items.items().at(static_cast<std::size_t>(m_index));
    const QSize screen = screen_size();
    const double sx = screen.width() / 1920.0;
    const double sy = screen.height() / 1080.0;
    const double scale = std::min(sx, sy);
    ui_kit::Canvas& c = *m_content;

    // Lays the question out at a width and gives its height.
    const auto lay_out = [&](int width) {
        const auto old = begin_canvas_frame(c);
        const double left = std::max(18.0, 22 * sx);
        const double top = std::max(8.0, 10 * sy);
        const double badge = std::max(28.0, 35 * scale);
        ui_kit::ItemOptions circle;
        circle.fill = role_colour("card_background");
        circle.outline = role_colour("border_control");
        circle.tags = {"cloud_note_badge"};
        c.create_oval(left, top, left + badge, top + badge, circle);
        text_item(c, left + badge / 2, top + badge / 2, mock_exam::member_text(item, "number"), role_colour("text_primary"),
                  operation_font(12, scale), "center", {"cloud_note_badge"});
        const ui_kit::FontSpec body = operation_font(OPERATION_BODY_FONT_SIZE, scale);
        const QFontMetrics metrics(ui_kit::to_qfont(body));
        const double text_x = left + badge + std::max(8.0, 7 * sx);
        // On a 1920x1080 screen with a width of 1000 the text starts at 22 + 35 + 7 = 64 and wraps
        // at 1000 - 64 - 20 = 916. The floor of 180 keeps wrapping usable in a very narrow view.
        const int limit = std::max(180, static_cast<int>(width - text_x - 20 * sx));
        const double line_height = metrics.lineSpacing() + std::max(6.0, 7 * sy);
        const std::string ink = ui_kit::question_text_color(role_colour("text_primary"));
        double y = top;
        for (const std::string& line : wrap_text(mock_exam::member_text(item, "title"), limit, body.size, body.family)) {
            // An empty line creates no text item but still moves y down, so blank lines in the
            // title keep their space.
            if (!line.empty())
                text_item(c, text_x, y, line, ink, body, "nw", {"question_text"});
            y += line_height;
        }
        const double gap = std::max(14.0, 16 * sy);
        // A short title can end above the badge's lower edge, so the lower of the two counts. With
        // the badge from 10 to 45 and a gap of 16, the first picture starts no higher than 61.
        y = std::max(top + badge, y) + gap;
        const int picture_limit = std::max(180, static_cast<int>(width - 80 * sx));
        if (const Value* images = item.get("image_paths"); images && images->is_sequence()) {
            for (const Value& path : images->items()) {
                QImage picture(QString::fromStdString(base::text_of(&path)));
                if (picture.isNull())
                    continue; // an unreadable picture is left out
                // Pictures are only ever shrunk, with their proportions kept; a narrower one stays
                // at its own size.
                if (picture.width() > picture_limit)
                    picture = picture.scaledToWidth(picture_limit, Qt::SmoothTransformation);
                const int id = exam_picture(c, picture, 62 * sx, y);
                c.add_tag(id, "question_image");
                y += picture.height() + gap;
            }
        }
        commit_canvas_frame(c, old);
        // Rounded up so that a fraction of a pixel at the bottom is not cut off.
        return static_cast<int>(std::ceil(y));
    };

    int width = view.width();
    // The first pass uses the full width. If the result is more than two pixels too tall, the bar
    // takes its share and the text must wrap again: a view of 900 with a bar of 15 is laid out at
    // 885.
    int content_height = lay_out(width);
    m_content_scrolls = content_height > view.height() + 2;
    if (m_content_scrolls) {
        width = std::max(1, view.width() - m_scroll_bar_width);
        content_height = lay_out(width);
    }
    m_scroll->setVerticalScrollBarPolicy(m_content_scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The canvas is at least as tall as the view, so a short question still fills it.
    c.resize(width, std::max(content_height, view.height()));
    // Comes after the resize, since setValue clamps to the bar's present range and a kept place
    // could be lost against the old one.
    m_scroll->verticalScrollBar()->setValue(kept_scroll);
    // Lets the next call tell a redraw of the same question from a change of question.
    m_drawn_index = m_index;
    m_drawn_size = view;
    if (m_python_paper)
        bind_note_badge(); // cloud notes belong to the Python subject's questions
}

// Takes x and y in the 750x450 design space, like POINTER_BOXES, not in window pixels. A point
// outside the boxes leaves no box set, which removes the outline.
void PythonOperationExamPage::point_controller(double x, double y, bool pressed)
{
    m_pointer_box.reset();
    for (const DesignBox& box : POINTER_BOXES)
        if (point_inside(x, y, box)) {
            m_pointer_box = box;
            break;
        }
    m_pointer_pressed = pressed;
    draw_pointer();
}

// The pressed flag may stay as it was, since draw_pointer reads it only when a box is set.
void PythonOperationExamPage::clear_pointer()
{
    m_pointer_box.reset();
    draw_pointer();
}

void PythonOperationExamPage::draw_pointer()
{
    if (!m_canvas)
        return;
    // The previous outline goes first, so repeated calls leave one at most and a call without a
    // box leaves none.
    m_canvas->delete_items("pointer_feedback");
    m_canvas->setCursor(m_pointer_box ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!m_pointer_box)
        return;
    pointer_outline(*m_canvas, *m_pointer_box, role_colour(m_pointer_pressed ? "primary_pressed" : "border_hover"),
                    m_pointer_pressed);
}

// Runs after each exam room draw but binds once.
void PythonOperationExamPage::bind_note_badge()
{
    if (m_badge_bound || !m_callbacks.notes)
        return;
    services::NotesController* notes = m_callbacks.notes();
    if (!notes)
        return;
    // Set only when a controller was really obtained, so an earlier draw without one leaves the
    // next draw free to try again.
    m_badge_bound = true;
    // Both callbacks read m_index when they are called and not now, so this single binding follows
    // the user from question to question. They capture the page itself, which must outlive the
    // binding.
    notes->bind_canvas_badge(
        m_content,
        [this]() -> std::optional<services::NoteKey> {
            const Value& item = m_items.items().at(static_cast<std::size_t>(m_index));
            return services::question_note_key(services::NOTES_SUBJECT_CODE, "", item,
                                               mock_exam::member_text(item, "section_code"));
        },
        [this] { return mock_exam::member_text(m_items.items().at(static_cast<std::size_t>(m_index)), "number"); });
}

} // namespace zedo::mock_exam
