// Files, accounts and rules of the mail client's main window.

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "internet_tools/browser_commands.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Upper bound, 16 MiB, for opened mail files and for imported mailboxes.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

} // namespace

// Called from register_commands to add the file entries to the same table. Their dialogs start in
// the candidate folder, and the chosen path must lie inside it.
void WpsOutlookWindow::register_file_commands()
{
    m_commands["save_attachments"] = [this] { save_attachment(); };
    m_commands["open"] = [this] { open_file(); };
    m_commands["save_as"] = [this] { save_message_as(); };
    m_commands["save_stationery"] = [this] { save_stationery(); };
    m_commands["export"] = [this] { export_mailbox(); };
    m_commands["import"] = [this] { import_mailbox(); };
}

// Saves the first attachment of the selected message; further ones are not offered. No selection
// and no attachments end in the same warning.
void WpsOutlookWindow::save_attachment()
{
    Value* message = selected_message();
    // Gives `attachments` something to refer to when no message is selected, so it has to live as
    // long as that reference.
    const Value::Items empty;
    const Value::Items& attachments = message ? items_of(message->get("attachments")) : empty;
    if (attachments.empty()) {
        m_prompts.warning(this, "Outlook Express", "所选邮件没有附件。");
        return;
    }
    // The name is both the suggestion in the dialog and the key passed to the session, so saving
    // under another file name still finds the attachment.
    const std::string name = attachments.front().get("name") ? text_of(attachments.front().get("name")) : "附件";
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, name, "", {{"所有文件", {"*"}}});
    if (!chosen) {
        return;
    }
    try {
        m_session->save_attachment(m_selected, name, relative_inside_or_throw(folder, *chosen));
    } catch (const base::Error& error) {
        m_prompts.error(this, "Outlook Express", std::string("附件必须保存到当前题考生文件夹。\n\n") + error.what());
    }
}

// Shows a file's text in a separate window. The mailbox is not changed and the headers of a mail
// file are not interpreted.
void WpsOutlookWindow::open_file()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.open_file(this, folder, {{"邮件", {"*.eml"}}, {"文本", {"*.txt"}}});
    if (!chosen) {
        return;
    }
    try {
        const fs::path path = m_session->resolve_candidate_path(Value(relative_inside_or_throw(folder, *chosen)));
        // Undecodable bytes are dropped, so a file that is not UTF-8 still opens but may lack
        // characters.
        text_window(path_text(path.filename()), decodable_text(base::read_file_limited(path, kMaxFileBytes)));
    } catch (const base::Error& error) {
        m_prompts.error(this, "打开", std::string("邮件文件必须位于考生文件夹：") + error.what());
    }
}

void WpsOutlookWindow::save_message_as()
{
    // Checked before the dialog opens, and it also guards the dereference of selected_message()
    // below.
    if (!require_selection("另存为")) {
        return;
    }
    const std::string subject = text_of(selected_message()->get("subject"));
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, (subject.empty() ? std::string("邮件") : subject) + ".eml",
                                            ".eml", {{"邮件", {"*.eml"}}});
    if (!chosen) {
        return;
    }
    try {
        // The controller takes the relative path and returns the one it used, whose file name goes
        // into the status line.
        const fs::path path = m_controller.save_message(m_selected, relative_inside_or_throw(folder, *chosen));
        set_status("邮件已保存：" + path_text(path.filename()));
    } catch (const base::Error& error) {
        m_prompts.error(this, "另存为", std::string("必须保存到考生文件夹：") + error.what());
    }
}

// Writes a small HTML page. A selected message supplies heading and paragraph; without one, the
// page gets a fixed heading and an empty paragraph, so no selection is required.
void WpsOutlookWindow::save_stationery()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, "我的信纸.html", ".html", {{"HTML", {"*.html"}}});
    if (!chosen) {
        return;
    }
    try {
        const fs::path path = m_session->resolve_candidate_path(Value(relative_inside_or_throw(folder, *chosen)));
        const Value* message = selected_message();
        const std::string subject = message ? text_of(message->get("subject")) : "Outlook Express 信纸";
        const std::string body = message ? text_of(message->get("body")) : "";
        write_text_file(path, "<html><body><h3>" + subject + "</h3><p>" + body + "</p></body></html>");
        set_status("信纸已保存：" + path_text(path.filename()));
    } catch (const base::Error& error) {
        m_prompts.error(this, "另存为信纸", error.what());
    }
}

// Writes the mailbox as JSON in the form that to_dict() gives. Accounts and signatures are reached
// through mail_settings() and are not added here.
void WpsOutlookWindow::export_mailbox()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, "Outlook邮件.json", ".json", {{"JSON", {"*.json"}}});
    if (!chosen) {
        return;
    }
    try {
        const fs::path path = m_session->resolve_candidate_path(Value(relative_inside_or_throw(folder, *chosen)));
        write_text_file(path, export_json_text(m_session->mail().to_dict()));
        set_status("导出完成：" + path_text(path.filename()));
    } catch (const base::Error& error) {
        m_prompts.error(this, "导出", std::string("必须导出到考生文件夹：") + error.what());
    }
}

