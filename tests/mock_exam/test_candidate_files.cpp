// Candidate folders in real temporary folders: preparing, continuing and restarting an attempt, the pristine
// copy, path refusals, and the fingerprints that tell whether the candidate changed anything.

#include <gtest/gtest.h>

#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "internet_tools/web_files.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/file_progress.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first. Binary mode keeps line ends as given, which the digest
// comparisons rely on, and the temporary stream is closed when the statement ends, so the next
// line sees the full content.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// fails when the file is absent.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// root receives the candidate folders and content supplies the materials. The service is declared
// last because its initializer uses both paths, and its callback appends to opened instead of
// showing a folder.
class CandidateFiles : public ::testing::Test {
protected:
    testing::TempDir root;
    testing::TempDir content;
    std::vector<fs::path> opened;
    CandidateFileService service{CandidateFileOptions{root.path(), content.path(),
                                                      [this](const fs::path& p) { opened.push_back(p); }}};

    void SetUp() override
    {
        write(content / "materials/q41/data.txt", "原始数据");
        write(content / "materials/q41/sub/inner.txt", "inner");
        write(content / "materials/single.py", "print(1)\n");
    }
    // An empty raw stands for a question without materials. The section matters as well as the
    // number, since the allowed number range depends on it.
    static Value item(std::int64_t number, const char* id, const char* raw, const char* section = "basic_operation",
                      const char* title = "")
    {
        return Value(base::Map{{"number", number}, {"id", id}, {"raw_materials_folder", raw},
                               {"section_code", section}, {"title", title}});
    }
    // Covers three kinds of material: a folder with a subfolder, a single file, and none. The
    // title of 42 names PY102.py, and the tests expect single.py to be delivered under that name.
    Value items() const
    {
        return Value::list({item(41, "b1", "materials/q41"),
                            item(42, "b2", "materials/single.py", "basic_operation", "请修改 PY102.py 文件"),
                            item(43, "b3", "")});
    }
};

TEST_F(CandidateFiles, ContinuingKeepsWorkAndANewAttemptStartsClean)
{
    const Value first = service.prepare_exam("S001", "attempt-1", items());
    const fs::path folder = root / "S001";
    EXPECT_EQ(read(folder / "41/data.txt"), "原始数据");
    EXPECT_EQ(read(folder / "41/sub/inner.txt"), "inner");
    EXPECT_EQ(read(folder / "42/PY102.py"), "print(1)\n");
    // Index 2 is question 43, whose material path is empty: it is flagged as missing and does not
    // stop the preparation.
    EXPECT_TRUE(first.get("questions")->items()[2].get("missing")->as_bool());
    // The marker beside the candidate folder holds the attempt id, then number:id:material for
    // each question, joined by bars. Question 43 has no material, so its entry ends in a colon.
    EXPECT_EQ(read(root / ".S001.mock_exam_attempt"),
              "attempt-1|41:b1:materials/q41|42:b2:materials/single.py|43:b3:");
    EXPECT_EQ(read(root / "_original_materials/S001/41/data.txt"), "原始数据");

    // Four changes before continuing: an edited file, an added file, a deleted subfolder, and a
    // folder 47 that belongs to no question.
    write(folder / "41/data.txt", "考生的修改");
    write(folder / "42/answer.py", "work");
    fs::remove_all(folder / "41/sub");
    fs::create_directories(folder / "47");
    // With the same attempt id, edits and additions stay, the deleted material comes back from the
    // source, and the stray folder 47 is removed.
    service.prepare_exam("S001", "attempt-1", items());
    EXPECT_EQ(read(folder / "41/data.txt"), "考生的修改");
    EXPECT_EQ(read(folder / "42/answer.py"), "work");
    EXPECT_EQ(read(folder / "41/sub/inner.txt"), "inner");
    EXPECT_FALSE(fs::exists(folder / "47"));

    // Only the attempt id differs from the previous call, and that is enough to replace the
    // candidate's work with the source materials.
    service.prepare_exam("S001", "attempt-2", items());
    EXPECT_EQ(read(folder / "41/data.txt"), "原始数据");
    EXPECT_FALSE(fs::exists(folder / "42/answer.py"));
}

