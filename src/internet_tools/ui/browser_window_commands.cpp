// The command table of the simulated browser window.

#include <QLineEdit>

#include "base/errors.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

using base::Value;

namespace {

constexpr const char* kTitle = "Internet Explorer";

// One text for all three help commands registered in register_tool_commands.
const char* const kHelpText = "浏览网页\n使用地址栏访问本地模拟站点。\n\n收藏夹\n保存常用页面。\n\n历史记录\n查看已访问页面。";

// Joins the toolbar labels in table order: A, B and C give "A、B、C", and an empty table gives empty
// text.
std::string toolbar_labels()
{
    std::string labels;
    for (const ToolbarAction& action : IE_TOOLBAR_ACTIONS()) {
        labels += (labels.empty() ? "" : "、") + action.label;
    }
    return labels;
}

} // namespace

// Fills the table that maps command ids to handlers, with the view, tool and mail groups added by
// the three calls at the end. Ids must be unique across all four methods, because assigning to an
// id already present replaces its handler without notice.
void WpsWebBrowserWindow::register_commands()
{
    // The first three handlers keep this reference after the method has returned, so the session
    // must hold the same BrowserState object for as long as they can run. Later handlers ask the
    // session again each time.
    BrowserState& browser = m_session->browser();
    m_commands["back"] = [this, &browser] { show_model_result([&browser] { browser.back(); }); };
    m_commands["forward"] = [this, &browser] { show_model_result([&browser] { browser.forward(); }); };
    m_commands["refresh"] = [this, &browser] { show_model_result([&browser] { browser.refresh(); }); };
    m_commands["home"] = [this] { go_home(); };
    m_commands["stop"] = [this] {
        m_controller.stop();
        set_status("已停止");
    };
    m_commands["close"] = [this] { close(); };
    // The new window gets this window's parent, not this window, so it is a sibling and does not
    // depend on this one staying open. Both work on the same session and therefore share its
    // browser state.
    m_commands["new_window"] = [this] { (new WpsWebBrowserWindow(parentWidget(), m_session, &m_prompts, m_openers))->show(); };
    m_commands["open"] = [this] {
        const auto answer = m_prompts.ask_text(this, "打开", "键入要打开的 Internet 地址：", std_text(m_address->text()));
        // Cancelling and confirming an empty address both leave the current page in place.
        if (answer && !answer->empty()) {
            navigate_to(*answer);
        }
    };
    m_commands["save"] = [this] { save_current("html"); };
    m_commands["save_as"] = [this] {
        const auto kind = m_prompts.ask_text(this, "另存为", "保存类型（html/text/docx）：", "html");
        // The answer must match one of the three words exactly; "HTML" or a cancelled prompt saves
        // nothing.
        if (kind && (*kind == "html" || *kind == "text" || *kind == "docx")) {
            save_current(*kind);
        }
    };
    m_commands["print"] = [this] {
        m_prompts.information(this, "打印", "网页已发送到本地模拟打印队列。");
        set_status("打印完成");
    };
    m_commands["print_preview"] = [this] {
        // The preview's print button goes back through execute_command, so it behaves like the
        // menu entry. The preview is a child of this window, which keeps the captured pointer
        // valid while it is open.
        const std::string body = text_of(m_session->browser().current_page().get("body"));
        (new ClassicPrintPreviewWindow(this, page_title("网页"), body, [this] { execute_command("print"); }))->show();
    };
    m_commands["properties"] = [this] { (new ClassicPropertiesDialog(this, "属性", m_controller.properties()))->show(); };
    m_commands["find_page"] = [this] {
        (new ClassicFindDialog(this, [this](const std::string& text) {
            // Runs again at each press of the find button, as the dialog stays open. With no match
            // the status line shows 0 and a message box follows.
            const std::size_t count = m_controller.find_on_page(text);
            set_status("找到 " + std::to_string(count) + " 处匹配内容");
            if (count == 0) {
                m_prompts.information(this, "查找", "已完成文档搜索。");
            }
        }, "查找(在当前页)"))->show();
    };
    m_commands["source"] = [this] { show_text("源文件 - 记事本", m_controller.page_source()); };
    m_commands["edit"] = [this] { show_text("编辑网页", m_controller.page_source(), true); };
    m_commands["script_debugger"] = [this] {
        show_text("脚本调试程序", "脚本诊断结果：未发现错误。\n\n--- 当前文档源文件 ---\n" + m_controller.page_source(), true);
    };
    register_view_commands();
    register_tool_commands();
    register_mail_commands();
}

