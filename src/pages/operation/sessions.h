#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "pages/exam_sessions.h"

// The exam-session rules the operation pages share with the choice pages: session dates, the offered
// sessions, the source line, the keyword search and the bank-version filter over a page's question list.
namespace zedo::pages {

// Session dates, a question's sessions, the offered sessions and the source line are shared with the choice
// pages (exam_sessions.h).

/// The positions of the questions matching every blank-separated keyword, compared without case, in the text
/// of the internal id, the title, the option texts and the analysis. No keyword gives none.
std::vector<std::size_t> search_questions(const base::Value::Items& questions, std::string_view keywords);

/// The bank-version filter's choice.
enum class BankFilterMode { all, recent1, recent2, recent3, custom };

/// The caption of a filter mode's radio button for the offered sessions (newest first).
std::string bank_filter_caption(BankFilterMode mode, const std::vector<long long>& offered);

/// The sessions a mode keeps: none for `all`, the newest one to three offered, or the ticked ones.
std::vector<long long> chosen_sessions(BankFilterMode mode, const std::vector<long long>& offered,
                                       const std::vector<long long>& ticked);

/// The questions that share at least one chosen session (all of them without a choice), or nothing when a
/// custom choice has no tick or no question is left: the page then keeps its list.
std::optional<base::Value::Items> filter_questions_by_sessions(const base::Value::Items& questions, BankFilterMode mode,
                                                               const std::vector<long long>& chosen);

} // namespace zedo::pages
