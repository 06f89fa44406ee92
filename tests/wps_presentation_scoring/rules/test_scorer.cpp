/*
 * Runs WpsPresentationScorer over small candidate files and checks the rows, unit totals and
 * status counts it returns, or the error text it raises. question() supplies the record, and a
 * RuleDeck supplies a one-slide package, which must be written before its path can be scored.
 * Extra rules are pasted into the record to reach fractional units, faulty rules and artifact
 * rules. Two kinds of failure are kept apart: a bad candidate gives incomplete rows, while a bad
 * question or rule throws.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "wps_presentation_scoring/rules/engine.h"
#include "wps_presentation_scoring/rules_fixture.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;
using zedo::testing::RuleDeck;

namespace {

std::string json(const Value& value) { return zedo::base::json::dumps_canonical(value); }

// A question of two steps: S01 owns two rules (one correct, one wrong), S02 one, S03 none.
Value question(const std::string& extra_rule = "")
{
    // extra_rule lands straight after the third rule, so a non-empty value must start with its own
    // comma; the empty default leaves the array valid.
    return zedo::base::json::parse(
        R"({"id":"WPSPRESENT-Q001","practice_steps":[{"id":"Q001-S01"},{"id":"Q001-S02"},{"id":"Q001-S03"}],"scoring_rules":[)"
        R"({"rule_id":"Q001-R001","step_id":"Q001-S01","clause_id":"C001","knowledge_point":"K1","requirement":"one slide","type":"slide_count","expected":1,"score_units":30},)"
        R"({"rule_id":"Q001-R002","step_id":"Q001-S01","clause_id":"C002","knowledge_point":"K1","requirement":"title","type":"text","selector":{"slide":1,"name":"Title"},"expected":"Goodbye","score_units":20},)"
        R"({"rule_id":"Q001-R003","step_id":"Q001-S02","clause_id":"C003","knowledge_point":"K2","requirement":"hidden","type":"slide_hidden","selector":{"slide":1},"expected":false,"score_units":100})" +
        extra_rule + "]}");
}

RuleDeck deck() { return RuleDeck(zedo::testing::shape_xml("Title", "<a:p><a:r><a:t>Hello</a:t></a:r></a:p>")); }

} // namespace

TEST(PresentationScorer, ScoresRulesInOrderAllOrNothing)
{
    RuleDeck candidate(zedo::testing::shape_xml("Title", "<a:p><a:r><a:t>Hello</a:t></a:r></a:p>"));
    const auto path = candidate.write();
    const WpsPresentationScorer scorer(question());
    const PresentationScoreResult whole = scorer.score(path);
    // Q001-R001 earns 30 and Q001-R003 earns 100, while the wrong title earns nothing of its 20,
    // giving 130 of 150.
    EXPECT_EQ(whole.earned_units, 130);
    EXPECT_EQ(whole.max_units, 150);
    EXPECT_EQ(whole.correct_count, 2);
    EXPECT_EQ(whole.wrong_count, 1);
    ASSERT_EQ(whole.rows.size(), 3u);
    EXPECT_EQ(json(whole.rows[1]),
              R"({"actual":"Hello","earned_units":0,"expected":"Goodbye","knowledge_point":"K1","max_units":20,)"
              R"("requirement":"title","rule_id":"Q001-R002","status":"wrong","step_id":"Q001-S01"})");

    const PresentationScoreResult step = scorer.score(path, "Q001-S02");
    EXPECT_EQ(step.earned_units, 100);
    ASSERT_EQ(step.rows.size(), 1u);
    // Q001-S03 is listed in practice_steps but owns no rule, so it gives an empty result, unlike
    // an unknown step id, which throws.
    const PresentationScoreResult empty = scorer.score(path, "Q001-S03");
    EXPECT_EQ(empty.max_units, 0);
    EXPECT_TRUE(empty.rows.empty());
}

TEST(PresentationScorer, MissingOrUnreadableCandidatesMakeEveryRowIncomplete)
{
    zedo::testing::TempDir dir;
    const WpsPresentationScorer scorer(question());
    // No file is created under this name. The two rules of Q001-S01 still count towards max_units,
    // 30 + 20 = 50, and the first row keeps its expected value.
    const PresentationScoreResult missing = scorer.score(dir / "gone.pptx", "Q001-S01");
    EXPECT_EQ(missing.incomplete_count, 2);
    EXPECT_EQ(missing.max_units, 50);
    EXPECT_EQ(missing.earned_units, 0);
    EXPECT_EQ(json(missing.rows[0].as_map().at("actual")), R"({"candidate_issue":"missing-file"})");
    EXPECT_EQ(json(missing.rows[0].as_map().at("expected")), "1");

    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before score() opens it.
    std::ofstream(dir / "plain.pptx") << "not a zip";
    const PresentationScoreResult unreadable = scorer.score(dir / "plain.pptx");
    EXPECT_EQ(unreadable.incomplete_count, 3);
    const Value& actual = unreadable.rows[2].as_map().at("actual");
    EXPECT_EQ(actual.as_map().at("candidate_issue").as_text(), "unreadable-package");
    EXPECT_FALSE(actual.as_map().at("message").as_text().empty());
}

TEST(PresentationScorer, FaultyQuestionsAndRulesStopTheRequest)
{
    RuleDeck candidate = deck();
    const auto path = candidate.write();
    // Construction and scoring share one try block, so a fault found by either comes back as its
    // message. Only RuleConfigurationError is caught; another exception type escapes and fails the
    // test.
    const auto fault = [&](const Value& record, const std::optional<std::string>& step = std::nullopt) {
        try {
            WpsPresentationScorer(record).score(path, step);
        } catch (const RuleConfigurationError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(fault(question(), "Q001-S09"), "<question>: unknown step_id: Q001-S09");
    EXPECT_EQ(fault(Value::list()), "<question>: question must be a dictionary");
    EXPECT_EQ(fault(zedo::base::json::parse(R"({"scoring_rules":[]})")), "<question>: scoring_rules must be non-empty");
    EXPECT_EQ(fault(question(R"(,{"rule_id":"Q001-R004","step_id":"Q001-S02","type":"blink","expected":1,"score_units":5})")),
              "Q001-R004: unsupported rule type: blink");
    // Slide 1 exists, but the selector is the text "1", which is refused as a configuration fault
    // and not reported as a missing slide.
    EXPECT_EQ(fault(question(R"(,{"rule_id":"Q001-R004","step_id":"Q001-S02","type":"slide_hidden","selector":{"slide":"1"},"expected":true,"score_units":5})")),
              "Q001-R004: slide selector must be a positive integer");
    EXPECT_EQ(fault(question(R"(,{"rule_id":"Q001-R004","step_id":"Q001-S02","type":"candidate_artifact","selector":{"aspect":"media_member"},"expected":"mp4","score_units":5})")),
              "Q001-R004: artifact expected value is fixed by its aspect");
    // The faulty rule stops the request even when another step is scored first in the list.
    EXPECT_EQ(fault(question(R"(,{"rule_id":"Q001-R004","step_id":"Q001-S02","type":"blink","expected":1,"score_units":5})"), "Q001-S01"),
              "no error");
}

TEST(PresentationScorer, HalfUnitsAreKept)
{
    RuleDeck candidate = deck();
    const auto path = candidate.write();
    const WpsPresentationScorer scorer(question(
        R"(,{"rule_id":"Q001-R004","step_id":"Q001-S03","type":"slide_count","expected":1,"score_units":12.5})"));
    const PresentationScoreResult result = scorer.score(path, "Q001-S03");
    EXPECT_EQ(result.earned_units, 12.5);
    EXPECT_EQ(json(result.to_value().as_map().at("earned_units")), "12.5");
    // The whole question now sums to 150 + 12.5 = 162.5, while a step of whole units is written as
    // 50, without a decimal part.
    EXPECT_EQ(json(scorer.score(path).to_value().as_map().at("max_units")), "162.5");
    EXPECT_EQ(json(scorer.score(path, "Q001-S01").to_value().as_map().at("max_units")), "50");
}

TEST(PresentationScorer, ArtifactRulesGoToTheSiblingArchive)
{
    RuleDeck candidate = deck();
    const auto path = candidate.write();
    // No WPP.zip is put beside the deck, so the row is incomplete even though the deck itself is
    // readable.
    const WpsPresentationScorer scorer(question(
        R"(,{"rule_id":"Q001-R004","step_id":"Q001-S03","type":"candidate_artifact","selector":{"aspect":"archive_valid"},"expected":true,"score_units":5})"));
    const PresentationScoreResult result = scorer.score(path, "Q001-S03");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(json(result.rows[0].as_map().at("actual")), R"({"candidate_issue":"missing-WPP.zip"})");
    EXPECT_EQ(result.incomplete_count, 1);
}
