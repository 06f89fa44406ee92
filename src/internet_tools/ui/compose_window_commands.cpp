// The command table of the compose window.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/text.h"
#include "internet_tools/outlook_commands.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Upper bound, 4 MiB, handed to read_file_limited when a text file is inserted into the body.
constexpr std::size_t kMaxInsertBytes = 4 * 1024 * 1024;

// Puts the separator between items, not after the last one; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (const std::string& item : items) {
        // The separator is added once `out` holds text, so {"a", "b"} with "; " gives "a; b",
        // while a leading empty item leaves no separator behind.
        out += (out.empty() ? "" : separator) + item;
    }
    return out;
}

} // namespace

// Fills m_commands with closures; none of them runs until its name is looked up and called. They
// capture `this`, so the table must not be used after the window is gone. Assigning to a name that
// is already present replaces the earlier command.
void WpsComposeWindow::register_commands()
{
    m_commands["send"] = [this] { send(false); };
    m_commands["send_later"] = [this] { send(true); };
    m_commands["save"] = [this] { save_draft(); };
    m_commands["close"] = [this] { close(); };
    m_commands["save_as"] = [this] { save_as(); };
    m_commands["undo"] = [this] { m_body->undo(); };
    m_commands["cut"] = [this] { m_body->cut(); };
    m_commands["copy"] = [this] { m_body->copy(); };
    m_commands["paste"] = [this] { m_body->paste(); };
    m_commands["select_all"] = [this] { m_body->selectAll(); };
    m_commands["find"] = [this] {
        (new ClassicFindDialog(this, [this](const std::string& text) {
            const std::string body = std_text(m_body->toPlainText());
            std::size_t count = 0;
            // Counts matches that do not overlap, since the search resumes behind the last hit:
            // "aa" in "aaaa" gives 2. An empty search text starts at npos and counts 0; without
            // that, find would keep matching at the same position and the loop would not end.
            for (std::size_t at = text.empty() ? std::string::npos : body.find(text); at != std::string::npos;
                 at = body.find(text, at + text.size())) {
                ++count;
            }
            set_status("找到 " + std::to_string(count) + " 处");
        }))->show();
    };
    // m_bcc_shown holds the wanted state and the row follows it, so the two must change together.
    m_commands["show_all_headers"] = [this] {
        m_bcc_shown = !m_bcc_shown;
        m_bcc_row->setVisible(m_bcc_shown);
    };
    // isHidden reports the bar's own state. isVisible would also be false whenever the window
    // itself is not on screen.
    m_commands["toggle_toolbar"] = [this] { m_tool_bar->setVisible(m_tool_bar->isHidden()); };
    m_commands["toggle_statusbar"] = [this] { m_status->setVisible(m_status->isHidden()); };
    m_commands["spelling"] = [this] { m_prompts.information(this, "拼写检查", "拼写检查完成。未发现错误。"); };
    m_commands["check_names"] = [this] { check_names(); };
    m_commands["contact"] = [this] { select_contacts(); };
    m_commands["address_book"] = [this] { select_contacts(); };
    // The dialog gets a callback that persists the session, so that changed options reach the
    // stored state.
    m_commands["options"] = [this] {
        (new ClassicSettingsDialog(this, "撰写选项",
                                   {{"发送", {"自动保存草稿", "发送前检查姓名"}}, {"格式", {"使用 HTML", "回复时包含原始邮件"}}},
                                   [this] { m_session->persist(); }))->show();
    };
    for (const char* help : {"about", "help_contents"}) {
        m_commands[help] = [this] { (new ClassicAboutDialog(this, "Outlook Express 邮件编辑器", "经典 Windows 写信窗口本地仿真"))->show(); };
    }
    register_format_commands();
    register_insert_commands();
}

