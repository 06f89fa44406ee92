#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/office/knowledge_point_filter.h"

class QLabel;

namespace zedo::ui_kit {
class PillButton;
}

namespace zedo::pages {

/// A selection of the filter: bank positions, or nothing for the whole bank.
using KnowledgePointSelection = std::optional<std::vector<std::size_t>>;

/// The modal "章节知识点" window of the office pages: a button for all questions and one per knowledge point
/// with its question count. Choosing hands a copy of the selection to the callback and closes the window.
class KnowledgePointWindow : public QWidget {
    Q_OBJECT

public:
    KnowledgePointWindow(QWidget* owner, std::vector<KnowledgePointChoice> choices, std::size_t total,
                         KnowledgePointSelection all_selection, std::function<void(KnowledgePointSelection)> select,
                         const KnowledgePointTexts& texts);

    /// Calls the callback with `selection` and closes the window, also when the callback throws (the error
    /// then propagates).
    void choose(const KnowledgePointSelection& selection);
    /// "全部题目（{}题）" first, then one button per choice, in order.
    const std::vector<ui_kit::PillButton*>& choice_buttons() const { return m_buttons; }
    /// The empty message, shown only when there are no choices.
    QLabel* empty_label() const { return m_empty; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_list(const KnowledgePointTexts& texts);
    void add_choice(QWidget* rows, const std::string& text, KnowledgePointSelection selection, bool primary);

    std::vector<KnowledgePointChoice> m_choices;
    std::size_t m_total = 0;
    KnowledgePointSelection m_all;
    std::function<void(KnowledgePointSelection)> m_select;
    std::vector<ui_kit::PillButton*> m_buttons;
    QLabel* m_empty = nullptr;
};

/// Opens the window over `owner`, shown, raised and modal, and returns it; it deletes itself when closed.
KnowledgePointWindow* open_wps_office_knowledge_point_window(
    QWidget* owner, std::vector<KnowledgePointChoice> choices, std::size_t total, KnowledgePointSelection all_selection,
    std::function<void(KnowledgePointSelection)> select, const KnowledgePointTexts& texts = WPS_OFFICE_KNOWLEDGE_POINT_TEXTS);

} // namespace zedo::pages
