/*
 * Pins down how the MS65 catalogue is checked and normalised: it must bring its own public
 * foundation bank, and foreign content is refused with an exact message instead of being filtered
 * out. Accepted input comes back as a new value with the subject code, tags, chapters and
 * knowledge points filled in. Catalogues are written as JSON text and parsed first.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/ms65/catalog.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using zedo::subjects::normalize_ms65_catalog;

namespace {

// Turns the result into text: the message of a ValueError, or "accepted" when normalisation
// returns. Other exception types are not caught here and fail the test.
std::string refusal(const std::string& raw) {
    try {
        normalize_ms65_catalog(parse(raw));
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "accepted";
}

} // namespace

TEST(Ms65Catalog, RefusesMixedOrMissingBanks) {
    // Presence alone is enough to refuse an operation collection, even an empty one. The chapter
    // is compared without trimming, so a trailing space makes a record non-public, as does an
    // absent chapter or a record that is not an object.
    const std::pair<const char*, const char*> cases[] = {
        {R"({})", "MS65 requires its own public foundation bank"},
        {R"({"public_foundation_question_bank": {"choice_questions": {}}})",
         "MS65 requires its own public foundation bank"},
        {R"({"public_foundation_question_bank": {"choice_questions": [], "basic_operation_questions": []}})",
         "MS65 cannot contain Python operation collections"},
        {R"({"public_foundation_question_bank": {"choice_questions": [{"title": "t", "chapter": "公共基础 "}]}})",
         "MS65 cannot contain non-public choice records"},
        {R"({"public_foundation_question_bank": {"choice_questions": [{"title": "t"}]}})",
         "MS65 cannot contain non-public choice records"},
        {R"({"public_foundation_question_bank": {"choice_questions": ["t"]}})",
         "MS65 cannot contain non-public choice records"},
        {R"({"public_foundation_question_bank": {"choice_questions": [{"title": "t", "chapter": "公共基础"}]}})",
         "accepted"},
    };
    for (const auto& [raw, message] : cases) {
        EXPECT_EQ(refusal(raw), message) << raw;
    }
}

TEST(Ms65Catalog, NormalisesTheBankWithItsOwnSubjectAndDefaults) {
    const Value raw = parse(R"({"levels": ["二级"], "public_foundation_question_bank": {"extra": 1,
        "choice_questions": [{"title": "t", "chapter": "公共基础", "knowledge_point": "数据结构"},
                             {"chapter": "公共基础"},
                             {"title": "u", "chapter": "公共基础"}]}})");
    const Value result = normalize_ms65_catalog(raw);
    EXPECT_EQ(dumps_canonical(*result.get("levels")), R"(["二级"])");
    const Value& bank = *result.get("public_foundation_question_bank");
    // Unknown keys of the bank are not carried over.
    EXPECT_EQ(bank.get("extra"), nullptr);
    EXPECT_EQ(bank.get("subject_code")->as_text(), "65");
    // Without chapters in the input they are built from the records. The title "u" has no
    // knowledge point, and the chapter lists only the one that was given, while the bank-wide list
    // below also contains "其他".
    EXPECT_EQ(dumps_canonical(*bank.get("chapters")), R"([{"knowledge_points":["数据结构"],"name":"公共基础"}])");
    EXPECT_EQ(dumps_canonical(*bank.get("knowledge_points")), R"(["其他","数据结构"])");
    const auto& records = bank.get("choice_questions")->items();
    // The record without a title is dropped, so records[1] is the third input record. It had no id
    // and receives one as text.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].get("internal_id")->as_text(), "7706");
    EXPECT_EQ(records[0].get("tags")->get("subject")->as_text(), "二级MS Office高级应用与设计");
    // The input must stay untouched; the derived list belongs to the result only.
    EXPECT_EQ(raw.get("public_foundation_question_bank")->get("knowledge_points"), nullptr);
}

// Given chapters keep their spaces, duplicates and even a plain text entry. The bank-wide
// knowledge points are cleaned: " b ", "" and "b" shrink to one "b", and "其他" is added. The
// chapter's "a" is not merged into that list.
TEST(Ms65Catalog, RawChaptersAreTakenOverAsTheyStand) {
    const Value result = normalize_ms65_catalog(parse(R"({"public_foundation_question_bank": {
        "chapters": [{"name": " 公共基础 ", "knowledge_points": ["a", "a"]}, "其它"],
        "knowledge_points": [" b ", "", "b"], "choice_questions": []}})"));
    const Value& bank = *result.get("public_foundation_question_bank");
    EXPECT_EQ(dumps_canonical(*bank.get("chapters")), R"([{"knowledge_points":["a","a"],"name":" 公共基础 "},"其它"])");
    EXPECT_EQ(dumps_canonical(*bank.get("knowledge_points")), R"(["b","其他"])");
}
