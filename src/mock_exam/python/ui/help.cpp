/*
 * Shows the scrolling help picture in a frameless modal window and asks the one-time question
 * before the choice section. Both poll with a timer and go away by themselves when the exam ends
 * or their parent disappears. In the help window, Escape, the window system's close request, the
 * painted close area and the timer all lead to close(), where m_closing lets the work happen once.
 * The confirmation runs its own event loop and sends each answer through done(), where the first
 * one counts.
 */
#include "mock_exam/python/ui/help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "base/paths.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

constexpr int WIDTH = 936;
constexpr int HEIGHT = 642;
constexpr int VIEW_WIDTH = 881;
constexpr int VIEW_HEIGHT = 603;
constexpr int STEP = 150;
constexpr int FINISHED_CHECK_MS = 250;
constexpr int CONFIRM_CHECK_MS = 200;

// Turns an unreadable picture into an exception, so the constructor stops before it builds any
// child widget.
QImage read_picture(const fs::path& path)
{
    const QImage picture = read_exam_art(path);
    if (picture.isNull())
        throw base::ValueError("无法读取帮助图片：" + base::path_utf8(path));
    return picture;
}

bool property_true(const QWidget* widget, const char* name)
{
    // A property that was never set gives an invalid variant and counts as false.
    const QVariant value = widget->property(name);
    return value.isValid() && value.toBool();
}

QFont dialog_font(int points)
{
    QFont font = QApplication::font("QMessageBox");
    font.setPointSize(points);
    return font;
}

} // namespace

