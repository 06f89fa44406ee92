// The complete check of a stored Level 1 paper, without any bank.

#include <set>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/paper_detail.h"

namespace zedo::mock_exam {
namespace {

// Decides whether a stored paper agrees with the exam profile recomputed from the paper itself.
// `valid_office_paper_snapshot` builds that profile first, then compares the stored sections with
// it, and last walks the questions. The order matters: the stored question counts are held against
// the length of `questions` before the questions step starts to index that list. The first
// disagreement ends the check with false, and so does an exception from a step.
bool sections_consistent(const Value& paper, const ExamProfile& profile, std::size_t questions)
{
    // Stored and computed sections are paired by position, so the lists must have equal lengths
    // before the loop indexes the profile's.
    const Value* stored = paper.get("sections");
    if (stored == nullptr || !stored->is_list() || stored->items().size() != profile.sections.items().size())
        return false;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < stored->items().size(); ++i) {
        const Value& section = stored->items()[i];
        const Value& computed = profile.sections.items()[i];
        if (!section.is_map() || !positive_integer(section.get("question_count")))
            return false;
        sum += section.get("question_count")->as_int64();
        for (const char* key : {"start_number", "end_number"}) {
            const Value* own = section.get(key);
            if (own == nullptr || !base::strict_equal(*own, *computed.get(key)))
                return false;
        }
    }
    return sum == static_cast<std::int64_t>(questions);
}

// `number` is the question's 1-based place in the whole paper, `score` the share worked out for
// it. With code `wps_sheet`, question 23 needs the exam_id `wps_sheet:pending:23` and an empty
// source when pending, but `wps_sheet:a1` for the source `a1` when ready.
bool question_consistent(const Value& question, const Value& section, std::int64_t number, double score)
{
    if (!question.is_map())
        return false;
    const Value* own_number = question.get("number");
    const std::string code = section.get("code")->as_text();
    const bool pending = detail::pending_section(section);
    const std::string source = member_text(question, "source_id");
    const Value* payload = question.get("payload");
    const std::string exam_id = member_text(question, "exam_id");
    const bool identity = pending ? exam_id == code + ":pending:" + std::to_string(number) && source.empty()
                                  : question.get("source_id")->is_text() && !source.empty() &&
                                        exam_id == code + ":" + source;
    // The score is compared exactly, so the stored number must be the same double that dividing
    // whole hundredths by 100.0 gives.
    return own_number != nullptr && own_number->is_int() && own_number->small_int() == number &&
           member_text(question, "section_title") == section.get("title")->as_text() &&
           member_text(question, "section_code") == code &&
           member_text(question, "status") == (pending ? "pending" : "ready") &&
           member_text(question, "bank_adapter") == resolve_bank_adapter(section) && member_number(question.get("score")) == score &&
           identity && payload != nullptr && payload->is_map();
}

bool questions_consistent(const Value& paper, const ExamProfile& profile)
{
    const Value::Items& questions = paper.get("questions")->items();
    std::vector<std::string> ids;
    std::size_t at = 0;
    for (const Value& section : profile.sections.items()) {
        const std::int64_t count = section.get("question_count")->as_int64();
        // A section of 10 points with 3 questions has the shares 333, 333 and 334, so its scores
        // must read 3.33, 3.33 and 3.34.
        const std::vector<std::int64_t> shares = office_question_hundredths(member_number(section.get("section_score")), count);
        for (std::int64_t k = 0; k < count; ++k, ++at) {
            const auto number = static_cast<std::int64_t>(at + 1);
            if (!question_consistent(questions[at], section, number, static_cast<double>(shares[static_cast<std::size_t>(k)]) / 100.0))
                return false;
            ids.push_back(member_text(questions[at], "exam_id"));
        }
    }
    const Value* listed = paper.get("question_ids");
    if (listed == nullptr || !listed->is_list() || listed->items().size() != ids.size())
        return false;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string id = config_text(listed->items()[i]);
        // The list must repeat the exam_ids in question order. A record used twice in one section
        // gives the same exam_id twice, and the failed insert refuses it here.
        if (id.empty() || id != ids[i] || !seen.insert(id).second)
            return false;
    }
    return true;
}

} // namespace

bool valid_office_paper_snapshot(const Value& paper, std::string_view subject_code,
                                 std::optional<std::int64_t> expected_count) noexcept
{
    // The function is noexcept, so a profile mismatch thrown below would end the program if it
    // were not caught here.
    try {
        // The subject is compared first because the profile check picks its contracts by the
        // paper's own `subject_code`.
        if (!paper.is_map() || (subject_code != "14" && subject_code != "15") ||
            member_text(paper, "subject_code") != subject_code)
            return false;
        const Value* questions = paper.get("questions");
        if (questions == nullptr || !questions->is_list())
            return false;
        const ExamProfile profile = validate_office_exam_profile(paper);
        if (!sections_consistent(paper, profile, questions->items().size()))
            return false;
        if (expected_count && profile.question_count != *expected_count)
            return false;
        return questions_consistent(paper, profile);
    } catch (...) {
        return false;
    }
}

} // namespace zedo::mock_exam
