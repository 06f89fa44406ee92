/*
 * Turns an earned score in tenths into a result map with rows, totals and counts by status. The
 * rows come either from a recorded reference snapshot or from `allocate_rows`, which spreads the
 * amount over the record's score rows. `trusted_result` tries the snapshot first, while
 * `project_delegate_result` rescales a foreign score and hands it to `result_from_earned`, which
 * itself prefers the answer snapshot at full score. The methods are const and work on one held
 * record, so they need no order of calls.
 */
#include "subjects/chapter_score_results.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "subjects/chapter_score_rows.h"

namespace zedo::subjects {

using chapter_rows::int_member;
using chapter_rows::rounded_ratio;

namespace {

constexpr const char* CORRECT_TEXT = "正确";

Value count_status(const Value& rows, std::string_view status) {
    std::int64_t count = 0;
    for (const auto& row : rows.items()) {
        if (const Value* found = row.get("status"); found != nullptr && found->is_text() && found->as_text() == status) {
            ++count;
        }
    }
    return Value(count);
}

void put_totals(base::Map& result, Value rows, std::int64_t earned, std::int64_t maximum) {
    // The counts read `rows`, so they are taken before the list is moved into the result.
    Value counts[] = {count_status(rows, "correct"), count_status(rows, "wrong"), count_status(rows, "incomplete")};
    result["rows"] = std::move(rows);
    result["earned_units"] = Value(earned);
    result["max_units"] = Value(maximum);
    result["correct_count"] = std::move(counts[0]);
    result["wrong_count"] = std::move(counts[1]);
    result["incomplete_count"] = std::move(counts[2]);
}

// Anything but "正确" after stripping, a missing result included, reads as wrong. Snapshot rows
// therefore are never "incomplete".
bool reads_correct(const Value& row) {
    const Value* result = row.get("result");
    return result != nullptr && result->is_text() && base::strip(result->as_text()) == CORRECT_TEXT;
}

// Hundredths from the hundredths key, else ten times the tenths key; tenths from the tenths key, else the
// hundredths rounded to tenths, so a snapshot recorded in hundredths alone still reports its units.
std::int64_t hundredths_of(const Value& map, const char* hundredths_key, const char* tenths_key) {
    // The presence of the key decides, not its value: a hundredths member of 0 wins over a tenths
    // member of 5.
    return map.get(hundredths_key) != nullptr ? int_member(map, hundredths_key) : 10 * int_member(map, tenths_key);
}

std::int64_t tenths_of(const Value& map, const char* hundredths_key, const char* tenths_key) {
    if (map.get(tenths_key) == nullptr && map.get(hundredths_key) != nullptr) {
        // Halves go to the even number: 125 hundredths give 12 tenths, 135 give 14.
        return rounded_ratio(int_member(map, hundredths_key), 1, 10);
    }
    return int_member(map, tenths_key);
}

Value snapshot_details(const Value& row) {
    Value details = Value::list();
    const Value* raw = row.get("details");
    if (raw == nullptr || !raw->is_sequence()) {
        return details;
    }
    for (Value detail : raw->items()) {
        // A map gets its status from its own `result`, replacing a status recorded with it; other
        // details pass through as they stand.
        if (detail.is_map()) {
            detail.as_map()["status"] = Value(reads_correct(detail) ? "correct" : "wrong");
        }
        details.append(std::move(detail));
    }
    return details;
}

Value snapshot_row(const Value& record_id, const Value& source, std::size_t position) {
    const bool correct = reads_correct(source);
    base::Map row = chapter_rows::row_head(record_id, source, position);
    chapter_rows::put_answers(row, source, true);
    row["status"] = Value(correct ? "correct" : "wrong");
    row["correct"] = Value(correct);
    row["earned_units"] = Value(tenths_of(source, "earned_hundredths", "earned_tenths"));
    row["max_units"] = Value(tenths_of(source, "max_hundredths", "max_tenths"));
    row["earned_hundredths"] = Value(hundredths_of(source, "earned_hundredths", "earned_tenths"));
    row["max_hundredths"] = Value(hundredths_of(source, "max_hundredths", "max_tenths"));
    row["details"] = snapshot_details(source);
    const Value* result = source.get("result");
    // The recorded text is kept with its blanks, although the status above was judged on the
    // stripped text.
    row["reference_result"] = result != nullptr && result->is_text() ? *result : Value("错误");
    return Value(std::move(row));
}

// These marks are also set on an allocated result when `trusted_result` finds no snapshot, so they
// do not prove that the rows were recorded.
void mark_calibrated(base::Map& result, std::string_view kind, const Value& record_id) {
    result["reference_snapshot_calibrated"] = Value(true);
    result["reference_snapshot_kind"] = Value(std::string(kind));
    result["reference_snapshot_question_id"] = record_id;
}

} // namespace

ChapterScoreResults::ChapterScoreResults(Value record) : m_record(std::move(record)) {}

std::int64_t ChapterScoreResults::score_tenths() const {
    return int_member(m_record, "score_tenths");
}

Value ChapterScoreResults::record_id() const {
    const Value* id = m_record.get("id");
    return id != nullptr && id->is_text() ? *id : Value("");
}

Value ChapterScoreResults::captured_score_rows(std::int64_t earned, bool full_answer) const {
    return chapter_rows::allocate_rows(m_record, record_id(), earned, full_answer);
}

Value ChapterScoreResults::result_from_earned(std::int64_t earned, bool full_answer) const {
    const std::int64_t maximum = score_tenths();
    // The inner maximum keeps the upper bound from falling below 0, which `std::clamp` does not
    // permit.
    earned = std::clamp<std::int64_t>(earned, 0, std::max<std::int64_t>(maximum, 0));
    // The comparison follows the clamping, so 120 earned of 100 also counts as full. The snapshot
    // then brings its own totals.
    if (full_answer && earned == maximum) {
        if (std::optional<Value> snapshot = reference_snapshot_result("answer")) {
            return *snapshot;
        }
    }
    base::Map result;
    put_totals(result, captured_score_rows(earned, full_answer), earned, maximum);
    if (m_record.get("score_hundredths") != nullptr) {
        const std::int64_t exact = int_member(m_record, "score_hundredths");
        result["max_hundredths"] = Value(exact);
        // The hundredths are scaled from the tenths: 5 of 10 tenths with 105 hundredths is 52.5,
        // which rounds to 52. A maximum of 0 must not reach the division.
        result["earned_hundredths"] = Value(maximum == 0 ? 0 : rounded_ratio(earned, exact, maximum));
    }
    return Value(std::move(result));
}

std::optional<Value> ChapterScoreResults::reference_snapshot_result(std::string_view kind) const {
    const Value* snapshots = m_record.get("reference_score_snapshots");
    const Value* snapshot = snapshots != nullptr ? snapshots->get(kind) : nullptr;
    if (snapshot == nullptr || !snapshot->is_map()) {
        return std::nullopt;
    }
    const Value id = record_id();
    Value rows = Value::list();
    if (const Value* raw_rows = snapshot->get("rows"); raw_rows != nullptr && raw_rows->is_sequence()) {
        // The position from 1 becomes the row's ordinal when the source row has no integer ordinal
        // of its own.
        for (std::size_t index = 0; index < raw_rows->items().size(); ++index) {
            rows.append(snapshot_row(id, raw_rows->items()[index], index + 1));
        }
    }
    base::Map result;
    // The totals are those recorded with the snapshot; they are not summed from its rows.
    put_totals(result, std::move(rows), tenths_of(*snapshot, "earned_hundredths", "earned_tenths"),
               tenths_of(*snapshot, "score_hundredths", "score_tenths"));
    result["max_hundredths"] = Value(hundredths_of(*snapshot, "score_hundredths", "score_tenths"));
    result["earned_hundredths"] = Value(hundredths_of(*snapshot, "earned_hundredths", "earned_tenths"));
    mark_calibrated(result, kind, id);
    return Value(std::move(result));
}

Value ChapterScoreResults::trusted_result(std::int64_t earned, std::string_view kind) const {
    if (std::optional<Value> snapshot = reference_snapshot_result(kind)) {
        return *snapshot;
    }
    // No snapshot of `kind` exists at this point, so for an answer at full score the second lookup
    // inside finds nothing either and the rows are allocated.
    Value result = result_from_earned(earned, kind == "answer" && earned == score_tenths());
    mark_calibrated(result.as_map(), kind, record_id());
    return result;
}

Value ChapterScoreResults::project_delegate_result(const Value& delegate) const {
    const std::int64_t raw_earned = chapter_rows::whole_member(delegate, "earned_units");
    const std::int64_t raw_maximum = chapter_rows::whole_member(delegate, "max_units");
    const std::int64_t maximum = score_tenths();
    // For example, 15 of 20 delegate units on a chapter maximum of 50 give 37.5, rounded to 38. A
    // delegate without a maximum earns 0.
    const std::int64_t earned = raw_maximum == 0 ? 0 : rounded_ratio(maximum, raw_earned, raw_maximum);
    Value result = result_from_earned(earned, earned == maximum);
    base::Map& map = result.as_map();
    const Value* raw_rows = delegate.get("rows");
    map["raw_rows"] = raw_rows != nullptr ? *raw_rows : Value::list();
    map["raw_earned_units"] = Value(raw_earned);
    map["raw_max_units"] = Value(raw_maximum);
    // At full score the result may be the answer snapshot, which carries this flag. Erasing it
    // keeps a rescaled delegate score from being reported as calibrated.
    map.erase(Value("reference_snapshot_calibrated"));
    return result;
}

} // namespace zedo::subjects
