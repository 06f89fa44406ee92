#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "pages/choice/practice.h"

class QWidget;

namespace zedo::pages {

/// What the search window and the bank filter need from the page that opens them, so that any practice page
/// (the choice page, the operation pages) can offer them over its own question list.
class ChoiceDialogHost {
public:
    virtual ~ChoiceDialogHost() = default;
    /// The window that owns the dialogs and is raised after a jump.
    virtual QWidget* dialog_owner() = 0;
    /// Whether the dialogs take the reference look.
    virtual bool dialog_reference_variant() const = 0;
    /// The questions of the current list matching the keyword text, with their positions.
    virtual std::vector<std::pair<int, base::Value>> dialog_search(const std::string& keywords) const = 0;
    /// Shows the question at a position of the current list.
    virtual void dialog_load(int position) = 0;
    /// Shows a text in the page's status line (nothing where there is none).
    virtual void dialog_status(const std::string& text) = 0;
    /// The exam sessions the filter offers, largest first, and the date text of one.
    virtual std::vector<long long> dialog_sessions() const = 0;
    virtual std::string dialog_session_date(long long session) const = 0;
    /// Rebuilds the current list keeping the questions of `sessions` (all with none); refusals change nothing.
    virtual ChoiceFilterResult dialog_apply_filter(const std::optional<std::set<long long>>& sessions) = 0;
    /// The number of questions in the current list.
    virtual std::size_t dialog_question_count() const = 0;
    /// Whether the dialogs draw the crisp choice outline (the choice page's default).
    virtual bool dialog_crisp_controls() const { return true; }
};

} // namespace zedo::pages
