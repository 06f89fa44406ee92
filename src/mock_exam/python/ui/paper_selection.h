#pragma once

#include <functional>
#include <vector>

#include "base/value.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/ui/paper_selection.h"

// The Python paper selection: one set number for each knowledge point of the standard paper's choice section and
// for each other section, or one for each section of another paper.
namespace zedo::mock_exam {

/// The Python rows of the configuration (`python_exam_config` applied) with the counts of `custom_set_counts`.
std::vector<SelectionRow> python_selection_rows(const base::Value& counts, const base::Value& config);

class CustomPaperSelectionDialog : public PaperSelectionDialog {
    Q_OBJECT
public:
    using Confirm = std::function<void(const PythonPaperDraw& paper, const base::Value& selections)>;
    CustomPaperSelectionDialog(QWidget* parent, const base::Value& catalog, Confirm on_confirm,
                               const base::Value& config = base::Value());

protected:
    void build(const base::Value& selections) override;

private:
    base::Value m_catalog;
    base::Value m_config;
    Confirm m_on_confirm;
};

} // namespace zedo::mock_exam
