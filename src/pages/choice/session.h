#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// Choice-question logic that needs no window: the keyword search over a list of question records and the
// geometry of a window docked to one half of the screen.
namespace zedo::pages {

using base::Value;

/// A random source for shuffles: returns a uniform index below `bound` (bound > 0).
using ChoiceRandom = std::function<std::size_t(std::size_t bound)>;

/// A session over question records (maps). The search reads `internal_id`, `title` (else `stem`), `options`
/// and `analysis`.
class ChoiceSession {
public:
    /// Keeps the records in the order given; with `shuffle` they are put in a random order by `random`
    /// (the process's shared source when none is given).
    explicit ChoiceSession(std::vector<Value> questions, bool shuffle = false, ChoiceRandom random = {});

    /// The records whose search text holds every white-space separated keyword (case-insensitive), in order.
    /// A keyword text without any keyword gives no result.
    std::vector<Value> search(std::string_view keywords) const;

    const std::vector<Value>& questions() const { return m_questions; }

private:
    std::vector<Value> m_questions;
};

/// The questions of a page's list that match the keyword text, with their positions in the list (a session
/// over the list without shuffling).
std::vector<std::pair<int, Value>> search_question_list(const std::vector<Value>& list, std::string_view keywords);

/// The lower-cased text a question is searched in: internal id, title, option texts and analysis, joined by
/// blanks.
std::string choice_search_text(const Value& question);

/// The option (label, text) pairs of a record as the search reads them: a map gives the labels A to F that are
/// present; a list gives sequences (label, text, ...) or maps with `label` and `text`, labels trimmed and
/// upper-cased, texts trimmed, entries with an empty part skipped.
std::vector<std::pair<std::string, std::string>> choice_search_options(const Value& options);

/// The geometry text "WxH+X+Y" of a window docked to the "left" or "right" half of a screen of that width and
/// height. Width is raised to 2 and height to 1; another side raises base::ValueError.
std::string dock_geometry(int screen_width, int work_height, std::string_view side, int origin_x = 0, int origin_y = 0);

/// The process's shared random source (a Mersenne twister seeded once from the system).
std::size_t shared_random_index(std::size_t bound);

} // namespace zedo::pages
