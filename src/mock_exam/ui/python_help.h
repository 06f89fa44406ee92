#pragma once

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

class QScrollArea;

// The Python exam's modeless help window: the exam system's frame picture with the help picture scrolling in its
// viewport. It never touches the exam clock and closes itself once the exam is finished.
namespace zedo::mock_exam {

class PythonExamHelpWindow : public QDialog {
    Q_OBJECT
public:
    /// Reads `help_window_screen.png` and `help_content.png` from the `mock_exam` assets of the content root;
    /// raises base::ValueError before any window exists when one cannot be read or has no size.
    /// `finished` is checked every 250 ms; when it answers true the window closes.
    PythonExamHelpWindow(QWidget* parent, const std::optional<std::filesystem::path>& content_root,
                         std::function<bool()> finished);

    /// Scrolls the content to an offset in pixels, clamped to 0 .. content height - 603.
    void scroll_to(int offset);
    int offset() const;
    int max_offset() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QScrollArea* m_view = nullptr;
    std::optional<QPoint> m_drag;
};

} // namespace zedo::mock_exam
