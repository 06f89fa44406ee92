/*
 * Turns a model value into the Chinese words shown for it. value_in_words picks the path by the
 * value's type: lists and maps recurse into it, booleans go to the switch table, numbers to the
 * theme colour rules and then the unit rules, and text to the header and footer codes, the named
 * values and the colour reader, in that order. The last member of the property selector, cut out
 * by setting_of, decides words and unit, and the whole selector is consulted where members share a
 * name. The tables are constant and nothing is remembered between calls.
 */
#include "wps_spreadsheet_scoring/value_words.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using K = WordKind;

// The words of every named model value. A value the office program shows under several names keeps the one
// its dialog uses as `words` and the others as `also`.
constexpr ValueWord table[] = {
    {K::alignment, "center", "居中", {}},
    {K::alignment, "centercontinuous", "跨列居中", {"居中"}},
    {K::alignment, "middle", "居中", {}},
    {K::alignment, "left", "左对齐", {"靠左", "左"}},
    {K::alignment, "start", "左对齐", {"靠左"}},
    {K::alignment, "right", "右对齐", {"靠右", "右"}},
    {K::alignment, "end", "右对齐", {"靠右"}},
    {K::alignment, "both", "两端对齐", {}},
    {K::alignment, "justify", "两端对齐", {}},
    {K::alignment, "distribute", "分散对齐", {}},
    {K::alignment, "distributed", "分散对齐", {}},
    {K::alignment, "top", "顶端对齐", {"顶端", "靠上"}},
    {K::alignment, "bottom", "底端对齐", {"底端", "靠下"}},
    {K::alignment, "general", "常规", {}},
    {K::alignment, "fill", "填充", {}},
    {K::orientation, "landscape", "横向", {}},
    {K::orientation, "portrait", "纵向", {}},
    {K::transition, "fade", "淡出", {}},
    {K::transition, "push", "推进", {}},
    {K::transition, "wipe", "擦除", {}},
    {K::transition, "split", "分割", {}},
    {K::transition, "dissolve", "溶解", {}},
    {K::transition, "blinds", "百叶窗", {}},
    {K::transition, "checker", "棋盘", {}},
    {K::transition, "randombar", "随机线条", {}},
    {K::transition, "cover", "覆盖", {}},
    {K::transition, "cut", "切出", {}},
    {K::transition, "zoom", "缩放", {}},
    {K::transition, "wheel", "轮辐", {}},
    {K::transition, "circle", "圆形", {}},
    {K::transition, "random", "随机", {}},
    {K::transition, "none", "无", {}},
    {K::shape, "rect", "矩形", {}},
    {K::shape, "roundrect", "圆角矩形", {}},
    {K::shape, "ellipse", "椭圆", {}},
    {K::shape, "triangle", "三角形", {}},
    {K::shape, "line", "直线", {}},
    {K::shape, "textbox", "文本框", {}},
    // A bar chart is a column chart or a bar chart by its bars' direction, which a rule checks of its own.
    {K::chart_type, "barchart", "柱形图", {"条形图"}},
    {K::chart_type, "linechart", "折线图", {}},
    {K::chart_type, "piechart", "饼图", {}},
    {K::chart_type, "line", "折线图", {}},
    {K::chart_type, "bar", "条形图", {}},
    {K::chart_type, "col", "柱形图", {}},
    {K::chart_type, "column", "柱形图", {}},
    {K::chart_type, "pie", "饼图", {}},
    {K::chart_type, "scatter", "散点图", {}},
    {K::chart_type, "area", "面积图", {}},
    {K::chart_type, "doughnut", "圆环图", {}},
    {K::chart_type, "radar", "雷达图", {}},
    // The bars' direction: what makes a bar chart a column chart (柱形图) or a bar chart (条形图).
    {K::bar_direction, "col", "纵向（柱形图）", {"柱形"}},
    {K::bar_direction, "bar", "横向（条形图）", {"条形"}},
    {K::chart_grouping, "clustered", "簇状", {}},
    {K::chart_grouping, "stacked", "堆积", {}},
    {K::condition_type, "cellis", "按单元格值", {"单元格值", "数值"}},
    {K::condition_operator, "lessthan", "小于", {}},
    {K::condition_operator, "greaterthan", "大于", {}},
    {K::condition_operator, "equal", "等于", {}},
    {K::condition_operator, "notequal", "不等于", {}},
    {K::condition_operator, "between", "介于", {}},
    {K::condition_operator, "notbetween", "未介于", {}},
    {K::condition_operator, "lessthanorequal", "小于或等于", {"不大于"}},
    {K::condition_operator, "greaterthanorequal", "大于或等于", {"不小于"}},
    {K::aggregation, "sum", "求和", {"总和"}},
    {K::aggregation, "average", "平均值", {"平均"}},
    {K::aggregation, "count", "计数", {}},
    {K::aggregation, "max", "最大值", {}},
    {K::aggregation, "min", "最小值", {}},
    {K::line_style, "thin", "细实线", {"细线"}},
    {K::line_style, "medium", "中等粗实线", {"中等粗细", "中粗"}},
    {K::line_style, "thick", "粗实线", {"粗线"}},
    {K::line_style, "double", "双线", {}},
    {K::line_style, "dashed", "虚线", {}},
    {K::line_style, "dotted", "点线", {}},
    {K::line_style, "hair", "极细线", {}},
    {K::fill_pattern, "solid", "纯色填充", {"填充"}},
    {K::number_kind, "general", "常规", {}},
    {K::number_kind, "number", "数值", {}},
    {K::number_kind, "percent", "百分比", {}},
    {K::number_kind, "currency", "货币", {}},
    {K::number_kind, "date", "日期", {}},
    {K::number_kind, "text", "文本", {}},
    {K::number_kind, "other", "自定义", {}},
    {K::sort_order, "ascending", "升序", {"从低到高"}},
    {K::sort_order, "asc", "升序", {"从低到高"}},
    {K::sort_order, "descending", "降序", {"从高到低"}},
    {K::sort_order, "desc", "降序", {"从高到低"}},
    // As the numbering dialog shows the styles.
    {K::numbering_format, "decimal", "1, 2, 3…", {}},
    {K::numbering_format, "chinesecounting", "一, 二, 三…", {}},
    {K::numbering_format, "chinesecountingthousand", "一, 二, 三…", {}},
    {K::numbering_format, "taiwanesecountingthousand", "一, 二, 三…", {}},
    {K::numbering_format, "chineselegalsimplified", "壹, 贰, 叁…", {}},
    {K::numbering_format, "ideographtraditional", "甲, 乙, 丙…", {}},
    {K::numbering_format, "decimalenclosedcircle", "①, ②, ③…", {}},
    {K::numbering_format, "upperletter", "A, B, C…", {}},
    {K::numbering_format, "lowerletter", "a, b, c…", {}},
    {K::numbering_format, "upperroman", "I, II, III…", {}},
    {K::numbering_format, "lowerroman", "i, ii, iii…", {}},
    {K::numbering_format, "bullet", "项目符号", {}},
    {K::numbering_format, "none", "无", {}},
};

