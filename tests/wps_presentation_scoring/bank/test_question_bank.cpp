/*
 * Validates a generated presentation bank against a real folder tree, then breaks one thing at a
 * time and compares the error text. BankRoot writes the deck files, the bank and the clause
 * contract from the same strings, so sizes, digests and prompts agree from the start. A test hands
 * it a function that edits a copy of the bank, or changes the tree on disk, and validates again.
 * Changes on disk persist between calls, so a test has to undo them before it expects a valid
 * result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/bank/question_bank.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;
using zedo::base::json::parse;
using zedo::testing::TempDir;

namespace {

namespace fs = std::filesystem;

// Fills with zeros on the left: 7 at width 3 gives "007". The number may not have more digits than
// the width, because the unsigned subtraction would wrap to a huge length.
std::string pad(int number, int width)
{
    std::string text = std::to_string(number);
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

// A content root with a bank of `count` one-step questions, every declared file on disk and a reviewed
// clause contract; tests change the bank or the tree and validate again.
class BankRoot {
public:
    // The default of 19 is the smaller of the two accepted counts, so removing one question is
    // enough to break the rule.
    explicit BankRoot(int count = 19)
    {
        std::string questions;
        std::string variants;
        for (int q = 1; q <= count; ++q) {
            // Building the JSON of a question also writes its deck files, so the tree is complete
            // once the loop ends.
            questions += (q > 1 ? "," : "") + question(q);
            // Must stay the same text as the prompt written by question(), since the contract
            // finds a question by the digest of its prompt.
            const std::string prompt = "Prompt " + std::to_string(q);
            variants += std::string(q > 1 ? "," : "") + R"({"question_id":"WPSPRESENT-Q)" + pad(q, 3) +
                        R"(","prompt_sha256":")" + zedo::base::sha256_hex(prompt) +
                        R"(","clauses":[{"id":"C001","step_ordinal":1,"text":"Make one slide"}]})";
        }
        bank = parse(R"({"schema_version":1,"subject_code":"wps_presentation","questions":[)" + questions + "]}");
        const std::string contract =
            R"({"schema_version":1,"subject_code":"wps_presentation","variants":[)" + variants + "]}";
        write("assets/wps_presentation/runtime_contracts/scored_clauses.json", contract);
        write("assets/wps_presentation/runtime_contracts/.gitattributes", "* -text\n");
        // Kept in a member so that the digest text lives as long as the pin made from it.
        m_digest = zedo::base::sha256_hex(contract);
        pin = {contract.size(), m_digest};
    }

    // Returns an empty string for a valid bank. The edit is made on a copy, so many cases can
    // share one root and each starts from the valid bank. Without a root the validator gets no
    // folder to compare the declared files with.
    std::string error(const std::function<void(Value&)>& change = {}, bool with_root = true)
    {
        Value copy = bank;
        if (change) {
            change(copy);
        }
        try {
            validate_wps_presentation_bank(copy, {with_root ? std::optional<fs::path>(dir.path()) : std::nullopt, pin});
            return "";
        } catch (const zedo::base::Error& failure) {
            return failure.what();
        }
    }

    // Creates missing parent folders and replaces an existing file. Binary mode keeps the bytes as
    // given, which the declared sizes and digests rely on.
    void write(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = dir / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    TempDir dir;
    Value bank;
    ClauseContractPin pin{0, ""};

private:
    // Writes the file and describes it from the same bytes, so the declared size and digest match
    // the disk. The folder name is part of the content, which gives files of the same name
    // different digests.
    std::string entry(const std::string& folder, const std::string& name)
    {
        const std::string bytes = "deck of " + folder;
        write(folder + "/" + name, bytes);
        return R"({"path":")" + name + R"(","sha256":")" + zedo::base::sha256_hex(bytes) + R"(","size":)" +
               std::to_string(bytes.size()) + "}";
    }

    // The 150 units appear in the question, its knowledge point, its step, its rule and the
    // reference totals, and have to be changed together. Internal ids are 100 + q, so the first
    // question has 101.
    std::string question(int q)
    {
        const std::string n = pad(q, 3);
        const std::string base = "assets/wps_presentation/Q" + n;
        return R"({"id":"WPSPRESENT-Q)" + n + R"(","ordinal":)" + std::to_string(q) +
               R"(,"source_internal_id":)" + std::to_string(100 + q) +
               R"(,"source_session":"2024-09","prompt":"Prompt )" + std::to_string(q) +
               R"(","score_units":150,"knowledge_points":[{"label":"Slides","score_units":150}],)"
               R"("candidate_presentation":"deck.pptx","materials_dir":")" + base + R"(/materials","material_files":[)" +
               entry(base + "/materials", "deck.pptx") + R"(],"full_answer_dir":")" + base +
               R"(/full_answer","full_answer_files":[)" + entry(base + "/full_answer", "deck.pptx") +
               R"(],"practice_steps":[{"id":"Q)" + n + R"(-S01","ordinal":1,"label":"Slides","score_units":150,)"
               R"("step_materials_dir":")" + base + R"(/step_materials/S01","material_files":[)" +
               entry(base + "/step_materials/S01", "deck.pptx") + R"(],"step_answers_dir":")" + base +
               R"(/step_answers/S01","answer_files":[)" + entry(base + "/step_answers/S01", "deck.pptx") +
               R"(]}],"reference_totals":{"materials":[0],"answers":[150],"full_answer":150},)"
               R"("scoring_rules":[{"rule_id":"Q)" + n + R"(-R001","step_id":"Q)" + n +
               R"(-S01","clause_id":"C001","knowledge_point":"Slides","requirement":"Make one slide","type":"slide_count","expected":1,"score_units":150}]})";
    }

    std::string m_digest;
};

// The key must exist, because the result of find is dereferenced without a test. The returned
// reference lets a case edit the bank in place.
Value& at(Value& value, const char* key) { return *value.as_map().find(key); }
// The index starts at zero, so 0 is Q001.
Value& question(Value& bank, int index) { return at(bank, "questions").items()[static_cast<std::size_t>(index)]; }
Value& rule(Value& bank) { return at(question(bank, 0), "scoring_rules").items()[0]; }

} // namespace

TEST(PresentationBank, ValidBankLoadsWithItsFiles)
{
    BankRoot root;
    EXPECT_EQ(root.error(), "");
    // The bank file sits beside the assets folder, and loading still succeeds, so it does not
    // count as an undeclared asset.
    std::ofstream(root.dir / "wps_presentation_bank.json") << zedo::base::json::dumps_canonical(root.bank);
    EXPECT_EQ(load_wps_presentation_bank(root.dir.path(), root.pin).items().size(), 19u);
    // The shipped pin names no reviewed contract yet, so a real load fails closed.
    EXPECT_THROW(load_wps_presentation_bank(root.dir.path()), zedo::base::ValueError);
}

TEST(PresentationBank, StructureFaults)
{
    BankRoot root;
    // Each row breaks one rule of a valid bank, and the exact message shows which check caught it.
    // For the units, 12.25 is not a multiple of one half and fails on precision, while 12.5 passes
    // that check and fails because the step expects 150. A boolean ordinal is refused rather than
    // read as 1, and 101 repeats the internal id of the first question.
    const struct {
        std::function<void(Value&)> change;
        std::string message;
    } cases[] = {
        {[](Value& b) { at(b, "questions").items().pop_back(); }, "WPS presentation bank must contain 19 or 20 questions"},
        {[](Value& b) { question(b, 0).as_map().set("ordinal", true); }, "question ordinal must be an integer"},
        {[](Value& b) { question(b, 1).as_map().set("source_internal_id", 101); }, "WPS presentation source internal ids must be unique"},
        {[](Value& b) { rule(b).as_map().set("score_units", 12.25); }, "scoring rule units must preserve exact half-unit precision"},
        {[](Value& b) { rule(b).as_map().set("score_units", std::numeric_limits<double>::infinity()); }, "scoring rule units must be finite"},
        {[](Value& b) { rule(b).as_map().set("score_units", 12.5); }, "question WPSPRESENT-Q001 rule units do not match Q001-S01"},
        {[](Value& b) { rule(b).as_map().set("requirement", "Make one slide!"); },
         "question WPSPRESENT-Q001 scoring rule requirement drifted from prompt"},
        {[](Value& b) { rule(b).as_map().set("clause_id", "C002"); },
         "question WPSPRESENT-Q001 scoring-rule clause coverage is incomplete"},
        {[](Value& b) { rule(b).as_map().set("weight", 1); }, "question WPSPRESENT-Q001 scoring rule schema is invalid"},
        {[](Value& b) { rule(b).as_map().set("expected", -1); },
         "question WPSPRESENT-Q001 invalid scoring rule Q001-R001: slide_count expected is below its minimum"},
        {[](Value& b) { rule(b).as_map().set("type", "candidate_artifact"); }, "candidate artifact rule is outside Q002-S06"},
        {[](Value& b) { question(b, 0).as_map().set("prompt", "Prompt 1 "); },
         "Presentation runtime clause contract has no reviewed prompt identity for WPSPRESENT-Q001"},
        {[](Value& b) { question(b, 0).as_map().set("capture_notes", "x"); }, "formal bank cannot contain developer evidence fields"},
        {[](Value& b) { question(b, 0).as_map().set("source_session", "Evidence\\x.png"); },
         "formal bank cannot contain developer runtime references"},
        {[](Value& b) { question(b, 0).as_map().set("candidate_presentation", "deck.ppt"); },
         "question WPSPRESENT-Q001 candidate presentation must be an exact .pptx filename"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(root.error(item.change), item.message);
    }
}

TEST(PresentationBank, DeclaredFilesAndTheAssetClosure)
{
    BankRoot root;
    auto materials = [](Value& b) -> Value& { return at(question(b, 0), "material_files"); };
    // The added entry differs from deck.pptx in one capital letter. On a file system that ignores
    // case both names would mean one file, so the pair is refused.
    EXPECT_EQ(root.error([&](Value& b) {
        Value second = materials(b).items()[0];
        second.as_map().set("path", "Deck.pptx");
        materials(b).append(second);
    }),
              "question WPSPRESENT-Q001 has case-alias resource paths");
    // The deck really holds 46 bytes: 8 for "deck of " and 38 for the folder path.
    EXPECT_EQ(root.error([&](Value& b) { materials(b).items()[0].as_map().set("size", 3); }),
              "resource size mismatch: assets/wps_presentation/Q001/materials/deck.pptx");
    EXPECT_EQ(root.error([&](Value& b) { materials(b).items()[0].as_map().set("path", "../deck.pptx"); }),
              "relative resource path cannot escape the application root");
    // Without an asset root only the structure counts; the clause contract comes from the content root.
    setenv("KARVO_ZEDO_CONTENT_ROOT", root.dir.path().c_str(), 1);
    // The same wrong size as above now passes, since no file is opened to compare it.
    EXPECT_EQ(root.error([&](Value& b) { materials(b).items()[0].as_map().set("size", 3); }, false), "");
    // The variable belongs to the whole process, so it is removed before it can affect later
    // tests.
    unsetenv("KARVO_ZEDO_CONTENT_ROOT");

    // The bank is unchanged here; a single undeclared file in the tree is enough to fail.
    root.write("assets/wps_presentation/Q001/materials/desktop.ini", "x");
    EXPECT_EQ(root.error(), "asset closure does not match the declared resource manifest");
    fs::remove(root.dir / "assets/wps_presentation/Q001/materials/desktop.ini");
    // An empty folder counts as well, so the comparison covers directories and not just files.
    fs::create_directories(root.dir / "assets/wps_presentation/Q003/empty");
    EXPECT_EQ(root.error(), "asset closure does not match the declared resource manifest");
    fs::remove(root.dir / "assets/wps_presentation/Q003/empty");
    // With both extras gone the bank is valid again, which shows that the tree is read afresh on
    // each call.
    EXPECT_EQ(root.error(), "");
}
