/*
 * Works out which exam sessions a question belongs to and turns them into display text. Both the
 * source line and the list of offered sessions read a question through question_exam_sessions, so
 * its fallback to session 77 reaches both. The calls share no state beyond a constant date table.
 */
#include "pages/exam_sessions.h"

#include <algorithm>
#include <functional>
#include <set>

#include "base/record_text.h"

namespace zedo::pages {

std::string choice_session_date(long long session, const SessionDates& extra)
{
    static const SessionDates dates = {{77, "2026年3月"}, {76, "2025年9月"}, {75, "2025年3月"},  {74, "2024年9月"},
                                       {73, "2024年5月"}, {72, "2024年3月"}, {71, "2023年12月"}, {70, "2023年9月"},
                                       {69, "2023年5月"}, {68, "2023年3月"}, {67, "2022年12月"}, {66, "2022年9月"},
                                       {65, "2022年5月"}, {64, "2022年3月"}, {63, "2021年12月"}, {62, "2021年9月"},
                                       {61, "2021年5月"}, {60, "2021年3月"}};
    // A page's own date wins over the shared table, so an extra entry for 77 replaces the text
    // listed here.
    if (const auto found = extra.find(session); found != extra.end()) {
        return found->second;
    }
    const auto found = dates.find(session);
    return found == dates.end() ? "待配置" : found->second;
}

std::vector<long long> question_exam_sessions(const Value& question)
{
    std::vector<long long> sessions;
    const Value* raw = question.is_map() ? question.as_map().find("exam_sessions") : nullptr;
    if (!raw) {
        const Value* source = base::map_member(question, "source");
        raw = source ? source->as_map().find("exam_sessions") : nullptr;
    }
    // No list at all means session 77, while a list of the wrong type gives an empty result. The
    // source line then still falls back to 77, but available_exam_sessions gains nothing from such
    // a question.
    if (!raw) {
        return {77};
    }
    if (!raw->is_sequence()) {
        return sessions;
    }
    for (const Value& item : raw->items()) {
        // Fractions are cut toward zero, so 76.9 counts as 76. Booleans are skipped even when
        // whole_number_of yields a number for them.
        if (item.is_float()) {
            sessions.push_back(static_cast<long long>(item.as_float()));
        } else if (const auto whole = base::whole_number_of(item); whole && !item.is_bool()) {
            sessions.push_back(*whole);
        }
    }
    return sessions;
}

std::string choice_source_text(const Value& question, const SessionDates& extra)
{
    const std::string own = question_text(question, "source_text");
    if (!own.empty()) {
        return own;
    }
    std::vector<long long> sessions = question_exam_sessions(question);
    if (sessions.empty()) {
        sessions.push_back(77);
    }
    std::string joined;
    for (long long session : sessions) {
        joined += (joined.empty() ? "" : "、") + std::to_string(session);
    }
    // The fallback above keeps the list non-empty, which the dereference needs. Sessions 75 and 76
    // give "75、76" in stored order and, without extra dates, the date of 76, "2025年9月".
    const long long latest = *std::max_element(sessions.begin(), sessions.end());
    return "本题为第" + joined + "次考试真题；最近一次考试时间为" + choice_session_date(latest, extra) + "。";
}

std::vector<long long> available_exam_sessions(const std::vector<Value>& questions)
{
    // The descending set both removes repeats and fixes the order, so a question's session 78
    // lands ahead of 77.
    std::set<long long, std::greater<>> sessions;
    for (long long session = 77; session >= 60; --session) {
        sessions.insert(session);
    }
    for (const Value& question : questions) {
        for (long long session : question_exam_sessions(question)) {
            sessions.insert(session);
        }
    }
    return {sessions.begin(), sessions.end()};
}

std::string question_text(const Value& question, std::string_view key)
{
    return base::text_of(question.is_map() ? question.as_map().find(key) : nullptr);
}

} // namespace zedo::pages
