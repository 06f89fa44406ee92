/*
 * Checks exam templates against the built-in subject table and merges them into configurations.
 * resolve_template asks the client for a template and passes it to apply_template, which validates
 * it, matches the local sections and recomputes the points; on failure there the configuration
 * stays as it was. Continuing an exam takes another path: resume_config runs the check of the exam
 * kind, then config_from_frozen_paper copies the paper's own sections, duration and total, so a
 * newer template does not change a started exam.
 */
#include "mock_exam/exam_templates.h"

#include <cmath>
#include <functional>

#include "base/errors.h"
#include "mock_exam/exam_kinds.h"
#include "mock_exam/exam_template_client.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw base::ValueError(message);
}

// A float is refused even when it is whole, and so is an integer that small_int cannot give.
bool integer_in(const Value* value, std::int64_t low, std::int64_t high)
{
    if (value == nullptr || !value->is_int())
        return false;
    const auto number = value->small_int();
    return number && *number >= low && *number <= high;
}

void require_range(const Value& profile, const char* field, const std::string& label, std::int64_t low,
                   std::int64_t high)
{
    if (!integer_in(profile.get(field), low, high))
        fail(label + "必须是" + std::to_string(low) + "到" + std::to_string(high) + "之间的整数");
}

bool same_text(const Value* value, const Value* expected)
{
    return value != nullptr && value->is_text() && expected != nullptr && value->as_text() == expected->as_text();
}

// Sections are paired by position, so the template must list the table's codes and titles in the
// same order; the counts may differ. Counts of 100, 60 and 40 just meet the total limit, and one
// question more makes 201 and is refused. An integer `available_count` in the table can lower a
// section's limit further.
void check_sections(const Value& sections, const Value& row_sections)
{
    if (!sections.is_list() || sections.items().empty() || sections.items().size() != row_sections.items().size())
        fail("模拟考试题型不完整");
    std::int64_t total = 0;
    for (std::size_t i = 0; i < sections.items().size(); ++i) {
        const Value& entry = sections.items()[i];
        const Value& known = row_sections.items()[i];
        if (!entry.is_map() || !same_text(entry.get("code"), known.get("code")) ||
            !same_text(entry.get("title"), known.get("title")))
            fail("模拟考试题型与全真题库不一致");
        const std::string title = known.get("title")->as_text();
        require_range(entry, "question_count", title + "题量", 1, 100);
        const std::int64_t count = entry.get("question_count")->as_int64();
        const Value* capacity = known.get("available_count");
        if (capacity != nullptr && capacity->is_int() && count > capacity->as_int64())
            fail(title + "题量超过已知题库容量");
        total += count;
    }
    if (total > 200)
        fail("模拟考试总题量不能超过200题");
}

bool enabled(const Value& config)
{
    const Value* flag = config.get("enabled");
    return flag != nullptr && base::truthy(*flag);
}

double number_of(const Value* value)
{
    if (value == nullptr || !value->is_number())
        return 0;
    return value->is_int() ? value->as_int().get_d() : value->as_float();
}

// Points as the configuration stores them: a whole number as an int.
Value points_value(double points)
{
    // 9e15 lies below 2^53, up to which a double holds whole numbers exactly, so the cast loses
    // nothing; infinity and NaN fail the test and stay floating-point. 40.0 is stored as 40, while
    // 7.5 stays 7.5.
    if (points == std::floor(points) && std::fabs(points) < 9e15)
        return Value(static_cast<std::int64_t>(points));
    return Value(points);
}

// The points follow from the count alone. In the last case a pair of questions is worth 25 and a
// single one left over 10: 2 give 25, 3 give 35, 4 give 50.
double python_points(std::string_view code, std::int64_t count)
{
    if (code == "basic_operation")
        return 5.0 * static_cast<double>(count);
    if (code == "comprehensive_application")
        return 20.0 * static_cast<double>(count);
    return 25.0 * static_cast<double>(count / 2) + 10.0 * static_cast<double>(count % 2);
}

// Sets the section's title, count and points from the template entry; gives the points.
double merge_section(base::Map& section, const Value& entry, const Value& known, std::string_view subject_code)
{
    const std::string code = section.at("code").as_text();
    const std::int64_t count = entry.get("question_count")->as_int64();
    const bool python = subject_code == "66" && code != "choice";
    double points = static_cast<double>(count);
    if (python) {
        points = python_points(code, count);
    } else if (code != "choice") {
        // Outside the Python exam a section keeps its points whatever the template's count.
        // Without `section_score` they come from `score_each` times the table's default count, not
        // the new count: 10 each with a default of 3 remain 30 points for 4 questions, now 7.5
        // each.
        const Value* configured = section.find("section_score");
        points = configured != nullptr && configured->is_number()
                     ? number_of(configured)
                     : number_of(section.find("score_each")) * number_of(known.get("default_question_count"));
    }
    section.set("title", *entry.get("title"));
    section.set("question_count", count);
    if (code == "choice") {
        section.set("score_each", 1);
        // Removed because build_exam_profile would otherwise take an old `section_score` instead
        // of count times `score_each`.
        section.erase(Value("section_score"));
    } else {
        section.set("section_score", points_value(points));
        section.set("score_each", points / static_cast<double>(count));
    }
    return points;
}

} // namespace

