// The office chapter pages and the knowledge-point filter opened from real homes over the demo content: a WPS
// and an MS chapter question worked and scored, the category rail, the number picker and the search, and the
// spreadsheet page narrowed to one knowledge point.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/office_bank_loaders_start.h"
#include "app/office_pages_start.h"
#include "base/errors.h"
#include "base/record_text.h"
#include "pages/ui/knowledge_point_window.h"
#include "pages/ui/office_chapter_pages.h"
#include "pages/ui/office_reference_score_window.h"
#include "pages/ui/office_score_window.h"
#include "pages/ui/office_sheet_pages.h"
#include "pages/ui/operation_chapter_picker.h"
#include "shell/home_configs.h"
#include "shell/subject_bank_loaders.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/modal_answers.h"
#include "support/offline_selector.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_badges.h"
#include "wps_spreadsheet_scoring/operation_question_session.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;

const fs::path DEMO = ZEDO_CONTENT_DEMO;

/// A subject's resources on the demo: its choice bank, the operation banks named and its chapter banks, all
/// through their real loaders with the asset checks.
Value demo_resources(const std::string& code, const std::vector<std::string>& operations)
{
    register_office_bank_loaders(shell::bank_loader_table());
    const shell::SubjectBankLayout* layout = shell::subject_bank_layout(code);
    Value banks = Value::map();
    for (const shell::BankSource& source : layout->operations) {
        if (std::find(operations.begin(), operations.end(), source.key) != operations.end())
            banks.as_map()[std::string(source.key)] = shell::load_bank(source, code, DEMO, Value::map(), true);
    }
    Value chapters = Value::map();
    for (const shell::BankSource& source : layout->chapters)
        chapters.as_map()[std::string(source.key)] = shell::load_bank(source, code, DEMO, Value::map(), true);
    base::Map resources;
    resources.set("content_root", DEMO.string());
    resources.set("choice_bank", shell::load_bank(layout->choice, code, DEMO, Value::map(), false));
    resources.set("operation_banks", banks);
    resources.set("chapter_banks", chapters);
    return Value(std::move(resources));
}

/// A home of the subject on the demo content, with the office pages registered in an application folder of the
/// test; the per-user workspace lies beside it.
struct DemoHome {
    explicit DemoHome(const std::string& code, const std::string& name, const std::vector<std::string>& operations = {})
        : workspace("LOCALAPPDATA", (dir.path() / "user").string()),
          selector(zedo::testing::offline_selector_setup(dir.path() / "app"))
    {
        register_office_pages(dir.path() / "app");
        shell::SubjectRuntimeContext runtime;
        runtime.code = code;
        runtime.subject = {code, name, "一级", false, ""};
        runtime.profile = shell::subject_profile_for(code);
        runtime.home_config = shell::home_config_for_subject(code);
        runtime.resources = demo_resources(code, operations);
        home = shell::create_subject_home(&selector, std::move(runtime));
        home->show();
    }
    ~DemoHome() { delete home; }

    template <class Page> Page* open(const char* group, const char* button)
    {
        // A page that fails to open shows the home's error box, answered here so that the test reports it.
        zedo::testing::ModalAnswers boxes;
        QTest::mouseClick(home->feature_button(group, button), Qt::LeftButton);
        QTest::qWait(30);
        EXPECT_EQ(boxes.last_box(), "");
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* page = qobject_cast<Page*>(window); page && page->isVisible())
                return page;
        }
        return nullptr;
    }

    struct ScopedEnv {
        ScopedEnv(const char* name, const std::string& value) : name(name)
        {
            if (const char* old = std::getenv(name))
                previous = old;
            ::setenv(name, value.c_str(), 1);
        }
        ~ScopedEnv()
        {
            if (previous)
                ::setenv(name, previous->c_str(), 1);
            else
                ::unsetenv(name);
        }
        const char* name;
        std::optional<std::string> previous;
    };

    testing::TempDir dir;
    ScopedEnv workspace;
    shell::SubjectSelectorApp selector;
    shell::SubjectHomeShell* home = nullptr;
};

