/*
 * Loads two pictures, cuts the window frame out of one and puts the other, scaled to the viewport
 * width, into a scroll area on top of it. The title bar and its close button are therefore painted
 * pixels, and the mouse handlers bring them to life by testing click coordinates. A press stores
 * the drag offset that later move events use. The scroll methods go straight to the vertical
 * scroll bar, which is where the position is kept.
 */
#include "mock_exam/ui/python_help.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "base/errors.h"
#include "mock_exam/reference_theme.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 936;
constexpr int HEIGHT = 642;
constexpr int VIEW_WIDTH = 881;
constexpr int VIEW_HEIGHT = 603;
constexpr int STEP = 150;

QImage read_picture(const fs::path& path)
{
    QImage picture(QString::fromStdString(path.string()));
    if (picture.isNull())
        throw base::ValueError("无法读取帮助图片：" + path.string());
    return picture;
}

} // namespace

PythonExamHelpWindow::PythonExamHelpWindow(QWidget* parent, const std::optional<fs::path>& content_root,
                                           std::function<bool()> finished)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    const fs::path folder = reference_asset_folder(content_root);
    const QImage screen = read_picture(folder / "help_window_screen.png");
    QImage content = read_picture(folder / "help_content.png");
    // The frame is cut out at (492, 191), so the screen picture must reach 492 + 936 = 1428 across
    // and 191 + 642 = 833 down, or part of the cut would be blank.
    if (content.width() <= 0 || content.height() <= 0 || screen.width() < 1428 || screen.height() < 833)
        throw base::ValueError("帮助内容及视口尺寸必须大于零");
    // Multiplying before dividing keeps the ratio in integer arithmetic: a 1762 x 3000 picture
    // becomes 881 x 1500. The lower bound of 1 stops a very flat picture from getting height zero.
    content = content.scaled(VIEW_WIDTH, std::max(1, content.height() * VIEW_WIDTH / content.width()),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帮助"));
    setFixedSize(WIDTH, HEIGHT);
    auto* frame = new QLabel(this);
    frame->setGeometry(0, 0, WIDTH, HEIGHT);
    frame->setPixmap(QPixmap::fromImage(screen.copy(492, 191, WIDTH, HEIGHT)));
    m_view = new QScrollArea(this);
    // The extra 18 pixels leave room for the scroll bar, which is always shown.
    m_view->setGeometry(14, 39, VIEW_WIDTH + 18, VIEW_HEIGHT);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->verticalScrollBar()->setSingleStep(STEP);
    m_view->verticalScrollBar()->setPageStep(VIEW_HEIGHT - 40);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(content));
    picture->setFixedSize(content.size());
    picture->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    m_view->setWidget(picture);
    if (const QScreen* shown = QGuiApplication::primaryScreen()) {
        const QRect area = shown->geometry();
        // Centres a 1920 x 1080 area on the screen and adds the cut's offset: a 2560 x 1440 screen
        // gives (812, 371).
        move((area.width() - 1920) / 2 + 492, (area.height() - 1080) / 2 + 191);
    }
    if (finished) {
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [this, finished] {
            if (finished())
                close();
        });
        watch->start(250);
    }
}

void PythonExamHelpWindow::scroll_to(int value)
{
    m_view->verticalScrollBar()->setValue(std::clamp(value, 0, max_offset()));
}

int PythonExamHelpWindow::offset() const
{
    return m_view->verticalScrollBar()->value();
}

int PythonExamHelpWindow::max_offset() const
{
    return std::max(0, m_view->widget()->height() - VIEW_HEIGHT);
}

void PythonExamHelpWindow::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // Clearing the old offset first means that a press outside the drag strip cannot move the
    // window.
    m_drag.reset();
    if (at.y() < 31 && at.x() >= 892)
        close();
    else if (at.y() < 31 && at.x() >= 65 && at.x() < 800)
        m_drag = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void PythonExamHelpWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_drag);
}

} // namespace zedo::mock_exam
