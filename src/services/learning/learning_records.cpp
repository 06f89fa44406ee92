/*
 * Turns a loosely typed event map into the normalised record that the outbox stores, or throws a
 * code for the check that failed. validate_event first limits the size of the input, then fills a
 * fresh map in a fixed order: identity fields, times and measures, and last the question rows,
 * each built by question_record. Values are copied over one checked field at a time, so unlisted
 * keys disappear and defaults are written out. Two further functions derive a grouping key and a
 * sorting key from a finished record. No state is kept between calls.
 */
#include "services/learning/learning_records.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::services {
namespace {

using base::Value;

// Being noreturn, it lets the lines after a check use a pointer or a value without a further test,
// since a refusal does not come back.
[[noreturn]] void refuse(const char* code)
{
    throw base::ValueError(code);
}

const Value* member(const Value& map, std::string_view key)
{
    return map.get(key);
}

// Treats a missing key and an explicit null alike, so optional fields accept either.
bool absent(const Value* value)
{
    return value == nullptr || value->is_null();
}

// The null and type tests come before as_text, so a missing or non-text member simply counts as
// not listed and the caller refuses it with its own code.
template <std::size_t N> bool listed(const std::array<std::string_view, N>& names, const Value* value)
{
    return value != nullptr && value->is_text() &&
           std::find(names.begin(), names.end(), value->as_text()) != names.end();
}

// The value of an enumerated member; absent gives `fallback` when there is one.
std::string enumerated(const Value& map, std::string_view key, const auto& names, const char* code,
                       const char* fallback = nullptr)
{
    const Value* value = member(map, key);
    // Only `status` is read with a fallback. Without one, an absent value goes on to the list
    // check and is refused there.
    if (fallback != nullptr && absent(value)) {
        return fallback;
    }
    if (!listed(names, value)) {
        refuse(code);
    }
    return value->as_text();
}

// True for empty text, because all_of finds no offending character; both callers therefore test
// the length as well.
bool ascii_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Integers were already turned into reals by number(), so 5 and 5.0 end up as one canonical text.
// The outbox compares that text when an event id comes a second time.
Value optional_real(const std::optional<double>& value)
{
    return value ? Value(*value) : Value();
}

// A whole-number field: range-checked as a real, then the fraction cut off; absent gives 0.
std::int64_t whole_number(const Value& map, std::string_view key, double maximum)
{
    // The range is tested before the cut: 2.9 becomes 2, while -0.5, or 100000.5 against a maximum
    // of 100000, is refused although its whole part would fit.
    const std::optional<double> value = number(member(map, key), maximum, true);
    return value ? static_cast<std::int64_t>(std::trunc(*value)) : 0;
}

// A text field with a default of empty text for an absent value.
std::string optional_text(const Value& map, std::string_view key, std::size_t maximum)
{
    const Value* value = member(map, key);
    return absent(value) ? std::string() : text(*value, maximum);
}

// A score needs a maximum beside it: 5 without one is refused, 5 of 5 passes, and a maximum
// without a score is accepted.
void check_score(const std::optional<double>& score, const std::optional<double>& maximum)
{
    if (score && (!maximum || *score > *maximum)) {
        refuse("invalid_score");
    }
}

double system_now()
{
    using namespace std::chrono;
    // Seconds with a fraction, the same unit as occurred_at and started_at, so they can be
    // compared directly.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The identity fields of steps 2 to 7, written into `out`.
void normalise_identity(const Value& value, base::Map& out)
{
    // A missing member is passed on as a null value, which text() refuses. A missing or overlong
    // id therefore fails with invalid_text, and invalid_event_id is left for text that fits but
    // has the wrong form. The other identity fields below follow the same pattern.
    const Value* event_id = member(value, "event_id");
    const std::string id = text(event_id ? *event_id : Value(), 36);
    if (!is_canonical_uuid(id))
        refuse("invalid_event_id");
    // The version may be left out, but when the key is there it must be the integer 1. An explicit
    // null is refused here, unlike in the optional fields.
    const Value* schema = member(value, "schema_version");
    if (schema != nullptr && !(schema->is_int() && schema->as_int() == 1))
        refuse("invalid_schema");
    out.set("event_id", id);
    out.set("schema_version", 1);
    for (const char* key : {"session_id", "device_id"}) {
        const Value* field = member(value, key);
        const std::string identity = text(field ? *field : Value(), 128);
        if (!is_identity(identity))
            refuse("invalid_identity");
        out.set(key, identity);
    }
    const Value* account = member(value, "account");
    const std::string phone = text(account ? *account : Value(), 11);
    if (!is_mainland_mobile(phone))
        refuse("invalid_account");
    const Value* subject = member(value, "subject_code");
    // text() counts code points and size() counts bytes, so the test below stops both a one-digit
    // code and two wider characters. The code stays text, which keeps a leading zero as in 07.
    const std::string code = text(subject ? *subject : Value(), 2);
    if (code.size() != 2 || !ascii_digits(code))
        refuse("invalid_subject");
    out.set("account", phone);
    out.set("subject_code", code);
    out.set("kind", enumerated(value, "kind", KINDS, "invalid_kind"));
    out.set("event_type", enumerated(value, "event_type", EVENT_TYPES, "invalid_event_type"));
    out.set("status", enumerated(value, "status", STATUSES, "invalid_status", "in_progress"));
}

// The times, counts and scores of steps 8 to 10.
void normalise_measures(const Value& value, double now, base::Map& out)
{
    // Neither call accepts an absent value, so the dereference finds a number. The bounds build on
    // each other: with `now` at 1000000000, the event may lie at 1000000300 at the latest, and its
    // start then at 1000000600.
    const double occurred = *number(member(value, "occurred_at"), now + 300.0, false);
    const double started = *number(member(value, "started_at"), occurred + 300.0, false);
    if (std::min(occurred, started) < MIN_TIMESTAMP)
        refuse("invalid_timestamp");
    out.set("occurred_at", occurred);
    out.set("started_at", started);
    out.set("duration_seconds", whole_number(value, "duration_seconds", 604800.0));
    out.set("question_count", whole_number(value, "question_count", 100000.0));
    const std::optional<double> total = number(member(value, "total_score"), 10000.0, true);
    const std::optional<double> maximum = number(member(value, "max_score"), 10000.0, true);
    check_score(total, maximum);
    out.set("total_score", optional_real(total));
    out.set("max_score", optional_real(maximum));
}

// The question rows of step 11.
Value normalise_questions(const Value& value)
{
    Value::Items rows;
    const Value* questions = member(value, "questions");
    // An absent value and an empty list both leave `rows` empty; another type is refused.
    if (!absent(questions) && !(questions->is_list() && questions->items().empty())) {
        if (!questions->is_list() || questions->items().size() > MAX_QUESTIONS)
            refuse("invalid_questions");
        rows = questions->items();
    }
    // The single question joins after the size check and passes through the same loop, so it must
    // not repeat an id from the list either.
    if (const Value* single = member(value, "question"); !absent(single)) {
        rows.push_back(*single);
    }
    std::set<std::string> ids;
    Value::Items normalised;
    for (const Value& row : rows) {
        Value record = question_record(row);
        if (!ids.insert(record.get("id")->as_text()).second)
            refuse("duplicate_question");
        normalised.push_back(std::move(record));
    }
    return Value::list(std::move(normalised));
}

} // namespace

bool is_mainland_mobile(std::string_view text)
{
    // The length test comes first because the next ones read text[0] and text[1].
    return text.size() == 11 && text[0] == '1' && text[1] >= '3' && text[1] <= '9' && ascii_digits(text);
}

bool is_identity(std::string_view text)
{
    if (text.empty() || text.size() > 128)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ':' || c == '-';
    });
}

