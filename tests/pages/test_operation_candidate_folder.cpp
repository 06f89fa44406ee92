/*
 * Exercises how a question's candidate folder is located, judged safe, emptied and refilled, and
 * how its material files are listed. The fixture puts a candidate root, a temporary folder and a
 * content root under one scratch directory, so the tests work on real files. A test builds a
 * question record, passes it with the setup to the copy or answer call, then compares the returned
 * notice and the entries left on disk. Refusals matter as much as successes here, because an
 * accepted call deletes what the folder held.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "pages/operation_candidate_folder.h"
#include "pages/operation_materials.h"
#include "support/temp_dir.h"

namespace zedo::pages {
namespace {

namespace fs = std::filesystem;
using base::Value;

// Parent folders are created first because an output stream does not create them. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before the caller's
// next step. An existing file is overwritten.
void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Lists files and folders at every depth, relative to the folder and with forward slashes, so one
// expected list fits all platforms. A linked folder appears as one entry, since the iterator does
// not follow directory links by default.
std::vector<std::string> entries_of(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class CandidateFolderTest : public ::testing::Test {
protected:
    // The rules must be filled in before they are copied into the setup; a later change to one
    // would not reach the other. The candidate root is not created here, so the first extraction
    // has to make it.
    CandidateFolderTest()
    {
        rules.candidate_root = dir / "kswjj";
        rules.temp_folder = dir / "tmp";
        fs::create_directories(rules.temp_folder);
        setup.config_root = dir / "content";
        setup.rules = rules;
    }

    // The default folder is a path as the exam records write it, which the rules map to
    // 1163386350592016 below the test's candidate root. An empty materials or answers string
    // stands for a question without that setting.
    Value question(const std::string& materials, const std::string& answers = "",
                   const std::string& folder = "C:\\ZEDO_KSWJJ\\1163386350592016")
    {
        Value q = Value::map();
        q.as_map()["internal_id"] = 20054;
        q.as_map()["candidate_folder"] = folder;
        q.as_map()["raw_materials_folder"] = materials;
        q.as_map()["reference_answer_path"] = answers;
        return q;
    }

    testing::TempDir dir;
    CandidateFolderRules rules;
    MaterialsSetup setup;
};

TEST_F(CandidateFolderTest, RecordFoldersBelowTheExamRootLandBelowThisMachinesRoot)
{
    EXPECT_EQ(candidate_folder_path("", rules), rules.candidate_root / "1163386350592016");
    // Surrounding spaces are trimmed, letter case is ignored and both slash directions separate
    // folders, so this text still matches the exam root and leaves a/b.
    EXPECT_EQ(candidate_folder_path("  c:/zedo_kswjj/a\\b  ", rules), rules.candidate_root / "a" / "b");
    // A folder that merely starts with the root's letters is not below it.
    EXPECT_EQ(candidate_folder_path("C:\\ZEDO_KSWJJX\\a", rules), fs::path("C:\\ZEDO_KSWJJX\\a"));
    // A folder outside the exam root comes back unchanged; whether it may be emptied is decided
    // separately by is_safe_candidate_folder.
    EXPECT_EQ(candidate_folder_path((dir / "elsewhere").string(), rules), dir / "elsewhere");
}

TEST_F(CandidateFolderTest, SafeFoldersAreBelowTheRootOrNamedZedoInTheTemporaryFolder)
{
    struct Case {
        fs::path folder;
        bool safe;
    };
    // The root itself is refused, as emptying it would remove the folders of other questions. The
    // ".." case shows that the path is normalised before the comparison. In the temporary folder
    // the zedo prefix matches in either case, but the prefix alone does not help a folder
    // elsewhere.
    const Case cases[] = {
        {rules.candidate_root, false},
        {rules.candidate_root / "1163386350592016", true},
        {rules.candidate_root / "a" / "b", true},
        {rules.candidate_root / ".." / "outside", false},
        {rules.temp_folder / "zedo-work", true},
        {rules.temp_folder / "ZEDO-Work", true},
        {rules.temp_folder / "work", false},
        {dir / "zedo-not-in-temp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_safe_candidate_folder(c.folder, rules), c.safe) << c.folder;
    }
}

TEST_F(CandidateFolderTest, OverlapAndDescentFollowLinks)
{
    EXPECT_TRUE(paths_overlap(dir / "a", dir / "a" / "b"));
    EXPECT_TRUE(paths_overlap(dir / "a" / "b", dir / "a"));
    EXPECT_TRUE(paths_overlap(dir / "a", dir / "a" / "."));
    // Paths are compared by whole components: "ab" begins with the letters of "a" but is its
    // sibling.
    EXPECT_FALSE(paths_overlap(dir / "a", dir / "ab"));
    fs::create_directories(dir / "real");
    // The checks above need no links, so they run before this requirement.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "real", dir / "link");
    // The last part, x, does not exist, yet the link before it is still resolved, giving real/x.
    EXPECT_TRUE(paths_overlap(dir / "link" / "x", dir / "real"));
    // Both sides resolve to the same folder, and a folder is not its own descendant.
    EXPECT_FALSE(path_is_descendant(dir / "real", dir / "link"));
    EXPECT_TRUE(path_is_descendant(dir / "link" / "x", dir / "real"));
}

TEST_F(CandidateFolderTest, AFileInAMaterialsFolderStandsForTheWholeFolder)
{
    write_file(dir / "q" / "Materials" / "PY102.py", "x");
    write_file(dir / "q" / "other" / "PY102.py", "x");
    // The parent's name decides: a file directly in a materials folder brings its companion files
    // along, while the same file in "other" stands for itself alone.
    EXPECT_EQ(resource_bundle_source(dir / "q" / "Materials" / "PY102.py"), dir / "q" / "Materials");
    EXPECT_EQ(resource_bundle_source(dir / "q" / "other" / "PY102.py"), dir / "q" / "other" / "PY102.py");
    EXPECT_EQ(resource_bundle_source(dir / "q" / "Materials"), dir / "q" / "Materials");
}

TEST_F(CandidateFolderTest, ExtractingTwiceLeavesExactlyTheSourceEntries)
{
    write_file(setup.config_root / "assets/basic_operation/20054/materials/PY102.py", "print(1)\n");
    write_file(setup.config_root / "assets/basic_operation/20054/materials/data/in.txt", "data");
    // The record names only PY102.py, but data/in.txt is expected too, because the file's parent
    // is a materials folder.
    const Value q = question("assets/basic_operation/20054/materials/PY102.py");
    ASSERT_TRUE(copy_question_materials(q, setup).ok);
    const fs::path folder = rules.candidate_root / "1163386350592016";
    // One extra file lies at the top and one inside a copied subfolder, so a copy that merely
    // merged into the existing folders would leave at least one behind.
    write_file(folder / "student_extra.py", "mine");
    write_file(folder / "data" / "extra.txt", "mine");
    const CopyOutcome again = copy_question_materials(q, setup);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.notice.kind, PageNotice::Kind::none);
    EXPECT_EQ(entries_of(folder), (std::vector<std::string>{"PY102.py", "data", "data/in.txt"}));
    // Times travel with the files and the folders.
    EXPECT_EQ(fs::last_write_time(folder / "PY102.py"),
              fs::last_write_time(setup.config_root / "assets/basic_operation/20054/materials/PY102.py"));
    // Writing in.txt changes the time of the data folder, so the folder's time can only be set
    // after its contents are in place.
    EXPECT_EQ(fs::last_write_time(folder / "data"),
              fs::last_write_time(setup.config_root / "assets/basic_operation/20054/materials/data"));
}

TEST_F(CandidateFolderTest, EmptyingRemovesLinksWithoutTouchingTheirTargets)
{
    write_file(dir / "keep" / "precious.txt", "keep");
    write_file(dir / "src" / "a.txt", "a");
    const fs::path target = rules.candidate_root / "x";
    fs::create_directories(target);
    ZEDO_REQUIRE_SYMLINKS();
    // The link leads to a folder outside the target. Emptying must delete the link itself; walking
    // through it would delete precious.txt.
    zedo::testing::make_symlink(dir / "keep", target / "link");
    replace_candidate_folder_contents(target, dir / "src");
    EXPECT_TRUE(fs::exists(dir / "keep" / "precious.txt"));
    EXPECT_EQ(entries_of(target), std::vector<std::string>{"a.txt"});
}

TEST_F(CandidateFolderTest, CopyRefusalsCarryTheirBoxes)
{
    write_file(setup.config_root / "m" / "a.py", "x");
    struct Case {
        Value question;
        PageNotice::Kind kind;
        std::string title;
        std::string text_start;
    };
    const std::string inside = (rules.candidate_root / "q").string();
    write_file(rules.candidate_root / "q" / "materials" / "a.py", "x");
    // The fourth case resolves to the candidate root itself. The last two cover nesting both ways:
    // materials inside the candidate folder, and the candidate folder inside the materials. Either
    // would let the emptying step delete the source before it is copied.
    const Case cases[] = {
        {question(""), PageNotice::Kind::information, "题目素材未配置", "当前题目尚未配置题目素材"},
        {question("missing"), PageNotice::Kind::warning, "题目素材不存在", "未找到当前题目的题目素材：\n"},
        {question("m", "", (dir / "unsafe").string()), PageNotice::Kind::error, "路径不安全",
         "考生文件夹路径不安全，已取消抽取：\n"},
        {question("m", "", "C:\\ZEDO_KSWJJ"), PageNotice::Kind::error, "路径不安全", "考生文件夹路径不安全"},
        {question(inside + "/materials", "", inside), PageNotice::Kind::error, "路径不安全",
         "题目素材与考生文件夹不能嵌套或重合。"},
        {question(rules.candidate_root.string(), "", inside), PageNotice::Kind::error, "路径不安全",
         "题目素材与考生文件夹不能嵌套或重合。"},
    };
    for (const Case& c : cases) {
        const CopyOutcome outcome = copy_question_materials(c.question, setup);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.notice.kind, c.kind) << c.title;
        EXPECT_EQ(outcome.notice.title, c.title);
        // Only the beginning is compared, which leaves open whatever follows the line break in the
        // longer texts.
        EXPECT_TRUE(outcome.notice.text.starts_with(c.text_start)) << outcome.notice.text;
    }
    // Nothing refused emptied the folder that holds the student's work.
    EXPECT_TRUE(fs::exists(rules.candidate_root / "q" / "materials" / "a.py"));
}

TEST_F(CandidateFolderTest, TheFullScoreAnswerReplacesTheFolderAndSaysSo)
{
    write_file(setup.config_root / "answers" / "PY102.py", "answer");
    const fs::path folder = rules.temp_folder / "zedo-answer";
    write_file(folder / "old.py", "old");
    // No materials are configured, which does not stop the answer from being applied. The target
    // passes the safety rule through its zedo prefix in the temporary folder.
    const CopyOutcome outcome = apply_question_answer(question("", "answers", folder.string()), setup);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.notice,
              (PageNotice{PageNotice::Kind::information, "", "满分答案生成成功，文件已经保存到考生文件夹"}));
    EXPECT_EQ(entries_of(folder), std::vector<std::string>{"PY102.py"});
    EXPECT_EQ(apply_question_answer(question(""), setup).notice.title, "参考答案未配置");
    EXPECT_EQ(apply_question_answer(question("", "gone"), setup).notice.title, "参考答案不存在");
}

TEST_F(CandidateFolderTest, MaterialFilesAreTheFolderFilesSortedWithoutCase)
{
    write_file(setup.config_root / "m" / "b.txt", "");
    write_file(setup.config_root / "m" / "A.txt", "");
    write_file(setup.config_root / "m" / "sub" / "c.txt", "");
    const MaterialFiles files = material_files_for_question(question("m"), setup);
    // Only files directly in the folder count, so sub/c.txt is left out and two remain.
    ASSERT_EQ(files.files.size(), 2u);
    EXPECT_EQ(files.files[0].filename(), "A.txt");
    EXPECT_EQ(files.files[1].filename(), "b.txt");
    // A notice of kind none means there is no refusal and the window may open.
    EXPECT_EQ(materials_window_refusal(files).kind, PageNotice::Kind::none);
    EXPECT_EQ(materials_window_refusal(material_files_for_question(question(""), setup)).title, "原始素材未配置");
    EXPECT_EQ(materials_window_refusal(material_files_for_question(question("nope"), setup)).title, "原始素材不存在");
}

} // namespace
} // namespace zedo::pages
