/*
 * Runs one window through progress, result and error views. The window has one layout, and each
 * view lives in a host container there that replaces the previous one; the mode string decides
 * which calls still take effect. An input blocker, a child of the window, holds input back from
 * other windows until a result is shown. Closing by call, by destructor or by the user goes
 * through close(), which cancels the bound controller and clears the window pointer, after which
 * the public operations do nothing to the view.
 */
#include "ui_kit/ui/scoring_progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

QLabel* make_label(QWidget* parent, const std::string& text, const char* role, const char* colour_token)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(role_qfont(role));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QString::fromStdString(color(colour_token))));
    label->setPalette(palette);
    return label;
}

} // namespace

ScoringProgressDialog::ScoringProgressDialog(QWidget* owner) : m_owner(owner)
{
    const LayoutContract contract = dialog_layout("score_progress");
    const int width = layout_int(contract, "window_width");
    const int height = layout_int(contract, "window_height");
    auto* window = new QWidget(owner, Qt::Window);
    // close() destroys the window itself, so Qt must not delete it as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle("评分");
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(color("page"))));
    window->setPalette(palette);
    window->setMinimumSize(layout_int(contract, "min_width"), layout_int(contract, "min_height"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(18, 18, 18, 18);
    // Set before the view is built, because new_host adds to this window's layout.
    m_window = window;
    window->installEventFilter(this);
    m_blocker = new InputBlocker(window);
    build_progress_view();
    center_window(window, width, height);
    window->show();
    // The grab is taken once the window has been laid out, at the first idle moment.
    QTimer::singleShot(0, window, [this]() {
        // A result may arrive before this first idle moment; grabbing then would block the other
        // windows with nothing left to release the grab.
        if (m_blocker && m_mode != "result") {
            m_blocker->grab();
        }
    });
}

ScoringProgressDialog::~ScoringProgressDialog()
{
    close();
}

// Replaces the current view with an empty host. Its column opens with a stretch, and the builders
// close it with another, which centres the content vertically.
RoundedContainer* ScoringProgressDialog::new_host(const std::string& outline_token)
{
    drop_host();
    auto* host = new RoundedContainer(m_window, {color("panel"), color(outline_token), 22, 32, 32});
    m_window->layout()->addWidget(host);
    auto* column = new QVBoxLayout(host->body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    m_host = host;
    return host;
}

void ScoringProgressDialog::drop_host()
{
    if (m_host) {
        // Deletion waits for the event loop, because the request may come from the retry button
        // inside this very host. Hiding takes the old host out of view and out of the layout's
        // space until then.
        m_host->hide();
        m_host->deleteLater();
    }
    // The weak pointers would stay set until the deferred deletion, so they are cleared by hand;
    // update_progress then sees at once that there is no bar.
    m_host = nullptr;
    m_status = nullptr;
    m_percent = nullptr;
    m_bar = nullptr;
}

void ScoringProgressDialog::build_progress_view()
{
    RoundedContainer* host = new_host("line");
    // The cast relies on new_host installing a QVBoxLayout on the body.
    auto* column = static_cast<QVBoxLayout*>(host->body()->layout());
    QWidget* body = host->body();
    column->addWidget(make_label(body, "正在评分", "section_title", "ink"));
    column->addSpacing(12);
    m_status = make_label(body, "正在准备评分环境…", "body_strong", "muted");
    column->addWidget(m_status);
    column->addSpacing(18);
    m_bar = new ScoringProgressBar(body, 420, 16);
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    m_percent = make_label(body, "0%", "body_strong", "primary_text");
    column->addWidget(m_percent);
    column->addStretch(1);
}

void ScoringProgressDialog::build_error_view(const std::string& error, std::function<void()> retry_function)
{
    RoundedContainer* host = new_host("wrong_border");
    auto* column = static_cast<QVBoxLayout*>(host->body()->layout());
    QWidget* body = host->body();
    column->addWidget(make_label(body, "评分未完成", "section_title", "wrong_text"));
    column->addSpacing(12);
    QLabel* message = make_label(body, error, "body_strong", "muted");
    message->setWordWrap(true);
    message->setFixedWidth(560); // a fixed wrap width gives the label its full height in the column
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* button = new QPushButton("重新评分", body);
    button->setObjectName("scoring_retry_button");
    button->setFont(role_qfont("button"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; padding: 8px 18px; }"
                                  "QPushButton:pressed { background: %3; } QPushButton:disabled { color: %4; }")
                              .arg(QString::fromStdString(color("primary")),
                                   QString::fromStdString(color("on_primary")),
                                   QString::fromStdString(color("primary_hover")),
                                   QString::fromStdString(color("text_disabled"))));
    // The button owns the retry function, which therefore lives as long as this error view.
    QObject::connect(button, &QPushButton::clicked, button, [retry_function = std::move(retry_function)]() {
        if (retry_function) {
            retry_function();
        }
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void ScoringProgressDialog::update_progress(double percent, const std::string& label)
{
    // Checking the bar is enough for the labels too, since drop_host clears all three together.
    if (m_mode != "progress" || !is_open() || !m_bar) {
        return;
    }
    // The fraction is cut off, not rounded: 99.7 shows as 99%, so 100% appears only when the value
    // reaches 100. The bar gets the same whole number as the text.
    const int shown = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    m_bar->set_value(shown);
    m_percent->setText(QString("%1%").arg(shown));
    if (!label.empty()) {
        m_status->setText(QString::fromStdString(label));
    }
}

void ScoringProgressDialog::show_result(const std::function<void(QWidget* window)>& build)
{
    if (!is_open()) {
        return;
    }
    // The mode changes first so that a grab still waiting from the constructor is skipped.
    m_mode = "result";
    if (m_blocker) {
        m_blocker->release();
    }
    drop_host();
    if (build) {
        // The window still has its vertical layout with 18 pixel margins, so build has to add to
        // that layout instead of installing a new one.
        build(m_window);
    }
}

// The blocker is not released here: other windows stay blocked, while the retry button works
// because it is in the scoring window.
void ScoringProgressDialog::show_error(const std::string& error, std::function<void()> retry_function)
{
    if (!is_open()) {
        return;
    }
    m_mode = "error";
    build_error_view(error, std::move(retry_function));
}

void ScoringProgressDialog::retry(const std::function<void()>& start)
{
    if (!is_open()) {
        return;
    }
    // Mode and view must be ready before start runs, because update_progress ignores calls outside
    // progress mode or without a bar.
    m_mode = "progress";
    build_progress_view();
    m_window->layout()->activate();
    if (start) {
        start();
    }
}

void ScoringProgressDialog::close()
{
    // The controller is not owned and the pointer is kept after closing, so the destructor cancels
    // it again. It must outlive the dialog or be unbound with a null pointer first.
    if (m_controller) {
        m_controller->cancel();
    }
    if (m_window) {
        QWidget* window = m_window;
        // Cleared before the window is hidden, so is_open() is already false for anything that
        // hiding sets off.
        m_window = nullptr;
        window->removeEventFilter(this);
        // Deferred because this may run inside the window's own close event. The blocker goes with
        // the window, and its destructor ends the grab.
        window->deleteLater();
        window->hide();
    }
}

bool ScoringProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        event->ignore();
        close(); // closing through the window manager ends the dialog and cancels the run
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zedo::ui_kit
