// The validation of a frozen Python paper, the items the exam windows read from it, and the migration of
// attempts saved before papers were frozen.

#include <set>

#include "base/json.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam {
namespace {

// Must keep throwing: callers go straight on to use the pointers and sizes they have just tested,
// with no return after a failed test.
[[noreturn]] void fail(const std::string& message)
{
    throw PythonPaperError(message);
}

bool text_is(const Value& map, const char* key, std::string_view expected)
{
    const Value* value = map.get(key);
    return value != nullptr && value->is_text() && value->as_text() == expected;
}

struct Position {
    std::string code;
    std::string title;
};

// Expands the sections to one entry per question, so that questions[i] can be compared with
// positions[i]. With counts 40, 3, 2 and 1 the entry at index 40 is the first of the second
// section. The lookups are dereferenced unchecked, so pass only sections that python_exam_config
// has built, not the list stored in a paper.
std::vector<Position> positions_of(const Value& sections)
{
    std::vector<Position> positions;
    for (const Value& section : sections.items()) {
        for (std::int64_t k = 0; k < section.get("question_count")->as_int64(); ++k)
            positions.push_back({section.get("code")->as_text(), section.get("title")->as_text()});
    }
    return positions;
}

// A member missing on both sides counts as a difference, not as a match.
bool same(const Value* a, const Value* b)
{
    return a != nullptr && b != nullptr && base::strict_equal(*a, *b);
}

// Checks one question against its position; gives its exam id.
std::string check_question(const Value& question, std::size_t index, const Position& position,
                           std::optional<std::int64_t> fixed_points, bool strict_id)
{
    const std::string number = std::to_string(index + 1);
    const Value* payload = question.is_map() ? question.get("payload") : nullptr;
    if (payload == nullptr || !payload->is_map())
        fail("第" + number + "题缺少题目快照");
    const Value* exam_id = question.get("exam_id");
    const std::string id = exam_id != nullptr && exam_id->is_text() ? exam_id->as_text() : std::string();
    // Schema two asks for more than a non-empty id: no surrounding blanks and no slash of either
    // kind. Schema one passes strict_id as false and accepts those.
    const bool id_ok = !id.empty() && (!strict_id || (base::strip(id) == id && id.find('/') == std::string::npos &&
                                                      id.find('\\') == std::string::npos));
    const Value* number_value = question.get("number");
    const Value* max_score = question.get("max_score");
    const double points = detail::number_of(max_score);
    const Value* tags = payload->get("tags");
    // The question and its payload both carry the id, the section title and the points, and the
    // copies have to agree. The order of the tests matters, because each null check guards the
    // dereference after it. The stored number is one-based, so the question at index 0 must say 1.
    const bool consistent =
        id_ok && number_value != nullptr && number_value->is_int() &&
        number_value->small_int() == static_cast<std::int64_t>(index + 1) &&
        text_is(question, "section_code", position.code) && text_is(question, "section_title", position.title) &&
        text_is(question, "status", "ready") && max_score != nullptr && max_score->is_number() &&
        detail::native_points(position.code, points) &&
        (!fixed_points || points == static_cast<double>(*fixed_points)) &&
        detail::number_of(payload->get("score")) == points && payload->get("score")->is_number() &&
        member_text(*payload, "internal_id") == id && member_text(*payload, "category") == position.title &&
        tags != nullptr && tags->is_map() && member_text(*tags, "category") == detail::tag_category(position.code);
    if (!consistent)
        fail("第" + number + "题的快照题号、题型或分值不一致");
    // Only choice questions have their content checked here. The others carry a scoring
    // configuration twice, and after its own check the question's copy must strictly equal the
    // payload's.
    if (position.code == "choice") {
        detail::check_choice_content(*payload, id);
    } else {
        detail::check_scoring_config(question.get("scoring_config"), points, id);
        if (!same(question.get("scoring_config"), payload->get("scoring_config")))
            fail("第" + number + "题的评分快照不一致");
    }
    return id;
}

bool ids_match(const std::vector<std::string>& ids, const Value& paper)
{
    const Value* listed = paper.get("question_ids");
    // A set drops repeated ids, so ids a, b, a give a size of 2 against 3 and fail. The length
    // test must also come before the loop, which indexes the listed ids by the position in ids.
    if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size() || listed == nullptr ||
        !listed->is_sequence() || listed->items().size() != ids.size())
        return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (config_text(listed->items()[i]) != ids[i])
            return false;
    }
    return true;
}

void check_identity(const Value& paper)
{
    if (!paper.is_map() || !text_is(paper, "subject_code", "66") || !text_is(paper, "exam_kind", "python") ||
        !(text_is(paper, "strategy", "random") || text_is(paper, "strategy", "custom")))
        fail("不是有效的二级Python试卷快照");
}