bool help_parent_finished(const QPointer<QWidget>& parent, const Value* config,
                          const std::function<bool()>& should_close)
{
    try {
        if (should_close && should_close())
            return true;
        // The null test comes first because the property reads need a living parent. A window
        // opened without a parent therefore closes at its first check.
        if (!parent || property_true(parent, "closed") || property_true(parent, "_closed"))
            return true;
        // A parent without a mode property gives an empty text, which matches none of the states
        // below.
        const std::string mode = parent->property("mode").toString().toStdString();
        if (mode == "result" || mode == "finished" || mode == "closed" || mode == "submitted")
            return true;
        if (config && config->is_map()) {
            if (member_flag(*config, "_mock_exam_finished") || member_flag(*config, "_mock_exam_submission_in_progress") ||
                member_flag(*config, "_mock_exam_submission_finished"))
                return true;
            const std::string status = mock_exam::member_text(*config, "_mock_exam_status");
            if (status == "submitted" || status == "auto_submitted" || status == "finished")
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return true; // a parent that cannot be asked any more counts as gone
    }
}

// ---- the help window ----

PythonExamHelpWindow::PythonExamHelpWindow(QWidget* parent, const std::optional<fs::path>& content_root,
                                           std::function<bool()> should_close, const Value* config,
                                           std::function<void()> on_close)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_parent(parent),
      m_on_close(std::move(on_close))
{
    const fs::path folder = reference_asset_folder(content_root);
    const QImage screen = read_picture(folder / "help_window_screen.png");
    QImage content = read_picture(folder / "help_content.png");
    // The frame is cut from the screen picture at (492, 191), so that picture must reach 492 + 936
    // = 1428 across and 191 + 642 = 833 down.
    if (content.width() <= 0 || content.height() <= 0 || screen.width() < 1428 || screen.height() < 833)
        throw base::ValueError("帮助内容及视口尺寸必须大于零");
    // The content is fitted to the viewport's width and keeps its proportions: 1762 × 5000 becomes
    // 881 × 2500. The lower bound keeps a very flat picture from ending up with height 0.
    content = content.scaled(VIEW_WIDTH, std::max(1, content.height() * VIEW_WIDTH / content.width()),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Closing deletes the object, so it has to be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帮助"));
    setFixedSize(WIDTH, HEIGHT);
    auto* frame = new QLabel(this);
    frame->setGeometry(0, 0, WIDTH, HEIGHT);
    frame->setPixmap(QPixmap::fromImage(screen.copy(492, 191, WIDTH, HEIGHT)));
    m_view = new QScrollArea(this);
    // The 18 extra pixels hold the vertical scroll bar, which is always on, so the 881-pixel
    // picture is not cut off at the right.
    m_view->setGeometry(14, 39, VIEW_WIDTH + 18, VIEW_HEIGHT);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->verticalScrollBar()->setSingleStep(STEP);
    // A page moves 563 pixels, so 40 pixels of the previous page stay in sight.
    m_view->verticalScrollBar()->setPageStep(VIEW_HEIGHT - 40);
    // Wheel events arrive at the viewport and not at this window; the filter catches them there
    // before the scroll area applies its own step.
    m_view->viewport()->installEventFilter(this);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(content));
    picture->setFixedSize(content.size());
    picture->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    m_view->setWidget(picture);
    if (const QScreen* shown = QGuiApplication::primaryScreen()) {
        const QRect area = shown->geometry();
        // Treats the exam picture as a 1920 × 1080 area centred on the screen: at 1920 × 1080 the
        // window lands at (492, 191), at 2560 × 1440 at (812, 371).
        move((area.width() - 1920) / 2 + 492, (area.height() - 1080) / 2 + 191);
    }
    auto* watch = new QTimer(this);
    // The configuration is captured as a plain pointer and read at every tick, so it must outlive
    // the window.
    connect(watch, &QTimer::timeout, this, [this, should_close, config] {
        if (help_parent_finished(m_parent, config, should_close))
            close();
    });
    watch->start(FINISHED_CHECK_MS);
}

PythonExamHelpWindow::~PythonExamHelpWindow()
{
    // Destroyed from outside as well: the owner hears of it once.
    if (auto on_close = std::exchange(m_on_close, {}))
        on_close();
}

void PythonExamHelpWindow::show()
{
    // Read before showing, because afterwards the active modal widget would be this window itself.
    m_previous_grab = QApplication::activeModalWidget();
    // Modality must be set while the window is hidden; on a visible one Qt applies it only after
    // the next hide and show.
    setWindowModality(Qt::ApplicationModal);
    QDialog::show();
    raise();
    activateWindow();
    setFocus();
}

void PythonExamHelpWindow::close()
{
    if (m_closing)
        return;
    // Set before anything else: it stops a second call, and it lets closeEvent pass the event that
    // QDialog::close sends below.
    m_closing = true;
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
    // Hiding has to come before QDialog::close. For a visible dialog QDialog::closeEvent calls
    // reject, which would return at once here, and the event would then be ignored because the
    // window is still showing.
    hide();
    if (m_previous_grab && m_previous_grab != this) {
        m_previous_grab->raise();
        m_previous_grab->activateWindow();
    }
    QDialog::close();
    // The callback is emptied before it runs, so the destructor finds nothing left to call. The
    // object is still alive here, since delete-on-close waits for the event loop.
    if (auto on_close = std::exchange(m_on_close, {}))
        on_close();
}

void PythonExamHelpWindow::closeEvent(QCloseEvent* event)
{
    // A close request from outside, such as the window system's, is refused and started again
    // through close(), so that the timers, the earlier modal window and the callback are dealt
    // with.
    if (!m_closing) {
        event->ignore();
        close();
        return;
    }
    QDialog::closeEvent(event);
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
    // A picture 2500 high can scroll to 1897; one shorter than the viewport gives 0 and does not
    // scroll.
    return std::max(0, m_view->widget()->height() - VIEW_HEIGHT);
}

int python_wheel_steps(int delta)
{
    if (delta == 0)
        return 0;
    // A delta of 240 gives -2 and -120 gives 1. The division drops what is left over, so 150 gives
    // -1; a small turn of 30 still gives a full step of -1.
    return std::abs(delta) >= 120 ? -(delta / 120) : (delta > 0 ? -1 : 1);
}

void PythonExamHelpWindow::wheel(int delta)
{
    // At offset 100 a delta of 120 asks for -50, which scroll_to turns into 0.
    scroll_to(offset() + python_wheel_steps(delta) * STEP);
}

bool PythonExamHelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Reporting the event as handled keeps the scroll area from scrolling a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PythonExamHelpWindow::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // The title bar is part of the picture, so its areas are told apart by coordinates: within the
    // top 31 pixels, x from 892 closes and x from 65 to 799 starts a drag. The drag stores the
    // pointer's distance from the window's corner, so the window does not jump at the first move.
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

void PythonExamHelpWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_drag.reset();
}