// Replaces the whole mailbox with the contents of a JSON file; nothing is merged with the messages
// already there.
void WpsOutlookWindow::import_mailbox()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.open_file(this, folder, {{"JSON", {"*.json"}}});
    if (!chosen) {
        return;
    }
    try {
        const fs::path path = m_session->resolve_candidate_path(Value(relative_inside_or_throw(folder, *chosen)));
        // Reading, parsing and from_dict all finish before the assignment, so a file that fails in
        // one of them leaves the current mailbox untouched.
        m_session->mail() = MailState::from_dict(base::json::parse(base::read_file_limited(path, kMaxFileBytes)));
        m_session->persist();
        // The old id belongs to the replaced mailbox. The folder tree is rebuilt as well, since
        // the imported folders can differ, and then the list is refreshed.
        m_selected.clear();
        rebuild_tree();
        refresh();
    } catch (const base::Error& error) {
        m_prompts.error(this, "导入", std::string("无法导入：") + error.what());
    }
}

// Shows the accounts in a window of its own, with a button to add one. The handlers hold plain
// pointers to the list and window; this works because the buttons live inside the same window.
void WpsOutlookWindow::show_accounts()
{
    auto* window = new QWidget(this);
    make_classic_window(window, "Internet 帐户");
    window->resize(560, 360);
    auto* list = new QListWidget(window);
    // Clears the list before filling it, so that it can run again after each addition without
    // doubling rows.
    const auto fill = [this, list] {
        list->clear();
        for (const Value& account : m_session->mail_settings().accounts().items()) {
            list->addItem(qt_text(text_of(account.get("name")) + "  " + text_of(account.get("email")) +
                                  (truthy(account.get("default"), false) ? "（默认）" : "")));
        }
    };
    fill();
    // Created without a parent; addLayout below hands it to the window's layout.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(classic_button(window, "添加...", [this, window, fill] {
        const auto name = m_prompts.ask_text(window, "添加帐户", "显示名：");
        // The address is asked for only after a name was given, and cancelling either prompt adds
        // nothing. An empty answer is not a cancel and passes.
        const auto email = name ? m_prompts.ask_text(window, "添加帐户", "电子邮件地址：") : std::nullopt;
        if (name && email) {
            m_session->mail_settings().add_account(*name, *email);
            m_session->persist();
            fill();
        }
    }, 9));
    buttons->addWidget(classic_button(window, "关闭", [window] { window->close(); }, 9));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    window->show();
}

// Lists the mail rules and lets the user add one or apply them all. Errors not caught in the
// handlers below are reported by classic_button through the default prompts.
void WpsOutlookWindow::show_rules()
{
    auto* window = new QWidget(this);
    make_classic_window(window, "邮件规则");
    window->resize(580, 380);
    auto* list = new QListWidget(window);
    const auto fill = [this, list] {
        list->clear();
        for (const Value& rule : m_session->mail().rules().items()) {
            // A rule with field "from", text "boss", action "move" and folder "Work" reads: 如果
            // from 包含‘boss’，则 move Work.
            list->addItem(qt_text("如果 " + text_of(rule.get("field")) + " 包含‘" + text_of(rule.get("contains")) + "’，则 " +
                                  text_of(rule.get("action")) + " " + text_of(rule.get("folder"))));
        }
    };
    fill();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(classic_button(window, "新建...", [this, window, fill] {
        const auto sender = m_prompts.ask_text(window, "新建邮件规则", "发件人包含：");
        const auto target = sender ? m_prompts.ask_text(window, "新建邮件规则", "移动到文件夹：") : std::nullopt;
        // Both answers are needed; a cancelled prompt leaves the rules and folders as they were.
        if (!sender || !target) {
            return;
        }
        std::string folder;
        try {
            // An existing custom folder is reused. Another name goes to create_folder, and the
            // rule stores the name that call returns rather than the typed one.
            const std::vector<std::string> custom = m_session->mail().custom_folders();
            const bool known = std::find(custom.begin(), custom.end(), *target) != custom.end();
            folder = known ? *target : m_session->mail().create_folder(*target);
        } catch (const base::ValueError&) {
            return;
        }
        // Rules made here test the sender and move the message; they start enabled but are not
        // applied until asked for.
        m_session->mail().rules().append(Value(base::Map{{"field", Value("from")}, {"contains", Value(*sender)},
                                                         {"action", Value("move")}, {"folder", Value(folder)},
                                                         {"enabled", Value(true)}}));
        m_session->persist();
        // The rule may have created a folder, which the tree would otherwise not show.
        rebuild_tree();
        fill();
    }, 9));
    buttons->addWidget(classic_button(window, "立即应用", [this, window] {
        try {
            m_session->mail().apply_rules();
        } catch (const base::Error& error) {
            m_prompts.error(window, "邮件规则", error.what());
            // Rules may have moved messages before the failure, so the list is refreshed, but this
            // path does not persist the state.
            refresh();
            return;
        }
        m_session->persist();
        refresh();
    }, 9));
    buttons->addWidget(classic_button(window, "关闭", [window] { window->close(); }, 9));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    window->show();
}

} // namespace zedo::internet_tools
