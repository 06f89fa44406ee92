#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "internet_tools/browser_commands.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace zedo::internet_tools {

class ClassicPrompts;
class WpsWebSession;

/// What a compose window opened by another tool starts with.
struct ComposeRequest {
    std::string subject;
    std::string to;
    std::string body;
};

/// How the browser opens the mail client, the compose window and the address book on its session. A missing
/// opener opens this module's own window.
struct ToolWindowOpeners {
    std::function<void(QWidget*, std::shared_ptr<WpsWebSession>)> open_mail;
    std::function<void(QWidget*, std::shared_ptr<WpsWebSession>, const ComposeRequest&)> open_compose;
    std::function<void(QWidget*, std::shared_ptr<WpsWebSession>)> open_address_book;
};

/// The simulated classic browser ("Internet Explorer" 6.0) on the session of one internet question: menus,
/// tool bar, address bar, side bar, page view and status bar. Every change goes to the session's browser model
/// and is persisted at once; saved pages go into the candidate folder through the session.
class WpsWebBrowserWindow : public QWidget {
    Q_OBJECT
public:
    /// Opens on the session's current page, going home first when there is none. `prompts` answers the
    /// window's questions (the Qt dialogs when null).
    WpsWebBrowserWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session, ClassicPrompts* prompts = nullptr,
                        ToolWindowOpeners openers = {});

    /// Runs one menu or tool-bar command.
    void execute_command(const std::string& command);
    /// Navigates to a typed or clicked address; a refused or unknown address shows the error box.
    void navigate_to(const std::string& address);
    /// Saves the current page as "html", "text", "docx" or "image" through a save dialog.
    void save_current(const std::string& save_kind);

    QString status_text() const;
    QString address_text() const;
    /// The kind of the side bar shown ("search", "favorites", "history", "media"), empty when hidden.
    const std::string& sidebar_kind() const { return m_sidebar_kind; }
    /// The clickable lines of the side bar and the links of the page, for tests and keyboard users.
    const std::vector<QPushButton*>& sidebar_lines() const { return m_sidebar_lines; }
    const std::vector<QLabel*>& page_links() const { return m_page_links; }
    QWidget* tool_bar() const { return m_tool_bar; }
    QWidget* address_bar() const { return m_address_bar; }
    QWidget* status_bar() const { return m_status_bar; }
    QLineEdit* sidebar_search_entry() const { return m_search_entry; }

private:
    void use_default_openers();
    void build();
    void build_tool_bar(QVBoxLayout* layout);
    void build_address_bar(QVBoxLayout* layout);
    void register_commands();
    void register_view_commands();
    void register_tool_commands();
    void register_mail_commands();
    void show_page();
    void show_model_result(const std::function<void()>& step);
    void go_home();
    void set_status(const std::string& text);
    void show_text(const std::string& title, const std::string& text, bool editable = false);
    void show_generic(const std::string& command);
    void show_sidebar(const std::string& kind);
    void fill_sidebar(const std::string& kind);
    void add_sidebar_line(QWidget* parent, const std::string& text, const std::string& url);
    void toggle_bar(const std::string& view_name, QWidget* bar);
    void open_compose(const ComposeRequest& request);
    void organize_favorites();
    void import_export();
    void desktop_shortcut();
    void add_favorite();
    std::string page_title(const std::string& fallback) const;

    std::shared_ptr<WpsWebSession> m_session;
    ClassicPrompts& m_prompts;
    ToolWindowOpeners m_openers;
    BrowserCommandController m_controller;
    std::map<std::string, std::function<void()>> m_commands;
    QWidget* m_tool_bar = nullptr;
    QWidget* m_address_bar = nullptr;
    QLineEdit* m_address = nullptr;
    QSplitter* m_content = nullptr;
    QWidget* m_sidebar = nullptr;
    QLineEdit* m_search_entry = nullptr;
    QScrollArea* m_page_area = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_status_bar = nullptr;
    std::string m_sidebar_kind;
    std::vector<QPushButton*> m_sidebar_lines;
    std::vector<QLabel*> m_page_links;
};

} // namespace zedo::internet_tools
