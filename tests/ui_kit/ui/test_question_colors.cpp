/*
 * Checks that a preferred question colour reaches registered widgets and text tags, and that their
 * own colours return when the preference is emptied. Changing the setting and repainting are two
 * steps: the tests store a colour first and then call the refresh, which goes through the
 * registered widgets. The settings and the registry outlive a single test, so counts are compared
 * with an earlier value. The last test covers the reader's section labels, which use the same tag
 * table.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/question_reader_style.h"
#include "ui_kit/ui/text_tags.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {
namespace {

// Reads the current settings first, so only the colour changes; an empty string means no
// preference.
void set_question_colour(const std::string& colour)
{
    auto settings = get_question_typography_settings();
    settings.font_color = colour;
    apply_question_typography_settings(settings);
}

// QColor::name() gives lower-case hex, so it is raised to upper case to compare with the colour
// tokens.
std::string label_colour(const QWidget& widget, QPalette::ColorRole role = QPalette::WindowText)
{
    return widget.palette().color(role).name().toUpper().toStdString();
}

// A cursor without a selection reports the format of the character before it, so position + 1
// reads the character at position.
std::string colour_at(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color().name().toUpper().toStdString();
}

// Empties the shared preference after each test, so a colour set here does not reach the next one.
class QuestionColours : public ::testing::Test {
protected:
    void TearDown() override { set_question_colour(""); }
};

TEST_F(QuestionColours, LabelTakesTheColourAndGetsItsOwnBack)
{
    QWidget page;
    auto* label = new QLabel("题目", &page);
    QPalette palette = label->palette();
    // Gives the label a known colour before it is registered, so the test can tell what has to
    // come back.
    palette.setColor(QPalette::WindowText, QColor(QString::fromStdString(color("text_primary"))));
    label->setPalette(palette);
    register_question_colors(&page);

    set_question_colour("#AA0000");
    refresh_question_text_colors();
    EXPECT_EQ(label_colour(*label), "#AA0000");
    set_question_colour("");
    refresh_question_text_colors();
    EXPECT_EQ(label_colour(*label), color("text_primary"));

    // The page recolours the label after an application: that colour is kept when the preference is empty.
    set_question_colour("#AA0000");
    refresh_question_text_colors();
    // The label now holds #00AA00 and not the applied #AA0000. The refresh has to notice the
    // difference and take the new colour as the label's own, or it would bring back the older one.
    palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor("#00AA00"));
    label->setPalette(palette);
    set_question_colour("");
    refresh_question_text_colors();
    EXPECT_EQ(label_colour(*label), "#00AA00");
}

TEST_F(QuestionColours, TextTagsTakeTheColourExceptTheSelection)
{
    QTextEdit view;
    view.setPlainText("正确答案 其他");
    TextTagTable& tags = TextTagTable::of(*view.document());
    tags.tag_configure("green", {std::string("#067647"), {}, {}, {}, {}});
    // Covers the four characters 正确答案, positions 0 to 3; position 1, read below, lies inside.
    tags.tag_add("green", 0, 4);
    tags.tag_configure("sel", {std::string("#FFFFFF"), {}, {}, {}, {}});
    EXPECT_EQ(colour_at(*view.document(), 1), "#067647");
    register_question_colors(&view);

    set_question_colour("#3344AA");
    refresh_question_text_colors();
    EXPECT_EQ(tags.tag_config("green").foreground, "#3344AA");
    EXPECT_EQ(tags.tag_config("sel").foreground, "#FFFFFF");
    EXPECT_EQ(colour_at(*view.document(), 1), "#3344AA");
    set_question_colour("");
    refresh_question_text_colors();
    EXPECT_EQ(tags.tag_config("green").foreground, "#067647");
    // The tag's own colour is kept under the key "tag:" plus its name, apart from the colour
    // currently applied.
    EXPECT_EQ(question_color_base(&view, "tag:green"), "#067647");
}

TEST_F(QuestionColours, CallbackWidgetsRepaintThemselvesAndGoneWidgetsDrop)
{
    int repaints = 0;
    auto* canvas = new QWidget;
    auto* inner = new QLabel("x", canvas);
    const std::string before = label_colour(*inner);
    register_question_colors(canvas, [&repaints]() { ++repaints; });
    // Registering the same widget twice must not double the callback, so one refresh gives one
    // repaint.
    register_question_colors(canvas, [&repaints]() { ++repaints; }); // again: still one entry
    register_question_colors(nullptr);
    const std::size_t count = registered_question_color_count();
    set_question_colour("#AA0000");
    refresh_question_text_colors();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(label_colour(*inner), before); // its own widgets are not walked
    // Destroying the widget drops its entry, so the next refresh does not call a callback for a
    // widget that is gone.
    delete canvas;
    EXPECT_EQ(registered_question_color_count(), count - 1);
    refresh_question_text_colors();
    EXPECT_EQ(repaints, 1);
}

TEST(ReaderStyle, SectionLabelsAreTaggedWithoutChangingTheText)
{
    QTextDocument document;
    // Blocks 1 and 3 are section labels: blanks around the text and the colon are allowed, and the
    // colon may be missing. Block 2 has text after its colon and is not one.
    const QString text = "编写程序。\n  输出示例 ：  \n输出示例:1\n例如";
    document.setPlainText(text);
    style_reader_text(document);
    style_reader_text(document); // again: the tag is rebuilt, not doubled
    EXPECT_EQ(document.toPlainText(), text);
    const auto ranges = TextTagTable::of(document).tag_ranges("reader_section");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, document.findBlockByNumber(1).position());
    EXPECT_EQ(ranges[1].first, document.findBlockByNumber(3).position());
    QTextCursor cursor(document.findBlockByNumber(1));
    // Four steps pass two blanks and two characters of the label, so the format read belongs to
    // the label.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(reader_font().weight, "normal");
    const TextSpacing spacing = reader_spacing(nullptr);
    EXPECT_EQ(spacing.spacing1, 0);
    EXPECT_GE(spacing.spacing2, 4);
    EXPECT_GE(spacing.spacing3, 7);
}

} // namespace
} // namespace zedo::ui_kit
