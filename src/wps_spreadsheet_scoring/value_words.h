// Model values in the words a student sees in the office program: the score reports' requirement, standard
// and candidate answer texts say 居中, 22磅（二号）, 3厘米, 是, 深红（#C00000）, never "center", 3.000375 or true.
#pragma once

#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// `value` as the setting it is at `property` reads in the office program. `property` is the setting's model
/// name or the selector ending in it ("alignment", "paragraphs[0].runs[0].font_size_pt",
/// "style.alignment.horizontal", "page_setup.orientation", "transition"); the name decides the words and the
/// unit: alignments and orientations in words, `_pt` in 磅 (a font size with its 字号), `_cm` in 厘米,
/// `_twips` and `_emu` converted to 厘米, a column `width` in 字符, colours as #RRGGBB with their name, switches
/// (bold, italic, …) by what they do, other booleans 是/否, transition effects, shapes, chart types (under a
/// property naming a chart) and sort orders by their names.
/// Numbers are rounded to two decimals without trailing zeros, lists joined by "、", nothing is "未设置".
std::string value_in_words(std::string_view property, const base::Value& value);

} // namespace zedo::wps_spreadsheet_scoring