std::string record_id(const pages::WpsOfficeOperationQuestionPage& page)
{
    return base::member_text(page.current_record(), "id");
}

template <class Window> Window* shown_child(QWidget* page)
{
    for (Window* window : page->findChildren<Window*>()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

TEST(ChapterPagesStartTest, SectionsOutsideTheTableAreRefused)
{
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { pages::WpsChapterOfficeQuestionPage::section_constants("ms_word"); },
         "unsupported WPS chapter section: ms_word"},
        {[] { pages::MsChapterOfficeQuestionPage::section_constants("wps_word"); },
         "unsupported MS chapter section: wps_word"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "accepted: " << message;
        } catch (const base::ValueError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(ChapterPagesStartTest, FullScoreOfAChapterRecordComesFromItsOwnUnit)
{
    const auto record = [](std::optional<long long> hundredths, std::optional<long long> tenths) {
        Value value = Value::map();
        if (hundredths)
            value.as_map()["score_hundredths"] = static_cast<std::int64_t>(*hundredths);
        if (tenths)
            value.as_map()["score_tenths"] = static_cast<std::int64_t>(*tenths);
        return value;
    };
    // "2.5" for a fraction, "5" for a whole number kept as an integer.
    const auto shown = [](const Value& points) {
        return points.is_int() ? "int " + base::text_of(&points) : "float " + std::to_string(points.as_float());
    };
    EXPECT_EQ(shown(pages::chapter_record_score(record(250, 25))), "float 2.500000");
    EXPECT_EQ(shown(pages::chapter_record_score(record(std::nullopt, 50))), "int 5");
    EXPECT_EQ(shown(pages::chapter_record_score(record(std::nullopt, 25))), "float 2.500000");
    EXPECT_EQ(shown(pages::chapter_record_score(record(300, 25))), "int 3");
}

TEST(ChapterPagesStartTest, AWpsWriterChapterQuestionIsWorkedFromTheHome)
{
    DemoHome demo("14", "一级WPS");
    auto* page = demo.open<pages::WpsChapterOfficeQuestionPage>("章节练习", "WPS文字");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle().toStdString(), "reriziduvoded - 章节练习");
    std::vector<std::string> rail;
    for (QPushButton* button : page->category_buttons())
        rail.push_back(button->text().toStdString());
    EXPECT_EQ(rail, (std::vector<std::string>{"开始 (38)", "页面布局 (11)", "插入 (28)"}));
    ASSERT_EQ(page->question_bank().size(), 38u);
    EXPECT_EQ(page->toolbar_labels().front()->text().toStdString(), "开始");
    // The time on the question counts up and starts again with the next question.
    for (int i = 0; i < 61; ++i)
        page->_tick_elapsed();
    EXPECT_EQ(page->timer_label()->text().toStdString(), "00:01:01");

    // The student's full-score answer, scored: the state outlives a trip to another category.
    page->_next_question();
    EXPECT_EQ(page->timer_label()->text().toStdString(), "00:00:00");
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->toolbar_button("side:满分答案"), Qt::LeftButton);
    QTest::qWait(60);
    EXPECT_EQ(boxes.last_box(), "满分答案|满分答案生成成功，文件已经保存到考生文件夹。");
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    ASSERT_EQ(page->question_states()[1], "correct");
    if (QWidget* report = page->last_score_window())
        report->close();
    const std::string scored = record_id(*page);

    page->_load_question(4);
    const std::string fifth = record_id(*page);
    QTest::mouseClick(page->category_buttons()[2], Qt::LeftButton);
    EXPECT_EQ(page->question_bank().size(), 28u);
    EXPECT_EQ(page->current_question_index(), 0u);
    EXPECT_EQ(page->toolbar_labels().front()->text().toStdString(), "插入");
    // "下一题" on the category's last question keeps the page as it was.
    page->_load_question(27);
    page->_next_question();
    EXPECT_EQ(page->current_question_index(), 27u);
    QTest::mouseClick(page->category_buttons()[0], Qt::LeftButton);
    EXPECT_EQ(page->current_question_index(), 4u);
    EXPECT_EQ(record_id(*page), fifth);
    EXPECT_EQ(page->question_states()[1], "correct");
    EXPECT_EQ(page->chapter_state(scored), "correct");

    // The picker shows the remembered state and jumps to another question of the category.
    QTest::mouseClick(page->toolbar_button("抽题"), Qt::LeftButton);
    QPointer<pages::ChapterQuestionPicker> picker = qobject_cast<pages::ChapterQuestionPicker*>(page->picker_window());
    ASSERT_NE(picker, nullptr);
    // The topics are those the schema-2 records name; the reviewed chapters joined their reference topics.
    std::vector<std::string> topics;
    for (QLabel* label : picker->topic_labels())
        topics.push_back(label->text().toStdString());
    EXPECT_EQ(topics, (std::vector<std::string>{"字体设置", "文本效果", "段落设置", "查找替换", "替换格式", "文字工具",
                                                "项目符号和编号"}));
    EXPECT_EQ(picker->topic_frames()[2]->findChildren<ui_kit::QuestionPickerButton*>().size(), 12);
    picker->select(7);
    picker->confirm();
    QApplication::processEvents();
    EXPECT_EQ(page->current_question_index(), 7u);
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());

    // A search found in one record of another category switches the rail; no match changes nothing.
    boxes.prompt_answers.push_back(std::string("30050"));
    QTest::mouseClick(page->toolbar_button("查找"), Qt::LeftButton);
    EXPECT_EQ(base::member_text(page->_current_question(), "internal_id"), "30050");
    EXPECT_EQ(page->chapter_navigation().active_category(), "插入");
    const std::size_t at = page->current_question_index();
    boxes.prompt_answers.push_back(std::string("没有这种题目"));
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a second click at once would be a double click
    QTest::mouseClick(page->toolbar_button("查找"), Qt::LeftButton);
    QTest::qWait(60);
    EXPECT_EQ(boxes.last_box(), "查找题目|没有找到相关题目。");
    EXPECT_EQ(page->current_question_index(), at);
    page->close();
    QTest::qWait(60);
}

