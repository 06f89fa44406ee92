// The projection of an explicitly scored chapter's raw result: every group checked against the reviewed rules
// and renamed after the chapter; nothing is scaled, rounded or re-allocated.
#include <set>
#include <string>

#include "base/errors.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/office_chapters/scoring.h"

namespace zedo::subjects {

namespace {

using base::ValueError;

// A null return marks an unknown status. Both callers turn it into an error, so no row or
// condition leaves here without a result text.
const char* result_of_status(const std::string& status) {
    if (status == "correct") {
        return "正确";
    }
    if (status == "wrong") {
        return "错误";
    }
    return status == "incomplete" ? "未完成" : nullptr;
}

// A status that is absent or not text becomes an empty string. result_of_status maps that to null,
// so an absent status fails in the same way as an unknown one.
std::string status_of(const Value& map) {
    const Value* status = map.get("status");
    return status != nullptr && status->is_text() ? status->as_text() : std::string();
}

struct ExactScore {
    std::int64_t maximum = 0;
    std::int64_t earned = 0;
};

// The exact hundredths of a row or of the totals, with the units that must agree with them.
ExactScore exact_score(const Value& map, const char* failure) {
    const Value* maximum = map.get("max_hundredths");
    const Value* earned = map.get("earned_hundredths");
    const auto as_int = [](const Value* value) {
        return value != nullptr && value->is_int() ? value->small_int() : std::nullopt;
    };
    const std::optional<std::int64_t> max_h = as_int(maximum);
    const std::optional<std::int64_t> earned_h = as_int(earned);
    // The maximum must be above zero and the earned score within 0 to the maximum: 250 of 500
    // passes, while 0 of 0 and 501 of 500 are refused. The message comes from the caller because
    // rows and totals share this check.
    if (!max_h || !earned_h || *max_h <= 0 || *earned_h < 0 || *earned_h > *max_h) {
        throw ValueError(failure);
    }
    // A ValueError from the conversion counts as a mismatch, so the caller gets the message about
    // differing units instead of the converter's own.
    const auto units_match = [](const Value* units, std::int64_t hundredths) {
        try {
            return units != nullptr && chapter_units_to_hundredths(*units) == hundredths;
        } catch (const ValueError&) {
            return false;
        }
    };
    if (!units_match(map.get("max_units"), *max_h) || !units_match(map.get("earned_units"), *earned_h)) {
        throw ValueError("chapter result units differ from exact group scores");
    }
    return {*max_h, *earned_h};
}

// Presence and type are all that is required; an empty text passes.
void require_texts(const Value& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const Value* value = map.get(key);
        if (value == nullptr || !value->is_text()) {
            throw ValueError("chapter score table fields must be readable text");
        }
    }
}

// Condition rows are optional: absent, null and an empty list all pass. When there are some, each
// needs four texts, a known status and the result text belonging to that status. The conditions
// are not added up or compared with the group's score.
void check_details(const Value& row) {
    const Value* details = row.get("details");
    if (details == nullptr || details->is_null()) {
        return;
    }
    if (!details->is_list()) {
        throw ValueError("chapter condition rows must be a list");
    }
    for (const auto& detail : details->items()) {
        if (!detail.is_map()) {
            throw ValueError("chapter condition row must be an object");
        }
        require_texts(detail, {"knowledge_point", "requirement", "standard_answer", "candidate_answer"});
        const char* expected = result_of_status(status_of(detail));
        if (expected == nullptr) {
            throw ValueError("chapter condition status is required");
        }
        const Value* result = detail.get("result");
        if (result == nullptr || !result->is_text() || result->as_text() != expected) {
            throw ValueError("chapter condition result differs from its status");
        }
    }
}

// Checks one group against its rule and returns an edited copy. The position counts from 1 and
// becomes the new ordinal; any disagreement throws before the copy is made.
Value projected_row(const Value& record_id, const Value& row, const Value& rule, std::size_t position) {
    const ExactScore score = exact_score(row, "chapter result needs valid exact group scores");
    const std::string status = status_of(row);
    const char* result = result_of_status(status);
    // With a maximum of 300, "correct" needs exactly 300 earned and "wrong" exactly 0.
    // "incomplete" is held only to the range that exact_score has checked, so 120 is accepted.
    if (result == nullptr || (status == "correct" && score.earned != score.maximum) ||
        (status == "wrong" && score.earned != 0)) {
        throw ValueError("chapter group status differs from its earned score");
    }
    // The rule states its weight in units, so it is converted to hundredths first and the
    // comparison is between integers.
    if (score.maximum != chapter_units_to_hundredths(*rule.get("score_units"))) {
        throw ValueError("chapter group maximum differs from the reviewed weight");
    }
    require_texts(row, {"logic", "knowledge_point", "requirement", "standard_answer", "candidate_answer"});
    check_details(row);
    Value copy = row;
    base::Map& map = copy.as_map();
    // Just the generated rule_id is taken from this head, which is why an empty map can stand in
    // for the rule.
    const base::Map head = chapter_rows::row_head(record_id, Value::map(), position);
    // The incoming id and ordinal are kept under source_ keys because rule_id and ordinal are
    // overwritten below. They are read from the untouched row, so the order of these assignments
    // does not matter.
    map["source_rule_id"] = *row.get("rule_id");
    const Value* ordinal = row.get("ordinal");
    map["source_ordinal"] = ordinal != nullptr ? *ordinal : Value();
    map["rule_id"] = *head.find("rule_id");
    map["step_id"] = record_id;
    map["ordinal"] = Value(static_cast<std::int64_t>(position));
    // Both unit fields are written again from the checked hundredths, giving every projected row
    // the converter's own notation. The hundredths fields stay as copied, and the caller adds them
    // up.
    map["max_units"] = chapter_hundredths_to_units(score.maximum);
    map["earned_units"] = chapter_hundredths_to_units(score.earned);
    map["reference_result"] = Value(result);
    return copy;
}

} // namespace

