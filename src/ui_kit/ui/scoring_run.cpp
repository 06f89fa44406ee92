/*
 * Runs a scoring worker behind a progress window and shows its result or error in that same
 * window. start builds a dialog, a scheduler tied to the dialog's window and a controller that
 * uses both, and the controller's callbacks lead to on_success or on_error. Later steps compare
 * their dialog with m_dialog, because a newer run replaces m_worker, m_callbacks and m_controller.
 */
#include "ui_kit/ui/scoring_run.h"

#include <QTimer>
#include <QWidget>

#include "ui_kit/ui_motion.h"

namespace zedo::ui_kit {

ScoringRun::ScoringRun(QWidget* owner) : m_owner(owner) {}

ScoringRun::~ScoringRun()
{
    // The window closes after the controller is gone, so it must no longer know the controller.
    if (m_dialog) {
        m_dialog->bind_controller(nullptr);
    }
    m_controller.reset(); // before the timers and the window it uses
    m_scheduler.reset();
}

bool ScoringRun::start(ScoringWorker worker, ScoringRunCallbacks callbacks)
{
    if (m_dialog && m_dialog->is_open() && m_dialog->mode() == "progress" && m_controller && m_controller->active()) {
        m_dialog->window()->raise();
        m_dialog->window()->activateWindow();
        return false;
    }
    // The controller refers to the scheduler, so it goes first; the old dialog is unbound before
    // it moves to m_finished.
    m_controller.reset();
    m_scheduler.reset();
    if (m_dialog) {
        m_dialog->bind_controller(nullptr);
        m_finished.push_back(std::move(m_dialog));
    }
    std::erase_if(m_finished, [](const auto& dialog) { return !dialog->is_open(); });
    m_worker = std::move(worker);
    m_callbacks = std::move(callbacks);
    m_dialog = std::make_unique<ScoringProgressDialog>(m_owner);
    m_scheduler = std::make_unique<QtPollScheduler>(m_dialog->window());
    ScoringProgressDialog* dialog = m_dialog.get();
    m_controller = std::make_unique<ScoringTaskController>(
        *m_scheduler, [dialog](int percent, const std::string& text) { dialog->update_progress(percent, text); },
        [this](const std::any& result) { on_success(result); },
        [this](const std::exception_ptr& error) { on_error(error); });
    m_dialog->bind_controller(m_controller.get());
    start_worker();
    return true;
}

void ScoringRun::start_worker()
{
    // m_worker is passed without being moved from, so a retry can start it again.
    m_controller->start(m_worker);
}

void ScoringRun::on_success(const std::any& result)
{
    if (m_callbacks.record) {
        m_callbacks.record(result);
    }
    m_dialog->update_progress(100, "评分完成");
    ScoringProgressDialog* dialog = m_dialog.get();
    QTimer::singleShot(motion_duration("instant"), dialog->window(), [this, dialog, result]() {
        // A new run may begin during the delay; without this check the old result would reach the
        // new run's build_result.
        if (dialog == m_dialog.get() && dialog->is_open() && dialog->mode() == "progress") {
            dialog->show_result([this, result](QWidget* window) {
                if (m_callbacks.build_result) {
                    m_callbacks.build_result(window, result);
                }
            });
        }
    });
}

void ScoringRun::on_error(const std::exception_ptr& error)
{
    ScoringProgressDialog* dialog = m_dialog.get();
    dialog->show_error(scoring_error_text(error), [this, dialog]() {
        // An older error window can outlive its run, and its retry must not start the newer run's
        // worker.
        if (dialog == m_dialog.get()) {
            dialog->retry([this]() { start_worker(); });
        }
    });
}

} // namespace zedo::ui_kit
