#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The comprehensive-fill questions of the AI subject: prompts with numbered blanks, one entry per blank, and
// scoring of the normalised entries against each blank's accepted answers.
namespace zedo::pages {

using base::Value;

/// One piece of a prompt: text, or a blank with its number.
struct AiFillSegment {
    bool blank = false;
    std::string text;
    long long number = 0;
    bool operator==(const AiFillSegment&) const = default;
};

/// The prompt as text pieces and blanks: a blank is a number without leading zero between an opening and a
/// closing bracket (full-width or ASCII, mixed allowed), blanks inside allowed; empty text pieces are skipped;
/// an empty prompt is one empty text piece.
std::vector<AiFillSegment> split_ai_fill_prompt_segments(std::string_view text);

/// "3、" for 3.
std::string ai_fill_question_number_text(long long number);

/// The prompt's height in lines: each inline blank after the first adds a line.
int ai_fill_prompt_height_lines(int display_lines, int inline_blanks);

/// The bank with its `comprehensive_fill_questions` as the choice records.
Value ai_fill_choice_bank(const Value& bank);

/// The practice question of a fill record at position `number` (from 1).
Value ai_fill_question_from_record(int number, const Value& record);

/// An answer or entry compared: trimmed, lower-cased, ASCII spaces removed, "，" as "," and "。" as ".".
std::string normalized_fill(std::string_view text);

/// One blank of a question as scored.
struct AiFillBlankResult {
    std::string number;               ///< the blank's number as text (its position when missing)
    std::vector<std::string> answers; ///< the accepted answers that are not blank
    double points = 1;                ///< the blank's score
    std::string entry;                ///< the trimmed entry
    bool correct = false;
};
struct AiFillScore {
    std::vector<AiFillBlankResult> blanks;
    double earned = 0;
    double full = 0;
    bool correct = false;
    std::string answer_text; ///< the entries joined by newlines
};
/// Scores the entries (in blank order) of a fill question.
AiFillScore score_ai_fill(const Value& question, const std::vector<std::string>& entries);

/// The blanks of a question: number text and accepted answers, in order.
std::vector<AiFillBlankResult> ai_fill_blanks(const Value& question);

} // namespace zedo::pages
