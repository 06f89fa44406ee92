#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/motion_animations.h"

namespace zedo::ui_kit {

/// The caption of a button fitted to its bounds: the text (possibly split into two lines) and the pixel size.
struct CaptionFit {
    std::string text;
    int size_px = 13;
};

/// Fits a caption into a button of that size with the family and weight of the "button" role: sizes 13 down to
/// 8 for the caption and, when it has no blank or line break and more than 2 characters, for a two-line split
/// after the first half (rounded up); the larger size wins, one line on a tie; the caption unchanged at 8 px when
/// nothing fits.
CaptionFit fit_button_caption(const std::string& caption, int width, int height);

/// The options of a PillButton; colours are "#RRGGBB" texts (the defaults are the token values).
struct PillButtonOptions {
    int width = 168;
    int height = 44;
    std::string fill;        ///< Default `dark`.
    std::string hover_fill;  ///< Default `dark_hover`.
    std::string active_fill; ///< Default `primary_pressed`.
    std::string text_color;  ///< Default `on_primary`.
    std::string outline;     ///< None unless given.
    bool disabled = false;
    double outline_width = 1.0;
};

/// The rounded push button of the product look: animated hover fill, scale feedback while pressed, exactly one
/// command per press and release on it, an optional loading spinner and a caption fitted to its bounds.
class PillButton : public CanvasControl {
    Q_OBJECT

public:
    PillButton(QWidget* parent, std::string text, std::function<void()> command, PillButtonOptions options = {});

    /// New width, and height when given; resizes and redraws.
    void set_size(int width, std::optional<int> height = std::nullopt);
    /// Greys the button (or restores it), clears hover and press and resets the scale.
    void set_disabled(bool flag);
    void set_text(const std::string& text);
    /// Replaces the caption by a spinner (on) or brings the caption back and stops the spinner (off).
    void set_loading(bool flag);

    void redraw() override;

    const std::string& text() const { return m_text; }
    const std::string& current_fill() const { return m_current_fill; }
    double current_scale() const { return m_scale; }
    bool disabled() const { return m_options.disabled; }
    bool loading() const { return m_loading; }
    bool command_pending() const { return m_command_pending; }
    bool spinner_scheduled() const { return !m_spinner_timer.isNull() && m_spinner_timer->isActive(); }
    int spinner_step() const { return m_spinner_step; }

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;

private:
    void animate_fill_to(const std::string& target);
    void run_command();
    void draw_caption(int width, int height);
    void draw_spinner(int width, int height);

    std::string m_text;
    std::function<void()> m_command;
    PillButtonOptions m_options;
    bool m_loading = false;
    bool m_command_pending = false;
    std::string m_current_fill;
    double m_scale = 1.0;
    AnimationHandles m_color_animation;
    AnimationHandles m_scale_animation;
    QPointer<QTimer> m_spinner_timer;
    int m_spinner_step = 0;
};

} // namespace zedo::ui_kit
