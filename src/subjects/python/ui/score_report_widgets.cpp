/*
 * Gives the report's labels, buttons, progress bar and text boxes their look, with fonts and
 * colours taken from design tokens. Labels, buttons and text boxes turn the tokens into a style
 * sheet when they are styled, so a changed token shows only after styling again, while the
 * progress bar looks its colours up at each paint. Buttons keep their padding because a palette
 * change rebuilds the whole sheet. Text boxes wrap a read-only editor that holds the text itself.
 */
#include "subjects/python/ui/score_report_widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::subjects {

// The sheet is replaced whole, so a label can be recoloured by calling this again, as the
// inspector status is for each selected point.
void style_label(QLabel* label, const std::string& role, const std::string& colour) {
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; }")
                             .arg(QString::fromStdString(ui_kit::color(colour))));
}

ReportButton::ReportButton(const QString& text, std::function<void()> action, const ButtonPalette& palette,
                           QWidget* parent, int padding_x, int padding_y)
    : QPushButton(text, parent), m_palette(palette), m_padding_x(padding_x), m_padding_y(padding_y) {
    setFont(ui_kit::to_qfont(ui_kit::font_for("button")));
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    // An empty std::function converts to false, so a button without an action starts disabled.
    setEnabled(static_cast<bool>(action));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (action) {
        // The lambda owns the action. An empty one is never connected, since calling it would
        // throw.
        connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    }
    set_palette(palette);
}

// The ring is one pixel wide with and without focus, so gaining focus does not resize the button.
// Style sheets give vertical padding first, hence m_padding_y before m_padding_x: a button made
// with 7 and 6 gets "6px 7px".
void ReportButton::set_palette(const ButtonPalette& palette) {
    m_palette = palette;
    // The ring rests in the palette's own colour and turns to the focus colour while the button has the focus.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: %4px %5px; }"
                       "QPushButton:hover { background: %6; }"
                       "QPushButton:focus { border: 1px solid %7; }"
                       "QPushButton:disabled { background: %8; color: %9; }")
            .arg(ui_kit::token_css(palette.rest), ui_kit::token_css(palette.text), ui_kit::token_css(palette.ring))
            .arg(m_padding_y)
            .arg(m_padding_x)
            .arg(ui_kit::token_css(palette.hover), ui_kit::token_css("border_focus"),
                 ui_kit::token_css("disabled_background"), ui_kit::token_css("text_disabled")));
}

// Goes through click(), so the keyboard runs the same connected action as the mouse. Accepting the
// event keeps the key from travelling on to the parent widget.
void ReportButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled()) {
            click();
        }
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// Clamping here means painting never has to check the range: 1.3 is stored as 1.0 and -0.2 as 0.0.
ProgressStrip::ProgressStrip(double ratio, QWidget* parent) : QWidget(parent), m_ratio(std::clamp(ratio, 0.0, 1.0)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(ui_kit::token_css("secondary_background")));
    // The fraction is cut off: a width of 250 at 0.333 fills 83 pixels. A share below one pixel
    // draws no bar at all.
    const int filled = static_cast<int>(width() * m_ratio);
    if (filled > 0) {
        painter.fillRect(QRect(0, 0, filled, height()), QColor(ui_kit::token_css("primary")));
    }
}

ReportTextBox::ReportTextBox(const std::string& role, bool wrap, QWidget* parent)
    : QFrame(parent), m_editor(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("reportTextBox"));
    setStyleSheet(QStringLiteral("QFrame#reportTextBox { background: %1; border: 1px solid %2; }")
                      .arg(ui_kit::token_css("input_background"), ui_kit::token_css("border_default")));
    auto* layout = new QVBoxLayout(this);
    // The one-pixel margin keeps the editor from covering the frame's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_editor);
    m_editor->setReadOnly(true);
    // Set after setReadOnly, which picks interaction flags of its own; keyboard selection has to
    // be added afterwards.
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    // Without wrapping, long lines keep their length and are reached through the horizontal bar,
    // which is enabled only in that case.
    m_editor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_editor->setWordWrapMode(QTextOption::WordWrap);
    m_editor->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_editor->viewport()->setCursor(Qt::IBeamCursor);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    m_editor->setStyleSheet(
        QStringLiteral(
            "QPlainTextEdit { background: %1; color: %2; selection-background-color: %3; padding: 8px 10px; }"
            "QPlainTextEdit:!active { selection-background-color: %4; }"
            "QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }")
            .arg(ui_kit::token_css("input_background"), ui_kit::token_css("text_primary"),
                 ui_kit::token_css("primary_soft_hover"), ui_kit::token_css("primary_soft")));
}

// The text is taken as plain text, so markup in it shows literally. The line spacing belongs to
// the text blocks and has to be applied after each replacement.
void ReportTextBox::set_text(const std::string& text) {
    m_editor->setPlainText(QString::fromStdString(text));
    // One pixel above and two below each line, as the report's other text areas space them.
    QTextCursor all(m_editor->document());
    // This cursor is separate from the editor's own, so selecting the whole document with it does
    // not show as a selection to the user.
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setTopMargin(1);
    spacing.setBottomMargin(2);
    all.mergeBlockFormat(spacing);
    m_editor->moveCursor(QTextCursor::Start);
    m_editor->verticalScrollBar()->setValue(0);
    m_editor->horizontalScrollBar()->setValue(0);
}

// Reads from the editor, not from a stored copy, so lines come back separated by "\n".
std::string ReportTextBox::text() const {
    return m_editor->toPlainText().toStdString();
}

} // namespace zedo::subjects
