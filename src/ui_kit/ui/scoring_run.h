#pragma once

#include <QPointer>
#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "ui_kit/scoring_progress.h"
#include "ui_kit/ui/scoring_progress_dialog.h"

class QWidget;

namespace zedo::ui_kit {

/// What a page does with a finished scoring run.
struct ScoringRunCallbacks {
    /// Called first with the worker's result (the page records the score as a learning event).
    std::function<void(const std::any& result)> record;
    /// Builds the result view into the scoring window.
    std::function<void(QWidget* window, const std::any& result)> build_result;
};

/// The scoring window and controller of one page, wired as the practice pages use them: a run that is still in
/// progress is brought to the front instead of starting again; success shows 100% with "评分完成" and the result
/// view a moment later; an error shows the error view, whose retry starts the same worker again.
class ScoringRun {
public:
    explicit ScoringRun(QWidget* owner);
    ~ScoringRun();
    ScoringRun(const ScoringRun&) = delete;
    ScoringRun& operator=(const ScoringRun&) = delete;

    /// Starts a run in a new window; returns false (and raises the window) while the last run is in progress.
    bool start(ScoringWorker worker, ScoringRunCallbacks callbacks);

    /// The window of the last run, or null.
    ScoringProgressDialog* dialog() const { return m_dialog.get(); }
    ScoringTaskController* controller() const { return m_controller.get(); }

private:
    void on_success(const std::any& result);
    void on_error(const std::exception_ptr& error);
    void start_worker();

    QPointer<QWidget> m_owner;
    std::vector<std::unique_ptr<ScoringProgressDialog>> m_finished; ///< Earlier result windows stay open.
    std::unique_ptr<ScoringProgressDialog> m_dialog;
    std::unique_ptr<QtPollScheduler> m_scheduler;
    std::unique_ptr<ScoringTaskController> m_controller;
    ScoringWorker m_worker;
    ScoringRunCallbacks m_callbacks;
};

} // namespace zedo::ui_kit
