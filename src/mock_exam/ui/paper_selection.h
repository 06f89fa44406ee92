#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

class QComboBox;
class QLabel;
class QVBoxLayout;

// The dialog in which the candidate puts a paper together from numbered sets ("第%s套"), one set number per
// question kind; the kinds' dialogs (the Office subjects' six sections, the Python subject's knowledge points and
// sections) derive from it. It is modal over the home and hands the finished paper back once it has closed.
namespace zedo::mock_exam {

/// One row of a selection: its key, its label and the number of sets it offers.
struct SelectionRow {
    std::string key;
    std::string label;
    std::int64_t sets = 0;
    bool heading = false; ///< a heading line without a drop-down
};

/// The number of sets that `counts` gives a row key (0 when missing).
std::int64_t selection_sets(const base::Value& counts, const std::string& key);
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

} // namespace zedo::mock_exam