// Adds the commands for priority, receipt, signing, encryption, format and alignment. The message
// options among them change window fields and report in the status line; the session is not
// persisted here.
void WpsComposeWindow::register_format_commands()
{
    for (const auto& [id, value, label] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"priority_high", "high", "高"}, {"priority_normal", "normal", "普通"}, {"priority_low", "low", "低"}}) {
        // The init-captures copy the strings into the closure. The list being looped over is a
        // temporary, gone long before the command runs.
        m_commands[id] = [this, value = value, label = label] {
            m_priority = value;
            set_status("优先级：" + label);
        };
    }
    m_commands["read_receipt"] = [this] {
        m_read_receipt = !m_read_receipt;
        set_status(m_read_receipt ? "已请求阅读回执" : "已取消阅读回执");
    };
    m_commands["digital_sign"] = [this] {
        m_digitally_signed = !m_digitally_signed;
        set_status(m_digitally_signed ? "已添加数字签名" : "已移除数字签名");
    };
    m_commands["encrypt"] = [this] {
        m_encrypted = !m_encrypted;
        set_status(m_encrypted ? "邮件已加密（本地证书模拟）" : "邮件不加密");
    };
    m_commands["html"] = [this] {
        // Records the mode alone; the text and formatting already in the editor stay as they are.
        m_format_mode = "html";
        set_status("邮件格式：HTML");
    };
    m_commands["plain_text"] = [this] {
        m_format_mode = "plain";
        set_status("邮件格式：纯文本");
    };
    // Shared by the three align commands, each of which keeps its own copy of this closure.
    const auto align = [this](Qt::Alignment alignment) {
        QTextCursor cursor = m_body->textCursor();
        // Without a selection the whole body is aligned. textCursor() returns a copy, so selecting
        // the document here does not change the selection the user sees.
        if (!cursor.hasSelection()) {
            cursor.select(QTextCursor::Document);
        }
        QTextBlockFormat format;
        format.setAlignment(alignment);
        // Merging sets the alignment and keeps the other block properties of the paragraphs
        // touched by the selection.
        cursor.mergeBlockFormat(format);
    };
    m_commands["align_left"] = [align] { align(Qt::AlignLeft); };
    m_commands["align_center"] = [align] { align(Qt::AlignHCenter); };
    m_commands["align_right"] = [align] { align(Qt::AlignRight); };
    m_commands["paragraph"] = [this] {
        const auto answer = m_prompts.ask_text(this, "段落", "对齐方式（left/center/right）：", "left");
        // The accepted words are exactly the endings of the align commands, so "center" runs
        // "align_center". Another answer, or a cancelled prompt, changes nothing.
        if (answer && (*answer == "left" || *answer == "center" || *answer == "right")) {
            execute_command("align_" + *answer);
        }
    };
    m_commands["font"] = [this] {
        // Starts at 11 points and accepts 8 to 48. The size applies to the whole editor rather
        // than to the selection, and the font is the regular weight of classic_font.
        if (const auto size = m_prompts.ask_integer(this, "字体", "字号：", 11, 8, 48)) {
            m_body->setFont(classic_font(*size));
        }
    };
}

void WpsComposeWindow::register_insert_commands()
{
    m_commands["attachment"] = [this] { add_attachment("attachment"); };
    m_commands["insert_picture"] = [this] { add_attachment("insert_picture"); };
    m_commands["insert_text"] = [this] { insert_text_file(); };
    m_commands["signature"] = [this] { add_signature(); };
}

// Writes the message as headers, a blank line and the plain body. The dialog may return a path
// anywhere, so it is first made relative to the candidate folder and then resolved by the session;
// a refusal at either step ends in the error box before anything is written.
void WpsComposeWindow::save_as()
{
    const fs::path folder = m_session->candidate_folder();
    const std::string subject = std_text(m_subject->text());
    const auto chosen = m_prompts.save_file(this, folder, (subject.empty() ? std::string("新邮件") : subject) + ".eml",
                                            ".eml", {{"邮件", {"*.eml"}}});
    if (!chosen) {
        return;
    }
    try {
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        const fs::path path = m_session->resolve_candidate_path(Value(relative));
        // All four header lines are written even when a field is empty. The double line break
        // after the subject separates the headers from the body.
        const std::string text = "To: " + joined(split_addresses(std_text(m_to->text())), "; ") +
                                 "\nCc: " + joined(split_addresses(std_text(m_cc->text())), "; ") +
                                 "\nBcc: " + joined(split_addresses(std_text(m_bcc->text())), "; ") +
                                 "\nSubject: " + subject + "\n\n" + std_text(m_body->toPlainText());
        write_text_file(path, text);
        set_status("邮件文件已保存：" + path_text(path.filename()));
    } catch (const base::Error& error) {
        m_prompts.error(this, "另存为", std::string("必须保存到考生文件夹：") + error.what());
    }
}

