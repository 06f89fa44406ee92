// The frozen Python paper: every question record, image path and scoring configuration copied into one
// snapshot, so that later changes of the bank or the content cannot change a running or finished exam.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "base/file_read.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {
namespace detail {

void check_choice_content(const Value& payload, const std::string& id)
{
    // Has to come first: it establishes that the options are a usable map before they are read as
    // one below.
    bool complete = usable_choice(payload);
    const Value* answers = payload.get("correct_answers");
    complete = complete && answers != nullptr && answers->is_sequence() && !answers->items().empty();
    if (complete) {
        const base::Map& options = payload.get("options")->as_map();
        // One unknown letter is enough to fail: with options A to D, the answers A and E are
        // refused.
        for (const Value& letter : answers->items())
            complete = complete && options.contains(config_text(letter));
    }
    if (!complete)
        throw PythonPaperError("第" + id + "题选择题内容不完整");
}

// Points scored 3, 3 and 4 pass for a 10-point question; 3, 3 and 3 do not.
void check_scoring_config(const Value* config, double points, const std::string& id)
{
    const Value* list = config != nullptr && config->is_map() ? config->get("points") : nullptr;
    if (list == nullptr || !list->is_list() || list->items().empty())
        throw PythonPaperError("第" + id + "题缺少完整评分配置");
    double sum = 0;
    for (const Value& point : list->items()) {
        const Value* score = point.is_map() ? point.get("score") : nullptr;
        if (!point.is_map())
            throw PythonPaperError("第" + id + "题缺少完整评分配置");
        if (score == nullptr || !score->is_number())
            throw PythonPaperError("第" + id + "题评分点分值无效");
        const double value = number_of(score);
        // NaN has to be caught here, because the comparison of the sum below is false for NaN and
        // would let it through.
        if (!std::isfinite(value) || value < 0)
            throw PythonPaperError("第" + id + "题评分点总分与题目分值不一致");
        sum += value;
    }
    // The tolerance absorbs binary rounding, as when ten scores of 0.1 do not add up to exactly 1.
    if (std::fabs(sum - points) > 0.000001)
        throw PythonPaperError("第" + id + "题评分点总分与题目分值不一致");
}

std::string tag_category(std::string_view section_code)
{
    return section_code == "choice" ? "choice_question" : std::string(section_code);
}

} // namespace detail

