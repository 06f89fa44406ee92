/*
 * Checks the validator and loader of the subject 67 question bank by starting from a generated
 * valid bank, changing it in place and comparing the outcome. The validator reports a fault by
 * throwing a ValueError, which a helper turns into text so that accepted and refused banks can be
 * compared alike. The loader tests write banks to a temporary directory and show that the
 * component name, the file and the whole bank are all checked, whichever component is asked for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "support/bank_generators.h"
#include "support/temp_dir.h"

using zedo::base::Map;
using zedo::base::Value;
using namespace zedo::subjects;

namespace {

// Gives the validator's message, or "valid" when nothing is thrown. Only ValueError is caught, so
// an exception of an unrelated type still fails the test instead of passing for a refusal.
std::string refusal(const Value& bank) {
    try {
        validate_wps_office_level2_bank(bank);
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "valid";
}

// Returns a reference into the bank itself, so a change made through it alters what is validated
// next. The index counts from 0 while ordinals and ids count from 1: index 1 in word is
// WPSWORD-Q002.
Value& question(Value& bank, const char* component, std::size_t index) {
    return bank.as_map()["components"].as_map()[component].items()[index];
}

} // namespace

TEST(WpsOfficeLevel2Bank, GeneratedBankIsValid) {
    EXPECT_EQ(refusal(zedo::testing::make_wps_office_level2_bank()), "valid");
}

TEST(WpsOfficeLevel2Bank, EachSingleMutationFailsWithItsMessage) {
    using Mutation = std::function<void(Value&)>;
    // Builds a mutation to run later, so it captures by copy; references to these parameters would
    // dangle once the lambda returned.
    const auto set = [](const char* component, std::size_t index, const char* key, Value value) {
        return [=](Value& bank) { question(bank, component, index).as_map().set(Value(key), value); };
    };
    // Messages are compared whole, so these cases also fix which check speaks first. A lone image
    // segment does not spell out the prompt, yet its path is what gets reported, so segments are
    // checked one by one before their joined text. Booleans are tried where integers belong
    // because true must not pass for 1. The image under Q002 is refused for the first question, as
    // a path must lie in its own question's directory.
    const std::pair<Mutation, const char*> cases[] = {
        {[](Value& b) { b.as_map().set(Value("extra"), Value(1)); }, "subject 67 bank schema is invalid"},
        {[](Value& b) { b.as_map().set(Value("subject_code"), Value(67)); }, "subject 67 bank identity is invalid"},
        {[](Value& b) { b.as_map().set(Value("schema_version"), Value(true)); }, "subject 67 bank identity is invalid"},
        {[](Value& b) { b.as_map()["components"].as_map().erase(Value("word")); }, "subject 67 component set is invalid"},
        {[](Value& b) { b.as_map()["components"].as_map()["word"].items().pop_back(); },
         "subject 67 word bank must contain 15 questions"},
        {set("word", 0, "ordinal", Value(2)), "subject 67 word ordinals must be 1 through 15"},
        {set("word", 1, "id", Value("WPSWORD-Q1")), "subject 67 word question id must be WPSWORD-Q002"},
        {set("spreadsheet", 0, "source_internal_id", Value(0)), "subject 67 source_internal_id must be a positive integer"},
        {set("spreadsheet", 0, "source_internal_id", Value(true)), "subject 67 source_internal_id must be a positive integer"},
        {set("spreadsheet", 3, "source_internal_id", Value(1001)), "subject 67 spreadsheet internal ids must be unique"},
        {set("spreadsheet", 0, "prompt", Value("  ")), "subject 67 prompt is required"},
        {set("spreadsheet", 0, "prompt", Value("其他文字")), "subject 67 prompt segments do not preserve prompt text"},
        {set("spreadsheet", 0, "prompt_segments", Value::list()), "subject 67 prompt_segments are required"},
        {set("spreadsheet", 0, "prompt_segments", Value::list({Value("x")})), "subject 67 prompt segment must be an object"},
        {set("spreadsheet", 0, "prompt_segments", Value::list({Value(Map{{Value("type"), Value("text")}, {Value("text"), Value(1)}})})),
         "subject 67 text segment is invalid"},
        {set("spreadsheet", 0, "prompt_segments", Value::list({Value(Map{{Value("type"), Value("video")}})})),
         "subject 67 prompt segment type is invalid"},
        {set("spreadsheet", 0, "prompt_segments",
             Value::list({Value(Map{{Value("type"), Value("image")}, {Value("path"), Value("assets/wps_office_level2/spreadsheet/Q002/prompt_images/a.png")}})})),
         "subject 67 image segment path is invalid"},
        {set("spreadsheet", 0, "prompt_segments",
             Value::list({Value(Map{{Value("type"), Value("image")}, {Value("path"), Value("assets/wps_office_level2/spreadsheet/Q001/prompt_images/a.png")},
                                    {Value("sha256"), Value("abc")}})})),
         "subject 67 image segment hash is invalid"},
        {set("presentation", 0, "score_units", Value(300)), "subject 67 presentation score is invalid"},
        {set("spreadsheet", 0, "candidate_workbook", Value("WPS.xlsx")), "subject 67 spreadsheet candidate filename is invalid"},
        {set("word", 0, "materials_dir", Value("assets/wps_office_level2/word/Q002/materials")),
         "subject 67 word resource directory is invalid"},
        {set("word", 0, "exam_sessions", Value(77)), "subject 67 word exam_sessions must be a list"},
    };
    for (const auto& [mutate, message] : cases) {
        // A fresh bank for each case keeps one mutation from hiding or causing the next one's
        // message.
        Value bank = zedo::testing::make_wps_office_level2_bank();
        mutate(bank);
        EXPECT_EQ(refusal(bank), message);
    }
}

TEST(WpsOfficeLevel2Bank, PromptMayDifferFromItsSegmentsOnlyInOuterBlanks) {
    Value bank = zedo::testing::make_wps_office_level2_bank();
    Value& q = question(bank, "word", 0);
    // The added blanks and newline are in the prompt alone; the segments stay as generated, so the
    // comparison has to ignore blanks at the ends. Different wording is refused in the mutation
    // cases above.
    q.as_map().set(Value("prompt"), Value("  " + q.get("prompt")->as_text() + "\n"));
    EXPECT_EQ(refusal(bank), "valid");
}

TEST(WpsOfficeLevel2Bank, LoadingOneComponentValidatesTheWholeBank) {
    zedo::testing::TempDir root;
    Value bank = zedo::testing::make_wps_office_level2_bank();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(root / "good.json") << zedo::base::json::dumps_canonical(bank);
    EXPECT_EQ(load_wps_office_level2_bank("presentation", root / "good.json").items().size(), 15u);
    // The fault is put in word while presentation is loaded, so a loader that checked only the
    // requested component would wrongly succeed.
    question(bank, "word", 0).as_map().set(Value("ordinal"), Value(5));
    std::ofstream(root / "bad.json") << zedo::base::json::dumps_canonical(bank);
    EXPECT_THROW(load_wps_office_level2_bank("presentation", root / "bad.json"), zedo::base::ValueError);
    try {
        // The file does not exist either, so getting the component message proves the name is
        // checked before the file is read. With a known name, the same path gives a
        // FileSystemError.
        load_wps_office_level2_bank("chart", root / "absent.json");
        ADD_FAILURE();
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "unknown subject 67 component: chart");
    }
    EXPECT_THROW(load_wps_office_level2_bank("word", root / "absent.json"), zedo::base::FileSystemError);
}
