#pragma once

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"


namespace zedo::ui_kit {
class Canvas;
}

// The Python exam's status-strip header: the four small actions at design x 1560 to 1720 (collapse the strip,
// show the question window, the answer card, help) with their tooltips, the strip that collapses to a 2-pixel
// edge at the top of the screen and comes back when the pointer enters it, and the candidate identity drawn on
// the strip. The collapsed state lives in the exam configuration, so it holds for every exam window.
namespace zedo::mock_exam {

class PythonControllerChrome;

/// The tooltip of a header action (0 to 3): "收起顶部栏", "显示试题窗口", "作答进度", "帮助".
std::string python_header_tooltip(int action);

/// The header action under a point of the strip's canvas: x mapped onto the 1920-unit width; none outside the
/// canvas's height or the four slots.
std::optional<int> python_header_action(QPointF point, const QWidget* canvas);

/// A copy of the strip picture with its identity area erased: in each of the first 40 rows, the pixels from
/// x 838 to 1280 take the colour of that row's pixel at x 1320.
QImage clear_python_header_identity(const QImage& image);

/// Draws the candidate's name (the user's `nickname`, else `name`, else "考生") at design x 850 and the admission
/// number at design x 1060 in white, vertically centred, in the exam-room font at max(10, round(18 × height / 40))
/// pixels.
void draw_python_header_identity(ui_kit::Canvas& canvas, int width, int height, const base::Value& user,
                                 const std::string& admission_no);

/// What the header needs of the exam window that owns the strip (the control page or the operation section).
struct PythonHeaderHost {
    base::Value* config = nullptr;
    std::function<QWidget*()> top_window; ///< the strip window
    std::function<QWidget*()> top_canvas; ///< the widget that takes the strip's pointer events
    std::function<QWidget*()> window;     ///< the question (controller) window
    std::function<bool()> closed;
    std::function<PythonControllerChrome*()> chrome; ///< may give null
    int height = 40;                                 ///< the layout's top bar height
};

class PythonExamTopBar : public QObject {
    Q_OBJECT
public:
    /// `set_reserved_height` reserves the strip's height at the top of the screen (may be empty).
    PythonExamTopBar(PythonHeaderHost host, std::function<void(int height)> set_reserved_height = {});
    ~PythonExamTopBar() override;

    int height() const { return m_host.height; }
    bool collapsed() const;
    bool disposed() const { return m_disposed; }
    /// Puts the strip across the screen top: at 0, or at -(height - 2) when collapsed.
    void place();
    /// Action 0: the strip collapses to its 2-pixel edge.
    void collapse();
    /// The pointer entered a collapsed strip: it comes back at full height.
    void reveal();
    /// Action 1: shows, raises and focuses the question window.
    void show_question();
    /// A release at a design x of the strip: true when it was action 0 or 1 and the header took it (not while
    /// disposed, closed or during a hand-in).
    bool handle_click(double design_x);
    /// The pointer at a point of the strip's canvas: the cursor, and a tooltip 500 ms later over a slot.
    void hint_at(QPointF point);
    void hide_hint();
    /// From now on clicks, reveals and tooltips are ignored.
    void dispose();
    /// The tooltip window while it is shown.
    QLabel* tooltip() const { return m_tooltip; }
    /// The action whose tooltip is shown or pending.
    std::optional<int> hint() const { return m_hint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reserve(int height);
    void show_tooltip();
    bool host_open() const;

    PythonHeaderHost m_host;
    std::function<void(int)> m_set_reserved_height;
    QPointer<QWidget> m_watched_canvas;
    QPointer<QWidget> m_watched_strip;
    QPointer<QLabel> m_tooltip;
    QTimer m_tooltip_job;
    std::optional<int> m_hint;
    QPoint m_hint_at;
    bool m_disposed = false;
};

/// The host's header, made (and kept in `kept`) on first use; placed in every case.
PythonExamTopBar& attach_python_header(std::unique_ptr<PythonExamTopBar>& kept, const PythonHeaderHost& host,
                                       std::function<void(int height)> set_reserved_height = {});

} // namespace zedo::mock_exam
