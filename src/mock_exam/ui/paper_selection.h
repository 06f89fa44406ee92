#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/office_paper.h"
#include "mock_exam/python_paper.h"

class QComboBox;
class QLabel;
class QVBoxLayout;

// The dialogs in which the candidate puts a paper together from numbered sets ("第%s套"), one set number per
// question kind: the Office subjects' six sections and the Python subject's knowledge points and sections.
// Both are modal over the home and hand the finished paper back once they have closed.
namespace zedo::mock_exam {

/// One row of a selection: its key, its label and the number of sets it offers.
struct SelectionRow {
    std::string key;
    std::string label;
    std::int64_t sets = 0;
    bool heading = false; ///< a heading line without a drop-down
};

/// The Office rows: the six default sections, or the configuration's own six sections when its profile has
/// exactly six; the set count of each code from `counts` (0 when missing).
std::vector<SelectionRow> wps_selection_rows(const base::Value& counts, const base::Value& config = base::Value());
/// The Python rows of the configuration (`python_exam_config` applied) with the counts of `custom_set_counts`.
std::vector<SelectionRow> python_selection_rows(const base::Value& counts, const base::Value& config);
/// The set number of a drop-down text ("第3套" gives 3); base::ValueError for any other text.
std::int64_t set_number_of(const std::string& text);

class PaperSelectionDialog : public QDialog {
    Q_OBJECT
public:
    /// Shows the dialog modally without blocking, centred over its parent.
    void open_modal();
    /// The Office dialog's own title bar (null for the Python dialog).
    QWidget* title_bar() const { return m_title_bar; }
    QWidget* title_label() const { return m_title_label; }
    /// The drop-down of a row key.
    QComboBox* combo(const std::string& key) const;
    /// Builds the paper from the chosen sets; a refusal is shown in "指定考试题目" and the dialog stays.
    void confirm();
    void cancel();
    /// The selections of the drop-downs (row key to set number); base::ValueError for a row without sets.
    base::Value selections() const;

protected:
    PaperSelectionDialog(QWidget* parent, int width, int height, const std::vector<SelectionRow>& rows,
                         const char* confirm_label, bool with_back);
    /// Builds the paper and hands it on; throws to refuse.
    virtual void build(const base::Value& selections) = 0;
    void reject() override { cancel(); }

private:
    std::vector<std::pair<std::string, QComboBox*>> m_combos;
    QWidget* m_title_bar = nullptr;
    QWidget* m_title_label = nullptr;
    bool m_done = false;
};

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
