#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui_kit/ui/canvas_control.h"

namespace zedo::ui_kit {

/// Three colours of a control's palette.
struct BadgePalette {
    std::string fill;
    std::string outline;
    std::string text;

    bool operator==(const BadgePalette&) const = default;
};

/// The palette of a question-number badge: "correct", "wrong", or the neutral card palette.
BadgePalette question_number_badge_palette(const std::optional<std::string>& result);

/// The round question-number badge.
class QuestionNumberBadge : public CanvasControl {
    Q_OBJECT

public:
    QuestionNumberBadge(QWidget* parent, std::string number, int size = 54, bool animate = true, bool crisp = false);

    void set_number(const std::string& number);
    const std::string& number() const { return m_number; }
    /// Changes the palette, blended over `normal` when animating, at once otherwise.
    void set_result(const std::optional<std::string>& result);
    const BadgePalette& current_palette() const { return m_current; }
    void redraw() override;

private:
    std::string m_number;
    int m_size;
    bool m_animate;
    bool m_crisp;
    BadgePalette m_current;
};

/// The fill and outline of a picker state ("correct", "wrong", "marked", "unavailable"; others are unanswered).
std::pair<std::string, std::string> question_picker_palette(const std::string& state);

/// The options of a QuestionPickerButton's look.
struct PickerOptions {
    bool reference_compact = false;
    bool crisp = false;
    bool smooth = false;
    bool roomy = false;
};

/// A numbered circle of the question pickers, coloured by the question's state.
class QuestionPickerButton : public CanvasControl {
    Q_OBJECT

public:
    QuestionPickerButton(QWidget* parent, std::string number, std::string state, std::function<void()> command,
                         PickerOptions options = {});

    void set_selected(bool flag);
    bool selected() const { return m_selected; }
    const std::string& state() const { return m_state; }
    /// The diameter of the crisp circle in the current hover and selection state.
    int crisp_diameter() const;
    void redraw() override;

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;

private:
    void draw_standard();
    void draw_smooth();
    std::pair<double, double> centre() const;
    double radius() const;

    std::string m_number;
    std::string m_state;
    std::function<void()> m_command;
    PickerOptions m_options;
    bool m_selected = false;
};

} // namespace zedo::ui_kit
