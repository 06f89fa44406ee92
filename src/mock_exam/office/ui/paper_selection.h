#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/value.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/ui/paper_selection.h"

// The Office paper selection: one set number for each of the subject's six sections.
namespace zedo::mock_exam {

/// The Office rows: the six default sections, or the configuration's own six sections when its profile has
/// exactly six; the set count of each code from `counts` (0 when missing).
std::vector<SelectionRow> wps_selection_rows(const base::Value& counts, const base::Value& config = base::Value());

class WpsPaperSelectionDialog : public PaperSelectionDialog {
    Q_OBJECT
public:
    using Confirm = std::function<void(const base::Value& paper, const base::Value& selections)>;
    WpsPaperSelectionDialog(QWidget* parent, const base::Value& config, Confirm on_confirm,
                            std::optional<OfficeLoaders> loaders = std::nullopt);

protected:
    void build(const base::Value& selections) override;

private:
    base::Value m_config;
    Confirm m_on_confirm;
    std::optional<OfficeLoaders> m_loaders;
};

} // namespace zedo::mock_exam
