/*
 * Runs the spreadsheet and presentation question pages from opening to scoring on fixture
 * questions. A test first prepares the record, the bank, the content root and the settings, then
 * creates the page from them and shows it. It goes on to change the candidate file in the page's
 * session folder, or leaves it missing, and calls the toolbox or the scoring. The outcome is read
 * from the message box, the question's state and the score window; a scoring that fails must leave
 * the state at "unanswered" and open no score window. Object collecting the message boxes is set
 * up before the action that raises one.
 */
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextEdit>

#include "pages/office/ui/sheet_pages.h"
#include "pages/operation/ui/page_fixture.h"
#include "session_fixture.h"
#include "subjects/ms_office/large_workbook.h"
#include "subjects/ms_office/spreadsheet_fixture.h"
#include "support/control_events.h"
#include "support/modal_answers.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/wrap_label.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::pages::testing {
namespace {

using base::Value;
using zedo::testing::ModalAnswers;

/// A WPS spreadsheet page of subject 14 on the session fixture's question 17 (its workbooks are plain text,
/// so the real rule scorer refuses them).
class OfficeSheetPageTest : public OperationPageTest {
protected:
    // Works on a copy of the fixture's record, so changes stay within one test. The adjust
    // function runs after the defaults are filled in and before the bank is set, so it can
    // override any of them and the page sees the result.
    WpsSpreadsheetQuestionPage* open_sheet(const std::function<void(base::Map&)>& adjust = {})
    {
        Value record = assets.question;
        auto& map = record.as_map();
        map["source_internal_id"] = 9001;
        // Both steps are worth 100 units, which the page shows as 10 points. The first label
        // already names that value, while the second says 5 points and so disagrees with its units
        // on purpose; the caption test relies on this difference.
        const char* labels[] = {"输入数据 [10分]", "计算总分 [5分]"};
        const std::int64_t units[] = {100, 100};
        for (std::size_t i = 0; i < 2; ++i) {
            map["practice_steps"].items()[i].as_map()["label"] = labels[i];
            map["practice_steps"].items()[i].as_map()["score_units"] = units[i];
        }
        if (adjust)
            adjust(map);
        use_wps_bank("spreadsheet", Value::list({record}));
        home.runtime.resources.as_map()["content_root"] = assets.asset_root.string();
        auto* sheet = WpsSpreadsheetQuestionPage::create({&home, &home, home.runtime.subject, settings, std::nullopt});
        page = sheet;
        sheet->show();
        // A function that returns a value cannot use the ASSERT macros, as they leave with a bare
        // return, so a window that does not appear is recorded as a failure and the page is still
        // returned.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }

    zedo::testing::QuestionAssets assets;
};

// The step panel keeps its width: a long caption (a formula has no space to break at) wraps inside the panel
// across the row's width, its points stay with their unit, and the row's buttons stand below it, inside the row.
TEST_F(OfficeSheetPageTest, LongStepCaptionsWrapInsideTheStepPanel)
{
    auto* sheet = open_sheet([](base::Map& record) {
        record["practice_steps"].items()[0].as_map()["label"] =
            "在 H3:H10 用公式(=IF(AVERAGE(B3:E3)>=60,\"达标\",\"未达标\"))判断三季度数值是否达到平均水平";
        // More steps than the panel shows at once: the panel scrolls, no row is squeezed.
        const Value second = record["practice_steps"].items()[1];
        // The step is repeated from a copy, because appending can move the list's items in memory.
        // Two steps plus six copies give the eight captions expected below.
        for (int i = 0; i < 6; ++i)
            record["practice_steps"].append(second);
    });
    // Pending layout events have to run first, otherwise the sizes and positions read below could
    // still be the ones from before the wrapping.
    QApplication::processEvents();
    const QList<QLabel*> captions = sheet->findChildren<QLabel*>("step_caption");
    ASSERT_EQ(captions.size(), 8);
    for (QLabel* caption : captions) {
        SCOPED_TRACE(caption->text().toStdString());
        QWidget* row = caption->parentWidget();
        EXPECT_EQ(caption->width(), row->width()) << "the caption takes the row's width";
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "every line of the caption shows";
        // A label does not tell where its lines break, so the text is laid out again with the same
        // font, wrap mode and width to find the breaks.
        QTextLayout layout(caption->text(), caption->font());
        QTextOption option;
        option.setWrapMode(ui_kit::WrapLabel::WRAP_MODE);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QString> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before a line is measured, since it decides how much text the
            // line takes; the next line then starts where this one ended. The extra pixel in the
            // check allows for rounding.
            line.setLineWidth(caption->contentsRect().width());
            EXPECT_LE(line.naturalTextWidth(), caption->contentsRect().width() + 1);
            lines.push_back(caption->text().mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // The pattern contains a word joiner (U+2060) between the number and its unit, which
        // forbids a line break there. Requiring the whole bracket on the last line shows that
        // neither the number nor the unit was split off.
        EXPECT_TRUE(lines.back().contains(QRegularExpression(QStringLiteral("\\[[0-9.]+\u2060分\\]")))) << "the points and 分 on one line";
        for (QWidget* button : row->findChildren<QWidget*>()) {
            if (button == caption)
                continue;
            EXPECT_TRUE(row->rect().contains(button->geometry())) << "a button of the row lies outside it";
            EXPECT_GE(button->y(), caption->geometry().bottom()) << "the buttons stand below the caption";
        }
    }
    // Guards against the checks above passing with a caption that never wrapped: only the first
    // one carries the formula.
    EXPECT_GT(captions[0]->height(), captions[1]->height()) << "the long caption takes more lines";
}

TEST_F(OfficeSheetPageTest, ExactCaseCandidatesAreNeverReinstalledByTheToolbox)
{
    auto* sheet = open_sheet();
    // The first label carried the points the panel appends; the second names other points and keeps them.
    EXPECT_EQ(sheet->step_row_captions(), (std::vector<std::string>{"输入数据 [10分]", "计算总分 [5分] [10分]"}));
    const fs::path folder = sheet->_current_wps_session().candidate_folder();
    // Only the letter case of the name changes and the contents stay, so the page has to compare
    // names exactly to notice that its candidate is missing.
    zedo::testing::rename_respelled(folder / "ET.xlsx", folder / "et.xlsx");
    ModalAnswers boxes;
    sheet->_open_toolbox();
    ASSERT_TRUE(boxes.wait_for_next_box());
    const std::string path = (folder / "ET.xlsx").string();
    // The box is recorded as its title, a bar and its text. The path appears twice, once as part
    // of the context and once in the reason, and both must use the expected spelling "ET.xlsx".
    EXPECT_EQ(boxes.last_box(), "无法启动WPS表格|操作：启动工具箱\n题号：第1题\n路径：" + path +
                                    "\n原因：候选工作簿不存在、不是普通文件或文件名大小写不匹配：" + path);
    // The folder's listing, as a file system that ignores case would find "ET.xlsx" in "et.xlsx".
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(base::path_utf8(entry.path().filename()));
    // The misspelled file is still there and no second workbook was put beside it, so the
    // student's work is neither replaced nor renamed.
    EXPECT_NE(std::find(names.begin(), names.end(), "et.xlsx"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "ET.xlsx"), names.end());
}

TEST_F(OfficeSheetPageTest, ScoreFailuresNameTheirCauseAndRecordNothing)
{
    auto* sheet = open_sheet();
    // Removing the workbook after the page has opened leaves the session without anything to
    // score.
    fs::remove(sheet->_current_wps_session().candidate_file_path());
    ModalAnswers boxes;
    sheet->_open_scoring_result_window();
    ASSERT_TRUE(boxes.wait_for_next_box());
    // Only the title and the general advice are compared; the specific cause follows after the
    // blank line and is printed if the check fails.
    EXPECT_TRUE(boxes.last_box().starts_with("评分失败|暂时无法完成WPS表格评分，请先抽取资源并确认考生工作簿未损坏。\n\n"))
        << boxes.last_box();
    // A scoring that could not run is not a wrong answer, so the state must not change.
    EXPECT_EQ(sheet->question_states()[0], "unanswered");
    EXPECT_EQ(sheet->last_score_window(), nullptr);
}

TEST_F(OfficeSheetPageTest, AQuestionWithoutRulesCannotBeScoredYet)
{
    // The rules are emptied while the record is being prepared, so the page is created from a
    // question that never had any.
    auto* sheet = open_sheet([](base::Map& record) { record["scoring_rules"] = Value::list(); });
    // A workbook a program wrote, which the first look at the candidate lets through.
    zedo::testing::copy_over(zedo::testing::source_path("tests/pages/corpus/15/MSEXCEL-Q001/openpyxl_full.xlsx"),
                             sheet->_current_wps_session().candidate_file_path());
    ModalAnswers boxes;
    sheet->open_score("Q017-P01");
    ASSERT_TRUE(boxes.wait_for_next_box());
    // The whole text is compared because this is a notice of its own: missing rules must not be
    // reported as a failed scoring with the advice to check the workbook.
    EXPECT_EQ(boxes.last_box(),
              "暂不能评分|WPS表格自动评分规则尚未配置，当前版本仅提供题目、素材和参考答案，暂不能自动评分。");
}

// An MS spreadsheet question whose first step's answer holds a million cells: the page's scoring ends with
// the scorer's refusal shown as a failed scoring, records nothing and leaves the page open.
TEST_F(OperationPageTest, MsSpreadsheetStepsPastTheScoringBoundsFailTheScoring)
{
    zedo::testing::MsSpreadsheetAssets assets;
    // The oversized workbook is placed on the answer side, among the step's assets. The candidate
    // is filled separately with the fixture's "step1" workbook further down.
    zedo::testing::write_large_workbook(assets.root() / "steps/p1a" / "sheet.xlsx", 1000000);
    // The fixture's subject is switched to the MS one in both places, the code and the subject
    // record, before the bank is set and the page is created.
    home.runtime.code = "15";
    home.runtime.subject = {"15", "一级MS Office", "一级", false, ""};
    set_operation_bank("spreadsheet", Value::list({assets.question(1)}));
    home.runtime.resources.as_map()["content_root"] = assets.root().string();
    // A QPointer is used so that the last check can tell whether the page survived the failed
    // scoring.
    QPointer<MsSpreadsheetQuestionPage> sheet =
        MsSpreadsheetQuestionPage::create({&home, &home, home.runtime.subject, settings, std::nullopt});
    page = sheet.data();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    zedo::testing::copy_over(zedo::testing::MsSpreadsheetAssets::workbook("step1"),
                             sheet->_current_wps_session().candidate_file_path());
    ModalAnswers boxes;
    sheet->open_score(std::nullopt);
    ASSERT_TRUE(zedo::testing::wait_until([&] { return !boxes.boxes.empty(); }));
    EXPECT_TRUE(boxes.last_box().starts_with("评分失败|")) << boxes.last_box();
    // The message has to name the rule that went past the limit, so the failure can be traced to
    // one step of the question.
    EXPECT_NE(boxes.last_box().find("MS spreadsheet rule Q001-S01-R01 超出评分处理上限："), std::string::npos)
        << boxes.last_box();
    EXPECT_EQ(sheet->question_states()[0], "unanswered");
    EXPECT_EQ(sheet->last_score_window(), nullptr);
    EXPECT_FALSE(sheet.isNull());
}

} // namespace
} // namespace zedo::pages::testing

#include "pages/office/ui/score_window.h"
#include "wps_presentation_scoring/session_content.h"

namespace zedo::pages::testing {
namespace {

TEST_F(OperationPageTest, PresentationPagesWorkOutsideTheApplicationFolder)
{
    zedo::testing::SessionContent content;
    Value record = content.record(1);
    record.as_map()["source_internal_id"] = 8801;
    record.as_map()["source_session"] = "本题为第75、76次考试真题";
    content.session(record); // writes the record's asset folders
    use_wps_bank("presentation", Value::list({record}));
    home.runtime.resources.as_map()["content_root"] = content.assets.string();
    // The user's data folder is pointed into the test's own directory. The session root must then
    // lie below it, which the check after opening confirms.
    settings.env = env_of({{"LOCALAPPDATA", (dir / "user").string()}});
    auto* deck = WpsPresentationQuestionPage::create({&home, &home, home.runtime.subject, settings, std::nullopt});
    page = deck;
    deck->show();
    EXPECT_TRUE(deck->session_root().string().starts_with((dir / "user").string())) << deck->session_root();
    EXPECT_EQ(deck->source_text_label()->text().toStdString(), "本题为第75、76次考试真题");
    ModalAnswers boxes;
    // The full answer has to be in place before scoring, since the scoring reads the candidate as
    // it stands at that moment.
    deck->_apply_full_score_answer();
    deck->_open_scoring_result_window();
    ASSERT_NE(deck->score_window(), nullptr);
    // The fixture's full answer has one slide more than its last step, so only that step's rule holds.
    EXPECT_EQ(deck->score_window()->ring_texts(), (std::pair<std::string, std::string>{"2.5", "/ 15 分"}));
    // Part of the points, 2.5 of 15, is not enough: the question still counts as wrong.
    EXPECT_EQ(deck->question_states()[0], "wrong");
}

} // namespace
} // namespace zedo::pages::testing

#include <sys/stat.h>

#include "pages/office/ui/reference_score_window.h"
#include "subjects/ms_office/presentation_fixture.h"

namespace zedo::pages::testing {
namespace {

TEST_F(OperationPageTest, PowerPointStartsAloneUntilTheStudentSavesThePresentation)
{
    const zedo::testing::MsPresentationAssets assets;
    Value record = assets.question(2);
    record.as_map()["materials_dir"] = "scratch";
    // The material list is assembled as JSON text around the entry the fixture supplies, giving a
    // list with the single file "readme.txt" from the "scratch" folder named above.
    record.as_map()["material_files"] = base::json::parse("[" + assets.entry_json("scratch", "readme.txt") + "]");
    use_wps_bank("presentation", Value::list({record}));
    home.runtime.code = "15";
    home.runtime.subject = {"15", "一级MS", "一级", false, ""};
    home.runtime.resources.as_map()["content_root"] = assets.root().string();
    // The stand-in office program on the search path, named as the presentation program of this platform.
#ifdef _WIN32
    const fs::path program = dir / "bin" / "powerpnt.exe";
#else
    const fs::path program = dir / "bin" / "soffice";
#endif
    write_file(program, "#!/bin/sh\n");
    // These bits amount to mode 0755. A search for a program on the path passes over files that
    // are not executable, so without them the program would not be found.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // The search path holds only the test's own folder, so an office program installed on the
    // machine cannot be picked up instead.
    settings.env = env_of({{"LOCALAPPDATA", (dir / "user").string()}, {"PATH", (dir / "bin").string()}});
    std::vector<fs::path> opened;
    // Opening a document is replaced by recording its path, which separates it from program
    // starts, recorded in `started`.
    settings.open_document = [&](const fs::path& path) { opened.push_back(path); };
    auto* deck = MsPresentationQuestionPage::create({&home, &home, home.runtime.subject, settings, std::nullopt});
    page = deck;
    // Read before show(), so the property has to be set while the page is being created.
    EXPECT_EQ(deck->property("_single_frame_initial_display").toBool(), true);
    deck->show();

    deck->_open_toolbox();
    ASSERT_EQ(started.size(), 1u);
    // The command consists of the program alone: with no saved presentation yet, there is no file
    // argument, and nothing is opened as a document either.
    EXPECT_EQ(started[0], std::vector<std::string>{program.string()});
    EXPECT_TRUE(opened.empty());
    const fs::path candidate = deck->_current_wps_session().candidate_file_path();
    // Stands for the student saving the presentation. The copy throws if the target exists, so it
    // also proves that the first toolbox call did not create a candidate file.
    fs::copy_file(assets.deck("step2"), candidate);
    deck->_open_toolbox();
    // Once the file exists, the same action opens it as a document.
    EXPECT_EQ(opened, std::vector<fs::path>{candidate});

    ModalAnswers boxes;
    deck->_open_scoring_result_window();
    // The cast gives null for any other kind of window as well as for none, so the next check
    // covers both the presence and the type of the score window.
    auto* grid = qobject_cast<OfficeReferenceScoreWindow*>(deck->last_score_window());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->cell_text(1, 0), "作答文件：deck.pptx");
    EXPECT_TRUE(grid->heading()->text().startsWith("评分结束。本题满分15.0分"))
        << grid->heading()->text().toStdString();
}

} // namespace
} // namespace zedo::pages::testing
