// The home's promotion strip (built-in banner or image carousel, QR card) and its feature groups.
#include <QImage>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "base/paths.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::shell {

namespace {

/// A canvas that reports its new width after every resize.
class BannerCanvas : public ui_kit::Canvas {
public:
    // Draws the promotion strip and the feature groups from the home configuration and pictures in
    // the application folder. build_promo creates the banner and QR canvases and starts the slide
    // timer; each tick or resize leads to draw_banner, which clears the canvas and paints either
    // the current slide or the built-in banner. build_features places one panel per configured
    // group, and its buttons call _handle_feature_action with their text and group title. A
    // missing picture is no error: each place that loads one has something else to draw or leaves
    // it out.
    BannerCanvas(QWidget* parent, std::function<void(int)> on_resize)
        : ui_kit::Canvas(parent), m_on_resize(std::move(on_resize))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class handles the resize first, so the callback draws on a canvas that already
        // has its new size.
        ui_kit::Canvas::resizeEvent(event);
        m_on_resize(event->size().width());
    }

private:
    std::function<void(int)> m_on_resize;
};

ui_kit::ItemOptions filled(const std::string& fill, const std::string& outline = {})
{
    ui_kit::ItemOptions options;
    // An empty name is passed on as an empty colour and not looked up in the palette; the icon
    // outlines rely on this for shapes without a fill.
    options.fill = fill.empty() ? std::string() : ui_kit::color(fill);
    options.outline = outline.empty() ? std::string() : ui_kit::color(outline);
    return options;
}

ui_kit::ItemOptions text_item(const std::string& text, const std::string& role, const std::string& fg,
                      const std::string& anchor = "center")
{
    ui_kit::ItemOptions options;
    options.text = text;
    options.font = ui_kit::font_for(role);
    options.fill = ui_kit::color(fg);
    options.anchor = anchor;
    return options;
}

std::string member_text(const base::Value& map, const char* key)
{
    // A value that is no map, a missing key and a value that is not text all give an empty string,
    // which app_image in turn answers with a null picture.
    const base::Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

QImage fit_within(const QImage& image, int box)
{
    // The 1.0 limit means pictures are shrunk but never enlarged: 410 by 100 in a box of 205 gives
    // ratio 0.5 and 205 by 50, while 46 by 46 stays as it is. Callers rule out a null image first,
    // since its size of 0 would be a divisor.
    const double ratio = std::min(1.0, std::min(double(box) / image.width(), double(box) / image.height()));
    // Rounding could take a very thin picture to 0: 4000 by 4 in a box of 46 gives a height of
    // 0.046, so each side is kept at 1 or more.
    return ui_kit::resize_lanczos(image, std::max(1, int(std::lround(image.width() * ratio))),
                          std::max(1, int(std::lround(image.height() * ratio))));
}

} // namespace

QImage app_image(const std::filesystem::path& app_dir, const std::string& relative)
{
    // The link check covers the path below the application folder and comes before the file is
    // touched.
    if (relative.empty() || base::first_link_below(app_dir, base::utf8_path(relative))) {
        return {};
    }
    const std::filesystem::path path = app_dir / base::utf8_path(relative);
    std::error_code error;
    // The error_code overload reports a missing or unreachable file as false instead of throwing,
    // and QImage is null when the file cannot be decoded.
    return std::filesystem::is_regular_file(path, error) ? QImage(QString::fromStdString(base::path_utf8(path)))
                                                         : QImage();
}

void SubjectHomeShell::build_promo(QWidget* band)
{
    const ui_kit::LayoutContract layout = ui_kit::subject_home_layout();
    const std::vector<int> banner = ui_kit::layout_tuple(layout, "banner_rect");
    // The callback reaches the canvas through m_banner, so the member has to be assigned before
    // the first resize event is delivered.
    m_banner = new BannerCanvas(band, [this](int width) { draw_banner(width); });
    m_banner->set_background(ui_kit::color("panel"));
    m_banner->setGeometry(banner[0], banner[1], banner[2], banner[3]);
    // The first drawing is made directly, because Qt holds back the resize event of a widget that
    // is not yet visible.
    draw_banner(banner[2]);
    m_carousel_timer = new QTimer(this);
    m_carousel_timer->setInterval(3500);
    connect(m_carousel_timer, &QTimer::timeout, this, [this] { advance_carousel(); });
    m_carousel_timer->start();
    const std::vector<int> qr = ui_kit::layout_tuple(layout, "qr_rect");
    m_qr = new ui_kit::Canvas(band);
    m_qr->setGeometry(qr[0], qr[1], qr[2], qr[3]);
    draw_qr();
}