// Matched by exact spelling against the lower-case name that setting_of makes, so a new entry must
// be written in lower case. A boolean setting without an entry reads 是 or 否 in value_in_words.
constexpr SwitchWords switches[] = {
    {"bold", "加粗", "未加粗", true, {"粗体"}},
    {"italic", "倾斜", "未倾斜", true, {"斜体"}},
    {"underline", "有下划线", "无下划线", true, {"下划线"}},
    {"strike", "有删除线", "无删除线", true, {"删除线"}},
    {"wrap_text", "自动换行", "不自动换行", true, {}},
    // These follow from other settings (a width set, a protected sheet), so an instruction need not name them.
    {"hidden", "隐藏", "未隐藏", false, {}},
    {"custom_width", "自定义列宽", "默认列宽", false, {}},
    {"locked", "锁定", "未锁定", false, {}},
};

// Looked up by exact equality, so a size between two entries, such as 11, has no name. 10.5 has an
// exact binary form and therefore compares equal too.
constexpr std::pair<double, std::string_view> font_sizes[] = {{42, "初号"}, {36, "小初"}, {26, "一号"},   {24, "小一"},
                                                              {22, "二号"}, {18, "小二"}, {16, "三号"},   {15, "小三"},
                                                              {14, "四号"}, {12, "小四"}, {10.5, "五号"}, {9, "小五"}};

