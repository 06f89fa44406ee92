/*
 * Composes the controller's picture from pieces of the reference screenshot. The two public
 * functions share one path: begin_surface scales the source, fills the picture and paints the
 * header, the caller paints its own body, and end_surface adds the frame and the pin. The order
 * matters because later steps paint over earlier ones. At the reference size begin_surface already
 * delivers the finished picture and the caller returns at once. The positions have to agree with
 * window_layout.cpp, which maps pointer positions back to the same pieces.
 */
#include "mock_exam/python/ui/window_surfaces.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>

#include "mock_exam/python/window_layout.h"
#include "mock_exam/ui/exam_paint.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/typography_fonts.h"

namespace zedo::mock_exam {

namespace {

constexpr int REFERENCE_WIDTH = 750;
constexpr int REFERENCE_HEIGHT = 450;
constexpr int SIDEBAR_FONT_PIXELS = 15;
constexpr int SIDEBAR_LINE_HEIGHT = 16;

// The pin drawn lying on its side, head at the right, needle to the lower left: the form of "not on top".
constexpr const char* GLYPH_ROWS[16] = {
    "................", //
    "..........##....", //
    ".........#++#...", //
    "........#++++#..", //
    ".......#++++++#.", //
    "......#++++++#..", //
    ".....######+#...", //
    "......#+++##....", //
    ".......#++#.....", //
    "......#.##......", //
    ".....#..........", //
    "....#...........", //
    "...#............", //
    "..#.............", //
    ".#..............", //
    "................", //
};

/// A box (left, top)-(right, bottom) of the source, the right and bottom edges excluded.
QRect box(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

/// A rectangle from (left, top) to (right, bottom) with both corners drawn.
QRect corners(int left, int top, int right, int bottom)
{
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so corners(0, 0, 749, 449) reaches column 749 and row 449.
    return QRect(left, top, right - left, bottom - top);
}

QImage reference_sized(const QImage& source)
{
    // RGB32 has no transparency, so sampled colours and pasted parts are opaque. The proportions
    // are given up when scaling because the part coordinates below hold for exactly 750x450.
    QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    if (rgb.width() == REFERENCE_WIDTH && rgb.height() == REFERENCE_HEIGHT)
        return rgb;
    return rgb.scaled(REFERENCE_WIDTH, REFERENCE_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void paste(QPainter& painter, const QImage& source, const QRect& from, int x, int y)
{
    painter.drawImage(QPoint(x, y), source, from);
}

// Callers take a source strip one pixel wide and as tall as the target, so a vertical gradient
// survives while the strip fills the width.
void stretch(QPainter& painter, const QImage& source, const QRect& from, const QRect& to)
{
    painter.drawImage(to, source, from);
}

/// A restore glyph: an outlined square behind a filled one, both outlined white.
void restore_glyph(QPainter& painter, const QRect& back, const QRect& front, const QColor& fill)
{
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(back);
    painter.setBrush(fill);
    painter.drawRect(front);
    painter.setBrush(Qt::NoBrush);
}

void header(QPainter& painter, const QImage& source, int width, const std::string& dock_edge, bool maximized)
{
    const bool docked = !dock_edge.empty();
    stretch(painter, source, box(430, 1, 431, 46), QRect(1, 1, width - 2, 45));
    // Docked, the tabs are cut off to leave 140 pixels at the right: a 300-pixel bar keeps 160
    // columns of them. The lower bound of 1 holds for bars narrower than that.
    const int tabs = docked ? std::max(1, std::min(429, width - 140)) : 429;
    paste(painter, source, box(1, 1, tabs + 1, 46), 1, 1);
    if (docked) {
        const int x = width - 50;
        restore_glyph(painter, corners(x + 4, 17, x + 12, 25), corners(x + 1, 20, x + 9, 28), source.pixelColor(440, 20));
        // python_header_point returns 739 for the left bar's arrow and 716 for the right one's,
        // points inside these two cut-outs.
        const QRect arrow = dock_edge == "left" ? box(728, 1, 749, 46) : box(706, 1, 728, 46);
        paste(painter, source, arrow, width - 22, 1);
        return;
    }
    paste(painter, source, box(639, 1, 749, 46), width - 111, 1);
    if (maximized) {
        // The maximise button's 23 columns, 683 to 705 at width 750, are blanked first; otherwise
        // its old glyph would show behind the restore glyph.
        const int x = width - 67;
        const QColor fill = source.pixelColor(680, 10);
        painter.fillRect(QRect(x, 1, 23, 45), fill);
        restore_glyph(painter, corners(x + 7, 15, x + 17, 25), corners(x + 4, 18, x + 14, 28), fill);
    }
}

void pin_feedback(QPainter& painter, const QImage& source, int width, const std::string& dock_edge, bool topmost)
{
    if (topmost || !dock_edge.empty())
        return;
    // The column left of the buttons blanks the 22-pixel pin, then the 16-pixel glyph goes in with
    // 3 pixels free on both sides.
    stretch(painter, source, box(638, 1, 639, 46), QRect(width - 111, 1, 22, 45));
    QImage glyph(16, 16, QImage::Format_ARGB32);
    const auto& mask = unpinned_glyph_mask();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            glyph.setPixelColor(x, y, QColor(255, 255, 255, mask[static_cast<std::size_t>(y * 16 + x)]));
    painter.drawImage(QPoint(width - 108, 14), glyph);
}

void frame(QPainter& painter, const QImage& source, int width, int height)
{
    painter.setPen(source.pixelColor(0, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(corners(0, 0, width - 1, height - 1));
}

void sidebar_body(QPainter& painter, const QImage& source, int width, int height)
{
    const int dy = centring_offset(height, REFERENCE_HEIGHT);
    const QFont font = ui_kit::to_qfont({ui_kit::REFERENCE_DETAIL_FONT, -SIDEBAR_FONT_PIXELS, "normal"});
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const SidebarNotice& notice : python_sidebar_notices()) {
        int y = notice.y + dy;
        for (const std::string& line : wrap_text(notice.text, width - 30, -SIDEBAR_FONT_PIXELS,
                                                 ui_kit::REFERENCE_DETAIL_FONT)) {
            const QString text = QString::fromStdString(line);
            const int left = 1 + (width - 2 - metrics.horizontalAdvance(text)) / 2;
            painter.drawText(QPoint(left, y + metrics.ascent()), text);
            y += SIDEBAR_LINE_HEIGHT;
        }
    }
    // This cut-out lands where controller_point expects it: in a 300-pixel bar its left edge is at
    // 89, and 89 minus the centring offset of -225 gives 314 again.
    paste(painter, source, box(314, 166, 434, 206), (width - 2 - 120) / 2, 166 + dy);
}

/// The fast path: the screenshot itself at its own size, neither maximised nor docked.
bool reference_size(int width, int height, const std::string& dock_edge, bool maximized)
{
    return width == REFERENCE_WIDTH && height == REFERENCE_HEIGHT && dock_edge.empty() && !maximized;
}

} // namespace

const std::array<std::uint8_t, 256>& unpinned_glyph_mask()
{
    // Computed once on first use; '#' becomes opaque, '+' a faint 96 of 255 for the interior, and
    // '.' leaves the blanked pin visible.
    static const std::array<std::uint8_t, 256> mask = [] {
        std::array<std::uint8_t, 256> values{};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const char c = GLYPH_ROWS[y][x];
                values[static_cast<std::size_t>(y * 16 + x)] = c == '#' ? 255 : c == '+' ? 96 : 0;
            }
        return values;
    }();
    return mask;
}

const std::array<SidebarNotice, 4>& python_sidebar_notices()
{
    // The heights are fixed, so a wrapped text does not push the next one down: with lines of 16
    // pixels there is room for 8 lines after the first notice and for 2 after the second and
    // third.
    static const std::array<SidebarNotice, 4> notices{{
        {100, "点击下方【开始作答】按钮，启动选择题考试程序，按照题目要求作答试题。"},
        {231, "作答选择题时键盘被封锁，使用键盘无效，考生须使用鼠标答题。"},
        {269, "选择题部分只能进入一次，退出后不能再次进入。"},
        {307, "选择题部分不单独计时。"},
    }};
    return notices;
}

namespace {

/// A picture of the window's size begun from the screenshot: at the reference size (neither maximised nor
/// docked) the screenshot itself, which is then complete; otherwise `fill` with the header drawn.
struct SurfaceStart {
    QImage reference;
    QImage surface;
    bool complete = false;
};

SurfaceStart begin_surface(const QImage& source, int width, int height, const std::string& dock_edge, bool maximized,
                           bool topmost, const std::optional<QColor>& fill)
{
    SurfaceStart start{reference_sized(source), {}, false};
    if (reference_size(width, height, dock_edge, maximized)) {
        start.surface = start.reference.copy();
        QPainter painter(&start.surface);
        pin_feedback(painter, start.reference, width, dock_edge, topmost);
        start.complete = true;
        return start;
    }
    start.surface = QImage(width, height, QImage::Format_RGB32);
    // Without a given fill the colour is sampled from a pixel of the screenshot's body, below the
    // 46-pixel header.
    start.surface.fill(fill ? *fill : start.reference.pixelColor(10, 60));
    QPainter painter(&start.surface);
    header(painter, start.reference, width, dock_edge, maximized);
    return start;
}

/// The frame and the pin's state over a composed picture.
void end_surface(SurfaceStart& start, int width, int height, const std::string& dock_edge, bool topmost)
{
    QPainter painter(&start.surface);
    frame(painter, start.reference, width, height);
    pin_feedback(painter, start.reference, width, dock_edge, topmost);
}

} // namespace

QImage controller_surface(const QImage& source, int width, int height, const std::string& dock_edge, bool maximized,
                          bool topmost)
{
    // A QImage with a zero or negative side is null and cannot be painted on.
    width = std::max(1, width);
    height = std::max(1, height);
    SurfaceStart start = begin_surface(source, width, height, dock_edge, maximized, topmost, std::nullopt);
    if (start.complete)
        return start.surface;
    {
        // The block ends this painter before end_surface opens its own; Qt allows one active
        // painter on an image.
        QPainter painter(&start.surface);
        if (!dock_edge.empty())
            sidebar_body(painter, start.reference, width, height);
        else
            paste(painter, start.reference, box(1, 46, 748, 448), centring_offset(width, REFERENCE_WIDTH) + 1,
                  centring_offset(height, REFERENCE_HEIGHT) + 46);
    }
    end_surface(start, width, height, dock_edge, topmost);
    return start.surface;
}

QImage operation_surface(const QImage& source, int width, int height, const std::string& dock_edge, bool maximized,
                         bool topmost)
{
    width = std::max(1, width);
    height = std::max(1, height);
    SurfaceStart start = begin_surface(source, width, height, dock_edge, maximized, topmost, QColor(Qt::white));
    if (start.complete)
        return start.surface;
    {
        const QImage& reference = start.reference;
        QPainter painter(&start.surface);
        // The stretched strip goes first and the button groups over it. The left group ends before
        // 405 and the right one starts at width - 130, the same limits operation_point tests.
        stretch(painter, reference, box(430, 48, 431, 95), QRect(1, 48, width - 2, 47));
        paste(painter, reference, box(1, 48, 405, 95), 1, 48);
        paste(painter, reference, box(620, 48, 749, 95), width - 130, 48);
        // Source row 405 moves to height - 45, so the cut-out from row 410 belongs at height - 40;
        // at width 750 its left edge is back at 562.
        stretch(painter, reference, box(430, 405, 431, 449), QRect(1, height - 45, width - 2, 44));
        paste(painter, reference, box(562, 410, 741, 443), width - 188, height - 40);
    }
    end_surface(start, width, height, dock_edge, topmost);
    return start.surface;
}

} // namespace zedo::mock_exam
