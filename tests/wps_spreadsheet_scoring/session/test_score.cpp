/*
 * Checks how a session scores its candidate folder and when it replaces the scorer's total with a
 * registered one. The session copies the folder to a sibling, hands the copied workbook and the
 * selected rules to the scorer callback, and refuses the result if the live folder changed
 * meanwhile. A result for the whole question is then calibrated if the folder is still byte for
 * byte a known material or answer snapshot; the projection tests call that last step directly
 * through a subclass. The fixture question has two rules of 100 units each, so 200 is a full score
 * throughout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/session/reference_scores.h"
#include "wps_spreadsheet_scoring/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::testing::QuestionAssets;
using zedo::testing::write_file;
using namespace zedo::wps_spreadsheet_scoring;

// Returns the message of the thrown exception, or an empty text if the call went through, so
// comparing with an expected message also fails when nothing is thrown.
std::string error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A null scorer is accepted here and only matters once score() is called. Leaving out limits
// passes a default TreeLimits.
std::unique_ptr<WpsSpreadsheetSession> open_session(const QuestionAssets& assets, WorkbookScorer scorer,
                                                    TreeLimits limits = {})
{
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    options.scorer = std::move(scorer);
    options.score_limits = limits;
    return make_session<WpsSpreadsheetSession>(assets.work_root, assets.question, std::move(options));
}

// Reads a whole-number field and narrows it to long. The key has to exist, because the looked-up
// value is dereferenced unchecked.
long units(const Value& result, const char* key = "earned_units")
{
    return result.get(key)->as_int().get_si();
}

TEST(Scoring, HandsTheScorerAVerifiedCopyAndTheSelectedRules)
{
    QuestionAssets assets;
    std::vector<std::string> seen_paths;
    std::vector<std::size_t> seen_rules;
    // The callback records what it was given and then delegates, so the test can inspect the paths
    // after their files are gone.
    const auto session = open_session(assets, [&](const std::string& path, const Value& rules) {
        seen_paths.push_back(path);
        seen_rules.push_back(rules.items().size());
        return zedo::testing::fake_score(path, rules);
    });
    session->extract_resources();
    // Only the second step's marker is present, so one of the two rules earns its 100 units and
    // the other nothing.
    write_file(session->candidate_workbook_path(), "step2 done");
    const Value whole = session->score();
    EXPECT_EQ(units(whole), 100);
    EXPECT_EQ(units(whole, "max_units"), 200);
    EXPECT_EQ(session->score("Q017-P01").get("max_units")->as_int(), 100);
    // The call without a step passes both rules and the call for Q017-P01 passes one, which is why
    // max_units falls from 200 to 100.
    EXPECT_EQ(seen_rules, (std::vector<std::size_t>{2, 1}));
    for (const std::string& path : seen_paths) {
        EXPECT_TRUE(zedo::base::path_utf8(zedo::base::utf8_path(path).parent_path().filename()).starts_with(".考生文件夹.score."))
            << path;
        // The path was valid while the scorer ran; by the time score() has returned, the copy must
        // have been removed.
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
}

TEST(Scoring, RefusesAMissingWorkbookAndAMissingScorer)
{
    QuestionAssets assets;
    const auto session = open_session(assets, nullptr);
    // The scorer is null as well, so this message proves that the workbook is looked for first.
    EXPECT_EQ(error_of([&] { session->score(); }),
              "candidate workbook is missing: " + session->candidate_workbook_path().string());
    session->extract_resources();
    EXPECT_EQ(error_of([&] { session->score(); }), "WPS spreadsheet scorer is not configured");
    // Only the case of the name changes, from ET.xlsx to et.xlsx. On a file system that ignores
    // case the file would still open, so the session has to compare the stored spelling, and it
    // does so before it notices the null scorer.
    zedo::testing::rename_respelled(session->candidate_workbook_path(), session->candidate_folder() / "et.xlsx");
    EXPECT_EQ(error_of([&] { session->score(); }), "registered path is missing or uses incorrect case: ET.xlsx");
    EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
}

TEST(Scoring, AChangeOfTheLiveFolderMeanwhileGivesNoResult)
{
    QuestionAssets assets;
    // Captured by reference and filled in after the install, so the callback sees the real path
    // once scoring starts.
    fs::path live;
    bool fail_too = false;
    const auto session = open_session(assets, [&](const std::string& path, const Value& rules) {
        // Writes to the live folder and not to the copy at path, which the scorer would read
        // without noticing the change.
        write_file(live, "saved while scoring");
        if (fail_too) {
            throw RuleConfigurationError("scorer failed");
        }
        return zedo::testing::fake_score(path, rules);
    });
    session->extract_resources();
    live = session->candidate_workbook_path();
    // The score was computed from a copy that no longer matches the student's folder, so it is
    // withheld altogether.
    EXPECT_EQ(error_of([&] { session->score(); }), "live candidate tree changed during scoring");
    fail_too = true;
    // When the scorer itself fails, its error must reach the caller and not be hidden by the
    // complaint about the live tree.
    EXPECT_EQ(error_of([&] { session->score(); }), "scorer failed");
    EXPECT_TRUE(zedo::testing::internal_siblings(session->question_root()).empty());
}

TEST(Scoring, RefusesAFolderBeyondTheLimitsBeforeCopyingIt)
{
    QuestionAssets assets;
    int calls = 0;
    auto count = [&](const std::string& path, const Value& rules) {
        ++calls;
        return zedo::testing::fake_score(path, rules);
    };
    // The limits are bytes first, then entries. The installed folder counts as exactly 3 entries:
    // it passes as it is, and one more file takes it over the limit.
    const auto by_entries = open_session(assets, count, TreeLimits{1024, 3});
    by_entries->extract_resources();
    EXPECT_NO_THROW(by_entries->score());
    write_file(by_entries->candidate_folder() / "more.txt", "x");
    EXPECT_EQ(error_of([&] { by_entries->score(); }),
              "candidate folder is too large to score (more than 3 entries): " + by_entries->candidate_folder().string());
    // Opened on the same work root, this session finds the folder left by the first one, so it
    // needs no install of its own to exceed 5 bytes.
    const auto by_bytes = open_session(assets, count, TreeLimits{5, 100});
    EXPECT_EQ(error_of([&] { by_bytes->score(); }),
              "candidate folder is too large to score (more than 5 bytes): " + by_bytes->candidate_folder().string());
    // Only the one accepted scoring reached the callback; both refusals came before it.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(zedo::testing::internal_siblings(by_entries->question_root()).empty());
}

TEST(Calibration, AppliesOnlyWhileTheFolderIsTheRegisteredSnapshot)
{
    QuestionAssets assets;
    const auto session = open_session(assets, zedo::testing::fake_score);
    session->apply_step_answer("Q017-P01");
    const Value calibrated = session->score();
    // The scorer finds 100 units in the step answer, but the registered total for this snapshot is
    // 83. The calibrated result reports 83 and keeps the 100 under raw_earned_units.
    EXPECT_EQ(units(calibrated), 83);
    EXPECT_EQ(units(calibrated, "raw_earned_units"), 100);
    EXPECT_EQ(calibrated.get("reference_snapshot_step_id")->as_text(), "Q017-P01");
    EXPECT_EQ(calibrated.get("reference_snapshot_kind")->as_text(), "answer");
    // A registered total describes the whole question, so a score for a single step stays as the
    // scorer gave it.
    EXPECT_EQ(units(session->score("Q017-P01")), 100);

    // A lock file of the office program, another spelling or another byte makes it the student's own folder.
    write_file(session->candidate_folder() / "~$ET.xlsx", "lock");
    EXPECT_EQ(units(session->score()), 100);
    fs::remove(session->candidate_folder() / "~$ET.xlsx");
    // Removing the extra file brings the calibration back: the folder's content is compared at
    // each scoring, and a mismatch does not cancel the snapshot for good.
    EXPECT_EQ(units(session->score()), 83);
    // One added byte is enough to lose the match, even though the scorer still finds the step
    // done.
    write_file(session->candidate_workbook_path(), "step1!");
    EXPECT_EQ(units(session->score()), 100);

    session->extract_step_resources("Q017-P01");
    // A projection has one row when the registered total is 0 or 200, since one of its two parts
    // is then empty.
    EXPECT_EQ(session->score().get("rows")->items().size(), 1u);
    session->extract_step_resources("Q017-P02");
    EXPECT_EQ(units(session->score()), 83);
    session->apply_step_answer("Q017-P02");
    EXPECT_EQ(session->score().get("status")->as_text(), "correct");
    session->extract_resources();
    // The original resources belong to no step, so the result must not carry the calibration key
    // at all.
    EXPECT_FALSE(session->score().get("reference_snapshot_calibrated"));
}

TEST(Calibration, NeedsTheCapturedTotalsOfTheBankToAgreeWithTheRegistry)
{
    QuestionAssets assets;
    Value question = assets.question;
    // Sets the question's total for the first answer to 84 while the registry says 83; the two
    // sources now contradict each other.
    question.as_map()["reference_totals"].as_map()["answers"].items()[0].as_map().set(Value("earned_score_units"),
                                                                                       Value(84));
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    options.scorer = zedo::testing::fake_score;
    const auto session = make_session<WpsSpreadsheetSession>(assets.work_root, question, options);
    session->apply_step_answer("Q017-P01");
    // With 84 against 83 neither number is used, and the scorer's 100 stands.
    EXPECT_EQ(units(session->score()), 100);
    session->extract_step_resources("Q017-P02");
    // The disagreement is judged per snapshot: the material of Q017-P02 still has matching totals
    // and is calibrated to 83.
    EXPECT_EQ(units(session->score()), 83);
}

// A session whose hooks differ, as the presentation and MS Office sessions' do: the second construction
// phase and the scoring must reach them.
class RegisteredAnswerSession : public WpsSpreadsheetSession {
public:
    RegisteredAnswerSession(SessionKey key, const fs::path& work_root, const Value& question, SessionOptions options,
                            std::map<int, RegisteredFullAnswer> registry)
        : WpsSpreadsheetSession(key, work_root, question, std::move(options)), m_registry(std::move(registry))
    {
    }
    // Counts calls of the file name hook. It is public so that the test can read it right after
    // construction.
    int name_checks = 0;

protected:
    std::string _candidate_file_name() const override
    {
        // The hook is const in the base class, so the counter has to be changed through a cast;
        // the test's session is not a const object.
        ++const_cast<RegisteredAnswerSession*>(this)->name_checks;
        return WpsSpreadsheetSession::_candidate_file_name();
    }
    // Same lookup as the free function, but with the registry given to this session in place of
    // the built-in one.
    std::optional<long> _reference_full_answer_total(const fs::path& workbook) const override
    {
        return reference_full_answer_total_units_for_snapshot(question(), workbook, m_registry);
    }

private:
    std::map<int, RegisteredFullAnswer> m_registry;
};

TEST(Calibration, ARegisteredFullAnswerCountsOnlyWhenByteIdentical)
{
    QuestionAssets assets;
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    // Marks each rule wrong whatever the workbook holds, so any units in the result can only come
    // from calibration.
    options.scorer = [](const std::string& path, const Value& rules) {
        Value::Items rows;
        for (const Value& rule : rules.items()) {
            rows.push_back(make_score_row(rule, "wrong", zedo::base::Value(path)));
        }
        return summarize_rows(rows);
    };
    // The declaration is taken from the fixture question itself, so the installed full answer
    // matches it; the map below files it under question number 17.
    const RegisteredFullAnswer answer{"ET.xlsx", normalise_declaration(*assets.question.get("full_answer_files"), "x")};
    const auto session = make_session<RegisteredAnswerSession>(assets.work_root, assets.question, options,
                                                               std::map<int, RegisteredFullAnswer>{{17, answer}});
    // A virtual call made inside the base constructor would run the base version and leave this at
    // 0. A count of 1 shows that the hook was called after the derived object was complete.
    EXPECT_EQ(session->name_checks, 1);
    session->apply_full_score_answer();
    const Value calibrated = session->score();
    // The scorer gave 0, so the full 200 come from the registered answer. The snapshot is named by
    // the question id, as a full answer belongs to no single step.
    EXPECT_EQ(units(calibrated), 200);
    EXPECT_EQ(calibrated.get("reference_snapshot_kind")->as_text(), "full_answer");
    EXPECT_EQ(calibrated.get("reference_snapshot_step_id")->as_text(), "WPSSHEET-Q017");
    write_file(session->candidate_workbook_path(), "step1 step3");
    // After the workbook is overwritten it no longer matches the declared file, and the scorer's 0
    // returns.
    EXPECT_EQ(units(session->score()), 0);

    // Without a registered answer (the built-in registry has none for question 17) the result stands.
    const auto plain = make_session<WpsSpreadsheetSession>(assets.work_root, assets.question, options);
    plain->apply_full_score_answer();
    EXPECT_EQ(units(plain->score()), 0);
}

TEST(ReferenceFunctions, RefuseRelativePathsOtherSpellingsAndBadKindsWithoutRaising)
{
    QuestionAssets assets;
    const auto session = open_session(assets, nullptr);
    session->apply_step_answer("Q017-P01");
    const fs::path workbook = session->candidate_workbook_path();
    // The one accepted call. Each refusal below changes a single thing about it and must yield no
    // value without throwing.
    EXPECT_EQ(reference_total_units_for_snapshot(assets.question, workbook, "Q017-P01", "answer"), 83);
    EXPECT_EQ(reference_total_units_for_snapshot(assets.question, fs::relative(workbook), "Q017-P01", "answer"),
              std::nullopt);
    EXPECT_EQ(reference_total_units_for_snapshot(assets.question, workbook, "Q017-P01", "answers"), std::nullopt);
    // The step exists, but the workbook holds the answer of another step, so its content does not
    // match.
    EXPECT_EQ(reference_total_units_for_snapshot(assets.question, workbook, "Q017-P02", "answer"), std::nullopt);
    // A question that is no map at all is refused in the same quiet way as a mismatch.
    EXPECT_EQ(reference_total_units_for_snapshot(Value(1), workbook, "Q017-P01", "answer"), std::nullopt);
    // The renamed file is passed under its true new name, so this is refused because et.xlsx is
    // not the registered spelling, not because the file is missing.
    zedo::testing::rename_respelled(workbook, workbook.parent_path() / "et.xlsx");
    EXPECT_EQ(reference_total_units_for_snapshot(assets.question, workbook.parent_path() / "et.xlsx", "Q017-P01",
                                                 "answer"),
              std::nullopt);
    // These two lines pin single entries of the built-in tables, so that an accidental edit there
    // is noticed.
    EXPECT_EQ(REFERENCE_STEP_TOTAL_UNITS.at(18).materials[1], 5);
    EXPECT_EQ(registered_full_answers().at(6).candidate_workbook, "book.xlsx");
}

// A scorer result whose rows and totals agree: `correct` rows of the given units and a wrong rest.
Value consistent_result(long earned)
{
    Value::Items rows;
    auto rule = [](const char* id, long units) {
        return Value(zedo::base::Map{{Value("id"), Value(id)}, {Value("score_units"), Value(units)}});
    };
    if (earned > 0) {
        rows.push_back(make_score_row(rule("a", earned), "correct", Value()));
    }
    if (earned < 200) {
        rows.push_back(make_score_row(rule("b", 200 - earned), "wrong", Value()));
    }
    return summarize_rows(rows);
}

// Opens the protected projection to the tests, with the step and kind fixed so that the expected
// row ids are known.
class ProjectionProbe : public WpsSpreadsheetSession {
public:
    using WpsSpreadsheetSession::WpsSpreadsheetSession;
    Value project(const Value& result, const Value& total) const
    {
        return _calibrated_reference_result(result, total, "Q017-P01", "material");
    }
};

TEST(Projection, SplitsTheRegisteredTotalIntoAnEarnedAndARemainingRow)
{
    QuestionAssets assets;
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    const auto probe = make_session<ProjectionProbe>(assets.work_root, assets.question, options);
    // The raw total of 120 differs from each projected total below, so the two cannot be confused.
    const Value raw = consistent_result(120);
    struct Case {
        long total;
        std::vector<std::pair<long, std::string>> rows; // earned units and status of each projection row
    };
    // Covers both ends and a value between them. A total of 15 gives an earned row worth 15 and a
    // remaining row that earns 0; 0 leaves out the earned row and 200 the remaining one.
    for (const Case& item : {Case{0, {{0, "wrong"}}}, Case{15, {{15, "correct"}, {0, "wrong"}}},
                             Case{200, {{200, "correct"}}}}) {
        const Value result = probe->project(raw, Value(item.total));
        const Value::Items& rows = result.get("rows")->items();
        ASSERT_EQ(rows.size(), item.rows.size()) << item.total;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(units(rows[i]), item.rows[i].first);
            EXPECT_EQ(rows[i].get("status")->as_text(), item.rows[i].second);
            // Ordinals count from 1, also when the only row is the remaining one.
            EXPECT_EQ(units(rows[i], "ordinal"), static_cast<long>(i) + 1);
            EXPECT_EQ(rows[i].get("rule_id")->as_text(),
                      std::string("reference-Q017-P01-material-") + (item.rows[i].second == "correct" ? "earned" : "remaining"));
        }
        // Adding up the projected rows afresh must give the registered total, so rows and header
        // fields cannot drift apart.
        EXPECT_EQ(summarize_rows(rows).get("earned_units")->as_int(), item.total);
        EXPECT_EQ(units(result, "total_units"), item.total);
        EXPECT_EQ(result.get("status")->as_text(), item.total == 200 ? "correct" : "wrong");
        EXPECT_EQ(units(result, "raw_total_units"), 120);
        // The scorer's own two rows, of 120 and 80 units, stay available beside the projection.
        EXPECT_EQ(result.get("raw_rows")->items().size(), 2u);
        EXPECT_EQ(units(result, "incomplete_count"), 0);
    }
    const Value last = probe->project(raw, Value(15));
    const auto last_keys = last.as_map().entries();
    // The explanatory note has to be the last key, so the order of the map's entries is part of
    // what is checked.
    EXPECT_EQ(last_keys.back().value.as_text(),
              "reference-total projection; complete semantic Task 6 rows are retained in raw_rows");
}

TEST(Projection, LeavesResultsThatDoNotAddUpAsTheScorerGaveThem)
{
    QuestionAssets assets;
    SessionOptions options;
    options.candidate_is_package = false; // the fixture's workbooks are texts
    options.asset_root = assets.asset_root;
    const auto probe = make_session<ProjectionProbe>(assets.work_root, assets.question, options);
    // Internally consistent, but its single row is worth 150 units and not the 200 a whole
    // question has.
    Value short_rows = summarize_rows({make_score_row(Value(zedo::base::Map{{Value("id"), Value("a")},
                                                                           {Value("score_units"), Value(150)}}),
                                                      "wrong", Value())});
    Value miscounted = consistent_result(50);
    // The rows hold one wrong entry, so a count of 2 contradicts them although the units still add
    // up.
    miscounted.as_map().set(Value("wrong_count"), Value(2));
    // The remaining cases pair a sound result with a total above 200 or with a boolean, which must
    // not pass as a number, and a usable total with a result that is a list.
    const std::vector<std::pair<Value, Value>> cases = {
        {short_rows, Value(15)}, {miscounted, Value(15)}, {consistent_result(50), Value(201)},
        {consistent_result(50), Value(true)}, {Value::list(), Value(15)},
    };
    for (const auto& [result, total] : cases) {
        // Strict comparison proves that the result comes back unchanged, without added calibration
        // keys.
        EXPECT_TRUE(zedo::base::strict_equal(probe->project(result, total), result));
    }
}

} // namespace
