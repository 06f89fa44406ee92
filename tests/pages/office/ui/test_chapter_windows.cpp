/*
 * Drives the chapter pages' helper windows and widgets as real Qt objects: the picker by question
 * number, the number badge, the search list and the knowledge-point filter, plus the static
 * functions that format scores. Helpers at the top build banks of records and answer states in
 * memory, and a test hands them to a window together with a callback that writes down what it
 * receives. Simulated clicks, keys or direct calls then move the selection, and the checks compare
 * captions, drawn items and the recorded calls. Windows are held in a QPointer where a test waits
 * for them to close, because they can be destroyed while the test still holds them.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "base/json.h"
#include <QListWidget>

#include "base/text.h"
#include "pages/office/ui/chapter_badge.h"
#include "pages/office/ui/chapter_pages.h"
#include "pages/office/ui/chapter_search.h"
#include "pages/office/ui/knowledge_point_filter_mixin.h"
#include "pages/office/ui/knowledge_point_window.h"
#include "pages/operation/ui/chapter_picker.h"
#include "support/control_events.h"
#include "support/screenshot.h"
#include "support/source_tree.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {
namespace {

namespace fs = std::filesystem;
using base::Value;
using zedo::testing::save_screenshot;

fs::path demo_root() {
    return zedo::testing::demo_content_root();
}

// The click lands at the widget's centre, computed from its current size, so the widget has to be
// laid out before this is called.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Cuts at the first "提示：" and drops the marker: "设置页边距。提示：使用页面设置对话框。" gives "设置页边距。" and
// "使用页面设置对话框。". Without the marker the whole title comes back with an empty hint. Positions and
// lengths both count bytes, so the cut never falls inside a character.
std::pair<std::string, std::string> split_hint(const std::string& title) {
    const std::size_t at = title.find("提示：");
    return at == std::string::npos ? std::pair(title, std::string())
                                   : std::pair(title.substr(0, at), title.substr(at + std::string("提示：").size()));
}

// A category of the WPS Writer section whose records carry their own picker topics (bank schema 2), in order.
Value category_records(const std::string& category, const std::vector<std::pair<std::string, int>>& topics) {
    // The total is summed before any record is built because every record's picker entry carries
    // the size of the whole category, 27 for three topics of 9.
    std::int64_t total = 0;
    for (const auto& topic : topics) {
        total += topic.second;
    }
    Value records = Value::list();
    // The number runs on across topics instead of restarting. With topics of 9, the record at
    // index 9 is the first of the second topic and has category_index 10 and internal_id 40010.
    std::int64_t number = 0;
    for (const auto& [topic, count] : topics) {
        for (int i = 0; i < count; ++i) {
            ++number;
            base::Map picker;
            picker.set("schema_version", static_cast<std::int64_t>(2));
            picker.set("topic", topic);
            picker.set("category_count", total);
            base::Map record;
            record.set("id", "WPSWORD-T" + std::to_string(number));
            record.set("section_code", "wps_word");
            record.set("category", category);
            record.set("category_index", number);
            record.set("topic", topic);
            record.set("internal_id", 40000 + number);
            record.set("prompt", "完成“" + topic + "”的第" + std::to_string(number) + "个操作。");
            record.set("reference_picker", Value(std::move(picker)));
            records.append(Value(std::move(record)));
        }
    }
    return records;
}

// Starts with every question unanswered and then overwrites the named positions. Positions are
// zero-based and must be below count; if one is named twice, the later entry wins.
Value states_with(std::size_t count, std::vector<std::pair<std::size_t, const char*>> set) {
    Value states = Value::list();
    for (std::size_t i = 0; i < count; ++i) {
        states.append(Value("unanswered"));
    }
    for (const auto& [index, state] : set) {
        states.items()[index] = Value(state);
    }
    return states;
}

TEST(ChapterQuestionPicker, GroupsByTopicAndMovesOnlyWhenThePageAgrees) {
    QWidget page;
    // 27 questions in three topics: three headed rows, each holding all of its topic's circles.
    const Value records = category_records("页面布局", {{"页面设置", 9}, {"页面背景", 9}, {"分栏", 9}});
    std::vector<std::size_t> moves;
    // The callback holds this flag by reference, so changing it later in the test changes the
    // answer the already open picker gets.
    bool agree = false;
    QPointer<ChapterQuestionPicker> picker = open_chapter_question_picker(
        &page, "wps_word", "页面布局", records, states_with(27, {{0, "correct"}, {4, "wrong"}}), 3, split_hint,
        [&](std::size_t index) {
            moves.push_back(index);
            return agree;
        });
    ASSERT_FALSE(picker.isNull());
    EXPECT_EQ(picker->windowTitle().toStdString(), "按题号选择题目");
    // The counts follow from the states passed in: position 0 is correct, position 4 is wrong, and
    // the other 25 are unanswered and have no count of their own here.
    EXPECT_EQ(picker->summary_label()->text().toStdString(), "总题量：27  做对：1  做错：1  标记：0");
    std::vector<std::string> topics;
    for (QLabel* label : picker->topic_labels()) {
        topics.push_back(label->text().toStdString());
    }
    EXPECT_EQ(topics, (std::vector<std::string>{"页面设置", "页面背景", "分栏"}));
    // The legend's "未做" is a plain circle outlined in `cool_line`.
    bool legend_found = false;
    // The legend entry is found by its text among all canvases, so its place in the window does
    // not matter. The flag is needed because a loop that finds no match would otherwise pass
    // without checking anything.
    for (const auto* canvas : picker->findChildren<ui_kit::Canvas*>()) {
        const auto& items = canvas->items();
        if (items.size() == 2 && items[1].options.text == "未做") {
            legend_found = true;
            EXPECT_EQ(items[0].coords, (std::vector<double>{4, 6, 22, 24}));
            EXPECT_EQ(items[0].options.outline, ui_kit::color("cool_line"));
            EXPECT_EQ(items[0].options.width, 2.0);
        }
    }
    EXPECT_TRUE(legend_found);
    for (QWidget* row : picker->topic_frames()) {
        const auto circles = row->findChildren<ui_kit::QuestionPickerButton*>();
        ASSERT_EQ(circles.size(), 9);
        // One row: every circle of the topic at the same height.
        EXPECT_EQ(circles.front()->y(), circles.back()->y());
    }
    // The selection at opening is the page's question; a click selects another.
    EXPECT_EQ(picker->selected(), 3U);
    // The selection is a zero-based index while the label counts from one: index 3 reads as
    // question 4, whose internal number is 40000 + 4.
    EXPECT_EQ(picker->selected_label()->text().toStdString(), "选中第4题  内部编号：40004");
    EXPECT_TRUE(save_screenshot(picker, "chapter_picker.png"));
    // Index 9 is the tenth question, the first one of the second topic, so the button list runs
    // across topics in record order.
    click(picker->number_buttons()[9]);
    EXPECT_EQ(picker->selected(), 9U);
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), records.items()[9].get("prompt")->as_text());

    // A refused move keeps the picker open; an agreed one closes it.
    QTest::keyClick(picker, Qt::Key_Return);
    // The single entry also shows that the click above only selected: the page is asked when the
    // choice is confirmed, not when a circle is pressed.
    EXPECT_EQ(moves, std::vector<std::size_t>{9});
    EXPECT_TRUE(picker->isVisible());
    agree = true;
    picker->confirm();
    QApplication::processEvents();
    // The refusal left the selection at 9, so the second confirmation asks about the same question
    // again.
    EXPECT_EQ(moves, (std::vector<std::size_t>{9, 9}));
    // Closing may hide the picker or destroy it. The null test has to come first, as the pointer
    // cannot be used once the picker is gone.
    EXPECT_TRUE(zedo::testing::wait_until([&] { return picker.isNull() || !picker->isVisible(); }));
}

TEST(ChapterQuestionPicker, PreviewOfAnImageQuestionAndTheModelRefusals) {
    QWidget page;
    Value records = category_records("页面布局", {{"页面设置", 5}, {"分栏", 6}});
    // Three kinds of record are needed: record 0 names a picture that cannot be loaded, record 1
    // one that exists below the demo content root, and the others name none.
    records.items()[0].as_map()["question_image"] = Value("assets/none/missing.png");
    records.items()[0].as_map()["prompt"] = Value("设置页边距。提示：使用页面设置对话框。");
    records.items()[1].as_map()["question_image"] = Value("assets/demo/carousel_1.png");
    records.items()[1].as_map()["prompt"] = Value("设置纸张。");
    std::size_t calls = 0;
    ChapterQuestionPicker* picker = open_chapter_question_picker(
        &page, "wps_word", "页面布局", records, states_with(11, {}), 0, split_hint,
        [&](std::size_t) { return ++calls > 0; }, demo_root());
    ASSERT_NE(picker, nullptr);
    // The image does not load: the prompt and the hint, no picture; a question without image shows its title alone.
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), "设置页边距。\n提示：使用页面设置对话框。");
    EXPECT_TRUE(picker->preview_photo().isNull());
    picker->select(2);
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), records.items()[2].get("prompt")->as_text());
    picker->select(1);
    EXPECT_FALSE(picker->preview_photo().isNull());
    // Qt represents a picture embedded in a text document by the object replacement character in
    // its plain text, so this shows that the picture is in the preview itself and not merely
    // loaded.
    EXPECT_TRUE(picker->preview_text()->toPlainText().contains(QChar::ObjectReplacementCharacter));
    QTest::keyClick(picker, Qt::Key_Escape);
    // Selecting questions and leaving with Escape must not ask the page to move.
    EXPECT_EQ(calls, 0U);

    // States that do not align with the records open nothing.
    EXPECT_EQ(open_chapter_question_picker(&page, "wps_word", "页面布局", records, states_with(10, {}), 0, split_hint,
                                           [](std::size_t) { return true; }),
              nullptr);
}

TEST(ChapterQuestionNumberBadge, DrawsTheCircleAndNumberInThePaletteOfTheResultAtOnce) {
    QWidget parent;
    WpsChapterQuestionNumberBadge badge(&parent);
    EXPECT_EQ(badge.size(), QSize(36, 36));
    // Each row maps a result to the colour names of fill, outline and number. A missing result and
    // "unanswered" must look the same, so both rows carry the same three names.
    const struct {
        std::optional<std::string> result;
        const char* fill;
        const char* outline;
        const char* text;
    } cases[] = {
        {"correct", "correct_background", "correct", "correct_text"},
        {"wrong", "wrong_background", "wrong", "wrong_text"},
        {std::nullopt, "card_background", "border_default", "text_primary"},
        {"unanswered", "card_background", "border_default", "text_primary"},
    };
    // The number is set once, before the loop; the text check in each round shows that a change of
    // result leaves it in place.
    badge.set_number("12");
    for (const auto& c : cases) {
        badge.set_result(c.result);
        // No animation: the items change with the call.
        const auto& items = badge.items();
        ASSERT_EQ(items.size(), 2U);
        EXPECT_EQ(items[0].kind, ui_kit::ItemKind::Oval);
        // The circle spans 3 to 33 in a 36 pixel badge, which puts its centre at 18, where the
        // number is anchored. With an outline 2 wide, the drawing reaches from 2 to 34 and is not
        // clipped at the edge.
        EXPECT_EQ(items[0].coords, (std::vector<double>{3, 3, 33, 33}));
        EXPECT_EQ(items[0].options.width, 2.0);
        EXPECT_EQ(items[0].options.fill, ui_kit::color(c.fill));
        EXPECT_EQ(items[0].options.outline, ui_kit::color(c.outline));
        EXPECT_EQ(items[1].kind, ui_kit::ItemKind::Text);
        EXPECT_EQ(items[1].options.text, "12");
        EXPECT_EQ(items[1].coords, (std::vector<double>{18, 18}));
        EXPECT_EQ(items[1].options.fill, ui_kit::color(c.text));
        EXPECT_EQ(items[1].options.font.size, ui_kit::font_for("body_strong").size);
    }
}

Value search_match(const char* id, std::int64_t internal_id, const char* category, std::int64_t position,
                   const std::string& prompt) {
    return Value(base::Map{{"id", id},
                           {"internal_id", internal_id},
                           {"category", category},
                           {"category_index", position},
                           {"prompt", prompt}});
}

TEST(ChapterSearchWindow, ListsEveryMatchAndEntersTheSelectedOne) {
    // The prompt's white space collapses and only its first 80 characters are shown.
    std::string long_prompt = "设置  段落\n\t缩进";
    for (int i = 0; i < 100; ++i) {
        long_prompt += "字";
    }
    std::string shown = "[30001] 开始 第3题  设置 段落 缩进";
    // After collapsing, "设置 段落 缩进" has 8 characters including its two spaces, so 72 more reach the
    // limit of 80 and the other 28 of the 100 are cut. The limit counts characters; in UTF-8 bytes
    // the text would end much earlier.
    for (int i = 0; i < 72; ++i) {
        shown += "字";
    }
    EXPECT_EQ(chapter_search_line(search_match("A", 30001, "开始", 3, long_prompt)), shown);

    QWidget page;
    Value matches = Value::list();
    matches.append(search_match("WPSWORD-CH002", 30002, "开始", 2, "设置字体。"));
    matches.append(search_match("WPSWORD-CH040", 30040, "插入", 4, "插入表格。"));
    matches.append(search_match("WPSWORD-CH041", 30041, "插入", 5, "插入图片。"));
    std::vector<std::string> entered;
    // Every way of entering a match closes the window, so each one needs a fresh window. The
    // returned QPointer turns null once the window is destroyed, which is what the waits below
    // look for.
    const auto open = [&] {
        auto* window = new ChapterSearchWindow(&page, matches, [&](const std::string& id) { entered.push_back(id); });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return QPointer<ChapterSearchWindow>(window);
    };
    QPointer<ChapterSearchWindow> window = open();
    EXPECT_EQ(window->windowTitle().toStdString(), "查找题目 - 共3题");
    EXPECT_EQ(window->heading()->text().toStdString(), "共找到 3 道题，双击进入");
    ASSERT_EQ(window->result_list()->count(), 3);
    EXPECT_EQ(window->result_list()->item(1)->text().toStdString(), "[30040] 插入 第4题  插入表格。");
    // The first row is selected from the start, so the window can be confirmed without touching
    // the list.
    EXPECT_EQ(window->result_list()->currentRow(), 0);
    EXPECT_TRUE(save_screenshot(window, "chapter_search.png"));

    // Return on the list, a double click and the button each enter the selected match and close the window.
    window->result_list()->setCurrentRow(2);
    QTest::keyClick(window->result_list(), Qt::Key_Return);
    EXPECT_TRUE(zedo::testing::wait_until([&] { return window.isNull(); }));
    window = open();
    QListWidget* list = window->result_list();
    // The rectangle is in the coordinates of the list's viewport, which is why the mouse events go
    // to the viewport and not to the list itself. An item that is not laid out would give an empty
    // rectangle and the clicks would miss it.
    const QRect second = list->visualItemRect(list->item(1));
    ASSERT_FALSE(second.isEmpty());
    // A double click is a press and release followed by the double-click press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(zedo::testing::wait_until([&] { return window.isNull(); }));
    window = open();
    // No row is chosen before this click, so the button enters the preselected first match.
    click(window->enter_button());
    EXPECT_TRUE(zedo::testing::wait_until([&] { return window.isNull(); }));
    // The rows entered were 2, 1 and 0, in that order. Exactly three entries also show that the
    // single click before the double click did not enter a match of its own.
    EXPECT_EQ(entered, (std::vector<std::string>{"WPSWORD-CH041", "WPSWORD-CH040", "WPSWORD-CH002"}));
}

TEST(ChapterScoreTexts, WpsTenthsAndMsHundredths) {
    // Whole numbers are passed as integers and others as floating point, so both numeric forms
    // reach the formatters: 50 becomes an integer, 25.5 stays a double.
    const auto units = [](double value) {
        return value == static_cast<std::int64_t>(value) ? Value(static_cast<std::int64_t>(value)) : Value(value);
    };
    // WPS units are tenths of a point and MS units hundredths, so 50 units read as 5 and as 0.5.
    // The fixed WPS form always has one decimal. The 25.5 row pins the rounding: 2.55 becomes 2.6
    // although the nearest double lies slightly below 2.55, and 0.255 becomes 0.26.
    const struct {
        double units;
        const char* score;
        const char* wps_reference;
        const char* wps_fixed;
        const char* ms_reference;
    } cases[] = {
        {50, "5", "5", "5.0", "0.5"},
        {25, "2.5", "2.5", "2.5", "0.25"},
        {2500, "250", "250", "250.0", "25"},
        {1850, "185", "185", "185.0", "18.5"},
        {25.5, "2.55", "2.55", "2.6", "0.26"},
        {0, "0", "0", "0.0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(WpsChapterOfficeQuestionPage::_score_text(units(c.units)), c.score);
        EXPECT_EQ(WpsChapterOfficeQuestionPage::_reference_score_text(units(c.units), false), c.wps_reference);
        EXPECT_EQ(WpsChapterOfficeQuestionPage::_reference_score_text(units(c.units), true), c.wps_fixed);
        // The MS text is the same fixed or not.
        EXPECT_EQ(MsChapterOfficeQuestionPage::_reference_score_text(units(c.units), false), c.ms_reference);
        EXPECT_EQ(MsChapterOfficeQuestionPage::_reference_score_text(units(c.units), true), c.ms_reference);
    }
}

TEST(KnowledgePointWindow, ListsEveryChoiceAndHandsOverACopyOfItsSelection) {
    QWidget owner;
    std::vector<KnowledgePointSelection> chosen;
    // The groups hold three positions in all while the bank size is given as 12, so the caption
    // for all questions can only match if it uses the size passed in and not the sum of the
    // groups.
    QPointer<KnowledgePointWindow> window = open_wps_office_knowledge_point_window(
        &owner, {{"图表", {5, 9}}, {UNLABELLED_KNOWLEDGE_POINT, {0}}}, 12, std::nullopt,
        [&](KnowledgePointSelection selection) { chosen.push_back(std::move(selection)); },
        WPS_SPREADSHEET_KNOWLEDGE_POINT_TEXTS);
    EXPECT_EQ(window->windowTitle().toStdString(), "WPS表格章节知识点");
    EXPECT_TRUE(window->isModal());
    std::vector<std::string> texts;
    for (const auto* button : window->choice_buttons()) {
        texts.push_back(button->text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"全部题目（12题）", "图表（2题）", "未标注知识点（1题）"}));
    EXPECT_EQ(window->empty_label(), nullptr);
    EXPECT_TRUE(save_screenshot(window, "knowledge_point_window.png"));
    // The positions are handed in directly, without a button, and must arrive at the callback
    // unchanged and once.
    window->choose(std::vector<std::size_t>{5, 9});
    ASSERT_TRUE(zedo::testing::wait_until([&] { return !chosen.empty(); }));
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen[0], (std::vector<std::size_t>{5, 9}));
    EXPECT_TRUE(zedo::testing::wait_until([&] { return window.isNull() || !window->isVisible(); }));
}

/// A page of ten questions whose records 5 and 9 carry the label "图表": it records what it is told to show.
struct FilterHost : KnowledgePointFilterHost {
    // The bank is built anew on every call, so callers get their own value. Eight records are
    // empty objects apart from their id, and these are the ones counted as unlabelled.
    Value knowledge_point_bank() const override {
        Value bank = Value::list();
        for (int i = 0; i < 10; ++i) {
            Value record = base::json::parse(i == 5 || i == 9 ? R"({"knowledge_points": [{"label": "图表"}]})" : "{}");
            record.as_map()["id"] = Value(base::concat("Q", std::to_string(i)));
            bank.append(std::move(record));
        }
        return bank;
    }
    QWidget* knowledge_point_owner() override { return &owner; }
    // A missing subset stands for the whole bank and is stored as such, which lets a test tell it
    // from a list that names every position.
    void show_question_subset(std::optional<std::vector<std::size_t>> subset, std::size_t total) override {
        shown.emplace_back(std::move(subset), total);
    }
    QWidget owner;
    std::vector<std::pair<std::optional<std::vector<std::size_t>>, std::size_t>> shown;
};

TEST(KnowledgePointFilterMixin, NarrowsThePageToAChoiceAndBackToTheWholeBank) {
    // The filter is built on the host, so the host is declared first and is therefore destroyed
    // last.
    FilterHost host;
    WpsOfficeKnowledgePointFilterMixin filter(host, WPS_PRESENTATION_KNOWLEDGE_POINT_TEXTS);
    EXPECT_EQ(filter.texts().window_title, std::string("WPS演示章节知识点"));
    QPointer<KnowledgePointWindow> window = filter._open_question_bank_filter();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &host.owner);
    std::vector<std::string> texts;
    for (const auto* button : window->choice_buttons()) {
        texts.push_back(button->text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"全部题目（10题）", "图表（2题）", "未标注知识点（8题）"}));
    // Button 0 stands for the whole bank, so button 1 is the "图表" group with positions 5 and 9.
    click(window->choice_buttons()[1]);
    ASSERT_TRUE(zedo::testing::wait_until([&] { return !host.shown.empty(); }));
    ASSERT_EQ(host.shown.size(), 1U);
    EXPECT_EQ(host.shown[0].first, (std::vector<std::size_t>{5, 9}));
    // The total passed along is the size of the subset, 2, not the ten questions of the bank.
    EXPECT_EQ(host.shown[0].second, 2U);
    // The subset's questions in the order of the indices; the whole bank without a subset.
    const Value chosen =
        WpsOfficeKnowledgePointFilterMixin::_configured_choice_questions(host.knowledge_point_bank(), {{9, 5}});
    ASSERT_EQ(chosen.size(), 2U);
    // The indices were given as 9 and 5, so Q9 comes first; sorting them into bank order would put
    // Q5 here.
    EXPECT_EQ(chosen.items()[0].get("id")->as_text(), "Q9");
    EXPECT_EQ(WpsOfficeKnowledgePointFilterMixin::_configured_choice_questions(host.knowledge_point_bank(),
                                                                               std::nullopt)
                  .size(),
              10U);

    // Invalid positions reach the caller and the page is left as it was; "all" shows the whole bank.
    EXPECT_THROW(filter._apply_question_indices(std::vector<std::size_t>{3, 10}), base::ValueError);
    EXPECT_THROW(filter._apply_question_indices(std::vector<std::size_t>{}), base::ValueError);
    EXPECT_THROW(WpsOfficeKnowledgePointFilterMixin::_configured_choice_questions(host.knowledge_point_bank(), {{1, 1}}),
                 base::ValueError);
    // Still only the entry from the click above: the host was not told anything by the refused
    // calls.
    EXPECT_EQ(host.shown.size(), 1U);
    filter._apply_question_indices(std::nullopt);
    ASSERT_EQ(host.shown.size(), 2U);
    EXPECT_FALSE(host.shown[1].first.has_value());
    EXPECT_EQ(host.shown[1].second, 10U);
}

TEST(KnowledgePointWindow, EmptyBanksAndFailingCallbacks) {
    QWidget owner;
    // No groups and no questions: the window still opens, with the choice for all questions as its
    // only button and a note in place of the groups.
    QPointer<KnowledgePointWindow> window = open_wps_office_knowledge_point_window(
        &owner, {}, 0, std::nullopt, [](KnowledgePointSelection) { throw base::ValueError("bad selection"); });
    ASSERT_NE(window->empty_label(), nullptr);
    EXPECT_EQ(window->empty_label()->text().toStdString(), "当前没有可用的知识点。");
    EXPECT_EQ(window->choice_buttons().size(), 1U);
    // The window closes even though the callback fails, and the error reaches the caller.
    EXPECT_THROW(window->choose(std::nullopt), base::ValueError);
    EXPECT_TRUE(zedo::testing::wait_until([&] { return window.isNull() || !window->isVisible(); }));
}

} // namespace
} // namespace zedo::pages
