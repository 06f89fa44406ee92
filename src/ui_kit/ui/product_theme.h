#pragma once

class QApplication;
class QLineEdit;
class QLabel;

namespace zedo::ui_kit {

/// Applies the product look to the whole application, once, on start: typography configured and the body font
/// as default; the design tokens as colours of text fields, lists, buttons, scroll bars and drop-down lists; and
/// an application-wide handler that gives every text field a focus ring and every hand-cursor label link
/// feedback the first time it is shown.
void configure_product_theme(QApplication& application);

/// Gives a text field its focus ring (a frame of focus_ring 3 px outside it, shown while it has the focus) once;
/// a second call does nothing. Done by the theme for each field when it is shown.
void style_text_field(QLineEdit* field);

/// Gives a hand-cursor label link feedback once: hover and press colours, leaving restores the colours it had
/// when it was styled. Done by the theme for each such label when it is shown.
void style_link_label(QLabel* label);

} // namespace zedo::ui_kit