namespace {

using std::filesystem::path;

[[noreturn]] void fail(const std::string& message)
{
    throw PythonPaperError(message);
}

std::string absolute_text(const path& root, const std::string& text)
{
    // An empty text means no picture and must stay empty; joined to the root it would name the
    // root folder itself.
    if (text.empty())
        return text;
    const path given = base::utf8_path(text);
    // Normalised by text alone, without touching the disk: "a/../b.png" becomes "b.png" under the
    // root whether or not the file exists.
    return base::path_utf8((given.is_absolute() ? given : root / given).lexically_normal());
}

// Leaves every picture member present and of a fixed type: missing single pictures become empty
// texts, a missing or mistyped list becomes an empty list, and the option map keeps only letters
// that have a picture.
void absolutise(base::Map& payload, const path& root)
{
    for (const char* key : {"question_image", "title_image", "analysis_image"})
        payload.set(key, absolute_text(root, detail::text_member(Value(payload), key)));
    Value images = Value::list();
    const Value* given = payload.find("image_paths");
    if (given != nullptr && given->is_sequence()) {
        for (const Value& image : given->items())
            images.append(absolute_text(root, config_text(image)));
    }
    // Replaces the list only after the loop has finished with it, since the pointer read above
    // refers into this same payload.
    payload.set("image_paths", std::move(images));
    base::Map options;
    const Value* option_images = payload.find("option_images");
    if (option_images != nullptr && option_images->is_map()) {
        for (const base::MapEntry& entry : option_images->as_map()) {
            const std::string image = entry.value.is_null() ? std::string() : config_text(entry.value);
            if (!image.empty())
                options.set(config_text(entry.key), absolute_text(root, image));
        }
    }
    payload.set("option_images", Value(std::move(options)));
}

Value operation_images(const Value& record, const path& root, const std::string& section, const std::string& id)
{
    Value images = Value::list();
    const Value* given = record.get("image_paths");
    // A non-empty list in the record is final, even if all its entries turn out blank; the
    // question's picture folder is consulted only when the record lists nothing.
    if (given != nullptr && given->is_sequence() && !given->items().empty()) {
        for (const Value& image : given->items()) {
            const std::string text = base::strip(config_text(image));
            if (!text.empty())
                images.append(absolute_text(root, text));
        }
        return images;
    }
    return question_picture_paths(root, section, id);
}

// The record's own configuration wins. Otherwise the file under the section's folder is tried
// before the one directly under the id. With neither, the configuration stays null and the check
// at the end reports it as missing.
Value scoring_config(const Value& record, const path& root, const std::string& section, const std::string& id,
                     double points)
{
    const Value* own = record.get("scoring_config");
    Value config = own != nullptr && !own->is_null() ? *own : Value();
    if (config.is_null()) {
        const path base = root / "assets" / "scoring" / "python_2";
        for (const path& file : {base / zedo::base::utf8_path(section) / zedo::base::utf8_path(id) / "scoring.json", base / zedo::base::utf8_path(id) / "scoring.json"}) {
            // The error code keeps an inaccessible path from throwing, so it counts as absent and
            // the next place is tried.
            std::error_code error;
            if (!std::filesystem::is_regular_file(file, error))
                continue;
            try {
                config = base::json::parse(base::read_file_limited(file, 16 * 1024 * 1024));
            } catch (const std::exception& problem) {
                // A file that exists but cannot be read or parsed ends the build instead of
                // falling through to the second place, which might hold different scoring.
                fail("第" + id + "题评分配置无法读取：" + problem.what());
            }
            break;
        }
    }
    detail::check_scoring_config(&config, points, id);
    return config;
}

// Ids become folder names in the scoring lookup, so separators and the dot names are refused, as
// is surrounding blank space.
bool valid_id(const std::string& id)
{
    return !id.empty() && base::strip(id) == id && id.find('/') == std::string::npos &&
           id.find('\\') == std::string::npos && id != "." && id != "..";
}

// Matches the stored "internal_id" only; a record without one cannot be found by its position. The
// result refers into the bank's list and is valid only as long as that list.
const Value& unique_record(const Value::Items& list, const std::string& id, std::size_t number,
                           const std::string& title)
{
    const Value* found = nullptr;
    int matches = 0;
    for (const Value& record : list) {
        const Value* own = record.get("internal_id");
        if (record.is_map() && own != nullptr && !own->is_null() && config_text(*own) == id) {
            found = &record;
            ++matches;
        }
    }
    // The search does not stop at the first hit, so that an id held by two records fails just like
    // an unknown one.
    if (matches != 1)
        fail("第" + std::to_string(number) + "题在" + title + "题库中不存在或不唯一：" + id);
    return *found;
}

// The record's payload for the paper: its own fields with the paper's identity, category and points.
Value payload_of(const Value& record, const std::string& id, const Value& section, std::int64_t points)
{
    // Works on a copy, so the catalogue's record keeps its own category, score and tags.
    Value payload = record;
    base::Map& map = payload.as_map();
    const std::string code = section.get("code")->as_text();
    const std::string title = section.get("title")->as_text();
    map.set("internal_id", id);
    map.set("category", title);
    map.set("score", points);
    const Value* tags = record.get("tags");
    Value copy = tags != nullptr && tags->is_map() ? *tags : Value::map();
    copy.as_map().set("category", detail::tag_category(code));
    map.set("tags", std::move(copy));
    if (!config_field_present(payload, "question_type"))
        map.set("question_type", title);
    // Must follow the step above, which makes sure that "question_type" exists; a record naming
    // neither gets the section title for both.
    if (!config_field_present(payload, "type"))
        map.set("type", *map.find("question_type"));
    return payload;
}

Value question_entry(const Value& record, const std::string& id, std::size_t position, const Value& section,
                     std::int64_t points, const path& root)
{
    const std::string code = section.get("code")->as_text();
    Value payload = payload_of(record, id, section, points);
    base::Map entry{{"exam_id", id},
                    {"source_id", id},
                    {"number", static_cast<std::int64_t>(position + 1)},
                    {"section_code", code},
                    {"section_title", *section.get("title")},
                    {"status", "ready"},
                    {"max_score", points}};
    // Choice questions are checked for content and get absolute picture paths. Operation questions
    // instead need a scoring configuration that adds up to their points, which is stored in the
    // entry as well as in the payload.
    if (code == "choice") {
        detail::check_choice_content(payload, id);
        absolutise(payload.as_map(), root);
    } else {
        const Value config = scoring_config(record, root, code, id, static_cast<double>(points));
        payload.as_map().set("scoring_config", config);
        payload.as_map().set("image_paths", operation_images(record, root, code, id));
        entry.set("scoring_config", config);
    }
    entry.set("payload", std::move(payload));
    return Value(std::move(entry));
}

// In schema 1 the score must equal the fixed points of its position in the paper. In schema 2 the
// expected value is the record's own, so only the section's native values limit it.
std::int64_t checked_points(const Value& record, std::size_t position, bool schema_one, const std::string& code)
{
    const Value* score = record.get("score");
    const double own = detail::number_of(score);
    const double expected =
        schema_one ? static_cast<double>(detail::standard_points(static_cast<std::int64_t>(position))) : own;
    if (score == nullptr || !score->is_number() || own != expected || !detail::native_points(code, own))
        fail("第" + std::to_string(position + 1) + "题的题型或分值与考试题号不一致");
    return static_cast<std::int64_t>(own);
}

// The exact count checked here is what lets the build loop index the ids without a bounds test.
void check_ids(const std::vector<std::string>& ids, std::int64_t total)
{
    if (static_cast<std::int64_t>(ids.size()) != total)
        fail("Python试卷必须包含" + std::to_string(total) + "道题");
    for (const std::string& id : ids) {
        if (!valid_id(id))
            fail("Python试卷题号无效");
    }
    if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size())
        fail("Python试卷不能包含重复题号");
}

} // namespace

