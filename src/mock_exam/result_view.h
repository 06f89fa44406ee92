#pragma once

#include <map>
#include <string>

#include "base/value.h"
#include "mock_exam/exam_geometry.h"

// The projection of a stored hand-in result into what the score-result windows draw: one row per section with
// its items and texts, each operation item with its scoring points. Missing parts are projected with defaults;
// nothing raises for a missing key.
namespace zedo::mock_exam {

using base::Value;

struct ReferenceRandomTheme;

/// "评分完成" for "scored", "题库待接入" for "pending", else "评分失败".
std::string result_status_label(const std::string& status);
/// Null as "--", a whole value without decimals, else at most two decimals without trailing zeros.
std::string result_number_text(const Value& number);
/// Null as empty, maps and lists as JSON with sorted keys (non-ASCII kept), anything else as its text.
std::string result_display_value(const Value* value);

/// {sections, choice_score, operation_score, total_score, max_score, has_errors} of an Office result.
Value build_result_view(const Value& result);
/// The scoring points of an operation (its `raw` `rows`) as detail rows.
Value result_detail_rows(const Value& operation);

/// The result window's place on a screen: its design place, kept inside the screen below the status strip.
ScreenRect result_window_geometry(int screen_width, int screen_height);
/// The detail window's place.
ScreenRect detail_window_geometry(int screen_width, int screen_height);

/// The result windows' colour roles: background, score_number, detail_header from the theme (the reference
/// colours without it), the rest always the reference colours.
std::map<std::string, std::string> result_render_palette(const ReferenceRandomTheme* theme, bool has_errors);

/// The Python exam's result view (subject "66"): 40 choices and the three operation sections by default.
Value build_python_result_view(const Value& result);

} // namespace zedo::mock_exam
