// The office chapter pages and the knowledge-point filter opened from real homes over the demo content: a WPS
// and an MS chapter question worked and scored, the category rail, the number picker and the search, and the
// spreadsheet page narrowed to one knowledge point.

#include <QApplication>
#include <QListWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/office_bank_loaders_start.h"
#include "app/office_pages_start.h"
#include "app/operation_pages_start.h"
#include "base/errors.h"
#include "base/record_text.h"
#include "pages/office/ui/chapter_badge.h"
#include "pages/office/ui/chapter_pages.h"
#include "pages/office/ui/chapter_search.h"
#include "pages/office/ui/knowledge_point_window.h"
#include "pages/office/ui/reference_score_window.h"
#include "pages/office/ui/sheet_pages.h"
#include "pages/operation/ui/chapter_picker.h"
#include "shell/home_configs.h"
#include "shell/subject_bank_loaders.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/control_events.h"
#include "support/modal_answers.h"
#include "support/offline_selector.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_badges.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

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
    /// `edit` may change the resources before the home is built.
    explicit DemoHome(const std::string& code, const std::string& name, const std::vector<std::string>& operations = {},
                      const std::function<void(Value&)>& edit = {})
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
        if (edit)
            edit(runtime.resources);
        home = shell::create_subject_home(&selector, std::move(runtime));
        home->show();
    }
    ~DemoHome() { delete home; }

    template <class Page> Page* open(const char* group, const char* button)
    {
        // A page that fails to open shows the home's error box, answered here so that the test reports it.
        zedo::testing::ModalAnswers boxes;
        QTest::mouseClick(home->feature_button(group, button), Qt::LeftButton);
        Page* shown = nullptr;
        const auto find = [&shown] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* page = qobject_cast<Page*>(window); page && page->isVisible())
                    shown = page;
            }
            return shown != nullptr;
        };
        zedo::testing::wait_until([&] { return find() || !boxes.boxes.empty(); });
        EXPECT_EQ(boxes.last_box(), "");
        return shown;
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

/// The WPS Writer chapter page of subject 14, opened from its home and closed at the end.
struct WpsWriterChapter {
    DemoHome demo{"14", "一级WPS"};
    pages::WpsChapterOfficeQuestionPage* page = demo.open<pages::WpsChapterOfficeQuestionPage>("章节练习", "WPS文字");

    ~WpsWriterChapter()
    {
        if (page != nullptr) {
            page->close();
            EXPECT_TRUE(zedo::testing::wait_until_gone(page));
        }
    }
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

/// The frame a chapter button sits in, where the page placed it.
QRect placed(QWidget* button)
{
    return button != nullptr && button->parentWidget() != nullptr ? button->parentWidget()->geometry() : QRect();
}

TEST(ChapterPagesStartTest, TheChapterWindowHasItsOwnLayout)
{
    WpsWriterChapter chapter;
    pages::WpsChapterOfficeQuestionPage* page = chapter.page;
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    // Toolbar: five chapter buttons 60 x 29, 4 apart from x 9; no bank filter; the dock box at the right.
    const std::vector<std::string> tools = {"返回", "上一题", "下一题", "抽题", "查找"};
    for (std::size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(placed(page->toolbar_button(tools[i])), QRect(9 + static_cast<int>(i) * 64, 9, 60, 29)) << tools[i];
    EXPECT_EQ(page->toolbar_button("题库"), nullptr);
    EXPECT_EQ(page->practice_toolbar()->height(), 47);
    const QWidget* toolbar = page->practice_toolbar();
    EXPECT_EQ(page->dock_box()->geometry(), QRect(toolbar->width() - 97, 4, 90, 38));
    EXPECT_EQ(placed(page->toolbar_button("小窗\n置顶")), QRect(0, 0, 42, 38));
    EXPECT_EQ(placed(page->toolbar_button("左停靠")), QRect(48, 0, 42, 18));
    EXPECT_EQ(placed(page->toolbar_button("右停靠")), QRect(48, 20, 42, 18));
    // The information labels end 106 pixels in from the right edge.
    const QWidget* strip = page->timer_label()->parentWidget();
    EXPECT_EQ(strip->geometry().right() + 1, toolbar->width() - 106);
    EXPECT_EQ(strip->y(), 12);

    // Rail, question and side panel; the side panel holds the six actions only, two columns from x 17.
    EXPECT_EQ(page->category_rail()->width(), 191);
    EXPECT_EQ(page->practice_side_panel()->width(), 277);
    const std::vector<std::string> actions = {"考生文件夹", "工具箱", "抽取资源", "查看原始素材", "满分答案", "总评分"};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2);
        EXPECT_EQ(placed(page->toolbar_button("side:" + actions[i])), QRect(17 + column * 128, 15 + row * 42, 114, 34))
            << actions[i];
    }
    for (const QLabel* label : page->practice_side_panel()->findChildren<QLabel*>())
        EXPECT_NE(label->text().toStdString(), "题目来源");
    // Category entries: 30 high, 8 in from the sides inside the rail's 1-pixel border, 2 apart.
    const std::vector<QWidget*>& frames = page->category_frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0]->geometry(), QRect(9, 9, 191 - 18, 30));
    EXPECT_EQ(frames[1]->y(), 9 + 30 + 2);
    // The badge of the chapter pages, and the notice of extracted resources.
    auto* badge = qobject_cast<pages::WpsChapterQuestionNumberBadge*>(page->question_badge());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->size(), QSize(36, 36));
    EXPECT_EQ(page->resource_toast()->size(), QSize(222, 101));
    // A prompt of one display line takes its line plus one, but never fewer than three lines.
    ASSERT_EQ(page->prompt_text()->document()->lineCount(), 1);
    EXPECT_EQ(page->prompt_lines(), 3);
}

