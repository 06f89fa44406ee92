#pragma once

#include <string>
#include <utility>

#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {

/// True when the subject code, with blanks trimmed, is "66" (the Python subject reads in the reader layout).
bool is_python_reader(const std::string& subject_code);

/// The left and right padding of the reading area: (18, 24) up to 620 pixels of host width, else (28, 40).
std::pair<int, int> reader_padding(int host_width);

/// The reading column: its width (the viewport clamped to 1..980) and its left offset, which centres it.
struct ReaderColumn {
    int width = 1;
    int offset = 0;

    bool operator==(const ReaderColumn&) const = default;
};
ReaderColumn reader_column(int viewport_width);

/// Text spacing of the reader font of `size_px` whose measured line height is `line_height_px`: spacing1 0,
/// spacing2 round(1.75 × size) − line height (halves to even) at least 4, spacing3 paragraph spacing + 2 at
/// least 7.
TextSpacing reader_spacing_for(int size_px, int line_height_px, int paragraph_spacing_px);

/// True when a line holds only a section label ("例如", "示例", "输入示例", "输出示例", "键盘输入", "屏幕输出"),
/// optionally followed by "：" or ":", with optional blanks around.
bool is_reader_section_line(const std::string& line);

/// "✓" for "correct", "×" for "wrong", else the empty text.
std::string answer_state_glyph(const std::string& result);

} // namespace zedo::ui_kit