void WpsWebBrowserWindow::register_view_commands()
{
    m_commands["page_setup"] = [this] {
        // Null until page settings have been stored; the dialog then receives a null Value and
        // shows its fallback texts. The stored value is read only while the dialog is being built,
        // so the pointer is not needed later.
        const Value* stored = m_session->browser().options().get("page_setup");
        (new ClassicPageSetupDialog(this, stored ? *stored : Value(), [this](const Value& values) {
            // The dialog hands back all its fields at once, changed or not. Each is stored
            // separately under "page_setup", and one persist() after the loop covers them
            // together.
            for (const base::MapEntry& entry : values.as_map()) {
                m_session->browser().set_option("page_setup", entry.key.as_text(), entry.value);
            }
            m_session->persist();
        }))->show();
    };
    for (const char* kind : {"search", "favorites", "history", "media"}) {
        // The pointer can be captured by value because string literals live as long as the
        // program. "search" is registered as "explorer_search", and running a command twice closes
        // the side bar again.
        m_commands[std::string("explorer_") + kind] = [this, kind] { show_sidebar(kind); };
    }
    m_commands["related_links"] = [this] {
        show_sidebar("search");
        set_status("相关链接：可搜索“" + page_title("当前网页") + "”");
    };
    m_commands["toggle_toolbar"] = [this] { toggle_bar("tool_bar", m_tool_bar); };
    m_commands["toggle_addressbar"] = [this] { toggle_bar("address_bar", m_address_bar); };
    m_commands["toggle_statusbar"] = [this] { toggle_bar("status_bar", m_status_bar); };
    m_commands["toggle_linksbar"] = [this] {
        // Unlike the three bars above, this one has no widget to show or hide here: the flag
        // changes and the status line reports it.
        set_status(std::string("links_bar：") + (m_controller.toggle_view("links_bar") ? "显示" : "隐藏"));
    };
    m_commands["lock_toolbar"] = [this] {
        // An absent flag counts as unlocked, so the first use locks the toolbar: false is negated
        // to true, stored, and reported as locked.
        const bool locked = !truthy(m_session->browser().view().get("toolbar_locked"), false);
        m_session->browser().set_view("toolbar_locked", locked);
        m_session->persist();
        set_status(locked ? "工具栏已锁定" : "工具栏已解锁");
    };
    m_commands["work_offline"] = [this] { set_status(m_controller.toggle_offline() ? "脱机工作" : "联机（本地模拟）"); };
    // Asks Qt for the present state and keeps no flag of its own, so it stays right when the
    // window left full screen in another way.
    m_commands["fullscreen"] = [this] { isFullScreen() ? showNormal() : showFullScreen(); };
    for (const char* size : {"largest", "larger", "medium", "smaller", "smallest"}) {
        m_commands[std::string("text_") + size] = [this, size] { set_status(std::string("文字大小已设置：") + size); };
    }
    for (const auto& [id, shown] : std::vector<std::pair<std::string, std::string>>{
             {"encoding_gb", "GB"}, {"encoding_utf8", "UTF8"}, {"encoding_auto", "AUTO"}}) {
        // The text is copied because the vector ends with the loop. For "encoding_utf8" the status
        // line ends in "UTF8".
        m_commands[id] = [this, shown = shown] { set_status("编码已设置：" + shown); };
    }
    for (const char* edit : {"cut", "copy", "paste", "select_all"}) {
        m_commands[edit] = [this, edit] { set_status(std::string("编辑命令已执行：") + edit); };
    }
}

