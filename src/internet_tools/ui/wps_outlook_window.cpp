/*
 * Shows the session's mailbox as a folder tree, a message list and a preview, with a status line
 * below. The window remembers the current folder, the id of the selected message, the sort order
 * and the read filter, and reads the messages themselves from the mailbox each time. A click in
 * the tree or the list changes that state and then calls refresh(), which redraws the list, the
 * inbox count, the status and the preview. Menu and toolbar entries instead go by command name
 * through execute_command(). The tree has to be built before refresh(), which writes the inbox
 * count into it.
 */
#include "internet_tools/ui/wps_outlook_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

using base::Value;

namespace {

// Role under which a tree item carries its folder id or custom folder name in column 0.
constexpr int kFolderRole = Qt::UserRole;

// Folder ids with their labels, in tree order. The inbox must stay first, because refresh() writes
// the message count into the first child.
const std::vector<std::pair<std::string, std::string>>& system_labels()
{
    static const std::vector<std::pair<std::string, std::string>> labels = {
        {"inbox", "收件箱"}, {"outbox", "发件箱"}, {"sent", "已发送邮件"}, {"deleted", "已删除邮件"}, {"drafts", "草稿"}};
    return labels;
}

// Joins a list into one string, taking the name of items that are maps and the text of others. The
// items "a" and "b" with "; " give "a; b". The separator is added only once there is text, so
// empty items at the start leave no stray separator.
std::string joined(const Value* list, const std::string& separator)
{
    std::string out;
    for (const Value& item : items_of(list)) {
        out += (out.empty() ? "" : separator) + (item.is_map() ? text_of(item.get("name")) : text_of(&item));
    }
    return out;
}

} // namespace

// The controller is built from m_session and not from the parameter, which has been moved from by
// then; this relies on m_session being declared before m_controller. The widgets from build() must
// exist before the tree and the list are filled.
WpsOutlookWindow::WpsOutlookWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ClassicPrompts* prompts)
    : QWidget(parent), m_session(std::move(session)), m_prompts(prompts ? *prompts : default_prompts()),
      m_controller(*m_session)
{
    make_classic_window(this, "Outlook Express");
    resize(1120, 720);
    setMinimumSize(860, 560);
    build();
    register_commands();
    rebuild_tree();
    refresh();
}

void WpsOutlookWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Shared by the menu bar and the toolbar, so a command behaves the same from either.
    const auto run = [this](const std::string& command) { execute_command(command); };
    add_menu_bar(this, layout, OUTLOOK_MENU_SCHEMA(), run);
    auto* tools = new QHBoxLayout;
    add_toolbar_buttons(tools, this, OUTLOOK_TOOLBAR_ACTIONS(), run, 9);
    layout->addLayout(tools);
    auto* title = new QLabel("Outlook Express", this);
    title->setFont(classic_font(13, true));
    title->setStyleSheet(QString("color: white; background: %1; padding: 4px;").arg(CLASSIC_SEPARATOR));
    layout->addWidget(title);
    auto* panes = new QSplitter(Qt::Horizontal, this);
    auto* folders = new QWidget(panes);
    auto* folder_layout = new QVBoxLayout(folders);
    folder_layout->addWidget(new QLabel("文件夹", folders));
    m_tree = new QTreeWidget(folders);
    m_tree->setHeaderHidden(true);
    folders->setMinimumWidth(170);
    folder_layout->addWidget(m_tree, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString folder = item->data(0, kFolderRole).toString();
        // The root and the local folders node carry no folder id, so clicking them changes
        // nothing.
        if (!folder.isEmpty()) {
            choose_folder(std_text(folder));
        }
    });
    auto* right = new QSplitter(Qt::Vertical, panes);
    m_list = new QTreeWidget(right);
    m_list->setHeaderLabels({"未读", "发件人", "标题", "接收时间"});
    m_list->setColumnWidth(0, 55);
    m_list->setColumnWidth(1, 220);
    m_list->setColumnWidth(2, 320);
    m_list->setRootIsDecorated(false);
    m_list->setMinimumHeight(210);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { select_message(std_text(item->data(0, Qt::UserRole).toString())); });
    auto* preview = new QWidget(right);
    auto* preview_layout = new QVBoxLayout(preview);
    m_preview_header = new QLabel(preview);
    m_preview = new QPlainTextEdit(preview);
    m_preview->setReadOnly(true);
    preview_layout->addWidget(m_preview_header);
    preview_layout->addWidget(m_preview, 1);
    preview->setMinimumHeight(230);
    layout->addWidget(panes, 1);
    m_status = new QLabel("0 封邮件", this);
    layout->addWidget(m_status);
}