void SubjectHomeShell::advance_carousel()
{
    if (m_carousel.empty()) {
        // With no slides the first tick stops the timer for good; nothing in this method starts it
        // again.
        m_carousel_timer->stop();
        return;
    }
    // The position wraps to the first slide: with three slides it runs 0, 1, 2, 0. A single slide
    // stays at 0 and is just redrawn.
    m_carousel_position = (m_carousel_position + 1) % m_carousel.size();
    // A canvas narrower than 400 is still drawn as if it were 400 wide.
    draw_banner(std::max(400, m_banner->width()));
}

void SubjectHomeShell::draw_banner(int width)
{
    // Everything is removed first, since items stay on the canvas and each slide change would
    // otherwise pile up on the last one.
    m_banner->delete_items("all");
    // A canvas without a real height yet is drawn at 292, the same height draw_qr uses for its
    // card.
    const int height = m_banner->height() > 1 ? m_banner->height() : 292;
    m_banner->create_rectangle(0, 0, width, height, filled("primary_soft", "primary_soft"));
    if (!m_carousel.empty()) {
        draw_slide(width, height);
    } else {
        draw_builtin_banner(width, height);
    }
}

void SubjectHomeShell::draw_builtin_banner(int width, int height)
{
    // Subject 35 gets its own wording and one extra line; the shapes are the same for all
    // subjects.
    const bool network = m_runtime.code == "35";
    ui_kit::Canvas& c = *m_banner;
    ui_kit::rounded_rect(c, 16, 12, width - 16, height - 12, 4, filled("orange_soft", "orange_line"));
    // The panel edges are fractions of the width so they move with a resize. At a width of 800 the
    // left panel ends at 304 and the right one starts at 312.
    rounded_rect(c, 40, 36, width * 0.38, height - 36, 4, filled("peach"));
    rounded_rect(c, width * 0.39, 36, width - 38, height - 36, 4, filled("panel", "line"));
    rounded_rect(c, 66, 64, 152, 104, 16, filled("mint"));
    c.create_text(109, 84, text_item(network ? "三级网络技术" : "考前发", "section_title", "mint_dark"));
    c.create_text(66, 126, text_item(network ? "网络技术真题题库" : "从真题开始练", "page_title", "ink", "nw"));
    c.create_text(68, 174, text_item(network ? "按知识点练习，覆盖路由、交换与网络安全" : "按考试节奏推进今日刷题",
                                     "question_body", "muted", "nw"));
    rounded_rect(c, width * 0.43, 70, width - 88, 178, 18, filled("orange"));
    if (network) {
        c.create_text(width * 0.43 + 28, 98, text_item("全真题库", "display_small", "on_primary", "nw"));
    }
    c.create_text(width * 0.43 + 28, 136,
                  text_item(network ? "730 道选择题" : "选择题押题及带背", "display_large", "on_primary", "nw"));
    rounded_rect(c, width - 198, 80, width - 122, 156, 24, filled("mint"));
    c.create_text(width - 160, 118, text_item("AI", "page_title", "dark"));
}

