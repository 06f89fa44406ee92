/*
 * Builds the small secondary windows that the browser and address book open. Each constructor
 * first calls make_classic_window, then lays out its widgets and leaves the window hidden, so the
 * caller has to call show(). Input leaves a dialog only through the callback given to its
 * constructor: the confirm handler reads the entries, calls the callback if there is one, and
 * closes. Closing also deletes the window, so callers create it with new and need not keep the
 * pointer.
 */
#include "internet_tools/ui/classic_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_style.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;

namespace {

// The leading stretch takes the spare width and pushes the buttons to the right. The row has no
// parent yet; the caller must add it to a layout, which then owns it. The buttons already belong
// to their dialog.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

/// The 确定 and 取消 buttons of a dialog: 确定 runs `on_ok`, 取消 closes the dialog.
QHBoxLayout* ok_cancel_row(QWidget* dialog, std::function<void()> on_ok)
{
    // The cancel button closes without calling on_ok. The confirm button does not close by itself,
    // so on_ok has to do that, as the apply() methods here do.
    return button_row({classic_button(dialog, "确定", std::move(on_ok)),
                       classic_button(dialog, "取消", [dialog] { dialog->close(); })});
}

/// Lays out a tabbed settings dialog: the tabs fill it, the 确定 and 取消 buttons stand below.
void lay_out_tabbed_dialog(QWidget* dialog, QTabWidget* tabs, std::function<void()> on_ok)
{
    auto* layout = new QVBoxLayout(dialog);
    // The stretch factor gives extra height to the tabs, while the button row keeps its own.
    layout->addWidget(tabs, 1);
    layout->addLayout(ok_cancel_row(dialog, std::move(on_ok)));
}

} // namespace

// The Qt::Window flag turns a widget with a parent into a window of its own, which is still
// destroyed along with that parent. Deletion on close means the widget must come from new and must
// not be used after close(). Call this before show(), because changing window flags hides a
// visible widget.
void make_classic_window(QWidget* window, const std::string& title)
{
    window->setWindowFlag(Qt::Window, true);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->setWindowTitle(qt_text(title));
    classic_background(window);
}

// The editable flag only decides whether the user can type. There is no callback, so edited text
// is discarded when the window closes.
ClassicTextWindow::ClassicTextWindow(QWidget* parent, const std::string& title, const std::string& text, bool editable,
                                     QSize size)
    : QWidget(parent), m_text(new QPlainTextEdit(this))
{
    make_classic_window(this, title);
    resize(size);
    m_text->setFont(classic_font(10));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setPlainText(qt_text(text));
    m_text->setReadOnly(!editable);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_text, 1);
    layout->addLayout(button_row({classic_button(this, "关闭", [this] { close(); })}));
}

ClassicFindDialog::ClassicFindDialog(QWidget* parent, std::function<void(const std::string&)> callback,
                                     const std::string& title)
    : QWidget(parent), m_entry(new QLineEdit(this)), m_callback(std::move(callback))
{
    make_classic_window(this, title);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("查找内容(N):", this));
    // Room for about 34 average characters, measured in the entry's own font so that it follows
    // the font size.
    m_entry->setMinimumWidth(m_entry->fontMetrics().averageCharWidth() * 34);
    layout->addWidget(m_entry, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(classic_button(this, "查找下一个", [this] { find_next(); }, 12));
    buttons->addWidget(classic_button(this, "取消", [this] { close(); }, 12));
    layout->addLayout(buttons);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { find_next(); });
    // The size is fixed only after all widgets are in the layout, since sizeHint() covers just
    // what has been added so far.
    setFixedSize(sizeHint());
    m_entry->setFocus();
}

// Leaves the window open so that the search can be repeated. Empty text is passed on as well; how
// to treat it is up to the callback.
void ClassicFindDialog::find_next()
{
    if (m_callback) {
        m_callback(std_text(m_entry->text()));
    }
}

// Each row holds the option key, the visible label and the text used when nothing is stored. The
// keys are also the names under which values are read and handed back, so renaming one would
// orphan stored settings. The list is built once and the reference stays valid.
const std::vector<PageSetupField>& page_setup_fields()
{
    static const std::vector<PageSetupField> fields = {
        {"paper", "纸张大小:", "A4"},
        {"header", "页眉:", "&w&b页码 &p / &P"},
        {"footer", "页脚:", "&u&b&d"},
        {"margin", "页边距(毫米):", "19.05"},
    };
    return fields;
}

