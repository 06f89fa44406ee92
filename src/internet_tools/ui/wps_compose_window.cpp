/*
 * Provides the mail editor for new messages, replies and forwards: it fills the fields from a
 * preset and packs them into a record for the session's mailbox. Saving, queueing and sending
 * share draft_payload(), and sending then adapts the result. m_draft_id links the window to its
 * stored draft, from the first save until a successful send discards it. Changes to the mailbox
 * are followed by persist(), and m_closing tells closeEvent that the question about saving is
 * already settled.
 */
#include "internet_tools/ui/wps_compose_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/outlook_commands.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;

namespace {

// Turns the text of an address field into a list value with one entry for each address that
// split_addresses finds.
Value address_values(const QLineEdit* field)
{
    Value list = Value::list();
    for (const std::string& address : split_addresses(std_text(field->text()))) {
        list.append(Value(address));
    }
    return list;
}

} // namespace

WpsComposeWindow::WpsComposeWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ComposeOptions options)
    : QWidget(parent), m_session(std::move(session)), m_options(std::move(options)),
      m_prompts(m_options.prompts ? *m_options.prompts : default_prompts())
{
    make_classic_window(this, "新邮件");
    resize(760, 570);
    build();
    register_commands();
    // The preset goes in after build(), because the setters below need the input fields to exist.
    const ComposePreset preset = compose_preset(m_options.reply_to, m_options.forward, m_options.reply_all);
    m_to->setText(qt_text(preset.to));
    m_cc->setText(qt_text(preset.cc));
    m_subject->setText(qt_text(preset.subject));
    m_body->setPlainText(qt_text(preset.body));
}

void WpsComposeWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto run = [this](const std::string& command) { execute_command(command); };
    add_menu_bar(this, layout, COMPOSE_MENU_SCHEMA(), run);
    m_tool_bar = new QWidget(this);
    add_toolbar_buttons(new QHBoxLayout(m_tool_bar), m_tool_bar, COMPOSE_TOOLBAR_ACTIONS(), run, 8);
    layout->addWidget(m_tool_bar);
    auto* fields = new QFormLayout;
    fields->addRow("发件人：", new QLabel(qt_text(sender()), this));
    m_to = new QLineEdit(this);
    m_cc = new QLineEdit(this);
    m_subject = new QLineEdit(this);
    m_bcc = new QLineEdit(this);
    fields->addRow("收件人：", m_to);
    fields->addRow("抄送：", m_cc);
    fields->addRow("主题：", m_subject);
    // The blind copy field sits in a widget of its own, so its label and input are hidden or shown
    // together. draft_payload() reads the field even while the row is hidden.
    m_bcc_row = new QWidget(this);
    auto* bcc_layout = new QHBoxLayout(m_bcc_row);
    bcc_layout->setContentsMargins(0, 0, 0, 0);
    bcc_layout->addWidget(new QLabel("密件抄送：", m_bcc_row));
    bcc_layout->addWidget(m_bcc, 1);
    m_bcc_row->hide();
    layout->addLayout(fields);
    layout->addWidget(m_bcc_row);
    m_attachment_label = new QLabel("附件：无", this);
    layout->addWidget(m_attachment_label);
    m_body = new QPlainTextEdit(this);
    m_body->setFont(classic_font(11));
    layout->addWidget(m_body, 1);
    m_status = new QLabel("就绪", this);
    layout->addWidget(m_status);
}

std::string WpsComposeWindow::sender() const
{
    const Value account = m_session->mail_settings().default_account();
    const std::string address = text_of(account.get("email"));
    // Without an address in the default account, the fixed name "zedo" stands in, so the sender is
    // never empty.
    return address.empty() ? std::string("zedo") : address;
}

void WpsComposeWindow::set_to(const std::string& text) { m_to->setText(qt_text(text)); }
void WpsComposeWindow::set_cc(const std::string& text) { m_cc->setText(qt_text(text)); }
void WpsComposeWindow::set_subject(const std::string& text) { m_subject->setText(qt_text(text)); }
void WpsComposeWindow::set_body(const std::string& text) { m_body->setPlainText(qt_text(text)); }
void WpsComposeWindow::set_status(const std::string& text) { m_status->setText(qt_text(text)); }
QString WpsComposeWindow::status_text() const { return m_status->text(); }
QString WpsComposeWindow::attachment_line() const { return m_attachment_label->text(); }