// Colours by their RGB code: the standard colours, and the light red fill and dark red text of the
// conditional formats' preset.
constexpr std::pair<std::string_view, std::string_view> colours[] = {
    {"c00000", "深红"}, {"ff0000", "红色"}, {"ffc000", "橙色"}, {"ffff00", "黄色"}, {"92d050", "浅绿"},
    {"00b050", "绿色"}, {"00b0f0", "浅蓝"}, {"0070c0", "蓝色"}, {"002060", "深蓝"}, {"7030a0", "紫色"},
    {"000000", "黑色"}, {"ffffff", "白色"}, {"ffc7ce", "浅红"}, {"9c0006", "深红"}};

// The setting's own name: the last member of a selector, without an index ("runs[0].bold" → "bold").
std::string setting_of(std::string_view property)
{
    // The last dot is found before the bracket is cut: cutting "runs[0].bold" at its first bracket
    // would leave "runs". Without a dot the name starts at 0, so "borders[2]" gives "borders".
    std::string name(property.substr(property.rfind('.') == std::string_view::npos ? 0 : property.rfind('.') + 1));
    if (const std::size_t open = name.find('['); open != std::string::npos)
        name.erase(open);
    return base::to_lower(name);
}

bool ends_with(const std::string& text, std::string_view tail)
{
    // The length test must come first, since the unsigned subtraction would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

std::optional<double> number_of_value(const base::Value& value)
{
    if (value.is_int())
        return static_cast<double>(value.as_int64());
    if (value.is_float())
        return value.as_float();
    return std::nullopt;
}

std::string rounded(double number)
{
    // Halves round away from zero at the second decimal: 3.000375 becomes 300.0375, then 300, and
    // prints as 3.
    return base::format_fixed(std::round(number * 100) / 100, 2, true);
}

std::string font_size(double points)
{
    // The name is looked up by the unrounded size: 22 gives 22磅（二号）, while 22.001 prints as 22磅
    // without a name.
    const auto name = font_size_name(points);
    return rounded(points) + "磅" + (name ? "（" + std::string(*name) + "）" : "");
}

// Reads RGB or ARGB digits with or without "#", in either case: "c00000" gives 深红（#C00000）, and
// "4F81BD", which has no name in the table, gives "#4F81BD". Nothing is returned for other text,
// so value_in_words can print that text unchanged.
std::optional<std::string> colour(const std::string& text)
{
    std::string hex = text;
    // The "#" has to go before the length is tested: "#FFC00000" becomes "FFC00000" and then,
    // without its alpha, "C00000". With the sign left on it would have nine characters and be
    // refused.
    if (!hex.empty() && hex.front() == '#')
        hex.erase(0, 1);
    if (hex.size() == 8)
        hex.erase(0, 2); // the alpha of ARGB
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const std::string code = base::concat("#", base::to_upper(hex));
    const auto name = colour_name(hex);
    return name ? std::string(*name) + "（" + code + "）" : code;
}

// The first matching rule wins, so the order matters: the font sizes stand before the `_pt`
// suffix, or "font_size_pt" would print 22磅 without its 二号. The whole property is needed for
// `size`, which counts as a font size only when the selector mentions a font.
std::string number_in_words(const std::string& property, const std::string& setting, double number)
{
    // Whole levels from 1 to 9 read as heading styles. Another level, such as 0 or 2.5, falls
    // through to the bare number at the end.
    if (setting == "heading_level" && number >= 1 && number <= 9 && number == std::floor(number))
        return "标题" + rounded(number);
    // A spreadsheet cell's font size is its font's `size`.
    if (setting == "font_size_pt" || setting == "size_pt" || setting == "font_size" ||
        (setting == "size" && contains(base::to_lower(property), "font")))
        return font_size(number);
    if (ends_with(setting, "_pt"))
        return rounded(number) + "磅";
    if (ends_with(setting, "_cm"))
        return rounded(number) + "厘米";
    // A twip is 1/1440 inch and an inch is 2.54 cm: 1701 twips are 1.18125 inches, or 3.000375 cm,
    // which prints as 3厘米.
    if (ends_with(setting, "_twips"))
        return rounded(number / 1440 * 2.54) + "厘米";
    // A centimetre is 360000 EMU, so 1080000 prints as 3厘米.
    if (ends_with(setting, "_emu"))
        return rounded(number / 360000) + "厘米";
    if (ends_with(setting, "_chars"))
        return rounded(number) + "字符";
    // The unit depends on the direction: widths count characters while heights below are in
    // points. These are exact names, so a name with a unit suffix, such as "width_cm", has already
    // been handled above.
    if (setting == "width" || setting == "column_width")
        return rounded(number) + "字符";
    if (setting == "height" || setting == "row_height")
        return rounded(number) + "磅";
    return rounded(number);
}

// A theme colour as the colour picker names it: its scheme slot (`theme`, the SpreadsheetML index) or how
// much lighter or darker it is (`tint`).
std::optional<std::string> theme_colour_words(const std::string& property, const std::string& setting, double number)
{
    const std::string lower = base::to_lower(property);
    // `theme` and `tint` are read as colour parts only below a selector that mentions a colour,
    // such as "font.color.theme". Elsewhere the number goes on to number_in_words.
    if (!contains(lower, "color") && !contains(lower, "colour"))
        return std::nullopt;
    // Indexes 10 and 11, the link colours, are left out and print as bare numbers. The range and
    // whole-number tests also make the cast to an index below well defined.
    if (setting == "theme" && number >= 0 && number < 10 && number == std::floor(number)) {
        static constexpr std::array<std::string_view, 4> plain = {"背景1", "文字1", "背景2", "文字2"};
        const auto index = static_cast<std::size_t>(number);
        // The first four indexes are backgrounds and texts, so the accents start at 4 and
        // subtracting 3 numbers them from 1: index 4 is 个性色1 and index 9 is 个性色6.
        return index < plain.size() ? std::string(plain[index]) : "个性色" + std::to_string(index - 3);
    }
    if (setting == "tint" && number >= -1 && number <= 1) {
        if (number == 0)
            return std::string("无明暗变化");
        // The sign picks lighter or darker and the size becomes a percentage: 0.4 gives 淡色40% and
        // -0.25 gives 深色25%. Rounding hides small storage errors, so 0.39998 also reads 40%.
        return (number > 0 ? "淡色" : "深色") + rounded(std::abs(number) * 100) + "%";
    }
    return std::nullopt;
}

// The field codes of a spreadsheet header or footer, as the page-setup dialog shows them.
std::string_view header_footer_field(char code)
{
    // Codes are matched in upper case only. The empty view for other codes is a signal:
    // header_footer_words takes it to mean that the code adds nothing to the text.
    switch (code) {
    case 'P':
        return "页码";
    case 'N':
        return "总页数";
    case 'D':
        return "日期";
    case 'T':
        return "时间";
    case 'F':
        return "文件名";
    case 'A':
        return "工作表名";
    case 'Z':
        return "文件路径";
    case 'G':
        return "图片";
    default:
        return {};
    }
}

// What a scorer of presentations reports for a setting or object it could not read, in words.
std::string candidate_issue_words(const std::string& kind)
{
    // Kinds are compared exactly, including case. A kind not listed here still yields words, the
    // general 无法读取该设置, so its raw name does not reach the report.
    static constexpr std::pair<std::string_view, std::string_view> words[] = {
        {"missing", "未设置"},
        {"selection-missing", "未找到该对象"},
        {"ambiguous", "有多个符合条件的对象"},
        {"invalid", "设置无效"},
        {"missing-file", "考生文件不存在"},
        {"unreadable-package", "考生文件无法读取"},
        {"missing-WPP.zip", "未找到 WPP.zip"},
        {"unsafe-WPP.zip", "WPP.zip 不符合要求"},
    };
    for (const auto& [issue, text] : words) {
        if (issue == kind)
            return std::string(text);
    }
    return "无法读取该设置";
}

} // namespace

