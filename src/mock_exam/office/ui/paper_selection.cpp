/*
 * Turns set counts and an optional exam profile into the rows the base dialog displays, then turns
 * the chosen sets into a paper. The rows are fixed at construction; the configuration and loaders
 * are kept because the paper is built later, on confirmation.
 */
#include "mock_exam/office/ui/paper_selection.h"

#include <exception>

#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {

std::vector<SelectionRow> wps_selection_rows(const base::Value& counts, const base::Value& config)
{
    std::vector<std::pair<std::string, std::string>> sections = {
        {"choice", "选择题"}, {"basic_operation", "基本操作题"}, {"web", "上网"},
        {"wps_word", "WPS文字"}, {"wps_sheet", "WPS表格"},      {"wps_presentation", "WPS演示"}};
    if (config.is_map() && config.get("sections")) {
        try {
            const ExamProfile profile = build_exam_profile(config);
            // The defaults are replaced as a whole or not at all: a profile with five sections
            // leaves all six default rows in place.
            if (profile.sections.items().size() == 6) {
                sections.clear();
                for (const base::Value& section : profile.sections.items())
                    sections.emplace_back(member_text(section, "code"), member_text(section, "title"));
            }
        } catch (const std::exception&) {
            // A configuration without a usable profile keeps the default rows.
        }
    }
    std::vector<SelectionRow> rows;
    for (const auto& [code, title] : sections)
        rows.push_back({code, title, selection_sets(counts, code)});
    return rows;
}

// The base class is initialised before the members, so the rows are computed from the parameters.
// `loaders` is therefore read for the counts before it is moved into its member.
WpsPaperSelectionDialog::WpsPaperSelectionDialog(QWidget* parent, const base::Value& config, Confirm on_confirm,
                                                 std::optional<OfficeLoaders> loaders)
    : PaperSelectionDialog(parent, 566, 561, wps_selection_rows(wps_custom_set_counts(loaders, config), config),
                           "确定", false),
      m_config(config), m_on_confirm(std::move(on_confirm)), m_loaders(std::move(loaders))
{
}

void WpsPaperSelectionDialog::build(const base::Value& selections)
{
    // Built while the dialog is still open: if this throws, neither the closing nor the callback
    // happens.
    const base::Value paper = build_wps_custom_paper(m_config, selections, m_loaders);
    // A local copy, since the callback runs after cancel() and must not depend on the dialog's
    // member.
    auto confirm = m_on_confirm;
    cancel(); // the dialog has gone before the exam opens
    if (confirm)
        confirm(paper, selections);
}

} // namespace zedo::mock_exam
