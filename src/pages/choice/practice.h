#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/choice/records.h"

// The state of one choice practice page without its window: the rail, the question list of the selected entry,
// the per-question states and answers, marks, memorization mode and the shuffle of the shown question. The
// window shows what this model says; every rule of answering, marking and filtering lives here.
namespace zedo::pages {

/// The three states of a question in `question_states`.
inline constexpr const char* STATE_UNANSWERED = "unanswered";
inline constexpr const char* STATE_CORRECT = "correct";
inline constexpr const char* STATE_WRONG = "wrong";

/// What one click on an option decided.
struct ChoiceAnswer {
    std::string display_letter;
    std::string bank_letter;
    bool correct = false;
    double score = 0;     ///< the points earned
    double max_score = 0; ///< the question's score
};

/// The device learning event of an answer.
struct ChoiceAnswerEvent {
    std::string topic_source_id;
    long long subject_id = 0;
    std::string user_result;
    bool is_correct = false;
};

/// A derived page's own rail and question lists in place of those of the choice bank (both set or neither).
struct ChoiceListSource {
    std::function<KnowledgeRail()> rail;
    /// The questions of rail entry `index`.
    std::function<std::vector<Value>(const KnowledgePoint& point, int index)> questions;
};

/// How a bank filter ended.
enum class ChoiceFilterResult { Applied, NothingChosen, NoQuestions };

class ChoicePractice {
public:
    /// Builds the rail and the list of entry 0 (raises what the asset resolver raises).
    ChoicePractice(ChoiceBankContext context, AssetResolver resolve = {}, SessionDates extra_dates = {},
                   ChoiceRandom random = {}, ChoiceQuestionHook extend = {}, ChoiceListSource source = {});

    /// Selects rail entry `index` (clamped), rebuilds its list and resets states and answers; marks stay.
    void select_category(int index);
    /// The practice questions of the selected entry, built afresh from the bank.
    std::vector<Value> questions_for_current_point() const;

    /// Shows the question at `index` (clamped): its state is reset, its options reshuffled, the answer cleared.
    void load(int index);
    /// Memorization mode's answer of the shown question: its correct letters sorted, state "correct".
    void fill_memorized_answer();
    /// Grades display letter `letter` of the shown question; nothing in memorization mode.
    std::optional<ChoiceAnswer> answer(const std::string& letter);
    /// The device event of an answer of the shown question.
    ChoiceAnswerEvent answer_event(const ChoiceAnswer& answer) const;
    /// Flips memorization mode (the window reloads the question).
    bool toggle_memorization();
    /// Marks or unmarks the shown question; returns whether it is marked now.
    bool toggle_mark();
    bool is_marked(const Value& question) const;
    /// Keeps only the questions of the current entry that share a session with `sessions` (all with none);
    /// an empty custom choice or an empty result leaves everything as it was.
    ChoiceFilterResult apply_session_filter(const std::optional<std::set<long long>>& sessions);

    /// "选{}得{}分" with the display letters of the correct letters and the score.
    std::string answer_label_text() const;
    /// The analysis of the shown question with its letters rewritten for the shown order.
    std::string explanation_text() const;
    /// The source line of a question.
    std::string source_text(const Value& question) const;
    /// The sessions the bank filter offers, largest first.
    std::vector<long long> available_sessions() const;
    std::string session_date(long long session) const;
    /// The picker state of position `index`: "marked" before the answer state.
    std::string picker_state(std::size_t index) const;
    /// Numbers of correct, wrong and marked questions of the list.
    std::size_t count_state(const std::string& state) const;
    std::size_t marked_count() const;
    /// Whether the card with this display letter holds a correct bank letter.
    bool is_correct_display(const std::string& letter) const;

    const Value& current_question() const { return question_bank.at(current_question_index); }
    const ChoiceBankContext& context() const { return m_context; }
    /// Grows whenever the list is replaced (category switch, bank filter), so a page can tell a new list from
    /// the one it shows.
    std::size_t list_generation() const { return m_generation; }

    KnowledgeRail knowledge_points;
    int category_index = 0;
    std::vector<Value> question_bank;
    std::vector<std::string> question_states;
    std::vector<std::optional<std::string>> selected_answers;
    int current_question_index = 0;
    std::set<std::string> marked_internal_ids;
    bool memorization_mode = false;
    DisplayOptions shown;
    std::string answer_var;

private:
    void replace_list(std::vector<Value> questions);
    KnowledgePoint current_point() const;

    ChoiceBankContext m_context;
    AssetResolver m_resolve;
    SessionDates m_extra_dates;
    ChoiceRandom m_random;
    ChoiceQuestionHook m_extend;
    ChoiceListSource m_source;
    std::size_t m_generation = 0;
    std::vector<Value> m_session_questions; ///< the records (or placeholders) the filter's sessions come from
};

/// The internal id of a question as marks keep it (empty when it has none).
std::string question_mark_key(const Value& question);

/// A score value as a real (1 when it is not a number).
double question_score(const Value& question);

} // namespace zedo::pages
