/*
 * Shows the address book as a group tree beside a searchable contact list, and turns menu and
 * button clicks into command ids for execute_command. Tree items and list rows carry record ids in
 * Qt::UserRole, and the selection methods read those ids back instead of the visible text. The
 * list is rebuilt from the session's address book whenever the group or the submitted search text
 * changes. The widgets have to be built before anything is refreshed or selected.
 */
#include "internet_tools/ui/wps_address_book_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;
using E = MenuEntry;

namespace {


// Built on the first call and shared afterwards, so the returned reference stays valid. The second
// string of each item is the command id handed to execute_command, and several labels may share
// one, as the two send_mail entries do.
const std::vector<MenuDef>& address_book_menus()
{
    static const std::vector<MenuDef> menus = {
        {"文件(F)", {E::item("新建联系人(C)...", "new_contact"), E::item("新建组(G)...", "new_group"), E::line(),
                     E::item("导入(I)...", "import"), E::item("导出(E)...", "export"), E::item("打印(P)...", "print"),
                     E::line(), E::item("退出(X)", "exit")}},
        {"编辑(E)", {E::item("复制(C)", "copy"), E::item("删除(D)", "delete"), E::item("全选(A)", "select_all"),
                     E::item("查找用户(F)...", "find"), E::item("属性(R)", "properties")}},
        {"查看(V)", {E::item("大图标(G)", "view_large"), E::item("小图标(M)", "view_small"), E::item("列表(L)", "view_list"),
                     E::item("详细资料(D)", "view_details"), E::item("刷新(R)", "refresh")}},
        {"工具(T)", {E::item("发送邮件(S)", "send_mail"), E::item("操作(A)...", "send_mail")}},
        {"帮助(H)", {E::item("目录和索引(C)", "help"), E::item("关于通讯簿(A)", "about")}},
    };
    return menus;
}


} // namespace

// The window keeps a reference to the prompts, not a copy, so an object passed in must outlive it.
// build() has to run before refresh(), which uses m_tree and m_list without a null check.
WpsAddressBookWindow::WpsAddressBookWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session,
                                           ClassicPrompts* prompts)
    : QWidget(parent), m_session(std::move(session)), m_prompts(prompts ? *prompts : default_prompts())
{
    make_classic_window(this, "通讯簿");
    resize(760, 500);
    build();
    build_menus();
    refresh();
}

void WpsAddressBookWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    add_menu_bar(this, layout, address_book_menus(), [this](const std::string& command) { execute_command(command); });
    auto* tools = new QHBoxLayout;
    auto* create = new QToolButton(this);
    create->setText("新建");
    create->setPopupMode(QToolButton::InstantPopup);
    auto* create_menu = new QMenu(create);
    create_menu->addAction("新建联系人(C)", this, [this] { execute_command("new_contact"); });
    create_menu->addAction("新建组(G)", this, [this] { execute_command("new_group"); });
    create->setMenu(create_menu);
    tools->addWidget(create);
    for (const auto& [label, command] : std::vector<std::pair<std::string, std::string>>{
             {"属性", "properties"}, {"删除", "delete"}, {"查找", "find"}, {"打印", "print"}, {"操作", "send_mail"}}) {
        // The command is copied into the lambda because the temporary vector it comes from is gone
        // after the loop, long before a click.
        tools->addWidget(classic_button(this, label, [this, command = command] { execute_command(command); }, 8));
    }
    tools->addStretch(1);
    layout->addLayout(tools);
    auto* split = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(split);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(215);
    // itemClicked reports user clicks only, so code that changes the current item, such as
    // refresh() and select_group(), calls list_contacts() itself.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { list_contacts(); });
    auto* right = new QWidget(split);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->addWidget(new QLabel("键入姓名或从列表中获取：", right));
    m_search = new QLineEdit(right);
    // Typing alone does not filter. Enter stores the text in m_search_text, which then stays in
    // force when another group is chosen.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_search_text = std_text(m_search->text());
        list_contacts();
    });
    right_layout->addWidget(m_search);
    m_list = new QTreeWidget(right);
    m_list->setHeaderLabels({"姓名", "电子邮箱", "业务电话", "住宅电话"});
    m_list->setColumnWidth(0, 130);
    m_list->setColumnWidth(1, 210);
    m_list->setColumnWidth(2, 110);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right_layout->addWidget(m_list, 1);
    layout->addWidget(split, 1);
}

