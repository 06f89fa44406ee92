#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "base/value.h"

class QLineEdit;
class QPlainTextEdit;

namespace zedo::internet_tools {

/// The small classic windows the simulated browser and mail client share. They own no data: values come from
/// the caller and go back through callbacks. All are non-modal top-level windows over the caller, deleted when
/// closed.

/// A word-wrapped text area with a "关闭" button; read-only unless `editable` (edits are never read back).
class ClassicTextWindow : public QWidget {
    Q_OBJECT
public:
    ClassicTextWindow(QWidget* parent, const std::string& title, const std::string& text, bool editable = false,
                      QSize size = QSize(680, 460));
    QPlainTextEdit* text_area() const { return m_text; }

private:
    QPlainTextEdit* m_text;
};

/// "查找内容(N):" with "查找下一个" (and Enter) calling the callback with the entry's text; "取消" closes.
class ClassicFindDialog : public QWidget {
    Q_OBJECT
public:
    ClassicFindDialog(QWidget* parent, std::function<void(const std::string&)> callback,
                      const std::string& title = "查找");
    QLineEdit* entry() const { return m_entry; }
    void find_next();

private:
    QLineEdit* m_entry;
    std::function<void(const std::string&)> m_callback;
};

/// The page-setup fields in display order: key, label, default.
struct PageSetupField {
    const char* key;
    const char* label;
    const char* fallback;
};
const std::vector<PageSetupField>& page_setup_fields();

/// "页面设置": four labelled entries preset from `values` or their defaults; "确定" hands all four back.
class ClassicPageSetupDialog : public QWidget {
    Q_OBJECT
public:
    ClassicPageSetupDialog(QWidget* parent, const base::Value& values,
                           std::function<void(const base::Value&)> on_apply = {});
    QLineEdit* entry(const std::string& key) const;
    void apply();

private:
    std::vector<std::pair<std::string, QLineEdit*>> m_entries;
    std::function<void(const base::Value&)> m_on_apply;
};

/// "打印预览 - <title>": a white page with the title and the content, and "打印..." / "关闭".
class ClassicPrintPreviewWindow : public QWidget {
    Q_OBJECT
public:
    ClassicPrintPreviewWindow(QWidget* parent, const std::string& title, const std::string& content,
                              std::function<void()> on_print = {});
    void print();

private:
    std::function<void()> m_on_print;
};

/// One row per entry of `properties` (an ordered map): "key:" and the value; "确定" closes.
class ClassicPropertiesDialog : public QWidget {
    Q_OBJECT
public:
    ClassicPropertiesDialog(QWidget* parent, const std::string& title, const base::Value& properties);
};

/// "Internet 选项" with the home page entry on "常规"; "确定" hands ("general", "home_page", text) back.
class InternetOptionsDialog : public QWidget {
    Q_OBJECT
public:
    static const std::vector<std::string>& TABS();
    InternetOptionsDialog(QWidget* parent, const base::Value& options,
                          std::function<void(const std::string&, const std::string&, const std::string&)> on_apply = {});
    QLineEdit* home_page_entry() const { return m_home_page; }
    void apply();

private:
    QLineEdit* m_home_page;
    std::function<void(const std::string&, const std::string&, const std::string&)> m_on_apply;
};

/// "关于 <product>" with a banner and the detail text.
class ClassicAboutDialog : public QWidget {
    Q_OBJECT
public:
    ClassicAboutDialog(QWidget* parent, const std::string& product, const std::string& detail = {});
};

/// A sheet of tabs of check boxes bound to nothing; "确定" runs the callback.
class ClassicSettingsDialog : public QWidget {
    Q_OBJECT
public:
    using Section = std::pair<std::string, std::vector<std::string>>;
    ClassicSettingsDialog(QWidget* parent, const std::string& title, const std::vector<Section>& sections,
                          std::function<void()> on_apply = {});
    void apply();

private:
    std::function<void()> m_on_apply;
};

/// Makes a classic window a top-level window over `parent` that is deleted when closed.
void make_classic_window(QWidget* window, const std::string& title);

/// The line edit stored under `key` in a dialog's named entries; null when there is none.
QLineEdit* named_entry(const std::vector<std::pair<std::string, QLineEdit*>>& entries, const std::string& key);

} // namespace zedo::internet_tools
