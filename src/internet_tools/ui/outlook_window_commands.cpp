// The command table of the mail client's main window.

#include <QTreeWidget>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/browser_commands.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

using base::Value;

namespace {

// One text for the three help entries registered in register_view_commands.
const char* const kHelp = "创建、接收、答复和整理邮件\n管理文件夹、规则、帐户、签名与通讯簿。";

} // namespace

// Opens a compose window on this window's session and returns it already shown, so that callers
// can still set its subject, body or attachments. A null `reply_to` or `forward` stands for no
// such message.
WpsComposeWindow* WpsOutlookWindow::open_compose(const Value& reply_to, const Value& forward, bool reply_all)
{
    ComposeOptions options;
    options.reply_to = reply_to;
    options.forward = forward;
    options.reply_all = reply_all;
    // The compose window asks through the same prompts as this window, so replaced prompts take
    // effect there too.
    options.prompts = &m_prompts;
    options.on_sent = [this] { refresh(); };
    // The callback's arguments are ignored: the address book opens over this main window with its
    // own session, not over the compose window.
    options.open_address_book = [this](QWidget*, std::shared_ptr<WpsWebSession>) { open_address_book(); };
    auto* compose = new WpsComposeWindow(this, m_session, options);
    compose->show();
    return compose;
}

void WpsOutlookWindow::open_address_book()
{
    (new WpsAddressBookWindow(this, m_session, &m_prompts))->show();
}

// Builds the command table in one pass, with the larger groups in four further methods. The
// closures read the selection and session when they run, so the table need not be rebuilt when
// those change.
void WpsOutlookWindow::register_commands()
{
    m_commands["new_mail"] = [this] { open_compose(); };
    m_commands["reply"] = [this] {
        // selected_message() can be null, so the selection check has to precede the dereference.
        // The same guard protects the other commands that pass a message on.
        if (require_selection("Outlook Express")) {
            open_compose(*selected_message());
        }
    };
    m_commands["reply_all"] = [this] {
        if (require_selection("Outlook Express")) {
            open_compose(*selected_message(), Value(), true);
        }
    };
    m_commands["forward"] = [this] {
        if (require_selection("Outlook Express")) {
            // The null first argument keeps this from being a reply; the message goes in the
            // second position.
            open_compose(Value(), *selected_message());
        }
    };
    m_commands["forward_attachment"] = [this] {
        if (require_selection("转发")) {
            const std::string subject = text_of(selected_message()->get("subject"));
            // Just a file name is attached: the subject "Plan" gives "Plan.eml", and an empty
            // subject falls back to a fixed word. The message text is not handed over.
            open_compose()->set_attachments({(subject.empty() ? std::string("邮件") : subject) + ".eml"});
        }
    };
    m_commands["new_news"] = [this] {
        WpsComposeWindow* compose = open_compose();
        compose->set_subject("新闻邮件：");
        compose->set_status("新闻邮件将在本地新闻组中保存");
    };
    m_commands["new_mail_using"] = [this] {
        WpsComposeWindow* compose = open_compose();
        const Value signature = m_session->mail_settings().default_signature();
        // Without a default signature the new message keeps the body it opened with.
        if (!signature.is_null()) {
            compose->set_body(text_of(signature.get("text")));
        }
    };
    for (const char* id : {"send_receive_all", "receive_all"}) {
        m_commands[id] = [this] { receive_mail(); };
    }
    m_commands["send_all"] = [this] {
        const std::size_t count = m_controller.send_outbox();
        refresh();
        set_status("已发送发件箱邮件 " + std::to_string(count) + " 封");
    };
    // Sends first, then receives, and persists after both so that the received messages are part
    // of the stored state. The two counts are taken from the operations themselves for the status
    // text.
    m_commands["synchronize_all"] = [this] {
        const std::size_t sent = m_controller.send_outbox();
        const std::size_t received = m_session->mail().receive();
        m_session->persist();
        refresh();
        set_status("同步完成：发送 " + std::to_string(sent) + " 封，接收 " + std::to_string(received) + " 封");
    };
    for (const char* id : {"address_book", "new_contact"}) {
        m_commands[id] = [this] { open_address_book(); };
    }
    m_commands["add_sender"] = [this] {
        if (require_selection("Outlook Express")) {
            (new WpsContactDialog(this, m_session, Value(), text_of(selected_message()->get("from")), {}, &m_prompts))->show();
        }
    };
    register_message_commands();
    register_folder_commands();
    register_view_commands();
    register_file_commands();
}