// Checks run from the outside in: the scoring kind, the order of the groups, each group, then the
// totals. The first disagreement throws, so a partly projected result is never returned.
Value project_chapter_rule_result(const Value& record, const Value& raw_result) {
    const std::optional<std::string> kind = chapter_scoring_profile(record);
    if (!kind || !raw_result.is_map()) {
        throw ValueError("explicit chapter result requires its reviewed scoring contract");
    }
    const Value& rules = *record.get("scoring_rules");
    const Value* rows = raw_result.get("rows");
    // The sizes must agree before the loop runs, since one index serves both lists. The loop stops
    // as soon as ok turns false.
    bool ok = rows != nullptr && rows->is_list() && rows->items().size() == rules.items().size();
    for (std::size_t i = 0; ok && i < rules.items().size(); ++i) {
        const Value& row = rows->items()[i];
        const Value* id = row.is_map() ? row.get("rule_id") : nullptr;
        // Ids are compared place by place, so rules a, b with rows b, a are refused even though
        // the sets are equal. The later pairing of row i with rule i depends on this.
        ok = id != nullptr && id->is_text() && id->as_text() == rules.items()[i].get("id")->as_text();
    }
    if (!ok) {
        throw ValueError("chapter result group identity or order differs");
    }
    const Value* id = record.get("id");
    const Value record_id = id != nullptr && id->is_text() ? *id : Value("");
    Value projected = Value::list();
    std::int64_t max_sum = 0;
    std::int64_t earned_sum = 0;
    std::int64_t counts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < rules.items().size(); ++i) {
        Value row = projected_row(record_id, rows->items()[i], rules.items()[i], i + 1);
        max_sum += row.get("max_hundredths")->as_int64();
        earned_sum += row.get("earned_hundredths")->as_int64();
        const std::string status = status_of(row);
        // Slot 2 can take everything else as incomplete because projected_row has already thrown
        // for unknown statuses.
        ++counts[status == "correct" ? 0 : (status == "wrong" ? 1 : 2)];
        projected.append(std::move(row));
    }
    const ExactScore totals = exact_score(raw_result, "chapter result totals differ from actual group scores");
    // Three sources must agree. Rows of 300 of 300 and 50 of 200 need raw totals of 350 of 500,
    // and the record's own maximum must also be 500.
    if (totals.maximum != max_sum || totals.earned != earned_sum || max_sum != chapter_maximum_hundredths(record)) {
        throw ValueError("chapter result totals differ from actual group scores");
    }
    base::Map result;
    for (const auto& entry : raw_result.as_map()) {
        // Entries whose key starts with reference_snapshot_ are left out; all others are carried
        // over. This copy has to come before the assignments below, or the raw rows and totals
        // would replace the projected ones.
        if (!(entry.key.is_text() && entry.key.as_text().starts_with("reference_snapshot_"))) {
            result.set(entry.key, entry.value);
        }
    }
    result["rows"] = std::move(projected);
    result["max_units"] = chapter_hundredths_to_units(max_sum);
    result["earned_units"] = chapter_hundredths_to_units(earned_sum);
    // total_units repeats the earned score, not the maximum.
    result["total_units"] = chapter_hundredths_to_units(earned_sum);
    result["max_hundredths"] = Value(max_sum);
    result["earned_hundredths"] = Value(earned_sum);
    result["correct_count"] = Value(counts[0]);
    result["wrong_count"] = Value(counts[1]);
    result["incomplete_count"] = Value(counts[2]);
    result["chapter_scoring_kind"] = Value(*kind);
    result["chapter_exact_rules"] = Value(true);
    return Value(std::move(result));
}

} // namespace zedo::subjects
