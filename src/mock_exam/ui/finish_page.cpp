/*
 * Shows the end of an exam and lets the candidate leave through one button painted on the canvas.
 * The constructor derives the view from the attempt, sets the window up and calls build, which
 * draws the screenshot with fresh values or a plain substitute. eventFilter turns a left press on
 * the button into exit_system, which sets m_closed, the flag closeEvent consults. Drawing and hit
 * testing share fixed 1920 x 1080 coordinates, so a moved button has to change in both.
 */
#include "mock_exam/ui/finish_page.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <cmath>

#include "base/record_text.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission_views.h"
#include "mock_exam/ui/exam_paint.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

// The right and bottom limits are exclusive. Both sample rows must lie inside the picture but
// outside y1 to y2, because they are read again for each pixel while the band is being
// overwritten.
void erase_reference_value(QImage& picture, int x1, int y1, int x2, int y2, int top_row, int bottom_row)
{
    if (picture.format() != QImage::Format_RGB888)
        picture = picture.convertToFormat(QImage::Format_RGB888);
    const double span = std::max(1, y2 - y1);
    for (int y = y1; y < y2; ++y) {
        // For rows 486 to 520 the span is 34, so row 503 gives r = 0.5; samples of 100 and 109
        // blend to 104.5, stored as 104.
        const double r = (y - y1) / span;
        for (int x = x1; x < x2; ++x) {
            const QColor top = picture.pixelColor(x, top_row);
            const QColor bottom = picture.pixelColor(x, bottom_row);
            // ties go to the even neighbour, as everywhere in the exam's arithmetic
            auto blend = [r](int a, int b) { return static_cast<int>(std::nearbyint(a * (1 - r) + b * r)); };
            picture.setPixelColor(x, y,
                                  QColor(blend(top.red(), bottom.red()), blend(top.green(), bottom.green()),
                                         blend(top.blue(), bottom.blue())));
        }
    }
}

ExamFinishPage::ExamFinishPage(QWidget* parent, const base::Value& attempt, std::function<void()> on_exit,
                               const std::optional<std::filesystem::path>& content_root)
    : QWidget(parent, Qt::Window), m_view(build_finish_view(attempt)), m_on_exit(std::move(on_exit))
{
    // Deletion belongs to exit_system, so closing the window must not delete the object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("ZEDO计算机等级考试");
    setStyleSheet(QString("background: %1;").arg(QString::fromStdString(exam_colour("login_background"))));
    const bool python = attempt.is_map() && base::member_text(attempt, "subject_code") == "66";
    // Flags are set before the window is shown, since changing them on a visible window hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!python)
        setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(0, 0, 1920, 1080);
    build(reference_asset_folder(content_root) / "finish_screen.png");
    if (python)
        showFullScreen();
    else
        show();
    raise();
    activateWindow();
}

void ExamFinishPage::build(const std::filesystem::path& picture_path)
{
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->setGeometry(0, 0, 1920, 1080);
    m_canvas->set_background(exam_colour("login_background"));
    m_canvas->setCursor(Qt::PointingHandCursor);
    m_canvas->installEventFilter(this);
    const std::string admission = m_view.get("admission_no")->as_text();
    const std::string name = m_view.get("name")->as_text();
    QImage picture = load_exam_picture(picture_path, 1920, 1080);
    m_screenshot = !picture.isNull();
    if (m_screenshot) {
        // Each band is rebuilt from a row just above and one just below it, before the picture
        // goes to the canvas. The new texts sit at the band centres: (486 + 520) / 2 = 503 and
        // (548 + 584) / 2 = 566.
        erase_reference_value(picture, 914, 486, 1140, 520, 478, 526);
        erase_reference_value(picture, 914, 548, 1140, 584, 540, 590);
        exam_picture(*m_canvas, picture);
        exam_text(*m_canvas, 916, 503, admission, "white", 16, "w");
        exam_text(*m_canvas, 916, 566, name, "white", 16, "w");
        return;
    }
    exam_box(*m_canvas, 0, 0, 1920, 1080, "finish_fallback");
    exam_text(*m_canvas, 960, 424, m_view.get("headline")->as_text(), "white", 31);
    exam_text(*m_canvas, 960, 503, "准考证号: " + admission, "white", 16);
    exam_text(*m_canvas, 960, 566, "考生姓名: " + name, "white", 16);
    exam_box(*m_canvas, 800, 615, 1130, 657, "white");
    // Covers the right part of the white box, leaving 800 to 980 for the password text.
    exam_box(*m_canvas, 980, 615, 1130, 657, "selected");
    exam_text(*m_canvas, 815, 636, m_view.get("password")->as_text(), "content_text", 13, "w");
    exam_text(*m_canvas, 1055, 636, m_view.get("button_text")->as_text(), "white", 13);
}

void ExamFinishPage::exit_system()
{
    if (m_closed)
        return;
    // Set first, so a callback that comes back here returns at once.
    m_closed = true;
    // The action moves to a local, so its captures are released when this call ends. deleteLater
    // waits for the event loop, so the page still exists while the action runs.
    std::function<void()> callback = std::move(m_on_exit);
    m_on_exit = nullptr;
    hide();
    deleteLater();
    if (callback)
        callback();
}

void ExamFinishPage::closeEvent(QCloseEvent* event)
{
    // only the button leaves the page
    if (!m_closed)
        event->ignore();
}

bool ExamFinishPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPointF at = press->position();
        // The active area is a little larger than the drawn button: 3 pixels above, 5 below and 2
        // to the right.
        if (press->button() == Qt::LeftButton && at.x() >= 980 && at.x() <= 1132 && at.y() >= 612 && at.y() <= 662)
            exit_system();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
