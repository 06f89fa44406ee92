/*
 * Pins down the messages of the question bank validator, the order in which its checks run, and
 * the independence of loaded banks. Tests damage a synthetic bank that is otherwise valid and
 * compare the text of the failure; an empty text means the bank was accepted. The loader test goes
 * through a real JSON file in a temporary directory.
 */
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "base/errors.h"
#include "base/json.h"
#include "internet_tools/wps_web_question_bank.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools {
namespace {

using base::Value;
using namespace testing;

Value& record(Value& bank, std::size_t index)
{
    return bank_record(bank, "web_questions", index);
}

std::string failure(const Value& bank)
{
    return message_of([&bank] { validate_wps_web_question_bank(bank); });
}

TEST(WpsWebQuestionBank, ChecksInTheDocumentedOrder)
{
    EXPECT_EQ(failure(parse("{}")), "WPS web bank must contain 10 questions");

    // Repeated ids and shuffled ordinals: here the ordinals are checked first.
    Value both = web_bank();
    // The id 201 now occurs twice and ordinal 3 has become 9. Putting the ordinal back leaves only
    // the repeated id, so the second message shows up.
    record(both, 1).as_map().set("internal_id", Value(201));
    record(both, 2).as_map().set("ordinal", Value(9));
    EXPECT_EQ(failure(both), "WPS web ordinals must be 1 through 10");
    record(both, 2).as_map().set("ordinal", Value(3));
    EXPECT_EQ(failure(both), "WPS web internal ids must be unique");

    struct Case {
        const char* key;
        const char* value; // null: remove the key
        const char* message;
    };
    // Each row changes index 3, which the messages call question 4. A total of 9.9998 is refused
    // while 9.99995 passes, so the allowed gap lies between 0.00005 and 0.0002. Points given as
    // text count too: 2.5 + "2.5" + 5 makes 10.
    const Case cases[] = {
        {"tasks", R"(["one"])", "question 4 must contain two tasks"},
        {"website", R"({"home_url": "localhost/", "pages": {}})", "question 4 must contain website pages"},
        {"website", R"({"pages": {"localhost/": {}}})", "question 4 must contain website pages"},
        {"initial_messages", nullptr, "question 4 is missing simulation data"},
        {"source_text", nullptr, "question 4 is missing simulation data"},
        {"scoring_rules", "[]", "question 4 scoring rules must total 10 points"},
        {"scoring_rules", R"([{"points": 9.9998}])", "question 4 scoring rules must total 10 points"},
        {"scoring_rules", R"([{"points": 9.99995}])", ""},
        {"scoring_rules", R"([{"points": 2.5}, {"points": "2.5"}, {"points": 5}])", ""},
        {"initial_messages", "[]", ""},
    };
    for (const Case& c : cases) {
        // A fresh bank per row keeps one row's damage out of the next.
        Value bank = web_bank();
        if (c.value == nullptr) {
            record(bank, 3).as_map().erase(Value(c.key));
        } else {
            record(bank, 3).as_map().set(c.key, parse(c.value));
        }
        EXPECT_EQ(failure(bank), c.message) << c.key;
    }
}

TEST(WpsWebQuestionBank, LoadsCopiesThatCallersMayChange)
{
    zedo::testing::TempDir dir;
    write_text(dir / "web.json", base::json::dumps_indented(web_bank(), false));
    Value first = load_wps_web_question_bank(dir / "web.json");
    // If both loads shared one value, this change would show up in the second bank.
    first.items()[0].as_map().set("source_text", Value("changed"));
    const Value second = load_wps_web_question_bank(dir / "web.json");
    EXPECT_EQ(second.items()[0].get("source_text")->as_text(), "合成题目");
    EXPECT_THROW(load_wps_web_question_bank(dir / "none.json"), base::FileSystemError);
}

} // namespace
} // namespace zedo::internet_tools
