#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "base/value.h"

class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace zedo::internet_tools {

class ClassicPrompts;
class WpsWebSession;

/// The fourteen contact fields of the form in display order: label and field name.
const std::vector<std::pair<std::string, std::string>>& FIELD_NAMES();

/// "属性": creates or edits a contact. Saving goes through the address book's `add_contact` (contacts are
/// identified by address) and persists the session.
class WpsContactDialog : public QWidget {
    Q_OBJECT
public:
    WpsContactDialog(QWidget* parent, std::shared_ptr<WpsWebSession> session, const base::Value& contact = {},
                     const std::string& email = {}, std::function<void(const std::string&)> on_saved = {},
                     ClassicPrompts* prompts = nullptr);
    QLineEdit* entry(const std::string& field) const;
    void save();

private:
    std::shared_ptr<WpsWebSession> m_session;
    std::function<void(const std::string&)> m_on_saved;
    ClassicPrompts& m_prompts;
    std::vector<std::pair<std::string, QLineEdit*>> m_entries;
};

/// "属性" of a new group: a name, members chosen from the address book or added on the spot.
class WpsGroupDialog : public QWidget {
    Q_OBJECT
public:
    WpsGroupDialog(QWidget* parent, std::shared_ptr<WpsWebSession> session, std::function<void()> on_saved = {},
                   ClassicPrompts* prompts = nullptr);
    QLineEdit* name_entry() const { return m_name; }
    QLineEdit* quick_name() const { return m_quick_name; }
    QLineEdit* quick_email() const { return m_quick_email; }
    QListWidget* member_list() const { return m_members_view; }
    const std::vector<std::string>& members() const { return m_members; }
    void choose_member();
    void quick_add();
    void new_contact();
    void remove_selected();
    void save();

private:
    void add_member(const std::string& id);
    void refresh();

    std::shared_ptr<WpsWebSession> m_session;
    std::function<void()> m_on_saved;
    ClassicPrompts& m_prompts;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_quick_name = nullptr;
    QLineEdit* m_quick_email = nullptr;
    QListWidget* m_members_view = nullptr;
    std::vector<std::string> m_members;
};

/// "通讯簿": contacts and groups of the question's address book, with search, editing, import and export.
class WpsAddressBookWindow : public QWidget {
    Q_OBJECT
public:
    WpsAddressBookWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ClassicPrompts* prompts = nullptr);

    /// Runs one command: new_contact, new_group, properties, delete, copy, select_all, find, print, send_mail,
    /// export, import, refresh, exit, help, about, or a view id (view_large, view_small, view_list, view_details).
    void execute_command(const std::string& command);
    void refresh();
    /// Redraws the list with the selected group and the current search text.
    void list_contacts();
    /// Selects a tree entry: empty for the root, else a group id.
    void select_group(const std::string& group_id);
    /// Selects the listed rows of these contact ids.
    void select_contacts(const std::vector<std::string>& ids);
    /// The contact ids of the rows listed, in order.
    std::vector<std::string> listed_ids() const;
    QTreeWidget* tree() const { return m_tree; }

private:
    void build();
    void build_menus();
    std::vector<std::string> selected_ids() const;
    std::string selected_group() const;
    void edit_selected();
    void delete_selected();
    void export_contacts();
    void import_contacts();
    void mail_selected();

    std::shared_ptr<WpsWebSession> m_session;
    ClassicPrompts& m_prompts;
    std::map<std::string, std::function<void()>> m_commands;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    std::string m_search_text;
};

} // namespace zedo::internet_tools
