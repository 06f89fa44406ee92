// The widgets of the sign-in dialog: the framed one-column form, the mode tabs and the two mode panels.
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/ui/login_dialog.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/login_field.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

// Shared by the fields, the send button and the login button, so the code field and the button
// beside it line up.
constexpr int kFieldHeight = 44;
// Width of the login button and the status line. Fixing it makes a long message wrap instead of
// pushing the form wider.
constexpr int kFormWidth = 400;

QString qcolor(const char* token)
{
    return QString::fromStdString(ui_kit::color(token));
}

// A flat button's style: background and text, then the pressed pair, and an optional 1-pixel frame.
std::string flat_style(const char* background, const char* text, const char* pressed_background,
                       const char* pressed_text, const char* frame = nullptr)
{
    // Without a frame token the border is "none"; with "border_control" it is "1px solid" followed
    // by that token's colour.
    const QString border = frame ? QString("1px solid %1").arg(qcolor(frame)) : QString("none");
    // The numbers follow the order of the arguments to arg, not their place in the text, so the
    // border is %5 although it comes third. All six are replaced in one pass, and a new argument
    // must keep to this order.
    return QString("QPushButton { background: %1; color: %2; border: %5; padding: 0 10px; }"
                   "QPushButton:pressed { background: %3; color: %4; }"
                   "QPushButton:disabled { color: %6; }")
        .arg(qcolor(background), qcolor(text), qcolor(pressed_background), qcolor(pressed_text), border,
             qcolor("text_disabled"))
        .toStdString();
}

