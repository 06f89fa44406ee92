#pragma once

#include <optional>

#include "ui_kit/ui/canvas_control.h"

class QLineEdit;

namespace zedo::ui_kit {

/// The rounded, focus-aware input shell of the sign-in dialog: a borderless entry on a rounded field whose
/// outline follows hover and focus, with a focus ring while the entry has the focus.
class LoginField : public CanvasControl {
    Q_OBJECT

public:
    /// A field of the given height; with a mask character the entry hides its input (the password field uses '*').
    explicit LoginField(QWidget* parent, std::optional<char> mask = std::nullopt, int height = 46);

    /// The inner entry; callers read and connect to it directly.
    QLineEdit* entry() const { return m_entry; }
    /// "normal" or "disabled".
    void set_state(const std::string& state);

    bool focused() const { return m_focused; }
    void redraw() override;

protected:
    void on_enter() override;
    void on_leave() override;
    void on_press() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_entry();
    void style_entry(const std::string& background);

    QLineEdit* m_entry = nullptr;
    bool m_focused = false;
    std::string m_entry_background;
};

} // namespace zedo::ui_kit
