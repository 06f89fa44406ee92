#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "base/value.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCloseEvent;

namespace zedo::internet_tools {

class ClassicPrompts;
class WpsWebSession;

/// What the compose window may be opened as: new mail, a reply (to all) or a forward.
struct ComposeOptions {
    base::Value reply_to;          ///< the answered message, or null
    base::Value forward;           ///< the forwarded message, or null
    std::function<void()> on_sent; ///< called after sending or queueing
    bool reply_all = false;
    ClassicPrompts* prompts = nullptr;
    /// Opens the address book (when the compose window has no contacts to offer); absent: nothing opens.
    std::function<void(QWidget*, std::shared_ptr<WpsWebSession>)> open_address_book;
};

/// The simulated mail client's window for writing a message. Sending appends to the sent folder of the
/// question's mailbox, sending later to the outbox, saving keeps a draft; attachments are names of files in the
/// candidate folder.
class WpsComposeWindow : public QWidget {
    Q_OBJECT
public:
    WpsComposeWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ComposeOptions options = {});

    void execute_command(const std::string& command);
    void set_to(const std::string& text);
    void set_cc(const std::string& text);
    void set_subject(const std::string& text);
    void set_body(const std::string& text);
    void set_attachments(const std::vector<std::string>& names);
    void set_status(const std::string& text);

    /// The message as the mailbox gets it for drafts and the outbox (with `id`).
    base::Value draft_payload() const;
    /// The message as it is sent (no `id`, with `reply_to`).
    base::Value send_payload() const;

    QLineEdit* to_field() const { return m_to; }
    QLineEdit* cc_field() const { return m_cc; }
    QLineEdit* bcc_field() const { return m_bcc; }
    QLineEdit* subject_field() const { return m_subject; }
    QPlainTextEdit* body() const { return m_body; }
    QString status_text() const;
    QString attachment_line() const;
    bool bcc_shown() const { return m_bcc_shown; }
    const std::string& draft_id() const { return m_draft_id; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void register_commands();
    void register_format_commands();
    void register_insert_commands();
    void send(bool later);
    void save_draft();
    bool confirm_close();
    void save_as();
    void add_attachment(const std::string& command);
    void insert_text_file();
    void add_signature();
    void select_contacts();
    void check_names();
    void show_attachments();
    void remove_saved_draft();
    std::string sender() const;

    std::shared_ptr<WpsWebSession> m_session;
    ComposeOptions m_options;
    ClassicPrompts& m_prompts;
    std::map<std::string, std::function<void()>> m_commands;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_cc = nullptr;
    QLineEdit* m_bcc = nullptr;
    QWidget* m_bcc_row = nullptr;
    QLineEdit* m_subject = nullptr;
    QLabel* m_attachment_label = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QWidget* m_tool_bar = nullptr;
    QLabel* m_status = nullptr;
    std::vector<std::string> m_attachments;
    std::string m_draft_id;
    std::string m_priority = "normal";
    std::string m_format_mode = "html";
    bool m_read_receipt = false;
    bool m_encrypted = false;
    bool m_digitally_signed = false;
    bool m_bcc_shown = false;
    bool m_closing = false;
};

} // namespace zedo::internet_tools