// The reviewed chapters of the schema-2 bank score through their explicit rules from the page: the
// full-score answer is correct, and the report shows what the rules read from it.
TEST(ChapterPagesStartTest, ReviewedWpsChaptersScoreTheirFullAnswerFromThePage)
{
    const struct {
        const char* button;
        std::size_t category;
        std::size_t index;
        const char* id;
        const char* first_answer;
    } cases[] = {{"WPS文字", 0, 36, "WPSWORD-CH232", "一、（chineseCounting）；二、（chineseCounting）"},
                 {"WPS文字", 2, 27, "WPSWORD-CH236", "roundRect"},
                 {"WPS表格", 1, 10, "WPSSHEET-CH238", "H2:I5；期评成绩；A2:F104；H2:I5"}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.id);
        DemoHome demo("14", "一级WPS");
        auto* page = demo.open<pages::WpsChapterOfficeQuestionPage>("章节练习", item.button);
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page->category_buttons()[item.category], Qt::LeftButton);
        page->_load_question(item.index);
        ASSERT_EQ(record_id(*page), item.id);
        zedo::testing::ModalAnswers boxes;
        QTest::mouseClick(page->toolbar_button("side:满分答案"), Qt::LeftButton);
        QTest::qWait(60);
        QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
        auto* report = qobject_cast<pages::OfficeScoreWindow*>(page->last_score_window());
        ASSERT_NE(report, nullptr) << boxes.last_box();
        EXPECT_EQ(report->status_pill()->text().toStdString(), "✓ 正确");
        // The first row's candidate answer, as the explicit rule read it from the answer.
        ASSERT_GE(report->detail_values().size(), 3u);
        EXPECT_EQ(report->detail_values()[2]->text().toStdString(), item.first_answer);
        EXPECT_EQ(page->question_states()[item.index], "correct");
        report->close();
        page->close();
        QTest::qWait(60);
    }
}