Value build_python_paper_snapshot(const Value& catalog, const std::vector<std::string>& question_ids,
                                  const std::string& strategy, std::optional<double> created_at,
                                  const std::optional<std::filesystem::path>& asset_root, const Value& config)
{
    const Value* bank = catalog.is_map() ? catalog.get("python_question_bank") : nullptr;
    if (bank == nullptr || !bank->is_map())
        fail("缺少二级Python题库，不能恢复旧考试");
    if (strategy != "random" && strategy != "custom")
        fail("Python试卷选题方式无效");
    // Has to be read from the argument, because the normalised configuration is filled in even
    // when none was given.
    const bool schema_one = config.is_null();
    Value normalised = python_exam_config(config);
    std::int64_t total_count = 0;
    for (const Value& section : normalised.get("sections")->items())
        total_count += section.get("question_count")->as_int64();
    check_ids(question_ids, total_count);
    const path root = asset_root ? *asset_root : shell::catalog_location().resource_dir;
    Value questions = Value::list();
    Value sections = Value::list();
    std::int64_t total = 0;
    // Runs on across the sections, so the ids must be in section order: in the standard paper
    // positions 0 to 39 are choice questions and 40 is the first basic one. An id in the wrong
    // section's place is not found in that section's bank.
    std::size_t position = 0;
    for (const Value& section : normalised.get("sections")->items()) {
        const std::string code = section.get("code")->as_text();
        const Value::Items& list = detail::bank_list(*bank, section.get("bank_key")->as_text());
        std::int64_t section_total = 0;
        const std::int64_t count = section.get("question_count")->as_int64();
        for (std::int64_t k = 0; k < count; ++k, ++position) {
            const std::string& id = question_ids[position];
            const Value& record = unique_record(list, id, position + 1, section.get("title")->as_text());
            const std::int64_t points = checked_points(record, position, schema_one, code);
            questions.append(question_entry(record, id, position, section, points, root));
            section_total += points;
        }
        Value frozen = section;
        frozen.as_map().set("section_score", section_total);
        // An average, since the scores within a section may differ: simple questions of 10 and 15
        // points give 25 in total and 12.5 each.
        frozen.as_map().set("score_each", static_cast<double>(section_total) / static_cast<double>(count));
        sections.append(std::move(frozen));
        total += section_total;
    }
    Value ids = Value::list();
    for (const std::string& id : question_ids)
        ids.append(id);
    // The totals come from the records' checked scores, while the length comes from the normalised
    // configuration.
    base::Map paper{{"subject_code", "66"},
                    {"exam_kind", "python"},
                    {"schema_version", schema_one ? 1 : 2},
                    {"paper_id", base::uuid4()},
                    {"strategy", strategy},
                    {"created_at", created_at.value_or(wall_clock_seconds())},
                    {"question_ids", ids},
                    {"questions", questions},
                    {"duration_minutes", *normalised.get("duration_minutes")},
                    {"total_score", total},
                    {"sections", sections}};
    // Recorded only for schema 2; a paper made without a configuration never names a revision.
    const Value* revision = normalised.get("_template_revision");
    if (!schema_one && revision != nullptr)
        paper.set("template_revision", *revision);
    Value snapshot(std::move(paper));
    // The same check that the readers of a stored paper run, so a snapshot they would refuse is
    // never handed out.
    validate_python_paper_snapshot(snapshot);
    return snapshot;
}

} // namespace zedo::mock_exam
