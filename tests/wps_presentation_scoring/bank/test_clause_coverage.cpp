/*
 * Checks where the scored clauses of a presentation question come from and when they are refused.
 * A contract file is accepted by size, digest, attributes and schema, and then maps a question id
 * with the digest of its prompt to a clause list. Other questions have their prompt text split
 * into clauses, and a bank whose digest is approved can supply a contract from its own rules. The
 * helpers write a small content root and turn exceptions into text, so that a test can compare the
 * exact message.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/bank/clause_coverage.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::json::parse;
using zedo::testing::TempDir;

namespace {

namespace fs = std::filesystem;

// The contract stores a digest of these exact bytes and the tests look clauses up with the same
// string, so both sides must use this constant.
const std::string PROMPT = "1. 打开演示文稿，设置标题。";

std::string contract_text()
{
    return R"({"schema_version":1,"subject_code":"wps_presentation","variants":[{"question_id":"WPSPRESENT-Q001","prompt_sha256":")" +
           zedo::base::sha256_hex(PROMPT) + R"(","clauses":[{"id":"C001","step_ordinal":1,"text":"设置标题"}]}]})";
}

// A content root with the contract and attributes files; returns the pin of the written contract.
ClauseContractPin write_root(const fs::path& root, const std::string& contract, const std::string& attributes,
                             std::string& digest)
{
    const fs::path folder = root / "assets" / "wps_presentation" / "runtime_contracts";
    fs::create_directories(folder);
    std::ofstream(folder / "scored_clauses.json", std::ios::binary) << contract;
    std::ofstream(folder / ".gitattributes", std::ios::binary) << attributes;
    // The digest is left in the caller's string as well as in the pin. The tests finish with one
    // pin before another call overwrites that string.
    digest = zedo::base::sha256_hex(contract);
    return {contract.size(), digest};
}

// An empty result means the contract loaded. Exceptions outside the base error type are not caught
// and fail the test.
std::string load_error(const fs::path& root, const ClauseContractPin& pin)
{
    try {
        load_runtime_clause_contract(root, pin);
        return "";
    } catch (const zedo::base::Error& error) {
        return error.what();
    }
}

} // namespace

TEST(ClauseCoverage, RuntimeContractIsPinnedAndChecked)
{
    TempDir dir;
    std::string digest;
    const ClauseContractPin pin = write_root(dir.path(), contract_text(), "* -text\n", digest);
    const ClauseContract contract = load_runtime_clause_contract(dir.path(), pin);
    // The lookup succeeds because the contract was built from the same question id and prompt.
    const auto clauses = extract_scored_clauses(zedo::base::Value(PROMPT), "WPSPRESENT-Q001", std::nullopt, &contract);
    EXPECT_EQ(zedo::base::json::dumps_canonical(clauses), R"([{"id":"C001","step_ordinal":1,"text":"设置标题"}])");

    // The digest is right in both calls and the size is off by one either way, so the size alone
    // is enough to refuse the file. The message still speaks of the SHA-256.
    EXPECT_EQ(load_error(dir.path(), {pin.size + 1, pin.sha256}), "Presentation runtime clause contract SHA-256 mismatch");
    EXPECT_EQ(load_error(dir.path(), {pin.size - 1, pin.sha256}), "Presentation runtime clause contract SHA-256 mismatch");
    // The shipped pin names the demo content's contract, not this one.
    EXPECT_EQ(load_error(dir.path(), RUNTIME_CONTRACT_PIN), "Presentation runtime clause contract SHA-256 mismatch");
    EXPECT_EQ(load_error(dir.path() / "elsewhere", pin),
              "Presentation runtime clause contract is missing; complete the WPS subject update before opening this bank");

    // The contract and its pin agree here; the one extra carriage return in the attributes file is
    // what gets refused, so those bytes are compared exactly.
    TempDir crlf;
    const ClauseContractPin crlf_pin = write_root(crlf.path(), contract_text(), "* -text\r\n", digest);
    EXPECT_EQ(load_error(crlf.path(), crlf_pin), "Presentation runtime clause attributes differ from the declared resource");

    // The pin matches this text too, which lets the load get past the digest and reach the check
    // of schema_version.
    TempDir schema;
    const ClauseContractPin schema_pin =
        write_root(schema.path(), R"({"schema_version":2,"subject_code":"wps_presentation","variants":[]})", "* -text\n", digest);
    EXPECT_EQ(load_error(schema.path(), schema_pin), "Presentation runtime clause contract schema is invalid");
}

TEST(ClauseCoverage, PromptsNeedTheirReviewedIdentity)
{
    ClauseContract contract;
    // The key is the pair of question id and prompt digest, so a lookup fails when either part
    // differs.
    contract[{"WPSPRESENT-Q001", zedo::base::sha256_hex(PROMPT)}] = parse(R"([{"id":"C001","step_ordinal":1,"text":"t"}])");
    const auto error = [&](const zedo::base::Value& prompt, const std::string& id) {
        try {
            extract_scored_clauses(prompt, id, std::nullopt, &contract);
            return std::string();
        } catch (const zedo::base::ValueError& failure) {
            return std::string(failure.what());
        }
    };
    EXPECT_EQ(error(zedo::base::Value(PROMPT), "WPSPRESENT-Q001"), "");
    // One trailing space gives another digest, so the prompt is not trimmed before the lookup.
    EXPECT_EQ(error(zedo::base::Value(PROMPT + " "), "WPSPRESENT-Q001"),
              "Presentation runtime clause contract has no reviewed prompt identity for WPSPRESENT-Q001");
    EXPECT_EQ(error(zedo::base::Value(PROMPT), "WPSPRESENT-Q020"),
              "Presentation runtime clause contract has no reviewed prompt identity for WPSPRESENT-Q020");
    // A blank prompt and a number get the same message, and neither gets as far as the contract
    // lookup error.
    EXPECT_EQ(error(zedo::base::Value("  \n"), "WPSPRESENT-Q001"), "prompt must be a non-empty string");
    EXPECT_EQ(error(zedo::base::Value(3), "WPSPRESENT-Q001"), "prompt must be a non-empty string");
}

TEST(ClauseCoverage, PromptsWithoutAReviewedIdentityAreSplitIntoClauses)
{
    // Each clause as "id/step ordinal/text".
    const auto split = [](const std::string& prompt) {
        std::string text;
        // An id of this form with no contract passed takes the splitting path.
        const zedo::base::Value clauses = extract_scored_clauses(zedo::base::Value(prompt), "WPSCHAPTER-Q001");
        for (const auto& clause : clauses.items()) {
            text += clause.get("id")->as_text() + "/" + std::to_string(clause.get("step_ordinal")->as_int64()) + "/" +
                    clause.get("text")->as_text() + "|";
        }
        return text;
    };
    // Step ordinals count on through the whole prompt and ignore the printed numbers. In the
    // second row the two circled items take 1 and 2, so section (2) becomes step 3 and section
    // (10) step 4. A section without circled items is one step, and its clauses share that
    // ordinal, as the two clauses of the first row's opening section do.
    const struct {
        const char* prompt;
        const char* clauses;
    } cases[] = {
        // The introduction is not scored; quoted commas do not split; each section is one step.
        {"打开演示文稿 A.pptx，完成下列操作：\n1. 设置标题为“春，夏”，字号 40。\n2、插入图片；设置动画。",
         "C001/1/设置标题为“春，夏”|C002/1/字号 40|C003/2/插入图片|C004/2/设置动画|"},
        // Circled sub-items own the steps of their section; the text before the first one only introduces them.
        {"（1）对第 2 张幻灯片：①标题设为黑体，②正文行距 1.5 倍。\n（2）设置切换效果。\n(10) 保存。",
         "C001/1/标题设为黑体|C002/2/正文行距 1.5 倍|C003/3/设置切换效果|C004/4/保存|"},
        // A line that opens with a decimal number continues the section before it.
        {"1．设置行距为\n1.5 倍，居中。", "C001/1/设置行距为1.5 倍|C002/1/居中|"},
        // A prompt without numbers is one section.
        {"设置标题，插入图片。", "C001/1/设置标题|C002/1/插入图片|"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(split(item.prompt), item.clauses) << item.prompt;
    }
    // No contract is read for such a question, even where none exists.
    EXPECT_EQ(extract_scored_clauses(zedo::base::Value("设置标题"), "WPSCHAPTER-Q001", fs::path("/no/such/root"))
                  .items()
                  .size(),
              1u);
}

TEST(ClauseCoverage, RulesBindEachClauseOnce)
{
    // The result is a set, so the order of the rules is lost; a repeated id is an error rather
    // than being merged.
    EXPECT_EQ(covered_clause_ids(parse(R"([{"clause_id":"C001"},{"clause_id":"C002"}])")),
              (std::set<std::string>{"C001", "C002"}));
    // C001 is accepted while C01 and c001 are not, so both the number of digits and the capital
    // letter count. A missing id gets the same message as a malformed one.
    const struct {
        const char* rules;
        const char* message;
    } cases[] = {
        {R"({"clause_id":"C001"})", "rules must be a list"},
        {R"([1])", "rule must be a dictionary"},
        {R"([{"clause_id":"C01"}])", "rule clause_id must be canonical"},
        {R"([{"clause_id":"c001"}])", "rule clause_id must be canonical"},
        {R"([{}])", "rule clause_id must be canonical"},
        {R"([{"clause_id":"C001"},{"clause_id":"C001"}])", "duplicate clause binding: C001"},
    };
    for (const auto& item : cases) {
        try {
            covered_clause_ids(parse(item.rules));
            // Reached when nothing was thrown, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << item.rules;
        } catch (const zedo::base::ValueError& error) {
            EXPECT_STREQ(error.what(), item.message);
        }
    }
}

TEST(ClauseCoverage, LegacyContractOnlyForTheApprovedBank)
{
    const auto bank = parse(
        R"({"questions":[{"id":"WPSPRESENT-Q001","prompt":"P","practice_steps":[{"id":"Q001-S01","ordinal":1}],)"
        R"("scoring_rules":[{"clause_id":"C001","step_id":"Q001-S01","requirement":"R","score_units":150}]}]})");
    // The digest covers the canonical dump of the parsed bank, so the layout of the source text
    // plays no part in approval.
    const std::string approved = zedo::base::sha256_hex(zedo::base::json::dumps_canonical(bank));
    const auto contract = approved_legacy_clause_contract(bank, approved);
    ASSERT_TRUE(contract);
    // The clause is put together from the rule: clause_id becomes the id, requirement the text,
    // and step_id leads to the practice step that holds the ordinal. The key uses the digest of
    // the prompt "P".
    EXPECT_EQ(zedo::base::json::dumps_canonical(contract->at({"WPSPRESENT-Q001", zedo::base::sha256_hex("P")})),
              R"([{"id":"C001","step_ordinal":1,"text":"R"}])");
    std::string text = zedo::base::json::dumps_canonical(bank);
    // Changing 150 to 151 alters the digest, and the result is then empty rather than an
    // exception.
    const auto altered = parse(text.replace(text.find("150"), 3, "151"));
    EXPECT_FALSE(approved_legacy_clause_contract(altered, approved));
    // Without a digest argument the built-in one applies, which does not match this small bank.
    EXPECT_FALSE(approved_legacy_clause_contract(bank));
}
