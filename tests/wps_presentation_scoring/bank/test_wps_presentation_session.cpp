/*
 * Drives a practice session for presentation questions against temporary content and checks when a
 * score is projected onto a registered reference total. A session installs materials or answers
 * into the candidate folder and keeps a marker of that install; score() then reads both the marker
 * and the tree on disk. If they match a registered snapshot, the result carries projected rows
 * plus the raw_ figures of the real rules, otherwise the plain rule result. Installing therefore
 * has to come before a projected score, and a change to the tree, the bank file or the question
 * record in between leads back to plain scoring. The last test calls the lookup function directly,
 * without score().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/errors.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_presentation_scoring/bank/reference_scores.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"
#include "wps_presentation_scoring/rules/result.h"
#include "wps_presentation_scoring/session_content.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;
using zedo::testing::SessionContent;
namespace fs = std::filesystem;
namespace json = zedo::base::json;

namespace {

// An absent key yields a marker string instead of a null dereference, so a missing field fails a
// comparison readably and stays distinct from a field whose value is JSON null, which prints as
// "null".
std::string text(const Value* value)
{
    return value == nullptr ? "<absent>" : json::dumps_canonical(*value);
}

// The word "done" stands for a call that was not refused, so a test expecting a message fails with
// "done" when nothing is thrown.
std::string refusal(const std::function<void()>& call)
{
    return zedo::testing::value_error_message(call, "done");
}

// Only the presence of the key counts, not its value: results scored without projection lack the
// key altogether.
bool calibrated(const Value& result)
{
    return result.get("reference_snapshot_calibrated") != nullptr;
}

// Row order is kept, so comparisons also pin the order of the rows. The result must have "rows"
// and each row a "rule_id", as neither lookup is checked for null.
std::vector<std::string> rule_ids(const Value& result)
{
    std::vector<std::string> ids;
    for (const Value& row : result.get("rows")->items()) {
        ids.push_back(row.get("rule_id")->as_text());
    }
    return ids;
}

} // namespace

TEST(WpsPresentationSession, UntouchedStepSnapshotProjectsItsRegisteredTotal)
{
    SessionContent content;
    auto session = content.session(1);
    // The folder name is UTF-8 in the source; u8path converts it correctly even where the native
    // narrow encoding is another one.
    EXPECT_EQ(session->candidate_folder(), content.work / "WPSPRESENT-Q001" / fs::u8path("考生文件夹"));
    EXPECT_EQ(session->candidate_file_path(), session->candidate_folder() / "slides.pptx");
    EXPECT_EQ(session->question_id(), "WPSPRESENT-Q001");
    // The record held by the session is in the spreadsheet form: a WPSSHEET id and a
    // candidate_workbook key. question_id() keeps the presentation id, so the two must not be used
    // interchangeably.
    EXPECT_EQ(text(session->question().get("id")), "\"WPSSHEET-Q001\"");
    EXPECT_EQ(text(session->question().get("candidate_workbook")), "\"slides.pptx\"");

    // Before any install the presentation is missing: every rule is incomplete, nothing is refused.
    EXPECT_EQ(text(session->score().get("incomplete_count")), "6");

    session->extract_step_resources("Q001-S03");
    EXPECT_EQ(json::dumps_canonical(session->reference_snapshot()),
              R"({"kind":"materials","question_id":"WPSPRESENT-Q001","step_id":"Q001-S03"})");
    // The registered total of 65 is turned into two rows that add up to 150: one correct row worth
    // 65 of 65, and one wrong row worth 0 of the remaining 85.
    const Value result = session->score();
    EXPECT_EQ(text(result.get("rows")),
              R"([{"actual":65,"earned_units":65,"expected":65,"knowledge_point":"WPS演示参考评分","max_units":65,)"
              R"("requirement":"已登记参考快照的总评分","rule_id":"reference-Q001-S03-materials-earned",)"
              R"("status":"correct","step_id":"Q001-S03"},)"
              R"({"actual":0,"earned_units":0,"expected":85,"knowledge_point":"WPS演示参考评分","max_units":85,)"
              R"("requirement":"已登记参考快照的未得分部分","rule_id":"reference-Q001-S03-materials-remaining",)"
              R"("status":"wrong","step_id":"Q001-S03"}])");
    // Three slides satisfy only step 2's rule ("slide_count == 3"), worth 25 units.
    const std::vector<std::pair<std::string, std::string>> sums = {
        {"earned_units", "65"},
        {"max_units", "150"},
        {"correct_count", "1"},
        {"wrong_count", "1"},
        {"incomplete_count", "0"},
        {"raw_earned_units", "25"},
        {"raw_max_units", "150"},
        {"raw_correct_count", "1"},
        {"raw_wrong_count", "5"},
        {"raw_incomplete_count", "0"},
        {"reference_snapshot_question_id", "\"WPSPRESENT-Q001\""},
        {"reference_snapshot_step_id", "\"Q001-S03\""},
        {"reference_snapshot_kind", "\"materials\""},
        {"reference_snapshot_calibrated", "true"}};
    // The key is streamed into the failure message because the loop would otherwise not show which
    // figure differs.
    for (const auto& [key, expected] : sums) {
        EXPECT_EQ(text(result.get(key)), expected) << key;
    }
    // A fatal check, since the next line indexes into these rows. Index 1 is the rule of step 2,
    // the one that three slides satisfy.
    ASSERT_EQ(result.get("raw_rows")->size(), 6u);
    EXPECT_EQ(text(result.get("raw_rows")->items()[1].get("status")), "\"correct\"");

    // A step score reports that step's scored rows only and is never projected.
    const Value step = session->score("Q001-S03");
    // The marker is for this very step, yet asking for a single step still gives the plain result:
    // the rule of step 3 with 0 units, although the projected total is 65.
    EXPECT_FALSE(calibrated(step));
    EXPECT_EQ(rule_ids(step), std::vector<std::string>{"Q001-R003"});
    EXPECT_EQ(text(step.get("earned_units")), "0");
    // Scoring a step leaves the marker alone, so a whole score afterwards is projected again.
    EXPECT_TRUE(calibrated(session->score()));
}

TEST(WpsPresentationSession, ProjectedRowsFollowTheRegisteredTotal)
{
    // An empty remaining string means that no row for missing units is expected.
    struct Case {
        int question;
        bool answers;
        std::string step;
        std::string earned;
        std::vector<std::string> rows;
        std::string remaining;
    };
    // The cases cover both ends and fractions. A total of 150 gives only an earned row, a total of
    // 0 only a remaining row, and anything between gives both: 122.5 + 27.5 and 117.5 + 32.5 each
    // make 150.
    const std::vector<Case> cases = {
        {1, true, "Q001-S06", "150", {"reference-Q001-S06-answers-earned"}, ""},
        {1, false, "Q001-S01", "0", {"reference-Q001-S01-materials-remaining"}, "150"},
        {16,
         false,
         "Q016-S05",
         "122.5",
         {"reference-Q016-S05-materials-earned", "reference-Q016-S05-materials-remaining"},
         "27.5"},
        {19,
         true,
         "Q019-S04",
         "117.5",
         {"reference-Q019-S04-answers-earned", "reference-Q019-S04-answers-remaining"},
         "32.5"},
    };
    SessionContent content;
    for (const Case& c : cases) {
        auto session = content.session(c.question);
        // The flag picks the kind of install, and that kind returns in the expected rule ids as
        // "answers" or "materials".
        c.answers ? session->apply_step_answer(c.step) : session->extract_step_resources(c.step);
        const Value result = session->score();
        EXPECT_EQ(text(result.get("earned_units")), c.earned) << c.step;
        EXPECT_EQ(text(result.get("max_units")), "150") << c.step;
        EXPECT_EQ(rule_ids(result), c.rows) << c.step;
        // Without this guard the last row of the full-total case would be the earned row, and the
        // checks below would compare it with an empty string.
        if (!c.remaining.empty()) {
            const Value& last = result.get("rows")->items().back();
            EXPECT_EQ(text(last.get("max_units")), c.remaining) << c.step;
            EXPECT_EQ(text(last.get("expected")), c.remaining) << c.step;
        }
    }
}

TEST(WpsPresentationSession, FullAnswerIsProjectedForQuestion20AloneAndWholeMaterialsNever)
{
    SessionContent content;
    auto last = content.session(20);
    last->apply_full_score_answer();
    // A full answer belongs to no step, so the marker holds an explicit null there instead of
    // leaving the key out.
    EXPECT_EQ(json::dumps_canonical(last->reference_snapshot()),
              R"({"kind":"full_answer","question_id":"WPSPRESENT-Q020","step_id":null})");
    const Value projected = last->score();
    // With no step id to build on, the rule id takes the question id in its place.
    EXPECT_EQ(rule_ids(projected), std::vector<std::string>{"reference-WPSPRESENT-Q020-full_answer-earned"});
    EXPECT_EQ(text(projected.get("earned_units")), "150");
    // "null" and not "<absent>": the projected result has the key even when there is no step.
    EXPECT_EQ(text(projected.get("reference_snapshot_step_id")), "null");
    EXPECT_EQ(text(projected.get("rows")->items()[0].get("step_id")), "null");

    auto first = content.session(1);
    first->apply_full_score_answer();
    // The same kind of install on question 1 gives a plain score, so its 25 units come from the
    // rules and not from the registered 150.
    const Value scored = first->score();
    EXPECT_FALSE(calibrated(scored));
    EXPECT_EQ(text(scored.get("earned_units")), "25"); // seven slides meet only step 6's rule
    // The lookup itself knows the full answer of every question; the session asks for question 20's only.
    EXPECT_EQ(reference_total_units_for_snapshot(first->presentation_question(), first->candidate_folder(),
                                                 std::nullopt, "full_answer", content.assets),
              150);

    // Installing again replaces the full_answer marker. Whole materials do get a marker of their
    // own, but score() projects nothing for them.
    first->extract_resources();
    EXPECT_EQ(text(first->reference_snapshot().get("kind")), "\"whole_materials\"");
    EXPECT_FALSE(calibrated(first->score()));
}

TEST(WpsPresentationSession, AnyChangeToTheInstalledTreeEndsTheMatch)
{
    // Checked first because one of the changes below replaces a file by a symbolic link.
    ZEDO_REQUIRE_SYMLINKS();
    // Saved again with a comment in its end record: other bytes, the same package.
    const auto resave = [](const fs::path& file) {
        // A ZIP package without a comment ends in a 22-byte end record starting with PK 05 06. Its
        // last two bytes are the little-endian comment length, so setting the lower one to 1 and
        // appending one byte gives a valid package with a one-byte comment.
        std::string bytes = zedo::testing::file_bytes(file);
        ASSERT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06", 4));
        bytes[bytes.size() - 2] = 1;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes << "x";
    };
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> changes = {
        {"saved presentation", [&](const fs::path& folder) { resave(folder / "slides.pptx"); }},
        {"added file", [](const fs::path& folder) { std::ofstream(folder / "notes.txt") << "n"; }},
        {"added folder", [](const fs::path& folder) { fs::create_directory(folder / "backup"); }},
        {"letter case",
         [](const fs::path& folder) {
             // Only the spelling changes, from logo.png to Logo.png, so names have to be compared
             // exactly even on file systems that ignore case.
             zedo::testing::rename_respelled(folder / "media/logo.png", folder / "media/Logo.png");
         }},
        {"changed byte",
         [](const fs::path& folder) {
             // Opening for both input and output avoids truncation; one byte at offset 10 is
             // overwritten and the file keeps its size, so a comparison by size alone would miss
             // it.
             std::fstream file(folder / "media/logo.png", std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(10);
             file.put('\x7f');
         }},
        {"removed file", [](const fs::path& folder) { fs::remove(folder / "media/logo.png"); }},
        {"linked file",
         [](const fs::path& folder) {
             // The file moves out of the candidate folder and a link takes its place. Reading
             // through the link gives the same bytes, so only the type of the entry tells the
             // difference.
             const fs::path copy = folder.parent_path() / "logo.png";
             fs::rename(folder / "media/logo.png", copy);
             zedo::testing::make_symlink(copy, folder / "media/logo.png");
         }},
        {"missing presentation", [](const fs::path& folder) { fs::remove(folder / "slides.pptx"); }},
    };
    SessionContent content;
    auto session = content.session(1);
    for (const auto& [name, change] : changes) {
        // Each round starts from a new install, and the fatal check below proves that the match
        // held before the change. Without it a failed install would look like a detected change.
        session->apply_step_answer("Q001-S02");
        ASSERT_TRUE(calibrated(session->score())) << name;
        change(session->candidate_folder());
        const Value result = session->score();
        EXPECT_FALSE(calibrated(result)) << name;
        // Losing the match means the plain result over all six rules, not an error and not an
        // empty result.
        EXPECT_EQ(text(result.get("max_units")), "150") << name;
        EXPECT_EQ(result.get("rows")->size(), 6u) << name;
        // The marker survives the change: it records what was installed, and the comparison with
        // the tree happens when scoring.
        EXPECT_FALSE(session->reference_snapshot().is_null()) << name;
        // The installs refuse to replace a tree that holds a link.
        fs::remove(session->candidate_folder() / "media/logo.png");
        // Removes the link target that the linked-file round leaves beside the candidate folder.
        // In the other rounds there is nothing to remove, and fs::remove then just returns false.
        fs::remove(session->candidate_folder().parent_path() / "logo.png");
    }
    // Relies on the list order: the last change deleted slides.pptx, so the rules have nothing to
    // read and are all incomplete.
    EXPECT_EQ(text(session->score().get("incomplete_count")), "6");

    // Bytes after the package's end make it no package: refused before the scorer reads it.
    session->apply_step_answer("Q001-S02");
    std::ofstream(session->candidate_file_path(), std::ios::binary | std::ios::app) << "x";
    // Unlike the resaved file above, the extra byte is not declared as a comment in the end
    // record. This ends in an exception and not merely in an unprojected score.
    EXPECT_THROW(session->score(), zedo::wps_spreadsheet_scoring::CandidateFileRefused);
}

TEST(WpsPresentationSession, OnlyTheInstallingSessionObjectIsTrusted)
{
    SessionContent content;
    auto session = content.session(1);
    session->apply_step_answer("Q001-S02");
    Value copy = session->reference_snapshot();
    // Editing the returned value must not reach the session's own marker, or a caller could change
    // the kind that score() looks up.
    copy.as_map().set("kind", "full_answer");
    EXPECT_EQ(text(session->reference_snapshot().get("kind")), "\"answers\"");
    EXPECT_EQ(text(session->score().get("earned_units")), "65");

    auto second = content.session(1);
    // The second object works on the same question folder but has installed nothing itself, so the
    // matching files alone do not give a projection. Its own install does.
    EXPECT_TRUE(second->reference_snapshot().is_null());
    EXPECT_FALSE(calibrated(second->score()));
    second->apply_step_answer("Q001-S02");
    EXPECT_TRUE(calibrated(second->score()));

    // A failed install leaves both the tree and the marker of the last install.
    std::ofstream(content.assets / "assets/wps_presentation/Q001/step_answers/S04/slides.pptx",
                  std::ios::binary | std::ios::app)
        << "x";
    // The appended byte changes the source file of step 4, so the install is refused. The exact
    // text does not matter here, only that the call did not go through.
    EXPECT_NE(refusal([&] { session->apply_step_answer("Q001-S04"); }), "done");
    EXPECT_EQ(text(session->reference_snapshot().get("step_id")), "\"Q001-S02\"");
    EXPECT_EQ(text(session->score().get("earned_units")), "65");

    // Restoring one original entry succeeds and clears the marker, so the next score is plain even
    // though the call went through the session.
    const auto restored = session->copy_original_entries(Value::list({"slides.pptx"}));
    EXPECT_EQ(restored, std::vector<std::string>{session->candidate_presentation_path().string()});
    EXPECT_TRUE(session->reference_snapshot().is_null());
    EXPECT_FALSE(calibrated(session->score()));
}

TEST(WpsPresentationSession, TheBankFileOnDiskMustAgreeWithTheRecord)
{
    using Change = std::function<void(SessionContent&, Value & record)>;
    // Edits the first question, at index 0, and writes the whole bank back to disk. The record
    // handed to the session is a separate value and keeps its original content.
    const auto bank_question = [](SessionContent& content, const std::function<void(Value&)>& edit) {
        Value records = content.records();
        edit(records.items()[0]);
        content.write_bank(records);
    };
    const std::vector<std::pair<std::string, Change>> cases = {
        {"unchanged", [](SessionContent&, Value&) {}},
        {"bank digest",
         [&](SessionContent& content, Value&) {
             bank_question(content, [](Value& q) {
                 // Index 2 is step Q001-S03, the one installed below. The replacement has the
                 // length of a SHA-256 hex digest, so it is a digest that differs and not a
                 // malformed one.
                 Value& files =
                     q.as_map().find("practice_steps")->items()[2].as_map().find("material_files")->items()[0];
                 files.as_map().set("sha256", std::string(64, 'a'));
             });
         }},
        {"bank candidate",
         [&](SessionContent& content, Value&) {
             bank_question(content, [](Value& q) { q.as_map().set("candidate_presentation", "other.pptx"); });
         }},
        {"bank of 18",
         [](SessionContent& content, Value&) {
             Value records = content.records();
             records.items().resize(18);
             content.write_bank(records);
         }},
        {"faulty other question",
         [](SessionContent& content, Value&) {
             Value records = content.records();
             // Index 4 is another question than the one being scored; a boolean ordinal there is
             // still enough to end the projection for question 1.
             records.items()[4].as_map().set("ordinal", true);
             content.write_bank(records);
         }},
        {"no bank file",
         [](SessionContent& content, Value&) { fs::remove(content.assets / "wps_presentation_bank.json"); }},
        {"bank not JSON",
         [](SessionContent& content, Value&) { std::ofstream(content.assets / "wps_presentation_bank.json") << "{"; }},
        {"record totals",
         [](SessionContent&, Value& record) {
             // Here the file on disk stays as it is and the record changes: index 2 is the
             // materials total of step 3, which becomes 70 instead of 65.
             record.as_map().find("reference_totals")->as_map().find("materials")->items()[2] = Value(70);
         }},
        {"record rules short of 150",
         [](SessionContent&, Value& record) { record.as_map().find("scoring_rules")->items().pop_back(); }},
    };
    for (const auto& [name, change] : cases) {
        // New content per case keeps a damaged bank from leaking into the next one. The change
        // runs before the session is made, so the session receives the altered record.
        SessionContent content;
        Value record = content.record(1);
        change(content, record);
        auto session = content.session(record);
        // The install has to succeed even with a missing or unreadable bank file. Only the
        // projection depends on that file.
        session->extract_step_resources("Q001-S03");
        EXPECT_EQ(calibrated(session->score()), name == "unchanged" || name == "bank of 19") << name;
    }
}

TEST(WpsPresentationSession, IdentifiersNamesAndRootsAreChecked)
{
    SessionContent content;
    // Each row overwrites one field of a valid record. In the last one the raw string holds a JSON
    // escape, so the name is ..\slides.pptx with one backslash, and the message prints it quoted
    // with the backslash doubled.
    const std::vector<std::pair<std::string, std::string>> records = {
        {R"({"id":5})", "question id must be canonical WPSPRESENT-QNNN"},
        {R"({"id":"WPSPRESENT-Q021"})", "question id must be canonical WPSPRESENT-QNNN"},
        {R"({"id":"wpspresent-q001"})", "question id must be canonical WPSPRESENT-QNNN"},
        {R"({"candidate_presentation":"deck/slides.pptx"})", "candidate presentation must be an exact .pptx filename"},
        {R"({"candidate_presentation":"slides.PPTX"})", "candidate presentation must be an exact .pptx filename"},
        {R"({"candidate_presentation":".pptx"})", "candidate presentation must be an exact .pptx filename"},
        {R"({"candidate_presentation":"..\\slides.pptx"})", "unsafe relative path: '..\\\\slides.pptx'"},
    };
    for (const auto& [change, message] : records) {
        Value record = content.record(1);
        const Value fields = json::parse(change);
        for (const auto& entry : fields.as_map()) {
            record.as_map().set(entry.key, entry.value);
        }
        EXPECT_EQ(refusal([&] { content.session(record); }), message) << change;
    }
    // The work root lies inside the asset root here. The session is made directly because
    // content.session() picks its own roots.
    EXPECT_EQ(refusal([&] {
                  zedo::wps_spreadsheet_scoring::make_session<WpsPresentationSession>(
                      content.assets / "work", content.record(1), content.assets);
              }),
              "workspace and asset roots overlap");

    auto session = content.session(1);
    // The first two ids have the wrong shape. The next two have the right shape but name another
    // question or step 00, which adds the question id to the message. The last is canonical, but
    // there is no such step.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Q1-S01", "practice step id must be canonical"},
        {"Q001-P01", "practice step id must be canonical"},
        {"Q002-S01", "practice step id must be canonical for WPSPRESENT-Q001"},
        {"Q001-S00", "practice step id must be canonical for WPSPRESENT-Q001"},
        {"Q001-S09", "unknown WPS spreadsheet practice step: Q001-S09"},
    };
    for (const auto& [step, message] : steps) {
        EXPECT_EQ(refusal([&] { session->extract_step_resources(step); }), message) << step;
        EXPECT_EQ(refusal([&] { session->apply_step_answer(step); }), message) << step;
    }
    EXPECT_EQ(refusal([&] { session->score("Q002-S01"); }), "practice step id must be canonical for WPSPRESENT-Q001");
    // Scoring and installing agree on what a canonical id is but word an unknown step differently,
    // so the two messages are pinned separately.
    EXPECT_EQ(refusal([&] { session->score("Q001-S09"); }), "<question>: unknown step_id: Q001-S09");

    fs::create_directories(content.work / "elsewhere");
    ZEDO_REQUIRE_SYMLINKS();
    // The link target is inside the work root, and a linked question root is refused all the same.
    zedo::testing::make_symlink(content.work / "elsewhere", content.work / "WPSPRESENT-Q002");
    EXPECT_EQ(refusal([&] { content.session(2); }), "question root escaped work root");
}

TEST(WpsPresentationReferenceScores, LookupNeverRaisesAndRefusesWhatItCannotVouchFor)
{
    SessionContent content;
    auto session = content.session(1);
    session->apply_step_answer("Q001-S04");
    const Value record = content.record(1);
    const fs::path folder = session->candidate_folder();
    // This call succeeds with 130. The cases below start from it and spoil one argument, so an
    // empty result can be put down to that argument.
    EXPECT_EQ(reference_total_units_for_snapshot(record, folder, "Q001-S04", "answers", content.assets), 130);
    // A copy, so the valid record stays usable. The ordinal 2 contradicts the id of question 1.
    Value numbered = record;
    numbered.as_map().set("ordinal", 2);
    // The lookups run while this list is built, so an exception from one of them would fail the
    // test here. The relative folder names the same tree and is still refused, and full_answer is
    // refused as soon as a step is given with it.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"relative folder",
         reference_total_units_for_snapshot(record, fs::relative(folder), "Q001-S04", "answers", content.assets)},
        {"not a record",
         reference_total_units_for_snapshot(Value::list(), folder, "Q001-S04", "answers", content.assets)},
        {"ordinal", reference_total_units_for_snapshot(numbered, folder, "Q001-S04", "answers", content.assets)},
        {"other step", reference_total_units_for_snapshot(record, folder, "Q001-S03", "answers", content.assets)},
        {"other kind", reference_total_units_for_snapshot(record, folder, "Q001-S04", "materials", content.assets)},
        {"no step", reference_total_units_for_snapshot(record, folder, std::nullopt, "answers", content.assets)},
        {"step with full answer",
         reference_total_units_for_snapshot(record, folder, "Q001-S04", "full_answer", content.assets)},
        {"unknown kind", reference_total_units_for_snapshot(record, folder, "Q001-S04", "answer", content.assets)},
        {"missing root",
         reference_total_units_for_snapshot(record, folder, "Q001-S04", "answers", content.assets / "nowhere")},
    };
    for (const auto& [name, total] : cases) {
        EXPECT_EQ(total, std::nullopt) << name;
    }
}
