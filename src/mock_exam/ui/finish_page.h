#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/value.h"

class QImage;

namespace zedo::ui_kit {
class Canvas;
}

namespace zedo::mock_exam {

/// Continues a sampled band of a picture: every row between the two sample rows becomes the blend of them,
/// erasing what was written there.
void erase_reference_value(QImage& picture, int x1, int y1, int x2, int y2, int top_row, int bottom_row);

/// The full-screen screen after a successful hand-in: "交卷正常，考试结束" with the candidate's admission number and
/// name over the exam room's finish screenshot (a plain drawing of the same screen when it cannot be read), and
/// one "退出系统" button, the only way on.
class ExamFinishPage : public QWidget {
    Q_OBJECT
public:
    ExamFinishPage(QWidget* parent, const base::Value& attempt, std::function<void()> on_exit = {},
                   const std::optional<std::filesystem::path>& content_root = {});

    /// Runs once: closes the page, then calls the exit action.
    void exit_system();

    const base::Value& view() const { return m_view; }
    bool closed() const { return m_closed; }
    bool drew_screenshot() const { return m_screenshot; }
    ui_kit::Canvas* canvas() const { return m_canvas; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const std::filesystem::path& picture);

    base::Value m_view;
    std::function<void()> m_on_exit;
    bool m_closed = false;
    bool m_screenshot = false;
    ui_kit::Canvas* m_canvas = nullptr;
};

} // namespace zedo::mock_exam
