// The Office operation questions of one attempt on the demo content's real banks: which session serves a
// section, where its files live, the one preparation with its fingerprint, reopening, the extraction again
// that restores missing files or leaves the work as it was, the hand-in that finds deleted and changed files,
// and the office program's command line.

#include <gtest/gtest.h>

#include <fstream>

#include "mock_exam/file_progress.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/question_sessions.h"
#include "mock_exam/office/sessions.h"
#include "mock_exam/office/tools.h"
#include "mock_exam/submission_views.h"
#include "session_fixture.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_presentation_scoring/session_content.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using testing::OfficeAttemptFixture;

using zedo::testing::error_message;

// GoogleTest builds a new object of this class for each test, so each starts with its own
// temporary folder, store and attempt. The order of the members matters: `items` is built from the
// paper in `fixture`, and `basic` and `web` refer into `items`, so moving one above what it
// depends on would read an unbuilt member.
class OfficeSessions : public ::testing::Test {
protected:
    OfficeAttemptFixture fixture;
    Value items = build_wps_operation_items(*fixture.attempt.get("paper"));
    const Value& basic = items.items()[0];
    const Value& web = items.items()[1];

    // Each call makes a new set of sessions with an empty cache, as if the exam had been opened
    // again; what it knows of earlier work comes from the attempt and the disk. The attempt is
    // passed by pointer and must outlive the result. The fixed clock value 1234.5 is what the
    // tests expect as the access time.
    WpsOperationSessions sessions(Value* attempt = nullptr)
    {
        return WpsOperationSessions({fixture.workspace(), testing::demo_content_root(), &fixture.repository,
                                     attempt != nullptr ? attempt : &fixture.attempt, items, {}, [] { return 1234.5; }});
    }
    // Written out by hand so that the tests check the layout independently of the session code.
    // Note that question_001 is not the question's number in the paper, which is 21.
    fs::path basic_folder() const { return fixture.workspace() / "basic" / "question_001" / u8"考生文件夹"; }
};

