// The learning-record contract: the error code of every refusal, the limits at their edges and the
// normalised and canonical forms.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/errors.h"
#include "base/hash.h"
#include "services/learning/learning_records.h"

namespace zedo::services {
namespace {

using base::Value;

// Stands in for the clock in each call to validate_event, so limits that depend on the current
// time can be tested exactly. The baseline event occurs at kNow - 10 = 1699999990.
constexpr double kNow = 1700000000.0;
constexpr const char* kEventId = "123e4567-e89b-42d3-a456-426614174000";

// The valid baseline that the cases below change. It leaves out the optional keys (status, schema
// version, counts, scores, questions), so a test sees the default for any key it does not add.
Value event()
{
    return Value(base::Map{{"event_id", kEventId},
                           {"session_id", "session-1"},
                           {"device_id", "device.1"},
                           {"account", "13812345678"},
                           {"subject_code", "14"},
                           {"kind", "full_bank"},
                           {"event_type", "answer"},
                           {"occurred_at", kNow - 10},
                           {"started_at", kNow - 100}});
}

// Each call starts from a fresh event(), so cases cannot affect each other. A listed key replaces
// the baseline value or is added to it. Passing Value() leaves the key in place holding null,
// which is how the "missing id" case is built.
Value with(std::initializer_list<base::MapEntry> changes)
{
    Value value = event();
    for (const base::MapEntry& change : changes)
        value.as_map().set(change.key, change.value);
    return value;
}

// Nothing is filled in here, so any other field found in a normalised row was added by
// validate_event.
Value question(std::initializer_list<base::MapEntry> fields)
{
    return Value(base::Map(fields));
}

// Turns a refusal into a string that can be compared. The whole message must equal the code, with
// no extra detail. Only ValueError is caught, so any other exception escapes and fails the test.
std::string code_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return "passed";
}

std::string validate_code(const Value& value)
{
    return code_of([&] { validate_event(value, kNow); });
}

// The name is printed when a case fails, since many cases share the same code.
struct Case {
    const char* name;
    Value input;
    const char* code;
};

TEST(LearningRecordContract, ErrorCodes)
{
    // Several rows show which check answers first. The braced id has 38 characters and fails the
    // length limit as invalid_text, while the 32-character unhyphenated id gets as far as the
    // format check. Likewise a 12-digit account is invalid_text, but an 11-digit one starting 12
    // is invalid_account. For times, passing the upper limit is invalid_number and a start before
    // 2000 is invalid_timestamp. The NaN row shows that even an unlisted key is checked.
    const std::vector<Case> cases = {
        {"not a map", Value::list(), "event_too_large"},
        {"upper-case id", with({{"event_id", "123E4567-E89B-42D3-A456-426614174000"}}), "invalid_event_id"},
        {"unhyphenated id", with({{"event_id", "123e4567e89b42d3a456426614174000"}}), "invalid_event_id"},
        {"braced id is too long a text", with({{"event_id", "{123e4567-e89b-42d3-a456-426614174000}"}}),
         "invalid_text"},
        {"missing id", with({{"event_id", Value()}}), "invalid_text"},
        {"schema 2", with({{"schema_version", 2}}), "invalid_schema"},
        {"empty session", with({{"session_id", ""}}), "invalid_identity"},
        {"device with a slash", with({{"device_id", "a/b"}}), "invalid_identity"},
        {"account starting 12", with({{"account", "12812345678"}}), "invalid_account"},
        {"account too long", with({{"account", "138123456789"}}), "invalid_text"},
        {"one-digit subject", with({{"subject_code", "1"}}), "invalid_subject"},
        {"letter subject", with({{"subject_code", "1a"}}), "invalid_subject"},
        {"kind", with({{"kind", "exam"}}), "invalid_kind"},
        {"event type", with({{"event_type", "click"}}), "invalid_event_type"},
        {"status", with({{"status", "done"}}), "invalid_status"},
        {"occurred slightly after now + 300", with({{"occurred_at", kNow + 300.001}}), "invalid_number"},
        {"started before 2000", with({{"started_at", 946684799.0}}), "invalid_timestamp"},
        {"started after occurred + 300", with({{"started_at", kNow - 10 + 300.5}}), "invalid_number"},
        {"boolean time", with({{"occurred_at", true}}), "invalid_number"},
        {"boolean count", with({{"question_count", true}}), "invalid_number"},
        {"text duration", with({{"duration_seconds", "5"}}), "invalid_number"},
        {"duration over seven days", with({{"duration_seconds", 604801}}), "invalid_number"},
        {"negative score", with({{"total_score", -1}, {"max_score", 5}}), "invalid_number"},
        {"score without maximum", with({{"total_score", 5}}), "invalid_score"},
        {"score above maximum", with({{"total_score", 6}, {"max_score", 5}}), "invalid_score"},
        {"questions not a list", with({{"questions", "q"}}), "invalid_questions"},
        {"question not a map", with({{"question", "q"}}), "invalid_question"},
        {"empty question id", with({{"question", question({{"id", ""}})}}), "invalid_question_id"},
        {"question id too long", with({{"question", question({{"id", std::string(161, 'q')}})}}), "invalid_text"},
        {"correct as text", with({{"question", question({{"id", "q"}, {"correct", "yes"}})}}), "invalid_correct"},
        {"answered as number", with({{"question", question({{"id", "q"}, {"answered", 1}})}}), "invalid_answered"},
        {"row score without maximum", with({{"question", question({{"id", "q"}, {"score", 1}})}}), "invalid_score"},
        {"row title of 301", with({{"question", question({{"id", "q"}, {"title", std::string(301, 't')}})}}),
         "invalid_text"},
        {"NaN anywhere", with({{"extra", std::numeric_limits<double>::quiet_NaN()}}), "invalid_number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validate_code(c.input), c.code) << c.name;
    }
}

TEST(LearningRecordContract, EdgesThatPass)
{
    // Exactly 300 seconds ahead is accepted; the 300.001 case above is refused. The limit itself
    // is therefore inside the range.
    EXPECT_EQ(validate_code(with({{"occurred_at", kNow + 300}, {"started_at", kNow}})), "passed");
    EXPECT_EQ(validate_code(with({{"total_score", 5}, {"max_score", 5}})), "passed");
    EXPECT_EQ(validate_code(with({{"schema_version", 1}})), "passed");
    // Code points, not bytes: 300 Chinese characters are a valid title.
    std::string title;
    // Each of these characters takes three bytes in UTF-8, so the title is 900 bytes long but 300
    // code points. A limit counted in bytes would refuse it.
    for (int i = 0; i < 300; ++i)
        title += "题";
    EXPECT_EQ(validate_code(with({{"question", question({{"id", "q"}, {"title", title}})}})), "passed");
}

TEST(LearningRecordContract, SizeLimitIsMeasuredOnTheInputAsGiven)
{
    // The key is present with an empty value before measuring, so its name and quotes are already
    // counted. Each 'x' then adds exactly one byte, and size + (MAX_EVENT_BYTES - size) lands on
    // the limit.
    Value padded = with({{"padding", ""}});
    const std::size_t size = canonical(padded).size();
    padded.as_map().set("padding", std::string(MAX_EVENT_BYTES - size, 'x'));
    // The rest of the test means nothing unless the padding hits the limit exactly, so this stops
    // the test instead of continuing.
    ASSERT_EQ(canonical(padded).size(), MAX_EVENT_BYTES);
    const Value normalised = validate_event(padded, kNow);
    EXPECT_EQ(normalised.get("padding"), nullptr) << "unlisted keys are dropped";
    // One byte over the limit is refused, although the padding would have been dropped from the
    // normalised record.
    padded.as_map().set("padding", std::string(MAX_EVENT_BYTES - size + 1, 'x'));
    EXPECT_EQ(validate_code(padded), "event_too_large");
}

TEST(LearningRecordContract, QuestionListLimitAndTheExtraSingleQuestion)
{
    // A full list of 1000 rows is allowed, and the separate single question is added to it
    // afterwards, which gives 1001 rows in the record.
    Value::Items rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(question({{"id", std::to_string(i)}}));
    const Value record =
        validate_event(with({{"questions", Value::list(rows)}, {"question", question({{"id", "x"}})}}), kNow);
    EXPECT_EQ(record.get("questions")->items().size(), 1001u);
    // The new id differs from "0" to "999", so the refusal can only come from the row count and
    // not from a duplicate.
    rows.push_back(question({{"id", "1000"}}));
    EXPECT_EQ(validate_code(with({{"questions", Value::list(rows)}})), "invalid_questions");
    // Ids must be unique across the list and the single question together, not just within the
    // list.
    EXPECT_EQ(validate_code(
                  with({{"questions", Value::list({question({{"id", "a"}})})}, {"question", question({{"id", "a"}})}})),
              "duplicate_question");
}

TEST(LearningRecordContract, NormalisedForm)
{
    // The inputs are chosen so that each conversion shows: 12.9 and 2.7 would become 13 and 3 if
    // rounded, and the whole-number occurred_at must come out as a float.
    const Value record =
        validate_event(with({{"duration_seconds", 12.9},
                             {"question_count", 3},
                             {"occurred_at", 1699999990},
                             {"questions", Value::list({question({{"id", "a"}, {"answer", "B"}, {"number", 2.7}}),
                                                        question({{"id", "b"}, {"step_id", "s1"}}),
                                                        question({{"id", "c"}, {"score", 0}, {"max_score", 1}})})}}),
                       kNow);
    EXPECT_EQ(record.get("schema_version")->as_int(), 1);
    EXPECT_EQ(record.get("status")->as_text(), "in_progress");
    EXPECT_TRUE(record.get("occurred_at")->is_float());
    EXPECT_EQ(record.get("duration_seconds")->as_int(), 12);
    EXPECT_TRUE(record.get("total_score")->is_null());
    const Value::Items& rows = record.get("questions")->items();
    // No row says whether it was answered, so the flag is derived: "B" makes row a answered, row b
    // has neither answer nor score, and row c counts because a score of 0 is still a score.
    EXPECT_TRUE(rows[0].get("answered")->as_bool());
    EXPECT_EQ(rows[0].get("number")->as_int(), 2);
    // Unlike the other row fields, step_id gets no default: it is absent unless it was given.
    EXPECT_EQ(rows[0].get("step_id"), nullptr);
    EXPECT_FALSE(rows[1].get("answered")->as_bool());
    EXPECT_EQ(rows[1].get("step_id")->as_text(), "s1");
    EXPECT_TRUE(rows[2].get("answered")->as_bool()) << "a given score makes the row answered";
    EXPECT_EQ(canonical(rows[1]), R"({"answer":"","answered":false,"correct":null,"id":"b","max_score":null,)"
                                  R"("number":0,"score":null,"section":"","step_id":"s1","title":""})");
}

TEST(LearningRecordContract, CanonicalTextAndKeys)
{
    // Keys are sorted, no spaces are written and non-ASCII text stays unescaped, so equal records
    // give equal text whatever order their keys were set in.
    EXPECT_EQ(canonical(Value(base::Map{{"b", 1}, {"a", "题"}, {"c", 1.5}})), R"({"a":"题","b":1,"c":1.5})");
    EXPECT_THROW(canonical(Value(std::numeric_limits<double>::infinity())), base::ValueError);
    const Value record = validate_event(with({{"occurred_at", 1699999990.5}}), kNow);
    // The time is zero-padded to a fixed width with six decimals, so comparing these keys as
    // strings also compares the times. The event id comes last.
    EXPECT_EQ(event_order(record), "0001699999990.500000:1:" + std::string(kEventId));
    // The parts are joined with a zero byte, which keeps different splits apart: "ab" + "c" and
    // "a" + "bc" would otherwise hash the same. It is appended as a char because a "\0" literal
    // would append nothing.
    EXPECT_EQ(session_key(record),
              base::sha256_hex(std::string("13812345678") + '\0' + "device.1" + '\0' + "session-1"));
    // Both records have the same time and id, so only the middle part of the key can place the
    // finish after the answer.
    Value finish = record;
    finish.as_map().set("event_type", "finish");
    EXPECT_LT(event_order(record), event_order(finish));
}

TEST(LearningRecordContract, HelperFunctions)
{
    EXPECT_EQ(text(Value("abc"), 3), "abc");
    EXPECT_EQ(code_of([] { text(Value("abcd"), 3); }), "invalid_text");
    EXPECT_EQ(code_of([] { text(Value(3), 3); }), "invalid_text");
    // A null pointer means the key is absent, as get() returns for unknown keys. The last argument
    // decides whether that gives an empty result or a refusal.
    EXPECT_FALSE(number(nullptr, 10, true).has_value());
    EXPECT_EQ(code_of([] { number(nullptr, 10, false); }), "invalid_number");
    // number() takes a pointer, so the value needs a named variable whose address can be taken.
    // The maximum itself is accepted.
    const Value ten(10);
    EXPECT_EQ(*number(&ten, 10, false), 10.0);
    const Value eleven(10.5);
    EXPECT_EQ(code_of([&] { number(&eleven, 10, false); }), "invalid_number");
    // Three code points are seven bytes here; cutting at three bytes would leave only the first
    // character.
    EXPECT_EQ(cut_code_points("题目abc", 3), "题目a");
}

} // namespace
} // namespace zedo::services
