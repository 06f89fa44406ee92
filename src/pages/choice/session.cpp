/*
 * Matches question records against keywords, shuffles a session's questions and works out the
 * geometry text of a docked window. A search first reduces each record to one lower-cased text,
 * drawing the options from either a map or a list, and then looks for each keyword as a plain
 * substring. search_question_list runs the same search over an unshuffled session and afterwards
 * recovers the list positions, which the matches themselves do not carry. The constructor is the
 * one place where the order of a session's questions changes.
 */
#include "pages/choice/session.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"

namespace zedo::pages {

namespace {

const Value* title_of(const Value& question)
{
    return base::first_present(question, {"title", "stem"});
}

// Both list shapes pass through here, so a pair and a map are filtered by the same rule: label "b"
// with text "x" is stored as ("B", "x"), and a pair lacking either part adds nothing.
void add_option(std::vector<std::pair<std::string, std::string>>& out, const Value* label, const Value* text)
{
    std::string letter = base::to_upper(base::text_of(label));
    std::string body = base::text_of(text);
    if (!letter.empty() && !body.empty()) {
        out.emplace_back(std::move(letter), std::move(body));
    }
}

} // namespace

std::vector<std::pair<std::string, std::string>> choice_search_options(const Value& options)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (options.is_map()) {
        // The result follows the letters A to F, whatever order the map has. Other keys, such as
        // "G" or a lower-case "a", are not read, and an entry with an empty text is kept here,
        // unlike in a list.
        for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
            if (const Value* text = options.as_map().find(letter)) {
                out.emplace_back(letter, base::text_of(text));
            }
        }
        return out;
    }
    if (!options.is_sequence()) {
        return out;
    }
    for (const Value& entry : options.items()) {
        // Parts after the second are ignored, so an image path in third place is not searchable. A
        // sequence with a single part is skipped.
        if (entry.is_sequence() && entry.items().size() >= 2) {
            add_option(out, &entry.items()[0], &entry.items()[1]);
        } else if (entry.is_map()) {
            add_option(out, entry.as_map().find("label"), entry.as_map().find("text"));
        }
    }
    return out;
}

std::string choice_search_text(const Value& question)
{
    // An empty text holds no keyword, so an entry that is not a map can never be a match.
    if (!question.is_map()) {
        return {};
    }
    const base::Map& map = question.as_map();
    std::string options;
    const Value* raw_options = map.find("options");
    for (const auto& [label, text] : choice_search_options(raw_options ? *raw_options : Value())) {
        options += options.empty() ? text : " " + text;
    }
    // The blanks between the fields keep a keyword from matching across the end of one field and
    // the start of the next.
    const std::string joined = base::text_of(map.find("internal_id")) + " " +
                               base::text_of(title_of(question)) + " " + options + " " +
                               base::text_of(map.find("analysis"));
    return base::to_lower(joined);
}

ChoiceSession::ChoiceSession(std::vector<Value> questions, bool shuffle, ChoiceRandom random)
    : m_questions(std::move(questions))
{
    if (!shuffle) {
        return;
    }
    const ChoiceRandom pick = random ? std::move(random) : ChoiceRandom(shared_random_index);
    // Fisher-Yates from the back, so that every order is equally likely for a uniform source.
    for (std::size_t i = m_questions.size(); i > 1; --i) {
        // pick(i) must return 0 to i - 1, so a question may also stay where it is. With three
        // questions it picks among 3 and then 2 places, giving 3 * 2 = 6 orders.
        std::swap(m_questions[i - 1], m_questions[pick(i)]);
    }
}

std::vector<Value> ChoiceSession::search(std::string_view keywords) const
{
    std::vector<std::string> pieces;
    for (const std::string& piece : base::split_whitespace(keywords)) {
        if (!piece.empty()) {
            pieces.push_back(base::to_lower(piece));
        }
    }
    std::vector<Value> matches;
    // Without this return, all_of over no keywords would be true and every question would match.
    if (pieces.empty()) {
        return matches;
    }
    for (const Value& question : m_questions) {
        const std::string text = choice_search_text(question);
        const bool all = std::all_of(pieces.begin(), pieces.end(),
                                     [&](const std::string& piece) { return text.find(piece) != std::string::npos; });
        if (all) {
            matches.push_back(question);
        }
    }
    return matches;
}

std::vector<std::pair<int, Value>> search_question_list(const std::vector<Value>& list, std::string_view keywords)
{
    const std::vector<Value> matches = ChoiceSession(list, false).search(keywords);
    // Matches keep the list's order, so one pass pairs every match with its position.
    std::vector<std::pair<int, Value>> found;
    std::size_t cursor = 0;
    for (const Value& match : matches) {
        // Moving past each pair keeps equal records apart: in a list a, b, a with both copies of a
        // matching, the first match gets position 0 and the second position 2.
        while (cursor < list.size() && !base::strict_equal(list[cursor], match)) {
            ++cursor;
        }
        if (cursor < list.size()) {
            found.emplace_back(static_cast<int>(cursor), list[cursor]);
            ++cursor;
        }
    }
    return found;
}

std::string dock_geometry(int screen_width, int work_height, std::string_view side, int origin_x, int origin_y)
{
    const int width = std::max(2, screen_width);
    const int height = std::max(1, work_height);
    // An odd width loses its last pixel column: 1367 gives two halves of 683. A screen of 1920 by
    // 1040 docked right at origin 0, 0 gives "960x1040+960+0".
    const int half = width / 2;
    int x = 0;
    if (side == "left") {
        x = origin_x;
    } else if (side == "right") {
        x = origin_x + half;
    } else {
        throw base::ValueError("side must be left or right");
    }
    return std::to_string(half) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(origin_y);
}

std::size_t shared_random_index(std::size_t bound)
{
    // The engine's state changes with every draw, so the lock lets several threads share it. The
    // distribution includes both ends, hence bound - 1, and bound must be at least 1 because 0
    // would wrap around.
    static std::mutex guard;
    static std::mt19937_64 engine{std::random_device{}()};
    const std::lock_guard lock(guard);
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine);
}

} // namespace zedo::pages