// Adds the commands that act on messages. Most take m_selected as the message id, and changes to
// the mail state are followed by persist() before the window is refreshed or the status is set.
void WpsOutlookWindow::register_message_commands()
{
    m_commands["delete"] = [this] {
        // Without a selection the command does nothing and shows no message, unlike the reply
        // commands.
        if (selected_message() != nullptr) {
            m_session->mail().remove(m_selected);
            m_session->persist();
            // The id is cleared before refresh() so that the window does not go on referring to
            // the removed message.
            m_selected.clear();
            refresh();
        }
    };
    m_commands["move_to"] = [this] { move_or_copy(true); };
    m_commands["copy_to"] = [this] { move_or_copy(false); };
    m_commands["empty_deleted"] = [this] {
        // The deletion is permanent, so it runs only after a yes.
        if (m_prompts.ask_yes_no(this, "清空已删除邮件", "永久删除‘已删除邮件’中的所有邮件？")) {
            const std::size_t count = m_session->mail().empty_deleted();
            m_session->persist();
            refresh();
            set_status("已永久删除 " + std::to_string(count) + " 封邮件");
        }
    };
    // Shared by the two mark commands, which each hold a copy and differ in the flag they pass.
    const auto mark = [this](bool read) {
        if (selected_message() != nullptr) {
            read ? m_session->mail().mark_read(m_selected) : m_session->mail().mark_unread(m_selected);
            m_session->persist();
            refresh();
        }
    };
    m_commands["mark_read"] = [mark] { mark(true); };
    m_commands["mark_unread"] = [mark] { mark(false); };
    // Both names mark every message that listed_messages() returns; there is no narrowing to one
    // conversation.
    for (const char* id : {"mark_all_read", "mark_conversation_read"}) {
        m_commands[id] = [this] {
            // The list is held in a local because the loop walks its items; those of a temporary
            // could be gone before the first step.
            const Value listed = listed_messages();
            for (const Value& message : listed.items()) {
                m_session->mail().mark_read(text_of(message.get("id")));
            }
            // Persisting once after the loop avoids writing the state for each message.
            m_session->persist();
            refresh();
        };
    }
    for (const char* id : {"flag", "track_conversation"}) {
        m_commands[id] = [this] {
            if (Value* message = selected_message()) {
                // Toggles the flag: a message with "flagged" true is set to false, and one without
                // the field counts as not flagged.
                m_session->mail().set_flag(m_selected, !truthy(message->get("flagged"), false));
                m_session->persist();
                set_status("邮件标记已更新");
            }
        };
    }
    m_commands["ignore_conversation"] = [this] {
        if (Value* message = selected_message()) {
            // Writes into the message's own map rather than through a mail method. The value is
            // fixed at true, so repeating the command does not undo it.
            message->as_map().set(Value("ignored"), Value(true));
            m_session->persist();
            set_status("已忽略此对话");
        }
    };
    m_commands["block_sender"] = [this] {
        if (Value* message = selected_message()) {
            const std::string sender = text_of(message->get("from"));
            // Blocks the text of the "from" field exactly as the message carries it. Messages
            // already received are not touched by this command.
            m_session->mail_settings().block_sender(sender);
            m_session->persist();
            set_status("已阻止发件人：" + sender);
        }
    };
    m_commands["copy"] = [this] {
        if (Value* message = selected_message()) {
            m_prompts.copy_to_clipboard(text_of(message->get("subject")) + "\n\n" + text_of(message->get("body")));
            set_status("邮件内容已复制");
        }
    };
    m_commands["combine_decode"] = [this] {
        if (Value* message = selected_message()) {
            text_window("合并和解码", "主题：" + text_of(message->get("subject")) + "\n\n" + text_of(message->get("body")));
        }
    };
    m_commands["print"] = [this] {
        if (Value* message = selected_message()) {
            // An empty subject is replaced by a fixed title for the preview. Its print callback
            // merely shows a notice; no printer is involved.
            const std::string subject = text_of(message->get("subject"));
            (new ClassicPrintPreviewWindow(this, subject.empty() ? "邮件" : subject, text_of(message->get("body")), [this] {
                m_prompts.information(this, "打印", "邮件已发送到本地模拟打印队列。");
            }))->show();
        }
    };
    m_commands["tool_print"] = [this] { m_prompts.information(this, "打印", "模拟打印完成。"); };
}

