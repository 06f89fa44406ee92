#pragma once

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

#include "base/value.h"

class QScrollArea;

// The Python exam's help window (the exam system's frame picture with the help picture scrolling in its
// viewport), the rule that closes it and the five-minute reminder once the exam is over, and the confirmation
// before the one entry into the choice section. None of them touches the exam clock.
namespace zedo::mock_exam {

/// Whether the exam is over for the help window and the reminder: `should_close` answers true; the parent is
/// gone or closed (its `closed` or `_closed` property, or a `mode` property of "result", "finished", "closed" or
/// "submitted"); or the configuration has `_mock_exam_finished`, `_mock_exam_submission_in_progress` or
/// `_mock_exam_submission_finished` set, or a `_mock_exam_status` of "submitted", "auto_submitted" or "finished".
bool help_parent_finished(const QPointer<QWidget>& parent, const base::Value* config,
                          const std::function<bool()>& should_close);

/// The scroll steps of a wheel turn of `delta` (120 a notch): -(delta / 120) for a whole notch or more, else one
/// step against the delta's sign; 0 for no turn.
int python_wheel_steps(int delta);

/// The confirmation "选择题部分只能进入一次，退出后不能再次进入，确认现在进入？" titled "模拟考试" with "是(Y)" and
/// "否(N)", shown modally over `parent`: true for yes. Every 200 ms it answers no by itself once the parent is gone
/// or `should_close` answers true. `on_shown` sees the dialog once it is up (tests answer it).
bool open_choice_confirm(QWidget* parent, std::function<bool()> should_close = {},
                         const std::function<void(QDialog&)>& on_shown = {});

class PythonExamHelpWindow : public QDialog {
    Q_OBJECT
public:
    /// Reads `help_window_screen.png` and `help_content.png` from the `mock_exam` assets of the content root;
    /// raises base::ValueError before any window exists when one cannot be read or has no size.
    /// `help_parent_finished` (parent, `config`, `should_close`) is checked every 250 ms once shown; when it holds
    /// the window closes. `on_close` runs once, however the window goes.
    PythonExamHelpWindow(QWidget* parent, const std::optional<std::filesystem::path>& content_root,
                         std::function<bool()> should_close, const base::Value* config = nullptr,
                         std::function<void()> on_close = {});
    ~PythonExamHelpWindow() override;

    /// Shows the window, takes the input grab, raises and focuses it.
    void show();
    /// Closes once: releases the grab and gives it back to the window that held it before.
    void close();
    /// One wheel turn of `delta` (120 a notch): 150 pixels a step, at least one step against the delta's sign.
    void wheel(int delta);

    /// Scrolls the content to an offset in pixels, clamped to 0 .. content height - 603.
    void scroll_to(int offset);
    int offset() const;
    int max_offset() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { close(); }
    void closeEvent(QCloseEvent* event) override;

private:
    QScrollArea* m_view = nullptr;
    std::optional<QPoint> m_drag;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_previous_grab;
    std::function<void()> m_on_close;
    bool m_closing = false;
};

} // namespace zedo::mock_exam
