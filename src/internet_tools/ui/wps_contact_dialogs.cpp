/*
 * Two property windows fill the address book that the shared session holds: one collects the
 * fields of a contact, the other builds a group out of contacts. The group window keeps only
 * contact ids and looks the contacts up whenever it redraws its list. It can open the contact
 * window, which hands the id of the stored contact back through a callback. Confirming either
 * window checks the required text, changes the address book, persists the session, runs the
 * callback if there is one, and closes.
 */
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;

namespace {

// Gives one line for a contact: the name Ann with the email E becomes "Ann <E>". The member list
// and the numbered choice in choose_member() share this form.
std::string contact_line(const Value& contact)
{
    return text_of(contact.get("name")) + " <" + text_of(contact.get("email")) + ">";
}

} // namespace

// Pairs each form label with the key under which the contact stores that field. The order here is
// the order of the rows. The keys "name" and "email" must stay in the table, because save()
// fetches their line edits by key and uses them at once.
const std::vector<std::pair<std::string, std::string>>& FIELD_NAMES()
{
    static const std::vector<std::pair<std::string, std::string>> fields = {
        {"姓名：", "name"},           {"昵称：", "nickname"}, {"电子邮箱：", "email"},    {"住宅电话：", "home_phone"},
        {"移动电话：", "mobile"},      {"业务电话：", "business_phone"}, {"传真：", "fax"}, {"邮编：", "postcode"},
        {"地址：", "address"},        {"公司：", "company"},  {"部门：", "department"},   {"职务：", "job_title"},
        {"网页：", "website"},        {"备注：", "notes"},
    };
    return fields;
}

// A contact that is a map fills the form with its values. With other values, such as the null
// Value passed by the group dialog, the form starts blank except for the given email.
WpsContactDialog::WpsContactDialog(QWidget* parent, std::shared_ptr<WpsWebSession> session, const Value& contact,
                                   const std::string& email, std::function<void(const std::string&)> on_saved,
                                   ClassicPrompts* prompts)
    : QWidget(parent), m_session(std::move(session)), m_on_saved(std::move(on_saved)),
      m_prompts(prompts ? *prompts : default_prompts())
{
    make_classic_window(this, "属性");
    setFixedSize(470, 650);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("在此输入该联系人的姓名和电子邮件信息。", this));
    auto* form = new QFormLayout;
    for (const auto& [label, field] : FIELD_NAMES()) {
        std::string preset = contact.is_map() ? text_of(contact.get(field)) : std::string();
        // The separate email argument counts only without a contact; otherwise the contact's own
        // address has already been read.
        if (!contact.is_map() && field == "email") {
            preset = email;
        }
        auto* entry = new QLineEdit(qt_text(preset), this);
        form->addRow(qt_text(label), entry);
        // Remembers each line edit under its key, so that entry() can find it and save() can go
        // through the fields without naming them.
        m_entries.emplace_back(field, entry);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(classic_button(this, "确定", [this] { save(); }));
    buttons->addWidget(classic_button(this, "关闭", [this] { close(); }));
    layout->addLayout(buttons);
}

QLineEdit* WpsContactDialog::entry(const std::string& field) const
{
    return named_entry(m_entries, field);
}

// Requires a name and an email that are not just white space. On a warning the dialog stays open
// with the typed text intact.
void WpsContactDialog::save()
{
    const std::string name = base::strip(std_text(entry("name")->text()));
    const std::string email = base::strip(std_text(entry("email")->text()));
    if (name.empty() || email.empty()) {
        m_prompts.warning(this, "属性", "姓名和电子邮箱不能为空。");
        return;
    }
    // Collects the fields as typed, name and email included; the stripped copies of those two go
    // to add_contact() as separate arguments.
    Map details;
    for (const auto& [field, line] : m_entries) {
        details.set(Value(field), Value(std_text(line->text())));
    }
    const std::string id = m_session->address_book().add_contact(name, email, details);
    m_session->persist();
    // The callback comes after add_contact() because its receiver may look the id up at once, as
    // the group dialog does when it redraws its members.
    if (m_on_saved) {
        m_on_saved(id);
    }
    close();
}

