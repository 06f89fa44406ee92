// The side bar of the simulated browser and its favorites, shortcut and import/export dialogs.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

// A kind other than the three tested gets the media title, matching the last branch of
// fill_sidebar.
std::string sidebar_title(const std::string& kind)
{
    if (kind == "search") {
        return "搜索";
    }
    if (kind == "favorites") {
        return "收藏夹";
    }
    return kind == "history" ? "历史记录" : "媒体";
}

// Prepares a widget for a new layout. The old layout has to go first, because Qt refuses a second
// one on a widget that still has a layout. Deleting a layout does not delete the widgets it
// arranged, since they belong to the parent widget.
void clear_layout(QWidget* widget)
{
    delete widget->layout();
    for (QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            delete child;
        }
    }
}

} // namespace

// Works as a toggle: "history" twice opens and then closes the bar, while "history" followed by
// "search" refills it. Closing only hides the content, so the × button can call this from its own
// click handler and still exist afterwards.
void WpsWebBrowserWindow::show_sidebar(const std::string& kind)
{
    if (m_sidebar_kind == kind) {
        m_sidebar_kind.clear();
        m_sidebar->hide();
        return;
    }
    m_sidebar_kind = kind;
    fill_sidebar(kind);
    m_sidebar->show();
}

// The parent must already have a layout, because the button is added to it. The parent also owns
// the button; m_sidebar_lines only refers to it. The URL is copied into the click handler, which
// outlives the caller's text.
void WpsWebBrowserWindow::add_sidebar_line(QWidget* parent, const std::string& text, const std::string& url)
{
    auto* line = new QPushButton(qt_text(text), parent);
    line->setFlat(true);
    line->setStyleSheet("text-align: left; color: #0000cc;");
    line->setFont(classic_font(9));
    connect(line, &QPushButton::clicked, this, [this, url] { navigate_to(url); });
    parent->layout()->addWidget(line);
    m_sidebar_lines.push_back(line);
}

void WpsWebBrowserWindow::fill_sidebar(const std::string& kind)
{
    clear_layout(m_sidebar);
    // These members point at widgets of the previous content, so they are reset together with it.
    // m_search_entry stays null for every kind but "search".
    m_sidebar_lines.clear();
    m_search_entry = nullptr;
    auto* layout = new QVBoxLayout(m_sidebar);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(qt_text(sidebar_title(kind)), m_sidebar), 1);
    // Passing the kind now shown takes the closing branch of show_sidebar.
    header->addWidget(classic_button(m_sidebar, "×", [this] { show_sidebar(m_sidebar_kind); }, 2));
    layout->addLayout(header);
    const BrowserState& browser = m_session->browser();
    if (kind == "search") {
        m_search_entry = new QLineEdit(m_sidebar);
        auto* results = new QWidget(m_sidebar);
        results->setLayout(new QVBoxLayout);
        // Shared by the button and the Return key. It replaces only what is inside results, so the
        // entry and the button whose handler is running stay. In this kind all lines sit in
        // results, which is why the whole of m_sidebar_lines can be emptied.
        const auto search = [this, results] {
            clear_layout(results);
            results->setLayout(new QVBoxLayout);
            m_sidebar_lines.clear();
            const Value hits = m_session->browser().search_pages(std_text(m_search_entry->text()));
            for (const Value& hit : hits.items()) {
                add_sidebar_line(results, text_of(hit.get("title")), text_of(hit.get("url")));
            }
        };
        layout->addWidget(m_search_entry);
        layout->addWidget(classic_button(m_sidebar, "搜索", search, 6));
        connect(m_search_entry, &QLineEdit::returnPressed, this, search);
        layout->addWidget(results);
    } else if (kind == "favorites") {
        for (const Value& favorite : browser.favorites().items()) {
            const std::string folder = text_of(favorite.get("folder"));
            const std::string title = text_of(favorite.get("title"));
            // A favorite "News" in the folder "Study" shows as "Study / News", and one without a
            // folder as "News".
            add_sidebar_line(m_sidebar, folder.empty() ? title : folder + " / " + title, text_of(favorite.get("url")));
        }
    } else if (kind == "history") {
        // Runs from the last entry to the first. The two ends come from separate history() calls,
        // so both must refer to the same container.
        for (auto url = browser.history().rbegin(); url != browser.history().rend(); ++url) {
            add_sidebar_line(m_sidebar, *url, *url);
        }
    } else {
        layout->addWidget(new QLabel("本地媒体栏\n当前没有可播放的 Internet 媒体。", m_sidebar));
    }
    layout->addStretch(1);
}

