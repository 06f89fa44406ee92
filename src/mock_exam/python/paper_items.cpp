// What the exam windows read from a frozen Python paper, and the migration of attempts saved before papers
// were frozen.

#include <algorithm>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam {
namespace {

using detail::text_member;

// A member of another kind than the fallback counts as missing, so a damaged "image_paths" text
// becomes an empty list and the windows can rely on the container type.
Value copy_or(const Value& map, const char* key, const Value& fallback)
{
    const Value* value = map.get(key);
    return value != nullptr && value->kind() == fallback.kind() ? *value : fallback;
}

bool is_choice(const Value& question)
{
    return text_member(question, "section_code") == "choice";
}

// Turns the option map into (letter, text) tuples in letter order, so the display does not depend
// on the order in which the map was stored. A null text becomes empty, and anything but a map
// gives an empty list.
Value sorted_options(const Value& options)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (options.is_map()) {
        for (const base::MapEntry& entry : options.as_map())
            pairs.emplace_back(config_text(entry.key), entry.value.is_null() ? "" : config_text(entry.value));
    }
    std::sort(pairs.begin(), pairs.end());
    Value list = Value::list();
    for (auto& [letter, text] : pairs)
        list.append(Value::tuple({Value(letter), Value(text)}));
    return list;
}

Value choice_item(const Value& question)
{
    // Members are dereferenced here without a null test, so this may run only on a snapshot that
    // items() has already validated.
    const Value& payload = *question.get("payload");
    std::string explanation = text_member(payload, "explanation");
    if (explanation.empty())
        explanation = text_member(payload, "analysis");
    return Value(base::Map{
        {"id", *question.get("exam_id")},
        {"title", text_member(payload, "title")},
        {"options", sorted_options(copy_or(payload, "options", Value::map()))},
        {"correct_answers", copy_or(payload, "correct_answers", Value::list())},
        {"explanation", explanation},
        {"question_image", text_member(payload, "question_image")},
        {"analysis_image", text_member(payload, "analysis_image")},
        {"title_image", text_member(payload, "title_image")},
        {"image_paths", copy_or(payload, "image_paths", Value::list())},
        {"option_images", copy_or(payload, "option_images", Value::map())},
    });
}

// The payload goes along whole, beside the fields lifted out of it. The exam id is given as both
// "id" and "internal_id", so a reader of either key finds the same question.
Value operation_item(const Value& question)
{
    const Value& payload = *question.get("payload");
    return Value(base::Map{
        {"title", text_member(payload, "title")},
        {"source_text", text_member(payload, "source_text")},
        {"candidate_folder", text_member(payload, "candidate_folder")},
        {"raw_materials_folder", text_member(payload, "raw_materials_folder")},
        {"id", *question.get("exam_id")},
        {"internal_id", *question.get("exam_id")},
        {"number", *question.get("number")},
        {"section", *question.get("section_title")},
        {"section_code", *question.get("section_code")},
        {"score", *question.get("max_score")},
        {"image_paths", copy_or(payload, "image_paths", Value::list())},
        {"payload", payload},
        {"tags", copy_or(payload, "tags", Value::map())},
        {"scoring_config", *question.get("scoring_config")},
    });
}

// Validation comes first and throws, because the item builders do not test for missing members.
// Questions keep their snapshot order, and every one that is not a choice question counts as an
// operation item.
Value items(const Value& paper, bool choice)
{
    validate_python_paper_snapshot(paper);
    Value list = Value::list();
    for (const Value& question : paper.get("questions")->items()) {
        if (is_choice(question) == choice)
            list.append(choice ? choice_item(question) : operation_item(question));
    }
    return list;
}

// The attempt's own strategy wins over the one in its metadata, and "random" stands in when
// neither is set.
std::string attempt_strategy(const Value& attempt)
{
    const Value* own = attempt.get("strategy");
    if (own != nullptr && base::truthy(*own))
        return config_text(*own);
    const Value* metadata = attempt.get("metadata");
    const Value* stored = metadata != nullptr && metadata->is_map() ? metadata->get("strategy") : nullptr;
    return stored != nullptr && base::truthy(*stored) ? config_text(*stored) : "random";
}

std::vector<std::string> id_texts(const Value* ids)
{
    std::vector<std::string> texts;
    if (ids != nullptr && ids->is_sequence()) {
        for (const Value& id : ids->items())
            texts.push_back(config_text(id));
    }
    return texts;
}

} // namespace

Value build_python_choice_questions(const Value& paper)
{
    return items(paper, true);
}

Value build_python_operation_items(const Value& paper)
{
    return items(paper, false);
}

Value migrate_python_attempt(const Value& attempt, const Value& catalog,
                             const std::optional<std::filesystem::path>& asset_root)
{
    const Value* subject = attempt.is_map() ? attempt.get("subject_code") : nullptr;
    if (subject == nullptr || config_text(*subject) != "66")
        throw PythonPaperError("考试存档不属于二级Python");
    Value copy = attempt;
    // A null or empty paper is treated as missing and rebuilt below; a paper of any other non-map
    // type is refused as damaged.
    const Value* paper = copy.get("paper");
    if (paper != nullptr && !paper->is_null() && !paper->is_map())
        throw PythonPaperError("考试存档的试卷快照类型已损坏");
    const std::vector<std::string> stored_ids = id_texts(copy.get("question_ids"));
    Value frozen;
    if (paper != nullptr && paper->is_map() && !paper->as_map().empty()) {
        validate_python_paper_snapshot(*paper);
        frozen = *paper;
    } else {
        // Without a numeric start time this is 0, which is passed on as a given time, so the
        // snapshot does not fall back to the current clock.
        const double started = detail::number_of(copy.get("started_at"));
        // No configuration is passed, so the result is a schema 1 paper, and the stored ids must
        // fill it completely; an attempt with neither paper nor ids fails here.
        frozen = build_python_paper_snapshot(catalog, stored_ids, attempt_strategy(copy), started, asset_root);
    }
    const Value* paper_ids = frozen.get("question_ids");
    // The order counts as well as the ids. An attempt without stored ids is accepted and takes
    // over those of the paper.
    if (!stored_ids.empty() && stored_ids != id_texts(paper_ids))
        throw PythonPaperError("考试存档题号与试卷快照不一致");
    // Must stay before the move below, since paper_ids points into the frozen snapshot.
    copy.as_map().set("question_ids", *paper_ids);
    copy.as_map().set("paper", std::move(frozen));
    return copy;
}

} // namespace zedo::mock_exam