QFrame* indicator_line(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(2);
    // Lets the line show its palette's Window colour, which style_tabs sets; without it the line
    // would stay unpainted.
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

// Creates the controls that the constructor goes on to use in select_mode and render_state. It
// runs before the flow exists, so nothing here may call m_flow directly; the click handlers reach
// it later through the dialog's methods.
void LoginDialog::build()
{
    const ui_kit::LayoutContract contract = ui_kit::dialog_layout("login");
    setWindowTitle("用户登录");
    setModal(true);
    ui_kit::fill_background(this, "card_background");
    // The size is fixed from the layout contract, and the window is centred with the same two
    // values, so both must change together.
    setFixedSize(ui_kit::layout_int(contract, "window_width"), ui_kit::layout_int(contract, "window_height"));
    ui_kit::center_window(this, ui_kit::layout_int(contract, "window_width"),
                          ui_kit::layout_int(contract, "window_height"));
    ui_kit::apply_window_icon(this, m_assets_dir);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName("login_panel");
    // The selector names the panel's object, because QLabel is itself a QFrame and a plain QFrame
    // rule would draw the border around each label in the form as well.
    panel->setStyleSheet(QString("QFrame#login_panel { border: 1px solid %1; background: %2; }")
                             .arg(qcolor("border_default"), qcolor("card_background")));
    outer->addWidget(panel);
    auto* form = new QVBoxLayout(panel);
    form->setContentsMargins(36, 22, 36, 22);
    form->setSpacing(0);

    auto* heading = new QHBoxLayout();
    heading->setSpacing(10);
    heading->addWidget(ui_kit::make_brand_avatar(panel, m_assets_dir, 36, false));
    heading->addWidget(ui_kit::make_role_label(panel, "用户登录", "page_title", "text_primary"));
    heading->addStretch(1);
    form->addLayout(heading);
    form->addSpacing(12);
    form->addWidget(build_tabs(panel));
    form->addSpacing(16);
    form->addWidget(ui_kit::make_role_label(panel, "手机号", "caption_strong", "text_primary"));
    form->addSpacing(6);
    m_phone = new ui_kit::LoginField(panel, std::nullopt, kFieldHeight);
    m_phone->setFixedHeight(kFieldHeight);
    form->addWidget(m_phone);
    form->addSpacing(14);
    form->addWidget(build_mode_panel(panel));

    m_status = ui_kit::make_role_label(panel, "", "auxiliary", "text_secondary");
    m_status->setObjectName("login_status");
    // Keeps 26 pixels for the line even when it is empty, so a short message does not move the
    // login button below it.
    m_status->setMinimumHeight(26);
    m_status->setWordWrap(true);
    m_status->setFixedWidth(kFormWidth);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(m_status);

    ui_kit::PillButtonOptions login_colours;
    login_colours.width = kFormWidth;
    login_colours.height = kFieldHeight;
    login_colours.fill = ui_kit::color("primary");
    login_colours.hover_fill = ui_kit::color("primary_hover");
    login_colours.active_fill = ui_kit::color("primary_pressed");
    login_colours.text_color = ui_kit::color("on_primary");
    m_login = new ui_kit::PillButton(panel, "登录", [this]() { submit(); }, login_colours);
    form->addWidget(m_login);
    form->addSpacing(10);
    form->addWidget(build_footer(panel));
    form->addSpacing(6);
    m_note = ui_kit::make_role_label(panel, "", "auxiliary", "text_auxiliary");
    form->addWidget(m_note);
    // Takes up the height left over, so the rows stay together at the top.
    form->addStretch(1);
}

QWidget* LoginDialog::build_tabs(QWidget* parent)
{
    auto* tabs = new QWidget(parent);
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The helper captures by reference because it is called only within this function. It returns
    // the button and hands the indicator back through its reference parameter, which fills the
    // member directly.
    auto add_tab = [&](const char* caption, const std::string& mode, QFrame*& indicator) {
        auto* column = new QVBoxLayout();
        column->setSpacing(0);
        // The style is left empty here; style_tabs sets it when the constructor calls select_mode.
        auto* button = ui_kit::make_flat_button(tabs, caption, "body_strong", "");
        button->setFixedHeight(38);
        // The mode is captured by value, since the handler outlives both the helper's parameter
        // and this function.
        connect(button, &QPushButton::clicked, this, [this, mode]() { select_mode(mode); });
        indicator = indicator_line(tabs);
        column->addWidget(button);
        column->addWidget(indicator);
        // Both tabs have a stretch of 1 and so share the width equally.
        row->addLayout(column, 1);
        return button;
    };
    m_sms_tab = add_tab("验证码登录", "sms", m_sms_indicator);
    m_password_tab = add_tab("密码登录", "password", m_password_indicator);
    return tabs;
}

QWidget* LoginDialog::build_mode_panel(QWidget* parent)
{
    m_mode_panel = new QStackedWidget(parent);
    auto* sms = new QWidget(m_mode_panel);
    auto* sms_column = new QVBoxLayout(sms);
    sms_column->setContentsMargins(0, 0, 0, 0);
    sms_column->setSpacing(6);
    sms_column->addWidget(ui_kit::make_role_label(sms, "验证码", "caption_strong", "text_primary"));
    auto* code_row = new QHBoxLayout();
    code_row->setSpacing(10);
    m_code = new ui_kit::LoginField(sms, std::nullopt, kFieldHeight);
    // In a form 400 wide, 260 for the field and 10 for the gap leave 130, which the send button
    // takes through its stretch factor.
    m_code->setFixedSize(260, kFieldHeight);
    m_send = ui_kit::make_flat_button(sms, "获取验证码", "button",
                              flat_style("primary_soft", "primary_text", "primary_soft_hover", "primary_pressed",
                                         "border_control"));
    m_send->setFixedHeight(kFieldHeight);
    connect(m_send, &QPushButton::clicked, this, [this]() { send_code(); });
    code_row->addWidget(m_code);
    code_row->addWidget(m_send, 1);
    sms_column->addLayout(code_row);

    auto* password = new QWidget(m_mode_panel);
    auto* password_column = new QVBoxLayout(password);
    password_column->setContentsMargins(0, 0, 0, 0);
    password_column->setSpacing(6);
    password_column->addWidget(ui_kit::make_role_label(password, "密码", "caption_strong", "text_primary"));
    m_password = new ui_kit::LoginField(password, '*', kFieldHeight);
    m_password->setFixedHeight(kFieldHeight);
    password_column->addWidget(m_password);
    // The stack is sized for its larger page, so the stretch keeps the password field at the top
    // of any spare height.
    password_column->addStretch(1);

    // The order of these two calls is a rule: select_mode shows index 0 for "sms" and index 1 for
    // "password".
    m_mode_panel->addWidget(sms);
    m_mode_panel->addWidget(password);
    return m_mode_panel;
}

QWidget* LoginDialog::build_footer(QWidget* parent)
{
    auto* footer = new QWidget(parent);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_remember = new QCheckBox("记住登录", footer);
    m_remember->setFont(ui_kit::role_qfont("auxiliary"));
    // Remembering is on unless the user clears the box. login_succeeded reads it when the reply
    // arrives, not when the login button is pressed.
    m_remember->setChecked(true);
    // The normal and the pressed background use the same token, so a press changes only the text
    // colour and the button looks like a link.
    m_forgot = ui_kit::make_flat_button(footer, "忘记密码", "auxiliary",
                                flat_style("card_background", "primary_text", "card_background", "primary_pressed"));
    connect(m_forgot, &QPushButton::clicked, this, [this]() { forgot_password(); });
    row->addWidget(m_remember);
    row->addStretch(1);
    row->addWidget(m_forgot);
    return footer;
}

// Takes the selected tab from m_mode, so select_mode must store the new mode before it calls this.
// Both tabs and both lines are set each time, which leaves no trace of the earlier selection.
void LoginDialog::style_tabs()
{
    const std::string selected = flat_style("card_background", "primary_text", "primary_soft_hover", "primary_pressed");
    const std::string other = flat_style("secondary_background", "text_secondary", "hover_background", "text_primary");
    const bool sms = m_mode == "sms";
    m_sms_tab->setStyleSheet(QString::fromStdString(sms ? selected : other));
    m_password_tab->setStyleSheet(QString::fromStdString(sms ? other : selected));
    // palette() gives a copy to work on, so the changed one has to be set back before the line
    // takes the new colour.
    auto paint = [](QFrame* line, const char* token) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, QColor(QString::fromStdString(ui_kit::color(token))));
        line->setPalette(palette);
    };
    // The unselected line gets the same token as its tab's background, so it blends in and only
    // the selected one stands out.
    paint(m_sms_indicator, sms ? "primary" : "secondary_background");
    paint(m_password_indicator, sms ? "secondary_background" : "primary");
}

} // namespace zedo::shell
