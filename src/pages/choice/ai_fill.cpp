/*
 * Turns fill records into practice questions and scores typed entries against them. A bank's fill
 * records are first put where the choice records are read, then each becomes a question map, and
 * scoring later reads the blanks back from that map. Both building and scoring go through
 * ai_fill_blanks, so the displayed solution and the grading use the same numbers, answers and
 * points. Entries belong to blanks by index alone, and no state is kept between calls.
 */
#include "pages/choice/ai_fill.h"

#include "base/record_text.h"
#include "base/regex.h"
#include "base/text.h"

namespace zedo::pages {

namespace {

// Null stands for both a non-map and a missing key. The pointer refers into the map, so it must
// not outlive it.
const Value* member(const Value& map, std::string_view key)
{
    return map.is_map() ? map.as_map().find(key) : nullptr;
}

// The fallback covers a missing value as well as one that does not read as a number.
double score_or(const Value* raw, double fallback)
{
    return raw != nullptr ? base::number_of(*raw).value_or(fallback) : fallback;
}

// The search resumes behind each match in the source, so inserted text is not scanned again.
// `from` must not be empty, because the search would then stop advancing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to)
{
    std::string replaced;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        replaced.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    replaced.append(text.substr(start));
    return replaced;
}

} // namespace

std::vector<AiFillSegment> split_ai_fill_prompt_segments(std::string_view text)
{
    static const base::Regex marker(R"([（(]\s*([1-9][0-9]*)\s*[）)])");
    std::vector<AiFillSegment> pieces;
    std::size_t done = 0;
    for (const base::RegexMatch& match : marker.finditer(text)) {
        // Adjacent blanks such as "(1)(2)" leave nothing between them, so no text piece is made
        // there. "A(1)B" gives text "A", blank 1, text "B".
        if (match.start > done) {
            pieces.push_back({false, std::string(text.substr(done, match.start - done)), 0});
        }
        pieces.push_back({true, {}, std::stoll(*match.group(1))});
        done = match.end;
    }
    if (done < text.size()) {
        pieces.push_back({false, std::string(text.substr(done)), 0});
    }
    // Only an empty prompt gets here, since other text leaves a blank or a tail. Callers can
    // therefore count on at least one piece.
    if (pieces.empty()) {
        pieces.push_back({false, std::string(text), 0});
    }
    return pieces;
}

std::string ai_fill_question_number_text(long long number)
{
    return std::to_string(number) + "、";
}

// Display lines below 1 count as 1, and zero blanks add nothing. Two display lines with three
// blanks give 2 + 2 = 4.
int ai_fill_prompt_height_lines(int display_lines, int inline_blanks)
{
    return std::max(1, std::max(1, display_lines) + std::max(0, inline_blanks - 1));
}

Value ai_fill_choice_bank(const Value& bank)
{
    if (!bank.is_map()) {
        return bank;
    }
    Value result = bank;
    const Value* fill = base::list_member(bank, "comprehensive_fill_questions");
    // Replaces the copy's choice records even when there are no fill questions, so ordinary choice
    // questions do not show up among them.
    result.as_map().set(Value("choice_questions"), fill != nullptr ? Value::list(fill->items()) : Value::list());
    return result;
}

// Each item of the list yields one result, even without answers, because scoring pairs results
// with entries by index and a skipped item would shift the rest.
std::vector<AiFillBlankResult> ai_fill_blanks(const Value& question)
{
    std::vector<AiFillBlankResult> blanks;
    const Value* raw = member(question, "blanks");
    if (raw == nullptr || !raw->is_sequence()) {
        return blanks;
    }
    for (const Value& blank : raw->items()) {
        AiFillBlankResult result;
        const std::string number = base::member_text(blank, "number");
        // The size is read before the push, so the first unnumbered blank becomes "1".
        result.number = number.empty() ? std::to_string(blanks.size() + 1) : number;
        if (const Value* answers = member(blank, "answers"); answers && answers->is_sequence()) {
            for (const Value& answer : answers->items()) {
                std::string text = base::text_of(&answer);
                // An empty answer kept here would match an entry left empty.
                if (!text.empty()) {
                    result.answers.push_back(std::move(text));
                }
            }
        }
        result.points = score_or(member(blank, "score"), 1.0);
        blanks.push_back(std::move(result));
    }
    return blanks;
}

Value ai_fill_question_from_record(int number, const Value& record)
{
    base::Map question;
    question["number"] = Value(number);
    question["internal_id"] = member(record, "internal_id") ? *member(record, "internal_id") : Value();
    question["category"] = member(record, "knowledge_point") ? *member(record, "knowledge_point") : Value("综合填空题");
    question["chapter"] = Value("");
    question["type"] = Value("综合填空题");
    question["title"] = member(record, "title") ? *member(record, "title") : Value("");
    question["question_image"] = Value("");
    question["options"] = Value::tuple();
    question["blanks"] = member(record, "blanks") ? *member(record, "blanks") : Value::list();
    std::string lines;
    double blank_total = 0;
    // Reads the blanks from the map under construction, so "blanks" has to be set before this
    // loop.
    for (const AiFillBlankResult& blank : ai_fill_blanks(Value(question))) {
        std::string answers;
        for (const std::string& answer : blank.answers) {
            answers += (answers.empty() ? "" : " 或 ") + answer;
        }
        // Blank 1 with answers "A" and "B" becomes "第1处：A 或 B", one line per blank.
        lines.append(lines.empty() ? "" : "\n").append(base::concat("第", blank.number, "处：", answers));
        blank_total += blank.points;
    }
    question["correct"] = Value(lines);
    question["analysis"] = Value(lines);
    const Value* score = member(record, "score");
    // A sum of whole blank scores stays a whole number, as the scores themselves are.
    const bool whole = blank_total == static_cast<double>(static_cast<long long>(blank_total));
    // The record's own score wins; the sum of the blank points only stands in when it is absent.
    // Points 1 and 2 then give the whole number 3, while 1 and 0.5 give 1.5.
    question["score"] = score != nullptr ? *score
                        : whole          ? Value(static_cast<long long>(blank_total))
                                         : Value(blank_total);
    question["exam_sessions"] = Value::tuple();
    question["source_text"] = member(record, "source_text") ? *member(record, "source_text") : Value("");
    question["tags"] = member(record, "tags") ? *member(record, "tags") : Value::map();
    return Value(std::move(question));
}

std::string normalized_fill(std::string_view text)
{
    std::string normal = base::to_lower(base::strip(text));
    // Works on bytes, which is fine for UTF-8 since no byte of a multi-byte character equals an
    // ASCII space. "Hello， World。" ends up as "hello,world.".
    std::erase(normal, ' ');
    return replace_all(replace_all(std::move(normal), "，", ","), "。", ".");
}

AiFillScore score_ai_fill(const Value& question, const std::vector<std::string>& entries)
{
    AiFillScore score;
    score.blanks = ai_fill_blanks(question);
    for (std::size_t i = 0; i < score.blanks.size(); ++i) {
        AiFillBlankResult& blank = score.blanks[i];
        // A blank without an entry is scored as an empty one, so a short entry list is allowed.
        blank.entry = i < entries.size() ? base::strip(entries[i]) : std::string();
        const std::string candidate = normalized_fill(blank.entry);
        for (const std::string& answer : blank.answers) {
            // Both sides are normalised, and one matching answer is enough.
            blank.correct = blank.correct || normalized_fill(answer) == candidate;
        }
        score.earned += blank.correct ? blank.points : 0.0;
    }
    // Joins the entries as given, including those beyond the last blank, rather than the blanks'
    // copies.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        score.answer_text.append(i == 0 ? "" : "\n").append(base::strip(entries[i]));
    }
    score.full = score_or(member(question, "score"), 0.0);
    // Judged by points, with exact equality. The blank points must add up to the question's score
    // for a fully right answer to count as correct.
    score.correct = score.earned == score.full;
    return score;
}

} // namespace zedo::pages