void WpsOutlookWindow::register_folder_commands()
{
    m_commands["new_folder"] = [this] { new_folder(); };
    m_commands["rename_folder"] = [this] { rename_folder(); };
    m_commands["delete_folder"] = [this] { delete_folder(); };
    m_commands["compact_folder"] = [this] {
        // Taken once so that the stored option and the status line show the same time. The command
        // records this time and leaves the messages alone.
        const std::string now = local_time_text();
        m_session->mail_settings().set_option("maintenance", "last_compact", Value(now));
        m_session->persist();
        set_status("文件夹压缩完成：" + now);
    };
    // Summarises the current list: with five messages of which two are read, it shows 5 in total
    // and 3 unread. A message without a "read" field counts as unread.
    m_commands["properties"] = [this] {
        const Value listed = listed_messages();
        std::size_t unread = 0;
        for (const Value& message : listed.items()) {
            unread += truthy(message.get("read"), false) ? 0 : 1;
        }
        (new ClassicPropertiesDialog(this, "文件夹属性",
                                     Value(base::Map{{"名称", Value(m_folder)},
                                                     {"邮件总数", Value(static_cast<std::int64_t>(listed.items().size()))},
                                                     {"未读邮件", Value(static_cast<std::int64_t>(unread))},
                                                     {"位置", Value("本地文件夹")}})))->show();
    };
    m_commands["go_to_folder"] = [this] {
        const auto answer = m_prompts.ask_text(this, "转到文件夹", "文件夹：\n" + folder_choices());
        // An unknown folder name or a cancelled prompt leaves the current folder in place without
        // a message.
        if (answer && m_session->mail().folder(*answer) != nullptr) {
            choose_folder(*answer);
        }
    };
    m_commands["expand"] = [this] { m_local->setExpanded(true); };
    m_commands["collapse"] = [this] { m_local->setExpanded(false); };
}

// Adds the commands for the list, its filter and the settings windows, along with help and exit.
// The filter pair sets m_hide_read first and then refreshes, because the flag alone does not
// redraw the list.
void WpsOutlookWindow::register_view_commands()
{
    m_commands["sort_by"] = [this] { sort_by(); };
    m_commands["find"] = [this] { find_message(); };
    m_commands["view_all"] = [this] {
        m_hide_read = false;
        refresh();
    };
    m_commands["hide_read"] = [this] {
        m_hide_read = true;
        refresh();
    };
    m_commands["previous_message"] = [this] { step_selection(-1); };
    m_commands["next_message"] = [this] { step_selection(1); };
    m_commands["refresh"] = [this] { refresh(); };
    m_commands["stop"] = [this] { set_status("已停止"); };
    m_commands["work_offline"] = [this] {
        // This command switches the flag and the status text; it does not itself start or stop a
        // transfer.
        m_offline = !m_offline;
        set_status(m_offline ? "脱机工作" : "联机（本地模拟）");
    };
    m_commands["logoff"] = [this] { set_status("当前标识已注销；本地邮件数据仍安全保留"); };
    // Three names share one window, so switching identity opens the account list rather than
    // changing anything directly.
    for (const char* id : {"accounts", "identities", "switch_identity"}) {
        m_commands[id] = [this] { show_accounts(); };
    }
    m_commands["message_rules"] = [this] { show_rules(); };
    m_commands["options"] = [this] {
        (new ClassicSettingsDialog(this, "选项",
                                   {{"常规", {"启动时直接转到收件箱", "启动时发送和接收邮件"}},
                                    {"阅读", {"在预览窗格中阅读时标记为已读", "自动展开分组邮件"}},
                                    {"发送", {"在‘已发送邮件’中保存副本", "立即发送邮件"}},
                                    {"撰写", {"邮件使用 HTML 格式", "自动完成电子邮件地址"}},
                                    {"维护", {"退出时清空已删除邮件", "压缩本地文件夹"}}},
                                   [this] { m_session->persist(); }))->show();
    };
    m_commands["columns"] = [this] {
        m_prompts.information(this, "列", "当前列：未读、发件人、主题、接收时间。\n可拖动列表标题调整列宽。");
    };
    m_commands["layout"] = [this] {
        m_prompts.information(this, "布局", "文件夹栏、邮件列表和预览窗格均可在主窗口中调整大小。");
    };
    m_commands["select_all"] = [this] { m_list->selectAll(); };
    // All three entries show the same built-in text, so the website entry opens no browser.
    for (const char* id : {"help_contents", "readme", "microsoft_website"}) {
        m_commands[id] = [this] { text_window("Outlook Express 帮助", kHelp); };
    }
    m_commands["about"] = [this] {
        (new ClassicAboutDialog(this, "Microsoft Outlook Express", "经典 Windows 邮件客户端本地仿真\n版本 6（考试训练版）"))->show();
    };
    m_commands["exit"] = [this] { close(); };
}

} // namespace zedo::internet_tools
