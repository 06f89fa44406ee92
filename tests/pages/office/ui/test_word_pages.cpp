/*
 * Drives the WPS and MS word question pages against a one-question bank built from tiny real
 * documents. The fixture writes a material and an answer file, describes them in a question
 * record, installs that record as the bank and only then creates the page. Each test then calls
 * page actions that work on the candidate folder and reads back labels, message boxes and report
 * windows. Handing a document to the desktop is replaced by a callback that appends to
 * `opened_documents`, so a test can tell exactly what would have been opened.
 */
#include <QLabel>
#include <QTextEdit>
#include <QTreeWidget>

#include "base/hash.h"
#include "pages/office/ui/reference_score_window.h"
#include "pages/office/ui/score_window.h"
#include "pages/office/ui/word_pages.h"
#include "pages/operation/ui/page_fixture.h"
#include "support/modal_answers.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"
#include "wps_word_scoring/docx_fixture.h"

namespace zedo::pages::testing {
namespace {

using base::Value;
using zedo::testing::ModalAnswers;
namespace json = base::json;

/// Counts the times a window is shown.
class ShowCounter : public QObject {
public:
    ShowCounter(QObject* parent, int& count) : QObject(parent), m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++m_count;
        // False lets the event travel on to the window, so counting does not disturb the showing.
        return false;
    }

private:
    // Borrowed from the caller, who reads the count directly; the variable has to be alive
    // whenever the watched window is shown.
    int& m_count;
};

/// A document question of the content root: materials "原文", a full answer "答案" and two practice steps.
class OfficeWordPageTest : public OperationPageTest {
protected:
    // Writes a one-paragraph document and returns the file list that describes it, a single entry
    // with path, hash and size. `listed` is both the name on disk below `folder` and the path in
    // the entry.
    Value document(const std::string& folder, const std::string& text, const std::string& listed)
    {
        const fs::path file = content_root() / folder / listed;
        fs::create_directories(file.parent_path());
        zedo::testing::docx_with_body("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>").write(file);
        // Read back from disk in binary mode, because the hash and size must describe the packed
        // document as stored, not the text put into it.
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading this as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        base::Map entry;
        entry.set("path", listed);
        entry.set("sha256", base::sha256_hex(bytes));
        entry.set("size", static_cast<std::int64_t>(bytes.size()));
        return Value::list({Value(std::move(entry))});
    }

    // Builds the question so that its outcome depends only on which file is the candidate: both
    // rules want "答案" in the first paragraph, so the material fails both and the full answer
    // passes both. The units are 100 and 150, which the WPS page shows as 10 and 15 points and the
    // MS page as 1 and 1.5.
    Value record(const std::string& id, const std::string& candidate)
    {
        // The spaces around the prompt are deliberate: the page test expects them trimmed. Only
        // the first rule has a knowledge point, which the report's detail title and the grid show.
        Value question = json::parse(R"({"ordinal":1,"source_internal_id":7223,"prompt":"  设置标题为黑体。  ",
            "exam_sessions":[78],"materials_dir":"q/materials","full_answer_dir":"q/answer",
            "scoring_rules":[
              {"id":"Q001-S01-R01","step_id":"Q001-S01","engine":"ooxml","selector":"paragraphs[0].text",
               "expected":"答案","score_units":100,"knowledge_point":"正文"},
              {"id":"Q001-S02-R01","step_id":"Q001-S02","engine":"ooxml","selector":"paragraphs[0].text",
               "expected":"答案","score_units":150}]})");
        auto& map = question.as_map();
        map.set("id", id);
        map.set("candidate_document", candidate);
        const Value original = document("q/materials", "原文", candidate);
        map.set("material_files", original);
        // Has to be set before the loop below, which looks this list up again for the answer files
        // of each step.
        map.set("full_answer_files", document("q/answer", "答案", candidate));
        Value steps = Value::list();
        for (const auto& [step, units] : {std::pair{"P01", 100}, std::pair{"P02", 150}}) {
            base::Map entry;
            entry.set("id", std::string("Q001-") + step);
            entry.set("label", std::string("步骤") + step);
            entry.set("score_units", static_cast<std::int64_t>(units));
            // `step[2]` is the last digit of the step name, so "P01" gives "Q001-S01" and ties the
            // practice step to the rule with that `step_id`.
            entry.set("step_ids", Value::list({Value(std::string("Q001-S0") + step[2])}));
            entry.set("materials_dir", "q/materials");
            entry.set("material_files", original);
            entry.set("answer_dir", "q/answer");
            entry.set("answer_files", map.find("full_answer_files") ? *map.find("full_answer_files") : Value());
            steps.append(Value(std::move(entry)));
        }
        map.set("practice_steps", std::move(steps));
        return question;
    }

