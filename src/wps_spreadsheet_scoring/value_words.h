// Model values in the words a student sees in the office program: the score reports' requirement, standard
// and candidate answer texts say 居中, 22磅（二号）, 3厘米, 是, 深红（#C00000）, never "center", 3.000375 or true.
// The tables here are the one list of these words: the reports print `words`, and the content check accepts
// them or one of the `also` spellings in an instruction.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// The kinds of setting whose model values the office program shows by name.
enum class WordKind {
    alignment,          // paragraph, cell and table alignments
    orientation,        // page orientation
    transition,         // slide transition effects
    shape,              // shape geometries
    chart_type,         // chart kinds
    bar_direction,      // a bar chart's bars: columns or bars
    chart_grouping,     // clustered, stacked
    condition_type,     // a conditional format rule's kind
    condition_operator, // a conditional format rule's comparison
    aggregation,        // a pivot value's summary
    line_style,         // border line styles
    fill_pattern,       // cell fill patterns
    number_kind,        // what a number format shows
    sort_order,         // ascending, descending
    numbering_format,   // what a list's numbers are
};

/// One model value of a kind and its words.
struct ValueWord {
    WordKind kind;
    std::string_view value;               // the model value, in lower case
    std::string_view words;               // what a report prints for it
    std::array<std::string_view, 3> also; // further words an instruction may use for it, empty ones unused
};

/// Every named model value, grouped by kind.
std::span<const ValueWord> value_word_table();

/// The entry of `value` (compared without ASCII case) of `kind`, or null.
const ValueWord* value_word(WordKind kind, std::string_view value);

/// The kinds a text value at `property` may be named by, in the order they are tried. `property` is a
/// setting's model name or a selector ending in it; its last member decides, and for the members several kinds
/// share (`type`, `style`, `kind`) the whole selector: a conditional format's or a chart's `type`, a border's
/// `style`, a number format's `kind`.
std::vector<WordKind> word_kinds_of(std::string_view property);

/// A switch (bold, italic, …) by what it does when on and when off; `named` when an instruction that turns it
/// on names it, by `on` or one of `also`.
struct SwitchWords {
    std::string_view setting;
    std::string_view on;
    std::string_view off;
    bool named;
    std::array<std::string_view, 2> also;
};

/// The switch of a setting's model name ("bold"), or null.
const SwitchWords* switch_words(std::string_view setting);

/// The Chinese name of a font size in points ("二号" for 22), if it has one.
std::optional<std::string_view> font_size_name(double points);

/// The name of a standard colour by its code ("C00000" or "c00000", without "#" and alpha), if it has one.
std::optional<std::string_view> colour_name(std::string_view rgb);

/// A paragraph style by the name the word processor shows for it: a heading style ("Heading1", "heading 2",
/// "标题 3") as 标题1 to 标题9, the built-in Normal, Title and Subtitle as 正文, 标题 and 副标题, any other name as
/// it is.
std::string style_in_words(std::string_view style);

/// The decimals a step states a number with: those of `stated` (66.7 gives 1), two when it states none or is
/// no number.
int stated_decimals(const base::Value* stated);
/// A number with no more decimals than `stated` has (`stated_decimals`): 66.6666666666667 against 66.7 is 66.7.
/// Trailing zeros are dropped.
std::string number_as_stated(double number, const base::Value* stated);

/// A spreadsheet header or footer's codes as the page-setup dialog shows them, section by section:
/// "&R&\"Arial,Regular\"&10&P" is "右侧：页码", "&C第&P页" is "中间：第（页码）页"; fonts, sizes and colours are
/// left out; no text at all is "无".
std::string header_footer_words(std::string_view codes);

/// `value` as the setting it is at `property` reads in the office program. `property` is the setting's model
/// name or the selector ending in it ("alignment", "paragraphs[0].runs[0].font_size_pt",
/// "style.alignment.horizontal", "page_setup.orientation", "transition"); the name decides the words and the
/// unit: named values by the tables above, `_pt` in 磅 (a font size with its 字号), `_cm` in 厘米,
/// `_twips` and `_emu` converted to 厘米, a column `width` in 字符, colours as #RRGGBB with their name, switches
/// by what they do, other booleans 是/否, a theme colour's `theme` and `tint` as the picker names them
/// (个性色1, 淡色40%), a heading level as its style (标题1), header and footer codes by `header_footer_words`,
/// a scorer's report of a missing or unreadable object (`candidate_issue`) in words.
/// Numbers are rounded to two decimals without trailing zeros; a list names each value it holds once, joined
/// by "、"; nothing is "未设置".
std::string value_in_words(std::string_view property, const base::Value& value);

} // namespace zedo::wps_spreadsheet_scoring
