/*
 * Keeps the working state of a fill-blank page: the chosen category, its questions, and a state
 * and stored answer for each question. Choosing a category or replacing the list resets those
 * states and answers; loading a question then makes it current, and storing, submitting and
 * setting a state act on that current question. Answers are held as one string and split again on
 * loading. Plain submit compares this string with the question's own standard text.
 */
#include "network/fill_blank_page_model.h"

#include <algorithm>

#include "base/errors.h"
#include "base/text.h"
#include "network/answer_forms.h"
#include "network/evaluation.h"

namespace zedo::network {
namespace {

// The fallback covers a missing key, a null and a value whose text is empty, so a question with an
// empty "internal_id" shows "-" in the toolbar.
std::string field_text(const base::Value& question, const char* key, const std::string& fallback = {})
{
    const base::Value* value = question.get(key);
    if (value == nullptr || value->is_null()) {
        return fallback;
    }
    const std::string text = value_text(*value);
    return text.empty() ? fallback : text;
}

// The question's score as a number of points: 0 when it has none or it is not a number.
double score_points(const base::Value& question)
{
    const base::Value* score = question.get("score");
    if (score == nullptr) {
        return 0.0;
    }
    if (score->is_int()) {
        return static_cast<double>(score->as_int64());
    }
    return score->is_float() ? score->as_float() : 0.0;
}

} // namespace

// Both sides of the comparison go through this, so "A，B " and "a,b" count as equal.
std::string normalize_plain_answer(const std::string& text)
{
    return base::to_lower(base::strip(replace_all(text, "\uFF0C", ",")));
}

// The points are built from the members, not the parameters, which have already been moved from.
// This depends on m_page and m_records being declared before m_points. The first category is
// opened at once, so the list of points must not be empty.
FillBlankPageModel::FillBlankPageModel(CatalogPage page, base::Value records)
    : m_page(std::move(page)), m_records(std::move(records)), m_points(build_knowledge_points(m_page, m_records))
{
    m_questions = questions_for_category(m_page, m_points.front().name, m_records);
    reset_states();
}

// States and answers are indexed like m_questions, so this has to run after every change of that
// list; otherwise their sizes and meanings no longer match.
void FillBlankPageModel::reset_states()
{
    m_states.assign(m_questions.size(), "unanswered");
    m_answers.assign(m_questions.size(), std::nullopt);
    m_current = 0;
}

const base::Value& FillBlankPageModel::current_question() const
{
    return m_questions.at(m_current);
}

std::string FillBlankPageModel::select_category(std::size_t index)
{
    // Checked before anything is assigned, so a bad index leaves the current category and its
    // answers untouched.
    if (index >= m_points.size()) {
        throw base::ValueError("没有第" + std::to_string(index + 1) + "个分类");
    }
    m_category = index;
    m_questions = questions_for_category(m_page, m_points[index].name, m_records);
    reset_states();
    return "已切换到 " + m_points[index].name + "，共 " + std::to_string(m_points[index].count) + " 题。";
}

void FillBlankPageModel::replace_questions(std::vector<base::Value> questions)
{
    // An empty list is refused because load_question clamps to size() - 1, which would wrap around
    // for size 0.
    if (questions.empty()) {
        throw base::ValueError("题目列表为空");
    }
    m_questions = std::move(questions);
    reset_states();
}

LoadedQuestion FillBlankPageModel::load_question(std::size_t index, std::size_t blank_count)
{
    // An index past the end lands on the last question: 9 in a list of four gives 3.
    m_current = std::min(index, m_questions.size() - 1);
    const base::Value& question = current_question();
    LoadedQuestion loaded;
    loaded.index = m_current;
    loaded.single_answer = m_answers[m_current].value_or("");
    loaded.blank_texts = restore_blank_answers(loaded.single_answer, blank_count);
    const std::string& state = m_states[m_current];
    // "answered" gets no badge, as nothing was checked, yet its label below is still "已作答".
    if (state == "correct" || state == "wrong") {
        loaded.badge_result = state;
    }
    loaded.badge_number = field_text(question, "number");
    loaded.topic = field_text(question, "category") + " · " + field_text(question, "type");
    loaded.title = field_text(question, "title");
    loaded.state_label = state == "unanswered" ? "未作答" : "已作答";
    const std::string position = std::to_string(m_current + 1);
    const std::string total = std::to_string(m_questions.size());
    loaded.toolbar_total = " 共" + total + "题 ";
    loaded.toolbar_number = "第" + position + "题 ";
    loaded.toolbar_internal = "内部编号：" + field_text(question, "internal_id", "-") + " ";
    loaded.toolbar_score = "满分：" + field_text(question, "score", "0") + "分 ";
    loaded.status = "当前第 " + position + " 题，共 " + total + " 题。";
    return loaded;
}

void FillBlankPageModel::store_blank_answers(const std::vector<std::string>& blank_texts)
{
    // Saves the text without touching the state, so a question left before submitting still loads
    // as "未作答" with its blanks filled in.
    if (!blank_texts.empty()) {
        m_answers[m_current] = stored_blank_answer(blank_texts);
    }
}

void FillBlankPageModel::set_current_state(const std::string& state)
{
    m_states[m_current] = state;
}

PlainSubmitOutcome FillBlankPageModel::plain_submit(const std::vector<std::string>& blank_texts,
                                                    const std::string& single_answer)
{
    PlainSubmitOutcome outcome;
    const bool has_blanks = !blank_texts.empty();
    const std::string answer = has_blanks ? stored_blank_answer(blank_texts) : base::strip(single_answer);
    const bool any_text = std::any_of(blank_texts.begin(), blank_texts.end(),
                                      [](const std::string& text) { return !base::strip(text).empty(); });
    // Blanks are tested one by one because the joined string is no guide: two empty blanks give
    // "\n", which is not empty. A refusal returns before the stored answer or state changes.
    if (has_blanks ? !any_text : answer.empty()) {
        outcome.refused = true;
        outcome.status = "请先输入答案。";
        return outcome;
    }
    const base::Value& question = current_question();
    const std::string standard = normalize_plain_answer(field_text(question, "correct"));
    const bool has_standard = !standard.empty();
    // Several blanks are compared as one joined text, so there is no partial credit: the whole
    // answer matches or scores 0.
    const bool correct = has_standard && normalize_plain_answer(answer) == standard;
    const double points = score_points(question);
    m_answers[m_current] = answer;
    // An answer that nothing checks is kept as answered: calling it correct would report an unchecked answer as
    // right.
    outcome.state = !has_standard ? "answered" : correct ? "correct" : "wrong";
    m_states[m_current] = outcome.state;
    if (has_standard) {
        outcome.score_line = correct ? "考生得 " + field_text(question, "score", "0") + " 分" : "考生得 0 分";
        outcome.score_colour = correct ? "correct_text" : "wrong_text";
        outcome.status = "已提交答案。";
        outcome.record.correct = correct;
        outcome.record.score = correct ? points : 0.0;
    } else {
        // Without a standard, the record's correct and score fields keep their defaults; the
        // answer, maximum and question are still filled in below.
        outcome.score_line = "答案已保存，评分逻辑待接入";
        outcome.score_colour = "muted";
        outcome.status = "已保存答案，后续接入评分逻辑。";
    }
    outcome.record.answer = answer;
    outcome.record.max_score = points;
    outcome.record.question = question;
    return outcome;
}

} // namespace zedo::network
