// The control page's pictures: the status strip with the subject band and the clock, and the controller with
// its tabs and entry page over the captured surface (or composed by the kind's chrome).

#include "mock_exam/ui/control_page.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/paths.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

// Redraws the strip first and then the controller, working out each position, size and the
// remaining time afresh from the page's state. A change of tab, window size or clock therefore
// only needs another call. Both canvases must exist, otherwise neither is drawn.
void MockExamControlPage::draw_controller()
{
    if (!m_canvas || !m_strip_canvas)
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    // An injected clock takes precedence over the wall clock. Both this value and the deadline are
    // in seconds, so a replacement must count from the same origin as the deadline.
    const double now = m_now ? m_now() : wall_clock_seconds();
    // The strip is laid out in a 1920x40 design space. Positions stretch by sx and sy separately,
    // while fonts use the smaller factor so text fits both ways: a 2560x40 strip gives sx 1.33, sy
    // 1 and scale 1. The text helper captures this scale, so text on the controller follows the
    // strip's size as well, not the controller's.
    const double sx = std::max(1, m_strip_canvas->width()) / 1920.0;
    const double sy = std::max(1, m_strip_canvas->height()) / 40.0;
    const double scale = std::min(sx, sy);
    const auto text = [&](ui_kit::Canvas& c, double x, double y, const std::string& content,
                          const std::string& fill, double size, const std::string& anchor = "center",
                          bool bold = false, double max_width = 0) {
        ui_kit::ItemOptions options;
        options.text = content;
        options.fill = fill;
        options.anchor = anchor;
        options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
        options.max_width = max_width;
        return c.create_text(x, y, options);
    };
    const auto rect = [](ui_kit::Canvas& c, double x1, double y1, double x2, double y2, const std::string& fill,
                         const std::string& outline = {}, double width = 1) {
        ui_kit::ItemOptions options;
        options.fill = fill;
        options.outline = outline;
        options.width = width;
        return c.create_rectangle(x1, y1, x2, y2, options);
    };

    // Strip: the background picture when installed, the subject band of the Office shell, the clock.
    ui_kit::Canvas& strip = *m_strip_canvas;
    const auto old_strip = begin_canvas_frame(strip);
    const auto content_root = [&]() -> std::optional<std::filesystem::path> {
        // An empty setting becomes no folder at all rather than an empty path, and the picture
        // lookups below take that as their input.
        const std::string root = mock_exam::member_text(m_config, "_subject_content_root");
        return root.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(root));
    }();
    const std::filesystem::path strip_path = reference_asset_folder(content_root) / "desktop_exam_top_bar_timer_base.png";
    // A chrome (the Python strip) carries the candidate over the picture's own identity area.
    const QImage strip_picture = m_chrome ? m_chrome->strip_picture(strip_path, strip.width(), strip.height())
                                          : load_exam_picture(strip_path, strip.width(), strip.height());
    // A picture that cannot be loaded leaves a plain bar in the theme's colour, so the clock and
    // the texts still have a background.
    if (!strip_picture.isNull())
        exam_picture(strip, strip_picture);
    else
        rect(strip, 0, 0, strip.width(), strip.height(), palette("top_bar"));
    if (m_chrome)
        m_chrome->paint_strip(strip, m_user, mock_exam::member_text(m_config, "_mock_exam_admission_no"));
    if (m_office) {
        // Painted after the picture so that the band covers what lies beneath it, over the strip's
        // full height. The edges are design positions cut down to whole pixels.
        const StripOverlay band = wps_top_subject_overlay();
        rect(strip, static_cast<int>(band.left * sx), 0, static_cast<int>(band.right * sx), strip.height(),
             palette("top_bar"));
        std::string name = mock_exam::member_text(records::map_or_empty(&m_subject), "name");
        if (name.empty())
            name = "一级计算机基础及WPS Office应用";
        text(strip, static_cast<int>(band.text_left * sx), static_cast<int>(20 * sy), name, "#FFFFFF", 11, "w");
    }
    // The time is derived from the deadline on each draw instead of being counted down, so late or
    // skipped ticks cannot make it drift. On a 1280 pixel strip the centre 1766 becomes 1177.
    text(strip, static_cast<int>(1766 * sx), static_cast<int>(20 * sy),
         clock_text(remaining_seconds(deadline, now)), palette("on_color"), 18);
    // The label sits at design x 1870, inside the area from 1820 onwards that click_strip treats
    // as the hand-in slot. Move both together.
    text(strip, static_cast<int>(1870 * sx), static_cast<int>(20 * sy), "交卷", palette("on_color"), 10, "center",
         true);
    commit_canvas_frame(strip, old_strip);

    // Controller: the captured surface when installed; the Office shell paints its tabs and entry page over it.
    ui_kit::Canvas& c = *m_canvas;
    if (m_chrome && m_window) {
        // A chrome (subject 66) composes its picture for the window's size, dock edge, maximised state and pin.
        c.setGeometry(0, 0, std::max(1, m_window->width()), std::max(1, m_window->height()));
        // Loaded at the design size, not the window's, since the chrome composes from a 750x450
        // reference. If it cannot be loaded, control falls through to the ordinary drawing below.
        const QImage reference = load_exam_picture(controller_reference_asset(m_code, content_root), 750, 450);
        if (!reference.isNull()) {
            const auto old = begin_canvas_frame(c);
            exam_picture(c, m_chrome->controller_picture(reference, c.width(), c.height()));
            // This branch leaves early, so it has to commit its own frame; the tabs and entry page
            // below are not painted over a composed picture.
            commit_canvas_frame(c, old);
            return;
        }
    }
    const auto old = begin_canvas_frame(c);
    const double w = std::max(1, c.width());
    const double h = std::max(1, c.height());
    // Width and height scale independently: a 1500x450 canvas gives cx 2 and cy 1, so the picture
    // and the boxes stretch in the same way and stay aligned.
    const double cx = w / 750.0;
    const double cy = h / 450.0;
    const QImage surface = load_exam_picture(controller_reference_asset(m_code, content_root), c.width(), c.height());
    // Counts as the MS Office look only when its picture was loaded. Without the picture the flag
    // is false and the tabs are drawn by hand like those of the other variant.
    const bool ms_office = m_office && m_variant == "ms_office" && !surface.isNull();
    if (ms_office)
        exam_picture(c, m_ms_surfaces.surface(surface, m_active_tab));
    else if (!surface.isNull())
        exam_picture(c, surface);
    else
        rect(c, 0, 0, w, h, palette("body"));
    // The MS Office screenshot shows the choice page already; another tab gets its entry page painted over.
    const bool ms_page = ms_office && m_active_tab > 0;
    if (ms_page)
        rect(c, 0, static_cast<int>(46 * cy), w, h, palette("body"), palette("border"));
    // The drawn page is needed in three cases: an Office exam other than the MS look, any exam
    // without a surface, and an MS tab after the first. Otherwise the captured picture already
    // shows everything. The tab row is skipped for an MS page because the recoloured surface
    // supplies it.
    if ((m_office && !ms_office) || surface.isNull() || ms_page) {
        const int band = static_cast<int>(46 * cy);
        if (!ms_page) {
            const auto bounds = controller_tab_bounds(static_cast<int>(m_tabs.size()), m_variant);
            // Stops at the shorter of the two lists, so a tab without bounds is left out instead
            // of being read past the end.
            for (std::size_t i = 0; i < m_tabs.size() && i < bounds.size(); ++i) {
                const int tab = rect(c, static_cast<int>(bounds[i].first * cx), 0,
                                     static_cast<int>(bounds[i].second * cx), band,
                                     static_cast<int>(i) == m_active_tab ? palette("tab_fill") : palette("tab_inactive"),
                                     palette("border"));
                const ControllerTabIcon icon = controller_tab_icon(m_tabs[i].code, exam_theme_for_config(m_config),
                                                                   m_palette);
                // Icon and title hang off the tab's left edge in design units: the icon spans 9 to
                // 27 with its label centred at 18, and the title begins at 34. For a tab starting
                // at 100 that is 109 to 127, 118 and 134, each then multiplied by cx.
                const int left = bounds[i].first;
                rect(c, static_cast<int>((left + 9) * cx), static_cast<int>(10 * cy),
                     static_cast<int>((left + 27) * cx), static_cast<int>(35 * cy), icon.fill, palette("border"));
                text(c, (left + 18) * cx, 22.5 * cy, icon.label, icon.foreground, 9, "center", true);
                // The tab's width is fixed: a longer title ends in "…" and is read whole in the tab's tooltip.
                const int title = text(c, static_cast<int>((bounds[i].first + 34) * cx), band / 2, m_tabs[i].title,
                                       palette("on_color"), 9, "w", false, controller_tab_title_room(bounds[i]) * cx);
                c.share_tooltip(title, tab);
            }
            const auto labels = controller_window_labels();
            const auto controls = controller_window_controls();
            // Boxes and labels are separate lists matched by index, and only the boxes limit the
            // loop, so the labels need the same order and at least as many entries.
            for (std::size_t i = 0; i < controls.size(); ++i) {
                rect(c, static_cast<int>(controls[i].left * cx), 0, static_cast<int>(controls[i].right * cx), band,
                     palette("tab_fill"), palette("border"));
                text(c, (controls[i].left + controls[i].right) / 2.0 * cx, band / 2, labels[i].first,
                     palette("on_color"), 9);
            }
            rect(c, 0, band, w, h, palette("body"), palette("toolbar"));
        }
        // The empty list is tested first because clamping to an upper bound of -1 would be
        // undefined. The page copy is then asked for with a null tab.
        const ControllerTabTarget* active =
            m_tabs.empty() ? nullptr : &m_tabs[static_cast<std::size_t>(std::clamp<int>(
                                            m_active_tab, 0, static_cast<int>(m_tabs.size()) - 1))];
        const ControllerPageCopy copy = controller_page_copy(active);
        text(c, 375 * cx, 116 * cy, copy.intro, palette("text"), 11);
        const DesignBox button = CONTROLLER_BUTTON_BOX;
        // The border grows with the width but stays at least one pixel: cx 1.5 gives 3, while cx
        // 0.4 would be cut to 0 and is raised to 1.
        rect(c, button.left * cx, button.top * cy, button.right * cx, button.bottom * cy, palette("button"),
             palette("border"), std::max(1, static_cast<int>(2 * cx)));
        text(c, (button.left + button.right) / 2 * cx, (button.top + button.bottom) / 2 * cy, copy.button,
             palette("on_color"), 14, "center", true);
        const double notice_y[] = {240, 278, 315};
        // Reads exactly three notices, one for each row above, so the page copy must supply that
        // many.
        for (int i = 0; i < 3; ++i)
            text(c, 375 * cx, notice_y[i] * cy, copy.notices[static_cast<std::size_t>(i)], palette("text"), 11);
    }
    commit_canvas_frame(c, old);
}

} // namespace zedo::mock_exam