TEST(ChapterPagesStartTest, AnMsChapterQuestionScoresAPreparedAnswerAndRestartsFromThePicker)
{
    DemoHome demo("15", "一级MS");
    auto* page = demo.open<pages::MsChapterOfficeQuestionPage>("章节练习", "电子表格");
    ASSERT_NE(page, nullptr);
    const Value record = page->current_record();
    // Records without exact hundredths keep their tenths: 25 tenths are 2.5 points, not 0.25.
    ASSERT_FALSE(record.get("score_hundredths"));
    EXPECT_EQ(page->_current_question().get("score")->as_float(), 2.5);
    EXPECT_EQ(page->toolbar_labels().front()->text().toStdString(), base::member_text(record, "topic"));

    // The prepared answer: the bank's own answer workbook saved over the candidate.
    const fs::path candidate = page->_current_wps_session().candidate_file_path();
    fs::copy_file(DEMO / base::member_text(record, "full_answer_dir") / candidate.filename(), candidate,
                  fs::copy_options::overwrite_existing);
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    auto* report = qobject_cast<pages::OfficeReferenceScoreWindow*>(page->last_score_window());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->heading()->text().toStdString(), "评分结束。本题满分2.5分，考生得分2.5分");
    EXPECT_EQ(page->question_states()[0], "correct");
    report->close();

    // Choosing the worked question again in the picker starts it from fresh materials.
    fs::copy_file(DEMO / base::member_text(record, "full_answer_dir") / candidate.filename(), candidate,
                  fs::copy_options::overwrite_existing);
    QTest::mouseClick(page->toolbar_button("抽题"), Qt::LeftButton);
    QPointer<pages::ChapterQuestionPicker> picker = qobject_cast<pages::ChapterQuestionPicker*>(page->picker_window());
    ASSERT_NE(picker, nullptr);
    picker->select(0);
    picker->confirm();
    QApplication::processEvents();
    EXPECT_EQ(page->question_states()[0], "unanswered");
    EXPECT_TRUE(page->resource_toast()->isVisible());
    const fs::path material = DEMO / base::member_text(record, "materials_dir") / candidate.filename();
    EXPECT_EQ(fs::file_size(candidate), fs::file_size(material));
    page->close();
    QTest::qWait(60);
}

TEST(ChapterPagesStartTest, TheSpreadsheetPageNarrowsToOneKnowledgePoint)
{
    DemoHome demo("14", "一级WPS", {"spreadsheet"});
    auto* page = demo.open<pages::WpsSpreadsheetQuestionPage>("全真题库", "WPS表格");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->question_bank().size(), 20u);
    QTest::mouseClick(page->toolbar_button("题库"), Qt::LeftButton);
    auto* window = qobject_cast<pages::KnowledgePointWindow*>(page->bank_filter_window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "WPS表格章节知识点");
    ASSERT_FALSE(window->choice_buttons().empty());
    EXPECT_EQ(window->choice_buttons().front()->text(), "全部题目（20题）");
    ui_kit::PillButton* rename = nullptr;
    for (ui_kit::PillButton* button : window->choice_buttons()) {
        if (button->text() == "工作表重命名（9题）")
            rename = button;
    }
    ASSERT_NE(rename, nullptr);
    QTest::mouseClick(rename, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page->question_bank().size(), 9u);
    EXPECT_EQ(page->current_question_index(), 0u);
    EXPECT_EQ(page->kind_config().get("total")->small_int(), 9);
    ASSERT_TRUE(page->question_indices().has_value());
    EXPECT_EQ(page->question_indices()->size(), 9u);

    // Positions outside the bank are refused and the subset stays.
    EXPECT_THROW(page->_apply_question_indices(std::vector<std::size_t>{3, 20}), base::ValueError);
    EXPECT_THROW(page->_apply_question_indices(std::vector<std::size_t>{3, 3}), base::ValueError);
    EXPECT_EQ(page->question_bank().size(), 9u);

    // "全部题目" brings the whole bank back.
    QTest::mouseClick(page->toolbar_button("题库"), Qt::LeftButton);
    window = qobject_cast<pages::KnowledgePointWindow*>(page->bank_filter_window());
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->choice_buttons().front(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page->question_bank().size(), 20u);
    EXPECT_FALSE(page->question_indices().has_value());
    page->close();
    QTest::qWait(60);
}

} // namespace
} // namespace zedo::app
