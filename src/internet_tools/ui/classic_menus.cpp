/*
 * Turns static tables of labels and command ids into menus and button rows for a browser, a mail
 * client and a compose window. Each table function builds its data on the first call and hands out
 * a reference to that one copy. The builders walk a table and connect its commands to a `run`
 * callback supplied by the caller, so the code here treats ids as plain strings and carries out
 * none of them. The menu tables can also be flattened into a list of ids, which a caller can
 * compare with the commands it handles.
 */
#include "internet_tools/ui/classic_menus.h"

#include <QBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "internet_tools/ui/classic_style.h"

namespace zedo::internet_tools {

namespace {

using E = MenuEntry;

// Adds the entries in table order and calls itself for each cascade, so the table alone sets the
// nesting depth. A cascade is recognised only by its non-empty `children`; one with an empty list
// would become an ordinary action with an empty command id.
void fill_menu(QMenu* menu, const std::vector<MenuEntry>& entries, const std::function<void(const std::string&)>& run)
{
    menu->setTearOffEnabled(false);
    for (const MenuEntry& entry : entries) {
        // Tested first because a separator has neither label nor command and would otherwise end
        // up as a blank action.
        if (entry.separator) {
            menu->addSeparator();
        } else if (!entry.children.empty()) {
            // The submenu is owned by `menu`, so destroying the top menu frees the whole tree. The
            // cascade entry itself is not connected to `run`; only the commands inside it are.
            fill_menu(menu->addMenu(qt_text(entry.label)), entry.children, run);
        } else {
            // A copy for the lambda below, which outlives this loop and possibly the table passed
            // in.
            const std::string command = entry.command;
            QAction* action = menu->addAction(qt_text(entry.label));
            // Keeps the id on the action as well, so code holding the menu can find an entry by
            // command rather than by its displayed label. The click handler does not read it.
            action->setData(qt_text(command));
            // `run` is captured by value because the reference parameter may name a temporary that
            // is gone by the time the user clicks. With `menu` as the context object, the
            // connection ends when the menu is destroyed. Whatever `run` itself refers to must
            // live at least as long as the menu.
            QObject::connect(action, &QAction::triggered, menu, [run, command] { run(command); });
        }
    }
}

// Depth-first walk that appends to `out` without clearing it, so one vector can gather all the
// menus of a bar. For the browser's first menu it yields new_window, new_mail, new_post,
// new_contact and internet_call from the cascade, then open and edit, skips the separator and goes
// on with save.
void collect(const std::vector<MenuEntry>& entries, std::vector<std::string>& out)
{
    for (const MenuEntry& entry : entries) {
        // A cascade adds only the ids of its children, since its own command is empty.
        if (!entry.children.empty()) {
            collect(entry.children, out);
        } else if (!entry.separator) {
            out.push_back(entry.command);
        }
    }
}

} // namespace

// new_mail, send_link, send_page and explorer_favorites each occur in two menus, so one handler
// serves both places and an id does not always point to a single entry.
const std::vector<MenuDef>& IE_MENU_SCHEMA()
{
    // A function-local static is initialised once, on first use, even when several threads get
    // here together. Callers may keep the reference until static objects are destroyed at program
    // end.
    static const std::vector<MenuDef> schema = {
        {"文件(F)",
         {E::cascade("新建(N)", {E::item("窗口(W)", "new_window"), E::item("邮件(M)", "new_mail"),
                                E::item("新闻邮件(P)", "new_post"), E::item("联系人(C)", "new_contact"),
                                E::item("Internet 呼叫(I)", "internet_call")}),
          E::item("打开(O)...", "open"), E::item("使用 Microsoft FrontPage 编辑(E)", "edit"), E::line(),
          E::item("保存(S)", "save"), E::item("另存为(A)...", "save_as"), E::item("页面设置(U)...", "page_setup"),
          E::item("打印(P)...", "print"), E::item("打印预览(V)", "print_preview"),
          E::cascade("发送(E)", {E::item("电子邮件页面(P)...", "send_page"), E::item("电子邮件链接(L)...", "send_link"),
                                E::item("桌面快捷方式(S)", "desktop_shortcut")}),
          E::item("导入和导出(I)...", "import_export"), E::item("属性(R)", "properties"), E::line(),
          E::item("脱机工作(W)", "work_offline"), E::item("关闭(C)", "close")}},
        {"编辑(E)",
         {E::item("剪切(T)", "cut"), E::item("复制(C)", "copy"), E::item("粘贴(P)", "paste"), E::line(),
          E::item("全选(A)", "select_all"), E::item("查找(在当前页)(F)...", "find_page")}},
        {"查看(V)",
         {E::cascade("工具栏(T)", {E::item("标准按钮(S)", "toggle_toolbar"), E::item("地址栏(A)", "toggle_addressbar"),
                                  E::item("链接(L)", "toggle_linksbar"), E::item("锁定工具栏(B)", "lock_toolbar"),
                                  E::item("自定义(C)...", "customize_toolbar")}),
          E::item("状态栏(B)", "toggle_statusbar"),
          E::cascade("浏览器栏(E)", {E::item("搜索(S)", "explorer_search"), E::item("收藏夹(A)", "explorer_favorites"),
                                    E::item("历史记录(H)", "explorer_history"), E::item("媒体(M)", "explorer_media")}),
          E::cascade("转到(G)", {E::item("后退(B)", "back"), E::item("前进(F)", "forward"), E::item("主页(H)", "home")}),
          E::item("停止(S)", "stop"), E::item("刷新(R)", "refresh"),
          E::cascade("文字大小(X)", {E::item("最大(G)", "text_largest"), E::item("较大(L)", "text_larger"),
                                    E::item("中(M)", "text_medium"), E::item("较小(S)", "text_smaller"),
                                    E::item("最小(A)", "text_smallest")}),
          E::cascade("编码(D)", {E::item("简体中文(GB2312)", "encoding_gb"), E::item("Unicode (UTF-8)", "encoding_utf8"),
                                E::item("自动选择(A)", "encoding_auto")}),
          E::item("源文件(C)", "source"), E::item("脚本调试程序(D)", "script_debugger"), E::item("全屏(F)", "fullscreen")}},
        {"收藏(A)",
         {E::item("添加到收藏夹(A)...", "add_favorite"), E::item("整理收藏夹(O)...", "organize_favorites"),
          E::item("收藏夹栏", "explorer_favorites")}},
        {"工具(T)",
         {E::cascade("邮件和新闻(M)", {E::item("阅读邮件(R)", "read_mail"), E::item("新邮件(N)", "new_mail"),
                                      E::item("发送链接(L)", "send_link"), E::item("发送网页(P)", "send_page"),
                                      E::item("阅读新闻(G)", "read_news")}),
          E::item("同步(S)...", "synchronize"), E::item("Windows Update(U)", "windows_update"),
          E::item("显示相关链接(R)", "related_links"), E::item("Internet 选项(O)...", "internet_options")}},
        {"帮助(H)",
         {E::item("目录和索引(C)", "help_contents"), E::item("每日提示(T)", "tip_of_day"),
          E::item("Netscape 用户(U)", "netscape_users"), E::item("教程(T)", "tutorial"),
          E::item("联机支持(S)", "online_support"), E::item("发送反馈(K)", "feedback"), E::line(),
          E::item("关于 Internet Explorer(A)", "about")}},
    };
    return schema;
}

// Each id here also occurs in the browser menu table, so a button and its menu entry run the same
// command. An id added only here would not show up in `schema_commands`, which reads menu tables.
const std::vector<ToolbarAction>& IE_TOOLBAR_ACTIONS()
{
    static const std::vector<ToolbarAction> actions = {
        {"后退", "back"},   {"前进", "forward"},          {"停止", "stop"},
        {"刷新", "refresh"}, {"主页", "home"},             {"搜索", "explorer_search"},
        {"媒体", "explorer_media"}, {"收藏夹", "explorer_favorites"}, {"历史", "explorer_history"},
    };
    return actions;
}

// Ids have meaning only within their own window: forward stands beside reply here, but is paired
// with back in the browser table, so the two windows need separate handlers for it. new_mail and
// new_folder are each listed twice.
const std::vector<MenuDef>& OUTLOOK_MENU_SCHEMA()
{
    static const std::vector<MenuDef> schema = {
        {"文件(F)",
         {E::cascade("新建(N)", {E::item("邮件(M)", "new_mail"), E::item("新闻邮件(W)", "new_news"),
                                E::item("文件夹(F)...", "new_folder"), E::item("联系人(C)...", "new_contact")}),
          E::item("打开(O)", "open"), E::item("另存为(A)...", "save_as"), E::item("保存附件(V)...", "save_attachments"),
          E::item("另存为信纸(S)...", "save_stationery"),
          E::cascade("文件夹(F)", {E::item("新建(N)...", "new_folder"), E::item("重命名(R)...", "rename_folder"),
                                  E::item("删除(D)", "delete_folder"), E::item("压缩(C)", "compact_folder")}),
          E::item("导入(I)", "import"), E::item("导出(E)", "export"), E::item("打印(P)...", "print"),
          E::item("切换标识(S)...", "switch_identity"), E::item("标识(I)", "identities"), E::item("属性(R)", "properties"),
          E::item("脱机工作(W)", "work_offline"), E::item("注销标识(L)", "logoff"), E::item("退出(X)", "exit")}},
        {"编辑(E)",
         {E::item("复制(C)", "copy"), E::item("全选(A)", "select_all"), E::item("查找(F)...", "find"),
          E::item("移动到文件夹(M)...", "move_to"), E::item("复制到文件夹(Y)...", "copy_to"), E::item("删除(D)", "delete"),
          E::item("清空‘已删除邮件’文件夹(E)", "empty_deleted"), E::item("标记为已读(K)", "mark_read"),
          E::item("标记为未读(U)", "mark_unread"), E::item("将对话标记为已读(V)", "mark_conversation_read"),
          E::item("全部标记为已读(A)", "mark_all_read")}},
        {"查看(V)",
         {E::cascade("当前视图(C)", {E::item("显示所有邮件(A)", "view_all"), E::item("隐藏已读邮件(H)", "hide_read")}),
          E::item("排序方式(S)", "sort_by"), E::item("列(C)...", "columns"), E::item("布局(L)...", "layout"),
          E::item("文字大小(X)", "text_size"), E::item("编码(D)", "encoding"), E::item("上一封邮件(P)", "previous_message"),
          E::item("下一封邮件(N)", "next_message"), E::item("转到文件夹(G)...", "go_to_folder"), E::item("展开(E)", "expand"),
          E::item("折叠(O)", "collapse"), E::item("停止(S)", "stop"), E::item("刷新(R)", "refresh")}},
        {"工具(T)",
         {E::cascade("发送和接收(S)", {E::item("发送和接收全部邮件(A)", "send_receive_all"), E::item("全部发送(S)", "send_all"),
                                      E::item("全部接收(R)", "receive_all")}),
          E::item("同步全部(Y)", "synchronize_all"), E::item("通讯簿(B)...", "address_book"),
          E::item("将发件人添加到通讯簿(D)", "add_sender"), E::item("邮件规则(R)", "message_rules"),
          E::item("帐户(A)...", "accounts"), E::item("选项(O)...", "options")}},
        {"邮件(M)",
         {E::item("新邮件(N)", "new_mail"), E::item("新邮件使用(U)", "new_mail_using"), E::item("答复发件人(R)", "reply"),
          E::item("全部答复(L)", "reply_all"), E::item("转发(F)", "forward"), E::item("作为附件转发(W)", "forward_attachment"),
          E::item("跟踪对话(T)", "track_conversation"), E::item("阻止发件人(B)", "block_sender"), E::item("标记邮件(G)", "flag"),
          E::item("忽略对话(I)", "ignore_conversation"), E::item("合并和解码(M)", "combine_decode")}},
        {"帮助(H)",
         {E::item("目录和索引(C)", "help_contents"), E::item("自述文件(R)", "readme"),
          E::item("Microsoft 网站(W)", "microsoft_website"), E::item("关于 Microsoft Outlook Express(A)", "about")}},
    };
    return schema;
}

// The print button sends tool_print while the menu entry sends print, so a window using both
// tables has to handle both ids. The other eight buttons reuse ids from the mail menu table.
const std::vector<ToolbarAction>& OUTLOOK_TOOLBAR_ACTIONS()
{
    static const std::vector<ToolbarAction> actions = {
        {"创建邮件", "new_mail"}, {"答复", "reply"},        {"全部答复", "reply_all"},
        {"转发", "forward"},      {"打印", "tool_print"},   {"删除", "delete"},
        {"发送/接收", "send_receive_all"}, {"地址", "address_book"}, {"查找", "find"},
    };
    return actions;
}

// A flat table with no cascades, no separators and no repeated id. signature and digital_sign are
// separate commands in separate menus, despite their similar labels.
const std::vector<MenuDef>& COMPOSE_MENU_SCHEMA()
{
    static const std::vector<MenuDef> schema = {
        {"文件(F)", {E::item("发送邮件(S)", "send"), E::item("以后发送(L)", "send_later"), E::item("保存(S)", "save"),
                     E::item("另存为(A)...", "save_as"), E::item("关闭(C)", "close")}},
        {"编辑(E)", {E::item("撤消(U)", "undo"), E::item("剪切(T)", "cut"), E::item("复制(C)", "copy"),
                     E::item("粘贴(P)", "paste"), E::item("全选(A)", "select_all"), E::item("查找(F)...", "find")}},
        {"查看(V)", {E::item("所有邮件标题(A)", "show_all_headers"), E::item("工具栏(T)", "toggle_toolbar"),
                     E::item("状态栏(S)", "toggle_statusbar")}},
        {"插入(I)", {E::item("文件附件(A)...", "attachment"), E::item("文本文件(T)...", "insert_text"),
                     E::item("图片(P)...", "insert_picture"), E::item("签名(S)", "signature"),
                     E::item("联系人(C)...", "contact")}},
        {"格式(O)", {E::item("多信息文本(HTML)(R)", "html"), E::item("纯文本(P)", "plain_text"), E::item("字体(F)...", "font"),
                     E::item("段落(P)...", "paragraph"), E::item("左对齐(L)", "align_left"),
                     E::item("居中(C)", "align_center"), E::item("右对齐(R)", "align_right")}},
        {"工具(T)", {E::item("拼写检查(S)...", "spelling"), E::item("检查姓名(K)", "check_names"),
                     E::item("通讯簿(B)...", "address_book"), E::item("选项(O)...", "options")}},
        {"邮件(M)", {E::item("优先级高(H)", "priority_high"), E::item("优先级正常(N)", "priority_normal"),
                     E::item("优先级低(L)", "priority_low"), E::item("请求阅读回执(R)", "read_receipt"),
                     E::item("数字签名(G)", "digital_sign"), E::item("加密(E)", "encrypt")}},
        {"帮助(H)", {E::item("目录和索引(C)", "help_contents"), E::item("关于 Outlook Express(A)", "about")}},
    };
    return schema;
}

// offline has no entry in the compose menu table, so a handler list taken from that table alone
// would miss it. The "优先级" button carries priority_high only; normal and low priority are reached
// through the menu. The "签名" button sends signature, not digital_sign.
const std::vector<ToolbarAction>& COMPOSE_TOOLBAR_ACTIONS()
{
    static const std::vector<ToolbarAction> actions = {
        {"发送", "send"},          {"剪切", "cut"},        {"复制", "copy"},          {"粘贴", "paste"},
        {"撤消", "undo"},          {"检查姓名", "check_names"}, {"拼写", "spelling"}, {"附件", "attachment"},
        {"优先级", "priority_high"}, {"签名", "signature"}, {"加密", "encrypt"},       {"脱机", "offline"},
    };
    return actions;
}

// Appends to whatever the bar already holds, so a second call on the same bar shows the menus
// twice. The bar owns the menus created here, and each gets its own copies of `run`.
void build_menu_bar(QMenuBar* bar, const std::vector<MenuDef>& schema, const std::function<void(const std::string&)>& run)
{
    for (const MenuDef& bar_menu : schema) {
        fill_menu(bar->addMenu(qt_text(bar_menu.label)), bar_menu.entries, run);
    }
}

// Serves windows that are plain widgets with a layout, which lack the built-in menu bar of a
// QMainWindow.
void add_menu_bar(QWidget* window, QLayout* layout, const std::vector<MenuDef>& schema,
                  const std::function<void(const std::string&)>& run)
{
    auto* menus = new QMenuBar(window);
    build_menu_bar(menus, schema, run);
    // The layout keeps the bar at the top of the window, outside its margins and its list of
    // items, and places the other widgets below it. Adding the bar as an ordinary widget would
    // make it one more row of the content.
    layout->setMenuBar(menus);
}

void add_toolbar_buttons(QBoxLayout* row, QWidget* parent, const std::vector<ToolbarAction>& actions,
                         const std::function<void(const std::string&)>& run, int width)
{
    for (const ToolbarAction& action : actions) {
        // The lambda holds its own copies of `run` and the id, so neither `actions` nor the
        // callback object has to outlive this call. Anything `run` refers to must still exist when
        // a button is clicked.
        row->addWidget(classic_button(
            parent, action.label, [run, command = action.command] { run(command); }, width));
    }
    // Takes up the spare width so the buttons stay packed together at the start of the row.
    // Widgets added to the row afterwards, including those of a second call, land beyond this gap.
    row->addStretch(1);
}

// Ids that occur in two menus come out twice, so a caller that needs distinct ids must remove the
// repeats itself. Ids found only on a tool bar, such as tool_print and offline, are not covered.
std::vector<std::string> schema_commands(const std::vector<MenuDef>& schema)
{
    std::vector<std::string> commands;
    for (const MenuDef& bar_menu : schema) {
        collect(bar_menu.entries, commands);
    }
    return commands;
}

} // namespace zedo::internet_tools
