#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/value.h"
#include "mock_exam/mock_exam_entry.h"
#include "mock_exam/ui/exam_launch.h"
#include "mock_exam/ui/preparation_page.h"

class QLineEdit;

namespace zedo::ui_kit {
class Canvas;
class DelayedLoadingController;
} // namespace zedo::ui_kit

// The first window of a mock exam: a full-screen loading picture while the paper is frozen on a worker
// thread, then the candidate login where the admission number is typed. It leads to the preparation page.
namespace zedo::mock_exam {

struct ReferenceRandomTheme;

class MockExamFullscreenImagePage : public QWidget {
    Q_OBJECT

public:
    /// Builds and shows the window and starts the preparation. Note the order: subject before user.
    MockExamFullscreenImagePage(QWidget* home, const base::Value& subject, const base::Value& user,
                                const base::Value& config, ExamLaunch launch = default_exam_launch());
    ~MockExamFullscreenImagePage() override;

    const std::string& mode() const { return m_mode; }
    bool closed() const { return m_closed; }
    bool load_complete() const;
    QLineEdit* admission_field() const { return m_entry; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    const base::Value& config() const { return m_config; }
    bool spinner_visible() const { return m_spinner_visible; }
    MockExamPreparationPage* preparation_page() const { return m_preparation; }

    /// A release at a point of the 3840×2160 picture space.
    void click_picture(double x, double y);
    /// The next button or Return.
    void continue_entry();
    /// Back to the home (exit hotspot, Escape, window close).
    void close_to_home();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Load;
    void poll();
    void show_login();
    void clean_entry();
    void draw();
    void draw_spinner();
    void focus_entry(bool select);
    std::string colour(const std::string& key, const std::string& token) const;

    QPointer<QWidget> m_home;
    base::Value m_subject;
    base::Value m_user;
    base::Value m_config;
    std::string m_code;
    ExamLaunch m_launch;
    const ReferenceRandomTheme* m_theme = nullptr;
    std::shared_ptr<Load> m_load;
    std::string m_mode = "loading";
    bool m_closed = false;
    bool m_spinner_visible = false;
    double m_angle = 0;
    double m_opacity = 0;
    ui_kit::Canvas* m_canvas = nullptr;
    QLineEdit* m_entry = nullptr;
    QImage m_spinner;
    QTimer m_poll;
    QTimer m_spin;
    QTimer m_redraw;
    std::unique_ptr<ui_kit::DelayedLoadingController> m_loading;
    QPointer<MockExamPreparationPage> m_preparation;
};

/// The page factory that `open_mock_exam` uses: the entry window over the home with the configuration.
MockExamPageFactory entry_page_factory(QWidget* home, const base::Value& user, const base::Value& config,
                                       ExamLaunch launch = default_exam_launch());

} // namespace zedo::mock_exam
