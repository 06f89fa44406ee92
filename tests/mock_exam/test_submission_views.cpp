// What the hand-in windows show, without windows: the finish screen's identity, the answer-progress counts and
// groups, and which operation questions are reported with missing answer files.

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "mock_exam/submission_views.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using base::json::parse;

TEST(FinishView, IdentityFallsBackInOrder)
{
    struct Case {
        const char* attempt;
        const char* admission;
        const char* name;
    };
    // Values inside metadata win over those on the attempt, and fixed defaults come last. For the
    // name, metadata.name also beats metadata.candidate_name, as the last row shows. Metadata that
    // is not a map, such as [1], is passed over and the attempt's own fields are used.
    const Case cases[] = {
        {R"({})", "1477999999010101", "考生"},
        {R"("not a map")", "1477999999010101", "考生"},
        {R"({"metadata": [1], "admission_no": "A9", "candidate_name": "李四"})", "A9", "李四"},
        {R"({"metadata": {"admission_no": "M1", "candidate_name": "王五"}, "admission_no": "A9"})", "M1", "王五"},
        {R"({"metadata": {"name": "张三", "candidate_name": "王五"}})", "1477999999010101", "张三"},
    };
    for (const Case& c : cases) {
        const Value view = build_finish_view(parse(c.attempt));
        EXPECT_EQ(view.get("admission_no")->as_text(), c.admission) << c.attempt;
        EXPECT_EQ(view.get("name")->as_text(), c.name) << c.attempt;
    }
    // A null attempt is accepted as well: the headline, button text and masked password do not
    // depend on it.
    const Value view = build_finish_view(Value());
    EXPECT_EQ(view.get("headline")->as_text(), "交卷正常，考试结束");
    EXPECT_EQ(view.get("button_text")->as_text(), "退出系统");
    EXPECT_EQ(view.get("password")->as_text(), "***");
}

TEST(FinalSubmissionView, CountsGroupsAndMarks)
{
    const Value attempt = parse(R"({"paper": {"questions": [
        {"exam_id": "choice:1", "number": 1, "section_code": "choice"},
        {"exam_id": "choice:2", "number": 2, "section_code": "choice"},
        {"id": "c3", "section_code": "choice"},
        {"exam_id": "web:w", "number": 4, "section_code": "web", "status": "pending"},
        {"exam_id": "x:1", "number": 5, "section_code": "custom_code"},
        {"exam_id": "wps_word:d", "number": 6, "section_code": "wps_word", "section_title": "文字处理"}]}})");
    // An answer counts only when it is not empty: choice:1 and c3 do, while choice:2 has an entry
    // but an empty string. That leaves 2 of 6 answered, and the 4 in the confirm text is the rest.
    // Marks are counted separately and may fall on unanswered questions.
    const Value view = build_final_submission_view(attempt, parse(R"({"choice:1": "A", "choice:2": "", "c3": "B"})"),
                                                   {"choice:2", "web:w"}, std::nullopt);
    EXPECT_EQ(view.get("total")->as_int64(), 6);
    EXPECT_EQ(view.get("answered")->as_int64(), 2);
    EXPECT_EQ(view.get("unanswered")->as_int64(), 4);
    EXPECT_EQ(view.get("marked")->as_int64(), 2);
    EXPECT_EQ(view.get("confirm_text")->as_text(), "有4个试题未作答，确认交卷？");
    const auto& items = view.get("items")->items();
    // The third question has neither exam_id nor number, so its id comes from the plain id field
    // and its number from its place in the list. The answer stored under c3 is matched through the
    // same fallback.
    EXPECT_EQ(items[2].get("number")->as_int64(), 3); // position from 1
    EXPECT_EQ(items[2].get("id")->as_text(), "c3");
    EXPECT_TRUE(items[3].get("marked")->as_bool());
    EXPECT_FALSE(items[3].get("answered")->as_bool());
    const auto& groups = view.get("groups")->items();
    // Groups appear in the order in which their section first occurs, and the three choices share
    // one. A question's section_title is used if present, then a known title for the code, and at
    // last the code itself, as for custom_code.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].get("title")->as_text(), "选择题");
    EXPECT_EQ(groups[0].get("numbers")->size(), 3u);
    EXPECT_EQ(groups[1].get("title")->as_text(), "上网");
    EXPECT_EQ(groups[2].get("title")->as_text(), "custom_code");
    EXPECT_EQ(groups[3].get("title")->as_text(), "文字处理");
}

