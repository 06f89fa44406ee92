/*
 * Presents the pages of the session's browser model in a window with menu, toolbar, address line
 * and page area. Pages are records whose title, body, image and links are drawn as Qt labels;
 * nothing here loads them from a network. An address, a link or a command changes the model first,
 * then show_page() redraws from the model's current page and persist() stores the session. The
 * widgets hold no page state of their own, so a change to the model becomes visible only through
 * show_page(). Mail, address book and compose windows are opened through replaceable functions
 * that share the same session.
 */
#include "internet_tools/ui/wps_web_browser_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/errors.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

constexpr const char* kTitle = "Internet Explorer";

// Gets the extension from the same function that later builds the file name, so that the filter of
// the save dialog and the saved name agree for each kind.
std::string extension_of(const std::string& kind)
{
    return normalize_save_name("", kind);
}

} // namespace

// A null prompts pointer selects the default prompts. The caller may replace some openers and
// leave the others empty; these are filled in before the commands are registered.
WpsWebBrowserWindow::WpsWebBrowserWindow(QWidget* parent, std::shared_ptr<WpsWebSession> session,
                                         ClassicPrompts* prompts, ToolWindowOpeners openers)
    : QWidget(parent), m_session(std::move(session)), m_prompts(prompts ? *prompts : default_prompts()),
      m_openers(std::move(openers)), m_controller(*m_session)
{
    use_default_openers();
    make_classic_window(this, kTitle);
    resize(1020, 700);
    setMinimumSize(760, 520);
    build();
    register_commands();
    // Goes home only if the session has no page yet, so opening the window again on the same
    // session keeps the page that was shown.
    if (m_session->browser().current_page().is_null()) {
        try {
            m_session->browser().home();
            m_session->persist();
        } catch (const base::ValueError&) {
            // A home address that is not a local page leaves the window empty until the student navigates.
        }
    }
    show_page();
}

// Fills only the openers that are empty, so functions handed in by the caller stay in force.
void WpsWebBrowserWindow::use_default_openers()
{
    // The lambdas capture the address of the prompts object and not this window, so they do not
    // depend on the window's lifetime. The prompts object has to outlive every window opened with
    // it.
    ClassicPrompts* prompts = &m_prompts;
    if (!m_openers.open_mail) {
        m_openers.open_mail = [prompts](QWidget* parent, std::shared_ptr<WpsWebSession> session) {
            (new WpsOutlookWindow(parent, std::move(session), prompts))->show();
        };
    }
    if (!m_openers.open_address_book) {
        m_openers.open_address_book = [prompts](QWidget* parent, std::shared_ptr<WpsWebSession> session) {
            (new WpsAddressBookWindow(parent, std::move(session), prompts))->show();
        };
    }
    if (!m_openers.open_compose) {
        m_openers.open_compose = [prompts](QWidget* parent, std::shared_ptr<WpsWebSession> session,
                                           const ComposeRequest& request) {
            ComposeOptions options;
            options.prompts = prompts;
            // Gives the compose window its own way to the address book, since without this
            // function it would open nothing.
            options.open_address_book = [prompts](QWidget* owner, std::shared_ptr<WpsWebSession> shared) {
                (new WpsAddressBookWindow(owner, std::move(shared), prompts))->show();
            };
            auto* compose = new WpsComposeWindow(parent, std::move(session), options);
            // The request's fields are filled in before the window is shown.
            compose->set_subject(request.subject);
            compose->set_to(request.to);
            compose->set_body(request.body);
            compose->show();
        };
    }
}

// Stacks menu, toolbar, address line, content and status line from top to bottom. Only the content
// has a stretch factor, so it takes the extra height.
void WpsWebBrowserWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    add_menu_bar(this, layout, IE_MENU_SCHEMA(), [this](const std::string& command) { execute_command(command); });
    build_tool_bar(layout);
    build_address_bar(layout);
    m_content = new QSplitter(Qt::Horizontal, this);
    m_content->setStyleSheet(QString("QSplitter::handle { background: %1; }").arg(CLASSIC_SEPARATOR));
    m_sidebar = new QWidget(m_content);
    m_sidebar->setMinimumWidth(180);
    // The sidebar starts hidden and takes no room until it is shown.
    m_sidebar->hide();
    m_page_area = new QScrollArea(m_content);
    m_page_area->setWidgetResizable(true);
    m_page_area->setStyleSheet("QScrollArea { background: white; }");
    m_content->addWidget(m_sidebar);
    m_content->addWidget(m_page_area);
    // The two widths add up to the starting window width of 1020; the splitter treats them as
    // proportions when the space differs.
    m_content->setSizes({220, 800});
    layout->addWidget(m_content, 1);
    m_status_bar = new QFrame(this);
    auto* status_layout = new QHBoxLayout(m_status_bar);
    status_layout->setContentsMargins(4, 2, 4, 2);
    m_status = new QLabel("完成", m_status_bar);
    m_status->setFont(classic_font(9));
    status_layout->addWidget(m_status, 1);
    layout->addWidget(m_status_bar);
}

