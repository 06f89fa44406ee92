// The progress window of a manual program update.

#include "shell/ui/program_update_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 240;
constexpr int kStatusWrapWidth = 420;

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

// "关闭" of this window draws no focus ring: it takes the focus when the update ends, and a ring around the
// only button would read as a second, highlighted action. The style's focus state is dropped before drawing.
class FocuslessButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

ProgramUpdateDialog::ProgramUpdateDialog(QWidget* parent, const std::string& running_version) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("检查更新"));
    ui_kit::fill_background(this, "panel");
    build(running_version);
    // Not resizable: the size the content asks for, at least the minimum.
    const QSize wanted = sizeHint().expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    setFixedSize(wanted);
    place_over(parent);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void ProgramUpdateDialog::build(const std::string& running_version)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(0);
    m_heading = ui_kit::make_role_label(this, "检查软件更新", "section_title", "ink");
    column->addWidget(m_heading);
    m_status = ui_kit::make_role_label(this, services::program_update_phase_text("checking"), "body", "muted");
    m_status->setWordWrap(true);
    m_status->setMaximumWidth(kStatusWrapWidth);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addSpacing(14);
    column->addWidget(m_status);
    column->addSpacing(12);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    set_indeterminate();
    m_detail = ui_kit::make_role_label(this, "当前版本 v" + running_version, "caption_strong", "muted");
    column->addSpacing(10);
    column->addWidget(m_detail);
    column->addSpacing(16);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    m_close = new FocuslessButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("ProgramUpdate.Close.TButton"));
    m_close->setEnabled(false);
    // Return does not close the window; the button reacts to a click or to the space key while focused.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(m_close);
    column->addLayout(row);
    column->addStretch(1);
}

void ProgramUpdateDialog::place_over(QWidget* parent)
{
    if (parent == nullptr) {
        return;
    }
    const QRect area = parent->frameGeometry();
    move(std::max(0, area.x() + (area.width() - width()) / 2), std::max(0, area.y() + (area.height() - height()) / 2));
}

bool ProgramUpdateDialog::animating() const
{
    return m_bar->minimum() == 0 && m_bar->maximum() == 0;
}

void ProgramUpdateDialog::set_indeterminate()
{
    // A progress bar without a range is the toolkit's busy animation.
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
}

void ProgramUpdateDialog::show_progress(const services::ProgramUpdateEvent& event)
{
    if (!m_busy) {
        return;
    }
    m_status->setText(qtext(services::program_update_phase_text(event.phase)));
    if (event.phase == "downloading" && event.total > 0) {
        // Releases are at most 512 MiB, so byte counts fit the bar's range; larger ones are held at its end.
        const auto clamped = [](std::uint64_t bytes) {
            return static_cast<int>(std::min<std::uint64_t>(bytes, INT32_MAX));
        };
        m_bar->setRange(0, clamped(event.total));
        m_bar->setValue(std::min(clamped(event.downloaded), m_bar->maximum()));
        m_detail->setText(qtext(services::program_update_download_detail(event.downloaded, event.total)));
        return;
    }
    set_indeterminate();
}

void ProgramUpdateDialog::finish(const std::string& heading, const std::string& message, bool error)
{
    m_busy = false;
    m_bar->setRange(0, 1);
    m_bar->setValue(error ? 0 : 1);
    m_heading->setText(qtext(heading));
    ui_kit::set_label_colour(m_heading, ui_kit::color(error ? "wrong_text" : "ink"));
    m_status->setText(qtext(message));
    m_close->setEnabled(true);
    m_close->setFocus(Qt::OtherFocusReason);
}

void ProgramUpdateDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    // QDialog's own close handling would go through reject(), which comes back here; the plain window close
    // accepts, hides and (delete on close) destroys the window.
    QWidget::closeEvent(event);
}

void ProgramUpdateDialog::reject()
{
    close();
}

} // namespace zedo::shell
