/*
 * Scores office documents with office-score, which takes a content root, a subject number, a
 * question id and a candidate file. A scored run exits with 0 and prints JSON with earned and
 * maximum units, or readable rows with --texts; a refusal exits with 1 and names its cause. The
 * tests feed it known answers and untouched materials from the demo content, damaged files from
 * the corpus, and symbolic links made in temporary folders. Each run is a process of its own, so
 * the cases share only the files on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "base/json.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace {

// An empty argument gives the root itself with no trailing slash, which is the form used for the
// command's content root argument.
std::string demo(const std::string& relative)
{
    return zedo::testing::demo_content_root().string() + (relative.empty() ? "" : "/" + relative);
}

TEST(CliOfficeScore, ScoresADemoWordAnswerThroughTheQuestionsSession)
{
    // The three snapshots earn all, part and none of the question's 250 units.
    const std::pair<const char*, std::int64_t> cases[] = {{"answer", 250}, {"step1_answer", 150}, {"materials", 0}};
    for (const auto& [snapshot, earned] : cases) {
        const auto run = zedo::testing::run_cli("office-score " + demo("") + " 14 WPSWORD-Q003 " +
                                                demo(std::string("assets/wps_word/Q003/") + snapshot + "/WPS.docx"));
        ASSERT_EQ(run.status, 0) << run.output;
        const zedo::base::Value result = zedo::base::json::parse(run.output);
        EXPECT_EQ(result.get("earned_units")->as_int64(), earned) << snapshot;
        EXPECT_EQ(result.get("max_units")->as_int64(), 250);
        // Four rows come back for each snapshot, so a rule that earns nothing is still listed.
        EXPECT_EQ(result.get("rows")->size(), 4u);
    }
}

TEST(CliOfficeScore, LevelTwoQuestionsInstallWithoutAFileManifest)
{
    // The subject-67 bank declares no snapshot files: each question installs, and its rules give the full answer
    // every point and the materials none.
    const std::tuple<const char*, const char*, std::int64_t> questions[] = {
        {"WPSWORD-Q001", "word/Q001/%/WPS.docx", 300},
        {"WPSWORD-Q005", "word/Q005/%/WPS.docx", 300},
        {"WPSSHEET-Q001", "spreadsheet/Q001/%/ET.xlsx", 300},
        {"WPSPRESENT-Q001", "presentation/Q001/%/WPP.pptx", 200},
    };
    for (const auto& [question, pattern, maximum] : questions) {
        const std::pair<const char*, bool> snapshots[] = {{"answer", true}, {"materials", false}};
        for (const auto& [snapshot, full] : snapshots) {
            std::string file = pattern;
            // For example, word/Q001/%/WPS.docx becomes word/Q001/answer/WPS.docx. Each pattern
            // must hold a percent sign, because replace throws std::out_of_range when find returns
            // npos.
            file.replace(file.find('%'), 1, snapshot);
            const auto run = zedo::testing::run_cli("office-score " + demo("") + " 67 " + question + " " +
                                                    demo("assets/wps_office_level2/" + file));
            ASSERT_EQ(run.status, 0) << run.output;
            const zedo::base::Value result = zedo::base::json::parse(run.output);
            EXPECT_EQ(result.get("max_units")->as_int64(), maximum) << question;
            EXPECT_EQ(result.get("earned_units")->as_int64(), full ? maximum : 0) << question << " " << snapshot;
        }
    }
}

// Every bank the application reads is scored: the WPS spreadsheet bank, whose loader lives above the shell, and
// subject 65's banks from its own content, where its questions differ from subject 15's of the same id.
TEST(CliOfficeScore, ScoresEveryBankTheApplicationReads)
{
    const std::string ms65 = "subjects/ms65/operation_content/";
    // The path is held as std::string because demo() returns a temporary; a const char* into it
    // would dangle once the table is built.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"14", "WPSSHEET-Q001", demo("assets/wps_spreadsheet/Q001/full_answer/ET.xlsx")},
        {"65", "MSWORD-Q001", demo(ms65 + "assets/ms_word/Q001/answer/WORD.docx")},
        {"65", "MSEXCEL-Q001", demo(ms65 + "assets/ms_spreadsheet/Q001/answer/EXCEL.xlsx")},
    };
    for (const auto& [subject, question, answer] : cases) {
        const auto run =
            zedo::testing::run_cli("office-score " + demo("") + " " + subject + " " + question + " " + answer);
        ASSERT_EQ(run.status, 0) << question << ": " << run.output;
        const zedo::base::Value result = zedo::base::json::parse(run.output);
        // Without this check a result of 0 out of 0 would pass the comparison on the next line.
        EXPECT_GT(result.get("max_units")->as_int64(), 0) << question;
        EXPECT_EQ(result.get("earned_units")->as_int64(), result.get("max_units")->as_int64()) << question;
    }
    // Subject 15's answer to the question of the same id is not subject 65's.
    const auto other = zedo::testing::run_cli("office-score " + demo("") + " 65 MSWORD-Q001 " +
                                              demo("assets/ms_word/Q001/answer/WORD.docx"));
    ASSERT_EQ(other.status, 0) << other.output;
    const zedo::base::Value result = zedo::base::json::parse(other.output);
    // Equal numbers would mean the subject was ignored and subject 15's bank was used.
    EXPECT_LT(result.get("earned_units")->as_int64(), result.get("max_units")->as_int64());
}

// --texts prints the rows as the score report shows them: a WPS spreadsheet rule's bounded assertions and
// answers in the program's words, never the engine's summaries.
TEST(CliOfficeScore, TextsShowTheReportsWords)
{
    // The materials are scored, so the rows pair each expected setting with a candidate that has
    // not made it, such as a missing sheet.
    const auto run = zedo::testing::run_cli("office-score " + demo("") + " 14 WPSSHEET-Q001 " +
                                            demo("assets/wps_spreadsheet/Q001/materials/ET.xlsx") + " --texts");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* shown :
         {"标准答案：员工信息表 条件格式按单元格值设置；员工信息表 条件格式应用于 C3:E10；员工信息表 条件为小于",
          "满足条件的单元格填充浅红（#FFC7CE）", "员工信息表 纸张方向为横向",
          "考生答案：没有工作表“员工信息表”（工作表为Sheet1）\n", "考生答案：未设置；未设置\n"})
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
    // These are a JSON key, a digest label and attribute values from the workbook's XML, none of
    // which belongs in text meant for a student.
    for (const char* raw : {"\"type\"", "sha256", "cellIs", "lessThan", "landscape"})
        EXPECT_EQ(run.output.find(raw), std::string::npos) << raw << "\n" << run.output;
}

// A file cut short or of another kind is refused with one Chinese line, whatever its kind: nothing is scored.
TEST(CliOfficeScore, RefusesADamagedCandidateInTheStudentsWords)
{
    const std::string corpus = zedo::testing::source_root().string() + "/tests/pages/corpus/";
    // The first field holds subject and question id together, ready to be put into the command.
    // The last case gives a Word document to a spreadsheet question, so it is refused for its kind
    // and not as damaged.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"14 WPSWORD-Q001", "14/WPSWORD-Q001/libreoffice_damaged.docx", "考生文件“WPS.docx”已损坏或不完整"},
        {"14 WPSPRESENT-Q001", "14/WPSPRESENT-Q001/libreoffice_damaged.pptx", "已损坏或不完整"},
        {"15 MSEXCEL-Q001", "15/MSEXCEL-Q001/openpyxl_damaged.xlsx", "已损坏或不完整"},
        {"14 WPSSHEET-Q001", "14/WPSWORD-Q001/python-docx_full.docx", "”不是工作簿，无法评分。"},
    };
    for (const auto& [question, file, refusal] : cases) {
        const auto run =
            zedo::testing::run_cli("office-score " + demo("") + " " + question + " " + corpus + file + " --texts");
        EXPECT_EQ(run.status, 1) << question << ": " << run.output;
        EXPECT_NE(run.output.find(refusal), std::string::npos) << question << ": " << run.output;
        // The readers' own English messages, such as those starting with invalid, must not reach
        // this output. The check for 标准答案 below shows that no rows were printed.
        EXPECT_EQ(run.output.find("invalid"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("标准答案"), std::string::npos) << run.output;
    }
}

TEST(CliOfficeScore, RefusesACandidateThatIsALink)
{
    zedo::testing::TempDir folder;
    const std::filesystem::path link = folder / "WPS.docx";
    ZEDO_REQUIRE_SYMLINKS();
    // The target is the full answer that earns 250 units when given directly, so the link is the
    // only reason for a refusal. The message must name the link's path, not its target.
    zedo::testing::make_symlink(demo("assets/wps_word/Q003/answer/WPS.docx"), link);
    const auto run = zedo::testing::run_cli("office-score " + demo("") + " 14 WPSWORD-Q003 " + link.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("candidate file is a link: " + link.string()), std::string::npos) << run.output;
    const auto missing =
        zedo::testing::run_cli("office-score " + demo("") + " 14 WPSWORD-Q003 " + (folder / "none.docx").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("candidate file is missing"), std::string::npos) << missing.output;
}

TEST(CliOfficeScore, AContentRootBelowALinkedFolderScoresWhileALinkInsideTheRootIsRefused)
{
    namespace fs = std::filesystem;
    const zedo::testing::TempDir dir;
    ZEDO_REQUIRE_SYMLINKS();
    // The link points at the parent of the real content root, so it lies above the root and not
    // inside it. The next line appends demo, which works only while the root folder has that name.
    zedo::testing::make_symlink(fs::canonical(demo("")).parent_path(), dir / "linked");
    const std::string linked = (dir / "linked" / "demo").string();
    const std::pair<std::string, std::string> questions[] = {
        {"15 MSEXCEL-Q001 ", "assets/ms_spreadsheet/Q001/answer/EXCEL.xlsx"},
        {"14 WPSWORD-Q003 ", "assets/wps_word/Q003/answer/WPS.docx"},
        {"65 MSEXCEL-Q001 ", "subjects/ms65/operation_content/assets/ms_spreadsheet/Q001/answer/EXCEL.xlsx"},
    };
    for (const auto& [question, answer] : questions) {
        // The candidate path comes from demo() and does not pass through the link, so only the
        // content root is reached that way.
        const auto run = zedo::testing::run_cli("office-score " + linked + " " + question + demo(answer));
        ASSERT_EQ(run.status, 0) << question << run.output;
        const zedo::base::Value result = zedo::base::json::parse(run.output);
        EXPECT_EQ(result.get("earned_units")->as_int64(), result.get("max_units")->as_int64()) << question;
        EXPECT_GT(result.get("max_units")->as_int64(), 0) << question;
    }

    // A root whose entries are links to the demo content: the links are inside the root and refused, from the
    // first bank file read.
    fs::create_directory(dir / "inner");
    // Here inner is a real folder and each entry directly in it is a link, the reverse of the
    // layout above.
    for (const fs::directory_entry& entry : fs::directory_iterator(demo(""))) {
        zedo::testing::make_symlink(entry.path(), dir / "inner" / entry.path().filename());
    }
    // The candidate is again given by its direct path, which leaves the bank's content as the
    // thing to refuse.
    const auto refused = zedo::testing::run_cli("office-score " + (dir / "inner").string() + " 15 MSEXCEL-Q001 " +
                                                demo("assets/ms_spreadsheet/Q001/answer/EXCEL.xlsx"));
    EXPECT_EQ(refused.status, 1) << refused.output;
    // Only the start of the file name, ms_, is fixed, so the test does not depend on which of the
    // bank's files is read first.
    EXPECT_NE(refused.output.find("内容文件经由链接，已拒绝读取：ms_"), std::string::npos) << refused.output;
}

TEST(CliOfficeScore, RefusalsNameTheirCause)
{
    // The question or subject is refused before the candidate matters, so /dev/null merely fills
    // the third argument.
    const std::pair<std::string, std::string> cases[] = {
        {"14 WPSWORD-Q099 /dev/null", "question is not in the office banks: WPSWORD-Q099"},
        {"18 X /dev/null", "subject has no office operation bank: 18"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = zedo::testing::run_cli("office-score " + demo("") + " " + arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
    // Leaving out subject, question and candidate is a usage error with status 2, unlike the
    // refusals above.
    EXPECT_EQ(zedo::testing::run_cli("office-score " + demo("")).status, 2);
}

} // namespace
