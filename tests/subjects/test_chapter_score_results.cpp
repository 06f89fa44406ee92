/*
 * Turns small JSON chapter records into score results and checks the rows and totals that come
 * back. Points are held in tenths (the units keys) and in hundredths, normally ten hundredths to a
 * tenth unless the record states its own maximum. A computed result spreads the earned points over
 * the record's score rows, while a record with reference snapshots can have a stored result shown
 * instead. The trusted and delegate routes end in one of these two outcomes and add their own
 * marks or raw figures. The tests share two constant records and one row-joining helper, and pass
 * no state to each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/chapter_score_results.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using zedo::subjects::ChapterScoreResults;

namespace {

// Four rows of 50 hundredths on a chapter of 20 tenths and 200 hundredths.
const char* FOUR_ROWS = R"({"id": "WPSWORD-CH014", "score_tenths": 20, "score_hundredths": 200, "score_rows": [
    {"ordinal": 1, "max_tenths": 5, "max_hundredths": 50, "knowledge_point": "k1", "requirement": "r1",
     "standard_answer": "s1", "candidate_answer": "c1", "details": [{"note": "d"}]},
    {"ordinal": 2, "max_tenths": 5, "max_hundredths": 50, "candidate_answer": "c2"},
    {"ordinal": 3, "max_tenths": 5, "max_hundredths": 50, "candidate_answer": "c3"},
    {"ordinal": 4, "max_tenths": 5, "max_hundredths": 50, "candidate_answer": "c4"}]})";

// Joins one key of all rows as canonical JSON, so strings keep their quotes and an empty answer
// shows as two quote marks. Even that text is not empty, which is why testing joined for emptiness
// is enough to place the commas. Each row must have the key, because the pointer from get is
// dereferenced unchecked.
std::string row_field(const Value& rows, const char* key) {
    std::string joined;
    for (const auto& row : rows.items()) {
        joined.append(joined.empty() ? "" : ",").append(dumps_canonical(*row.get(key)));
    }
    return joined;
}

// The score row answers "computed" and the material snapshot's first row answers "kept", so a test
// can tell which source a result came from. The material snapshot is in tenths and the answer
// snapshot in hundredths alone, which covers both ways of recording one.
const char* SNAPSHOT_RECORD = R"({"id": "WPSPRESENT-CH231", "score_tenths": 10, "score_rows": [
    {"ordinal": 1, "max_tenths": 10, "candidate_answer": "computed"}],
  "reference_score_snapshots": {
    "material": {"score_tenths": 10, "earned_tenths": 4, "rows": [
        {"ordinal": 1, "max_tenths": 6, "earned_tenths": 4, "result": " 正确 ", "candidate_answer": "kept",
         "details": [{"result": "正确"}, {"result": "对"}]},
        {"ordinal": 2, "max_tenths": 4, "earned_tenths": 0, "result": "对"}]},
    "answer": {"score_hundredths": 100, "earned_hundredths": 100, "rows": [
        {"ordinal": 1, "max_hundredths": 100, "earned_hundredths": 100, "result": "正确"}]}}})";

} // namespace

// Worked example for 3 tenths: 30 of 200 hundredths gives each 50-hundredth row 7.5, floored to 7.
// That places 28, and the 2 left over go to the earliest rows because the remainders tie, giving
// 8,8,7,7.
TEST(ChapterScoreResults, EarnedTenthsAreSpreadByLargestRemainders) {
    const ChapterScoreResults chapter(parse(FOUR_ROWS));
    struct Case {
        std::int64_t earned;
        const char* shares;
        const char* statuses;
        const char* answers;
        std::int64_t reported;
    };
    // Earned values outside the chapter are clamped before the split: 25 behaves as 20 and -3 as
    // 0. A row is correct at its full share, wrong at zero and incomplete between, and without the
    // full-answer flag the candidate answer appears only on correct rows.
    const std::vector<Case> cases = {
        {3, "8,8,7,7", R"("incomplete","incomplete","incomplete","incomplete")", R"("","","","")", 3},
        {20, "50,50,50,50", R"("correct","correct","correct","correct")", R"("c1","c2","c3","c4")", 20},
        {25, "50,50,50,50", R"("correct","correct","correct","correct")", R"("c1","c2","c3","c4")", 20},
        {0, "0,0,0,0", R"("wrong","wrong","wrong","wrong")", R"("","","","")", 0},
        {-3, "0,0,0,0", R"("wrong","wrong","wrong","wrong")", R"("","","","")", 0},
        {10, "25,25,25,25", R"("incomplete","incomplete","incomplete","incomplete")", R"("","","","")", 10},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.earned);
        const Value result = chapter.result_from_earned(test.earned, false);
        const Value& rows = *result.get("rows");
        EXPECT_EQ(row_field(rows, "earned_hundredths"), test.shares);
        EXPECT_EQ(row_field(rows, "status"), test.statuses);
        EXPECT_EQ(row_field(rows, "actual"), test.answers);
        EXPECT_EQ(result.get("earned_units")->as_int64(), test.reported);
        EXPECT_EQ(result.get("max_units")->as_int64(), 20);
    }
    // Kept in a named value because first, below, refers into its rows.
    const Value three = chapter.result_from_earned(3, false);
    EXPECT_EQ(three.get("incomplete_count")->as_int64(), 4);
    EXPECT_EQ(three.get("earned_hundredths")->as_int64(), 30);
    EXPECT_EQ(row_field(*three.get("rows"), "earned_units"), "1,1,1,1"); // 0.8 and 0.7 tenths round to 1
    const Value& first = three.get("rows")->items()[0];
    EXPECT_EQ(first.get("rule_id")->as_text(), "WPSWORD-CH014-R01");
    EXPECT_EQ(first.get("expected")->as_text(), "s1");
    EXPECT_EQ(first.get("logic")->as_text(), "单一");
    EXPECT_EQ(dumps_canonical(*first.get("details")), R"([{"note":"d"}])");
    // A partly earned row has no reference wording of its own: its status is incomplete, yet its
    // reference result reads the same as for a wrong one.
    EXPECT_EQ(first.get("reference_result")->as_text(), "错误");
    // A full answer shows every stored candidate answer even below full score.
    EXPECT_EQ(row_field(*chapter.result_from_earned(3, true).get("rows"), "actual"), R"("c1","c2","c3","c4")");
}

// Without hundredths in the record the split is made in tenths: 5 of 10 gives rows of 7 and 3
// shares of 3.5 and 1.5, floored to 3 and 1, and the one left over goes to the earlier row. Row
// hundredths are then ten times the tenths, 40 and 10. A row worth nothing earns 0 and still
// counts as correct, since 0 is its full share, so its answer is shown.
TEST(ChapterScoreResults, TenthRowsAndZeroMaximumRows) {
    const ChapterScoreResults chapter(parse(R"({"id": "X", "score_tenths": 10, "score_rows": [
        {"ordinal": 1, "max_tenths": 0, "candidate_answer": "free"},
        {"ordinal": 2, "max_tenths": 7}, {"ordinal": 3, "max_tenths": 3}]})"));
    const Value result = chapter.result_from_earned(5, false);
    const Value& rows = *result.get("rows");
    EXPECT_EQ(row_field(rows, "earned_units"), "0,4,1");
    EXPECT_EQ(row_field(rows, "earned_hundredths"), "0,40,10");
    EXPECT_EQ(row_field(rows, "status"), R"("correct","incomplete","incomplete")");
    EXPECT_EQ(row_field(rows, "actual"), R"("free","","")");
    EXPECT_EQ(result.get("earned_hundredths"), nullptr); // the record keeps no exact maximum
}

TEST(ChapterScoreResults, ExactHundredthsRoundHalvesToEven) {
    const ChapterScoreResults chapter(parse(R"({"id": "X", "score_tenths": 10, "score_hundredths": 105,
        "score_rows": [{"ordinal": 1, "max_tenths": 10, "max_hundredths": 105}]})"));
    // Half of 105 hundredths is 52.5, which goes to the even 52; rounding halves up would give 53.
    // The single row must carry that same total.
    const Value result = chapter.result_from_earned(5, false);
    EXPECT_EQ(result.get("earned_hundredths")->as_int64(), 52);
    EXPECT_EQ(result.get("max_hundredths")->as_int64(), 105);
    EXPECT_EQ(result.get("rows")->items()[0].get("earned_hundredths")->as_int64(), 52);
}

// An empty row list is replaced by one row worth the whole chapter. Its knowledge point comes from
// the category, its requirement from the prompt, and the answers use a fixed text. Comparing the
// whole dumped row makes an added or dropped key fail too.
TEST(ChapterScoreResults, ChapterWithoutScoreRowsGetsOneRow) {
    const ChapterScoreResults chapter(
        parse(R"({"id": "X", "score_tenths": 8, "category": "开始", "prompt": "设置字体", "score_rows": []})"));
    const Value rows = chapter.captured_score_rows(8, false);
    ASSERT_EQ(rows.items().size(), 1u);
    EXPECT_EQ(dumps_canonical(rows.items()[0]),
              dumps_canonical(parse(R"({"rule_id": "X-R01", "step_id": "X", "ordinal": 1, "logic": "单一",
        "knowledge_point": "开始", "requirement": "设置字体", "standard_answer": "与满分答案一致",
        "expected": "与满分答案一致", "candidate_answer": "与满分答案一致", "actual": "与满分答案一致",
        "status": "correct", "earned_units": 8, "max_units": 8, "earned_hundredths": 80, "max_hundredths": 80,
        "details": [], "reference_result": "正确"})")));
}

// The two rows add up to 10 tenths on a chapter of 20, so the shares cannot reach the earned
// total. Zero needs no points placed and passes; 10 leaves points over and must raise an error,
// not return rows that disagree with their total.
TEST(ChapterScoreResults, RowsThatCannotCarryTheMaximumFail) {
    const ChapterScoreResults chapter(parse(
        R"({"id": "X", "score_tenths": 20, "score_rows": [{"ordinal": 1, "max_tenths": 5}, {"ordinal": 2, "max_tenths": 5}]})"));
    EXPECT_NO_THROW(chapter.result_from_earned(0, false));
    try {
        chapter.result_from_earned(10, false);
        FAIL() << "no error";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "chapter score-row allocation does not match earned total");
    }
}

// Status follows the recorded result text, not the points: the first row has 4 of 6 tenths and is
// still correct. The text is trimmed for the comparison but shown with its blanks, and a word
// other than the expected one counts as wrong. Details get a status by the same rule.
TEST(ChapterScoreResults, ReferenceSnapshotsAreShownAsRecorded) {
    const ChapterScoreResults chapter(parse(SNAPSHOT_RECORD));
    // Dereferencing assumes the snapshot exists; a record without one yields an empty optional, as
    // the last check of this test shows. The result is held by name so that rows stays valid.
    const Value material = *chapter.reference_snapshot_result("material");
    const Value& rows = *material.get("rows");
    EXPECT_EQ(row_field(rows, "status"), R"("correct","wrong")");
    EXPECT_EQ(row_field(rows, "correct"), "true,false");
    EXPECT_EQ(row_field(rows, "reference_result"), R"(" 正确 ","对")");
    EXPECT_EQ(row_field(rows, "actual"), R"("kept","")");
    EXPECT_EQ(row_field(rows, "earned_hundredths"), "40,0");
    EXPECT_EQ(dumps_canonical(*rows.items()[0].get("details")),
              R"([{"result":"正确","status":"correct"},{"result":"对","status":"wrong"}])");
    EXPECT_EQ(material.get("earned_units")->as_int64(), 4);
    EXPECT_EQ(material.get("earned_hundredths")->as_int64(), 40);
    EXPECT_EQ(material.get("correct_count")->as_int64(), 1);
    EXPECT_EQ(material.get("reference_snapshot_kind")->as_text(), "material");
    EXPECT_EQ(material.get("reference_snapshot_question_id")->as_text(), "WPSPRESENT-CH231");
    EXPECT_TRUE(material.get("reference_snapshot_calibrated")->as_bool());

    // A snapshot recorded in hundredths alone still reports its tenths.
    const Value answer = *chapter.reference_snapshot_result("answer");
    // 100 hundredths become 10 tenths, for the totals and for the row.
    EXPECT_EQ(answer.get("earned_units")->as_int64(), 10);
    EXPECT_EQ(answer.get("max_units")->as_int64(), 10);
    EXPECT_EQ(answer.get("rows")->items()[0].get("max_units")->as_int64(), 10);

    // The full answer at full score is the answer snapshot; other routes compute.
    EXPECT_EQ(chapter.result_from_earned(10, true).get("reference_snapshot_kind")->as_text(), "answer");
    EXPECT_EQ(chapter.result_from_earned(10, false).get("reference_snapshot_kind"), nullptr);
    EXPECT_FALSE(ChapterScoreResults(parse(FOUR_ROWS)).reference_snapshot_result("material").has_value());
}

// A stored snapshot wins over the earned value passed in: 0 is given here, but the material
// snapshot's 4 is reported. Without snapshots the result is computed from the earned value and
// then given the same kind, question id and calibrated marks.
TEST(ChapterScoreResults, TrustedResultsAreMarkedCalibrated) {
    const ChapterScoreResults with_snapshots(parse(SNAPSHOT_RECORD));
    EXPECT_EQ(with_snapshots.trusted_result(0, "material").get("earned_units")->as_int64(), 4);
    const ChapterScoreResults plain(parse(FOUR_ROWS));
    const Value result = plain.trusted_result(20, "answer");
    EXPECT_TRUE(result.get("reference_snapshot_calibrated")->as_bool());
    EXPECT_EQ(result.get("reference_snapshot_kind")->as_text(), "answer");
    EXPECT_EQ(result.get("reference_snapshot_question_id")->as_text(), "WPSWORD-CH014");
    EXPECT_EQ(result.get("correct_count")->as_int64(), 4);
}

TEST(ChapterScoreResults, DelegateResultsAreRescaledOntoTheChapter) {
    struct Case {
        const char* record;
        const char* delegate;
        std::int64_t earned;
    };
    // Earned points are scaled by chapter maximum over delegate maximum: 7 of 15 on 20 is 9.33,
    // giving 9, and 5 of 10 on 5 is 2.5, giving 2. A delegate maximum of 0 gives 0 instead of
    // dividing by it. The last case feeds in fractional units.
    const std::vector<Case> cases = {
        {R"({"id": "A", "score_tenths": 20, "score_rows": [{"ordinal": 1, "max_tenths": 20}]})",
         R"({"earned_units": 7, "max_units": 15})", 9},
        {R"({"id": "B", "score_tenths": 5, "score_rows": [{"ordinal": 1, "max_tenths": 5}]})",
         R"({"earned_units": 5, "max_units": 10})", 2},
        {R"({"id": "C", "score_tenths": 5, "score_rows": [{"ordinal": 1, "max_tenths": 5}]})",
         R"({"earned_units": 5, "max_units": 0})", 0},
        {R"({"id": "D", "score_tenths": 20, "score_rows": [{"ordinal": 1, "max_tenths": 20}]})",
         R"({"earned_units": 122.5, "max_units": 150.0})", 16},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.record);
        const Value result = ChapterScoreResults(parse(test.record)).project_delegate_result(parse(test.delegate));
        EXPECT_EQ(result.get("earned_units")->as_int64(), test.earned);
        // A delegate without rows still yields an empty raw_rows list, so readers need not handle
        // a missing key.
        EXPECT_EQ(dumps_canonical(*result.get("raw_rows")), "[]");
        EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
    }
    // The raw figures are kept as whole numbers with the fraction cut off, 122.5 becoming 122.
    const Value truncated = ChapterScoreResults(parse(cases[3].record)).project_delegate_result(parse(cases[3].delegate));
    EXPECT_EQ(truncated.get("raw_earned_units")->as_int64(), 122);
    EXPECT_EQ(truncated.get("raw_max_units")->as_int64(), 150);
}

// 150 of 150 scales to the full 10 tenths, which selects the answer snapshot. Its kind and
// question id are kept but the calibrated mark is absent, unlike in trusted_result, so the two
// routes stay distinguishable. The delegate's own rows survive under raw_rows.
TEST(ChapterScoreResults, FullDelegateResultShowsTheAnswerSnapshot) {
    const ChapterScoreResults chapter(parse(SNAPSHOT_RECORD));
    const Value delegate = parse(R"({"earned_units": 150, "max_units": 150, "rows": [{"ordinal": 1, "status": "correct"}]})");
    const Value result = chapter.project_delegate_result(delegate);
    EXPECT_EQ(result.get("reference_snapshot_kind")->as_text(), "answer");
    EXPECT_EQ(result.get("reference_snapshot_question_id")->as_text(), "WPSPRESENT-CH231");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
    EXPECT_EQ(result.get("earned_hundredths")->as_int64(), 100);
    EXPECT_EQ(dumps_canonical(*result.get("raw_rows")), R"([{"ordinal":1,"status":"correct"}])");
}