// Gives a static empty list when the questions are missing or not a list, so the returned
// reference outlives the call and the callers' count check reports the problem.
const Value::Items& questions_of(const Value& paper)
{
    static const Value::Items kNone;
    const Value* questions = paper.get("questions");
    return questions != nullptr && questions->is_list() ? questions->items() : kNone;
}

// Schema one takes its sections from the default configuration, not from the paper, and the points
// of each question are fixed by its index. The count check comes first because the loop indexes
// positions by question.
void validate_schema_one(const Value& paper)
{
    const Value::Items& questions = questions_of(paper);
    if (questions.size() != static_cast<std::size_t>(detail::STANDARD_QUESTIONS))
        fail("Python试卷快照题目数量错误");
    const std::vector<Position> positions = positions_of(*python_exam_config(Value()).get("sections"));
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < questions.size(); ++i)
        ids.push_back(check_question(questions[i], i, positions[i],
                                     detail::standard_points(static_cast<std::int64_t>(i)), false));
    if (!ids_match(ids, paper))
        fail("Python试卷快照包含重复题号或题目顺序不一致");
}

// Requires exactly four sections, since the schema two check indexes them from 0 to 3. A
// PythonPaperError from the configuration is replaced by the snapshot's own message; other
// exceptions pass through.
Value normalised_sections(const Value& paper)
{
    const Value* sections = paper.get("sections");
    if (sections == nullptr || !sections->is_list() || sections->items().size() != 4)
        fail("Python试卷快照题型配置不完整");
    try {
        return *python_exam_config(Value(base::Map{{"sections", *sections}})).get("sections");
    } catch (const PythonPaperError&) {
        fail("Python试卷快照题型配置不完整");
    }
}

void validate_schema_two(const Value& paper)
{
    // An integer that small_int cannot give becomes 0 and so fails the lower bound. Accepted
    // durations run from 1 to 600, both included.
    const Value* duration = paper.get("duration_minutes");
    if (duration == nullptr || !duration->is_int() || duration->small_int().value_or(0) < 1 ||
        duration->small_int().value_or(0) > 600)
        fail("试卷快照考试时长无效");
    const Value normalised = normalised_sections(paper);
    // Each stored section has to equal its normalised form in the fields below. section_score is
    // not among them, as it is checked later against the sum of the question points.
    const Value::Items& stored = paper.get("sections")->items();
    for (std::size_t i = 0; i < 4; ++i) {
        for (const char* key : {"code", "title", "question_count", "question_bank", "bank_key", "status"}) {
            if (!same(stored[i].get(key), normalised.items()[i].get(key)))
                fail("Python试卷快照题型配置不一致");
        }
    }
    const std::vector<Position> positions = positions_of(normalised);
    const Value::Items& questions = questions_of(paper);
    if (questions.size() != positions.size())
        fail("Python试卷快照题目数量错误");
    std::vector<std::string> ids;
    // Points are added by section code in the order of PYTHON_SECTIONS, but the stored scores are
    // read by position, so sums[s] and stored[s] must mean the same section. The later comparisons
    // are exact, with no tolerance for rounding.
    std::vector<double> sums(4, 0);
    double total = 0;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        ids.push_back(check_question(questions[i], i, positions[i], std::nullopt, true));
        const double points = detail::number_of(questions[i].get("max_score"));
        for (std::size_t s = 0; s < 4; ++s) {
            if (detail::PYTHON_SECTIONS[s].code == positions[i].code)
                sums[s] += points;
        }
        total += points;
    }
    if (!ids_match(ids, paper))
        fail("Python试卷快照题号重复或顺序错误");
    for (std::size_t s = 0; s < 4; ++s) {
        const Value* score = stored[s].get("section_score");
        if (score == nullptr || !score->is_number() || detail::number_of(score) != sums[s])
            fail("Python试卷快照题型总分不一致");
    }
    const Value* stored_total = paper.get("total_score");
    if (stored_total == nullptr || !stored_total->is_number() || detail::number_of(stored_total) != total)
        fail("Python试卷快照总分不一致");
}

} // namespace

bool validate_python_paper_snapshot(const Value& paper)
{
    // Gives true or throws, so callers learn of a bad paper by exception and not by a false
    // result. A paper without version 1 has its identity checked before its version, and only
    // version 2 then goes on.
    if (paper.is_map() && paper.get("schema_version") != nullptr && paper.get("schema_version")->is_int() &&
        paper.get("schema_version")->small_int() == 1) {
        check_identity(paper);
        validate_schema_one(paper);
        return true;
    }
    check_identity(paper);
    const Value* schema = paper.get("schema_version");
    if (schema == nullptr || !schema->is_int() || schema->small_int() != 2)
        fail("不是有效的二级Python试卷快照");
    validate_schema_two(paper);
    return true;
}

} // namespace zedo::mock_exam