void WpsWebBrowserWindow::register_tool_commands()
{
    m_commands["internet_options"] = [this] {
        (new InternetOptionsDialog(this, m_session->browser().options(),
                                   [this](const std::string& section, const std::string& key, const std::string& value) {
                                       // Called once when the dialog is confirmed, with "general",
                                       // "home_page" and the typed text; cancelling never gets
                                       // here.
                                       m_session->browser().set_option(section, key, Value(value));
                                       m_session->persist();
                                   }))->show();
    };
    m_commands["add_favorite"] = [this] { add_favorite(); };
    m_commands["organize_favorites"] = [this] { organize_favorites(); };
    m_commands["synchronize"] = [this] {
        // synchronize() is evaluated as part of the argument, so its work is done before the text
        // window appears, and the text it returns ends the message.
        show_text("同步项目", "收藏夹与本地网页状态已同步。\n\n上次同步：" + m_controller.synchronize());
    };
    m_commands["import_export"] = [this] { import_export(); };
    m_commands["desktop_shortcut"] = [this] { desktop_shortcut(); };
    m_commands["tip_of_day"] = [this] { m_prompts.information(this, "每日提示", "按 Alt+D 可将焦点移到地址栏。"); };
    m_commands["about"] = [this] {
        (new ClassicAboutDialog(this, "Microsoft Internet Explorer", "经典 Windows 界面本地仿真\n版本 6.0（考试训练版）"))->show();
    };
    for (const char* help : {"help_contents", "tutorial", "netscape_users"}) {
        m_commands[help] = [this] { show_text("Internet Explorer 帮助", kHelpText); };
    }
    m_commands["read_news"] = [this] {
        show_text("新闻组", "本地新闻组\n\n欢迎使用 Outlook Express 新闻阅读器。\n当前考试环境没有外部新闻服务器。");
    };
    m_commands["online_support"] = [this] {
        show_text("联机支持", "Internet Explorer 帮助和支持\n\n常见问题、导航、保存网页、收藏夹和打印功能均可在本地查阅。");
    };
    m_commands["windows_update"] = [this] {
        show_text("Windows Update",
                  "正在检查本地考试环境组件……\n\nInternet Explorer 仿真组件已是最新版本。\n未连接公网，也未修改系统。");
    };
    m_commands["internet_call"] = [this] {
        show_text("Internet 呼叫", "本地考试环境没有配置 Internet 电话服务。\n可在此窗口查看联系人与呼叫历史，不会发起真实呼叫。");
    };
    m_commands["customize_toolbar"] = [this] {
        // The labels are collected when the command runs, in the order of the toolbar table.
        show_text("自定义工具栏", "当前按钮：\n" + toolbar_labels() + "\n\n按钮顺序与参考软件一致。");
    };
}

// The compose requests are filled by position: subject, recipient, body. Changing the member order
// of ComposeRequest would still compile but put texts in the wrong fields. Empty braces open a
// blank message.
void WpsWebBrowserWindow::register_mail_commands()
{
    m_commands["new_mail"] = [this] { open_compose({}); };
    m_commands["new_post"] = [this] { open_compose({"新闻邮件", "", ""}); };
    m_commands["send_page"] = [this] {
        const std::string title = page_title("");
        const std::string body = text_of(m_session->browser().current_page().get("body"));
        // For title T, page text B and address U the body is T, B and U, each separated by a blank
        // line; the recipient is left for the user to fill in.
        open_compose({"网页：" + title, "", title + "\n\n" + body + "\n\n" + m_session->browser().current_url()});
    };
    m_commands["send_link"] = [this] {
        open_compose({"链接：" + page_title(""), "", m_session->browser().current_url()});
    };
    m_commands["feedback"] = [this] { open_compose({"Internet Explorer 反馈", "feedback@localhost", ""}); };
    m_commands["read_mail"] = [this] { m_openers.open_mail(this, m_session); };
    m_commands["new_contact"] = [this] { m_openers.open_address_book(this, m_session); };
}

void WpsWebBrowserWindow::open_compose(const ComposeRequest& request)
{
    m_openers.open_compose(this, m_session, request);
}

// The bar follows the value returned by toggle_view and not its own isVisible(), which is also
// false while the whole window is hidden. This keeps the widget in step with the stored view flag.
void WpsWebBrowserWindow::toggle_bar(const std::string& view_name, QWidget* bar)
{
    bar->setVisible(m_controller.toggle_view(view_name));
}

} // namespace zedo::internet_tools
