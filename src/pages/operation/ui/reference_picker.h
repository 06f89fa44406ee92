#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "pages/operation/ui/picker_base.h"

class QGridLayout;
class QLabel;
class QTextEdit;

namespace zedo::ui_kit {
class QuestionPickerButton;
} // namespace zedo::ui_kit

namespace zedo::pages {

/// "按题号选择题目" of the subject-66 programming page: numbered circles coloured by state (11 to a row at first,
/// then the grid width divided by 46), a preview of the selected question's prompt with its image and hint, and
/// the selection line.
class ReferenceOperationPicker : public OperationPickerBase {
    Q_OBJECT

public:
    /// `split` divides a title into prompt and hint (the page's own rule); `confirm` loads the chosen question.
    ReferenceOperationPicker(QWidget* page, base::Value::Items questions, std::vector<std::string> states,
                             std::size_t current,
                             std::function<std::pair<std::string, std::string>(const std::string&)> split,
                             std::function<void(std::size_t)> confirm);

    void select(std::size_t index) override;
    QLabel* selected_label() const { return m_selected_label; }

protected:
    /// 46 pixels a circle.
    int columns_for(int width) const override { return width / 46; }

private:
    QWidget* build_summary();
    QWidget* build_numbers();
    void show_preview(const base::Value& question);

    std::function<std::pair<std::string, std::string>(const std::string&)> m_split;
    QLabel* m_selected_label = nullptr;
};

} // namespace zedo::pages
