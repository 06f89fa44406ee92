#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "base/value.h"
#include "internet_tools/outlook_commands.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zedo::internet_tools {

class ClassicPrompts;
class WpsWebSession;
class WpsComposeWindow;

/// The simulated classic mail client ("Outlook Express" 6) on the session of one internet question: folder
/// tree, message list, preview and status bar. All mail lives in the session's mailbox; every change is
/// persisted at once and no server is ever contacted.
class WpsOutlookWindow : public QWidget {
    Q_OBJECT
public:
    WpsOutlookWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ClassicPrompts* prompts = nullptr);

    void execute_command(const std::string& command);
    /// The live selected message, or null.
    base::Value* selected_message();
    /// Makes a system folder id or custom folder name current (clearing the selection) and refreshes.
    void choose_folder(const std::string& folder);
    /// Selects a listed message (marking it read in the inbox) and shows it.
    void select_message(const std::string& id);
    void refresh();

    const std::string& current_folder() const { return m_folder; }
    /// The ids of the listed rows in order, and the text of one cell.
    std::vector<std::string> listed_ids() const;
    QString cell(int row, int column) const;
    QString status_text() const;
    QString preview_text() const;
    /// The label of the tree entry of a folder (system id or custom name), empty when absent.
    QString folder_label(const std::string& folder) const;

private:
    void build();
    void register_commands();
    void register_message_commands();
    void register_folder_commands();
    void register_view_commands();
    void register_file_commands();
    void rebuild_tree();
    base::Value listed_messages() const;
    void show_preview();
    void set_status(const std::string& text);
    bool require_selection(const std::string& title);
    WpsComposeWindow* open_compose(const base::Value& reply_to = {}, const base::Value& forward = {},
                                   bool reply_all = false);
    void open_address_book();
    std::string folder_choices() const;
    void move_or_copy(bool move);
    void receive_mail();
    void new_folder();
    void rename_folder();
    void delete_folder();
    void sort_by();
    void step_selection(int delta);
    void find_message();
    void save_attachment();
    void open_file();
    void save_message_as();
    void save_stationery();
    void export_mailbox();
    void import_mailbox();
    void show_accounts();
    void show_rules();
    void text_window(const std::string& title, const std::string& text);

    std::shared_ptr<WpsWebSession> m_session;
    ClassicPrompts& m_prompts;
    OutlookCommandController m_controller;
    std::map<std::string, std::function<void()>> m_commands;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_local = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_preview_header = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QLabel* m_status = nullptr;
    std::string m_selected;
    std::string m_folder = "inbox";
    std::string m_sort_key = "time";
    bool m_reverse = false;
    bool m_hide_read = false;
    bool m_offline = false;
};

} // namespace zedo::internet_tools
