/*
 * Sizes a frameless, topmost window in proportion to the screen and paints a panel and a turning
 * spinner on its canvas. The constructor loads the pictures and draws a first frame while the
 * window is still hidden; revealing it shows the window and starts the timer. Every tick turns the
 * angle and repaints the canvas. Concealing stops the timer before the fade, and the window is
 * freed together with the object.
 */
#include "mock_exam/ui/drawing_splash.h"

#include <algorithm>
#include <cmath>

#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"

namespace zedo::mock_exam {

namespace {

constexpr int SPIN_MS = 90;

} // namespace

DrawingSplash::DrawingSplash(const QRect& screen, const std::optional<std::filesystem::path>& content_root,
                             const std::string& body, const std::string& spinner)
    : m_spinner_colour(spinner)
{
    m_sx = std::max(1, screen.width()) / 1920.0;
    m_sy = std::max(1, screen.height()) / 1080.0;
    const std::filesystem::path folder = reference_asset_folder(content_root);
    m_spinner = tinted_spinner(folder / "drawing_spinner.png", spinner);

    m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setWindowTitle("正在抽取试题");
    // On a 3840×2160 screen both factors are 2, giving a 792×496 window at x 1524, y 784 from the
    // screen's corner. The casts drop fractions, and the floor of 1 keeps a tiny screen from
    // giving an empty window.
    const int width = std::max(1, static_cast<int>(396 * m_sx));
    const int height = std::max(1, static_cast<int>(248 * m_sy));
    m_window->setGeometry(screen.x() + static_cast<int>((screen.width() - width) / 2.0),
                          screen.y() + static_cast<int>(392 * m_sy), width, height);
    m_canvas = new ui_kit::Canvas(m_window);
    m_canvas->setGeometry(0, 0, width, height);
    m_canvas->set_background(body);
    m_panel = load_exam_picture(folder / "drawing_panel.png", width, height);
    force_square_corners(m_window);
    m_spin.setInterval(SPIN_MS);
    connect(&m_spin, &QTimer::timeout, this, &DrawingSplash::spin);
    draw();
}

DrawingSplash::~DrawingSplash()
{
    m_spin.stop();
    // The window has no parent, so it is deleted here. The canvas goes with it as its child, and a
    // window that is already gone reads as null.
    delete m_window.data();
}

void DrawingSplash::reveal()
{
    if (!m_window)
        return;
    m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    ui_kit::animate_window_opacity(m_window, 0, 1, "normal", "enter");
    m_spin.start();
}

void DrawingSplash::conceal(std::function<void()> done)
{
    m_spin.stop();
    // With nothing on screen there is no fade to wait for, so the callback runs before this call
    // returns.
    if (!m_window || !m_window->isVisible()) {
        if (done)
            done();
        return;
    }
    ui_kit::animate_window_opacity(m_window, m_window->windowOpacity(), 0, "normal", "exit", std::move(done));
}

void DrawingSplash::spin()
{
    // Adding 360 before the remainder keeps the angle from going negative: 0 becomes 348, then
    // 336.
    m_angle = std::fmod(m_angle - 12 + 360, 360);
    draw();
}

void DrawingSplash::draw()
{
    if (!m_canvas)
        return;
    ui_kit::Canvas& canvas = *m_canvas;
    const auto old = begin_canvas_frame(canvas);
    const int size = std::max(1, static_cast<int>(100 * std::min(m_sx, m_sy)));
    const double cx = canvas.width() / 2.0;
    const double cy = static_cast<int>(108 * m_sy);
    if (!m_panel.isNull()) {
        exam_picture(canvas, m_panel);
    } else {
        ui_kit::ItemOptions text;
        text.text = "正在抽取试题，请稍候…";
        text.fill = m_spinner_colour;
        canvas.create_text(cx, canvas.height() * 0.8, text);
    }
    if (!m_spinner.isNull()) {
        exam_picture(canvas, turned_spinner(m_spinner, size, size, m_angle), cx - size / 2.0, cy - size / 2.0);
    } else {
        // Without the picture a quarter arc turns on the same circle.
        ui_kit::ItemOptions arc;
        arc.outline = m_spinner_colour;
        arc.width = std::max(2, size / 12);
        arc.start = m_angle;
        arc.extent = 90;
        canvas.create_arc(cx - size / 2.0, cy - size / 2.0, cx + size / 2.0, cy + size / 2.0, arc);
    }
    commit_canvas_frame(canvas, old);
}

} // namespace zedo::mock_exam
