/*
 * Runs validate_wps_word_bank and load_wps_word_bank on banks built in memory. A bank is made of
 * complete, consistent questions; the fault tests then change a detail and compare the exact
 * message, which also fixes the order in which the rules are checked. Scores are in tenths of a
 * point, so 250 units are the 25 points a question must total. Declared sizes and digests are
 * compared with real files only when an asset root is passed, and Assets creates those files with
 * the bytes the entries describe.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/wps_word_bank.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::TempDir;
namespace json = zedo::base::json;

namespace {

// Stands in for a Word file in both the entries and the asset folders. Its 17 bytes are not a real
// package, so validation must rely on size and digest and not open the document.
const std::string DOCUMENT = "PK document bytes";

Value entry(const std::string& path, const std::string& bytes)
{
    zedo::base::Map map;
    map.set("path", path);
    map.set("size", static_cast<std::int64_t>(bytes.size()));
    map.set("sha256", zedo::base::sha256_hex(bytes));
    return Value(std::move(map));
}

// Pads with zeros, so 7 becomes "007" and 20 becomes "020". The number may have at most three
// digits, because the padding length is an unsigned subtraction.
std::string three(int ordinal)
{
    const std::string text = std::to_string(ordinal);
    return std::string(3 - text.size(), '0') + text;
}

// Starts from a template with short ids and adds the question prefix afterwards, so that steps,
// practice steps and rules refer to one another by full ids such as Q001-S01.
Value record(int ordinal)
{
    const std::string q = zedo::base::concat("Q", three(ordinal));
    Value files = Value::list({entry("wps.docx", DOCUMENT)});
    // The scores agree on three levels: the steps give 150 + 100 = 250, the practice steps repeat
    // those values, and the rules give 99.5 + 50.5 = 150 for S01 and 100 for S02. Changing one
    // number here means changing the others.
    Value value = json::parse(R"({"score_units":250,
        "steps":[{"ordinal":1,"score_units":150},{"ordinal":2,"score_units":100}],
        "practice_steps":[{"ordinal":1,"score_units":150,"step_ids":["S01"]},
                          {"ordinal":2,"score_units":100,"step_ids":["S02"]}],
        "scoring_rules":[{"step_id":"S01","score_units":99.5},{"step_id":"S01","score_units":50.5},
                         {"step_id":"S02","score_units":100}],
        "candidate_document":"wps.docx","materials_dir":"assets/materials","full_answer_dir":"assets/answer"})");
    auto& map = value.as_map();
    map.set("id", "WPSWORD-" + q);
    map.set("ordinal", ordinal);
    map.set("material_files", files);
    map.set("full_answer_files", files);
    int step = 0;
    for (Value& item : map.find("steps")->items()) {
        item.as_map().set("id", q + "-S0" + std::to_string(++step));
    }
    step = 0;
    for (Value& item : map.find("practice_steps")->items()) {
        item.as_map().set("id", q + "-P0" + std::to_string(++step));
        // A reference into the list, so the assignment below rewrites the id in place, from S01 to
        // Q001-S01. Handling index 0 is enough because the template gives one id per practice
        // step.
        Value& named = *item.as_map().find("step_ids");
        named.items()[0] = q + "-" + named.items()[0].as_text();
        item.as_map().set("materials_dir", "assets/materials");
        item.as_map().set("material_files", files);
        // Uses a backslash where full_answer_dir uses a slash; the valid banks pass only if both
        // are accepted.
        item.as_map().set("answer_dir", "assets\\answer");
        item.as_map().set("answer_files", files);
    }
    // Rule numbers restart within a step, so they are listed by hand, in the same order as the
    // template's scoring_rules.
    const char* const rule_ids[] = {"-S01-R01", "-S01-R02", "-S02-R01"};
    int rule = 0;
    for (Value& item : map.find("scoring_rules")->items()) {
        item.as_map().set("step_id", q + "-" + item.get("step_id")->as_text());
        item.as_map().set("id", q + rule_ids[rule++]);
    }
    return value;
}

// The default of 19 is the smaller of the two accepted lengths, so removing one question or adding
// two leaves the allowed range.
Value bank(int count = 19)
{
    Value questions = Value::list();
    for (int ordinal = 1; ordinal <= count; ++ordinal) {
        questions.append(record(ordinal));
    }
    zedo::base::Map map;
    map.set("questions", std::move(questions));
    return Value(std::move(map));
}

struct Assets {
    TempDir root;
    Assets()
    {
        for (const char* folder : {"assets/materials", "assets/answer"}) {
            std::filesystem::create_directories(root / folder);
            std::ofstream(root / folder / "wps.docx", std::ios::binary) << DOCUMENT;
        }
    }
};

// Returns the message of the ValueError, or "valid" when nothing is thrown. Other exception types
// pass through and fail the test.
std::string refusal(const Value& value, const std::optional<std::filesystem::path>& root = std::nullopt)
{
    try {
        validate_wps_word_bank(value, root);
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "valid";
}

} // namespace

TEST(WpsWordBank, ValidBanksLoadFromTheirFile)
{
    const Assets assets;
    EXPECT_EQ(refusal(bank(19), assets.root.path()), "valid");
    EXPECT_EQ(refusal(bank(20), assets.root.path()), "valid");
    {
        std::ofstream(assets.root / "wps_word_bank.json") << json::dumps_canonical(bank(20));
    }
    const Value loaded = load_wps_word_bank(assets.root / "wps_word_bank.json");
    // The file holds a map with a questions key, but the loaded value is the question list itself,
    // so index 19 is the question with ordinal 20.
    ASSERT_EQ(loaded.size(), 20u);
    EXPECT_EQ(loaded.items()[19].get("id")->as_text(), "WPSWORD-Q020");
}

TEST(WpsWordBank, EachStructuralFaultHasItsMessage)
{
    using Edit = std::function<void(Value&)>;
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the edits would be lost.
    auto first = [](Value& value) -> Value& { return value.as_map().find("questions")->items()[0]; };
    auto set = [&](std::string key, const char* json_value) {
        // Captures by copy because the edit runs later, when the parameters of the enclosing
        // lambda no longer exist.
        return Edit([=](Value& value) { first(value).as_map().set(key, json::parse(json_value)); });
    };
    auto edit_list = [&](std::string key, std::size_t index, std::string field, const char* json_value) {
        return Edit([=](Value& value) {
            first(value).as_map().find(key)->items()[index].as_map().set(field, json::parse(json_value));
        });
    };
    // Several rows break two rules and so fix which is reported first: giving question 1 the id
    // WPSWORD-Q002 is reported as a duplicate, not as an unstable id. The row with 250.0 expects
    // "valid", as a floating value equal to 250 is allowed. Changing a rule to 89.5 gives 89.5 +
    // 50.5 + 100 = 240, which fails the total, while 99.25 is refused earlier for not being a
    // multiple of a half.
    const std::pair<Edit, std::string> cases[] = {
        {[](Value& value) { value.as_map().find("questions")->items().pop_back(); },
         "WPS word bank must contain 19 or 20 questions"},
        {[](Value& value) { value.as_map().find("questions")->append(record(20)); value.as_map().find("questions")->append(record(21)); },
         "WPS word bank must contain 19 or 20 questions"},
        {set("ordinal", "2"), "WPS word ordinals must be 1 through the bank length"},
        {[&](Value& value) { first(value).as_map().set("id", "WPSWORD-Q002"); }, "WPS word ids must be unique"},
        {set("id", "\"WPSWORD-Q1\""), "question 1 must use stable id WPSWORD-Q001"},
        {set("score_units", "250.0"), "valid"},
        {set("score_units", "\"250\""), "score units must be finite nonnegative half-unit values"},
        {set("score_units", "240"), "question WPSWORD-Q001 must total 25 points"},
        {edit_list("steps", 1, "id", "\"Q001-S01\""), "question WPSWORD-Q001 step ids must be unique"},
        {edit_list("steps", 1, "ordinal", "3"), "question WPSWORD-Q001 must use stable step ids"},
        {edit_list("steps", 1, "score_units", "90"), "question WPSWORD-Q001 step scores must total 25 points"},
        {edit_list("practice_steps", 1, "id", "\"Q001-P01\""),
         "question WPSWORD-Q001 practice step ids must be present and unique"},
        {set("practice_steps", "[]"), "question WPSWORD-Q001 practice step ids must be present and unique"},
        {edit_list("practice_steps", 1, "ordinal", "4"), "question WPSWORD-Q001 must use stable practice step ids"},
        {edit_list("practice_steps", 1, "step_ids", "[\"Q001-S09\"]"),
         "question WPSWORD-Q001 practice step references an unknown scoring step"},
        {edit_list("practice_steps", 1, "step_ids", "[]"),
         "question WPSWORD-Q001 practice step references an unknown scoring step"},
        {edit_list("practice_steps", 1, "score_units", "90"),
         "question WPSWORD-Q001 practice step score must match its scoring steps"},
        {[&](Value& value) {
             // The score is lowered to 100 to match S02, otherwise the score mismatch would be
             // reported first. S02 is then covered twice and S01 not at all.
             auto& steps = first(value).as_map().find("practice_steps")->items();
             steps[0].as_map().set("step_ids", json::parse("[\"Q001-S02\"]"));
             steps[0].as_map().set("score_units", 100);
         },
         "question WPSWORD-Q001 practice steps must cover every scoring step exactly once"},
        {edit_list("scoring_rules", 1, "id", "\"Q001-S01-R01\""), "question WPSWORD-Q001 rule ids must be unique"},
        {edit_list("scoring_rules", 2, "step_id", "\"Q001-S07\""), "question WPSWORD-Q001 rule references an unknown step"},
        {[&](Value& value) {
             // Ids stay unique and sums stay right after the swap; only the position of R01 and
             // R02 is wrong.
             auto& rules = first(value).as_map().find("scoring_rules")->items();
             std::swap(rules[0], rules[1]);
         },
         "question WPSWORD-Q001 must use stable rule ids"},
        {edit_list("scoring_rules", 0, "score_units", "99.25"), "score units must be finite nonnegative half-unit values"},
        {edit_list("scoring_rules", 0, "score_units", "true"), "score units must be finite nonnegative half-unit values"},
        {edit_list("scoring_rules", 0, "score_units", "89.5"), "question WPSWORD-Q001 rule scores must total 25 points"},
        {[&](Value& value) {
             // The total stays 49.5 + 50.5 + 150 = 250, so the failure comes from the steps: S01
             // has 100 in place of 150 and S02 has 150 in place of 100.
             auto& rules = first(value).as_map().find("scoring_rules")->items();
             rules[0].as_map().set("score_units", 49.5);
             rules[2].as_map().set("score_units", 150);
         },
         "question WPSWORD-Q001 rule scores must match each step"},
        {set("candidate_document", "\"  \""), "relative resource path is required"},
        {set("candidate_document", "\"../wps.docx\""), "relative resource path cannot escape the application root"},
        {set("candidate_document", "\"wps.xlsx\""), "question WPSWORD-Q001 candidate document must be a Word file"},
        {set("candidate_document", "\"other.DOCX\""), "question WPSWORD-Q001 candidate document is missing from materials"},
        {set("material_files", "[]"), "question WPSWORD-Q001 candidate document is missing from materials"},
        {set("full_answer_files", "[]"), "question WPSWORD-Q001 must list full_answer_files"},
        {set("full_answer_dir", "\"/abs\""), "relative resource path cannot escape the application root"},
        {[&](Value& value) {
             // The copy differs from wps.docx in letter case only, so paths must be compared
             // without regard to case.
             Value& files = *first(value).as_map().find("material_files");
             files.append(files.items()[0]);
             files.items()[1].as_map().set("path", "WPS.docx");
         },
         "question WPSWORD-Q001 has duplicate resource paths"},
        {[&](Value& value) {
             first(value).as_map().find("practice_steps")->items()[0].as_map().set(
                 "answer_files", json::parse(R"([{"path":"other.docx","size":1,"sha256":""}])"));
         },
         "question WPSWORD-Q001 practice answer is missing candidate document"},
        {[&](Value& value) {
             // Changes the second practice step, so a check that looked at the first one alone
             // would not pass.
             first(value).as_map().find("practice_steps")->items()[1].as_map().set(
                 "material_files", json::parse(R"([{"path":"other.docx","size":1,"sha256":""}])"));
         },
         "question WPSWORD-Q001 practice material is missing candidate document"},
    };
    for (const auto& [edit, message] : cases) {
        // A new bank per row keeps one edit from leaking into the next. No root is passed, so no
        // files are needed.
        Value value = bank();
        edit(value);
        EXPECT_EQ(refusal(value), message);
    }
}

TEST(WpsWordBank, DeclaredFilesAreCheckedOnlyWithAnAssetRoot)
{
    const Assets assets;
    {
        // One extra byte makes 18 against the declared 17, while the copy in materials stays
        // correct.
        std::ofstream(assets.root / "assets/answer/wps.docx", std::ios::binary | std::ios::app) << "!";
    }
    // Joined one component at a time so that the text has the platform's own separators, as the
    // expected message does.
    const std::string answer = (assets.root.path() / "assets" / "answer" / "wps.docx").string();
    EXPECT_EQ(refusal(bank(), assets.root.path()), "resource size mismatch: " + answer);
    EXPECT_EQ(refusal(bank()), "valid");
    {
        // Rewrites the file at its declared length, so the size check passes and the digest
        // comparison is reached.
        std::ofstream(assets.root / "assets/answer/wps.docx", std::ios::binary | std::ios::trunc)
            << std::string(DOCUMENT.size(), 'x');
    }
    EXPECT_EQ(refusal(bank(), assets.root.path()), "resource SHA-256 mismatch: " + answer);
    std::filesystem::remove(assets.root / "assets/answer/wps.docx");
    EXPECT_EQ(refusal(bank(), assets.root.path()), "resource file is missing: " + answer);
}
