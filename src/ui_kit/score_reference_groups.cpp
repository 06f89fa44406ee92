// The logical rows of the classic score table: one group per score row, each with its normalised details.
#include "ui_kit/score_presentation.h"

namespace zedo::ui_kit {
namespace {

using base::Value;

// A missing key, an explicit null and a container that is not a map all come back as nullptr, so
// callers handle one case. The pointer refers into the map and must not outlive it.
const Value* member(const Value& map, const char* key)
{
    const Value* value = map.is_map() ? map.as_map().find(key) : nullptr;
    return value != nullptr && !value->is_null() ? value : nullptr;
}

std::string text_of(const Value& map, const char* key)
{
    const Value* value = member(map, key);
    return value ? reference_score_detail_text(*value) : std::string();
}

// A text member that counts as given only when it is not empty.
std::string given_or(const Value& map, const char* key, const std::string& fallback)
{
    const std::string text = text_of(map, key);
    return text.empty() ? fallback : text;
}

std::optional<Value> optional_member(const Value& map, const char* key)
{
    const Value* value = member(map, key);
    return value ? std::optional(*value) : std::nullopt;
}

// Units as a whole number when they are whole, otherwise as given; 0 when absent or not a number.
Value units_value(const Value* value)
{
    // value_rational has to accept a null pointer and give nothing for it, because only that
    // protects the dereference at the end. A float 12.0 has denominator 1 and becomes the integer
    // 12; 12.5 is 25/2 and is returned as given.
    const auto exact = value_rational(value);
    if (!exact) {
        return Value(0);
    }
    if (exact->get_den() == 1) {
        return Value(base::Integer(exact->get_num()));
    }
    return *value;
}

ReferenceScoreDetail normalised_detail(const Value& detail)
{
    ReferenceScoreDetail out;
    out.knowledge_point = text_of(detail, "knowledge_point");
    out.requirement = text_of(detail, "requirement");
    out.standard_answer = text_of(detail, "standard_answer");
    out.candidate_answer = optional_member(detail, "candidate_answer");
    // Status and result fill in for each other, so the order matters: the raw status picks a
    // missing result, then the finished result picks a missing status. A detail with only "正确"
    // gets "correct"; one with neither gets "错误" and "wrong". Given values are kept even when they
    // disagree.
    const std::string status = text_of(detail, "status");
    out.result = given_or(detail, "result", status == "correct" ? "正确" : "错误");
    out.status = given_or(detail, "status", out.result == "正确" ? "correct" : "wrong");
    return out;
}

// A row without details stands for its own single detail.
Value detail_from_row(const Value& row, const std::string& status)
{
    // Absent members are left out of the map, so normalised_detail still sees a missing candidate
    // answer as absent, not as empty text.
    base::Map detail;
    for (const char* key : {"knowledge_point", "requirement", "standard_answer", "candidate_answer"}) {
        if (const Value* value = member(row, key)) {
            detail[key] = *value;
        }
    }
    detail["result"] = given_or(row, "reference_result", status == "correct" ? "正确" : "错误");
    detail["status"] = status;
    return Value(std::move(detail));
}

ReferenceScoreGroup group_of(const Value& row, std::size_t position)
{
    ReferenceScoreGroup group;
    const Value* ordinal = member(row, "ordinal");
    group.ordinal = ordinal ? *ordinal : Value(static_cast<long>(position + 1));
    const Value* maximum = member(row, "max_units");
    // Only a missing or null max_units falls back to score_units; one that is present but not a
    // number counts as 0.
    group.max_units = units_value(maximum ? maximum : member(row, "score_units"));
    group.earned_units = units_value(member(row, "earned_units"));
    group.max_hundredths = optional_member(row, "max_hundredths");
    group.earned_hundredths = optional_member(row, "earned_hundredths");
    group.logic = given_or(row, "logic", "单一");
    group.status = given_or(row, "status", "wrong");
    group.result = given_or(row, "reference_result", group.status == "correct" ? "正确" : "错误");
    const Value* details = member(row, "details");
    // Missing, empty or non-sequence details take the fallback branch, so a group has at least one
    // detail and rowspan is at least 1.
    if (details != nullptr && details->is_sequence() && !details->items().empty()) {
        for (const auto& detail : details->items()) {
            group.details.push_back(normalised_detail(detail));
        }
    } else {
        group.details.push_back(normalised_detail(detail_from_row(row, group.status)));
    }
    group.rowspan = static_cast<int>(group.details.size());
    return group;
}

} // namespace

std::vector<ReferenceScoreGroup> build_reference_score_table_groups(const Value& result)
{
    std::vector<ReferenceScoreGroup> groups;
    const Value* rows = member(result, "rows");
    if (rows == nullptr || !rows->is_sequence()) {
        return groups;
    }
    // A row that is not a map still yields a group, built from defaults: its position plus one as
    // ordinal, 0 units and status "wrong".
    for (std::size_t i = 0; i < rows->items().size(); ++i) {
        groups.push_back(group_of(rows->items()[i], i));
    }
    return groups;
}

} // namespace zedo::ui_kit
