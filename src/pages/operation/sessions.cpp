/*
 * Searches and filters a page's question list without changing it. The search returns positions in
 * the list it was given, while the session filter returns copies of the questions it keeps. For
 * the filter, chosen_sessions first turns the mode and the ticked boxes into session numbers, and
 * filter_questions_by_sessions then needs that result together with the same mode.
 */
#include "pages/operation/sessions.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::pages {

using base::Value;

namespace {

std::string joined(const std::vector<long long>& numbers, std::size_t count, const char* separator)
{
    std::string text;
    // Fewer numbers than asked for is fine: {66, 65} with a count of 3 gives both, with one
    // separator between them.
    for (std::size_t i = 0; i < std::min(count, numbers.size()); ++i) {
        text += (i ? separator : "") + std::to_string(numbers[i]);
    }
    return text;
}

/// The lower-cased text a keyword search looks in.
std::string searchable_text(const Value& question)
{
    // The parts are joined with blanks. As a keyword contains none, it can't match across the end
    // of one part and the start of the next.
    std::string text = base::member_text(question, "internal_id") + " " + base::member_text(question, "title");
    if (const Value* options = base::list_member(question, "options")) {
        for (const Value& option : options->items()) {
            // An option may be a sequence, whose second item is the text searched, or a plain
            // text; other shapes are skipped.
            if (option.is_sequence() && option.items().size() >= 2) {
                text += ' ';
        text += base::text_of(&option.items()[1]);
            } else if (option.is_text()) {
                text += " " + option.as_text();
            }
        }
    }
    return base::to_lower(text + " " + base::member_text(question, "analysis"));
}

} // namespace

std::vector<std::size_t> search_questions(const Value::Items& questions, std::string_view keywords)
{
    std::vector<std::string> tokens;
    for (const std::string& token : base::split_whitespace(keywords))
        tokens.push_back(base::to_lower(token));
    std::vector<std::size_t> found;
    // Without this return all_of would hold for an empty token list and every question would
    // match.
    if (tokens.empty())
        return found;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const std::string text = searchable_text(questions[i]);
        if (std::all_of(tokens.begin(), tokens.end(),
                        [&](const std::string& token) { return text.find(token) != std::string::npos; })) {
            found.push_back(i);
        }
    }
    return found;
}

std::string bank_filter_caption(BankFilterMode mode, const std::vector<long long>& offered)
{
    const auto newest = [&](std::size_t count) {
        return offered.empty() ? std::string("-") : joined(offered, count, "、");
    };
    switch (mode) {
    case BankFilterMode::all:
        return "全部题库";
    case BankFilterMode::recent1:
        return "最近一次考试(当前为" + newest(1) + ")";
    case BankFilterMode::recent2:
        return "最近两次考试(当前为" + newest(2) + ")";
    case BankFilterMode::recent3:
        return "最近三次考试(当前为" + newest(3) + ")";
    case BankFilterMode::custom:
        return "选择以下题库：";
    }
    return "";
}

std::vector<long long> chosen_sessions(BankFilterMode mode, const std::vector<long long>& offered,
                                       const std::vector<long long>& ticked)
{
    const auto first = [&](std::size_t count) {
        // Capped at the number of offered sessions, so the end iterator stays within the vector.
        return std::vector<long long>(offered.begin(), offered.begin() + std::min(count, offered.size()));
    };
    switch (mode) {
    case BankFilterMode::all:
        // Empty here means no restriction, but for `custom` it means nothing was ticked; the mode
        // has to travel along to tell them apart.
        return {};
    case BankFilterMode::recent1:
        return first(1);
    case BankFilterMode::recent2:
        return first(2);
    case BankFilterMode::recent3:
        return first(3);
    case BankFilterMode::custom:
        return ticked;
    }
    return {};
}

std::optional<Value::Items> filter_questions_by_sessions(const Value::Items& questions, BankFilterMode mode,
                                                         const std::vector<long long>& chosen)
{
    if (mode == BankFilterMode::custom && chosen.empty())
        return std::nullopt;
    // `chosen` is ignored in this mode, and an empty list still counts as no result.
    if (mode == BankFilterMode::all)
        return questions.empty() ? std::nullopt : std::optional(questions);
    Value::Items kept;
    for (const Value& question : questions) {
        const std::vector<long long> sessions = question_exam_sessions(question);
        // One shared session is enough: a question of sessions 57 and 55 is kept when only 55 is
        // chosen.
        if (std::any_of(sessions.begin(), sessions.end(), [&](long long session) {
                return std::find(chosen.begin(), chosen.end(), session) != chosen.end();
            })) {
            kept.push_back(question);
        }
    }
    if (kept.empty())
        return std::nullopt;
    return kept;
}

} // namespace zedo::pages