// Clearing the tree deletes the old items, including the one m_local pointed to, so m_local is set
// anew straight away. System folders come first, then the custom ones sorted by name. The labels
// start without a count; refresh() adds the one for the inbox.
void WpsOutlookWindow::rebuild_tree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {"Outlook Express"});
    m_local = new QTreeWidgetItem(root, {"本地文件夹"});
    for (const auto& [id, label] : system_labels()) {
        auto* item = new QTreeWidgetItem(m_local, {qt_text(label)});
        item->setData(0, kFolderRole, qt_text(id));
    }
    std::vector<std::string> custom = m_session->mail().custom_folders();
    std::sort(custom.begin(), custom.end());
    for (const std::string& name : custom) {
        auto* item = new QTreeWidgetItem(m_local, {qt_text(name)});
        // A custom folder has no separate id: its name serves as label and as key.
        item->setData(0, kFolderRole, qt_text(name));
    }
    m_tree->expandAll();
}

// Returns the label as displayed, so an inbox with three messages gives "收件箱(3)" after a refresh.
QString WpsOutlookWindow::folder_label(const std::string& folder) const
{
    for (int i = 0; m_local && i < m_local->childCount(); ++i) {
        if (std_text(m_local->child(i)->data(0, kFolderRole).toString()) == folder) {
            return m_local->child(i)->text(0);
        }
    }
    return {};
}

// Sorts the current folder and, when read mail is hidden, drops the read messages. A folder that
// the mailbox does not have gives an empty list.
Value WpsOutlookWindow::listed_messages() const
{
    if (m_session->mail().folder(m_folder) == nullptr) {
        return Value::list();
    }
    Value sorted = m_session->mail().sort_messages(m_folder, m_sort_key, m_reverse);
    Value listed = Value::list();
    for (const Value& message : sorted.items()) {
        if (!m_hide_read || !truthy(message.get("read"), false)) {
            listed.append(message);
        }
    }
    return listed;
}

// Redraws everything that depends on the mailbox or on the view state; call it after changing
// either. It does not rebuild the folder tree.
void WpsOutlookWindow::refresh()
{
    m_list->clear();
    const Value listed = listed_messages();
    for (const Value& message : listed.items()) {
        // In the sent folder the sender column shows the recipients instead.
        const std::string sender = m_folder == "sent" ? joined(message.get("to"), "; ") : text_of(message.get("from"));
        auto* row = new QTreeWidgetItem(m_list, {truthy(message.get("read"), false) ? "" : "√", qt_text(sender),
                                                 qt_text(text_of(message.get("subject"))),
                                                 qt_text(text_of(message.get("time")))});
        row->setData(0, Qt::UserRole, qt_text(text_of(message.get("id"))));
        // The test for an empty selection keeps a message without an id from being highlighted
        // when nothing is selected.
        row->setSelected(text_of(message.get("id")) == m_selected && !m_selected.empty());
    }
    // Read whichever folder is shown, because the tree label always reports the inbox; the mailbox
    // must therefore have one.
    const Value::Items& inbox = m_session->mail().folder("inbox")->items();
    std::size_t unread = 0;
    for (const Value& message : inbox) {
        unread += truthy(message.get("read"), false) ? 0 : 1;
    }
    if (m_local != nullptr && m_local->childCount() > 0) {
        // The label counts all inbox messages, read or not. With five messages of which two are
        // unread it says 收件箱(5), while the status line reports two unread.
        m_local->child(0)->setText(0, inbox.empty() ? QString("收件箱") : QString("收件箱(%1)").arg(inbox.size()));
    }
    // The first number counts the rows after filtering. The unread number is given for the inbox
    // alone; other folders report 0.
    set_status(std::to_string(listed.items().size()) + " 封邮件，" + std::to_string(m_folder == "inbox" ? unread : 0) +
               " 封未读");
    // Looks in the mailbox and not in the list. A message that the read filter has just hidden
    // thus stays selected and in the preview, while the id of one that is gone is dropped.
    if (selected_message() == nullptr) {
        m_selected.clear();
    }
    show_preview();
}

