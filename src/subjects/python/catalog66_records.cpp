/*
 * Turns one raw entry of a programming question list into a complete record. The values that need
 * a fallback are worked out first, and the record is then filled from them in one pass, so a value
 * used twice is the same in both places. The list's OperationListRules supply the defaults.
 */
#include <string>

#include "base/record_text.h"
#include "subjects/catalog_choice.h"
#include "subjects/choice_rules.h"
#include "subjects/python/catalog66.h"
#include "subjects/python/catalog66_records.h"

namespace zedo::subjects {

Value normalize_operation_record(const Value& raw, std::size_t position, const OperationListRules& rules) {
    // The map test comes first, so members are only read from a map; an entry that is no map also
    // gives null.
    if (!raw.is_map() || member_text(raw, "title").empty()) {
        return Value();
    }
    Value sessions = exam_session_list(first_present(raw, {"exam_sessions", "exam_versions"}), rules.default_session);
    std::string type = text_of(first_present(raw, {"question_type", "type"}));
    if (type.empty()) {
        type = rules.default_type;
    }
    std::string point = member_text(raw, "knowledge_point");
    // The fallback is the list's default type, not the entry's own type: an entry with type "X"
    // and no point keeps "X" but gets the list's default as its knowledge point.
    if (point.empty()) {
        point = rules.default_type;
    }
    const Value id = id_or_default(raw, rules.first_default_id, position);
    std::string folder = member_text(raw, "candidate_folder");
    if (folder.empty()) {
        folder = DEFAULT_CANDIDATE_FOLDER;
    }
    std::string material = member_text(raw, "material_internal_id");
    // Needs the final id from above, so that an entry without its own material id points to the
    // record's id.
    if (material.empty()) {
        material = id.as_text();
    }
    base::Map record;
    record.set(Value("internal_id"), id);
    record.set(Value("title"), Value(member_text(raw, "title")));
    record.set(Value("question_image"), Value(member_text(raw, "question_image")));
    record.set(Value("question_type"), Value(type));
    record.set(Value("score"), normalized_score(raw.get("score"), Value(rules.default_score)));
    record.set(Value("correct"), Value(member_text(raw, "correct")));
    record.set(Value("analysis"), Value(member_text(raw, "analysis")));
    record.set(Value("knowledge_point"), Value(point));
    record.set(Value("exam_sessions"), sessions);
    record.set(Value("candidate_folder"), Value(folder));
    record.set(Value("raw_materials_folder"), Value(member_text(raw, "raw_materials_folder")));
    record.set(Value("material_internal_id"), Value(material));
    record.set(Value("reference_answer_path"), Value(member_text(raw, "reference_answer_path")));
    record.set(Value("source_text"), Value(member_text(raw, "source_text")));
    // The tags reuse the point, sessions and type of the record itself, fallbacks included, so
    // both always agree.
    record.set(Value("tags"), Value(base::Map{{Value("subject"), Value(PYTHON66_SUBJECT_NAME)},
                                              {Value("category"), Value(rules.category)},
                                              {Value("knowledge_point"), Value(point)},
                                              {Value("exam_sessions"), sessions},
                                              {Value("question_type"), Value(type)}}));
    return Value(std::move(record));
}

} // namespace zedo::subjects