// Scans the codes once, collecting text and fields as parts of the current section, then joins the
// sections that have visible content. In "&C第&P页" the parts are 第, the field 页码 and 页, which give
// 中间：第（页码）页.
std::string header_footer_words(std::string_view codes)
{
    // Sections (&L, &C, &R; text before any of them is centred) hold text and fields; fonts (&"name,style"),
    // sizes (&12), colours (&KRRGGBB) and the switches of bold, italic and the like change only how the text
    // looks and are left out.
    struct Part {
        bool field;
        std::string text;
    };
    // Starting with a centre section gives text before the first section code a place to go, and
    // means sections.back() is always valid. If it stays empty, the joining loop drops it.
    std::vector<std::pair<std::string_view, std::vector<Part>>> sections = {{"中间", {}}};
    const auto add_text = [&](char c) {
        // Text is gathered byte by byte into one part until a field ends it. Multi-byte UTF-8
        // characters survive this because "&" and the code letters are ASCII and cannot occur
        // inside one.
        std::vector<Part>& parts = sections.back().second;
        if (parts.empty() || parts.back().field)
            parts.push_back({false, {}});
        parts.back().text += c;
    };
    for (std::size_t at = 0; at < codes.size(); ++at) {
        // An "&" at the very end has no code after it and is kept as text. This test also makes
        // reading the next character below valid.
        if (codes[at] != '&' || at + 1 >= codes.size()) {
            add_text(codes[at]);
            continue;
        }
        // Moves onto the code character. The branches below must leave `at` on the last character
        // they use, since the loop's own step then moves past it.
        const char code = codes[++at];
        if (code == '&') {
            add_text('&');
        } else if (code == 'L' || code == 'C' || code == 'R') {
            // A new section is added even if the same code came before, so a repeated "&L" shows
            // 左侧 again with its own text.
            sections.push_back({code == 'L' ? "左侧" : code == 'C' ? "中间" : "右侧", {}});
        } else if (code == '"') {
            const std::size_t close = codes.find('"', at + 1);
            // Without a closing quote the rest of the codes counts as the font name. `at` then
            // goes one past the size on the loop's step, which still ends the loop.
            at = close == std::string_view::npos ? codes.size() : close;
        } else if (code == 'K') {
            // Skips six colour digits, or what is left if the codes end early. `at` is below the
            // size here, so the subtraction cannot wrap.
            at += std::min<std::size_t>(6, codes.size() - at - 1);
        } else if (code >= '0' && code <= '9') {
            // Swallows the whole size, so "&10" does not leave a stray "0" in the text. In "&10&P"
            // it stops on the "0" and the next round reads "&P".
            while (at + 1 < codes.size() && codes[at + 1] >= '0' && codes[at + 1] <= '9')
                ++at;
        } else if (const std::string_view field = header_footer_field(code); !field.empty()) {
            // A code with no field, such as "&B", reaches no branch and disappears. The text on
            // both sides of it stays in one part, because add_text continues the last text part.
            sections.back().second.push_back({true, std::string(field)});
        }
    }
    std::string joined;
    for (const auto& [name, parts] : sections) {
        std::string content;
        // Brackets depend on the number of parts: a lone "&P" reads 页码, while "&P&N" reads
        // （页码）（总页数）.
        for (const Part& part : parts) {
            // A field among text is set apart: "第（页码）页".
            content += part.field && parts.size() > 1 ? "（" + part.text + "）" : part.text;
        }
        // A section of blanks counts as empty, but the content of a shown section keeps its own
        // spaces. If no section is left, the result below is 无.
        if (!base::strip(content).empty())
            joined += (joined.empty() ? "" : "，") + std::string(name) + "：" + content;
    }
    return joined.empty() ? "无" : joined;
}

