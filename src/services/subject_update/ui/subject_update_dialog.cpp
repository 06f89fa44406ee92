// The progress window shown while a subject's content is brought up to date.

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "services/subject_update/subject_update_state.h"
#include "services/subject_update/ui/subject_update_ui.h"

namespace zedo::services {
namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 180;

// The window's own close button goes through the dialog's close(), so the callback runs exactly once.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, std::function<void()> on_user_close)
        : QDialog(parent), m_on_user_close(std::move(on_user_close)) {}
    // Ignoring the event stops Qt from closing the window itself. The callback leads to shut(),
    // which hides the window and defers its deletion, so this object still exists when the handler
    // returns.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (m_on_user_close) m_on_user_close();
    }

private:
    std::function<void()> m_on_user_close;
};

QLabel* label(QWidget* parent, int points, bool bold, const char* colour) {
    auto* text = new QLabel(parent);
    QFont font("Microsoft YaHei UI", points);
    font.setBold(bold);
    text->setFont(font);
    text->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    return text;
}

} // namespace

// A phase that matches none of the names gets the general loading text, so the result is never
// empty.
std::string subject_phase_text(const std::string& phase) {
    if (phase == "checking") return "正在检查题库更新…";
    if (phase == "downloading") return "正在下载题库与资源…";
    if (phase == "installing") return "正在校验并安装题库…";
    if (phase == "ready") return "加载完成，正在进入科目…";
    if (phase == "failed") return "题库加载失败";
    return "正在加载题库…";
}

SubjectUpdateProgressDialog::SubjectUpdateProgressDialog(QWidget* parent, const SubjectHeading& subject,
                                                         std::function<void()> on_close, const std::string& initial_phase)
    : m_subject_code(subject.code), m_on_close(std::move(on_close)) {
    auto* window = new ProgressWindow(parent, [this] { close(); });
    m_window = window;
    window->setWindowTitle("正在加载科目");
    window->setFixedSize(kWidth, kHeight);
    window->setStyleSheet("QDialog { background: #ffffff; }");
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(28, 24, 28, 24);
    QLabel* heading = label(window, 13, true, "#111827");
    heading->setText(QString::fromStdString("[" + subject.code + "] " + subject.name));
    m_status = label(window, 11, false, "#2563eb");
    m_bar = new QProgressBar(window);
    m_bar->setFixedWidth(380);
    m_bar->setTextVisible(false);
    m_detail = label(window, 9, false, "#6b7280");
    for (QWidget* part : std::initializer_list<QWidget*>{heading, m_status, m_bar, m_detail}) layout->addWidget(part);
    // Must follow the creation of the labels and the bar, because set_progress writes to all
    // three.
    set_progress({initial_phase, 0, 0, ""});
    // Qt applies a modality change only to a hidden window, so this has to come before show().
    window->setWindowModality(Qt::ApplicationModal);
    if (parent != nullptr) {
        const QRect area = parent->frameGeometry();
        // Centres on the parent: one 1000 wide gives an offset of (1000 - 440) / 2 = 280. A parent
        // narrower than the window would give a negative offset, which is raised to 0.
        window->move(area.left() + std::max(0, (area.width() - kWidth) / 2),
                     area.top() + std::max(0, (area.height() - kHeight) / 2));
    }
    window->show();
}

SubjectUpdateProgressDialog::~SubjectUpdateProgressDialog() {
    shut(false);
}

// A range of 0 to 0 makes QProgressBar show its moving busy indicator instead of a share.
void SubjectUpdateProgressDialog::set_busy() {
    m_bar->setRange(0, 0);
    m_animating = true;
}

// Clears only the flag; the bar leaves its busy look when the caller sets a real range.
void SubjectUpdateProgressDialog::stop_busy() {
    m_animating = false;
}

void SubjectUpdateProgressDialog::set_progress(const SubjectUpdateProgressEvent& event) {
    if (m_closed) return;
    const std::string phase = event.phase.empty() ? "checking" : event.phase;
    m_status->setText(QString::fromStdString(event.message.empty() ? subject_phase_text(phase) : event.message));
    if (phase == "downloading" && event.total > 0) {
        stop_busy();
        m_bar->setRange(0, 1000);
        // The share is scaled to 1000 steps because QProgressBar takes int values, which large
        // byte counts would overflow. 512 of 2048 bytes gives 0.25 and so 250; a downloaded count
        // above the total is held at 1000.
        const double share = static_cast<double>(std::min(event.downloaded, event.total)) / static_cast<double>(event.total);
        m_bar->setValue(static_cast<int>(share * 1000));
        m_detail->setText(
            QString::fromStdString(format_byte_amount(event.downloaded) + " / " + format_byte_amount(event.total)));
    } else if (phase == "ready") {
        stop_busy();
        m_bar->setRange(0, 1);
        m_bar->setValue(1);
        m_detail->clear();
    } else {
        m_detail->clear();
        // Also reached by a download whose total is still 0. An animation already running is left
        // alone rather than set up again by each event.
        if (!m_animating) set_busy();
    }
}

void SubjectUpdateProgressDialog::finish(const SubjectUpdateResult& result) {
    if (m_closed) return;
    stop_busy();
    m_status->setText(QString::fromStdString(result.message.empty() ? subject_phase_text("ready") : result.message));
    m_bar->setRange(0, 1);
    m_bar->setValue(1);
    m_detail->clear();
}

void SubjectUpdateProgressDialog::close() {
    shut(true);
}

void SubjectUpdateProgressDialog::dismiss() {
    shut(false);
}

void SubjectUpdateProgressDialog::shut(bool call_back) {
    if (m_closed) return;
    // Set before anything else, so a close() made from inside the callback below returns at the
    // guard.
    m_closed = true;
    stop_busy();
    // The QPointer is null if the window was already deleted, for example along with its parent.
    if (m_window) {
        m_window->hide();
        // Deletion waits for the event loop because this may be running inside the window's own
        // closeEvent.
        m_window->deleteLater();
    }
    m_window = nullptr;
    if (call_back && m_on_close) m_on_close();
}

} // namespace zedo::services