TEST(ChapterPagesStartTest, AWpsWriterChapterQuestionIsWorkedFromTheHome)
{
    WpsWriterChapter chapter;
    pages::WpsChapterOfficeQuestionPage* page = chapter.page;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 章节练习");
    const auto counts = page->chapter_navigation().category_counts();
    ASSERT_GE(counts.size(), 2u);
    std::vector<std::string> rail;
    std::vector<std::string> expected;
    for (QPushButton* button : page->category_buttons())
        rail.push_back(button->text().toStdString());
    for (const auto& [name, count] : counts)
        expected.push_back(name + " (" + std::to_string(count) + ")");
    EXPECT_EQ(rail, expected);
    ASSERT_EQ(page->question_bank().size(), counts[0].second);
    ASSERT_GE(counts[0].second, 5u);
    EXPECT_EQ(page->toolbar_labels().front()->text().toStdString(), counts[0].first);
    // The time on the question counts up and starts again with the next question.
    for (int i = 0; i < 61; ++i)
        page->_tick_elapsed();
    EXPECT_EQ(page->timer_label()->text().toStdString(), "00:01:01");

    // The student's full-score answer, scored: the state outlives a trip to another category.
    page->_next_question();
    EXPECT_EQ(page->timer_label()->text().toStdString(), "00:00:00");
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->toolbar_button("side:满分答案"), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for_boxes(1));
    EXPECT_EQ(boxes.last_box(), "满分答案|满分答案生成成功，文件已经保存到考生文件夹。");
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    ASSERT_EQ(page->question_states()[1], "correct");
    // The chapter pages score into the grid, in tenths of a point on the WPS pages.
    auto* report = qobject_cast<pages::OfficeReferenceScoreWindow*>(page->last_score_window());
    ASSERT_NE(report, nullptr);
    const std::string full = base::text_of(page->_current_question().get("score"));
    EXPECT_EQ(report->heading()->text().toStdString(), "评分结束。本题满分" + full + ".0分，考生得分" + full + "分");
    report->close();
    const std::string scored = record_id(*page);

    page->_load_question(4);
    const std::string fifth = record_id(*page);
    const std::size_t other = counts.size() - 1;
    QTest::mouseClick(page->category_buttons()[other], Qt::LeftButton);
    EXPECT_EQ(page->question_bank().size(), counts[other].second);
    EXPECT_EQ(page->current_question_index(), 0u);
    EXPECT_EQ(page->toolbar_labels().front()->text().toStdString(), counts[other].first);
    // "下一题" on the category's last question keeps the page as it was.
    const std::size_t last = counts[other].second - 1;
    page->_load_question(last);
    page->_next_question();
    EXPECT_EQ(page->current_question_index(), last);
    QTest::mouseClick(page->category_buttons()[0], Qt::LeftButton);
    EXPECT_EQ(page->current_question_index(), 4u);
    EXPECT_EQ(record_id(*page), fifth);
    EXPECT_EQ(page->question_states()[1], "correct");
    EXPECT_EQ(page->chapter_state(scored), "correct");
    page->_load_question(1);
    EXPECT_EQ(page->question_badge()->current_palette(), ui_kit::question_number_badge_palette("correct"));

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
    EXPECT_EQ(picker->selected(), 1u);
    EXPECT_EQ(picker->number_buttons()[1]->state(), "correct");
    picker->select(3);
    picker->confirm();
    QApplication::processEvents();
    EXPECT_EQ(page->current_question_index(), 3u);
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
}