void WpsComposeWindow::set_attachments(const std::vector<std::string>& names)
{
    m_attachments = names;
    show_attachments();
}

void WpsComposeWindow::show_attachments()
{
    std::string line;
    for (const std::string& name : m_attachments) {
        // The separator goes in only once the line has text: "a.txt" and "b.txt" give
        // "a.txt；b.txt". With no names, the label falls back to "无".
        line += (line.empty() ? "" : "；") + name;
    }
    m_attachment_label->setText(qt_text("附件：" + (line.empty() ? std::string("无") : line)));
}

// Collects the current fields and flags into one record. The id is empty until the first save, and
// afterwards it names the stored draft.
Value WpsComposeWindow::draft_payload() const
{
    Value attachments = Value::list();
    for (const std::string& name : m_attachments) {
        attachments.append(Value(name));
    }
    return Value(Map{{"id", Value(m_draft_id)}, {"from", Value(sender())}, {"to", address_values(m_to)},
                     {"cc", address_values(m_cc)}, {"bcc", address_values(m_bcc)},
                     {"subject", Value(std_text(m_subject->text()))}, {"body", Value(std_text(m_body->toPlainText()))},
                     {"attachments", attachments}, {"priority", Value(m_priority)},
                     {"read_receipt", Value(m_read_receipt)}, {"format_mode", Value(m_format_mode)},
                     {"encrypted", Value(m_encrypted)}, {"digitally_signed", Value(m_digitally_signed)}});
}

Value WpsComposeWindow::send_payload() const
{
    Value message = draft_payload();
    // A message to be sent goes out without the draft's id, and instead names the message it
    // answers. That reply_to is empty when the window was opened without an original message.
    message.as_map().erase(Value("id"));
    message.as_map().set(Value("reply_to"),
                         Value(m_options.reply_to.is_map() ? text_of(m_options.reply_to.get("id")) : std::string()));
    return message;
}

// Does nothing when the window has never saved a draft.
void WpsComposeWindow::remove_saved_draft()
{
    if (!m_draft_id.empty()) {
        m_session->mail().discard(m_draft_id);
    }
}

void WpsComposeWindow::send(bool later)
{
    try {
        later ? m_session->mail().queue(draft_payload()) : m_session->mail().send(send_payload());
    } catch (const base::ValueError& error) {
        m_prompts.error(this, later ? "以后发送" : "发送邮件", error.what());
        return;
    }
    // The draft is dropped only after the mailbox has accepted the message. persist() follows, so
    // both changes are stored together before on_sent runs.
    remove_saved_draft();
    m_session->persist();
    if (m_options.on_sent) {
        m_options.on_sent();
    }
    m_prompts.information(this, "Outlook Express", later ? "邮件已保存到发件箱，稍后发送。" : "邮件已发送。");
    // Must be set before close(), or closeEvent would offer to save a message that has already
    // been handled.
    m_closing = true;
    close();
}

void WpsComposeWindow::save_draft()
{
    const Value stored = m_session->mail().save_draft(draft_payload());
    // Keeping the returned id makes the next save pass the same id, and lets a later send find the
    // draft to discard.
    m_draft_id = text_of(stored.get("id"));
    m_session->persist();
    set_status("草稿已保存");
}

// Returns true when the window may close. Recipient, subject and body holding nothing but
// whitespace close without a question.
bool WpsComposeWindow::confirm_close()
{
    const bool touched = !base::strip(std_text(m_to->text())).empty() ||
                         !base::strip(std_text(m_subject->text())).empty() ||
                         !base::strip(std_text(m_body->toPlainText())).empty();
    if (!touched) {
        return true;
    }
    const std::optional<bool> answer = m_prompts.ask_yes_no_cancel(this, "Outlook Express", "是否将更改保存到草稿？");
    // The answer has three outcomes: no value means cancel and keeps the window open, true saves a
    // draft first, and false closes without saving.
    if (!answer) {
        return false;
    }
    if (*answer) {
        save_draft();
    }
    return true;
}

void WpsComposeWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing || confirm_close()) {
        // Records the decision, so a further close event is accepted without asking again.
        m_closing = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// Menu and toolbar clicks both arrive here through the lambda made in build().
void WpsComposeWindow::execute_command(const std::string& command)
{
    if (!run_window_command(m_commands, command, m_prompts, this, "Outlook Express")) {
        set_status("命令已执行：" + command);
    }
}

} // namespace zedo::internet_tools
