/*
 * Drives the strip at the top of the screen. An event filter on its canvas turns pointer movement
 * into a hand cursor, a delayed tooltip and the return from the collapsed state, while clicks come
 * in through handle_click. Collapsing and revealing both write the flag in the configuration first
 * and then call reserve, since place reads that flag to decide where the strip goes. The host's
 * windows are asked for again at each use, but the canvas and strip being watched are fetched
 * once, in the constructor.
 */
#include "mock_exam/python/ui/header.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/ui/chrome.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

constexpr int TOOLTIP_DELAY_MS = 500;
// These rows stay on screen and still receive the pointer's Enter event, which is what brings a
// collapsed strip back.
constexpr int COLLAPSED_HEIGHT = 2;

} // namespace

std::string python_header_tooltip(int action)
{
    static const char* const TIPS[] = {"收起顶部栏", "显示试题窗口", "作答进度", "帮助"};
    // An action outside 0 to 3 gives an empty text instead of reading past the table.
    return action >= 0 && action < 4 ? TIPS[action] : "";
}

std::optional<int> python_header_action(QPointF point, const QWidget* canvas)
{
    // The lower edge is exclusive: on a canvas 40 high, y 39.5 is inside and y 40 is not.
    if (!canvas || point.y() < 0 || point.y() >= canvas->height())
        return std::nullopt;
    // On a canvas 2560 wide, x 2100 becomes 2100 × 1920 / 2560 = 1575 in design units. The max
    // keeps a canvas without width from dividing by zero.
    return python_header_action(point.x() * 1920.0 / std::max(1, canvas->width()));
}

QImage clear_python_header_identity(const QImage& image)
{
    // RGB32 makes setPixel take a colour; on a palette image it would take a palette index. The
    // caller's image stays as it was.
    QImage cleared = image.convertToFormat(QImage::Format_RGB32);
    // The sample column x 1320 exists only from a width of 1321 on; a narrower picture comes back
    // converted but not erased.
    if (cleared.width() <= 1320)
        return cleared;
    for (int y = 0; y < std::min(40, cleared.height()); ++y) {
        // Sampling row by row keeps a background that changes from top to bottom.
        const QRgb colour = cleared.pixel(1320, y);
        for (int x = 838; x < 1280; ++x)
            cleared.setPixel(x, y, colour);
    }
    return cleared;
}

void draw_python_header_identity(ui_kit::Canvas& canvas, int width, int height, const Value& user,
                                 const std::string& admission_no)
{
    // A height of 40 gives 18 pixels and 60 gives 27; a height of 20 would give 9 and is raised to
    // 10.
    const int pixels = std::max(10, static_cast<int>(std::nearbyint(18.0 * height / 40)));
    ui_kit::ItemOptions options;
    options.fill = "#FFFFFF";
    options.anchor = 'w';
    options.font = {ui_kit::REFERENCE_RANDOM_FONT, -pixels, "normal"};
    options.tags = {"python_identity"};
    options.text = candidate_name(user);
    canvas.create_text(850.0 * width / 1920, height / 2.0, options);
    // The second text reuses the same options, so colour, font and tag match the name's. At a
    // width of 1280 the two x positions are about 567 and 707.
    options.text = admission_no.empty() ? DEFAULT_ADMISSION_NO : admission_no;
    canvas.create_text(1060.0 * width / 1920, height / 2.0, options);
}

// ---- the header ----

PythonExamTopBar::PythonExamTopBar(PythonHeaderHost host, std::function<void(int)> set_reserved_height)
    : m_host(std::move(host)), m_set_reserved_height(std::move(set_reserved_height))
{
    m_tooltip_job.setSingleShot(true);
    connect(&m_tooltip_job, &QTimer::timeout, this, &PythonExamTopBar::show_tooltip);
    if (QWidget* canvas = m_host.top_canvas ? m_host.top_canvas() : nullptr) {
        m_watched_canvas = canvas;
        // Without tracking, Qt sends moves only while a button is held, and hovering would show no
        // tooltip.
        canvas->setMouseTracking(true);
        canvas->installEventFilter(this);
    }
    if (QWidget* strip = m_host.top_window ? m_host.top_window() : nullptr) {
        m_watched_strip = strip;
        strip->installEventFilter(this);
        // The strip's end ends the header: nothing may reach a window that is gone.
        connect(strip, &QObject::destroyed, this, [this] { dispose(); });
    }
}

PythonExamTopBar::~PythonExamTopBar()
{
    // The tooltip is a window without a parent, so Qt would not delete it together with the
    // header.
    hide_hint();
}

bool PythonExamTopBar::collapsed() const
{
    // Without a configuration the strip counts as expanded.
    return m_host.config && member_flag(*m_host.config, "_mock_exam_header_collapsed");
}

bool PythonExamTopBar::host_open() const
{
    return !(m_host.closed && m_host.closed());
}

void PythonExamTopBar::place()
{
    QWidget* strip = m_host.top_window ? m_host.top_window() : nullptr;
    if (!strip)
        return;
    const QRect screen = screen_geometry(strip);
    // With a height of 40 the top goes to -38, so the last two rows remain visible. The window
    // slides up and keeps its full height.
    const int top = collapsed() ? -(m_host.height - COLLAPSED_HEIGHT) : 0;
    strip->setGeometry(screen.x(), screen.y() + top, screen.width(), m_host.height);
}

