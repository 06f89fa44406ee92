/*
 * Groups the records of a question bank by knowledge-point label and checks a list of chosen
 * positions before it is used. Both functions speak of positions from 0 in the bank, so a choice's
 * indices fit the check as long as the same bank's size is passed as the count. Neither keeps
 * state between calls.
 */
#include "pages/office/knowledge_point_filter.h"

#include <algorithm>
#include <set>

#include "base/errors.h"
#include "base/text.h"

namespace zedo::pages {

using base::Value;

std::vector<KnowledgePointChoice> knowledge_point_choices(const Value& records) {
    std::vector<KnowledgePointChoice> choices;
    KnowledgePointChoice unlabelled{UNLABELLED_KNOWLEDGE_POINT, {}};
    const Value::Items none;
    const Value::Items& items = records.is_sequence() ? records.items() : none;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Labels are collected per record, so a label repeated inside one record adds its position
        // once.
        std::set<std::string> labels;
        const Value* points = items[index].is_map() ? items[index].get("knowledge_points") : nullptr;
        for (const auto& point : points != nullptr && points->is_sequence() ? points->items() : none) {
            const Value* label = point.is_map() ? point.get("label") : nullptr;
            const std::string text = label != nullptr && label->is_text() ? base::strip(label->as_text()) : std::string();
            if (text.empty() || !labels.insert(text).second) {
                continue;
            }
            // The linear search keeps choices in order of first appearance, which a sorted map
            // would lose.
            auto found = std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.label == text; });
            if (found == choices.end()) {
                found = choices.insert(choices.end(), KnowledgePointChoice{text, {}});
            }
            found->indices.push_back(index);
        }
        // A record that is not a map, or whose labels are all blank, also ends up here, so no
        // position drops out of the choices.
        if (labels.empty()) {
            unlabelled.indices.push_back(index);
        }
    }
    if (!unlabelled.indices.empty()) {
        choices.push_back(std::move(unlabelled));
    }
    return choices;
}

std::vector<std::size_t> validated_question_indices(const Value& indices, std::size_t question_count) {
    if (!indices.is_sequence() || indices.items().empty()) {
        throw base::ValueError("question_indices must be a non-empty list or tuple");
    }
    std::vector<std::size_t> positions;
    std::set<std::size_t> seen;
    for (const auto& item : indices.items()) {
        // With 5 questions, 4 passes while 5 and -1 throw; a rejected entry fails the whole list,
        // and no partial result is returned.
        const std::optional<std::int64_t> number = item.is_int() ? item.small_int() : std::nullopt;
        if (!number || *number < 0 || static_cast<std::uint64_t>(*number) >= question_count) {
            throw base::ValueError("question_indices contains an out-of-range question index");
        }
        const auto position = static_cast<std::size_t>(*number);
        if (!seen.insert(position).second) {
            throw base::ValueError("question_indices cannot contain duplicate question indices");
        }
        positions.push_back(position);
    }
    return positions;
}

} // namespace zedo::pages