void SubjectHomeShell::draw_slide(int width, int height)
{
    ui_kit::Canvas& c = *m_banner;
    // The modulo keeps the index inside the list even if the position were beyond its end.
    const QImage image = app_image(m_selector->setup().app_dir, m_carousel[m_carousel_position % m_carousel.size()]);
    // This has to come before the scaling, which divides by the picture's width and height.
    if (image.isNull()) {
        ui_kit::rounded_rect(c, 20, 20, width - 20, 240, 20, filled("orange_soft", "orange_line"));
        c.create_text(width / 2.0, 130, text_item("轮播图文件不存在", "display_small", "orange_dark"));
        return;
    }
    const int box_w = width - 32;
    const int box_h = height - 24;
    // The larger ratio makes the picture cover the whole box, and the overhang is cut off evenly.
    // At 832 by 292 the box is 800 by 268; a slide of 1600 by 900 takes ratio 0.5, becomes 800 by
    // 450 and loses 91 rows at the top and 91 at the bottom.
    const double ratio = std::max(double(box_w) / image.width(), double(box_h) / image.height());
    const QImage scaled = ui_kit::resize_lanczos(image, std::max(1, int(std::lround(image.width() * ratio))),
                                         std::max(1, int(std::lround(image.height() * ratio))));
    const QImage cut = scaled.copy((scaled.width() - box_w) / 2, (scaled.height() - box_h) / 2, box_w, box_h);
    c.create_rectangle(16, 12, width - 16, height - 12, filled("panel", "primary"));
    ui_kit::ItemOptions picture;
    picture.image = QPixmap::fromImage(cut);
    picture.tags = {"slide"};
    c.create_image(width / 2.0, height / 2.0, picture);
    if (m_carousel.size() > 1) {
        // Dots are 7 wide and start 13 apart, so the row is 7 plus 13 for each further dot. Three
        // dots span 33, and at a width of 800 they start at 383.5, which centres them.
        const double span = 7 + 13.0 * double(m_carousel.size() - 1);
        const double left = (width - span) / 2.0;
        const double top = height - 12 - 16;
        for (std::size_t i = 0; i < m_carousel.size(); ++i) {
            ui_kit::ItemOptions dot = filled(i == m_carousel_position ? "orange" : "line");
            dot.tags = {"carousel_dot", i == m_carousel_position ? "current_dot" : "dot"};
            c.create_oval(left + 13.0 * double(i), top, left + 13.0 * double(i) + 7, top + 7, dot);
        }
    }
}

void SubjectHomeShell::draw_qr()
{
    ui_kit::Canvas& c = *m_qr;
    // The card is drawn at a fixed size and without clearing the canvas, which suits the single
    // call from build_promo.
    const int width = 267;
    const int height = 292;
    c.create_rectangle(0, 0, width, height, filled("panel_soft", "panel_soft"));
    c.create_rectangle(28, 12, width - 28, height - 62, filled("panel", "panel"));
    const QImage qr = app_image(m_selector->setup().app_dir, member_text(m_home_config, "qr_image"));
    if (!qr.isNull()) {
        ui_kit::ItemOptions picture;
        picture.image = QPixmap::fromImage(fit_within(qr, 205));
        picture.tags = {"qr_image"};
        c.create_image(width / 2.0, 118, picture);
    } else {
        for (int row = 0; row < 21; ++row) {
            for (int column = 0; column < 21; ++column) {
                // Without a picture a QR-like pattern of 21 by 21 cells is drawn, worked out from
                // the cell positions alone and carrying no data. The outer three rows and columns
                // on each side are solid.
                const auto edge = [](int n) { return n <= 2 || n >= 18; };
                // Inside the border this scatters the cells in a repeatable way: row 10, column 10
                // gives 180 and remainder 0, so it is drawn; column 11 gives 191 and remainder 1,
                // so it stays empty.
                const int mix = (row * 7 + column * 11) % 5;
                if (edge(row) || edge(column) || mix == 0 || mix == 2) {
                    ui_kit::ItemOptions cell = filled("ink", "ink");
                    cell.tags = {"qr_cell"};
                    c.create_rectangle(42 + column * 7, 34 + row * 7, 42 + column * 7 + 6, 34 + row * 7 + 6, cell);
                }
            }
        }
        const QImage logo = ui_kit::read_window_art(m_selector->setup().app_dir / "assets", ui_kit::BRAND_LOGO_FILE);
        // The avatar is added after the cells so that it lies on top of them; without the logo the
        // pattern stands alone.
        if (!logo.isNull()) {
            ui_kit::ItemOptions avatar;
            avatar.image = QPixmap::fromImage(ui_kit::render_brand_avatar(logo, 42));
            c.create_image(width / 2.0, 112, avatar);
        }
    }
    c.create_text(width / 2.0, height - 43, text_item("扫码关注", "body_large_strong", "ink"));
    c.create_text(width / 2.0, height - 21, text_item("微信公众号", "body_strong", "muted"));
}

void SubjectHomeShell::build_features(QWidget* band)
{
    const std::vector<int> columns = ui_kit::layout_tuple(ui_kit::subject_home_layout(), "feature_group_x");
    const base::Value* groups = m_home_config.get("feature_groups");
    // A configuration without a list of groups leaves the feature area empty and raises no error.
    if (groups == nullptr || !groups->is_sequence()) {
        return;
    }
    // The layout has four columns; groups beyond the fourth are not shown.
    for (std::size_t i = 0; i < groups->items().size() && i < columns.size(); ++i) {
        build_group(band, groups->items()[i], columns[i]);
    }
}