TEST_F(OfficeSessions, EachSectionHasItsSessionFolderAndTheOthersNone)
{
    // Two codes can share a folder, such as wps_sheet and wps_spreadsheet. An empty name marks a
    // section without a session.
    const struct {
        const char* code;
        const char* folder;
    } cases[] = {{"basic_operation", "basic"},         {"web", "web"},
                 {"wps_word", "wps_word"},             {"ms_word", "ms_word"},
                 {"wps_sheet", "wps_spreadsheet"},     {"wps_spreadsheet", "wps_spreadsheet"},
                 {"wps_presentation", "wps_presentation"}, {"wps_presentation_bank", "wps_presentation"},
                 {"ms_excel", ""},                     {"ms_powerpoint", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(wps_session_folder_name(c.code), c.folder) << c.code;
    // A section without a session yields null and no exception, so callers have to test the
    // pointer.
    EXPECT_EQ(create_wps_operation_session("ms_excel", fixture.workspace(), Value::map()), nullptr);
    const auto session = create_wps_operation_session("basic_operation", fixture.workspace(), *basic.get("payload"));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->candidate_target(), basic_folder());
    // For file operations the target is the folder itself, so there is no single document to list.
    EXPECT_TRUE(session->candidate_files().empty());
}

TEST_F(OfficeSessions, RepeatedSectionsGetOneQuestionRootEach)
{
    const fs::path root = "/exam";
    // Two document questions in one paper would otherwise share the one folder named after their
    // section.
    Value two = Value::list({testing::office_item("a", "wps_word", 23, 12.5, Value::map(), "WPS文字"),
                             testing::office_item("b", "wps_word", 24, 12.5, Value::map(), "WPS文字"),
                             testing::office_item("c", "web", 22, 10, Value::map(), "上网")});
    // A section that occurs more than once gets a root with the question number in it, while the
    // single web question stays directly under the exam root.
    EXPECT_EQ(operation_item_workspace_root(root, two, two.items()[0]), root / "questions" / "23");
    EXPECT_EQ(operation_item_workspace_root(root, two, two.items()[1]), root / "questions" / "24");
    EXPECT_EQ(operation_item_workspace_root(root, two, two.items()[2]), root);
    // The number becomes a folder name for repeated sections, so 0 is refused before a path is
    // built from it.
    two.items()[1].as_map().set("number", 0);
    EXPECT_EQ(error_message([&] { operation_item_workspace_root(root, two, two.items()[1]); }), "操作题题号无效。");
}

TEST_F(OfficeSessions, FirstUsePreparesAndStoresTheStateWithABaseline)
{
    auto pages = sessions();
    // The first request extracts the files and stores the state; there is no separate call to
    // prepare a question.
    const auto session = pages.session_for(basic);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(fs::is_regular_file(basic_folder() / u8"练习1" / u8"说明.txt"));
    EXPECT_EQ(pages.session_for(basic), session) << "the session is cached";
    EXPECT_EQ(pages.session_for(items.items()[2]), nullptr) << "a pending item has no session";

    // Read back from the repository, so the state must have been saved and not just set on the
    // attempt in memory.
    const Value stored = *fixture.reloaded().get("operation_state")->get("basic-1");
    EXPECT_TRUE(stored.get("prepared")->as_bool());
    // Stored paths are relative to the attempt's workspace and use forward slashes.
    EXPECT_EQ(stored.get("candidate_path")->as_text(), "basic/question_001/考生文件夹");
    EXPECT_EQ(stored.get("file_progress_path")->as_text(), "basic/question_001/考生文件夹");
    EXPECT_DOUBLE_EQ(stored.get("last_access_at")->as_float(), 1234.5);
    ASSERT_TRUE(valid_baseline(*stored.get("file_baseline")));
    // Baseline keys are relative to the candidate folder, so neither basic nor question_001
    // appears in them.
    EXPECT_NE(stored.get("file_baseline")->get("files")->get("练习1/说明.txt"), nullptr);
}

TEST_F(OfficeSessions, ReopeningKeepsTheWorkAndChecksTheStoredPath)
{
    // The sessions object is a temporary and ends with this statement, so the next one cannot rely
    // on its cache.
    sessions().session_for(basic);
    // This folder is not part of the extracted material, so finding it later shows that the work
    // was left in place.
    fs::create_directories(basic_folder() / u8"练习1" / u8"新建");
    Value attempt = fixture.reloaded();
    ASSERT_NE(sessions(&attempt).session_for(basic), nullptr);
    EXPECT_TRUE(fs::is_directory(basic_folder() / u8"练习1" / u8"新建")) << "nothing is extracted again";

    // Backslashes and single-dot parts do not count as a difference. The path of another question
    // does, and so does an absolute path, even one that ends in the right folders.
    const struct {
        const char* stored;
        bool matches;
    } cases[] = {{"basic\\question_001\\考生文件夹", true},
                 {"basic/question_001/./考生文件夹", true},
                 {"basic/question_002/考生文件夹", false},
                 {"/tmp/basic/question_001/考生文件夹", false}};
    for (const auto& c : cases) {
        // Every case edits its own copy of the reloaded attempt, so a wrong path never carries
        // over to the next case.
        Value copy = fixture.reloaded();
        copy.as_map()["operation_state"].as_map()["basic-1"].as_map().set("candidate_path", c.stored);
        const std::string error = error_message([&] { sessions(&copy).session_for(basic); });
        EXPECT_EQ(error, c.matches ? "" : "操作题存档中的考生文件路径不一致。") << c.stored;
    }
}

TEST_F(OfficeSessions, DeletedCandidateIsReportedAndExtractedAgain)
{
    sessions().session_for(basic);
    // The stored state still says prepared while the files are gone. That mismatch is reported,
    // and the material is not quietly extracted again.
    fs::remove_all(basic_folder());
    Value attempt = fixture.reloaded();
    auto pages = sessions(&attempt);
    EXPECT_EQ(error_message([&] { pages.session_for(basic); }), "基本操作的考生文件缺失，请在确认后重新提取素材。");

    // Extracting again also drops the stored state, because its baseline describes the earlier
    // files. The next session_for stores a new state.
    pages.force_reextract(basic);
    EXPECT_EQ(fixture.reloaded().get("operation_state")->get("basic-1"), nullptr) << "the state is dropped";
    ASSERT_NE(pages.session_for(basic), nullptr);
    EXPECT_TRUE(fs::is_regular_file(basic_folder() / u8"练习1" / u8"说明.txt"));
    EXPECT_TRUE(fixture.reloaded().get("operation_state")->get("basic-1")->get("prepared")->as_bool());
}

TEST_F(OfficeSessions, FailedExtractionAgainLeavesTheWorkAsItWas)
{
    sessions().session_for(basic);
    // The material has no such file, so its survival proves that the old work came back and was
    // not merely replaced by fresh material. The temporary stream closes at the end of the
    // statement, so the text is on disk before the next step.
    std::ofstream(basic_folder() / u8"练习1" / u8"作答.txt") << "work";
    // The record now names an entry outside the candidate folder, so the extraction fails part-way.
    Value broken = items;
    // `broken` is a copy, so the items shared by the fixture keep their valid record.
    Value& payload = broken.items()[0].as_map()["payload"];
    payload.as_map()["initial_entries"].append(Value(base::Map{{"path", "..\\..\\outside.txt"}, {"content", "x"}}));
    Value attempt = fixture.reloaded();
    WpsOperationSessions pages({fixture.workspace(), std::nullopt, &fixture.repository, &attempt, broken, {}, {}});
    // The message only has to be there; its wording is not fixed by this test.
    EXPECT_NE(error_message([&] { pages.force_reextract(broken.items()[0]); }), "");
    EXPECT_EQ(zedo::testing::file_bytes(basic_folder() / u8"练习1" / u8"作答.txt"), "work");
    // Going up twice from the candidate folder leads to the section folder, where question_001
    // must be the sole entry.
    for (const fs::directory_entry& entry : fs::directory_iterator(basic_folder().parent_path().parent_path()))
        EXPECT_EQ(entry.path().filename(), "question_001") << "no backup is left behind";
    EXPECT_NE(fixture.reloaded().get("operation_state")->get("basic-1"), nullptr) << "the state stays";
}

TEST_F(OfficeSessions, HandInScoresThePreparedWorkAndExtractsUntouchedQuestions)
{
    sessions().session_for(basic);
    // The work consists of two steps, a folder created and a file deleted, which together earn 4
    // of the question's 10 points below.
    fs::create_directories(basic_folder() / u8"练习1" / u8"新建");
    fs::remove(basic_folder() / u8"练习1" / u8"旧.txt");
    WpsFinalizeOptions options;
    // The options take the folder that holds the workspaces of all attempts, whereas the sessions
    // take the attempt's own folder inside it.
    options.workspace_root = fixture.workspace_root;
    options.asset_root = testing::demo_content_root();
    Value attempt = fixture.reloaded();
    const Value result = finalize_wps_attempt(fixture.repository, attempt, "submitted", options);
    // Rows follow the order of the operation items: 0 is the file-operation question and 1 the
    // internet question, which was never opened in this test.
    const Value::Items& rows = result.get("operations")->items();
    EXPECT_DOUBLE_EQ(rows[0].get("score")->as_float(), 4.0);
    EXPECT_EQ(rows[1].get("status")->as_text(), "scored");
    EXPECT_TRUE(fixture.reloaded().get("operation_state")->get("web-1")->get("prepared")->as_bool())
        << "the internet question was extracted at the hand-in";
    EXPECT_EQ(fixture.reloaded().get("status")->as_text(), "submitted");
}

TEST_F(OfficeSessions, HandInFindsDeletedAndChangedMaterials)
{
    auto pages = sessions();
    pages.session_for(basic);
    pages.session_for(web);
    // The lambdas below hold this variable by reference. Assigning a reloaded attempt to it later
    // is therefore enough for them to see the new state.
    Value attempt = fixture.reloaded();
    const Value answers = Value::map();
    // An id that is not in the view also gives false, so the checks for true are the ones that
    // prove the row exists.
    const auto answered = [&](const Value& view, const char* id) {
        for (const Value& item : view.get("items")->items())
            if (item.get("id")->as_text() == id)
                return item.get("answered")->as_bool();
        return false;
    };
    // The view is built anew on each call, so it reflects the files as they are at that moment.
    const auto progress = [&] { return answered(build_final_submission_view(attempt, answers, {}, fixture.workspace()), "basic-1"); };
    EXPECT_FALSE(progress());
    fs::remove(basic_folder() / u8"练习1" / u8"资料.txt");
    EXPECT_TRUE(progress()) << "a deleted material file counts as work";
    // Extraction drops the state and session_for then records a new baseline; the attempt is
    // reloaded after each step. Both are needed before the question counts as untouched again.
    sessions(&attempt).force_reextract(basic);
    attempt = fixture.reloaded();
    sessions(&attempt).session_for(basic);
    attempt = fixture.reloaded();
    EXPECT_FALSE(progress());
    std::ofstream(basic_folder() / u8"练习1" / u8"说明.txt") << "changed";
    EXPECT_TRUE(progress()) << "so does a changed one";

    // Missing rows: the untouched internet question lacks its answer files, the file-operation question the
    // folder it must create, and, once its candidate folder is deleted, that folder.
    const auto missing_of = [&](const char* id) {
        // Gives the first missing file of the question, or an empty string when nothing is
        // missing.
        for (const MissingFileRow& row : missing_file_rows(attempt, fixture.workspace()))
            if (row.exam_id == id)
                return row.filename;
        return std::string();
    };
    EXPECT_NE(missing_of("web-1"), "");
    // The row names the full path, not one relative to the candidate folder.
    EXPECT_EQ(missing_of("basic-1"), (basic_folder() / u8"练习1" / u8"新建").string());
    fs::create_directories(basic_folder() / u8"练习1" / u8"新建");
    EXPECT_EQ(missing_of("basic-1"), "");
    fs::remove_all(basic_folder());
    // With the candidate folder gone the row names that folder and no longer the one to be created
    // inside it.
    EXPECT_EQ(missing_of("basic-1"), basic_folder().string());

    // A deleted candidate folder fails the hand-in unless the candidate confirmed it missing.
    fs::remove_all(basic_folder());
    WpsFinalizeOptions options;
    options.workspace_root = fixture.workspace_root;
    // One question that cannot be scored stops the whole hand-in, and the attempt stays in
    // progress so that it can be tried again. The message puts the section title before the
    // session's own text, which is why the title appears twice.
    const std::string refused = error_message([&] { finalize_wps_attempt(fixture.repository, attempt, "submitted", options); });
    EXPECT_EQ(refused, "评分失败，可重试：基本操作：基本操作的考生文件缺失，请在确认后重新提取素材。");
    EXPECT_EQ(fixture.reloaded().get("status")->as_text(), "in_progress");
    // The confirmation is a list of exam ids on the attempt in memory. A question listed there is
    // marked as missing and scores 0, and the hand-in goes through.
    attempt.as_map().set("_confirmed_missing_exam_ids", Value::list({Value("basic-1")}));
    const Value result = finalize_wps_attempt(fixture.repository, attempt, "submitted", options);
    EXPECT_TRUE(result.get("operations")->items()[0].get("missing_file")->as_bool());
    EXPECT_DOUBLE_EQ(result.get("operations")->items()[0].get("score")->as_float(), 0.0);
}

// A document cut short is refused at the hand-in as on the practice pages: the hand-in fails naming the section
// as the student knows it, offers the retry, and stores nothing.
TEST(OfficeHandIn, ADamagedDocumentFailsTheHandInAndStoresNothing)
{
    const Value bank =
        base::json::parse(zedo::testing::file_bytes(testing::demo_content_root() / "wps_word_bank.json"));
    // The paper of the other tests with its document question ready.
    Value paper = testing::demo_office_paper();
    // Index 3 counts the choice question, so this is question 23. It has to be replaced before the
    // fixture is built, because the attempt is created from this paper.
    paper.as_map().find("questions")->items()[3] =
        testing::office_item("word-1", "wps_word", 23, 25.0, bank.get("questions")->items().front(), "WPS文字");
    OfficeAttemptFixture fixture(paper);
    const Value items = build_wps_operation_items(*fixture.attempt.get("paper"));
    WpsOperationSessions sessions({fixture.workspace(), testing::demo_content_root(), &fixture.repository,
                                   &fixture.attempt, items, {}, [] { return 1234.5; }});
    // The same question is at index 2 here, since the operation items leave out the choice
    // question.
    const auto session = sessions.session_for(items.items().at(2));
    // Stops the test unless there is exactly one file, because front() on an empty list would be
    // undefined.
    ASSERT_EQ(session->candidate_files().size(), 1U);
    zedo::testing::copy_over(
        zedo::testing::source_path("tests/pages/corpus/14/WPSWORD-Q001/libreoffice_damaged.docx"),
        session->candidate_files().front());

    WpsFinalizeOptions options;
    options.workspace_root = fixture.workspace_root;
    options.asset_root = testing::demo_content_root();
    Value attempt = fixture.reloaded();
    EXPECT_EQ(error_message([&] { finalize_wps_attempt(fixture.repository, attempt, "submitted", options); }),
              "评分失败，可重试：WPS文字：考生文件“WPS.docx”已损坏或不完整，无法读取。请在办公软件中重新打开并保存后再评分。");
    const Value stored = fixture.reloaded();
    EXPECT_EQ(stored.get("status")->as_text(), "in_progress");
    const Value* result = stored.get("result");
    // No result, a null and an empty map all count as nothing stored.
    EXPECT_TRUE(result == nullptr || result->is_null() || (result->is_map() && result->as_map().empty()));
}

// The presentation session replaces its whole candidate folder when it extracts, so the backup of the work
// must lie outside that folder to survive a failed extraction.
TEST(OfficeDocumentSessions, ExtractingAPresentationAgainKeepsOrReplacesTheWork)
{
    zedo::testing::SessionContent content;
    const Value record = content.record(1);
    content.session(record); // writes the record's asset folders
    Value items = Value::list({testing::office_item("show", "wps_presentation", 25, 15, record, "WPS演示")});
    // The repository and the attempt are both null: sessions also work without a store.
    WpsOperationSessions sessions({content.root / "exam", content.assets, nullptr, nullptr, items, {}, {}});
    const auto session = sessions.session_for(items.items()[0]);
    ASSERT_NE(session, nullptr);
    const fs::path deck = session->candidate_target();
    EXPECT_EQ(deck.filename(), "slides.pptx");
    EXPECT_EQ(session->candidate_files(), std::vector<fs::path>{deck});
    // Replaces the deck with bytes that are not a presentation, so that work and material cannot
    // be mistaken for each other.
    std::ofstream(deck, std::ios::binary) << "the candidate's work";

    const fs::path material = content.assets / "assets/wps_presentation/Q001/materials/slides.pptx";
    // Read before the file is removed, so that it can be put back for the second, successful
    // extraction.
    const std::string original = zedo::testing::file_bytes(material);
    fs::remove(material);
    // The material is gone, so the extraction must fail, and the check after it shows that the
    // deck was restored.
    EXPECT_NE(error_message([&] { sessions.force_reextract(items.items()[0]); }), "");
    EXPECT_EQ(zedo::testing::file_bytes(deck), "the candidate's work");

    std::ofstream(material, std::ios::binary) << original;
    // Here force_reextract alone brings the original deck back; no session_for call follows it.
    sessions.force_reextract(items.items()[0]);
    EXPECT_EQ(zedo::testing::file_bytes(deck), original);
    std::size_t entries = 0;
    // Looks beside the candidate folder, where a backup outside it would be, and matches part of
    // the name because the rest can vary.
    for (const fs::directory_entry& entry : fs::directory_iterator(session->candidate_folder().parent_path()))
        entries += entry.path().filename().string().find(".reextract-backup-") != std::string::npos ? 1 : 0;
    EXPECT_EQ(entries, 0u) << "the backup is removed after a successful extraction";
}

TEST(OfficeTools, TheCommandStartsTheSectionProgramOnTheCandidateFiles)
{
    zedo::testing::TempDir dir;
    // Finds a made-up path for each program except powerpoint, so the test depends on no installed
    // office program and still covers the case of a missing one.
    const auto finder = [](const std::string& id) { return id == "powerpoint" ? "" : "/opt/office/" + id; };
    const Value record = testing::demo_record("wps_basic_operation_bank.json", "basic_operation_questions");
    const auto basic = create_wps_operation_session("basic_operation", dir.path(), record);

    const OfficeToolLaunch writer = office_tool_launch("basic_operation", "14", basic.get(), finder);
    EXPECT_EQ(writer.arguments, std::vector<std::string>{"/opt/office/wps"}) << "no file for file operations";
    EXPECT_EQ(writer.working_folder, basic->candidate_folder());
    EXPECT_EQ(writer.product, "WPS Office");
    // A null session is allowed and gives the program without a file.
    EXPECT_EQ(office_tool_launch("wps_sheet", "14", nullptr, finder).arguments,
              std::vector<std::string>{"/opt/office/et"});
    const OfficeToolLaunch missing = office_tool_launch("ms_powerpoint", "15", nullptr, finder);
    // An empty argument list means the program was not found. The product name is filled in all
    // the same, so a message can still name it.
    EXPECT_TRUE(missing.arguments.empty());
    EXPECT_EQ(missing.product, "Microsoft Office");

    // The last toolbox entry follows the suite asked for.
    EXPECT_EQ(operation_toolbox_items("ms").back().label, "Microsoft Office");
    EXPECT_EQ(operation_toolbox_items("wps").back().label, "WPS Office");
    EXPECT_EQ(operation_toolbox_items("wps").front().id, "outlook");
}

} // namespace
} // namespace zedo::mock_exam
