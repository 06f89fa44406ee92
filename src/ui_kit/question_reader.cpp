/*
 * Holds the layout arithmetic and small text rules of the question reader; the functions keep no
 * state between calls and do not depend on each other.
 */
#include "ui_kit/question_reader.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "base/text.h"

namespace zedo::ui_kit {

bool is_python_reader(const std::string& subject_code)
{
    return base::strip(subject_code) == "66";
}

std::pair<int, int> reader_padding(int host_width)
{
    return host_width <= 620 ? std::pair{18, 24} : std::pair{28, 40};
}

ReaderColumn reader_column(int viewport_width)
{
    const int width = std::clamp(viewport_width, 1, 980);
    // A viewport of 1200 gives width 980 and offset 110. Below 1 the width stays 1 and the offset
    // 0.
    return {width, std::max((viewport_width - width) / 2, 0)};
}

TextSpacing reader_spacing_for(int size_px, int line_height_px, int paragraph_spacing_px)
{
    // Exact fractions keep ties exact: size 18 gives 31.5, rounded to 32, and size 22 gives 38.5,
    // rounded to 38.
    const int spaced = static_cast<int>(base::round_half_even(base::Rational(7 * size_px) / 4).get_si());
    return {0, std::max(spaced - line_height_px, 4), std::max(paragraph_spacing_px + 2, 7)};
}

bool is_reader_section_line(const std::string& line)
{
    static const std::array<std::string, 6> labels = {"例如", "示例", "输入示例", "输出示例", "键盘输入", "屏幕输出"};
    std::string body = base::strip(line);
    for (const std::string colon : {"：", ":"}) {
        // Sizes are in bytes, as the full-width colon takes several. One colon at most is removed,
        // so a label followed by two does not match.
        if (body.size() >= colon.size() && body.compare(body.size() - colon.size(), colon.size(), colon) == 0) {
            body = base::rstrip(body.substr(0, body.size() - colon.size()));
            break;
        }
    }
    return std::find(labels.begin(), labels.end(), body) != labels.end();
}

std::string answer_state_glyph(const std::string& result)
{
    if (result == "correct") {
        return "✓";
    }
    if (result == "wrong") {
        return "×";
    }
    return {};
}

} // namespace zedo::ui_kit