TEST_F(CandidateFiles, PythonNumbersAndRefusals)
{
    // The Python sections accept numbers outside 41 to 46, here 3 before 1. Question 1 has no
    // materials but still gets its folder.
    const Value python = Value::list({item(3, "p3", "materials/q41", "simple_application"),
                                      item(1, "p1", "", "basic_operation")});
    const Value prepared = service.prepare_exam("S002", "a", python);
    EXPECT_EQ(prepared.get("questions")->items().size(), 2u);
    EXPECT_TRUE(fs::exists(root / "S002/1"));
    EXPECT_TRUE(fs::exists(root / "S002/3/data.txt"));

    // Returns the message of a CandidateFileError, or an empty string when nothing is thrown. Any
    // other exception type passes through and fails the test.
    const auto refusal = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const CandidateFileError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal([&] { service.candidate_folder("a/b"); }), "准考证号不合法");
    EXPECT_EQ(refusal([&] { service.candidate_folder("a.b"); }), "准考证号不合法");
    // 201 is the first number above the limit of 200 for a Python section; below, 40 is the last
    // one under the range used for the web section.
    EXPECT_EQ(refusal([&] { service.prepare_exam("S003", "x", Value::list({item(201, "p", "", "basic_operation")})); }),
              "题号必须在1至200之间");
    EXPECT_EQ(refusal([&] { service.question_folder("S003", item(40, "w", "", "web")); }), "题号必须在41至46之间");
    // Number 2 appears in two different sections and is still refused: numbers must be unique
    // across the whole exam, not within a section.
    EXPECT_EQ(refusal([&] {
                  service.prepare_exam("S003", "x", Value::list({item(2, "p", "", "basic_operation"),
                                                                 item(2, "q", "", "simple_application")}));
              }),
              "操作题题号不能重复");
    // Items of the legacy shell always take the numbers 41 to 46.
    const Value legacy = Value::list({item(41, "l1", "", "operation"), item(42, "l2", "", "operation"),
                                      item(43, "l3", "", "operation")});
    // The items cover 41 to 43, so 44 is the first gap and the one named. Preparing the exam and
    // preparing the originals check this separately, each with its own wording.
    EXPECT_EQ(refusal([&] { service.prepare_exam("S003", "x", legacy); }), "缺少第44题资源配置");
    EXPECT_EQ(refusal([&] { service.prepare_original_materials("S003", "x", legacy); }), "缺少第44题原始素材配置");

    ZEDO_REQUIRE_SYMLINKS();
    // S004 is a well-formed candidate number, so the refusal comes from where the link leads: the
    // content folder, which lies outside root.
    zedo::testing::make_symlink(content.path(), root / "S004");
    EXPECT_EQ(refusal([&] { service.candidate_folder("S004"); }), "考生文件夹超出安全目录");
}

TEST_F(CandidateFiles, OpeningThePristineCopy)
{
    const Value python = Value::list({item(1, "p1", "materials/q41", "basic_operation")});
    // The folder is opened exactly once, at the path returned as root, and the copy is already
    // filled by then.
    const Value prepared = service.open_exam_original_materials("S005", "a", python);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], fs::path(prepared.get("root")->as_text()));
    EXPECT_TRUE(fs::exists(opened[0] / "1/data.txt"));
}