TEST(ChapterPagesStartTest, TheSearchFindsOneSeveralOrNoQuestions)
{
    WpsWriterChapter chapter;
    pages::WpsChapterOfficeQuestionPage* page = chapter.page;
    ASSERT_NE(page, nullptr);
    subjects::WpsChapterNavigation& navigation = page->chapter_navigation();
    const auto counts = navigation.category_counts();
    ASSERT_GE(counts.size(), 2u);
    const std::string other = counts.back().first;
    zedo::testing::ModalAnswers boxes;
    const auto search = [&](const std::string& keyword) {
        boxes.prompt_answers.push_back(keyword);
        const int prompts = boxes.prompts_seen;
        QTest::mouseClick(page->toolbar_button("查找"), Qt::LeftButton);
        EXPECT_TRUE(zedo::testing::wait_until([&] { return boxes.prompts_seen > prompts; }));
    };

    // A text found in exactly one record of another category switches the rail to it.
    std::string unique_id;
    std::string unique_record;
    const Value in_other = navigation.search(Value(other));
    for (const Value& record : in_other.items()) {
        const std::string internal = base::member_text(record, "internal_id");
        if (navigation.search(Value(internal)).size() == 1) {
            unique_id = internal;
            unique_record = base::member_text(record, "id");
        }
    }
    ASSERT_FALSE(unique_id.empty());
    search(unique_id);
    EXPECT_EQ(record_id(*page), unique_record);
    EXPECT_EQ(navigation.active_category(), other);

    // Several matches: the result window, its first line selected; Return enters the selected line.
    page->_select_chapter_category(counts.front().first);
    const std::string keyword = counts.front().first;
    const Value matches = navigation.search(Value(keyword));
    ASSERT_GE(matches.size(), 2u);
    search(keyword);
    auto* window = qobject_cast<pages::ChapterSearchWindow*>(page->search_window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "查找题目 - 共" + std::to_string(matches.size()) + "题");
    ASSERT_EQ(static_cast<std::size_t>(window->result_list()->count()), matches.size());
    EXPECT_EQ(window->result_list()->currentRow(), 0);
    const Value& chosen = matches.items().back();
    EXPECT_EQ(window->result_list()->item(window->result_list()->count() - 1)->text().toStdString(),
              pages::chapter_search_line(chosen));
    window->result_list()->setCurrentRow(window->result_list()->count() - 1);
    QTest::keyClick(window->result_list(), Qt::Key_Return);
    EXPECT_TRUE(zedo::testing::wait_until([&] { return page->search_window() == nullptr; }));
    EXPECT_EQ(record_id(*page), base::member_text(chosen, "id"));
    EXPECT_EQ(page->current_question_index() + 1,
              static_cast<std::size_t>(*base::integer_member(chosen, "category_index")));
    EXPECT_EQ(page->search_window(), nullptr);

    // No match: the box, and the page stays as it was.
    const std::string before = record_id(*page);
    const std::size_t seen = boxes.boxes.size();
    search("没有这种题目");
    ASSERT_TRUE(boxes.wait_for_boxes(seen + 1));
    EXPECT_EQ(boxes.last_box(), "查找题目|没有找到相关题目。");
    EXPECT_EQ(record_id(*page), before);
}

TEST(ChapterPagesStartTest, TheParagraphMarkQuestionExplainsItsSetting)
{
    WpsWriterChapter chapter;
    pages::WpsChapterOfficeQuestionPage* page = chapter.page;
    ASSERT_NE(page, nullptr);
    page->_select_chapter_record("WPSWORD-CH014");
    ASSERT_EQ(record_id(*page), "WPSWORD-CH014");
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->toolbar_button("side:满分答案"), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for_boxes(1));
    EXPECT_EQ(boxes.last_box(), "显示段落标记 - 操作提示|本题文档已还原。请通过“工具箱”打开文档，在WPS文字“开始”选项卡中开启"
                                "“显示段落标记”。\n\n评分读取WPS当前实际显示状态，请完成上述操作后再点击“总评分”。");
    // The live setting cannot be read here, so scoring fails with the question's own advice.
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for_boxes(2));
    EXPECT_EQ(boxes.last_box(), "暂不能评分|请在WPS文字中激活通过“工具箱”打开的本题考生文档，然后重新点击“总评分”。");
}

