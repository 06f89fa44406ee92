// The WPS presentation bank of the shipped demo content (content/demo, written by scripts/make_demo_content):
// the pins in clause_coverage.h name exactly the generated contract and bank, the bank loads whole with its
// asset closure, every question's full answer scores 150 through the real session and scorer, and every
// installed step snapshot scores the registered reference total, both as computed and as calibrated.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/bank/clause_coverage.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_presentation_scoring/bank/reference_scores.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"

namespace zedo::wps_presentation_scoring {
namespace {

namespace fs = std::filesystem;
using base::Value;

fs::path demo_root()
{
    return zedo::testing::demo_content_root();
}

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double number(const Value& value)
{
    return value.is_int() ? static_cast<double>(value.as_int64()) : value.as_float();
}

double units(const Value& result, const char* key = "earned_units")
{
    return number(*result.get(key));
}

// A contract as one comparable text: every (question, prompt digest) key with its clauses.
std::string contract_text(const ClauseContract& contract)
{
    std::string text;
    for (const auto& [key, clauses] : contract) {
        text += key.first + " " + key.second + " " + base::json::dumps_canonical(clauses) + "\n";
    }
    return text;
}

TEST(WpsPresentationDemoContent, PinsNameTheGeneratedContractAndBank)
{
    const std::string contract = file_bytes(demo_root() / RUNTIME_CONTRACT_RELATIVE);
    EXPECT_EQ(contract.size(), RUNTIME_CONTRACT_PIN.size) << "update RUNTIME_CONTRACT_PIN in clause_coverage.h";
    EXPECT_EQ(base::sha256_hex(contract), RUNTIME_CONTRACT_PIN.sha256)
        << "update RUNTIME_CONTRACT_PIN in clause_coverage.h";
    EXPECT_EQ(file_bytes(demo_root() / RUNTIME_ATTRIBUTES_RELATIVE), RUNTIME_ATTRIBUTES_BYTES);

    const Value bank = base::json::parse(file_bytes(demo_root() / WPS_PRESENTATION_BANK_FILE));
    EXPECT_EQ(base::sha256_hex(base::json::dumps_canonical(bank)), APPROVED_LEGACY_BANK_SHA256)
        << "update APPROVED_LEGACY_BANK_SHA256 in clause_coverage.h";
    // The legacy contract that the pinned bank carries in its rules is the reviewed contract itself.
    const auto legacy = approved_legacy_clause_contract(bank);
    ASSERT_TRUE(legacy);
    const ClauseContract reviewed = load_runtime_clause_contract(demo_root());
    EXPECT_EQ(contract_text(*legacy), contract_text(reviewed));
    // The reviewed clauses of the demo prompts are exactly what splitting the prompt text gives.
    for (const Value& question : bank.get("questions")->items()) {
        const Value& prompt = *question.get("prompt");
        EXPECT_EQ(base::json::dumps_canonical(extract_scored_clauses(prompt, "WPSCHAPTER-Q001")),
                  base::json::dumps_canonical(
                      extract_scored_clauses(prompt, question.get("id")->as_text(), std::nullopt, &reviewed)));
    }
}

TEST(WpsPresentationDemoContent, LoadsWithAndWithoutTheContractFiles)
{
    EXPECT_EQ(load_wps_presentation_bank(demo_root()).items().size(), 20u);

    // A copy of the content without its runtime_contracts folder loads through the legacy contract.
    testing::TempDir copy;
    fs::create_directories(copy / "assets");
    fs::copy(demo_root() / "assets/wps_presentation", copy / "assets/wps_presentation", fs::copy_options::recursive);
    fs::copy_file(demo_root() / WPS_PRESENTATION_BANK_FILE, copy / WPS_PRESENTATION_BANK_FILE);
    fs::remove_all(copy / "assets/wps_presentation/runtime_contracts");
    EXPECT_EQ(load_wps_presentation_bank(copy.path()).items().size(), 20u);
}

TEST(WpsPresentationDemoContent, FullAnswersAndStepSnapshotsScoreTheirRegisteredTotals)
{
    const Value bank = load_wps_presentation_bank(demo_root());
    for (const Value& question : bank.items()) {
        const std::string id = question.get("id")->as_text();
        SCOPED_TRACE(id);
        const int ordinal = static_cast<int>(question.get("ordinal")->as_int64());
        const StepReferenceTotals& registered = REFERENCE_STEP_TOTAL_UNITS.at(ordinal);
        testing::TempDir work;
        const auto session =
            wps_spreadsheet_scoring::make_session<WpsPresentationSession>(work.path(), question, demo_root());

        session->apply_full_score_answer();
        Value result = session->score();
        EXPECT_EQ(units(result, ordinal == 20 ? "raw_earned_units" : "earned_units"), 150);
        EXPECT_EQ(units(result, "incomplete_count"), 0);

        const auto& steps = question.get("practice_steps")->items();
        ASSERT_EQ(steps.size(), registered.answers.size());
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const std::string step = steps[k].get("id")->as_text();
            SCOPED_TRACE(step);
            session->extract_step_resources(step);
            result = session->score();
            EXPECT_NE(result.get("reference_snapshot_calibrated"), nullptr);
            EXPECT_EQ(units(result), registered.materials[k]);
            EXPECT_EQ(units(result, "raw_earned_units"), registered.materials[k]);
            EXPECT_EQ(units(session->score(step)), 0);

            session->apply_step_answer(step);
            result = session->score();
            EXPECT_EQ(units(result), registered.answers[k]);
            EXPECT_EQ(units(result, "raw_earned_units"), registered.answers[k]);
            EXPECT_EQ(units(session->score(step)), number(*steps[k].get("score_units")));
        }
    }
}

} // namespace
} // namespace zedo::wps_presentation_scoring
