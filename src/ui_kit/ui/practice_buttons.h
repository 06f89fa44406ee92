#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/motion_animations.h"

namespace zedo::ui_kit {

/// The options of a PracticeToolbarButton; colours are "#RRGGBB" texts, empty ones take the token defaults.
struct ToolbarButtonOptions {
    int width = 60;
    int height = 28;
    std::string fill;        ///< Default `panel`.
    std::string hover_fill;  ///< Default `hover_background`.
    std::string active_fill; ///< Default `selected_background`.
    std::string text_color;  ///< Default `ink`.
    std::string outline;     ///< Default `border_default`.
    double outline_width = 1.0;
};

/// The corner radius of a toolbar button of that height: a third of it, at least 4 and at most 8.
int toolbar_button_radius(int height);

/// The compact toolbar and dialog button of the practice pages: hover and press feedback like PillButton, the
/// command on a release after a press on it, and Return or space run it with a short flash.
class PracticeToolbarButton : public CanvasControl {
    Q_OBJECT

public:
    PracticeToolbarButton(QWidget* parent, std::string text, std::function<void()> command,
                          ToolbarButtonOptions options = {});

    void set_text(const std::string& text);
    void redraw() override;

    const std::string& text() const { return m_text; }
    const std::string& current_fill() const { return m_current_fill; }
    double current_scale() const { return m_scale; }

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void cancel_motion();
    void animate_fill_to(const std::string& target);
    std::string resting_fill() const;

    std::string m_text;
    std::function<void()> m_command;
    ToolbarButtonOptions m_options;
    std::string m_current_fill;
    double m_scale = 1.0;
    AnimationHandles m_color_animation;
    AnimationHandles m_scale_animation;
    QPointer<QTimer> m_flash;
};

/// The compact category row of the choice pages: "title (count)" in a plain rectangle.
class PracticeCategoryButton : public CanvasControl {
    Q_OBJECT

public:
    PracticeCategoryButton(QWidget* parent, std::string title, std::string count, std::function<void()> command,
                           int height = 31, bool crisp = false);

    void set_selected(bool flag);
    bool selected() const { return m_selected; }
    void redraw() override;

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;

private:
    std::string m_title;
    std::string m_count;
    std::function<void()> m_command;
    bool m_crisp = false;
    bool m_selected = false;
};

/// The larger category card of the fill-in page, with animated hover and selection and a count chip.
class ChoiceCategoryCard : public CanvasControl {
    Q_OBJECT

public:
    ChoiceCategoryCard(QWidget* parent, std::string title, std::string count, std::function<void()> command);

    /// Animates the selection in or out over `normal`.
    void set_selected(bool flag);
    bool selected() const { return m_selected; }
    double hover_progress() const { return m_hover; }
    double selection_progress() const { return m_selection; }
    double current_scale() const { return m_scale; }
    void redraw() override;

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;

private:
    void animate_hover(double target);

    std::string m_title;
    std::string m_count;
    std::function<void()> m_command;
    bool m_selected = false;
    double m_hover = 0.0;
    double m_selection = 0.0;
    double m_scale = 1.0;
};

} // namespace zedo::ui_kit