void PythonExamTopBar::reserve(int height)
{
    // The side bar is computed against the top bar: a docked controller lets go first and docks again at the
    // same edge once the strip has its new height.
    PythonControllerChrome* chrome = m_host.chrome ? m_host.chrome() : nullptr;
    const bool docked = chrome && !chrome->dock_edge().empty();
    if (docked)
        chrome->suspend();
    const auto redock = [&] {
        QWidget* window = m_host.window ? m_host.window() : nullptr;
        // These conditions are checked after the height has changed, because the callback runs the
        // host's code and the window may be closed by then.
        if (docked && !m_disposed && host_open() && window) {
            chrome->resume(true);
            chrome->suspend();
        }
    };
    // A failure while reserving or placing still puts a docked controller back before the
    // exception goes on to the caller.
    try {
        if (m_set_reserved_height)
            m_set_reserved_height(height);
        place();
    } catch (...) {
        redock();
        throw;
    }
    redock();
}

void PythonExamTopBar::collapse()
{
    hide_hint();
    if (m_host.config)
        m_host.config->as_map().set("_mock_exam_header_collapsed", true);
    reserve(COLLAPSED_HEIGHT);
}

void PythonExamTopBar::reveal()
{
    // Enter also arrives on an expanded strip, where there is nothing to do. A true collapsed()
    // also proves that the configuration exists, which the next statement relies on.
    if (m_disposed || !collapsed())
        return;
    m_host.config->as_map().set("_mock_exam_header_collapsed", false);
    reserve(m_host.height);
}

void PythonExamTopBar::show_question()
{
    QWidget* window = m_host.window ? m_host.window() : nullptr;
    if (!window)
        return;
    // showNormal also brings the window back from a minimised state; raising and activating come
    // last, once it is visible with its final frame.
    window->showNormal();
    // A controller the chrome minimised gets its borderless frame back.
    if (PythonControllerChrome* chrome = m_host.chrome ? m_host.chrome() : nullptr)
        chrome->restore_minimized();
    window->raise();
    window->activateWindow();
}

bool PythonExamTopBar::handle_click(double design_x)
{
    const std::optional<int> action = python_header_action(design_x);
    // Actions 2 and 3 are left to the caller by the false result.
    if (!action || *action > 1 || m_disposed || !host_open())
        return false;
    if (m_host.config && (member_flag(*m_host.config, "_mock_exam_submission_in_progress") ||
                          member_flag(*m_host.config, "_mock_exam_submission_finished")))
        return false;
    hide_hint();
    if (*action == 0)
        collapse();
    else
        show_question();
    return true;
}

void PythonExamTopBar::hint_at(QPointF point)
{
    if (m_disposed)
        return;
    const std::optional<int> action = python_header_action(point, m_watched_canvas);
    if (m_watched_canvas)
        m_watched_canvas->setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moves within one slot leave the running timer alone, so the tooltip comes 500 ms after the
    // slot was entered, at the point of entry, and not after the pointer has come to rest.
    if (action == m_hint)
        return;
    hide_hint();
    // Set after hide_hint, which clears m_hint.
    m_hint = action;
    if (!action)
        return;
    m_hint_at = m_watched_canvas ? m_watched_canvas->mapToGlobal(point.toPoint()) : point.toPoint();
    m_tooltip_job.start(TOOLTIP_DELAY_MS);
}

void PythonExamTopBar::show_tooltip()
{
    // The header, the strip or the host may have changed during the delay, so everything is
    // checked again when the timer fires.
    if (m_disposed || !host_open() || !m_hint || !m_watched_strip || !m_watched_strip->isVisible())
        return;
    delete m_tooltip.data();
    auto* tip = new QLabel(QString::fromStdString(python_header_tooltip(*m_hint)), nullptr,
                           Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setForegroundRole(QPalette::ToolTipText);
    tip->setBackgroundRole(QPalette::ToolTipBase);
    tip->setAutoFillBackground(true);
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip->setLineWidth(1);
    tip->setContentsMargins(4, 2, 4, 2);
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);
    tip->setFont(font);
    tip->adjustSize();
    const QRect screen = screen_geometry(m_watched_strip);
    // The tip sits 12 pixels right of and 22 below the pointer. On a screen from x 0 to 1920 its
    // left edge stops at 1800, which leaves it 120 pixels.
    tip->move(std::min(m_hint_at.x() + 12, screen.x() + screen.width() - 120), m_hint_at.y() + 22);
    tip->show();
    m_tooltip = tip;
}

void PythonExamTopBar::hide_hint()
{
    m_tooltip_job.stop();
    // Forgetting the action lets the same slot start a new delay when the pointer returns to it.
    m_hint.reset();
    if (m_tooltip)
        m_tooltip->close();
    // Closing deletes the label later, from the event loop; clearing the pointer now keeps
    // tooltip() from handing out a closed one.
    m_tooltip = nullptr;
}

void PythonExamTopBar::dispose()
{
    hide_hint();
    m_disposed = true;
}

bool PythonExamTopBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched_canvas) {
        switch (event->type()) {
        case QEvent::Enter:
            reveal();
            break;
        case QEvent::MouseMove:
            hint_at(static_cast<QMouseEvent*>(event)->position());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hide_hint();
            break;
        default:
            break;
        }
    } else if (watched == m_watched_strip && event->type() == QEvent::Hide) {
        hide_hint();
    }
    // Events are observed and not consumed, so the canvas and strip still handle them.
    return QObject::eventFilter(watched, event);
}

PythonExamTopBar& attach_python_header(std::unique_ptr<PythonExamTopBar>& kept, const PythonHeaderHost& host,
                                       std::function<void(int)> set_reserved_height)
{
    // Once a header exists, a later call's host and callback are ignored; it keeps those it was
    // made with.
    if (!kept)
        kept = std::make_unique<PythonExamTopBar>(host, std::move(set_reserved_height));
    kept->place();
    return *kept;
}

} // namespace zedo::mock_exam