    // Bank, runtime subject and `open_document` are all set before `create`, which receives the
    // settings. The new page is also stored in the fixture's `page`, through which a test can
    // notice its destruction.
    template <class Page> Page* open_word(const std::string& code, const std::string& id, const std::string& doc)
    {
        use_wps_bank("word", Value::list({record(id, doc)}));
        home.runtime.code = code;
        home.runtime.subject = {code, "科目", "一级", false, ""};
        settings.open_document = [this](const fs::path& path) { opened_documents.push_back(path); };
        auto* word = Page::create({&home, &home, home.runtime.subject, settings, std::nullopt});
        page = word;
        word->show();
        // An EXPECT rather than an ASSERT, since a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(word));
        return word;
    }

    std::vector<fs::path> opened_documents;
};

TEST_F(OfficeWordPageTest, WpsWordPageInstallsShowsStepsAndOpensOnlyItsDocument)
{
    auto* word = open_word<WpsWordQuestionPage>("14", "WPSWORD-Q001", "WPS.docx");
    const fs::path folder = word->_current_wps_session().candidate_folder();
    EXPECT_TRUE(fs::is_regular_file(folder / "WPS.docx"));
    EXPECT_TRUE(folder.string().starts_with((settings.app_dir / "workspace" / "wps_word").string()));
    EXPECT_EQ(word->prompt_text()->toPlainText().toStdString(), "设置标题为黑体。");
    EXPECT_EQ(word->hint_text_label()->text().toStdString(), "素材已准备，请使用工具箱打开WPS文档做题。");
    EXPECT_EQ(word->step_row_captions(), (std::vector<std::string>{"步骤P01 [10分]", "步骤P02 [15分]"}));
    EXPECT_TRUE(word->source_text_label()->text().contains("2026年9月"));

    // The toolbox reinstalls a missing candidate and hands the document to the file association.
    fs::remove(folder / "WPS.docx");
    word->_open_toolbox();
    // Comparing the whole list proves both the path and that there was exactly one opening.
    EXPECT_EQ(opened_documents, std::vector<fs::path>{folder / "WPS.docx"});

    // A candidate replaced by a link out of the folder is never opened.
    write_file(dir / "elsewhere.docx", "x");
    // The name must be free before a link can be created under it.
    fs::remove(folder / "WPS.docx");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "elsewhere.docx", folder / "WPS.docx");
    ModalAnswers boxes;
    word->_open_toolbox();
    ASSERT_TRUE(boxes.wait_for_next_box());
    // The one entry is from the earlier opening; the refused link added none.
    EXPECT_EQ(opened_documents.size(), 1u);
    EXPECT_TRUE(boxes.last_box().starts_with("无法启动WPS文字|操作：启动工具箱\n题号：第1题\n")) << boxes.last_box();
    EXPECT_TRUE(zedo::testing::save_screenshot(word, "wps_word_page.png"));
}

TEST_F(OfficeWordPageTest, ScoringRecordsTheResultAndOpensTheReport)
{
    auto* word = open_word<WpsWordQuestionPage>("14", "WPSWORD-Q001", "WPS.docx");
    ModalAnswers boxes;
    // Puts the full answer in place of the material, so both rules pass in the scores that follow.
    word->_apply_full_score_answer();
    word->open_score("Q001-P01");
    EXPECT_EQ(word->question_states()[0], "unanswered"); // a step score leaves the question as it was
    word->_open_scoring_result_window();
    EXPECT_EQ(word->question_states()[0], "correct");
    OfficeScoreWindow* report = word->score_window();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle().toStdString(), "评分");
    EXPECT_EQ(report->heading()->text().toStdString(), "WPS文字 · 评分报告");
    EXPECT_EQ(report->subtitle()->text().toStdString(), "第1题  ·  评分结果已更新");
    // 100 + 150 units are 25 points on this page, at ten units a point.
    EXPECT_EQ(report->ring_texts(), (std::pair<std::string, std::string>{"25", "/ 25 分"}));
    EXPECT_EQ(report->filter_texts(), (std::vector<std::string>{"全部 2", "正确 2", "错误 0", "未完成 0"}));
    EXPECT_EQ(report->table()->topLevelItemCount(), 2);
    EXPECT_EQ(report->table()->topLevelItem(0)->text(4).toStdString(), "✓ 正确");
    // Rows without an ordinal are numbered by their position, in the table and the detail title alike.
    EXPECT_EQ(report->table()->topLevelItem(1)->text(0).toStdString(), "2");
    EXPECT_EQ(report->detail_title()->text().toStdString(), "第1项 · 正文");
    EXPECT_TRUE(zedo::testing::save_screenshot(report, "office_score_window.png"));
    // Both rows are correct, so this filter leaves none and the detail pane must fall back to its
    // empty wording instead of keeping the last selected item.
    report->apply_filter("incomplete");
    EXPECT_EQ(report->table()->topLevelItemCount(), 0);
    EXPECT_EQ(report->detail_title()->text().toStdString(), "当前筛选条件下没有评分项");
    EXPECT_EQ(report->status_pill()->text().toStdString(), "暂无项目");

    // A missing candidate is a score failure that changes nothing.
    fs::remove(word->_current_wps_session().candidate_folder() / "WPS.docx");
    word->_open_scoring_result_window();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_TRUE(boxes.last_box().starts_with("评分失败|暂时无法完成WPS文字评分")) << boxes.last_box();
    EXPECT_EQ(word->question_states()[0], "correct");

    // So is a document cut short, refused in the student's words before any scorer reads it.
    const fs::path answer = content_root() / "q/answer/WPS.docx";
    std::ifstream in(answer, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unnamed stream closes at the end of this statement, so the half file is fully on disk
    // before scoring starts. A document is a zip package with its directory at the end, which the
    // cut removes.
    std::ofstream(word->_current_wps_session().candidate_folder() / "WPS.docx", std::ios::binary)
        << bytes.substr(0, bytes.size() / 2);
    word->_open_scoring_result_window();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_TRUE(boxes.last_box().starts_with("评分失败|暂时无法完成WPS文字评分")) << boxes.last_box();
    EXPECT_NE(boxes.last_box().find("考生文件“WPS.docx”已损坏或不完整，无法读取。"), std::string::npos) << boxes.last_box();
    EXPECT_EQ(word->question_states()[0], "correct");
}