// The group itself is not created until save(); until then the chosen ids wait in m_members and
// the list widget only mirrors them.
WpsGroupDialog::WpsGroupDialog(QWidget* parent, std::shared_ptr<WpsWebSession> session, std::function<void()> on_saved,
                               ClassicPrompts* prompts)
    : QWidget(parent), m_session(std::move(session)), m_on_saved(std::move(on_saved)),
      m_prompts(prompts ? *prompts : default_prompts())
{
    make_classic_window(this, "属性");
    resize(500, 500);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("为您的组键入一个名称，然后添加成员。添加完组后，您可以随时添加或删除项目。", this);
    intro->setWordWrap(true);
    intro->setMaximumWidth(450);
    layout->addWidget(intro);
    m_name = new QLineEdit(this);
    auto* name_row = new QFormLayout;
    name_row->addRow("组名(G)：", m_name);
    layout->addLayout(name_row);
    m_members_view = new QListWidget(this);
    auto* members = new QHBoxLayout;
    members->addWidget(m_members_view, 1);
    auto* member_buttons = new QVBoxLayout;
    member_buttons->addWidget(classic_button(this, "选择成员", [this] { choose_member(); }, 11));
    member_buttons->addWidget(classic_button(this, "新建联系人", [this] { new_contact(); }, 11));
    member_buttons->addWidget(classic_button(this, "删除", [this] { remove_selected(); }, 11));
    member_buttons->addStretch(1);
    members->addLayout(member_buttons);
    layout->addLayout(members, 1);
    m_quick_name = new QLineEdit(this);
    m_quick_email = new QLineEdit(this);
    auto* quick = new QHBoxLayout;
    quick->addWidget(new QLabel("姓名(E)：", this));
    quick->addWidget(m_quick_name);
    quick->addWidget(new QLabel("电子邮件(M)：", this));
    quick->addWidget(m_quick_email);
    quick->addWidget(classic_button(this, "添加", [this] { quick_add(); }, 9));
    layout->addLayout(quick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(classic_button(this, "确定", [this] { save(); }));
    buttons->addWidget(classic_button(this, "取消", [this] { close(); }));
    layout->addLayout(buttons);
}

// Rebuilds the list from m_members. An id without a contact in the address book gets no row but
// stays in m_members, so row numbers and member indexes can differ.
void WpsGroupDialog::refresh()
{
    m_members_view->clear();
    for (const std::string& id : m_members) {
        if (const Value* contact = m_session->address_book().contact_by_id(id)) {
            auto* item = new QListWidgetItem(qt_text(contact_line(*contact)), m_members_view);
            // The id travels with the row, so remove_selected() needs neither the row number nor
            // the displayed text, which two contacts could share.
            item->setData(Qt::UserRole, qt_text(id));
        }
    }
}

// Adds an id once and keeps the order of adding. The list is redrawn even for a known id.
void WpsGroupDialog::add_member(const std::string& id)
{
    if (std::find(m_members.begin(), m_members.end(), id) == m_members.end()) {
        m_members.push_back(id);
    }
    refresh();
}

// Offers the contacts that are not yet members as a numbered list and asks for a number.
void WpsGroupDialog::choose_member()
{
    std::vector<Value> candidates;
    for (const Value& contact : m_session->address_book().contacts().items()) {
        if (std::find(m_members.begin(), m_members.end(), text_of(contact.get("id"))) == m_members.end()) {
            candidates.push_back(contact);
        }
    }
    if (candidates.empty()) {
        m_prompts.information(this, "选择成员", "通讯簿中没有可添加的联系人。");
        return;
    }
    std::string listing;
    // Numbers start at 1 and count candidates, not contacts. With contacts A, B, C and B already a
    // member, the list reads 1: A, 2: C, and the answer 2 picks candidates[1], which is C.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        listing += std::to_string(i + 1) + ": " + contact_line(candidates[i]) + "\n";
    }
    const auto chosen = m_prompts.ask_integer(this, "选择成员", listing + "\n请输入序号：", 1, 1,
                                              static_cast<int>(candidates.size()));
    // Checks the range again before indexing, although the prompt was given the same limits. No
    // answer leaves the members unchanged.
    if (chosen && *chosen >= 1 && *chosen <= static_cast<int>(candidates.size())) {
        add_member(text_of(candidates[static_cast<std::size_t>(*chosen - 1)].get("id")));
    }
}

// Creates a contact from the two short fields and makes it a member through the id that
// add_contact() returns.
void WpsGroupDialog::quick_add()
{
    const std::string name = base::strip(std_text(m_quick_name->text()));
    const std::string email = base::strip(std_text(m_quick_email->text()));
    if (name.empty() || email.empty()) {
        m_prompts.warning(this, "属性", "姓名和电子邮件不能为空。");
        return;
    }
    add_member(m_session->address_book().add_contact(name, email));
}

// Opens a blank contact dialog as a child of this one and with the same prompts. Its callback adds
// the new contact to the members once it is saved.
void WpsGroupDialog::new_contact()
{
    (new WpsContactDialog(this, m_session, Value(), "", [this](const std::string& id) { add_member(id); }, &m_prompts))
        ->show();
}

// Takes the contact out of the group being built; the address book keeps it. Without a current row
// nothing happens.
void WpsGroupDialog::remove_selected()
{
    if (QListWidgetItem* item = m_members_view->currentItem()) {
        const std::string id = std_text(item->data(Qt::UserRole).toString());
        std::erase(m_members, id);
        refresh();
    }
}

// The group is added before its members, since add_group_member() refers to it by name. The same
// stripped name must be used in both calls.
void WpsGroupDialog::save()
{
    const std::string name = base::strip(std_text(m_name->text()));
    if (name.empty()) {
        m_prompts.warning(this, "属性", "组名不能为空。");
        return;
    }
    AddressBookState& book = m_session->address_book();
    book.add_group(name);
    for (const std::string& id : m_members) {
        // Skips ids whose contact is no longer in the address book.
        if (book.contact_by_id(id) != nullptr) {
            book.add_group_member(name, id);
        }
    }
    m_session->persist();
    if (m_on_saved) {
        m_on_saved();
    }
    close();
}

} // namespace zedo::internet_tools