void WpsWebBrowserWindow::build_tool_bar(QVBoxLayout* layout)
{
    m_tool_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_tool_bar);
    row->setContentsMargins(4, 2, 4, 2);
    add_toolbar_buttons(row, m_tool_bar, IE_TOOLBAR_ACTIONS(), [this](const std::string& command) { execute_command(command); }, 6);
    layout->addWidget(m_tool_bar);
}

// The button and the return key both pass the typed text to navigate_to(), so checks on the
// address belong there.
void WpsWebBrowserWindow::build_address_bar(QVBoxLayout* layout)
{
    m_address_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_address_bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel("地址(D)", m_address_bar);
    label->setFont(classic_font(9));
    m_address = new QLineEdit(m_address_bar);
    label->setBuddy(m_address);
    row->addWidget(label);
    row->addWidget(m_address, 1);
    row->addWidget(classic_button(m_address_bar, "转到", [this] { navigate_to(std_text(m_address->text())); }, 6));
    connect(m_address, &QLineEdit::returnPressed, this, [this] { navigate_to(std_text(m_address->text())); });
    layout->addWidget(m_address_bar);
}

QString WpsWebBrowserWindow::status_text() const
{
    return m_status->text();
}

QString WpsWebBrowserWindow::address_text() const
{
    return m_address->text();
}

void WpsWebBrowserWindow::set_status(const std::string& text)
{
    m_status->setText(qt_text(text));
}

// Returns the title of the current page, or the fallback if the title is empty, so that a
// suggested file name is not blank.
std::string WpsWebBrowserWindow::page_title(const std::string& fallback) const
{
    const std::string title = text_of(m_session->browser().current_page().get("title"));
    return title.empty() ? fallback : title;
}

// Draws the model's current page into a fresh widget and swaps it into the page area. It changes
// nothing in the model, so it can be called again at any time to redraw.
void WpsWebBrowserWindow::show_page()
{
    auto* view = new QWidget;
    view->setStyleSheet("background: white;");
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 18, 24, 18);
    // These pointers refer to labels of the previous view, which the scroll area deletes when
    // setWidget() installs the new one. The list is emptied here and refilled below to match the
    // new view.
    m_page_links.clear();
    const Value page = m_session->browser().current_page();
    if (page.is_null()) {
        // Without a page the address line offers the home address, the page area stays blank and
        // the status text is left as it was.
        m_address->setText(qt_text(m_session->browser().home_url()));
    } else {
        m_address->setText(qt_text(m_session->browser().current_url()));
        auto* title = new QLabel(qt_text(text_of(page.get("title"))), view);
        title->setFont(classic_font(22, true));
        title->setStyleSheet(QString("color: %1;").arg(CLASSIC_BLUE));
        auto* body = new QLabel(qt_text(text_of(page.get("body"))), view);
        body->setFont(classic_font(12));
        body->setWordWrap(true);
        body->setMaximumWidth(850);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(title);
        layout->addWidget(body);
        if (const Value* image = page.get("image")) {
            // The image is represented by a framed label of fixed size carrying the image's label,
            // or "图片" if the record has none.
            auto* frame = new QLabel(qt_text(image->get("label") ? text_of(image->get("label")) : "图片"), view);
            frame->setFrameShape(QFrame::Panel);
            frame->setFrameShadow(QFrame::Sunken);
            frame->setFixedSize(300, 180);
            frame->setAlignment(Qt::AlignCenter);
            frame->setFont(classic_font(15, true));
            frame->setStyleSheet("background: #dbe8f6; color: #404040;");
            layout->addWidget(frame);
            // The save button exists only on pages with an image, but the menu could ask for the
            // same, so save_current() checks for the image itself.
            layout->addWidget(classic_button(view, "图片另存为...", [this] { save_current("image"); }), 0, Qt::AlignLeft);
        }
        for (const Value& link : items_of(page.get("links"))) {
            const QString url = qt_text(text_of(link.get("url")));
            // Address and text go into HTML and must be escaped: an address with "x=1&y=2" is
            // written as "x=1&amp;y=2", and a "<" in the text stays visible instead of starting a
            // tag. Qt decodes the address again before it passes it to linkActivated.
            auto* label = new QLabel(QString("<a href=\"%1\" style=\"color:#0000cc;\">%2</a>")
                                         .arg(url.toHtmlEscaped(), qt_text(text_of(link.get("text"))).toHtmlEscaped()),
                                     view);
            label->setFont(classic_font(12));
            connect(label, &QLabel::linkActivated, this, [this](const QString& href) { navigate_to(std_text(href)); });
            m_page_links.push_back(label);
            layout->addWidget(label);
        }
        set_status("完成");
    }
    // Takes up the remaining height, so short pages stay at the top.
    layout->addStretch(1);
    m_page_area->setWidget(view);
}