bool is_canonical_uuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // These places give groups of 8, 4, 4, 4 and 12 digits. Upper-case letters fail below, so
        // one UUID cannot enter the outbox under two spellings of its primary key.
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string canonical(const Value& value)
{
    return base::json::dumps_canonical(value);
}

std::string text(const Value& value, std::size_t maximum)
{
    if (!value.is_text() || base::code_point_length(value.as_text()) > maximum)
        refuse("invalid_text");
    return value.as_text();
}

std::optional<double> number(const Value* value, double maximum, bool nullable)
{
    if (absent(value)) {
        if (nullable)
            return std::nullopt;
        refuse("invalid_number");
    }
    double result = 0;
    if (value->is_int()) {
        result = value->as_int().get_d();
    } else if (value->is_float()) {
        result = value->as_float();
    } else {
        refuse("invalid_number");
    }
    // Finiteness needs its own test: a NaN compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(result) || result < 0 || result > maximum)
        refuse("invalid_number");
    return result;
}

Value question_record(const Value& value)
{
    if (!value.is_map())
        refuse("invalid_question");
    const Value* id_value = member(value, "id");
    const std::string id = text(id_value ? *id_value : Value(), 160);
    if (id.empty())
        refuse("invalid_question_id");
    const Value* correct = member(value, "correct");
    if (!absent(correct) && !correct->is_bool())
        refuse("invalid_correct");
    const std::optional<double> score = number(member(value, "score"), 10000.0, true);
    const std::optional<double> maximum = number(member(value, "max_score"), 10000.0, true);
    check_score(score, maximum);
    const std::string answer = optional_text(value, "answer", 1024);
    // Without an explicit flag, a row counts as answered when it has answer text or a score, and a
    // score of 0 is enough. A given flag wins, even false beside a non-empty answer.
    bool answered = !answer.empty() || score.has_value();
    if (const Value* given = member(value, "answered"); !absent(given)) {
        if (!given->is_bool())
            refuse("invalid_answered");
        answered = given->as_bool();
    }
    base::Map row;
    row.set("id", id);
    row.set("number", whole_number(value, "number", 100000.0));
    row.set("section", optional_text(value, "section", 80));
    row.set("title", optional_text(value, "title", 300));
    row.set("answer", answer);
    row.set("answered", answered);
    // An absent value is stored as null, so it stays distinct from false.
    row.set("correct", absent(correct) ? Value() : *correct);
    row.set("score", optional_real(score));
    row.set("max_score", optional_real(maximum));
    if (const Value* step = member(value, "step_id"); !absent(step)) {
        row.set("step_id", text(*step, 80));
    }
    return Value(std::move(row));
}

