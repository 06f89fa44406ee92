/*
 * Holds the state of one practice page and applies the rules for answering, marking and filtering.
 * A question list is installed first, then a question is loaded, which shuffles its options, and
 * only then can it be graded. The list, the states and the selected answers share positions, so
 * they are replaced together. The shuffle in `shown` belongs to the question last loaded and is
 * not reset with the list, so a load has to follow each list change before letters are translated
 * again.
 */
#include "pages/choice/practice.h"

#include <algorithm>

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::pages {

std::string question_mark_key(const Value& question)
{
    return question_text(question, "internal_id");
}

// A question without a score is worth 1; a score that cannot be read as a number is worth 0.
double question_score(const Value& question)
{
    const Value* raw = question.is_map() ? question.as_map().find("score") : nullptr;
    const std::optional<double> number = raw ? base::number_of(*raw) : std::nullopt;
    return number.value_or(raw ? 0.0 : 1.0);
}

ChoicePractice::ChoicePractice(ChoiceBankContext context, AssetResolver resolve, SessionDates extra_dates,
                               ChoiceRandom random, ChoiceQuestionHook extend, ChoiceListSource source)
    : m_context(std::move(context)), m_resolve(std::move(resolve)), m_extra_dates(std::move(extra_dates)),
      m_random(std::move(random)), m_extend(std::move(extend)), m_source(std::move(source))
{
    // A source counts only when both functions are set. The rail has to be filled before the list,
    // because `questions_for_current_point` looks up the selected entry in it.
    if (m_source.rail && m_source.questions) {
        knowledge_points = m_source.rail();
        replace_list(questions_for_current_point());
        // The bank filter offers the sittings of every list of the page's own source.
        for (std::size_t i = 0; i < knowledge_points.size(); ++i) {
            for (Value& question : m_source.questions(knowledge_points[i], static_cast<int>(i))) {
                m_session_questions.push_back(std::move(question));
            }
        }
        return;
    }
    // Raw records are enough for the session filter, so no question is built and no asset resolved
    // for it.
    m_session_questions = m_context.records();
    knowledge_points = build_choice_rail(m_context);
    replace_list(questions_for_current_point());
}

KnowledgePoint ChoicePractice::current_point() const
{
    // Stands in for an empty rail. Its count of 1 makes the bank path build a single placeholder
    // when no record matches.
    if (knowledge_points.empty()) {
        return {"其他", 1};
    }
    return knowledge_points.at(static_cast<std::size_t>(category_index));
}

std::vector<Value> ChoicePractice::questions_for_current_point() const
{
    if (m_source.rail && m_source.questions) {
        return m_source.questions(current_point(), category_index);
    }
    return choice_questions_for_point(m_context, current_point(), m_resolve, m_extend);
}

// Every position refers to one particular list, so states, answers and the current index start
// over. Marks are kept by internal id and therefore survive. The generation grows even when the
// new list has the same content.
void ChoicePractice::replace_list(std::vector<Value> questions)
{
    question_bank = std::move(questions);
    question_states.assign(question_bank.size(), STATE_UNANSWERED);
    selected_answers.assign(question_bank.size(), std::nullopt);
    current_question_index = 0;
    ++m_generation;
}

void ChoicePractice::select_category(int index)
{
    const int last = static_cast<int>(knowledge_points.size()) - 1;
    // An empty rail makes `last` -1; raising it to 0 keeps the upper bound of the clamp from
    // falling below the lower one.
    category_index = std::clamp(index, 0, std::max(last, 0));
    replace_list(questions_for_current_point());
}

void ChoicePractice::load(int index)
{
    // The list must hold at least one question, since its last position is the upper bound here.
    current_question_index = std::clamp(index, 0, static_cast<int>(question_bank.size()) - 1);
    const auto at = static_cast<std::size_t>(current_question_index);
    // Each visit starts afresh: returning to an answered question drops its answer, and
    // `count_state` no longer counts it as correct or wrong.
    question_states[at] = STATE_UNANSWERED;
    selected_answers[at] = std::nullopt;
    shown = shuffled_display_options(current_question(), m_random);
    answer_var.clear();
}

void ChoicePractice::fill_memorized_answer()
{
    const auto at = static_cast<std::size_t>(current_question_index);
    std::vector<std::string> letters = correct_letters(current_question());
    // Stores bank letters, not display letters, in a fixed order: "C,A" is kept as "A,C" however
    // the cards lie.
    std::sort(letters.begin(), letters.end());
    std::string joined;
    for (const std::string& letter : letters) {
        joined += (joined.empty() ? "" : ",") + letter;
    }
    selected_answers[at] = joined;
    question_states[at] = STATE_CORRECT;
}

bool ChoicePractice::is_correct_display(const std::string& letter) const
{
    const auto bank = shown.display_to_bank.find(letter);
    // A letter that is not on a shown card is taken as a bank letter itself. Membership in the
    // correct letters decides, so with "A,C" either letter passes.
    const std::string bank_letter = bank == shown.display_to_bank.end() ? letter : bank->second;
    const std::vector<std::string> correct = correct_letters(current_question());
    return std::find(correct.begin(), correct.end(), bank_letter) != correct.end();
}

std::optional<ChoiceAnswer> ChoicePractice::answer(const std::string& letter)
{
    // Returns before anything is written, so a click leaves the filled-in answer and state
    // untouched.
    if (memorization_mode) {
        return std::nullopt;
    }
    answer_var = letter;
    ChoiceAnswer result;
    result.display_letter = letter;
    const auto bank = shown.display_to_bank.find(letter);
    result.bank_letter = bank == shown.display_to_bank.end() ? letter : bank->second;
    result.correct = is_correct_display(letter);
    result.max_score = question_score(current_question());
    // All or nothing: a question worth 2 points earns 2 or 0.
    result.score = result.correct ? result.max_score : 0.0;
    const auto at = static_cast<std::size_t>(current_question_index);
    // The bank letter is kept because it means the same option after any reshuffle; `answer_var`
    // keeps the display letter of the current order.
    selected_answers[at] = result.bank_letter;
    question_states[at] = result.correct ? STATE_CORRECT : STATE_WRONG;
    return result;
}

ChoiceAnswerEvent ChoicePractice::answer_event(const ChoiceAnswer& answer) const
{
    ChoiceAnswerEvent event;
    // The first usable id wins, and both empty and "0" count as none. An internal id of "0" with
    // number 3 therefore reports "3"; if neither is usable the id stays empty.
    for (const char* key : {"internal_id", "number"}) {
        const std::string text = question_text(current_question(), key);
        if (!text.empty() && text != "0") {
            event.topic_source_id = text;
            break;
        }
    }
    // A subject code that is not a whole number is reported as 0.
    event.subject_id = base::whole_number_of(Value(m_context.subject_code)).value_or(0);
    event.user_result = answer.bank_letter;
    event.is_correct = answer.correct;
    return event;
}

bool ChoicePractice::toggle_memorization()
{
    memorization_mode = !memorization_mode;
    return memorization_mode;
}

bool ChoicePractice::is_marked(const Value& question) const
{
    return marked_internal_ids.contains(question_mark_key(question));
}

bool ChoicePractice::toggle_mark()
{
    const std::string key = question_mark_key(current_question());
    // `erase` returns how many keys it removed, so one call both tests for the mark and takes it
    // away.
    if (marked_internal_ids.erase(key) > 0) {
        return false;
    }
    marked_internal_ids.insert(key);
    return true;
}

ChoiceFilterResult ChoicePractice::apply_session_filter(const std::optional<std::set<long long>>& sessions)
{
    // No set at all means no restriction, while an empty set means that the user chose nothing.
    if (sessions && sessions->empty()) {
        return ChoiceFilterResult::NothingChosen;
    }
    std::vector<Value> kept;
    // Starts from the full list of the entry, not from `question_bank`, so a second filter
    // replaces the first instead of narrowing it. One shared session is enough: a question of 73
    // and 72 passes a filter of 72.
    for (Value& question : questions_for_current_point()) {
        const std::vector<long long> own = question_exam_sessions(question);
        const bool shares = !sessions || std::any_of(own.begin(), own.end(),
                                                     [&](long long session) { return sessions->contains(session); });
        if (shares) {
            kept.push_back(std::move(question));
        }
    }
    // Tested before `replace_list`, so a filter without a hit keeps the old list, its answers and
    // its generation.
    if (kept.empty()) {
        return ChoiceFilterResult::NoQuestions;
    }
    replace_list(std::move(kept));
    return ChoiceFilterResult::Applied;
}

std::string ChoicePractice::answer_label_text() const
{
    std::string letters;
    // Letters follow the stored order of the bank, not the order of the cards. With correct "A,C",
    // bank A shown as C and bank C shown as B, a score of 1 gives "选C,B得1分". A letter without a
    // card stays as it is.
    for (const std::string& letter : correct_letters(current_question())) {
        const auto shown_letter = shown.bank_to_display.find(letter);
        letters += (letters.empty() ? "" : ",") +
                   (shown_letter == shown.bank_to_display.end() ? letter : shown_letter->second);
    }
    return "选" + letters + "得" + question_text(current_question(), "score") + "分";
}

std::string ChoicePractice::explanation_text() const
{
    return remap_analysis_option_labels(question_text(current_question(), "analysis"), shown.bank_to_display);
}

std::string ChoicePractice::source_text(const Value& question) const
{
    return choice_source_text(question, m_extra_dates);
}

std::vector<long long> ChoicePractice::available_sessions() const
{
    return available_exam_sessions(m_session_questions);
}

std::string ChoicePractice::session_date(long long session) const
{
    return choice_session_date(session, m_extra_dates);
}

// The mark hides the answer state only here; `count_state` still counts a marked question by its
// state. A position outside the list throws.
std::string ChoicePractice::picker_state(std::size_t index) const
{
    if (is_marked(question_bank.at(index))) {
        return "marked";
    }
    return question_states.at(index);
}

std::size_t ChoicePractice::count_state(const std::string& state) const
{
    return static_cast<std::size_t>(std::count(question_states.begin(), question_states.end(), state));
}

std::size_t ChoicePractice::marked_count() const
{
    // Counts over the current list, so marks set in other entries stay in the set but do not add
    // to this number.
    return static_cast<std::size_t>(std::count_if(question_bank.begin(), question_bank.end(),
                                                  [&](const Value& question) { return is_marked(question); }));
}

} // namespace zedo::pages