// Rebuilds the tree from the session and returns to the root, dropping any group choice but
// keeping the search text.
void WpsAddressBookWindow::refresh()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {"主标识联系人"});
    for (const Value& group : m_session->address_book().groups().items()) {
        auto* item = new QTreeWidgetItem(root, {qt_text(text_of(group.get("name")))});
        // Only group items receive an id. The root has none, which selected_group() reads as an
        // empty string meaning all contacts.
        item->setData(0, Qt::UserRole, qt_text(text_of(group.get("id"))));
    }
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    list_contacts();
}

std::string WpsAddressBookWindow::selected_group() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? std_text(item->data(0, Qt::UserRole).toString()) : std::string();
}

void WpsAddressBookWindow::select_group(const std::string& group_id)
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // The root is made current first, so an id that matches no group falls back to the full list.
    // The tree must already have been filled by refresh(), since the root is used unchecked.
    m_tree->setCurrentItem(root);
    for (int i = 0; i < root->childCount(); ++i) {
        if (std_text(root->child(i)->data(0, Qt::UserRole).toString()) == group_id) {
            m_tree->setCurrentItem(root->child(i));
        }
    }
    list_contacts();
}

// A contact is listed when it belongs to the selected group, if there is one, and its name or
// address contains the search text.
void WpsAddressBookWindow::list_contacts()
{
    m_list->clear();
    AddressBookState& book = m_session->address_book();
    const std::string group_id = selected_group();
    std::vector<std::string> members;
    for (const Value& group : book.groups().items()) {
        if (!group_id.empty() && text_of(group.get("id")) == group_id) {
            for (const Value& member : items_of(group.get("members"))) {
                members.push_back(text_of(&member));
            }
        }
    }
    // Blank search text strips to an empty needle, which is found in every string, so nothing is
    // filtered out by it.
    const std::string needle = base::to_lower(base::strip(m_search_text));
    for (const Value& contact : book.contacts().items()) {
        const std::string id = text_of(contact.get("id"));
        const std::string haystack = base::to_lower(text_of(contact.get("name")) + text_of(contact.get("email")));
        if ((!group_id.empty() && std::find(members.begin(), members.end(), id) == members.end()) ||
            haystack.find(needle) == std::string::npos) {
            continue;
        }
        auto* row = new QTreeWidgetItem(m_list, {qt_text(text_of(contact.get("name"))), qt_text(text_of(contact.get("email"))),
                                                 qt_text(text_of(contact.get("business_phone"))),
                                                 qt_text(text_of(contact.get("home_phone")))});
        // The hidden id ties the row to its contact; listed_ids(), selected_ids() and
        // select_contacts() all depend on it.
        row->setData(0, Qt::UserRole, qt_text(id));
    }
}

std::vector<std::string> WpsAddressBookWindow::listed_ids() const
{
    std::vector<std::string> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        ids.push_back(std_text(m_list->topLevelItem(i)->data(0, Qt::UserRole).toString()));
    }
    return ids;
}

// Walks the rows from top to bottom, so the ids come back in display order and not in the order
// they were clicked.
std::vector<std::string> WpsAddressBookWindow::selected_ids() const
{
    std::vector<std::string> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected()) {
            ids.push_back(std_text(m_list->topLevelItem(i)->data(0, Qt::UserRole).toString()));
        }
    }
    return ids;
}

void WpsAddressBookWindow::select_contacts(const std::vector<std::string>& ids)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        const std::string id = std_text(row->data(0, Qt::UserRole).toString());
        // Sets the state of each row both ways, so rows outside `ids` are deselected and an empty
        // list clears the selection. Ids that the current filter hides are ignored.
        row->setSelected(std::find(ids.begin(), ids.end(), id) != ids.end());
    }
}

} // namespace zedo::internet_tools
