/*
 * Builds a small question bank in a temporary folder and drives word-scoring sessions against it,
 * checking earned units, calibration markers and refusal messages. Each test makes its own Bank,
 * whose constructor writes three one-paragraph documents and a question with two scoring rules and
 * six practice steps. A session puts materials or answers into the work folder and scores the
 * document found there. An untouched step snapshot reports a registered total instead of the
 * computed one, so the expected numbers depend on which call last wrote the candidate document and
 * whether it has changed since.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/wps_word_reference_scores.h"
#include "wps_word_scoring/wps_word_session.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::docx_with_body;
using zedo::testing::TempDir;
using zedo::wps_spreadsheet_scoring::make_session;
namespace fs = std::filesystem;
namespace json = zedo::base::json;

namespace {

// Members initialise in declaration order, so root must stay first: assets and work are paths
// built from it. Sessions work inside this folder, so a test keeps its Bank alive longer than its
// sessions.
struct Bank {
    TempDir root;
    fs::path assets = root / "content";
    fs::path work = root / "work";
    Value question;

    // Writes a one-paragraph document into an asset folder and returns its manifest entry.
    Value document(const std::string& folder, const std::string& text, const std::string& listed = "wps.docx")
    {
        fs::create_directories(assets / folder);
        docx_with_body("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>").write(assets / folder / "wps.docx");
        // The digest and size come from the bytes read back from disk, so the entry matches the
        // file exactly. The listed name changes only the recorded path, not the name of the file.
        const std::string bytes = zedo::testing::file_bytes(assets / folder / "wps.docx");
        zedo::base::Map entry;
        entry.set("path", listed);
        entry.set("sha256", zedo::base::sha256_hex(bytes));
        entry.set("size", static_cast<std::int64_t>(bytes.size()));
        return Value::list({Value(std::move(entry))});
    }

    Bank()
    {
        const Value original = document("q/materials", "原文");
        // Listed as WPS.docx while the file on disk is wps.docx, so a lookup through this entry
        // has to ignore case.
        const Value answer = document("q/answer", "答案", "WPS.docx");
        const Value middle = document("q/step2", "中间");
        // Step P03 points at this empty folder, so it has no document to compare with although its
        // answer_files still list one.
        fs::create_directories(assets / "q/empty");
        // The two rules total 250 units: 100 for the text of the first paragraph and 150 for
        // matching the text of the full answer. They have different step ids, so a practice step
        // can select one without the other.
        question = json::parse(R"({"id":"WPSWORD-Q001","ordinal":1,"candidate_document":"wps.docx",
            "materials_dir":"q/materials","full_answer_dir":"q/answer",
            "scoring_rules":[
              {"id":"Q001-S01-R01","step_id":"Q001-S01","engine":"ooxml","selector":"paragraphs[0].text",
               "expected":"答案","score_units":100},
              {"id":"Q001-S02-R01","step_id":"Q001-S02","engine":"baseline","baseline_document":"q/answer/wps.docx",
               "baseline_scope":"text","score_units":150}]})");
        auto& map = question.as_map();
        map.set("material_files", original);
        map.set("full_answer_files", answer);
        Value steps = Value::list();
        // Step 1 covers the first rule, steps 2 to 6 the second. P01, P04 and P06 share the same
        // answer bytes, so their different registered totals (25, 115 and 245) can only come from
        // the step id.
        for (int index = 1; index <= 6; ++index) {
            zedo::base::Map step;
            step.set("id", "Q001-P0" + std::to_string(index));
            step.set("step_ids", index == 1 ? Value::list({"Q001-S01"}) : Value::list({"Q001-S02"}));
            step.set("materials_dir", "q/materials");
            step.set("material_files", original);
            step.set("answer_dir", index == 2 ? "q/step2" : index == 3 ? "q/empty" : "q/answer");
            step.set("answer_files", index == 2 ? middle : answer);
            steps.append(Value(std::move(step)));
        }
        map.set("practice_steps", std::move(steps));
    }

    std::unique_ptr<WpsWordSession> session(const Value& record) const
    {
        WordSessionOptions options;
        options.asset_root = assets;
        return make_session<WpsWordSession>(work, record, options);
    }
    std::unique_ptr<WpsWordSession> session() const { return session(question); }
};

std::string refusal(const std::function<void()>& call)
{
    return zedo::testing::value_error_message(call, "done");
}

} // namespace

TEST(WpsWordSession, UntouchedStepSnapshotsReportTheirRegisteredTotals)
{
    Bank bank;
    auto session = bank.session();
    EXPECT_EQ(session->candidate_folder(), bank.work / "WPSWORD-Q001" / u8"考生文件夹");
    EXPECT_EQ(session->candidate_document_paths(), std::vector<fs::path>{session->candidate_folder() / "wps.docx"});

    // The materials read 原文, so neither rule passes and the raw score is 0. The 5 units reported
    // are the total registered for this snapshot.
    session->extract_step_resources("Q001-P01");
    Value result = session->score();
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "5");
    EXPECT_EQ(json::dumps_canonical(*result.get("raw_earned_units")), "0");
    EXPECT_TRUE(result.get("reference_snapshot_calibrated")->as_bool());
    EXPECT_EQ(json::dumps_canonical(*result.get("max_units")), "250");

    // Both rules pass, 100 + 150 = 250 raw, yet 245 is reported: calibration can lower a score as
    // well as raise it.
    session->apply_step_answer("Q001-P06");
    result = session->score();
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "245");
    EXPECT_EQ(json::dumps_canonical(*result.get("raw_earned_units")), "250");
    EXPECT_EQ(result.get("incomplete_count")->as_int64(), 0);

    // A step score never calibrates, and the marker survives it.
    EXPECT_EQ(json::dumps_canonical(*session->score("Q001-P01").get("earned_units")), "100");
    EXPECT_EQ(session->score("Q001-P01").get("raw_earned_units"), nullptr);
    EXPECT_EQ(json::dumps_canonical(*session->score().get("earned_units")), "245");

    // A saved document differs from the snapshot, so the computed score stands.
    docx_with_body("<w:p><w:r><w:t>答案</w:t></w:r></w:p><w:p/>").write(session->candidate_document_path());
    // The first paragraph still earns its 100 units, while the added empty paragraph makes the
    // text baseline differ and costs the other 150.
    result = session->score();
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "100");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);

    // The document has the same bytes as the P06 answer, but it was not applied as a step, so the
    // computed 250 stands.
    session->apply_full_score_answer();
    result = session->score();
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "250");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
}

TEST(WpsWordSession, StepScoresCompareBaselinesWithTheStepAnswer)
{
    Bank bank;
    auto session = bank.session();
    // The document now reads 中间. The step score compares it with the step's own answer and finds
    // it correct, while the whole score compares it with q/answer and finds the same rule wrong.
    session->apply_step_answer("Q001-P02");
    const Value step = session->score("Q001-P02");
    ASSERT_EQ(step.get("rows")->size(), 1u);
    EXPECT_EQ(step.get("rows")->items()[0].get("status")->as_text(), "correct");
    EXPECT_EQ(session->score().get("rows")->items()[1].get("status")->as_text(), "wrong");
    EXPECT_EQ(refusal([&] { session->score("Q001-P03"); }), "practice step answer candidate document is missing");
    EXPECT_EQ(refusal([&] { session->score("Q001-P09"); }), "unknown WPS word practice step: Q001-P09");
    // Removed last, because the scores above read this file.
    fs::remove(session->candidate_document_path());
    EXPECT_EQ(refusal([&] { session->score(); }),
              "candidate document is missing: " + session->candidate_document_path().string());
}

TEST(WpsWordSession, QuestionIdsStayBelowTheWorkRoot)
{
    Bank bank;
    // The ids are JSON text, quotes included. A dot resolves to the work root itself, which is not
    // below it; the other two are already refused as relative paths.
    const std::pair<const char*, const char*> cases[] = {
        {"\".\"", "question root escaped work root"},
        {"\"../x\"", "unsafe relative path: '../x'"},
        {"\"\"", "unsafe relative path: ''"},
    };
    for (const auto& [id, message] : cases) {
        Value record = bank.question;
        record.as_map().set("id", json::parse(id));
        EXPECT_EQ(refusal([&] { bank.session(record); }), message) << id;
    }
}

TEST(WpsWordReferenceScores, LookupMatchesTheManifestCaseInsensitivelyButBytesExactly)
{
    Bank bank;
    const fs::path answer = bank.assets / "q/answer/wps.docx";
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P06", "answer"), 245);
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P04", "answer"), 115);
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P06", "material"), std::nullopt);
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P07", "answer"), std::nullopt);
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P06", "full"), std::nullopt);
    Value fewer = bank.question;
    // Dropping P06 leaves P05 in place, yet P05 gives no total: the lookup depends on the whole
    // step list, not just on the step asked for.
    fewer.as_map().find("practice_steps")->items().pop_back();
    EXPECT_EQ(reference_total_units_for_snapshot(fewer, answer, "Q001-P05", "answer"), std::nullopt);
    {
        // The temporary stream closes at the end of this statement, so the extra byte is on disk
        // before the next lookup. It changes both size and digest.
        std::ofstream(answer, std::ios::binary | std::ios::app) << " ";
    }
    EXPECT_EQ(reference_total_units_for_snapshot(bank.question, answer, "Q001-P06", "answer"), std::nullopt);
}

TEST(WpsWordSession, MaterialsAndRestoredOriginalsClearTheSnapshotMarker)
{
    Bank bank;
    auto session = bank.session();
    session->apply_step_answer("Q001-P01");
    EXPECT_EQ(json::dumps_canonical(*session->score().get("earned_units")), "25");
    const auto restored = session->copy_original_entries(Value::list({"wps.docx"}));
    EXPECT_EQ(restored, std::vector<std::string>{session->candidate_document_path().string()});
    EXPECT_EQ(zedo::testing::file_bytes(session->candidate_document_path()), zedo::testing::file_bytes(bank.assets / "q/materials/wps.docx"));
    // These are the same bytes that score 5 when extracted as step P01, but a restored original is
    // no step snapshot, so the computed 0 is reported.
    Value result = session->score();
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "0");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
    EXPECT_EQ(json::dumps_canonical(session->original_entries()), R"([{"kind":"file","path":"wps.docx"}])");

    // The full answer goes in first so that the extraction has a different document to overwrite.
    session->apply_full_score_answer();
    session->extract_resources();
    EXPECT_EQ(zedo::testing::file_bytes(session->candidate_document_path()), zedo::testing::file_bytes(bank.assets / "q/materials/wps.docx"));
    EXPECT_EQ(session->score().get("reference_snapshot_calibrated"), nullptr);
}