ClassicPageSetupDialog::ClassicPageSetupDialog(QWidget* parent, const Value& values,
                                               std::function<void(const Value&)> on_apply)
    : QWidget(parent), m_on_apply(std::move(on_apply))
{
    make_classic_window(this, "页面设置");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const PageSetupField& field : page_setup_fields()) {
        // The fallback applies only to absent fields. With just "margin" stored as "25", the
        // margin shows 25 and the paper shows A4; a margin stored as empty text shows empty,
        // because the pointer is not null.
        const Value* given = values.is_map() ? values.get(field.key) : nullptr;
        auto* entry = new QLineEdit(qt_text(given ? text_of(given) : std::string(field.fallback)), this);
        form->addRow(qt_text(field.label), entry);
        m_entries.emplace_back(field.key, entry);
    }
    layout->addLayout(form);
    layout->addLayout(ok_cancel_row(this, [this] { apply(); }));
    setFixedSize(sizeHint());
}

// Returns the first entry with this name, or null for an unknown key, so callers have to test the
// result. The entries stay owned by their dialog.
QLineEdit* named_entry(const std::vector<std::pair<std::string, QLineEdit*>>& entries, const std::string& key)
{
    for (const auto& [name, entry] : entries) {
        if (name == key) {
            return entry;
        }
    }
    return nullptr;
}

QLineEdit* ClassicPageSetupDialog::entry(const std::string& key) const
{
    return named_entry(m_entries, key);
}

// Collects every field as text, including untouched ones, so a fallback shown in the form is
// handed back like a typed value: an unchanged margin arrives as the text "19.05". close() comes
// last because it leads to the deletion of this window.
void ClassicPageSetupDialog::apply()
{
    Map values;
    for (const auto& [name, entry] : m_entries) {
        values.set(Value(name), Value(std_text(entry->text())));
    }
    if (m_on_apply) {
        m_on_apply(Value(std::move(values)));
    }
    close();
}

ClassicPrintPreviewWindow::ClassicPrintPreviewWindow(QWidget* parent, const std::string& title,
                                                     const std::string& content, std::function<void()> on_print)
    : QWidget(parent), m_on_print(std::move(on_print))
{
    // Used for both the window title and the page heading, so an empty title shows the same word
    // in both places.
    const std::string shown = title.empty() ? std::string("文档") : title;
    make_classic_window(this, "打印预览 - " + shown);
    resize(820, 620);
    setStyleSheet("ClassicPrintPreviewWindow { background: #808080; }");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(classic_button(this, "打印...", [this] { print(); }));
    bar->addWidget(classic_button(this, "关闭", [this] { close(); }));
    bar->addStretch(1);
    layout->addLayout(bar);
    auto* page = new QWidget(this);
    page->setStyleSheet("background: white;");
    auto* page_layout = new QVBoxLayout(page);
    auto* heading = new QLabel(qt_text(shown), page);
    heading->setFont(classic_font(15, true));
    auto* body = new QLabel(qt_text(content), page);
    body->setFont(classic_font(10));
    body->setWordWrap(true);
    body->setMaximumWidth(600);
    page_layout->addWidget(heading);
    page_layout->addWidget(body);
    page_layout->addStretch(1);
    auto* margins = new QHBoxLayout;
    // At the initial width of 820, the two side margins of 70 leave at most 680 for the page,
    // enough for body text limited to 600.
    margins->setContentsMargins(70, 28, 70, 28);
    margins->addWidget(page);
    layout->addLayout(margins, 1);
}

// Does not close the preview, so printing can be repeated; without a callback the button has no
// effect.
void ClassicPrintPreviewWindow::print()
{
    if (m_on_print) {
        m_on_print();
    }
}

