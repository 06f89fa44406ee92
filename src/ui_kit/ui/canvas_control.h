#pragma once

#include <QFont>
#include <string>
#include <vector>

#include "ui_kit/ui/canvas.h"

class QMouseEvent;

namespace zedo::ui_kit {

/// The base of the canvas-drawn controls: a canvas that shows its parent's background, redraws completely on
/// every change and resize, and turns pointer events into enter, leave, press and release calls as a Tk canvas
/// reports them. While the first button is held, moving out of the control reports a leave (and moving back in
/// an enter), and the release goes to the control that saw the press.
class CanvasControl : public Canvas {
    Q_OBJECT

public:
    explicit CanvasControl(QWidget* parent = nullptr);

    /// Clears the items and draws the control again from its state.
    virtual void redraw() = 0;

    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }

    /// The drawn width and height: the actual size, or the configured size while the canvas is not laid out.
    int draw_width() const;
    int draw_height() const;
    /// The size asked for before layout (also the canvas's fixed size for controls that have one).
    void set_configured_size(int width, int height);

protected:
    virtual void on_enter();
    virtual void on_leave();
    virtual void on_press();
    virtual void on_release();

    /// Draws a button's rounded shape (tag "button_shape") inset by its outline and shrunk about the centre by
    /// `scale`, the press animation's factor.
    void draw_button_shape(double scale, ItemOptions shape, double radius);

    void set_hovered(bool flag) { m_hovered = flag; }
    void set_pressed(bool flag) { m_pressed = flag; }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_inside = false;
    bool m_button_down = false;
    int m_configured_width = 1;
    int m_configured_height = 1;
};

/// The toolkit font of a text role.
QFont role_qfont(const std::string& role);

/// The line height in pixels of a font description.
int font_line_height(const FontSpec& font);

/// The text broken into lines that fit the width (at word or character boundaries, as a canvas text item with a
/// wrap width would), joined with line breaks; explicit line breaks are kept.
std::string wrap_text(const std::string& text, const FontSpec& font, int width);

/// Options of a text item in a font and colour, anchored as given.
ItemOptions text_options(const std::string& text, const FontSpec& font, const std::string& colour,
                         const std::string& anchor = "center", std::vector<std::string> tags = {});

} // namespace zedo::ui_kit