// ---- the choice-entry confirmation ----

namespace {

/// The confirmation's keys: Return answers yes unless "否(N)" has the focus; Escape and Alt+N answer no,
/// Alt+Y yes.
class ChoiceConfirmDialog : public QDialog {
public:
    ChoiceConfirmDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {}
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;

    // QDialog's accept and reject both end here, so buttons, keys and the watch timer share this
    // one gate.
    void done(int result) override
    {
        // The first answer wins: a watch or a key that comes after it changes nothing.
        if (std::exchange(m_answered, true))
            return;
        QDialog::done(result);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool alt = event->modifiers() & Qt::AltModifier;
        // The focus decides for Return: it starts on yes, and moving it to the no button turns the
        // answer round.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            done(focusWidget() == no ? QDialog::Rejected : QDialog::Accepted);
        else if (event->key() == Qt::Key_Escape || (alt && event->key() == Qt::Key_N))
            done(QDialog::Rejected);
        else if (alt && event->key() == Qt::Key_Y)
            done(QDialog::Accepted);
        else
            QDialog::keyPressEvent(event);
    }

private:
    bool m_answered = false;
};

QPushButton* confirm_button(QWidget* parent, const QString& text, int x)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(x, 13, 86, 26);
    button->setFont(dialog_font(9));
    // With auto-default off, a focused button does not take Return for itself, and the key reaches
    // the dialog's own handler.
    button->setAutoDefault(false);
    // No focus ring: the exam system's buttons show none.
    button->setStyleSheet(QStringLiteral("QPushButton:focus { outline: none; }"));
    return button;
}

} // namespace

bool open_choice_confirm(QWidget* parent, std::function<bool()> should_close,
                         const std::function<void(QDialog&)>& on_shown)
{
    const QPointer<QWidget> previous_grab = QApplication::activeModalWidget();
    const QPointer<QWidget> watched_parent = parent;
    ChoiceConfirmDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("模拟考试"));
    dialog.setFixedSize(423, 140);
    dialog.setStyleSheet(QStringLiteral("QDialog { background: #FFFFFF; }"));
    auto* icon = new QLabel(&dialog);
    icon->setGeometry(24, 28, 32, 32);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("选择题部分只能进入一次，退出后不能再次进入，确认现在进入？"), &dialog);
    text->setGeometry(65, 24, 342, 40);
    text->setWordWrap(true);
    text->setFont(dialog_font(8));
    text->setStyleSheet(QString::fromStdString("color: " + exam_colour("dialog_text") + ";"));
    auto* footer = new QWidget(&dialog);
    footer->setGeometry(0, 140 - 52, 423, 52);
    footer->setStyleSheet(QString::fromStdString("background: " + exam_colour("panel_gray") + ";"));
    dialog.yes = confirm_button(footer, QStringLiteral("是(Y)"), 221);
    dialog.no = confirm_button(footer, QStringLiteral("否(N)"), 317);
    QObject::connect(dialog.yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(dialog.no, &QPushButton::clicked, &dialog, &QDialog::reject);
    const QRect area = parent ? parent->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                  : QRect(0, 0, 1920, 1080));
    // The vertical centring counts 171 pixels and not the 140 of the content: over a 1920 × 1080
    // area at the origin the dialog goes to (748, 454).
    dialog.move(area.x() + (area.width() - 423) / 2, area.y() + (area.height() - 171) / 2);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        // A null parent looks the same as a destroyed one, so without a parent the dialog answers
        // no at the first tick.
        if (!watched_parent || (should_close && should_close()))
            dialog.reject();
    });
    watch.start(CONFIRM_CHECK_MS);
    // The zero timer fires once exec runs its event loop. Capturing by reference works because
    // this function stays in exec while the dialog is open.
    if (on_shown)
        QTimer::singleShot(0, &dialog, [&dialog, &on_shown] { on_shown(dialog); });
    dialog.yes->setFocus();
    const bool yes = dialog.exec() == QDialog::Accepted;
    watch.stop();
    // The earlier window comes forward only if no other modal window is active by now.
    if (previous_grab && !QApplication::activeModalWidget()) {
        previous_grab->raise();
        previous_grab->activateWindow();
    }
    return yes;
}

} // namespace zedo::mock_exam