// A profile that is no map has no code and fails as a subject mismatch. The profile is returned as
// given, extra members included.
Value validate_template(const Value& profile, std::string_view subject_code)
{
    const Value row = subject_template(subject_code);
    const Value* code = profile.is_map() ? profile.get("code") : nullptr;
    if (code == nullptr || config_text(*code) != row.get("code")->as_text())
        fail("模拟考试模板科目不匹配");
    require_range(profile, "duration_minutes", "考试时长", 1, 600);
    require_range(profile, "revision", "配置版本", 0, 2147483647);
    const Value* sections = profile.get("sections");
    check_sections(sections != nullptr ? *sections : Value(), *row.get("sections"));
    return profile;
}

Value apply_template(const Value& config, const Value& profile, std::string_view subject_code)
{
    // Comes before the test for a disabled configuration, so a bad template throws even where
    // nothing would be merged.
    const Value valid = validate_template(profile, subject_code);
    const Value row = subject_template(subject_code);
    Value merged = config.is_map() ? config : Value::map();
    if (!row.get("runtime_enabled")->as_bool() || !enabled(merged))
        return merged;
    const Value* sections = merged.get("sections");
    const auto& known = row.get("sections")->items();
    const auto& entries = valid.get("sections")->items();
    // The merge below pairs local sections, template entries and table rows by index, so the local
    // sections must match the table in number and order too.
    bool same = sections != nullptr && sections->is_list() && sections->items().size() == known.size();
    for (std::size_t i = 0; same && i < known.size(); ++i) {
        const Value* code = sections->items()[i].get("code");
        same = sections->items()[i].is_map() && same_text(code, known[i].get("code"));
    }
    if (!same)
        fail("本机模拟考试适配器与模板题型不一致");
    // `sections` points into `merged`, so the changes go into a copy that replaces the member at
    // the end.
    Value updated = *sections;
    double total = 0;
    for (std::size_t i = 0; i < known.size(); ++i)
        total += merge_section(updated.items()[i].as_map(), entries[i], known[i], subject_code);
    base::Map& map = merged.as_map();
    map.set("duration_minutes", *valid.get("duration_minutes"));
    map.set("total_score", points_value(total));
    map.set("sections", std::move(updated));
    map.set("_template_revision", *valid.get("revision"));
    return merged;
}

// The paper's fields replace those of the configuration, and a missing or null revision is stored
// as 0. An empty paper leaves the configuration as it is; a paper without a subject code is
// accepted, one with a different code is refused.
Value config_from_frozen_paper(const Value& config, const Value& paper, std::string_view subject_code)
{
    Value copy = config.is_map() ? config : Value::map();
    if (!paper.is_map() || paper.as_map().empty())
        return copy;
    const Value* paper_subject = paper.get("subject_code");
    if (paper_subject != nullptr && !paper_subject->is_null() && config_text(*paper_subject) != subject_code)
        fail("考试快照科目不匹配");
    for (const char* field : {"sections", "duration_minutes", "total_score"}) {
        if (paper.get(field) == nullptr)
            fail(std::string("考试快照缺少配置字段：") + field);
    }
    base::Map& map = copy.as_map();
    for (const char* field : {"sections", "duration_minutes", "total_score"})
        map.set(field, *paper.get(field));
    const Value* revision = paper.get("template_revision");
    map.set("_template_revision", revision != nullptr && !revision->is_null() ? *revision : Value(0));
    return copy;
}

// A subject outside the three named here and a kind without a registered check end in the same
// refusal. The check may add keys, but the paper's sections, duration and total are copied over
// them afterwards.
Value resume_config(const Value& paper, std::string_view subject_code)
{
    base::Map config{{"enabled", true}, {"subject_code", std::string(subject_code)}};
    std::function<void(const Value&, std::string_view, base::Map&)> check;
    if (subject_code == "66")
        check = exam_kind_hooks(ExamKind::python).check_resume;
    else if (subject_code == "14" || subject_code == "15")
        check = exam_kind_hooks(ExamKind::office).check_resume;
    if (!check)
        fail("当前科目尚未实现考试恢复");
    check(paper, subject_code, config);
    return config_from_frozen_paper(Value(std::move(config)), paper, subject_code);
}

Value resolve_template(const Value& config, std::string_view subject_code, const ExamTemplateClient* client)
{
    Value copy = config.is_map() ? config : Value::map();
    if (!enabled(copy))
        return copy;
    // Looked up before the try block, so an error from the lookup is not swallowed by the
    // fallback.
    if (!subject_template(subject_code).get("runtime_enabled")->as_bool())
        return copy;
    try {
        // Declared here so that a default client lives until the return. It is built inside the
        // try block, so a refused base address also keeps the configuration.
        std::optional<ExamTemplateClient> fallback;
        if (client == nullptr)
            client = &fallback.emplace();
        const std::optional<Value> profile = client->subject(subject_code);
        return profile ? apply_template(copy, *profile, subject_code) : copy;
    } catch (const std::exception&) {
        // Any other failure of the optional server template keeps the catalogue's own block.
        return copy;
    }
}

} // namespace zedo::mock_exam
