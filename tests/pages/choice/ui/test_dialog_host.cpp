/*
 * Shows that the search window and the bank filter need nothing from a page but the
 * ChoiceDialogHost interface. A small host serves two records without options and writes down what
 * the dialogs ask of it: the position to load, the status text and the chosen sessions. The test
 * drives both dialogs directly and then reads those notes.
 */
#include "pages/choice/ui/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "base/json.h"
#include "pages/choice/session.h"

namespace zedo::pages {
namespace {

/// A practice page of operation questions (no options) that offers the search window and the bank filter.
class OperationHost : public ChoiceDialogHost {
public:
    OperationHost()
    {
        // The two records share no searched word and no exam session, so a hit can be traced to
        // exactly one of them.
        for (const char* record : {R"({"internal_id": 301, "title": "复制文件", "analysis": "使用资源管理器",
                                       "exam_sessions": [77]})",
                                   R"({"internal_id": 302, "title": "新建文件夹", "analysis": "右键菜单",
                                       "exam_sessions": [75]})"}) {
            questions.push_back(base::json::parse(record));
        }
    }

    QWidget* dialog_owner() override { return &window; }
    bool dialog_reference_variant() const override { return false; }
    std::vector<std::pair<int, Value>> dialog_search(const std::string& keywords) const override
    {
        return search_question_list(questions, keywords);
    }
    void dialog_load(int position) override { loaded = position; }
    void dialog_status(const std::string& text) override { status = text; }
    std::vector<long long> dialog_sessions() const override { return available_exam_sessions(questions); }
    std::string dialog_session_date(long long session) const override { return choice_session_date(session); }
    ChoiceFilterResult dialog_apply_filter(const std::optional<std::set<long long>>& sessions) override
    {
        // The request is only noted and the questions stay as they are, which is why the status
        // text later still speaks of 2 questions.
        filtered = sessions;
        return ChoiceFilterResult::Applied;
    }
    std::size_t dialog_question_count() const override { return questions.size(); }

    QWidget window;
    std::vector<Value> questions;
    // Starts at -1, which is no valid position, so a later 0 proves that dialog_load was called.
    int loaded = -1;
    std::string status;
    std::optional<std::set<long long>> filtered;
};

TEST(ChoiceDialogHost, SearchAndFilterServeAnOperationPage)
{
    OperationHost host;
    host.window.show();
    auto* search = new ChoiceSearchWindow(host);
    // The three keywords match an internal id, a title and an analysis text. One row after each
    // run also shows that a new search replaces the old rows instead of adding to them.
    for (const char* keywords : {"302", "新建", "资源管理器"}) {
        search->entry()->setText(QString::fromUtf8(keywords));
        search->run_search();
        EXPECT_EQ(search->rows().size(), 1u) << keywords;
    }
    search->entry()->setText(QStringLiteral("右键"));
    search->run_search();
    ASSERT_EQ(search->rows().size(), 1u);
    EXPECT_TRUE(static_cast<QLabel*>(search->rows()[0])->text().contains(QStringLiteral("【内部题号：302】")));

    auto* filter = new ChoiceBankFilter(host);
    // This mode keeps the newest session alone: of 77 and 75 only 77 reaches the host.
    filter->modes()[1]->setChecked(true);
    filter->apply();
    EXPECT_EQ(host.filtered, (std::set<long long>{77}));
    EXPECT_EQ(host.loaded, 0);
    EXPECT_EQ(host.status, "已应用题库版本筛选，共 2 题。");
    delete search;
}

} // namespace
} // namespace zedo::pages