std::string style_in_words(std::string_view style)
{
    // Case and spaces are removed for the comparison only, so "Heading 2" and "heading2" match
    // alike. A name that matches nothing is returned exactly as it came in.
    const std::string lower = base::to_lower(std::string(style));
    std::string compact;
    for (const char c : lower) {
        if (c != ' ')
            compact += c;
    }
    for (const std::string_view head : {std::string_view("heading"), std::string_view("标题")}) {
        // Exactly one digit from 1 to 9 may follow the head: "标题 3" gives 标题3, while "Heading10"
        // is too long and keeps its own name. Sizes are in bytes, which works for the Chinese head
        // because head.size() counts bytes as well.
        if (compact.size() == head.size() + 1 && compact.starts_with(head) && compact.back() >= '1' &&
            compact.back() <= '9')
            return "标题" + compact.substr(head.size());
    }
    static constexpr std::pair<std::string_view, std::string_view> builtin[] = {
        {"normal", "正文"}, {"title", "标题"}, {"subtitle", "副标题"}};
    for (const auto& [name, words] : builtin) {
        if (compact == name)
            return std::string(words);
    }
    return std::string(style);
}

int stated_decimals(const base::Value* stated)
{
    // An integer states no decimals, so it gets the default of two, the same as a missing or
    // non-numeric value.
    if (stated == nullptr || !stated->is_float())
        return 2;
    // Dropping trailing zeros makes the count that of the significant decimals: 66.7 gives "66.7"
    // and 4 - 2 - 1 = 1. A float such as 70.0 gives "70", has no point and falls back to two. The
    // format limits the result to six.
    const std::string text = base::format_fixed(stated->as_float(), 6, true);
    const std::size_t point = text.find('.');
    return point == std::string::npos ? 2 : static_cast<int>(text.size() - point - 1);
}