// Shows the selected message, or a placeholder text without one. Attachment names are appended to
// the displayed text only; the stored body is not changed.
void WpsOutlookWindow::show_preview()
{
    const Value* message = selected_message();
    if (message == nullptr) {
        m_preview_header->setText("");
        m_preview->setPlainText("未选择邮件。");
        return;
    }
    m_preview_header->setText(qt_text("发件人：" + text_of(message->get("from")) + "\n收件人：" +
                                      joined(message->get("to"), "; ") + "\n主题：" + text_of(message->get("subject"))));
    std::string text = text_of(message->get("body"));
    if (!items_of(message->get("attachments")).empty()) {
        text += "\n\n附件：" + joined(message->get("attachments"), "；");
    }
    m_preview->setPlainText(qt_text(text));
}

// Finds the message by id on each call, so the window never holds a pointer across changes to the
// mailbox.
Value* WpsOutlookWindow::selected_message()
{
    return m_selected.empty() ? nullptr : m_session->mail().find_message(m_selected);
}

// The old selection belongs to the previous folder and is dropped before the redraw.
void WpsOutlookWindow::choose_folder(const std::string& folder)
{
    m_folder = folder;
    m_selected.clear();
    refresh();
}

// Opening a message in the inbox marks it as read and persists that; in other folders the mark is
// left alone. If persisting fails, the error is shown and the window still refreshes with the
// message marked in memory.
void WpsOutlookWindow::select_message(const std::string& id)
{
    m_selected = id;
    if (m_folder == "inbox" && m_session->mail().find_message(id) != nullptr) {
        m_session->mail().mark_read(id);
        try {
            m_session->persist();
        } catch (const base::Error& error) {
            m_prompts.error(this, "Outlook Express", error.what());
        }
    }
    refresh();
}

// Reads the ids back from the rows, so the result follows the displayed order and the read filter.
std::vector<std::string> WpsOutlookWindow::listed_ids() const
{
    std::vector<std::string> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        ids.push_back(std_text(m_list->topLevelItem(i)->data(0, Qt::UserRole).toString()));
    }
    return ids;
}

QString WpsOutlookWindow::cell(int row, int column) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // A row outside the list yields an empty string.
    return item ? item->text(column) : QString();
}

QString WpsOutlookWindow::status_text() const
{
    return m_status->text();
}

QString WpsOutlookWindow::preview_text() const
{
    return m_preview->toPlainText();
}

void WpsOutlookWindow::set_status(const std::string& text)
{
    m_status->setText(qt_text(text));
}

void WpsOutlookWindow::text_window(const std::string& title, const std::string& text)
{
    (new ClassicTextWindow(this, title, text))->show();
}

// Guard for commands that need a message: warns under the given title and returns false when none
// is selected.
bool WpsOutlookWindow::require_selection(const std::string& title)
{
    if (selected_message() != nullptr) {
        return true;
    }
    m_prompts.warning(this, title, "请先选择一封邮件。");
    return false;
}

// Looks the command up in m_commands through run_window_command(). If that returns false, a text
// window naming the command opens instead.
void WpsOutlookWindow::execute_command(const std::string& command)
{
    if (!run_window_command(m_commands, command, m_prompts, this, "Outlook Express")) {
        text_window("Outlook Express",
                    "命令：" + command + "\n\n对应的本地经典组件已打开；不会连接真实邮件或新闻服务器。");
    }
}

} // namespace zedo::internet_tools
