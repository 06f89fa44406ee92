#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/operation/sessions.h"
#include "pages/operation/ui/picker_base.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class QVBoxLayout;

namespace zedo::ui_kit {
class QuestionNumberBadge;
class QuestionPickerButton;
} // namespace zedo::ui_kit

// The three question dialogs of the operation page: the number picker, the bank-version filter and the search
// window. Each works on a snapshot of the page's list taken when it opens and reports its choice through a
// callback, which the page turns into a question load or a new list.
namespace zedo::pages {

/// "按题号选择题目": the numbers of every question coloured by state and a preview of the selected one.
class OperationQuestionPicker : public OperationPickerBase {
    Q_OBJECT

public:
    OperationQuestionPicker(QWidget* page, base::Value::Items questions, std::vector<std::string> states,
                            std::size_t current, std::function<void(std::size_t)> confirm);

    void select(std::size_t index) override;

protected:
    /// 44 pixels a circle, after the viewport's 8-pixel margin.
    int columns_for(int width) const override { return (width - 8) / 44; }

private:
    ui_kit::QuestionNumberBadge* m_badge = nullptr;
};

/// "设置题库版本": all, the latest one to three sessions, or chosen sessions. Confirming hands the filtered list
/// to the page and closes; a choice that keeps nothing leaves the window open.
class OperationBankFilter : public QWidget {
    Q_OBJECT

public:
    /// `rebuild` gives the full list afresh; `apply` takes the filtered one.
    OperationBankFilter(QWidget* page, std::vector<long long> offered, std::function<std::string(long long)> date,
                        std::function<base::Value::Items()> rebuild, std::function<void(base::Value::Items)> apply,
                        bool ms_office_variant = false);

    void set_mode(BankFilterMode mode);
    BankFilterMode mode() const { return m_mode; }
    /// Ticks a session's box (which selects the custom mode).
    void tick(long long session, bool ticked = true);
    /// Applies the choice; true when the page took a new list and the window closed.
    bool confirm();
    const std::vector<QRadioButton*>& radio_buttons() const { return m_radios; }
    const std::vector<QCheckBox*>& session_boxes() const { return m_boxes; }

private:
    std::vector<long long> m_offered;
    std::function<base::Value::Items()> m_rebuild;
    std::function<void(base::Value::Items)> m_apply;
    BankFilterMode m_mode = BankFilterMode::all;
    std::vector<QRadioButton*> m_radios;
    std::vector<QCheckBox*> m_boxes;
};

/// "查找": the page's questions matching every keyword, one row each; releasing the mouse on a row shows it.
class OperationSearchWindow : public QWidget {
    Q_OBJECT

public:
    OperationSearchWindow(QWidget* page, base::Value::Items questions, std::function<void(std::size_t)> show_question);

    /// Runs the search for the text (the entry's text when none is given).
    void run_search(const std::string& text);
    /// The positions of the rows shown, in list order.
    const std::vector<std::size_t>& result_positions() const { return m_positions; }
    QLabel* hint_label() const { return m_hint; }
    /// Chooses the row at that position of the result list.
    void choose(std::size_t row);

private:
    base::Value::Items m_questions;
    std::function<void(std::size_t)> m_show;
    QLineEdit* m_entry = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::vector<std::size_t> m_positions;
};

} // namespace zedo::pages