std::string number_as_stated(double number, const base::Value* stated)
{
    return base::format_fixed(number, stated_decimals(stated), true);
}

std::span<const ValueWord> value_word_table()
{
    return table;
}

const ValueWord* value_word(WordKind kind, std::string_view value)
{
    // Only the searched value is lowered, so a table entry containing capitals would never be
    // found. Kind and value must both match, since the same value can occur under several kinds:
    // "none" is both a transition and a numbering format.
    const std::string lower = base::to_lower(std::string(value));
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const ValueWord& word) { return word.kind == kind && word.value == lower; });
    // The pointer leads into the static table, so it stays valid for the whole run and must not be
    // freed.
    return found != std::end(table) ? found : nullptr;
}

// Tests run top to bottom and the first match decides. Most look at the last member alone; the
// shared names also search the lowered selector. An empty result means that value_in_words tries
// no named values for the property.
std::vector<WordKind> word_kinds_of(std::string_view property)
{
    const std::string setting = setting_of(property);
    const std::string whole = base::to_lower(std::string(property));
    if (ends_with(setting, "alignment") || setting == "horizontal" || setting == "vertical" || setting == "align" ||
        setting == "jc")
        return {K::alignment};
    if (setting == "orientation")
        return {K::orientation};
    if (setting == "bar_direction")
        return {K::bar_direction};
    if (setting == "grouping")
        return {K::chart_grouping};
    if (setting == "num_format" || setting == "numbering_format")
        return {K::numbering_format};
    if (setting == "operator")
        return {K::condition_operator};
    if (setting == "aggregation" || setting == "subtotal")
        return {K::aggregation};
    if (setting == "pattern_type" || setting == "pattern")
        return {K::fill_pattern};
    if (setting == "order" || setting == "sort_order" || setting == "descending" || setting == "direction")
        return {K::sort_order};
    // `style` alone is ambiguous, so it means a line style only when the selector mentions a
    // border, as in "border.top.style".
    if (setting == "line_style" || (setting == "style" && contains(whole, "border")))
        return {K::line_style};
    if (setting == "kind" && contains(whole, "number_format"))
        return {K::number_kind};
    // Must stand before the general `type` rule at the end, which would read a conditional
    // format's type as a transition or shape.
    if (setting == "type" && contains(whole, "conditional_format"))
        return {K::condition_type};
    // Matches by the selector alone, so it also takes other members below a chart. That is why it
    // comes after the grouping and direction rules: "charts[0].grouping" must reach
    // chart_grouping, not this.
    if (setting == "chart_type" || contains(whole, "chart"))
        return {K::chart_type};
    if (setting == "transition" || setting == "effect")
        return {K::transition};
    if (setting == "geometry" || setting == "shape" || setting == "preset")
        return {K::shape};
    // A bare `type` may belong to a transition or a shape. Both are tried, transitions first; the
    // two kinds share no value in the table, so "fade" and "rect" each find one meaning.
    if (setting == "type")
        return {K::transition, K::shape};
    return {};
}

