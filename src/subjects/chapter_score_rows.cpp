/*
 * Divides an earned amount over a chapter's score rows in whole units and writes each share out as
 * a result row. `allocate_rows` settles the unit first, collects the row maxima in it, lets
 * `largest_remainders` split the amount and refuses a split whose sum is off. The number readers
 * give 0 for absent members instead of throwing. Products are formed as big integers, so
 * multiplying two large scores does not overflow before the division.
 */
#include "subjects/chapter_score_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/numbers.h"
#include "subjects/chapter_score_results.h"

namespace zedo::subjects::chapter_rows {

namespace {

constexpr const char* DEFAULT_LOGIC = "单一";
constexpr const char* FULL_ANSWER_TEXT = "与满分答案一致";

base::Integer big(std::int64_t number) {
    return Value(number).as_int();
}

std::int64_t small(const base::Integer& number) {
    return Value(number).as_int64();
}

Value text_member(const Value& map, std::string_view key, const char* fallback = "") {
    const Value* found = map.get(key);
    return found != nullptr && found->is_text() ? *found : Value(fallback);
}

// The source rows of the allocation: the record's score rows, or one row standing for the whole chapter.
Value source_rows(const Value& record) {
    // An empty list is treated like a missing one. The single row built below has the whole
    // `score_tenths` as its maximum, so the clamped amount fits into it.
    if (const Value* rows = record.get("score_rows"); rows != nullptr && rows->is_sequence() && !rows->items().empty()) {
        return *rows;
    }
    const Value* topic = record.get("topic");
    const bool has_topic = topic != nullptr && topic->is_text() && !topic->as_text().empty();
    base::Map row{{Value("ordinal"), Value(1)},
                  {Value("max_tenths"), Value(int_member(record, "score_tenths"))},
                  {Value("logic"), Value(DEFAULT_LOGIC)},
                  {Value("knowledge_point"), has_topic ? *topic : text_member(record, "category")},
                  {Value("requirement"), text_member(record, "prompt")},
                  {Value("standard_answer"), Value(FULL_ANSWER_TEXT)},
                  {Value("candidate_answer"), Value(FULL_ANSWER_TEXT)}};
    return Value::list({Value(std::move(row))});
}

// Shares of `amount` out of `total` for rows of the given maxima: floors first, then one more unit for the
// rows of largest remainder (ties to the lower row) while a shortfall is left.
std::vector<std::int64_t> largest_remainders(const std::vector<std::int64_t>& maxima, std::int64_t amount,
                                             std::int64_t total) {
    std::vector<std::int64_t> shares(maxima.size(), 0);
    // Returning early avoids a division by zero; the shares are then all 0.
    if (total == 0) {
        return shares;
    }
    std::vector<base::Integer> remainders(maxima.size());
    base::Integer shortfall = big(amount);
    for (std::size_t i = 0; i < maxima.size(); ++i) {
        const base::Integer product = big(maxima[i]) * big(amount);
        base::Integer floor_share;
        // With maxima 3, 3, 4 and 5 out of 10, the products 15, 15, 20 give floors 1, 1, 2 and
        // remainders 5, 5, 0. One unit is left over and goes to the first row: 2, 1, 2.
        mpz_fdiv_qr(floor_share.get_mpz_t(), remainders[i].get_mpz_t(), product.get_mpz_t(), big(total).get_mpz_t());
        // A share never exceeds its row's maximum; what the cap cuts off stays in the shortfall.
        shares[i] = floor_share > big(maxima[i]) ? maxima[i] : small(floor_share);
        shortfall -= big(shares[i]);
    }
    std::vector<std::size_t> order(maxima.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stability is what settles ties: equal remainders keep their index order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // One pass adds at most one unit to a row and skips full rows. That is enough when the maxima
    // add up to `total`. With maxima 3, 3 and 10 out of 10, both rows are full at 6 and the
    // caller's sum check throws.
    for (const std::size_t index : order) {
        if (shortfall <= 0) {
            break;
        }
        if (shares[index] < maxima[index]) {
            ++shares[index];
            --shortfall;
        }
    }
    return shares;
}

const char* share_status(std::int64_t share, std::int64_t maximum) {
    // Equality is tested first, so a row whose maximum and share are both 0 is "correct", not
    // "wrong".
    if (share == maximum) {
        return "correct";
    }
    return share == 0 ? "wrong" : "incomplete";
}

Value details_copy(const Value& source) {
    const Value* details = source.get("details");
    return details != nullptr && details->is_sequence() ? Value::list(details->items()) : Value::list();
}

} // namespace

std::int64_t int_member(const Value& map, std::string_view key) {
    const Value* found = map.get(key);
    if (found == nullptr || !found->is_int()) {
        return 0;
    }
    return found->small_int().value_or(0);
}

std::int64_t whole_member(const Value& map, std::string_view key) {
    const Value* found = map.get(key);
    if (found == nullptr) {
        return 0;
    }
    if (found->is_int()) {
        return found->small_int().value_or(0);
    }
    // NaN and infinity have no whole part and fall through to the final 0.
    if (found->is_float() && std::isfinite(found->as_float())) {
        return static_cast<std::int64_t>(std::trunc(found->as_float()));
    }
    if (found->is_decimal() && found->as_decimal().is_finite()) {
        const base::Rational exact = found->as_decimal().to_rational();
        base::Integer whole;
        // This division truncates towards zero like the float branch; a floor division would turn
        // -2.9 into -3.
        mpz_tdiv_q(whole.get_mpz_t(), exact.get_num_mpz_t(), exact.get_den_mpz_t());
        return small(whole);
    }
    return 0;
}

std::int64_t rounded_ratio(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The callers either pass 10 as `c` or handle a zero divisor themselves.
    return small(base::round_half_even(base::Rational(big(a) * big(b), big(c))));
}

base::Map row_head(const Value& record_id, const Value& source, std::size_t position) {
    const Value* raw_ordinal = source.get("ordinal");
    // A non-integer ordinal is replaced by the position, not converted.
    const std::int64_t ordinal = raw_ordinal != nullptr && raw_ordinal->is_int() ? int_member(source, "ordinal")
                                                                               : static_cast<std::int64_t>(position);
    std::string digits = std::to_string(ordinal);
    // Ordinal 3 gives "-R03" and 12 gives "-R12"; longer numbers stay unpadded.
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    const std::string id = record_id.is_text() ? record_id.as_text() : std::string();
    const Value standard = text_member(source, "standard_answer");
    return base::Map{{Value("rule_id"), Value(id + "-R" + digits)},
                     {Value("step_id"), record_id},
                     {Value("ordinal"), Value(ordinal)},
                     {Value("logic"), text_member(source, "logic", DEFAULT_LOGIC)},
                     {Value("knowledge_point"), text_member(source, "knowledge_point")},
                     {Value("requirement"), text_member(source, "requirement")},
                     {Value("standard_answer"), standard},
                     {Value("expected"), standard}};
}

void put_answers(base::Map& row, const Value& source, bool shown) {
    // A hidden answer still writes both keys, so the rows keep the same shape.
    const Value answer = shown ? text_member(source, "candidate_answer") : Value("");
    row["candidate_answer"] = answer;
    row["actual"] = answer;
}

Value allocate_rows(const Value& record, const Value& record_id, std::int64_t earned, bool full_answer) {
    const std::int64_t maximum = std::max<std::int64_t>(int_member(record, "score_tenths"), 0);
    earned = std::clamp<std::int64_t>(earned, 0, maximum);
    const Value sources = source_rows(record);
    // One row with hundredths switches the whole allocation to hundredths, because shares and
    // remainders are comparable only in one unit.
    const bool exact = std::any_of(sources.items().begin(), sources.items().end(),
                                   [](const Value& row) { return row.get("max_hundredths") != nullptr; });
    std::int64_t total = maximum;
    std::int64_t amount = earned;
    if (exact) {
        // Without `score_hundredths` the tenths are scaled: a maximum of 25 gives a total of 250,
        // and 10 earned become 100.
        total = record.get("score_hundredths") != nullptr ? int_member(record, "score_hundredths") : 10 * maximum;
        amount = maximum == 0 ? 0 : rounded_ratio(earned, total, maximum);
    }
    std::vector<std::int64_t> maxima;
    for (const auto& source : sources.items()) {
        const bool own_exact = exact && source.get("max_hundredths") != nullptr;
        // In hundredths mode, a row that has only `max_tenths` 5 takes part with 50.
        maxima.push_back(own_exact ? int_member(source, "max_hundredths") : (exact ? 10 : 1) * int_member(source, "max_tenths"));
    }
    const std::vector<std::int64_t> shares = largest_remainders(maxima, amount, total);
    if (std::accumulate(shares.begin(), shares.end(), std::int64_t{0}) != amount) {
        throw base::ValueError(CHAPTER_ALLOCATION_MISMATCH);
    }
    Value rows = Value::list();
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const Value& source = sources.items()[i];
        const char* status = share_status(shares[i], maxima[i]);
        base::Map row = row_head(record_id, source, i + 1);
        // A row that reached its maximum shows the candidate answer even when the chapter as a
        // whole is not a full answer.
        put_answers(row, source, full_answer || shares[i] == maxima[i]);
        row["status"] = Value(status);
        // Each row is rounded on its own, so the tenths may not add up: shares of 25 and 25 show 2
        // and 2, while 50 is 5 tenths. The hundredths keep the exact shares.
        row["earned_units"] = Value(exact ? rounded_ratio(shares[i], 1, 10) : shares[i]);
        row["max_units"] = Value(int_member(source, "max_tenths"));
        row["earned_hundredths"] = Value(exact ? shares[i] : 10 * shares[i]);
        row["max_hundredths"] = Value(exact ? maxima[i] : 10 * maxima[i]);
        row["details"] = details_copy(source);
        // A partly earned row reads "错误" here although its status is "incomplete".
        row["reference_result"] = Value(shares[i] == maxima[i] ? "正确" : "错误");
        rows.append(Value(std::move(row)));
    }
    return rows;
}

} // namespace zedo::subjects::chapter_rows
