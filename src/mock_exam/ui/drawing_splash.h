#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zedo::ui_kit {
class Canvas;
}

// The small "drawing" window of a new mock exam: a panel picture with a turning spinner, centred on the
// screen while the paper is drawn on the worker thread. It is only shown when the drawing takes long enough
// for the delayed loading indicator to reveal it.
namespace zedo::mock_exam {

class DrawingSplash : public QObject {
    Q_OBJECT

public:
    /// `screen` sizes the window (sx, sy = screen / 1920×1080); `body` is the canvas colour and `spinner`
    /// the colour the spinner is drawn in. Missing pictures draw a plain panel and a ring instead.
    DrawingSplash(const QRect& screen, const std::optional<std::filesystem::path>& content_root,
                  const std::string& body, const std::string& spinner);
    ~DrawingSplash() override;

    /// Shows and raises the window, fades it in and starts the spinner.
    void reveal();
    /// Stops the spinner and fades the window out; `done` runs when the fade has ended.
    void conceal(std::function<void()> done);
    /// One spinner step (-12 degrees) and a redraw; the timer calls it every 90 ms.
    void spin();

    QWidget* window() const { return m_window; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    double angle() const { return m_angle; }
    bool spinning() const { return m_spin.isActive(); }

private:
    void draw();

    QPointer<QWidget> m_window;
    ui_kit::Canvas* m_canvas = nullptr;
    QImage m_panel;
    QImage m_spinner;
    std::string m_spinner_colour;
    double m_sx = 1;
    double m_sy = 1;
    double m_angle = 0;
    QTimer m_spin;
};

} // namespace zedo::mock_exam