const SwitchWords* switch_words(std::string_view setting)
{
    // The comparison is case-sensitive, so a caller must pass the lower-case setting name without
    // path or index, as setting_of returns it.
    const auto found = std::find_if(std::begin(switches), std::end(switches),
                                    [&](const SwitchWords& words) { return words.setting == setting; });
    return found != std::end(switches) ? found : nullptr;
}

std::optional<std::string_view> font_size_name(double points)
{
    for (const auto& [size, name] : font_sizes) {
        if (size == points)
            return name;
    }
    return std::nullopt;
}

std::optional<std::string_view> colour_name(std::string_view rgb)
{
    // The table's codes are in lower case, so the argument is lowered to match. A "#" or alpha
    // must already be gone, as `colour` sees to.
    const std::string lower = base::to_lower(std::string(rgb));
    for (const auto& [code, name] : colours) {
        if (code == lower)
            return name;
    }
    return std::nullopt;
}

std::string value_in_words(std::string_view property, const base::Value& value)
{
    // Worked out once for the scalar rules below. Lists pass the full property on to their items
    // instead, since some rules need the whole selector.
    const std::string setting = setting_of(property);
    if (value.is_null())
        return "未设置";
    if (value.is_sequence()) {
        // One setting of every paragraph, cell or border of a range: each value it takes is named once, in the
        // order met ("细实线", not "细实线、细实线、细实线…").
        std::vector<std::string> words;
        for (const base::Value& item : value.items()) {
            // Duplicates are judged by the finished words, not the values: widths of 1.001 and
            // 1.002 pt both read 1磅 and appear once. A null among the items contributes 未设置 like
            // another word.
            std::string word = value_in_words(property, item);
            if (std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(std::move(word));
        }
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : "、") + word;
        return joined.empty() ? "未设置" : joined;
    }
    if (value.is_map()) {
        // What a scorer found instead of a value: the setting or object is missing, ambiguous or unreadable.
        if (const base::Value* issue = value.get("candidate_issue"); issue != nullptr && issue->is_text())
            return candidate_issue_words(issue->as_text());
        // A transition or a shape given as its kind: {"type": "fade"}.
        if (const base::Value* type = value.get("type"); type != nullptr && value.as_map().size() == 1)
            return value_in_words("type", *type);
        std::string joined;
        // The entry's key becomes the property of its value, without the outer path: {"bold":
        // true, "font_size_pt": 22} yields 加粗 and 22磅（二号）, joined by a comma. Nested lists and
        // maps recurse in the same way.
        for (const auto& entry : value.as_map())
            joined += (joined.empty() ? "" : "，") + value_in_words(entry.key.as_text(), entry.value);
        return joined;
    }
    if (value.is_bool()) {
        if (const SwitchWords* words = switch_words(setting))
            return std::string(value.as_bool() ? words->on : words->off);
        return value.as_bool() ? "是" : "否";
    }
    if (const auto number = number_of_value(value)) {
        // Theme parts go first because number_in_words has no rule for them and would print a tint
        // of 0.4 as a bare 0.4.
        if (const auto words = theme_colour_words(std::string(property), setting, *number))
            return *words;
        return number_in_words(std::string(property), setting, *number);
    }
    if (!value.is_text())
        return base::text_of(&value);
    const std::string& text = value.as_text();
    // Decided before the named values and colours, so header text is never mistaken for either. An
    // empty header reads 无 through header_footer_words.
    if (contains(base::to_lower(std::string(property)), "header_footer") &&
        (ends_with(setting, "header") || ends_with(setting, "footer")))
        return header_footer_words(text);
    for (const WordKind kind : word_kinds_of(property)) {
        if (const ValueWord* word = value_word(kind, text))
            return std::string(word->words);
    }
    // Reached when no named value matched. Text that is not a hexadecimal colour, such as a colour
    // given by name, falls through and is returned unchanged.
    if (setting.find("color") != std::string::npos || setting.find("colour") != std::string::npos || setting == "rgb" ||
        setting == "fill") {
        if (const auto words = colour(text))
            return *words;
    }
    return text;
}

} // namespace zedo::wps_spreadsheet_scoring