TEST_F(CandidateFiles, BaselinesComeFromStoredOnesOrTheTrustedCopy)
{
    const Value python = Value::list({item(1, "p1", "materials/q41", "basic_operation"),
                                      item(2, "p2", "materials/single.py", "simple_application")});
    // Prepared under attempt-9, the id of the attempt below, so the marker of the pristine copy
    // matches it.
    service.prepare_exam("S006", "attempt-9", python);
    // A snapshot of the whole materials folder, deliberately unlike the single file of p2. The
    // later comparison can therefore only succeed if p2's baseline came from the metadata.
    const Value stored = *snapshot_files(content / "materials");
    Value attempt = base::json::parse(R"({"id": "attempt-9", "paper": {"questions": [
        {"exam_id": "c1", "section_code": "choice", "number": 1},
        {"exam_id": "p1", "section_code": "basic_operation", "number": 1, "status": "ready"},
        {"exam_id": "p2", "section_code": "simple_application", "number": 2, "status": "ready"},
        {"exam_id": "p3", "section_code": "simple_application", "number": 3, "status": "pending"}]}})");
    attempt.as_map().set("metadata", Value(base::Map{{"question_file_baselines", Value(base::Map{{"p2", stored}})}}));
    const Value baselines = python_file_baselines(attempt, root / "S006");
    // Of the four questions two yield a baseline: p1 from the pristine copy and p2 from the stored
    // one. The choice question c1 and the pending p3 yield none.
    EXPECT_EQ(baselines.as_map().size(), 2u);
    EXPECT_TRUE(baselines.get("p1")->get("files")->as_map().contains("data.txt"));
    EXPECT_EQ(base::json::dumps_canonical(*baselines.get("p2")), base::json::dumps_canonical(stored));

    // The marker now names attempt-1 while the attempt is attempt-9, so the copy no longer counts
    // for p1. The stored baseline of p2 does not depend on the marker and remains.
    write(root / ".S006.mock_exam_originals", "attempt-1|1:p1:x");
    const Value untrusted = python_file_baselines(attempt, root / "S006");
    EXPECT_EQ(untrusted.as_map().size(), 1u);
    EXPECT_FALSE(untrusted.as_map().contains("p1"));
}

TEST(FileProgress, EditsDeletionsAndIgnoredNames)
{
    testing::TempDir dir;
    write(dir / "answer.py", "x = 1\n");
    write(dir / "desktop.ini", "[a]");
    write(dir / "__pycache__/answer.pyc", "bytes");
    // The second argument names desktop.ini so that it is tracked. The two entries are answer.py
    // and desktop.ini; the file under __pycache__ is left out.
    const Value baseline = *snapshot_files(dir.path(), {"desktop.ini"});
    EXPECT_TRUE(valid_baseline(baseline));
    EXPECT_EQ(baseline.get("files")->as_map().size(), 2u);
    EXPECT_EQ(baseline.get("files")->get("answer.py")->as_text(), base::sha256_hex("x = 1\n"));
    EXPECT_FALSE(files_edited(dir.path(), baseline));

    // Neither name is in the baseline, yet neither counts as a new file: Office lock files and
    // .tmp files are ignored.
    write(dir / "~$lock.docx", "lock");
    write(dir / "notes.tmp", "tmp");
    EXPECT_FALSE(files_edited(dir.path(), baseline));
    write(dir / "desktop.ini", "[changed]");
    EXPECT_TRUE(files_edited(dir.path(), baseline));
    write(dir / "desktop.ini", "[a]");
    fs::remove(dir / "answer.py");
    // A deletion alone is not an edit unless the third argument is true, so the same folder gives
    // both answers here.
    EXPECT_FALSE(files_edited(dir.path(), baseline));
    EXPECT_TRUE(files_edited(dir.path(), baseline, true));
    // A new file counts as an edit even when it is empty.
    write(dir / "new.py", "");
    EXPECT_TRUE(files_edited(dir.path(), baseline));

    // A missing folder and an empty path both give no snapshot, which differs from a snapshot with
    // no files.
    EXPECT_FALSE(snapshot_files(dir / "missing"));
    EXPECT_FALSE(snapshot_files(""));
    // The value xyz is not a digest, so the baseline is unusable and the answer is false, although
    // the folder's files do not match it.
    EXPECT_FALSE(files_edited(dir.path(), base::json::parse(R"({"schema_version": 1, "files": {"a": "xyz"}})")));
    // An unknown key is enough to make a baseline invalid.
    EXPECT_FALSE(valid_baseline(base::json::parse(R"({"schema_version": 1, "files": {}, "extra": 1})")));
    ZEDO_REQUIRE_SYMLINKS();
    // The link points back to its own folder. Taking a snapshot of the real folder still finishes,
    // while the link itself is refused as a starting point.
    zedo::testing::make_symlink(dir.path(), dir / "loop");
    EXPECT_TRUE(snapshot_files(dir.path()).has_value());
    EXPECT_FALSE(snapshot_files(dir / "loop"));
}

