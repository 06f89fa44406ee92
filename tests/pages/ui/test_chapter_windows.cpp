/*
 * Drives the chapter question picker and the knowledge point window as real Qt widgets. The picker
 * tests load demo records, pair them with a list of states and follow a selection through the
 * preview to the move callback, whose answer decides whether the picker closes. The knowledge
 * point tests do the same for a choice and its callback, including one that throws. Closing is
 * checked after the event loop has run, since a closed window may be hidden or already deleted by
 * then.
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
#include "pages/ui/knowledge_point_window.h"
#include "pages/ui/operation_chapter_picker.h"
#include "subjects/wps_chapter_bank.h"
#include "support/screenshot.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_badges.h"

namespace zedo::pages {
namespace {

namespace fs = std::filesystem;
using base::Value;
using zedo::testing::save_screenshot;

// Without the environment variable the path is relative to the working directory, so the tests
// must then be started from the source root.
fs::path demo_root() {
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "content" / "demo";
}

// Mouse positions are relative to the widget, so half its width and height hits the centre.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Cuts the title at the first marker and puts the marker in neither half. Find and size both count
// bytes, so the offset stays right although each Chinese character takes several. Without a marker
// the whole title is returned with an empty hint.
std::pair<std::string, std::string> split_hint(const std::string& title) {
    const std::size_t at = title.find("提示：");
    return at == std::string::npos ? std::pair(title, std::string())
                                   : std::pair(title.substr(0, at), title.substr(at + std::string("提示：").size()));
}

// The demo's WPS Writer "页面布局" category: 11 questions in four reference topics.
Value page_layout_records() {
    // Matching records keep the bank's order, and their position in the resulting list is the
    // index that the picker, the states and the callback use.
    const fs::path root = demo_root();
    Value records = Value::list();
    const Value section = subjects::load_wps_chapter_bank("wps_word", root / "wps_chapter_bank.json");
    for (const auto& record : section.items()) {
        if (record.get("category")->as_text() == "页面布局") {
            records.append(record);
        }
    }
    return records;
}

// Builds one state per record, all unanswered, then overwrites the listed positions. An index in
// the set must be below count. A count that differs from the number of records is used to provoke
// the picker's refusal.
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
    const Value records = page_layout_records();
    ASSERT_EQ(records.items().size(), 11U);
    // The callback notes the index before it answers, so refused moves are recorded as well. It
    // captures agree by reference, which lets the test change the answer while the picker is open.
    std::vector<std::size_t> moves;
    bool agree = false;
    // A QPointer turns null when the widget is deleted, so the picker can still be tested after it
    // closes.
    QPointer<ChapterQuestionPicker> picker = open_chapter_question_picker(
        &page, "wps_word", "页面布局", records, states_with(11, {{0, "correct"}, {4, "wrong"}}), 3, split_hint,
        [&](std::size_t index) {
            moves.push_back(index);
            return agree;
        });
    ASSERT_FALSE(picker.isNull());
    EXPECT_EQ(picker->windowTitle().toStdString(), "按题号选择题目");
    EXPECT_EQ(picker->summary_label()->text().toStdString(), "总题量：11  做对：1  做错：1  标记：0");
    std::vector<std::string> topics;
    for (QLabel* label : picker->topic_labels()) {
        topics.push_back(label->text().toStdString());
    }
    EXPECT_EQ(topics, (std::vector<std::string>{"页面设置", "页面背景", "页面边框", "分栏"}));
    EXPECT_EQ(picker->topic_frames()[0]->findChildren<ui_kit::QuestionPickerButton*>().size(), 5);
    // The selection at opening is the page's question; a click selects another.
    EXPECT_EQ(picker->selected(), 3U);
    // Indexes start at 0 but the label counts from 1: selection 3 is shown as question 4.
    EXPECT_EQ(picker->selected_label()->text().toStdString(), "选中第4题  内部编号：30039");
    EXPECT_TRUE(save_screenshot(picker, "chapter_picker.png"));
    // The buttons follow record order across the topics, so button 9 selects record 9. Selecting
    // alone does not call the callback; the list of moves below holds just the confirmed ones.
    click(picker->number_buttons()[9]);
    EXPECT_EQ(picker->selected(), 9U);
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), records.items()[9].get("prompt")->as_text());

    // A refused move keeps the picker open; an agreed one closes it.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(moves, std::vector<std::size_t>{9});
    EXPECT_TRUE(picker->isVisible());
    agree = true;
    // Confirming directly takes the same route as the Return key and reports the same index again,
    // now with the callback agreeing.
    picker->confirm();
    QApplication::processEvents();
    EXPECT_EQ(moves, (std::vector<std::size_t>{9, 9}));
    QTest::qWait(10);
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
}

TEST(ChapterQuestionPicker, PreviewOfAnImageQuestionAndTheModelRefusals) {
    QWidget page;
    Value records = page_layout_records();
    // The two changed records cover both image outcomes: the first names a file that does not
    // exist, the second one that loads from the demo root passed at opening.
    records.items()[0].as_map()["question_image"] = Value("assets/none/missing.png");
    // The hint is part of the prompt here; split_hint separates it and the preview shows it on a
    // line of its own.
    records.items()[0].as_map()["prompt"] = Value("设置页边距。提示：使用页面设置对话框。");
    records.items()[1].as_map()["question_image"] = Value("assets/demo/carousel_1.png");
    records.items()[1].as_map()["prompt"] = Value("设置纸张。");
    // The callback would agree to any move, so a count still at zero after Escape proves that
    // cancelling never asked it.
    std::size_t calls = 0;
    ChapterQuestionPicker* picker = open_chapter_question_picker(
        &page, "wps_word", "页面布局", records, states_with(11, {}), 0, split_hint,
        [&](std::size_t) { return ++calls > 0; }, demo_root());
    ASSERT_NE(picker, nullptr);
    // The image does not load: the prompt and the hint, no picture.
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), "设置页边距。\n提示：使用页面设置对话框。");
    EXPECT_TRUE(picker->preview_photo().isNull());
    picker->select(1);
    EXPECT_FALSE(picker->preview_photo().isNull());
    // A text document holds an inline picture as the object replacement character, so its presence
    // in the plain text shows that the image was inserted and not just loaded.
    EXPECT_TRUE(picker->preview_text()->toPlainText().contains(QChar::ObjectReplacementCharacter));
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(calls, 0U);

    // States that do not align with the records open nothing.
    EXPECT_EQ(open_chapter_question_picker(&page, "wps_word", "页面布局", records, states_with(10, {}), 0, split_hint,
                                           [](std::size_t) { return true; }),
              nullptr);
}

TEST(KnowledgePointWindow, ListsEveryChoiceAndHandsOverACopyOfItsSelection) {
    QWidget owner;
    std::vector<KnowledgePointSelection> chosen;
    // The total of 12 is passed separately from the index lists. The choice for all questions
    // shows that total, while the other two show the lengths of their lists, 2 and 1.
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
    window->choose(std::vector<std::size_t>{5, 9});
    QTest::qWait(10);
    ASSERT_EQ(chosen.size(), 1U);
    // The selection carries the record indexes themselves, not the position of the choice in the
    // window.
    EXPECT_EQ(chosen[0], (std::vector<std::size_t>{5, 9}));
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST(KnowledgePointWindow, EmptyBanksAndFailingCallbacks) {
    QWidget owner;
    // With no knowledge points the label explains the empty list, but one choice button remains.
    QPointer<KnowledgePointWindow> window = open_wps_office_knowledge_point_window(
        &owner, {}, 0, std::nullopt, [](KnowledgePointSelection) { throw base::ValueError("bad selection"); });
    ASSERT_NE(window->empty_label(), nullptr);
    EXPECT_EQ(window->empty_label()->text().toStdString(), "当前没有可用的知识点。");
    EXPECT_EQ(window->choice_buttons().size(), 1U);
    // The window closes even though the callback fails, and the error reaches the caller.
    EXPECT_THROW(window->choose(std::nullopt), base::ValueError);
    // Waiting runs the event loop, so a pending close or deletion is carried out before the check.
    QTest::qWait(10);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

} // namespace
} // namespace zedo::pages