TEST(SubmissionViews, PaperKindsAndScoringStart)
{
    // Either sign is enough: the subject code of the paper, or a question whose section code
    // belongs to the MS Office sections.
    EXPECT_TRUE(is_ms_office_attempt(parse(R"({"paper": {"subject_code": "15"}})")));
    EXPECT_TRUE(is_ms_office_attempt(parse(R"({"paper": {"questions": [{"section_code": "ms_word"}]}})")));
    EXPECT_FALSE(is_ms_office_attempt(parse(R"({"paper": {"subject_code": "14"}})")));

    struct Case {
        const char* paper;
        bool configured;
    };
    // True means that the counts differ from the usual layout and can be relied on. Twenty
    // followed by five ones is the usual layout, so it gives false; 10 and 1 gives true. One
    // section without a count makes the whole list unusable, and subject 66 is not an Office
    // paper.
    const Case cases[] = {
        {R"({"sections": [{"question_count": 20}, {"question_count": 1}, {"question_count": 1},
             {"question_count": 1}, {"question_count": 1}, {"question_count": 1}]})",
         false},
        {R"({"sections": [{"question_count": 10}, {"question_count": 1}]})", true},
        {R"({"subject_code": "15", "sections": [{"question_count": 30}]})", true},
        {R"({"subject_code": "66", "sections": [{"question_count": 30}]})", false},
        {R"({"sections": [{"question_count": 10}, {}]})", false},
        {R"({})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configured_office_counts(parse(c.paper)), c.configured) << c.paper;

    // Without configured counts the start is the fixed 24. With them it is the number of the first
    // question outside the choice section, here 11.
    EXPECT_EQ(scoring_start_number(parse(R"({"paper": {}})")), 24);
    EXPECT_EQ(scoring_start_number(parse(R"({"paper": {"sections": [{"question_count": 10}, {"question_count": 2}],
        "questions": [{"section_code": "choice", "number": 1}, {"section_code": "web", "number": 11}]}})")),
              11);
    EXPECT_EQ(build_scoring_view(Value(), 22).get("message")->as_text(), "正在评阅第22题");

    // Rows may come as a pair or as an object, and a number given as text is converted, so "7"
    // becomes 7. An empty object still yields a row, with its position and a general file name.
    const Value given = build_missing_files_view(parse(R"({"paper": {"subject_code": "15"}})"),
                                                 parse(R"([[3, "a.docx"], {"number": "7", "file": "b"}, {}])"));
    EXPECT_EQ(given.get("height")->as_int64(), 629);
    const auto& rows = given.get("rows")->items();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].items()[0].as_int64(), 7);
    EXPECT_EQ(rows[1].items()[1].as_text(), "b");
    EXPECT_EQ(rows[2].items()[0].as_int64(), 3); // position from 1
    EXPECT_EQ(rows[2].items()[1].as_text(), "作答文件");
}