// Serves two commands: "insert_picture" filters for images and leaves a marker in the body, while
// another value gives a plain attachment. The chosen file must lie inside the candidate folder.
void WpsComposeWindow::add_attachment(const std::string& command)
{
    const bool picture = command == "insert_picture";
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.open_file(
        this, folder, picture ? std::vector<FileFilter>{{"图片", {"*.jpg", "*.jpeg", "*.png", "*.gif"}}}
                              : std::vector<FileFilter>{{"所有文件", {"*"}}});
    if (!chosen) {
        return;
    }
    // relative_inside answers with an absent value instead of throwing, so the refusal is handled
    // here without a try block.
    if (!relative_inside(folder, *chosen)) {
        m_prompts.error(this, picture ? "插入图片" : "附件",
                        picture ? "path escaped candidate folder" : "只能添加当前题考生文件夹中的文件。");
        return;
    }
    const std::string name = path_text(chosen->filename());
    // Attachments are kept by file name without their folder. A second file of the same name from
    // another subfolder therefore adds no entry.
    if (std::find(m_attachments.begin(), m_attachments.end(), name) == m_attachments.end()) {
        m_attachments.push_back(name);
    }
    show_attachments();
    if (picture) {
        // The marker goes in at the cursor, replacing a selection, and is inserted even when the
        // name was already attached.
        m_body->insertPlainText(qt_text("[图片：" + name + "]"));
    }
}

// Inserts the chosen file at the cursor. Path refusals and read errors raised as base::Error are
// shown in a box and leave the body unchanged.
void WpsComposeWindow::insert_text_file()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.open_file(this, folder, {{"文本文件", {"*.txt"}}, {"所有文件", {"*"}}});
    if (!chosen) {
        return;
    }
    try {
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        const std::string bytes =
            base::read_file_limited(m_session->resolve_candidate_path(Value(relative)), kMaxInsertBytes);
        // Bytes that are not valid UTF-8 are dropped before the text reaches the editor, so a file
        // in another encoding loses characters.
        m_body->insertPlainText(qt_text(decodable_text(bytes)));
    } catch (const base::Error& error) {
        m_prompts.error(this, "插入文本", error.what());
    }
}

// Appends the default signature to the body. When there is none, the user is asked for one, which
// is stored and persisted before use; cancelling leaves body and settings alone, but an empty
// answer still counts as a signature.
void WpsComposeWindow::add_signature()
{
    Value signature = m_session->mail_settings().default_signature();
    if (signature.is_null()) {
        const auto text = m_prompts.ask_text(this, "签名", "签名文字：");
        if (!text) {
            return;
        }
        signature = m_session->mail_settings().add_signature("默认签名", *text, true);
        m_session->persist();
    }
    // setPlainText replaces the whole document and resets its undo history, so "undo" cannot take
    // the signature back. Running the command again appends another copy.
    m_body->setPlainText(m_body->toPlainText() + qt_text("\n-- \n" + text_of(signature.get("text"))));
}

// Adds contacts picked by number to the To field. With an empty address book it calls the
// open_address_book callback, if one was given, and ends.
void WpsComposeWindow::select_contacts()
{
    AddressBookState& book = m_session->address_book();
    const Value::Items& contacts = book.contacts().items();
    if (contacts.empty()) {
        if (m_options.open_address_book) {
            m_options.open_address_book(this, m_session);
        }
        return;
    }
    std::string listing;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // The listing counts from 1 while the results of picked_positions index `contacts`
        // directly: the contact shown as 3 is contacts[2].
        listing += std::to_string(i + 1) + ": " + text_of(contacts[i].get("name")) + " <" +
                   text_of(contacts[i].get("email")) + ">\n";
    }
    const auto answer = m_prompts.ask_text(this, "选择收件人", listing + "\n输入一个或多个序号（逗号分隔）：");
    if (!answer) {
        return;
    }
    std::vector<std::string> ids;
    for (const std::size_t position : picked_positions(*answer, contacts.size())) {
        ids.push_back(text_of(contacts[position].get("id")));
    }
    std::vector<std::string> to = split_addresses(std_text(m_to->text()));
    for (const std::string& address : book.recipient_addresses(ids)) {
        // Keeps the typed addresses in their order and appends new ones. The comparison is exact,
        // so spellings that differ in case both stay.
        if (std::find(to.begin(), to.end(), address) == to.end()) {
            to.push_back(address);
        }
    }
    m_to->setText(qt_text(joined(to, "; ")));
}

// Reports entries of To and Cc that contain no '@'; Bcc is not checked. This is a test of form
// alone, with no lookup in the address book.
void WpsComposeWindow::check_names()
{
    std::vector<std::string> unknown;
    for (const QLineEdit* field : {m_to, m_cc}) {
        for (const std::string& address : split_addresses(std_text(field->text()))) {
            if (address.find('@') == std::string::npos) {
                unknown.push_back(address);
            }
        }
    }
    if (unknown.empty()) {
        m_prompts.information(this, "检查姓名", "所有收件人姓名均已解析。");
    } else {
        m_prompts.warning(this, "检查姓名", "无法识别：" + joined(unknown, "；"));
    }
}

} // namespace zedo::internet_tools
