#pragma once

#include <QImage>
#include <QPointF>

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

class QWidget;

namespace zedo::ui_kit {
class Canvas;
}

// The look an exam kind gives the control page's windows in place of the scaled design pictures: the status
// strip's picture and what is painted over it, the controller's picture composed for its window, where a
// pointer on that window lands in the 750x450 design space, and the window's own title-bar buttons. The kind's
// exam hands one to its control page (the Python exam's title-bar chrome); without one the page scales its
// pictures and points.
namespace zedo::mock_exam {

class ControllerChrome {
public:
    virtual ~ControllerChrome() = default;

    /// Lets the pointer on the controller's canvas drive the chrome (tooltips, dragging); clicks stay with the
    /// page.
    virtual void track_pointer(QWidget* canvas) = 0;
    /// Takes the saved window state back and applies it; a refused screen reservation raises.
    virtual void resume(bool redraw = true) = 0;
    /// Lets go of what the chrome holds once the exam room closes (a shown tooltip, a reserved screen edge).
    virtual void release() = 0;

    /// The strip's picture at width x height from the installed picture file; null when it cannot be read.
    virtual QImage strip_picture(const std::filesystem::path& path, int width, int height) const = 0;
    /// Paints over the strip's picture (the candidate's name and admission number).
    virtual void paint_strip(ui_kit::Canvas& strip, const base::Value& user, const std::string& admission_no) const = 0;
    /// The controller's picture of a width x height window from the 750x450 reference picture.
    virtual QImage controller_picture(const QImage& reference, int width, int height) const = 0;
    /// The design point (750x450) of a point of a width x height controller window, or none off every live
    /// control.
    virtual std::optional<QPointF> design_point(double x, double y, int width, int height) const = 0;
};

} // namespace zedo::mock_exam
