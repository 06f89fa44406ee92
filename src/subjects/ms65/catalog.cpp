/*
 * Checks the public question bank of a subject 65 catalogue and puts a rebuilt bank in its place.
 * checked_bank has to run first, because the later steps read `choice_questions` without testing
 * for null. The chapters and knowledge points are then gathered into a context that every choice
 * record is normalised against, and they move into the new bank once the records are done.
 */
#include "subjects/ms65/catalog.h"

#include <set>
#include <string>

#include "base/errors.h"
#include "base/record_text.h"
#include "subjects/catalog_choice.h"

namespace zedo::subjects {

namespace {

using base::ValueError;

// The result refers into `catalog` and is not a copy, so the catalogue must outlive it.
const Value& checked_bank(const Value& catalog) {
    const Value* bank = map_member(catalog, "public_foundation_question_bank");
    if (bank == nullptr || list_member(*bank, "choice_questions") == nullptr) {
        throw ValueError("MS65 requires its own public foundation bank");
    }
    for (const char* key : {"basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        if (bank->get(key) != nullptr) {
            throw ValueError("MS65 cannot contain Python operation collections");
        }
    }
    for (const auto& record : bank->get("choice_questions")->items()) {
        const Value* chapter = record.is_map() ? record.get("chapter") : nullptr;
        // The chapter must be exactly the public chapter, untrimmed: a stray blank makes it another chapter.
        if (chapter == nullptr || !chapter->is_text() || chapter->as_text() != PUBLIC_FOUNDATION_CHAPTER) {
            throw ValueError("MS65 cannot contain non-public choice records");
        }
    }
    return *bank;
}

Value public_chapters(const Value& bank) {
    const Value* raw = list_member(bank, "chapters");
    // An absent or empty chapter list is replaced by a single public chapter without knowledge
    // points, so the bank never ends up with no chapter.
    if (raw != nullptr && !raw->items().empty()) {
        return Value::list(raw->items());
    }
    Value chapters = Value::list();
    chapters.append(Value(base::Map{{Value("name"), Value(PUBLIC_FOUNDATION_CHAPTER)},
                                    {Value("knowledge_points"), Value::list()}}));
    return chapters;
}

Value public_knowledge_points(const Value& bank) {
    Value points = Value::list();
    std::set<std::string> seen;
    if (const Value* raw = list_member(bank, "knowledge_points")) {
        for (const auto& item : raw->items()) {
            std::string point = text_of(&item);
            // The set only detects repeats; the list keeps the order of first appearance, so a, b,
            // a gives a, b.
            if (!point.empty() && seen.insert(point).second) {
                points.append(Value(std::move(point)));
            }
        }
    }
    // The catch-all point is added last, unless the bank already lists it, in which case it keeps
    // its own place.
    if (!seen.count("其他")) {
        points.append(Value("其他"));
    }
    return points;
}

} // namespace

Value normalize_ms65_catalog(const Value& catalog) {
    const Value& bank = checked_bank(catalog);
    ChoiceBankContext context;
    context.chapters = public_chapters(bank);
    context.knowledge_points = public_knowledge_points(bank);
    context.subject_name = MS65_SUBJECT_NAME;
    Value choices = Value::list();
    const auto& raw = bank.get("choice_questions")->items();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The number passed is the position in the raw list, counted from 1. A record that comes
        // back null is dropped without renumbering: if the second is dropped, the third is still
        // passed 3.
        Value record = normalize_catalog_choice(raw[i], i + 1, context);
        if (!record.is_null()) {
            choices.append(std::move(record));
        }
    }
    // The context is moved from here, so this has to come after the loop that reads it. Only these
    // four members enter the new bank; anything else the old one held is left behind.
    Value normalized(base::Map{{Value("subject_code"), Value("65")},
                               {Value("chapters"), std::move(context.chapters)},
                               {Value("knowledge_points"), std::move(context.knowledge_points)},
                               {Value("choice_questions"), std::move(choices)}});
    Value result = catalog;
    result.as_map().set(Value("public_foundation_question_bank"), std::move(normalized));
    return result;
}

} // namespace zedo::subjects