void WpsWebBrowserWindow::add_favorite()
{
    const auto name = m_prompts.ask_text(this, "添加到收藏夹", "名称：", page_title(""));
    if (!name) {
        return;
    }
    const auto folder = m_prompts.ask_text(this, "添加到收藏夹", "创建于文件夹（可留空）：", "");
    // A missing value means the prompt was cancelled and nothing is added, while an empty folder
    // text is a valid answer.
    if (!folder) {
        return;
    }
    try {
        m_controller.add_current_favorite(*name, *folder);
        set_status("已添加到收藏夹");
    } catch (const base::Error& error) {
        m_prompts.error(this, "添加到收藏夹", error.what());
    }
}

// The window deletes itself on close, and its list and button handlers go with it. The handlers
// copy the refresh closure because that local ends with this method while the window is still
// open.
void WpsWebBrowserWindow::organize_favorites()
{
    auto* window = new QWidget(this);
    make_classic_window(window, "整理收藏夹");
    window->resize(480, 360);
    auto* list = new QListWidget(window);
    const auto refresh = [this, list] {
        list->clear();
        for (const Value& favorite : m_session->browser().favorites().items()) {
            auto* item = new QListWidgetItem(qt_text(text_of(favorite.get("title")) + " | " + text_of(favorite.get("url"))));
            // The URL is stored apart from the visible text, since a title may itself contain " |
            // " and the text could not be split back reliably.
            item->setData(Qt::UserRole, qt_text(text_of(favorite.get("url"))));
            list->addItem(item);
        }
    };
    refresh();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(classic_button(window, "新建文件夹", [this, window, refresh] {
        const auto name = m_prompts.ask_text(window, "创建文件夹", "文件夹名：");
        if (name && !base::strip(*name).empty()) {
            m_session->browser().create_favorite_folder(*name);
            m_session->persist();
            refresh();
        }
    }));
    buttons->addWidget(classic_button(window, "删除", [this, list, refresh] {
        if (QListWidgetItem* item = list->currentItem()) {
            // The URL is read before refresh() runs, because clearing the list deletes the item.
            m_session->browser().remove_favorite(Value(std_text(item->data(Qt::UserRole).toString())));
            m_session->persist();
            refresh();
        }
    }));
    buttons->addWidget(classic_button(window, "关闭", [window] { window->close(); }));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    window->show();
}

void WpsWebBrowserWindow::import_export()
{
    const fs::path folder = m_session->candidate_folder();
    // Yes exports and no imports, so backing out is left to the file dialog that follows.
    const bool exporting =
        m_prompts.ask_yes_no(this, "导入/导出向导", "选择“是”导出收藏夹和设置；选择“否”导入。");
    const auto chosen = exporting ? m_prompts.save_file(this, folder, "IE收藏夹.json", ".json", {{"JSON", {"*.json"}}})
                                  : m_prompts.open_file(this, folder, {{"JSON", {"*.json"}}});
    if (!chosen) {
        return;
    }
    try {
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        // The casts drop the results and give both branches the type void, which a conditional
        // expression needs when one side is void. The controller receives only the relative path;
        // a file outside the folder has already thrown on the line before.
        exporting ? static_cast<void>(m_controller.export_browser_data(relative))
                  : static_cast<void>(m_controller.import_browser_data(relative));
        set_status(exporting ? "导出完成" : "导入完成");
    } catch (const base::Error& error) {
        m_prompts.error(this, "导入/导出向导", std::string("文件必须位于考生文件夹：") + error.what());
    }
}

void WpsWebBrowserWindow::desktop_shortcut()
{
    // The suggestion already ends in ".url", but the user may change it, and the typed name goes
    // to the controller unaltered. An error raised there is shown as a message and leaves the
    // status line alone.
    const auto name = m_prompts.ask_text(this, "创建快捷方式", "快捷方式名称：", page_title("Internet 快捷方式") + ".url");
    if (!name) {
        return;
    }
    try {
        const fs::path path = m_controller.create_shortcut(*name);
        set_status("已创建快捷方式：" + path_text(path.filename()));
    } catch (const base::Error& error) {
        m_prompts.error(this, "创建快捷方式", error.what());
    }
}

} // namespace zedo::internet_tools