TEST(FileProgress, OfficeEntriesUseTheirBaselineOrTheDeclaredFiles)
{
    testing::TempDir workspace;
    // The text file as the internet session writes it: with this platform's line ends.
    write(workspace / u8"q1/说明.txt", internet_tools::platform_text("第一行\n第二行"));
    write(workspace / u8"q1/文档.docx", "not yet");
    const Value web = base::json::parse(R"({"payload": {"initial_files": [
        {"path": "说明.txt", "content": "第一行\n第二行"}, {"path": "文档.docx", "content": "正文"},
        {"path": "images", "kind": "directory"}]}})");
    // Without a file_baseline in the state, the files declared in the question are the reference.
    // Here candidate_path names a folder; further down it names a single workbook.
    const Value state = base::json::parse(R"({"candidate_path": "q1"})");
    // The written document differs from the package the session would write for its text.
    EXPECT_TRUE(operation_files_edited(state, workspace.path(), "web", web));
    write(workspace / u8"q1/文档.docx", "");
    // With the document gone, the text file is the only declared file left and matches its
    // content. The absent document and the never created images folder do not count as edits.
    fs::remove(workspace / u8"q1/文档.docx");
    EXPECT_FALSE(operation_files_edited(state, workspace.path(), "web", web));

    write(workspace / u8"q2/成绩.xlsx", "workbook");
    // Material files are declared by digest instead of content, so the workbook is compared
    // through its SHA-256.
    const Value materials(base::Map{{"payload", Value(base::Map{{"material_files", Value::list({Value(base::Map{
                                        {"path", "成绩.xlsx"}, {"sha256", base::sha256_hex("workbook")}})})}})}});
    const Value sheet_state = base::json::parse(R"({"candidate_path": "q2/成绩.xlsx"})");
    EXPECT_FALSE(operation_files_edited(sheet_state, workspace.path(), "wps_sheet", materials));
    write(workspace / u8"q2/成绩.xlsx", "edited");
    EXPECT_TRUE(operation_files_edited(sheet_state, workspace.path(), "wps_sheet", materials));
    // With no declared digest there is nothing to compare with, so even the changed workbook is
    // reported as not edited.
    const Value no_digest = base::json::parse(R"({"payload": {"material_files": [{"path": "成绩.xlsx"}]}})");
    EXPECT_FALSE(operation_files_edited(sheet_state, workspace.path(), "wps_sheet", no_digest));

    Value with_baseline = sheet_state;
    // Taken after the workbook was changed, so the baseline matches the present files. The next
    // check passes no question at all, which shows that the stored baseline suffices.
    with_baseline.as_map().set("file_baseline", *snapshot_files(workspace / "q2"));
    with_baseline.as_map().set("file_progress_path", "q2");
    EXPECT_FALSE(operation_files_edited(with_baseline, workspace.path(), "wps_sheet"));
    // One path climbs out of the workspace and the other is absolute. Both give false instead of a
    // comparison with files elsewhere.
    for (const char* escape : {"../outside", "/etc"}) {
        Value outside = with_baseline;
        outside.as_map().set("file_progress_path", escape);
        EXPECT_FALSE(operation_files_edited(outside, workspace.path(), "wps_sheet")) << escape;
    }
}

TEST(FileProgress, PackagesAreHashedByTheirMembers)
{
    testing::TempDir dir;
    write(dir / "a.docx", internet_tools::docx_package("正文"));
    // The third argument asks for a.docx to be hashed as a package: its digest is computed from
    // the parts inside, not from the archive's bytes, and the name is listed under packages.
    const Value snapshot = *snapshot_files(dir.path(), {}, {"a.docx"});
    EXPECT_EQ(snapshot.get("files")->get("a.docx")->as_text(),
              package_digest(internet_tools::_docx_parts("正文")));
    EXPECT_EQ(base::json::dumps_canonical(*snapshot.get("packages")), R"(["a.docx"])");
    write(dir / "b.docx", "not a zip");
    // Asking for package hashing does not force it: content that is no zip falls back to the plain
    // SHA-256 of its bytes, and the packages key is then absent.
    const Value plain = *snapshot_files(dir.path(), {}, {"b.docx"});
    EXPECT_EQ(plain.get("files")->get("b.docx")->as_text(), base::sha256_hex("not a zip"));
    EXPECT_EQ(plain.get("packages"), nullptr);
}

} // namespace
} // namespace zedo::mock_exam
