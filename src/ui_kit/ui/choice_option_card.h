#pragma once

#include <QPixmap>
#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "ui_kit/ui/canvas_control.h"

namespace zedo::ui_kit {

/// The four colours of an option card.
struct OptionPalette {
    std::string fill;
    std::string outline;
    std::string dot;
    std::string text;

    bool operator==(const OptionPalette&) const = default;
};

/// The palette of an option: "correct", "wrong", "dim", or (absent) the neutral palette blended by hover.
OptionPalette choice_option_palette(const std::optional<std::string>& result, double hover);

/// The look of an option card.
struct OptionCardOptions {
    base::Value image_path; ///< A picture shown under the text; null for none.
    bool compact = false;
    bool crisp = false;
    bool reader = false; ///< The reading layout of the Python subject.
};

/// One answer option: a dot, the option text and an optional picture; a release after a press on it runs the
/// command with the card's value.
class ChoiceOptionCard : public CanvasControl {
    Q_OBJECT

public:
    ChoiceOptionCard(QWidget* parent, std::string value, std::string text,
                     std::function<void(const std::string&)> command, OptionCardOptions options = {});

    /// The same as set_result("correct") for true and set_result(nothing) for false.
    void set_selected(bool flag);
    /// Changes the palette, blended over `normal` unless the card is compact.
    void set_result(const std::optional<std::string>& result);

    const std::optional<std::string>& result() const { return m_result; }
    const std::string& value() const { return m_value; }
    double hover_progress() const { return m_hover; }
    double current_scale() const { return m_scale; }
    /// The palette drawn now (during a blend, the blended colours).
    OptionPalette drawn_palette() const;
    void redraw() override;

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    void on_release() override;

private:
    void draw_standard();
    void draw_reader();
    void draw_dot(double x, double y, const OptionPalette& palette, bool large_glyph);
    void animate_hover(double target);

    std::string m_value;
    std::string m_text;
    std::function<void(const std::string&)> m_command;
    OptionCardOptions m_options;
    std::optional<std::string> m_result;
    std::optional<std::string> m_previous_result;
    double m_change_progress = 1.0;
    double m_hover = 0.0;
    double m_scale = 1.0;
    bool m_fitting = false;
    std::optional<QPixmap> m_preview; ///< Kept while shown.
};

} // namespace zedo::ui_kit
