#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zedo::ui_kit {

/// One value of a layout contract: a length, a tuple of lengths (a size, rectangle or list of positions) or a
/// text (a font role name).
using LayoutValue = std::variant<int, std::vector<int>, std::string>;

/// A layout contract: key -> value, all lengths in pixels.
using LayoutContract = std::map<std::string, LayoutValue>;

/// The subject home's contract (a fresh copy).
LayoutContract subject_home_layout();

/// The subject selector's contract (a fresh copy).
LayoutContract subject_selector_layout();

/// A practice page contract: "choice", "operation", "web" or "office"; else base::ValueError
/// "unknown practice layout: <kind>".
LayoutContract practice_layout(const std::string& kind);

/// A chapter page contract: "choice" or "office"; else base::ValueError "unknown chapter layout: <kind>".
LayoutContract chapter_layout(const std::string& kind);

/// A mock-exam surface contract; an unknown kind is base::ValueError "unknown mock exam layout: <kind>".
LayoutContract mock_exam_layout(const std::string& kind);

/// A dialog contract (eleven kinds); an unknown kind is base::ValueError "unknown dialog layout: <kind>".
LayoutContract dialog_layout(const std::string& kind);

/// The whole-number value of a key; throws base::KeyError when absent and base::ValueError when not a number.
int layout_int(const LayoutContract& contract, const std::string& key);

/// The tuple value of a key; throws base::KeyError when absent and base::ValueError when not a tuple.
std::vector<int> layout_tuple(const LayoutContract& contract, const std::string& key);

} // namespace zedo::ui_kit
