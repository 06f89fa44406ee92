#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The exam sessions of the practice questions, which the choice and the operation pages share: the session
// dates, a question's sessions, the sessions a page offers, the source line beside a question, and a question
// member's text.
namespace zedo::pages {

using base::Value;

/// Extra exam-session dates of a page class, consulted before the shared table.
using SessionDates = std::map<long long, std::string>;

/// The date text of an exam session ("待配置" for an unknown one).
std::string choice_session_date(long long session, const SessionDates& extra = {});

/// The exam sessions of a question as whole numbers (entries that are not numbers skipped).
std::vector<long long> question_exam_sessions(const Value& question);

/// The source line shown beside a question.
std::string choice_source_text(const Value& question, const SessionDates& extra = {});

/// The sessions 77 down to 60 together with every session of `questions`, without repeats, largest first.
std::vector<long long> available_exam_sessions(const std::vector<Value>& questions);

/// The text of a member of a question map ("" when absent); numbers as the scripts write them.
std::string question_text(const Value& question, std::string_view key);

} // namespace zedo::pages
