#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/ui/exam_launch.h"

namespace zedo::ui_kit {
class Canvas;
}

// The exam room's second screen, between the admission screen and the controller: the candidate
// confirmation (admission number, name, account), the exam briefing with the box that confirms the rules were
// read and the start button, and the help screen with its scrolled text. Each is a full-screen picture of the
// exam system with the changing values painted over it; clicks are taken in the pictures' 1920×1080 design space.
// The pictures are opened when the page is made: one that cannot be opened makes the constructor throw
// base::FileSystemError ("考试图片无法打开：assets/mock_exam/<name>"), and no page shows.
namespace zedo::mock_exam {

struct ReferenceRandomTheme;

/// The preparation page's pictures, read as RGB: each screen's, the briefing's unticked and ticked states for the
/// general and the subject-15 briefing, and the help window's frame, text and scroll-bar parts.
struct PreparationPictures {
    QImage background, candidate, help_window, help_content, help_track, help_thumb;
    QImage briefing[2], ms_briefing[2];
};

class MockExamPreparationPage : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> on_reenter;   ///< the candidate enters the number again
        std::function<void()> on_confirmed; ///< the candidate confirmed the number
        std::function<void()> on_aborted;   ///< the exam entry ended (back to the home)
    };

    MockExamPreparationPage(QWidget* home, const base::Value& user, const base::Value& subject,
                            const base::Value& config, std::string admission_no, Callbacks callbacks = {},
                            ExamLaunch launch = default_exam_launch());
    ~MockExamPreparationPage() override;

    const std::string& mode() const { return m_mode; }
    bool read() const { return m_read; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    const base::Value& config() const { return m_config; }
    int help_scroll() const { return m_scroll; }
    int help_maximum() const { return m_maximum; }
    /// The control page started from here, once started.
    MockExamControlPage* control_page() const { return m_control; }

    /// A release at a design point.
    void click_design(double x, double y);
    /// A wheel turn on the help screen (positive: up).
    void wheel(int delta);
    /// A press and a drag on the help scroll bar at a design x and a canvas y.
    void press_scrollbar(double design_x, double canvas_y);
    void drag_scrollbar(double canvas_y);
    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void draw_candidate(double sx, double sy, double s);
    void draw_briefing(double sx, double sy, double s);
    void draw_help(double sx, double sy);
    void start_exam();
    void return_home();
    /// Ends the exam entry: the entry window goes and the home shows again.
    void end_entry();
    /// A picture scaled to the canvas.
    QImage fitted(const QImage& picture) const;
    std::string colour(const std::string& key, const std::string& token) const;

    QPointer<QWidget> m_home;
    base::Value m_user;
    base::Value m_subject;
    base::Value m_config;
    std::string m_code;
    std::string m_admission_no;
    Callbacks m_callbacks;
    ExamLaunch m_launch;
    PreparationPictures m_pictures;
    const ReferenceRandomTheme* m_theme = nullptr;
    ui_kit::Canvas* m_canvas = nullptr;
    std::string m_mode = "candidate";
    bool m_read = false;
    bool m_leaving = false;
    QTimer m_redraw;
    QImage m_help_text;
    int m_help_width = 0;
    int m_scroll = 0;
    int m_maximum = 0;
    int m_thumb_top = 0;
    int m_thumb_length = 0;
    int m_track_top = 0;
    int m_track_height = 0;
    std::optional<int> m_drag;
    QPointer<MockExamControlPage> m_control;
};

} // namespace zedo::mock_exam
