#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ui_kit/ui/pill_button.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zedo::ui_kit {

class RoundedPanel;

/// The card of an account window and where it sits in the window.
struct AccountCardGeometry {
    int height = 0;
    int padding_x = 0;
    int padding_y = 0;
    int margin_x = 0;
    int margin_y = 0;
};

/// Sets up an account window from its layout contract (`user_info`, `change_password`): title, size and
/// minimum size, centred, modal, background `page`, window icon; then places the rounded card (radius 24,
/// fill `panel`, outline `line`) and returns it. Callers build inside its window_frame().
RoundedPanel* setup_account_window(QDialog* dialog, const std::string& layout_kind, const std::string& title,
                                   const AccountCardGeometry& card, const std::filesystem::path& assets_dir);

/// The colours of the plain "关闭"/"取消" pill (fill `panel`, outline `line`, text `ink`).
PillButtonOptions plain_pill(int width, int height);

/// The colours of the soft orange pill (fill `orange_soft`, text `orange_dark`, outline `orange_line`).
PillButtonOptions soft_orange_pill(int width, int height);

/// A one-line input of the account windows: `body_large` on `panel_soft` with a 1-pixel frame; masked
/// with "*" when asked.
QLineEdit* make_account_input(QWidget* parent, bool masked);

/// A label in a text role and a colour token.
QLabel* make_role_label(QWidget* parent, const std::string& text, const std::string& role,
                        const std::string& colour_token);

/// Gives a label a colour ("#RRGGBB" text) for its text.
void set_label_colour(QLabel* label, const std::string& colour);

/// Gives a window (or frame) a solid background colour from a token.
void fill_background(QWidget* widget, const std::string& colour_token);

/// A label that shows the round brand avatar of the assets folder at `size` pixels. When the logo cannot be
/// read the label keeps its size and stays empty, so the layout does not move.
QLabel* make_brand_avatar(QWidget* parent, const std::filesystem::path& assets_dir, int size, bool outline);

/// A flat push button with the product's style sheet: background, text colour, and the pressed pair.
QPushButton* make_flat_button(QWidget* parent, const std::string& text, const std::string& role,
                              const std::string& style_sheet);

/// The warning box "提示" (or another title) over a dialog, with the Chinese button text; waits for the user.
void show_warning(QWidget* parent, const std::string& title, const std::string& text);

/// The information box over a dialog, with the Chinese button text; waits for the user.
void show_information(QWidget* parent, const std::string& title, const std::string& text);

/// A one-line text prompt with the Chinese button texts; absent when the user cancels.
std::optional<std::string> ask_text(QWidget* parent, const std::string& title, const std::string& label,
                                    const std::string& initial);

} // namespace zedo::ui_kit