// Creates a small file together with its parent folders, because ofstream does not create folders.
// The stream is a temporary, so the file is written and closed before the function returns.
void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(MissingFiles, DetectionOverPreparedAndUnopenedQuestions)
{
    zedo::testing::TempDir dir;
    const fs::path work = dir / "work";
    touch(work / "23" / "WPS.docx");
    touch(work / "21" / "keep" / "a.txt");
    fs::create_directories(work / "22" / "web");
    touch(work / "22" / "web" / "saved.htm");
    const Value attempt = parse(R"({"paper": {"questions": [
        {"exam_id": "choice:1", "number": 1, "section_code": "choice"},
        {"exam_id": "basic_operation:b", "number": 21, "section_code": "basic_operation", "status": "ready",
         "payload": {"answer_entries": [{"path": "keep/a.txt", "require": true}, {"path": "new\\b.txt", "require": true},
                                        {"path": "../escape.txt", "require": true}, {"path": "opt.txt"}]}},
        {"exam_id": "web:w", "number": 22, "section_code": "web", "status": "ready",
         "payload": {"scoring_rules": [{"kind": "saved_file", "path": "saved.htm"}, {"kind": "saved_file", "path": "gone.htm"},
                                       {"kind": "visit", "path": "x"}]}},
        {"exam_id": "wps_word:d", "number": 23, "section_code": "wps_word", "status": "ready"},
        {"exam_id": "wps_sheet:s", "number": 24, "section_code": "wps_sheet", "status": "ready"},
        {"exam_id": "wps_presentation:p", "number": 25, "section_code": "wps_presentation", "status": "error",
         "payload": {"candidate_file": "dir\\演示.pptx"}},
        {"exam_id": "wps_sheet:pending", "number": 26, "section_code": "wps_sheet", "status": "pending"}]},
        "operation_state": {
          "basic_operation:b": {"prepared": true, "candidate_path": "21/"},
          "web:w": {"prepared": true, "candidate_path": "22/web"},
          "wps_word:d": {"prepared": true, "candidate_path": "23/WPS.docx"},
          "wps_sheet:s": {"prepared": true, "candidate_path": "../outside.xlsx"}}})");

    // Choice and pending questions are not checked. The document under 23 exists, so it gives no
    // row, which leaves basic operation, web, spreadsheet and presentation in paper order.
    const auto rows = missing_file_rows(attempt, work);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].number, 21);
    // Only entries with require set are checked, so opt.txt is not reported although it is absent.
    // The backslash in new\b.txt is treated as a folder separator. The path that climbs out of the
    // folder is listed as written and not joined to the work folder.
    EXPECT_EQ(rows[0].filename, (work / "21" / "new" / "b.txt").string() + "\n../escape.txt");
    const fs::path web = work / "22" / "web";
    // The two tool files come first and the saved pages after them. saved.htm exists and the visit
    // rule names no file to hand in, so only gone.htm remains from the rules.
    EXPECT_EQ(rows[1].filename,
              (web / "ie.data").string() + "\n" + (web / "IESimult.data").string() + "\n" + (web / "gone.htm").string());
    EXPECT_EQ(rows[2].exam_id, "wps_sheet:s"); // a path outside the work folder: the bare expected name
    EXPECT_EQ(rows[2].filename, "ET.xlsx");
    // This question has no operation state, so the place is derived: the folder is the question
    // number, 25, and only the last part of candidate_file is kept, without dir.
    EXPECT_EQ(rows[3].filename, (work / "25" / u8"演示.pptx").string());

    // the internet session's state file stands for the two tool files
    touch(work / "22" / "session_state.json");
    // The state file lies in folder 22, one level above the web folder that holds the answers.
    // With it present only the saved page is still missing.
    EXPECT_EQ(missing_file_rows(attempt, work)[1].filename, (web / "gone.htm").string());

    // without a work folder and never opened: the Office document is not reported, the internet question is
    const Value unopened = parse(R"({"paper": {"questions": [
        {"exam_id": "web:w", "number": 22, "section_code": "web", "status": "ready",
         "payload": {"scoring_rules": [{"kind": "saved_file", "path": "s.htm"}]}},
        {"exam_id": "wps_word:d", "number": 23, "section_code": "wps_word", "status": "ready"},
        {"id": "basic", "section_code": "basic_operation", "status": "ready"}]}})");
    // With no work folder to join, the names stay bare. The last question has no number and no
    // exam_id, so it is reported under position 3 and id basic, and with no entries listed it gets
    // the general folder name.
    const auto pairs = missing_files_from_attempt(unopened);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::int64_t, std::string>{22, "ie.data\nIESimult.data\ns.htm"}));
    EXPECT_EQ(pairs[1], (std::pair<std::int64_t, std::string>{3, "考生文件夹"}));
    EXPECT_EQ(missing_exam_ids_from_attempt(unopened), (std::vector<std::string>{"web:w", "basic"}));
}

} // namespace
} // namespace zedo::mock_exam
