#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

class QPlainTextEdit;

// The small widgets of the Python score report: palette buttons, the progress strip and read-only text boxes.
namespace zedo::subjects {

/// Colours of one button palette, as design-token names.
struct ButtonPalette {
    const char* rest;
    const char* hover;
    const char* text;
    const char* ring;
};

inline constexpr ButtonPalette PRIMARY_PALETTE{"primary", "primary_hover", "on_primary", "primary"};
inline constexpr ButtonPalette SELECTED_PALETTE{"primary_soft", "primary_soft_hover", "primary_text", "focus_ring"};
inline constexpr ButtonPalette PLAIN_PALETTE{"card_background", "hover_background", "text_secondary", "border_default"};

/// The font of a text role and the colour of a token, applied to a label on its parent's background.
void style_label(QLabel* label, const std::string& role, const std::string& colour = "text_primary");

/// A flat button in the `button` role: hand cursor and the hover colour while enabled, Return invokes it; a
/// button without an action is disabled on `disabled_background` with the arrow cursor.
class ReportButton : public QPushButton {
    Q_OBJECT

public:
    ReportButton(const QString& text, std::function<void()> action, const ButtonPalette& palette,
                 QWidget* parent = nullptr, int padding_x = 16, int padding_y = 8);
    /// Repaints the button in another palette (the filter buttons switch between selected and plain).
    void set_palette(const ButtonPalette& palette);
    const ButtonPalette& palette_in_use() const { return m_palette; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ButtonPalette m_palette;
    int m_padding_x;
    int m_padding_y;
};

/// A 6-pixel bar on `secondary_background` with a `primary` share of its width; redrawn on every resize.
class ProgressStrip : public QWidget {
    Q_OBJECT

public:
    ProgressStrip(double ratio, QWidget* parent = nullptr);
    double ratio() const { return m_ratio; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ratio;
};

/// A bordered, read-only text area on `input_background`. Setting a text replaces it whole and scrolls to the
/// top-left; Ctrl+C copies the selection and Ctrl+A selects everything.
class ReportTextBox : public QFrame {
    Q_OBJECT

public:
    ReportTextBox(const std::string& role, bool wrap, QWidget* parent = nullptr);
    void set_text(const std::string& text);
    std::string text() const;
    QPlainTextEdit* editor() const { return m_editor; }

private:
    QPlainTextEdit* m_editor;
};

} // namespace zedo::subjects