Value validate_event(const Value& value, std::optional<double> now)
{
    if (!value.is_map())
        refuse("event_too_large");
    std::size_t size = 0;
    try {
        // The input is measured before it is normalised, so keys that will be dropped count
        // towards MAX_EVENT_BYTES too.
        size = canonical(value).size();
    } catch (const base::ValueError&) {
        // A NaN or an infinity cannot be written as JSON: the record is refused like any other bad number.
        refuse("invalid_number");
    }
    if (size > MAX_EVENT_BYTES)
        refuse("event_too_large");
    base::Map out;
    normalise_identity(value, out);
    normalise_measures(value, now ? *now : system_now(), out);
    out.set("questions", normalise_questions(value));
    return Value(std::move(out));
}

std::string session_key(const Value& record)
{
    std::string key;
    for (const char* name : {"account", "device_id", "session_id"}) {
        // Validated ids cannot contain a NUL, so the separator keeps neighbouring fields apart: ab
        // with c and a with bc give different hash input.
        if (!key.empty())
            key.push_back('\0');
        const Value* field = record.get(name);
        key += field != nullptr && field->is_text() ? field->as_text() : std::string();
    }
    return base::sha256_hex(key);
}

std::string event_order(const Value& record)
{
    // The position in this list is the rank, and it is not the order of EVENT_TYPES: here snapshot
    // comes before finish. An unknown type gets 5, behind them all.
    static constexpr std::array<std::string_view, 5> kRanked = {"start", "answer", "score", "snapshot", "finish"};
    const Value* occurred = record.get("occurred_at");
    const double time = occurred == nullptr  ? 0.0
                        : occurred->is_int() ? occurred->as_int().get_d()
                                             : occurred->as_float();
    char stamp[64];
    // Comparing text matches numeric order only when the widths agree, hence the leading zeros:
    // 1700000000.5 becomes 0001700000000.500000. For a finish event the key then goes on with :4:
    // and the id.
    std::snprintf(stamp, sizeof stamp, "%020.6f", time);
    const std::string type = record.get("event_type") ? record.get("event_type")->as_text() : std::string();
    const auto rank = std::find(kRanked.begin(), kRanked.end(), type) - kRanked.begin();
    const Value* id = record.get("event_id");
    return std::string(stamp) + ":" + std::to_string(rank) + ":" + (id ? id->as_text() : std::string());
}

std::string cut_code_points(std::string_view text, std::size_t maximum)
{
    std::size_t pos = 0;
    // Steps over whole code points but cuts by byte position, so a multi-byte character is not
    // split. Text shorter than the maximum comes back whole.
    for (std::size_t count = 0; count < maximum && pos < text.size(); ++count) {
        base::next_code_point(text, pos);
    }
    return std::string(text.substr(0, pos));
}

} // namespace zedo::services