// Sends the address to the model and redraws. If the model rejects it with a ValueError, the user
// gets an error and a status text, and the method returns before show_page(), leaving the old page
// and the typed address in place.
void WpsWebBrowserWindow::navigate_to(const std::string& address)
{
    try {
        m_session->browser().navigate(Value(address));
    } catch (const base::ValueError&) {
        m_prompts.error(this, kTitle, "无法显示该网页。");
        set_status("找不到服务器或 DNS 错误");
        return;
    }
    show_page();
    // Persisting comes after the redraw and has its own handler: a failure is reported, but the
    // new page is already shown and remains current in the session.
    try {
        m_session->persist();
    } catch (const base::Error& error) {
        m_prompts.error(this, kTitle, error.what());
    }
}

// Runs a change to the browser model, stores the session and redraws, in that order. No exception
// is caught here: if the step or the storing throws, the redraw is skipped and the caller has to
// deal with it.
void WpsWebBrowserWindow::show_model_result(const std::function<void()>& step)
{
    step();
    m_session->persist();
    show_page();
}

// Goes to the home page through the model.
void WpsWebBrowserWindow::go_home()
{
    try {
        m_session->browser().home();
    } catch (const base::ValueError&) {
        // When home() refuses its address, the same address goes through navigate_to(), whose
        // error prompt and status text tell the user if it is refused again.
        navigate_to(m_session->browser().home_url());
        return;
    }
    m_session->persist();
    show_page();
}

// Saves the current page, or its image for the kind "image", into the candidate folder. Both
// checks come before the file dialog, so the user is not asked for a name when there is nothing to
// save.
void WpsWebBrowserWindow::save_current(const std::string& save_kind)
{
    const Value page = m_session->browser().current_page();
    if (page.is_null()) {
        m_prompts.warning(this, kTitle, "当前没有可保存的网页。");
        return;
    }
    if (save_kind == "image" && page.get("image") == nullptr) {
        m_prompts.warning(this, kTitle, "当前网页没有可保存的图片。");
        return;
    }
    const std::string extension = extension_of(save_kind);
    // Suggests the page title as the name, or "page" for a page without one, in the form that the
    // save kind requires.
    const std::string suggested = normalize_save_name(page_title("page"), save_kind);
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, suggested, extension,
                                            {{"文件", {"*" + extension}}, {"所有文件", {"*"}}});
    // A cancelled dialog ends the command without a message.
    if (!chosen) {
        return;
    }
    try {
        // The dialog starts in the candidate folder but may return a path elsewhere. Such a path
        // throws here, before anything is saved, and the handler below explains that the file has
        // to be in that folder.
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        // The chosen name is normalized again because the user may have typed another extension.
        // The status line reports this final name, which can differ from the typed one.
        const std::string name = normalize_save_name(relative, save_kind);
        m_session->save_browser_file(name, save_kind, text_of(page.get("key")));
        set_status("已保存：" + name);
    } catch (const base::Error& error) {
        m_prompts.error(this, kTitle, std::string("文件必须保存到当前题考生文件夹。\n\n") + error.what());
    }
}

void WpsWebBrowserWindow::show_text(const std::string& title, const std::string& text, bool editable)
{
    (new ClassicTextWindow(this, title, text, editable))->show();
}

// Runs a registered command by name; when run_window_command() returns false, show_generic()
// answers instead, so the menu entry still has a visible effect.
void WpsWebBrowserWindow::execute_command(const std::string& command)
{
    if (!run_window_command(m_commands, command, m_prompts, this, kTitle)) {
        show_generic(command);
    }
}

// Fallback that shows the command's name in a text window and leaves browser model and session
// untouched.
void WpsWebBrowserWindow::show_generic(const std::string& command)
{
    show_text(kTitle, "命令：" + command + "\n\n该功能的本地经典组件已打开；不会连接公网或修改 Windows 系统设置。");
}

} // namespace zedo::internet_tools