// The record defines only P01 and P02, so P09 reaches the failure path. The box must give the
// action, question, step, folder and the underlying reason.
TEST_F(OfficeWordPageTest, StepActionErrorsNameTheStep)
{
    auto* word = open_word<WpsWordQuestionPage>("14", "WPSWORD-Q001", "WPS.docx");
    ModalAnswers boxes;
    word->_extract_step_resources("Q001-P09");
    ASSERT_TRUE(boxes.wait_for_next_box());
    const std::string folder = word->_current_wps_session().candidate_folder().string();
    EXPECT_EQ(boxes.last_box(), "步骤资源失败|操作：步骤资源\n题号：第1题\n步骤：Q001-P09\n路径：" + folder +
                                    "\n原因：unknown WPS word practice step: Q001-P09");
}

TEST_F(OfficeWordPageTest, MsWordPageShowsTheReferenceGrid)
{
    auto* word = open_word<MsWordQuestionPage>("15", "MSWORD-Q001", "WORD.docx");
    EXPECT_EQ(word->hint_text_label()->text().toStdString(), "素材已准备，请使用工具箱打开Word文档做题。");
    // The same units as on the WPS page count a tenth here: 150 units are 1.5 points, and the
    // total of 250 is 2.5.
    EXPECT_EQ(word->step_row_captions(), (std::vector<std::string>{"步骤P01 [1分]", "步骤P02 [1.5分]"}));
    ModalAnswers boxes;
    word->_apply_full_score_answer();
    word->_open_scoring_result_window();
    // The cast gives null for any other window class, so the assertion below also proves that this
    // page opens the grid and not the WPS report.
    auto* grid = qobject_cast<OfficeReferenceScoreWindow*>(word->last_score_window());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->heading()->text().toStdString(), "评分结束。本题满分2.5分，考生得分2.5分");
    // Row 0 holds the column headings, row 1 names the answer file, and the rules begin at row 2.
    EXPECT_EQ(grid->cell_text(0, 4), "知识要点");
    EXPECT_EQ(grid->cell_text(1, 0), "作答文件：WORD.docx");
    EXPECT_EQ(grid->cell_text(2, 4), "正文");
    EXPECT_TRUE(zedo::testing::save_screenshot(grid, "ms_word_reference_grid.png"));
    word->_open_toolbox();
    EXPECT_EQ(opened_documents, std::vector<fs::path>{word->_current_wps_session().candidate_folder() / "WORD.docx"});
}

} // namespace
} // namespace zedo::pages::testing

namespace zedo::pages::testing {
namespace {

TEST_F(OfficeWordPageTest, AnEmptyBankLeavesNoPageAndClosingTwiceReturnsOnce)
{
    use_wps_bank("word", Value::list());
    EXPECT_THROW(WpsWordQuestionPage::create({&home, &home, home.runtime.subject, settings, std::nullopt}),
                 base::ValueError);

    auto* word = open_word<WpsWordQuestionPage>("14", "WPSWORD-Q001", "WPS.docx");
    // Home is hidden before the filter is installed: a window already visible would get no show
    // event, and the count would miss the return.
    home.hide();
    int shown = 0;
    home.installEventFilter(new ShowCounter(&home, shown));
    word->close();
    // The page object must outlive both closes, as the second close and the checks after it still
    // use `word`; destruction comes later, from the event loop.
    word->close();
    EXPECT_TRUE(word->returning_home());
    EXPECT_EQ(word->property("_returning_home").toBool(), true);
    EXPECT_TRUE(zedo::testing::wait_until([&] { return page.isNull(); })) << "destroyed soon after leaving";
    // Checked only after the page is gone, so a second return triggered late would be counted too.
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace zedo::pages::testing
