/*
 * Converts raw catalogue questions one by one into records of a fixed shape, accepting alternative
 * field names and filling gaps with defaults. normalize_catalog_choice drops entries without
 * content, settles the knowledge point and chapter, registers them in the caller's context and
 * then builds the record. Because calls add to that context, order matters: a point registered by
 * one record can decide the chapter of a later record that names none. Use one context for a whole
 * bank.
 */
#include "subjects/catalog_choice.h"

#include <string>

#include "base/record_text.h"
#include "base/text.h"
#include "subjects/choice_rules.h"

namespace zedo::subjects {

namespace {

constexpr const char* OTHER_POINT = "其他";
constexpr const char* REFERENCE_MARK = "【参考答案】";

// Everything other than the two multiple-choice spellings ends as "单选", including a missing or
// unknown type.
std::string choice_question_type(const Value& raw) {
    std::string type = text_of(first_present(raw, {"question_type", "type"}));
    if (type == "单选题") {
        type = "单选";
    } else if (type == "多选题") {
        type = "多选";
    }
    return type == "多选" ? type : std::string("单选");
}

bool list_has_text(const Value& list, const std::string& text) {
    for (const auto& item : list.items()) {
        if (item.is_text() && item.as_text() == text) {
            return true;
        }
    }
    return false;
}

// The record's own chapter wins, then the first chapter listing the point, then the first chapter
// of all; with no chapters the result is empty. A new point without a chapter therefore lands in
// the first one.
std::string chapter_for(const Value& raw, const std::string& point, const Value& chapters) {
    std::string chapter = member_text(raw, "chapter");
    if (!chapter.empty()) {
        return chapter;
    }
    for (const auto& entry : chapters.items()) {
        const Value* points = list_member(entry, "knowledge_points");
        if (points != nullptr && list_has_text(*points, point)) {
            return member_text(entry, "name");
        }
    }
    return chapters.items().empty() ? std::string() : member_text(chapters.items().front(), "name");
}

// The placeholder "其他" goes into the overall list but never into a chapter. When no chapter has
// the given name, none is created and only the overall list grows.
void join_point(ChoiceBankContext& context, const std::string& chapter, const std::string& point) {
    if (point != OTHER_POINT) {
        for (auto& entry : context.chapters.items()) {
            if (!entry.is_map() || member_text(entry, "name") != chapter) {
                continue;
            }
            Value* points = entry.as_map().find("knowledge_points");
            if (points == nullptr || !points->is_list()) {
                entry.as_map().set(Value("knowledge_points"), Value::list());
                // Looked up again because the earlier pointer was null or referred to the value
                // just replaced.
                points = entry.as_map().find("knowledge_points");
            }
            if (!list_has_text(*points, point)) {
                points->append(Value(point));
            }
            break;
        }
    }
    if (!list_has_text(context.knowledge_points, point)) {
        context.knowledge_points.append(Value(point));
    }
}

// Reference "B" with analysis "x" gives "【参考答案】B", a line break and "【解析】x". Testing for the mark
// keeps the reference from being added a second time to text that already holds it.
std::string analysis_with_reference(const Value& raw) {
    std::string analysis = member_text(raw, "analysis");
    const std::string reference = member_text(raw, "reference_answer");
    if (!reference.empty() && analysis.find(REFERENCE_MARK) == std::string::npos) {
        analysis = std::string(REFERENCE_MARK) + reference + "\n【解析】" + analysis;
    }
    return analysis;
}

// A `source_text` member decides the result even when its text is blank; `source` is consulted
// only if that member is absent, first as a map and then as plain text.
std::string choice_source_text(const Value& raw) {
    if (const Value* direct = raw.get("source_text")) {
        return text_of(direct);
    }
    const Value* source = raw.get("source");
    if (source != nullptr && source->is_map()) {
        return member_text(*source, "source_text");
    }
    return source != nullptr && source->is_text() ? base::strip(source->as_text()) : std::string();
}

const Value* choice_sessions(const Value& raw) {
    if (const Value* sessions = first_present(raw, {"exam_sessions", "exam_versions"})) {
        return sessions;
    }
    const Value* source = map_member(raw, "source");
    return source != nullptr ? source->get("exam_sessions") : nullptr;
}

} // namespace

// With a first default of 7704, position 1 gives "7704" and position 3 gives "7706". Since the
// number follows the position, a dropped entry leaves a gap and does not shift the ids after it.
// Position 0 would give a number below the default.
Value id_or_default(const Value& raw, long long first_default, std::size_t position) {
    std::string id = member_text(raw, "internal_id");
    if (id.empty()) {
        id = std::to_string(first_default + static_cast<long long>(position) - 1);
    }
    return Value(id);
}

// Both null returns happen before `context` is touched, so a dropped entry adds no knowledge
// point.
Value normalize_catalog_choice(const Value& raw, std::size_t position, ChoiceBankContext& context) {
    if (!raw.is_map()) {
        return Value();
    }
    const std::string title = text_of(first_present(raw, {"title", "stem"}));
    const std::string image = text_of(first_present(raw, {"question_image", "stem_image"}));
    // An image alone is enough, so a question whose text is entirely in the picture is kept with
    // an empty title.
    if (title.empty() && image.empty()) {
        return Value();
    }
    auto options = read_choice_options(raw, 'A', 'G', true);
    // Only an options map without entries is replaced; the option images stay as they were read.
    if (options.options.as_map().empty()) {
        options.options = empty_abcd_options();
    }
    std::string point = member_text(raw, "knowledge_point");
    if (point.empty()) {
        point = OTHER_POINT;
    }
    // The chapter must be settled first, as join_point uses its name to find the list that
    // receives the point.
    const std::string chapter = chapter_for(raw, point, context.chapters);
    join_point(context, chapter, point);
    const std::string type = choice_question_type(raw);
    const Value sessions = exam_session_list(choice_sessions(raw), 77);

    base::Map record;
    record.set(Value("internal_id"), id_or_default(raw, 7704, position));
    record.set(Value("title"), Value(title));
    record.set(Value("question_image"), Value(image));
    record.set(Value("question_type"), Value(type));
    record.set(Value("options"), std::move(options.options));
    record.set(Value("option_images"), std::move(options.option_images));
    record.set(Value("score"), normalized_score(raw.get("score"), Value(1)));
    record.set(Value("correct_answers"), answer_labels(first_present(raw, {"correct_answers", "correct", "answer"})));
    record.set(Value("analysis"), Value(analysis_with_reference(raw)));
    record.set(Value("analysis_image"), Value(member_text(raw, "analysis_image")));
    record.set(Value("chapter"), Value(chapter));
    record.set(Value("knowledge_point"), Value(point));
    record.set(Value("exam_sessions"), sessions);
    record.set(Value("source_text"), Value(choice_source_text(raw)));
    // The tags repeat values from the record itself, using the same locals, so the two agree. Code
    // that later changes a chapter or point must update both places.
    record.set(Value("tags"), Value(base::Map{{Value("subject"), Value(context.subject_name)},
                                              {Value("category"), Value("choice_question")},
                                              {Value("chapter"), Value(chapter)},
                                              {Value("knowledge_point"), Value(point)},
                                              {Value("exam_sessions"), sessions},
                                              {Value("question_type"), Value(type)}}));
    return Value(std::move(record));
}

} // namespace zedo::subjects