void SubjectHomeShell::build_group(QWidget* band, const base::Value& group, int x)
{
    auto* panel = new QWidget(band);
    panel->setGeometry(x, 36, 252, 260);
    auto* icon = new ui_kit::Canvas(panel);
    icon->set_background(ui_kit::color("text_primary"));
    icon->setGeometry(0, 14, 62, 62);
    draw_group_icon(*icon, group);
    const std::string title = member_text(group, "title");
    auto* label = new QLabel(QString::fromStdString(title), panel);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for("display_small")));
    label->setStyleSheet(
        QString::fromStdString("color: " + ui_kit::color("primary_soft") + "; background: transparent;"));
    label->setGeometry(76, 22, 174, 40);
    // The icon and title are already in place here, so a group without a button list still
    // appears, just without buttons.
    const base::Value* buttons = group.get("buttons");
    if (buttons == nullptr || !buttons->is_sequence()) {
        return;
    }
    ui_kit::PillButtonOptions options;
    options.width = 113;
    options.height = 34;
    options.fill = ui_kit::color("primary");
    options.outline = ui_kit::color("primary");
    options.hover_fill = ui_kit::color("primary_hover");
    options.active_fill = ui_kit::color("primary_pressed");
    options.text_color = ui_kit::color("on_primary");
    // Three rows fit in a group; further buttons are not shown.
    for (std::size_t index = 0; index < buttons->items().size() && index < 6; ++index) {
        const base::Value& entry = buttons->items()[index];
        // An entry that is not text is skipped but still uses up its index, so its place in the
        // grid stays empty.
        if (!entry.is_text()) {
            continue;
        }
        const std::string text = entry.as_text();
        auto* button = new ui_kit::PillButton(
            panel, text, [this, text, title] { _handle_feature_action(text, title); }, options);
        // Buttons fill two columns row by row: index 3 lands at x 125 and y 148, index 5 at x 125
        // and y 190.
        button->QWidget::move(int(index % 2) * 125, 106 + int(index / 2) * 42);
        // If the same title and text occur twice, the later button replaces the earlier one in the
        // map; the earlier one stays on screen and still works.
        m_feature_buttons[title + "\n" + text] = button;
    }
}

void SubjectHomeShell::draw_group_icon(ui_kit::Canvas& c, const base::Value& group)
{
    rounded_rect(c, 2, 2, 60, 60, 16, filled("text_primary", "primary"));
    // A configured picture takes the place of the whole drawn sign; the shapes below are used only
    // when it is absent or cannot be loaded.
    const QImage image = app_image(m_selector->setup().app_dir, member_text(group, "icon_image"));
    if (!image.isNull()) {
        ui_kit::ItemOptions picture;
        picture.image = QPixmap::fromImage(fit_within(image, 46));
        c.create_image(31, 31, picture);
        return;
    }
    // A graduation cap over the group's sign.
    ui_kit::ItemOptions cap = filled("", "dark");
    cap.width = 2;
    c.create_polygon({16, 22, 31, 14, 46, 22, 31, 30}, cap);
    ui_kit::ItemOptions tassel = filled("", "orange");
    tassel.width = 2;
    c.create_line({46, 22, 46, 32}, tassel);
    ui_kit::ItemOptions line = filled("", "mint_dark");
    line.width = 2;
    // The drawn sign depends on the group's "icon" text. An unknown or missing value ends in the
    // last branch, which draws two nested circles.
    const std::string kind = member_text(group, "icon");
    if (kind == "question_bank") {
        c.create_line({18, 36, 31, 40, 44, 36, 44, 50, 31, 54, 18, 50, 18, 36}, line);
        c.create_line({31, 40, 31, 54}, tassel);
    } else if (kind == "chapter") {
        c.create_rectangle(20, 36, 42, 54, line);
        c.create_line({24, 48, 38, 42}, tassel);
    } else if (kind == "mock_exam") {
        c.create_oval(20, 34, 42, 56, line);
        c.create_line({31, 45, 31, 38, 31, 45, 37, 45}, tassel);
    } else {
        c.create_oval(22, 36, 40, 54, line);
        c.create_oval(28, 42, 34, 48, tassel);
    }
}

} // namespace zedo::shell
