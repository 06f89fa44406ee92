/*
 * Limits a bank to the office chapters and handles questions whose options each earn their own
 * points. add_office_scoring_fields copies the scoring data into the question, and the presence of
 * observed_option_scores then marks it for the functions below. office_choice_answer settles
 * partly scored options itself and records them in the practice; for other choices it leaves the
 * practice unchanged. Scores are keyed by bank letters, so shown letters are translated before a
 * lookup and back for the label.
 */
#include "pages/choice/office_level2.h"

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::pages {

namespace {

const Value* member(const Value& map, std::string_view key)
{
    return map.is_map() ? map.as_map().find(key) : nullptr;
}

std::string points_text(const Value& points)
{
    // Points stored as text appear exactly as written.
    return points.is_text() ? points.as_text() : base::text_of(&points);
}

} // namespace

bool is_office_vetted_chapter(const std::string& chapter)
{
    return chapter == "电子表格" || chapter == "字处理" || chapter == "演示文稿";
}

Value office_level2_choice_bank(const Value& bank)
{
    if (!bank.is_map()) {
        return bank;
    }
    // Kept records stay in bank order. A bank without choice records ends up with an empty list.
    Value kept = Value::list();
    if (const Value* records = base::list_member(bank, "choice_questions")) {
        for (const Value& record : records->items()) {
            const std::string chapter = base::member_text(record, "chapter");
            if (chapter == OFFICE_PUBLIC_CHAPTER || is_office_vetted_chapter(chapter)) {
                kept.append(record);
            }
        }
    }
    Value result = bank;
    result.as_map().set(Value("choice_questions"), std::move(kept));
    return result;
}

void add_office_scoring_fields(const Value& record, base::Map& question)
{
    const Value* order = member(record, "standard_order");
    const Value* lines = member(record, "standard_score_lines");
    // Without an order or score lines nothing is written, not even observed scores, so
    // has_observed_scores stays false for the question.
    if (order == nullptr && lines == nullptr) {
        return;
    }
    if (order != nullptr) {
        question["standard_order"] = *order;
    }
    if (lines != nullptr) {
        question["standard_score_lines"] = *lines;
    }
    const Value* scores = member(record, "observed_option_scores");
    // Set even when the record has none: the empty map still marks the question, and each of its
    // options then counts as unobserved.
    question["observed_option_scores"] = scores != nullptr ? *scores : Value::map();
}

bool has_observed_scores(const Value& question)
{
    return member(question, "observed_option_scores") != nullptr;
}

// No value means the option has no usable score, which office_choice_answer treats differently
// from an observed 0.
std::optional<double> observed_score(const Value& question, const std::string& bank_letter)
{
    const Value* scores = member(question, "observed_option_scores");
    const Value* points = scores != nullptr ? member(*scores, bank_letter) : nullptr;
    return points != nullptr ? base::number_of(*points) : std::nullopt;
}

std::vector<std::pair<std::string, Value>> office_answer_lines(const Value& question)
{
    std::vector<std::pair<std::string, Value>> lines;
    if (const Value* given = member(question, "standard_score_lines"); given && given->is_sequence()) {
        for (const Value& line : given->items()) {
            // Lines with fewer than two items are skipped; the first item is the letter, the
            // second its points.
            if (line.is_sequence() && line.items().size() >= 2) {
                lines.emplace_back(base::to_upper(base::text_of(&line.items()[0])), line.items()[1]);
            }
        }
        // Given lines take precedence even if all of them were skipped. The standard order is used
        // only when there is no such list.
        return lines;
    }
    const Value* order = member(question, "standard_order");
    const Value* scores = member(question, "observed_option_scores");
    if (order != nullptr && order->is_sequence()) {
        for (const Value& letter : order->items()) {
            const std::string bank = base::to_upper(base::text_of(&letter));
            const Value* points = scores != nullptr ? member(*scores, bank) : nullptr;
            // A letter without an observed score is listed with 0. Order "b", "a" with scores B: 1
            // gives B with 1, then A with 0.
            lines.emplace_back(bank, points != nullptr ? *points : Value(0));
        }
    }
    return lines;
}

// Lines keep the order of office_answer_lines and are not re-sorted by shown letter. Bank letter B
// with 1 point, shown as C, reads "选C得1分".
std::string office_answer_label(const ChoicePractice& practice)
{
    std::string text;
    for (const auto& [bank, points] : office_answer_lines(practice.current_question())) {
        const auto shown = practice.shown.bank_to_display.find(bank);
        text.append(text.empty() ? "" : "\n")
            .append("选")
            .append(shown == practice.shown.bank_to_display.end() ? bank : shown->second)
            .append("得")
            .append(points_text(points))
            .append("分");
    }
    return text;
}

OfficeAnswer office_choice_answer(ChoicePractice& practice, const std::string& letter)
{
    OfficeAnswer result;
    const Value& question = practice.current_question();
    // Unmarked questions and memorization mode get the default result, with the practice
    // untouched.
    if (!has_observed_scores(question) || practice.memorization_mode) {
        return result;
    }
    const auto bank = practice.shown.display_to_bank.find(letter);
    const std::string bank_letter = bank == practice.shown.display_to_bank.end() ? letter : bank->second;
    const std::optional<double> points = observed_score(question, bank_letter);
    // An option without a score is reported as Ignored and leaves no trace in the practice.
    if (!points) {
        result.kind = OfficeAnswerKind::Ignored;
        return result;
    }
    const double full = question_score(question);
    // Plain right or wrong choices also return the default result. With a full score of 2, an
    // option worth 1 goes on as partial, while 0 and 2 stop here.
    if (*points == 0.0 || *points == full) {
        return result;
    }
    result.kind = OfficeAnswerKind::Partial;
    result.answer = {letter, bank_letter, false, *points, full};
    // Formats the stored value rather than the parsed double, so text points keep their spelling.
    // Neither lookup can be null here, as observed_score found its number on the same path.
    result.points_text = points_text(*member(*member(question, "observed_option_scores"), bank_letter));
    // answer_var takes the shown letter but selected_answers the bank letter. The state is wrong
    // although points were earned, matching the false in the answer.
    practice.answer_var = letter;
    const auto at = static_cast<std::size_t>(practice.current_question_index);
    practice.selected_answers[at] = bank_letter;
    practice.question_states[at] = STATE_WRONG;
    return result;
}

} // namespace zedo::pages
