/*
 * Builds the pieces that account windows are made of: labels, buttons, inputs, pill colours, the
 * window shell and blocking message boxes. setup_account_window prepares a dialog and returns the
 * card panel, and the other makers supply widgets to place in it. Colours are mostly given as
 * token names and resolved through color() when the widget is built, so an existing widget keeps
 * the colour it was given. Widgets are created with new and belong to their Qt parent; with a null
 * parent the caller owns them.
 */
#include "ui_kit/ui/account_widgets.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include "base/paths.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

QLabel* make_role_label(QWidget* parent, const std::string& text, const std::string& role,
                        const std::string& colour_token)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(role_qfont(role));
    // The token is resolved here because set_label_colour expects finished colour text, not a
    // token name.
    set_label_colour(label, color(colour_token));
    return label;
}

void set_label_colour(QLabel* label, const std::string& colour)
{
    // Works on a copy of the current palette and replaces only WindowText, the role a QLabel draws
    // its text with, so the other roles survive.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QString::fromStdString(colour)));
    label->setPalette(palette);
}

void fill_background(QWidget* widget, const std::string& colour_token)
{
    // Without auto-fill a plain child widget does not paint its Window colour, and the palette
    // change below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(color(colour_token))));
    widget->setPalette(palette);
}

QLabel* make_brand_avatar(QWidget* parent, const std::filesystem::path& assets_dir, int size, bool outline)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setObjectName("brand_avatar");
    // A missing or unreadable file loads as a null picture.
    const QImage logo = read_window_art(assets_dir, BRAND_LOGO_FILE);
    if (!logo.isNull()) {
        label->setPixmap(QPixmap::fromImage(render_brand_avatar(logo, size, outline)));
    }
    return label;
}

QPushButton* make_flat_button(QWidget* parent, const std::string& text, const std::string& role,
                              const std::string& style_sheet)
{
    auto* button = new QPushButton(QString::fromStdString(text), parent);
    button->setFlat(true);
    button->setFont(role_qfont(role));
    button->setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves keyboard focus where it was, for example in an input; it also
    // means Tab cannot reach the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QString::fromStdString(style_sheet));
    return button;
}

// Call this once, on a dialog that has no layout yet: Qt accepts only one top-level layout per
// widget. The dialog owns both the layout and the returned panel, so the caller must not delete
// the panel.
RoundedPanel* setup_account_window(QDialog* dialog, const std::string& layout_kind, const std::string& title,
                                   const AccountCardGeometry& card, const std::filesystem::path& assets_dir)
{
    const LayoutContract contract = dialog_layout(layout_kind);
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setModal(true);
    fill_background(dialog, "page");
    dialog->setMinimumSize(layout_int(contract, "min_width"), layout_int(contract, "min_height"));
    center_window(dialog, layout_int(contract, "window_width"), layout_int(contract, "window_height"));
    apply_window_icon(dialog, assets_dir);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(card.margin_x, card.margin_y, card.margin_x, card.margin_y);
    auto* panel = new RoundedPanel(dialog, card.height, {color("panel"), color("line"), 24, card.padding_x,
                                                         card.padding_y});
    outer->addWidget(panel);
    // The stretch takes the spare height when the window is taller than the card needs, which
    // keeps the card at the top margin.
    outer->addStretch(1);
    return panel;
}

PillButtonOptions plain_pill(int width, int height)
{
    PillButtonOptions options;
    options.width = width;
    options.height = height;
    options.fill = color("panel");
    options.hover_fill = color("orange_soft");
    options.active_fill = color("orange_soft_active");
    options.text_color = color("ink");
    options.outline = color("line");
    return options;
}

PillButtonOptions soft_orange_pill(int width, int height)
{
    // Size and pressed fill carry over from the plain pill. The hover fill has to change, because
    // the plain pill's hover colour is this pill's resting colour and hovering would show nothing.
    PillButtonOptions options = plain_pill(width, height);
    options.fill = color("orange_soft");
    options.hover_fill = color("orange_soft_hover");
    options.text_color = color("orange_dark");
    options.outline = color("orange_line");
    return options;
}

// The %4 slot of the style sheet is empty for an ordinary input; for a masked one it sets the mask
// character by its code, 42 being "*". Passing the four texts in one arg call replaces them
// together, so a value is not scanned for further placeholders.
QLineEdit* make_account_input(QWidget* parent, bool masked)
{
    auto* input = new QLineEdit(parent);
    input->setFont(role_qfont("body_large"));
    input->setFixedHeight(36);
    if (masked) {
        // Password mode changes only what is displayed; text() still returns the typed characters.
        // The mask character in the style sheet takes effect only in this mode.
        input->setEchoMode(QLineEdit::Password);
    }
    // The mask shows "*" for every character, as the sign-in dialog's password field does.
    input->setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 0 8px;%4 }")
                             .arg(QString::fromStdString(color("panel_soft")), QString::fromStdString(color("ink")),
                                  QString::fromStdString(color("line")),
                                  masked ? QString(" lineedit-password-character: 42;") : QString()));
    return input;
}

namespace {

void run_box(QWidget* parent, QMessageBox::Icon icon, const std::string& title, const std::string& text)
{
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, parent);
    // The lookup relies on Ok being passed to the constructor above. Only the caption changes; the
    // button keeps its standard role.
    box.button(QMessageBox::Ok)->setText("确定");
    // exec runs a nested event loop, so timers and other events are still handled while the caller
    // waits.
    box.exec();
}

} // namespace

void show_warning(QWidget* parent, const std::string& title, const std::string& text)
{
    run_box(parent, QMessageBox::Warning, title, text);
}

void show_information(QWidget* parent, const std::string& title, const std::string& text)
{
    run_box(parent, QMessageBox::Information, title, text);
}

std::optional<std::string> ask_text(QWidget* parent, const std::string& title, const std::string& label,
                                    const std::string& initial)
{
    QInputDialog prompt(parent);
    prompt.setWindowTitle(QString::fromStdString(title));
    prompt.setLabelText(QString::fromStdString(label));
    prompt.setTextValue(QString::fromStdString(initial));
    prompt.setOkButtonText("确定");
    prompt.setCancelButtonText("取消");
    // Escape or closing the window also counts as cancelling. Accepting an empty field returns an
    // empty string, which callers must tell apart from the absent value; the text is not trimmed.
    if (prompt.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return prompt.textValue().toStdString();
}

} // namespace zedo::ui_kit
