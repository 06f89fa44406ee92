/*
 * Prepares multiple-choice questions, words their answers and grades them. Options may be shown
 * under other letters than the bank's, so the label and the explanation translate bank letters to
 * shown ones, while ai_bank_letters translates the toggled letters back before grade_ai_multiple
 * compares them. Letters travel in sorted sets, which gives the texts their order and the subset
 * test the order it requires.
 */
#include "pages/choice/ai_multiple.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "base/record_text.h"
#include "base/regex.h"

namespace zedo::pages {

namespace {

// A letter without a mapping stands for itself.
std::string shown_letter(const ChoicePractice& practice, const std::string& bank)
{
    const auto found = practice.shown.bank_to_display.find(bank);
    return found == practice.shown.bank_to_display.end() ? bank : found->second;
}

} // namespace

Value ai_multiple_choice_bank(const Value& bank)
{
    if (!bank.is_map()) {
        return bank;
    }
    Value result = bank;
    const Value* multiple = base::list_member(bank, "multiple_choice_questions");
    // Without such a list the copy gets an empty one, so the bank's single-choice records are not
    // offered in its place.
    result.as_map().set(Value("choice_questions"),
                        multiple != nullptr ? Value::list(multiple->items()) : Value::list());
    return result;
}

void add_ai_multiple_fields(const Value& record, base::Map& question)
{
    question["type"] = Value("多项选择题");
    const Value* text = record.is_map() ? record.as_map().find("answer_text") : nullptr;
    question["answer_text"] = text != nullptr ? *text : Value("");
}

std::string join_letters(const std::set<std::string>& letters, const std::string& separator)
{
    std::string joined;
    for (const std::string& letter : letters) {
        joined += (joined.empty() ? "" : separator) + letter;
    }
    return joined;
}

std::string ai_multiple_answer_label(const ChoicePractice& practice)
{
    // Sorting happens after translation: correct letters A and C shown as D and B read "BD", not
    // "DB".
    std::set<std::string> shown;
    for (const std::string& letter : correct_letters(practice.current_question())) {
        shown.insert(shown_letter(practice, letter));
    }
    return "选" + join_letters(shown, "") + "得" + question_text(practice.current_question(), "score") + "分";
}

// Copies the text between matches unchanged and rewrites only the letter runs. With A shown as D
// and C as B, "选AC得3分" becomes "选BD得3分".
std::string ai_multiple_explanation(const ChoicePractice& practice)
{
    static const base::Regex chosen(R"(选([A-E]+))");
    const std::string text = question_text(practice.current_question(), "answer_text");
    std::string out;
    std::size_t done = 0;
    for (const base::RegexMatch& match : chosen.finditer(text)) {
        std::set<std::string> shown;
        for (char letter : *match.group(1)) {
            shown.insert(shown_letter(practice, std::string(1, letter)));
        }
        out += text.substr(done, match.start - done) + "选" + join_letters(shown, "");
        done = match.end;
    }
    return out + text.substr(done);
}

// Inverse of shown_letter, with the same fallback. Grading must get these letters, since the
// question's correct letters are bank letters.
std::set<std::string> ai_bank_letters(const ChoicePractice& practice, const std::set<std::string>& shown_letters)
{
    std::set<std::string> bank;
    for (const std::string& letter : shown_letters) {
        const auto found = practice.shown.display_to_bank.find(letter);
        bank.insert(found == practice.shown.display_to_bank.end() ? letter : found->second);
    }
    return bank;
}

double ai_multiple_score(const Value& question)
{
    const Value* raw = question.is_map() ? question.as_map().find("score") : nullptr;
    // The default of 3 also applies to a score that does not read as a number.
    return raw != nullptr ? base::number_of(*raw).value_or(3.0) : 3.0;
}

AiMultipleGrade grade_ai_multiple(const Value& question, const std::set<std::string>& bank_letters)
{
    const std::vector<std::string> listed = correct_letters(question);
    const std::set<std::string> correct(listed.begin(), listed.end());
    const double full = ai_multiple_score(question);
    // Tested first, so a subset found below is a proper one.
    if (bank_letters == correct) {
        return {full, true};
    }
    // std::includes needs both ranges sorted, which the sets provide. With A, B, D correct,
    // choosing A and B earns 1, and A and C earns 0. The empty set is a subset of any set, hence
    // the separate check for it.
    const bool subset = std::includes(correct.begin(), correct.end(), bank_letters.begin(), bank_letters.end());
    return {!bank_letters.empty() && subset ? 1.0 : 0.0, false};
}

std::string points_text(double points)
{
    // The bound keeps the cast within the range of long long. Larger values, infinities and NaN go
    // to float_repr.
    if (std::floor(points) == points && std::fabs(points) < 1e15) {
        return std::to_string(static_cast<long long>(points));
    }
    return base::float_repr(points);
}

std::string decimal_points_text(double points)
{
    return base::float_repr(points);
}

} // namespace zedo::pages
