/*
 * Shows the progress of a worker thread in a small fixed window. The worker only puts events into
 * the queue; a timer on the window's thread drains it, so widgets are touched from that thread
 * alone. A "done" or "error" event ends the polling and closes the window, which refuses to close
 * before that. The destructor then waits for the thread, since the worker uses the window's
 * members.
 */
#include "launcher/ui/launcher_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

#include "launcher/launcher_worker.h"

namespace zedo::launcher {
namespace {

constexpr int kPumpMs = 30;
const char* const kTitle = "请相信，你的努力，必有回响！";

QLabel* make_label(const QString& text, int point_size, bool bold, const char* colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font("Microsoft YaHei UI", point_size);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1; background: white;").arg(colour));
    return label;
}

} // namespace

QString phase_message(const std::string& phase)
{
    static const std::map<std::string, const char*> messages = {
        {"checking", "正在检测软件更新…"},
        {"downloading", "正在下载软件新版本…"},
        {"retrying", "网络连接暂时中断，正在重新连接…"},
        {"installing", "正在校验并更新软件…"},
        {"starting", "正在打开软件…"},
        {"offline", "使用本地版本，正在打开软件…"},
        {"rollback", "已恢复原版本，正在打开软件…"},
    };
    // A phase without an entry gets the general opening text, so a new phase needs no change here
    // to be shown.
    const auto found = messages.find(phase);
    return QString::fromUtf8(found != messages.end() ? found->second : "正在打开软件…");
}

LauncherWindow::LauncherWindow(const std::filesystem::path& install_root, std::vector<std::string> app_arguments,
                               Worker worker)
    : m_worker(std::move(worker))
{
    // Without a worker passed in, the real one runs; it captures copies of the folder and
    // arguments because it outlives the constructor call.
    if (!m_worker) {
        m_worker = [install_root, app_arguments](const LauncherCallback& report) {
            run_launcher_worker(install_root, app_arguments, report);
        };
    }
    setWindowTitle(QString::fromUtf8(kTitle));
    setFixedSize(460, 190);
    setStyleSheet("background: white;");
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(std::max(0, (area.width() - 460) / 2), std::max(0, (area.height() - 190) / 2));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 23, 28, 0);
    layout->setSpacing(0);
    layout->addWidget(make_label(QString::fromUtf8(kTitle), 17, true, "#4f46e5", this));
    layout->addSpacing(10);
    m_status = make_label(phase_message("checking"), 11, false, "#334155", this);
    layout->addWidget(m_status);
    layout->addSpacing(15);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    // Equal limits of 0 make Qt show a busy indicator, used while no amount is known.
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
    layout->addSpacing(15);
    m_detail = make_label(QString(), 9, false, "#64748b", this);
    layout->addWidget(m_detail);
    layout->addStretch(1);
    QTimer::singleShot(kPumpMs, this, &LauncherWindow::pump);
    // The zero delay starts the worker only once the event loop runs, after construction has
    // finished.
    QTimer::singleShot(0, this, [this] {
        m_thread = std::thread([this] { m_worker([this](const LauncherEvent& event) { m_queue.put(event); }); });
    });
}

LauncherWindow::~LauncherWindow()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LauncherWindow::pump()
{
    if (m_finished) {
        return;
    }
    // Only the newest event of a batch is displayed; earlier ones would be overwritten at once.
    std::optional<LauncherEvent> latest;
    for (const LauncherEvent& event : m_queue.drain()) {
        if (event.phase == "done") {
            return finish();
        }
        if (event.phase == "error") {
            // The message box blocks here while m_finished is still false, so the window behind it
            // cannot be closed; no further pump is scheduled meanwhile.
            show_error(QString::fromUtf8("请关闭已运行的软件后重试。\n") + QString::fromStdString(event.error));
            return finish();
        }
        latest = event;
    }
    if (latest) {
        show_event(*latest);
    }
    // Each pass schedules the next one itself, so passes never overlap and returning early ends
    // the polling.
    QTimer::singleShot(kPumpMs, this, &LauncherWindow::pump);
}

void LauncherWindow::show_event(const LauncherEvent& event)
{
    m_status->setText(phase_message(event.phase));
    // A total of 0 means the size is unknown and must not reach the division. With 5242880 of
    // 20971520 bytes the bar stands at 250 of 1000 and the text reads "5.0 / 20.0 MB".
    if (event.phase == "downloading" && event.total != 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(
            static_cast<int>(1000.0 * static_cast<double>(event.downloaded) / static_cast<double>(event.total)));
        m_detail->setText(QString::asprintf("%.1f / %.1f MB", static_cast<double>(event.downloaded) / 1048576.0,
                                            static_cast<double>(event.total) / 1048576.0));
        return;
    }
    // Leaving the download phase returns the bar to the busy state and replaces the megabyte text.
    m_bar->setRange(0, 0);
    m_detail->setText(event.version.empty() ? QString()
                                            : QString::fromUtf8("软件版本 ") + QString::fromStdString(event.version));
}

void LauncherWindow::show_error(const QString& message)
{
    QMessageBox::critical(this, QString::fromUtf8("软件启动失败"), message);
}

void LauncherWindow::finish()
{
    // Must be set before close(), because closeEvent ignores the request while it is false.
    m_finished = true;
    m_bar->setRange(0, 1);
    close();
}

void LauncherWindow::closeEvent(QCloseEvent* event)
{
    // The close button does nothing: the window ends only when the worker is done.
    if (!m_finished) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace zedo::launcher
