#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "base/value.h"

class QFrame;
class QGridLayout;
class QTextEdit;
class QTreeWidget;
class QVBoxLayout;

// The score windows after a hand-in: one table per section (question numbers, maximum and earned points); a
// click on a question number opens a detail window with the question and either the choice answer or the
// table of scoring points.
namespace zedo::mock_exam {

struct ReferenceRandomTheme;

class WpsScoreDetailWindow : public QWidget {
    Q_OBJECT
public:
    WpsScoreDetailWindow(QWidget* parent, const base::Value& section, const base::Value& item,
                         std::map<std::string, std::string> palette = {});
    /// The question text (the first text field).
    QTextEdit* question_text() const { return m_question; }
    /// The scoring-point table of an operation item, else null.
    QTreeWidget* points() const { return m_points; }

protected:
    /// Columns stretch from their widths, each keeping its share of the table (never below 45 pixels).
    void resizeEvent(QResizeEvent* event) override;

    QTextEdit* m_question = nullptr;
    QTreeWidget* m_points = nullptr;
    std::map<std::string, std::string> m_palette;
    QVBoxLayout* m_layout = nullptr;
};

class WpsScoreResultWindow : public QWidget {
    Q_OBJECT
public:
    WpsScoreResultWindow(QWidget* parent, const base::Value& result, bool auto_submitted = false,
                         std::function<void()> on_close = {}, const ReferenceRandomTheme* theme = nullptr);

    /// Closes the window once, then calls the close action.
    void close_once();
    const base::Value& view() const { return m_view; }
    /// The header line as plain text.
    QString header_text() const;
    /// The detail window of the last clicked question number.
    QWidget* detail_window() const { return m_detail; }
    /// Opens the detail window of an item as its number button would.
    void open_detail(const base::Value& section, const base::Value& item);
    /// The question-number buttons in display order.
    const std::vector<QWidget*>& number_buttons() const { return m_buttons; }

protected:
    /// Built by the constructor of the most derived class, once `m_view` is set.
    void build(const base::Value& view, bool auto_submitted, const ReferenceRandomTheme* theme);
    virtual void add_choice_tables(QVBoxLayout* body, const base::Value& section);
    virtual void add_operation_tables(QVBoxLayout* body, const base::Value& section);
    virtual QWidget* make_detail(const base::Value& section, const base::Value& item);
    void closeEvent(QCloseEvent* event) override;

    /// A grid of three rows (number buttons, maxima, scores) for a group of items.
    void add_grid(QVBoxLayout* body, const base::Value& section, const std::vector<base::Value>& items, int width,
                  bool stretch, bool error_colour_for_null);
    /// The items in tables of at most `per_table` each.
    void add_grids(QVBoxLayout* body, const base::Value& section, std::size_t per_table, int width, bool stretch,
                   bool error_colour_for_null);
    QGridLayout* table_frame(QFrame*& table, int horizontal_padding) const;
    QWidget* number_button(QWidget* owner, const base::Value& section, const base::Value& item);
    QWidget* cell(QWidget* owner, const QString& text, const std::string& colour, int width_chars);

    base::Value m_view;
    std::map<std::string, std::string> m_palette;
    std::function<void()> m_on_close;
    bool m_closed = false;
    QTextEdit* m_header = nullptr;
    QPointer<QWidget> m_detail;
    std::vector<QWidget*> m_buttons;

    WpsScoreResultWindow(QWidget* parent, std::function<void()> on_close);
};

using WpsMockResultDialog = WpsScoreResultWindow;

} // namespace zedo::mock_exam