ClassicPropertiesDialog::ClassicPropertiesDialog(QWidget* parent, const std::string& title, const Value& properties)
    : QWidget(parent)
{
    make_classic_window(this, title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Anything but a map, including null, gives a dialog with only the confirm button.
    if (properties.is_map()) {
        for (const base::MapEntry& entry : properties.as_map()) {
            // Lists and maps show as empty because text_of would throw on them, and the exception
            // would leave the constructor. The key goes through text_of too, so it has to be a
            // plain value.
            form->addRow(qt_text(text_of(&entry.key) + ":"),
                         new QLabel(qt_text(entry.value.is_collection() ? std::string() : text_of(&entry.value)), this));
        }
    }
    layout->addLayout(form);
    layout->addLayout(button_row({classic_button(this, "确定", [this] { close(); })}));
    setFixedSize(sizeHint());
}

// The constructor compares these names with "常规" to decide which tab holds the home page entry, so
// that name has to be changed in both places at once.
const std::vector<std::string>& InternetOptionsDialog::TABS()
{
    static const std::vector<std::string> tabs = {"常规", "安全", "隐私", "内容", "连接", "程序", "高级"};
    return tabs;
}

InternetOptionsDialog::InternetOptionsDialog(
    QWidget* parent, const Value& options,
    std::function<void(const std::string&, const std::string&, const std::string&)> on_apply)
    : QWidget(parent), m_home_page(new QLineEdit(this)), m_on_apply(std::move(on_apply))
{
    make_classic_window(this, "Internet 选项");
    resize(590, 470);
    auto* tabs = new QTabWidget(this);
    for (const std::string& name : TABS()) {
        auto* page = new QWidget(tabs);
        auto* page_layout = new QVBoxLayout(page);
        if (name == "常规") {
            auto* group = new QGroupBox("主页", page);
            auto* group_layout = new QVBoxLayout(group);
            const Value* general = options.is_map() ? options.get("general") : nullptr;
            // A missing section and a missing home page both end as empty text, the second because
            // text_of accepts a null pointer.
            m_home_page->setText(qt_text(general ? text_of(general->get("home_page")) : std::string()));
            group_layout->addWidget(m_home_page);
            page_layout->addWidget(group);
        } else {
            page_layout->addWidget(new QLabel(qt_text(name + "设置保存在当前考试会话中。"), page));
        }
        page_layout->addStretch(1);
        tabs->addTab(page, qt_text(name));
    }
    lay_out_tabbed_dialog(this, tabs, [this] { apply(); });
}

// Passes on the home page text even when it was not changed, since no earlier value is kept for
// comparison. The callback runs before close() for as long as the entry is needed.
void InternetOptionsDialog::apply()
{
    if (m_on_apply) {
        m_on_apply("general", "home_page", std_text(m_home_page->text()));
    }
    close();
}

ClassicAboutDialog::ClassicAboutDialog(QWidget* parent, const std::string& product, const std::string& detail)
    : QWidget(parent)
{
    make_classic_window(this, "关于 " + product);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(qt_text(product), this);
    banner->setFont(classic_font(18, true));
    banner->setStyleSheet(QString("color: white; background: %1; padding: 12px;").arg(CLASSIC_BLUE));
    layout->addWidget(banner);
    // An empty detail text selects the general description in its place.
    layout->addWidget(new QLabel(qt_text(detail.empty() ? "经典 Windows 本地仿真组件\n用于ZEDO计算机等级考试练习" : detail),
                                 this));
    layout->addLayout(button_row({classic_button(this, "确定", [this] { close(); })}));
}

// Each section becomes a tab with its name, and each of its lines a check box in the given order.
// The closing stretch keeps the boxes at the top of the tab.
ClassicSettingsDialog::ClassicSettingsDialog(QWidget* parent, const std::string& title,
                                             const std::vector<Section>& sections, std::function<void()> on_apply)
    : QWidget(parent), m_on_apply(std::move(on_apply))
{
    make_classic_window(this, title);
    resize(580, 430);
    auto* tabs = new QTabWidget(this);
    for (const auto& [name, lines] : sections) {
        auto* page = new QWidget(tabs);
        auto* page_layout = new QVBoxLayout(page);
        for (const std::string& line : lines) {
            page_layout->addWidget(new QCheckBox(qt_text(line), page));
        }
        page_layout->addStretch(1);
        tabs->addTab(page, qt_text(name));
    }
    lay_out_tabbed_dialog(this, tabs, [this] { apply(); });
}

// The callback takes no arguments and tells its owner only that the dialog was confirmed;
// cancelling skips it.
void ClassicSettingsDialog::apply()
{
    if (m_on_apply) {
        m_on_apply();
    }
    close();
}

} // namespace zedo::internet_tools