TEST(ChapterPagesStartTest, ACategoryWhoseSessionsCannotBeMadeLeavesThePageAsItWas)
{
    // Every record of the section's last category names an answer folder that does not exist.
    std::string broken;
    DemoHome demo("14", "一级WPS", {}, [&broken](Value& resources) {
        Value& office = resources.as_map()["chapter_banks"].as_map()["office"];
        for (const Value& record : office.items()) {
            if (base::member_text(record, "section_code") == "wps_word")
                broken = base::member_text(record, "category");
        }
        for (Value& record : office.items()) {
            if (base::member_text(record, "section_code") == "wps_word" &&
                base::member_text(record, "category") == broken)
                record.as_map()["answer_patch_dir"] = Value("missing/patch");
        }
    });
    auto* page = demo.open<pages::WpsChapterOfficeQuestionPage>("章节练习", "WPS文字");
    ASSERT_NE(page, nullptr);
    const std::string first = page->chapter_navigation().active_category();
    ASSERT_NE(first, broken);
    page->_load_question(1);
    const std::string shown = record_id(*page);
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->category_buttons().back(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for_boxes(1));
    // The error is shown, not thrown into the event loop, and the page stays on its category and question.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last_box().rfind(broken + "|", 0), 0u) << boxes.last_box();
    EXPECT_EQ(page->chapter_navigation().active_category(), first);
    EXPECT_EQ(record_id(*page), shown);
    page->_next_question();
    EXPECT_EQ(page->current_question_index(), 2u);
    page->close();
    EXPECT_TRUE(zedo::testing::wait_until_gone(page));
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
    } cases[] = {{"WPS文字", 0, 36, "WPSWORD-CH232", "一、（一, 二, 三…）"},
                 {"WPS文字", 2, 27, "WPSWORD-CH236", "圆角矩形"},
                 {"WPS表格", 1, 10, "WPSSHEET-CH238", "H2:I5；期评成绩；A2:F104"}};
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
        ASSERT_TRUE(boxes.wait_for_boxes(1));
        QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
        auto* report = qobject_cast<pages::OfficeReferenceScoreWindow*>(page->last_score_window());
        ASSERT_NE(report, nullptr) << boxes.last_box();
        const std::string full = base::text_of(page->_current_question().get("score"));
        const std::string heading = report->heading()->text().toStdString();
        EXPECT_TRUE(heading.ends_with("考生得分" + full + "分")) << heading;
        // The first condition row's candidate answer, as the explicit rule read it from the answer.
        EXPECT_EQ(report->cell_text(2, 7), item.first_answer);
        EXPECT_EQ(report->cell_text(2, 8), "正确");
        EXPECT_EQ(page->question_states()[item.index], "correct");
        report->close();
        page->close();
        EXPECT_TRUE(zedo::testing::wait_until_gone(page));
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
    testing::copy_over(DEMO / base::member_text(record, "full_answer_dir") / candidate.filename(), candidate);
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    auto* report = qobject_cast<pages::OfficeReferenceScoreWindow*>(page->last_score_window());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->heading()->text().toStdString(), "评分结束。本题满分2.5分，考生得分2.5分");
    // The rows of a record scored in tenths show tenths of a point, not hundredths (a tenth of the score).
    int row = 2;
    ASSERT_FALSE(report->groups().empty());
    for (const ui_kit::ReferenceScoreGroup& group : report->groups()) {
        ASSERT_FALSE(group.max_hundredths);
        EXPECT_DOUBLE_EQ(std::stod(report->cell_text(row, 1)), std::stod(base::text_of(&group.max_units)) / 10);
        EXPECT_EQ(report->cell_text(row, 1), report->cell_text(row, 2));
        row += std::max(1, group.rowspan);
    }
    EXPECT_EQ(page->question_states()[0], "correct");
    report->close();

    // Choosing the worked question again in the picker starts it from fresh materials.
    testing::copy_over(DEMO / base::member_text(record, "full_answer_dir") / candidate.filename(), candidate);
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
    EXPECT_TRUE(zedo::testing::wait_until_gone(page));
}

TEST(ChapterPagesStartTest, TheMsWriterToolboxOpensTheCandidateWithItsRegisteredProgram)
{
    DemoHome demo("15", "一级MS");
    std::vector<fs::path> opened;
    pages::OperationPageSettings settings = operation_page_settings(*demo.home, demo.dir.path() / "app");
    settings.open_document = [&](const fs::path& path) { opened.push_back(path); };
    settings.start_program = [](const std::vector<std::string>& arguments) {
        ADD_FAILURE() << "a program was started: " << arguments.front();
    };
    std::unique_ptr<pages::MsChapterOfficeQuestionPage> page(pages::MsChapterOfficeQuestionPage::create(
        {demo.home, demo.home, demo.home->subject(), settings, std::nullopt}, "ms_word"));
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->toolbar_button("side:工具箱"), Qt::LeftButton);
    zedo::testing::wait_until([&] { return !opened.empty() || !boxes.boxes.empty(); });
    EXPECT_EQ(boxes.last_box(), "");
    const fs::path candidate = page->_current_wps_session().candidate_file_path();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], candidate);
    EXPECT_TRUE(fs::is_regular_file(candidate));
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
    EXPECT_TRUE(zedo::testing::wait_until_gone(page));
}

} // namespace
} // namespace zedo::app
