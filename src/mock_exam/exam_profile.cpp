/*
 * Turns the raw sections of a configuration or frozen paper into one continuous numbering.
 * build_exam_profile passes the next free number to normalise_section, which checks the count,
 * works out the section's or the question's points when one is absent, and returns a copy; the
 * totals are summed from that copy. operation_start_index reads the finished profile and relies on
 * `code` being text and `question_count` an integer, as normalise_section leaves them.
 */
#include "mock_exam/exam_profile.h"

#include "base/errors.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

std::int64_t require_positive(const Value& section, const char* field)
{
    const auto number = positive_integer(section.get(field));
    if (!number)
        throw base::ValueError(std::string(field) + " must be a positive integer");
    return *number;
}

std::int64_t integer_or_zero(const Value& config, const char* field)
{
    const Value* value = config.get(field);
    if (value == nullptr || !value->is_int())
        return 0;
    return value->small_int().value_or(0);
}

// A copy of the raw section with its code and title as text, its status defaulted and its points computed.
Value normalise_section(const Value& raw, std::int64_t start)
{
    if (!raw.is_map())
        throw base::ValueError("section must be a dictionary");
    Value section = raw;
    base::Map& map = section.as_map();
    const std::int64_t count = require_positive(raw, "question_count");
    // Without `section_score` the points per question must be a positive integer. With it, a given
    // `score_each` is kept unchecked, so a fraction is allowed there; 4 questions for 30 points
    // without `score_each` get 7.5.
    if (!config_field_present(raw, "section_score")) {
        const std::int64_t each = require_positive(raw, "score_each");
        map.set("section_score", count * each);
    } else {
        const std::int64_t points = require_positive(raw, "section_score");
        if (!config_field_present(raw, "score_each"))
            map.set("score_each", static_cast<double>(points) / static_cast<double>(count));
    }
    const Value* code = raw.get("code");
    const Value* title = raw.get("title");
    const Value* status = raw.get("status");
    map.set("code", code != nullptr ? config_text(*code) : std::string());
    map.set("title", title != nullptr ? config_text(*title) : std::string());
    if (status == nullptr || status->is_null())
        map.set("status", "ready");
    map.set("question_count", count);
    map.set("start_number", start);
    // The end is inclusive: a start of 41 and a count of 3 give 41 to 43, and the next section
    // starts at 44.
    map.set("end_number", start + count - 1);
    return section;
}

} // namespace

ExamProfile build_exam_profile(const Value& config)
{
    ExamProfile profile;
    profile.duration_minutes = integer_or_zero(config, "duration_minutes");
    profile.total_score = integer_or_zero(config, "total_score");
    const Value* sections = config.get("sections");
    // Without a list of sections the profile has a duration and total but no questions; that is no
    // error.
    if (sections == nullptr || !sections->is_sequence())
        return profile;
    std::int64_t next = 1;
    for (const Value& raw : sections->items()) {
        Value section = normalise_section(raw, next);
        const std::int64_t count = section.get("question_count")->as_int64();
        next += count;
        profile.question_count += count;
        if (section.get("code")->as_text() == "choice")
            profile.choice_count += count;
        profile.sections.append(std::move(section));
    }
    return profile;
}

// Choice sections add nothing: after 40 choice questions, operation sections of 3, 2 and 1 start
// at 0, 3 and 5.
std::int64_t operation_start_index(const ExamProfile& profile, std::string_view section_code)
{
    std::int64_t index = 0;
    for (const Value& section : profile.sections.items()) {
        const std::string& code = section.get("code")->as_text();
        if (code == section_code)
            return index;
        if (code != "choice")
            index += section.get("question_count")->as_int64();
    }
    throw base::KeyError(std::string(section_code));
}

} // namespace zedo::mock_exam
