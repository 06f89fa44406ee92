/*
 * Lists the parts of a Python paper for which a set number can be chosen, and draws the paper from
 * the choices. The configured question counts decide the form of the list: the split 40, 3, 2, 1
 * gets headings and a row for each choice quota, another split one row for each section. The row
 * keys tie the list to the counts, so they must be spelled as in the counts value. On confirmation
 * the dialog builds the paper, closes and hands it to the callback with the selections.
 */
#include "mock_exam/python/ui/paper_selection.h"

#include <string>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam {

std::vector<SelectionRow> python_selection_rows(const base::Value& counts, const base::Value& config)
{
    std::vector<SelectionRow> rows;
    const base::Value* sections = config.get("sections");
    std::vector<std::int64_t> sizes;
    if (sections && sections->is_sequence())
        for (const base::Value& section : sections->items())
            sizes.push_back(static_cast<std::int64_t>(member_number(section.get("question_count"))));
    // Turns three section codes into the short keys that the fixed rows below use too; another
    // code is its own key.
    const auto key_of = [](const std::string& code) -> std::string {
        if (code == "basic_operation")
            return "basic";
        if (code == "simple_application")
            return "simple";
        if (code == "comprehensive_application")
            return "comprehensive";
        return code;
    };
    // Both order and length must match, so a paper with 40, 3 and 2 questions takes the general
    // form.
    if (sizes == std::vector<std::int64_t>{40, 3, 2, 1}) {
        // Headings carry an empty key and no sets, so they stand for no selection.
        rows.push_back({"", "1、选择题（共40小题）", 0, true});
        int number = 1;
        for (const auto& quota : detail::CHOICE_QUOTAS) {
            const std::string key = "choice:" + std::string(quota.knowledge_point);
            rows.push_back({key,
                            "（" + std::to_string(number++) + "）" + quota.knowledge_point + "（共" +
                                std::to_string(quota.count) + "小题）",
                            selection_sets(counts, key)});
        }
        const char* names[][3] = {{"2、基本操作题（共3小题）", "（1）基本操作题（共3小题）", "basic"},
                                  {"3、简单应用题（共2小题）", "（1）简单应用题（共2小题）", "simple"},
                                  {"4、综合应用题（共1小题）", "（1）综合应用题（共1小题）", "comprehensive"}};
        for (const auto& name : names) {
            rows.push_back({"", name[0], 0, true});
            rows.push_back({name[2], name[1], selection_sets(counts, name[2])});
        }
        return rows;
    }
    int number = 1;
    for (const base::Value& section : sections->items()) {
        const std::string key = key_of(member_text(section, "code"));
        rows.push_back({key,
                        std::to_string(number++) + "、" + member_text(section, "title") + "（共" +
                            member_text(section, "question_count") + "小题）",
                        selection_sets(counts, key)});
    }
    return rows;
}

// The base class is constructed before the members, so its rows are made from the config
// parameter; m_config does not exist yet at that point.
CustomPaperSelectionDialog::CustomPaperSelectionDialog(QWidget* parent, const base::Value& catalog, Confirm on_confirm,
                                                       const base::Value& config)
    : PaperSelectionDialog(parent, 620, 640,
                           python_selection_rows(custom_set_counts(catalog, python_exam_config(config)),
                                                 python_exam_config(config)),
                           "开始考试", true),
      m_catalog(catalog), m_config(python_exam_config(config)), m_on_confirm(std::move(on_confirm))
{
}

void CustomPaperSelectionDialog::build(const base::Value& selections)
{
    // The paper is drawn before the dialog closes, so an exception here leaves it open.
    const PythonPaperDraw paper = build_custom_paper(m_catalog, selections, m_config);
    // The callback is copied out first, so that after cancel() it is called without reading a
    // member of the dialog.
    auto confirm = m_on_confirm;
    cancel();
    if (confirm)
        confirm(paper, selections);
}

} // namespace zedo::mock_exam
