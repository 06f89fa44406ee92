/*
 * Checks the validator of the basic-operation bank by damaging one valid ten-question bank in a
 * single way and comparing the exact error text. The order of the checks is part of the contract,
 * so one case breaks two rules at once. The last test runs the same validation through the file
 * loader.
 */
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "base/errors.h"
#include "base/json.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools {
namespace {

using base::Value;
using namespace testing;

// Returns a reference into the bank, so edits made through it change the bank that is validated
// afterwards.
Value& record(Value& bank, std::size_t index)
{
    return bank_record(bank, "basic_operation_questions", index);
}

// Gives the validator's error text, or an empty string when the bank is accepted.
std::string failure(const Value& bank)
{
    return message_of([&bank] { validate_wps_basic_operation_bank(bank); });
}

TEST(WpsBasicOperationBank, AcceptsTenRecordsAndReturnsThemInOrder)
{
    const Value result = validate_wps_basic_operation_bank(basic_bank());
    ASSERT_EQ(result.items().size(), 10u);
    EXPECT_EQ(result.items()[9].get("internal_id")->as_int64(), 110);
}

TEST(WpsBasicOperationBank, ChecksInTheDocumentedOrder)
{
    // A missing question list is reported with the same message as a wrong count.
    Value missing = parse(R"({"other": 1})");
    EXPECT_EQ(failure(missing), "WPS basic-operation bank must contain 10 questions");

    // Repeated ids and shuffled ordinals: the ids are checked first.
    Value both = basic_bank();
    record(both, 1).as_map().set("internal_id", Value(101));
    record(both, 2).as_map().set("ordinal", Value(7));
    EXPECT_EQ(failure(both), "WPS basic-operation internal ids must be unique");

    Value ordinals = basic_bank();
    // Ordinal 7 now occurs twice and 3 is absent, while the ids stay unique.
    record(ordinals, 2).as_map().set("ordinal", Value(7));
    EXPECT_EQ(failure(ordinals), "WPS basic-operation ordinals must be 1 through 10");

    Value tasks = basic_bank();
    // The message counts from 1, so the record at index 3 is question 4.
    record(tasks, 3).as_map().set("tasks", parse(R"(["a"])"));
    EXPECT_EQ(failure(tasks), "question 4 must contain five tasks");
}

TEST(WpsBasicOperationBank, OnlyCountAndSumOfRulePointsAreChecked)
{
    Value uneven = basic_bank();
    // Points are cut to whole numbers before adding, and numeric text is accepted: 4 + 2 + 2 + 1 +
    // 1 = 10. Without the cut, 1.9 would give 10.9.
    record(uneven, 0).as_map().set("scoring_rules",
        parse(R"([{"points": 4}, {"points": 2}, {"points": "2"}, {"points": 1.9}, {"points": 1}])"));
    EXPECT_EQ(failure(uneven), "");

    Value nine = basic_bank();
    // Five rules, but their sum is 9.
    record(nine, 5).as_map().set("scoring_rules",
        parse(R"([{"points": 2}, {"points": 2}, {"points": 2}, {"points": 2}, {"points": 1}])"));
    EXPECT_EQ(failure(nine), "question 6 must contain five two-point rules");

    Value four = basic_bank();
    // The sum is 10, but there are only four rules, so both halves of the check are needed.
    record(four, 0).as_map().set("scoring_rules", parse(R"([{"points": 4}, {"points": 2}, {"points": 2}, {"points": 2}])"));
    EXPECT_EQ(failure(four), "question 1 must contain five two-point rules");
}

TEST(WpsBasicOperationBank, LoadsFromFileAndPassesFileErrorsThrough)
{
    zedo::testing::TempDir dir;
    write_text(dir / "bank.json", base::json::dumps_indented(basic_bank(), false));
    EXPECT_EQ(load_wps_basic_operation_bank(dir / "bank.json").items().size(), 10u);
    // A missing file and malformed JSON stay distinguishable by their exception type.
    EXPECT_THROW(load_wps_basic_operation_bank(dir / "missing.json"), base::FileSystemError);
    write_text(dir / "broken.json", "{not json");
    EXPECT_THROW(load_wps_basic_operation_bank(dir / "broken.json"), base::ValueError);
}

} // namespace
} // namespace zedo::internet_tools
