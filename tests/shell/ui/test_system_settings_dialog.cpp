/*
 * Drives the settings dialog through its form fields and checks what a live preview, a refused
 * save, a cancel and a successful save do to the form, the process-wide question typography and
 * the settings file. The fixture supplies a temporary file path and scripted answers for modal
 * boxes, and resets the typography around each test because that state is global. A dialog takes
 * its starting values from the global typography, so tests apply settings first and construct the
 * dialog afterwards.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <fstream>

#include "shell/system_settings.h"
#include "shell/ui/system_settings_dialog.h"
#include "support/control_events.h"
#include "support/modal_answers.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

using namespace testing;

std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SettingsDialog : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    // Initialised from dir, so it must stay declared after it. The fixture does not create the
    // parent folder, so saving has to.
    std::filesystem::path path = dir / "KarvoZEDO" / "system_settings.json";
    ModalAnswers answers;

    void SetUp() override
    {
        write_placeholder_logo(dir / "assets");
        ui_kit::apply_question_typography_settings(ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS());
    }
    void TearDown() override { ui_kit::apply_question_typography_settings(ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS()); }

    // QTextCursor::charFormat() describes the character before the cursor, so position 2 samples
    // the second character of the preview. QColor::name() yields lower-case hex, hence the
    // upper-casing before comparison.
    std::string preview_colour(SystemSettingsDialog& dialog)
    {
        QTextCursor cursor(dialog.preview()->document());
        cursor.setPosition(2);
        return cursor.charFormat().foreground().color().name().toUpper().toStdString();
    }
};

TEST_F(SettingsDialog, FormStartsFromTheCurrentTypographyAndPreviewsWithoutChangingIt)
{
    ui_kit::apply_question_typography_settings({"SimSun", 20, 9, "#112233"});
    SystemSettingsDialog dialog(nullptr, path, dir / "assets");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "系统设置");
    EXPECT_EQ(dialog.size(), QSize(620, 570));
    EXPECT_EQ(dialog.font_box()->currentText(), "SimSun");
    EXPECT_EQ(dialog.font_box()->itemText(0), "自动（跟随系统）");
    EXPECT_EQ(dialog.font_box()->maxVisibleItems(), 12);
    EXPECT_EQ(dialog.size_box()->value(), 20);
    EXPECT_EQ(dialog.spacing_box()->value(), 9);
    EXPECT_EQ(dialog.colour_input()->text(), "#112233");
    EXPECT_EQ(preview_colour(dialog), "#112233");

    dialog.colour_input()->setText("#ff0000");
    EXPECT_EQ(preview_colour(dialog), "#FF0000");
    // The preview has turned red, yet the global settings still hold the old colour: editing the
    // form must not leak out before a save.
    EXPECT_EQ(ui_kit::get_question_typography_settings(),
              (ui_kit::QuestionTypographySettings{"SimSun", 20, 9, "#112233"}));
    // Counting draws catches a redundant redraw that would leave the colour looking the same.
    const int draws = dialog.preview_draws();
    dialog.colour_input()->setText("#ff00"); // cannot be read: the preview stays as it was
    EXPECT_EQ(dialog.preview_draws(), draws);
    EXPECT_EQ(preview_colour(dialog), "#FF0000");
    // A refused save reports the reason in a box and leaves the dialog open, with no result and no
    // file written.
    dialog.save();
    EXPECT_EQ(answers.last_box(), "系统设置|保存设置失败：请输入 #RRGGBB 格式的颜色值，或点击“选择颜色”。");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.result());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(save_screenshot(&dialog, "system_settings_dialog.png"));
}

TEST_F(SettingsDialog, RestoreDefaultsThenCancelChangesNothing)
{
    zedo::shell::save_system_settings({"KaiTi", 24, 10, "#123456"}, path);
    apply_question_typography_settings(load_system_settings(path));
    // Snapshot of the raw bytes, so that even a rewrite with equal values but different formatting
    // would be noticed after the cancel.
    const std::string before = read_all(path);
    SystemSettingsDialog dialog(nullptr, path);
    dialog.show();
    dialog.restore_defaults();
    EXPECT_EQ(dialog.font_box()->currentText(), "自动（跟随系统）");
    EXPECT_EQ(dialog.size_box()->value(), 17);
    EXPECT_EQ(dialog.spacing_box()->value(), 7);
    // With no colour chosen the field shows a label instead of a hex value; the last test shows
    // that saving it stores an empty text.
    EXPECT_EQ(dialog.colour_input()->text(), "原有配色");
    dialog.reject();
    EXPECT_FALSE(dialog.result());
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(ui_kit::get_question_typography_settings(),
              (ui_kit::QuestionTypographySettings{"KaiTi", 24, 10, "#123456"}));
}

TEST_F(SettingsDialog, SavingAppliesRecoloursAndSurvivesARestart)
{
    QLabel question("题目");
    ui_kit::register_question_colors(&question);
    SystemSettingsDialog dialog(nullptr, path);
    dialog.show();
    // The answer must be queued before choose_colour() runs, since the colour picker takes it from
    // there.
    answers.colours.push_back(QColor("#0a7c3e"));
    dialog.choose_colour();
    EXPECT_EQ(dialog.colour_input()->text(), "#0A7C3E");
    dialog.size_box()->setValue(22);
    dialog.save();
    ASSERT_TRUE(dialog.result());
    // The font was left on automatic, which gives an empty family; spacing keeps its default of 7.
    EXPECT_EQ(*dialog.result(), (ui_kit::QuestionTypographySettings{"", 22, 7, "#0A7C3E"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui_kit::get_question_typography_settings(), *dialog.result());
    EXPECT_EQ(question.palette().color(QPalette::WindowText).name().toUpper().toStdString(), "#0A7C3E");
    EXPECT_EQ(QUESTION_PREVIEW_TEXT_SPACING(), ui_kit::question_text_spacing("answer"));

    // The next start reads the saved file; automatic entries are stored as empty texts.
    EXPECT_EQ(load_system_settings(path), *dialog.result());
    apply_question_typography_settings(load_system_settings(path));
    SystemSettingsDialog next(nullptr, path);
    EXPECT_EQ(next.size_box()->value(), 22);
    next.restore_defaults();
    next.save();
    // The search text includes the space after the colon, so it depends on the layout of the
    // written JSON as well as on the value.
    EXPECT_NE(read_all(path).find("\"font_family\": \"\""), std::string::npos);
    EXPECT_NE(read_all(path).find("\"font_color\": \"\""), std::string::npos);
}

} // namespace
} // namespace zedo::shell
