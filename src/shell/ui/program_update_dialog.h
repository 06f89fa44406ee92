#pragma once

#include <QDialog>
#include <string>

#include "services/program_update/program_update_run.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace zedo::shell {

/// The modal window "检查更新" of a manual program update: the heading, the phase, a progress bar, the current
/// version (or the download amount) and "关闭", which stays disabled while the update runs. It is shown, modal
/// and raised when constructed; it cannot be closed while busy and is destroyed when closed afterwards.
class ProgramUpdateDialog : public QDialog {
    Q_OBJECT

public:
    /// Builds the window over `parent` for the running version, centred over it, and shows it.
    ProgramUpdateDialog(QWidget* parent, const std::string& running_version);

    /// Shows one event: the phase's text; a download with a total makes the bar determinate and shows the
    /// amount; any other phase makes it indeterminate again. Ignored once finished.
    void show_progress(const services::ProgramUpdateEvent& event);
    /// Ends the busy state: the heading (in `wrong_text` for an error, else `ink`) and the message, a full or an
    /// empty bar, and "关闭" enabled with the focus.
    void finish(const std::string& heading, const std::string& message, bool error = false);

    bool busy() const { return m_busy; }
    /// True while the bar shows the indeterminate animation.
    bool animating() const;
    QLabel* heading_label() const { return m_heading; }
    QLabel* status_label() const { return m_status; }
    QLabel* detail_label() const { return m_detail; }
    QProgressBar* progress_bar() const { return m_bar; }
    QPushButton* close_button() const { return m_close; }

protected:
    /// The window manager's close (and QWidget::close) does nothing while busy.
    void closeEvent(QCloseEvent* event) override;
    /// Escape goes through the same close.
    void reject() override;

private:
    void build(const std::string& running_version);
    void place_over(QWidget* parent);
    void set_indeterminate();

    bool m_busy = true;
    QLabel* m_heading = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zedo::shell
