#include "wps_spreadsheet_scoring/value_words.h"

#include <cmath>
#include <map>
#include <optional>

#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using Names = std::map<std::string, std::string, std::less<>>;

// The setting's own name: the last member of a selector, without an index ("runs[0].bold" → "bold").
std::string setting_of(std::string_view property)
{
    std::string name(property.substr(property.rfind('.') == std::string_view::npos ? 0 : property.rfind('.') + 1));
    if (const std::size_t open = name.find('['); open != std::string::npos)
        name.erase(open);
    return base::to_lower(name);
}

bool ends_with(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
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
    return base::format_fixed(std::round(number * 100) / 100, 2, true);
}

std::string font_size(double points)
{
    static const std::map<double, const char*> names = {{42, "初号"}, {36, "小初"}, {26, "一号"},   {24, "小一"},
                                                        {22, "二号"}, {18, "小二"}, {16, "三号"},   {15, "小三"},
                                                        {14, "四号"}, {12, "小四"}, {10.5, "五号"}, {9, "小五"}};
    const auto found = names.find(points);
    return rounded(points) + "磅" + (found != names.end() ? std::string("（") + found->second + "）" : "");
}

std::optional<std::string> named(const Names& names, const std::string& value)
{
    const auto found = names.find(base::to_lower(value));
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

const Names& alignments()
{
    static const Names names = {{"center", "居中"},
                                {"centercontinuous", "跨列居中"},
                                {"middle", "居中"},
                                {"left", "左对齐"},
                                {"start", "左对齐"},
                                {"right", "右对齐"},
                                {"end", "右对齐"},
                                {"both", "两端对齐"},
                                {"justify", "两端对齐"},
                                {"distribute", "分散对齐"},
                                {"distributed", "分散对齐"},
                                {"top", "顶端对齐"},
                                {"bottom", "底端对齐"},
                                {"general", "常规"},
                                {"fill", "填充"}};
    return names;
}

const Names& transitions()
{
    static const Names names = {
        {"fade", "淡出"},     {"push", "推进"},    {"wipe", "擦除"},          {"split", "分割"},  {"dissolve", "溶解"},
        {"blinds", "百叶窗"}, {"checker", "棋盘"}, {"randombar", "随机线条"}, {"cover", "覆盖"},  {"cut", "切出"},
        {"zoom", "缩放"},     {"wheel", "轮辐"},   {"circle", "圆形"},        {"random", "随机"}, {"none", "无"}};
    return names;
}

const Names& shapes()
{
    static const Names names = {{"rect", "矩形"},       {"roundrect", "圆角矩形"}, {"ellipse", "椭圆"},
                                {"triangle", "三角形"}, {"line", "直线"},          {"textbox", "文本框"}};
    return names;
}

// The standard colours by their RGB code.
const Names& colours()
{
    static const Names names = {{"c00000", "深红"}, {"ff0000", "红色"}, {"ffc000", "橙色"}, {"ffff00", "黄色"},
                                {"92d050", "浅绿"}, {"00b050", "绿色"}, {"00b0f0", "浅蓝"}, {"0070c0", "蓝色"},
                                {"002060", "深蓝"}, {"7030a0", "紫色"}, {"000000", "黑色"}, {"ffffff", "白色"},
                                {"ffc7ce", "浅红"}, {"9c0006", "深红"}};
    return names;
}

std::optional<std::string> colour(const std::string& text)
{
    std::string hex = text;
    if (!hex.empty() && hex.front() == '#')
        hex.erase(0, 1);
    if (hex.size() == 8)
        hex.erase(0, 2); // the alpha of ARGB
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const std::string code = "#" + base::to_upper(hex);
    const auto name = named(colours(), hex);
    return name ? *name + "（" + code + "）" : code;
}

// What a switch does when it is on and when it is off.
std::optional<std::string> switch_words(const std::string& setting, bool on)
{
    static const std::map<std::string, std::pair<const char*, const char*>, std::less<>> names = {
        {"bold", {"加粗", "未加粗"}},
        {"italic", {"倾斜", "未倾斜"}},
        {"underline", {"有下划线", "无下划线"}},
        {"strike", {"有删除线", "无删除线"}},
        {"wrap_text", {"自动换行", "不自动换行"}},
        {"hidden", {"隐藏", "未隐藏"}},
        {"custom_width", {"自定义列宽", "默认列宽"}},
        {"locked", {"锁定", "未锁定"}}};
    const auto found = names.find(setting);
    if (found == names.end())
        return std::nullopt;
    return on ? found->second.first : found->second.second;
}

std::string number_in_words(const std::string& setting, double number)
{
    if (setting == "font_size_pt" || setting == "size_pt" || setting == "font_size")
        return font_size(number);
    if (ends_with(setting, "_pt"))
        return rounded(number) + "磅";
    if (ends_with(setting, "_cm"))
        return rounded(number) + "厘米";
    if (ends_with(setting, "_twips"))
        return rounded(number / 1440 * 2.54) + "厘米";
    if (ends_with(setting, "_emu"))
        return rounded(number / 360000) + "厘米";
    if (ends_with(setting, "_chars"))
        return rounded(number) + "字符";
    if (setting == "width" || setting == "column_width")
        return rounded(number) + "字符";
    if (setting == "height" || setting == "row_height")
        return rounded(number) + "磅";
    return rounded(number);
}

} // namespace

std::string value_in_words(std::string_view property, const base::Value& value)
{
    const std::string setting = setting_of(property);
    if (value.is_null())
        return "未设置";
    if (value.is_sequence()) {
        std::string joined;
        for (const base::Value& item : value.items())
            joined += (joined.empty() ? "" : "、") + value_in_words(property, item);
        return joined.empty() ? "未设置" : joined;
    }
    if (value.is_map()) {
        // A transition or a shape given as its kind: {"type": "fade"}.
        if (const base::Value* type = value.get("type"); type != nullptr && value.as_map().size() == 1)
            return value_in_words("type", *type);
        std::string joined;
        for (const auto& entry : value.as_map())
            joined += (joined.empty() ? "" : "，") + value_in_words(entry.key.as_text(), entry.value);
        return joined;
    }
    if (value.is_bool()) {
        if (const auto words = switch_words(setting, value.as_bool()))
            return *words;
        return value.as_bool() ? "是" : "否";
    }
    if (const auto number = number_of_value(value))
        return number_in_words(setting, *number);
    if (!value.is_text())
        return base::text_of(&value);
    const std::string& text = value.as_text();
    if (ends_with(setting, "alignment") || setting == "horizontal" || setting == "vertical" || setting == "align" ||
        setting == "jc") {
        if (const auto words = named(alignments(), text))
            return *words;
    }
    if (setting == "orientation") {
        if (base::to_lower(text) == "landscape")
            return "横向";
        if (base::to_lower(text) == "portrait")
            return "纵向";
    }
    const std::string whole = base::to_lower(property);
    if (whole.find("chart") != std::string::npos) {
        static const Names charts = {{"line", "折线图"},   {"bar", "条形图"},      {"col", "柱形图"},
                                     {"column", "柱形图"}, {"pie", "饼图"},        {"scatter", "散点图"},
                                     {"area", "面积图"},   {"doughnut", "圆环图"}, {"radar", "雷达图"}};
        if (const auto words = named(charts, text))
            return *words;
    }
    if (setting == "order" || setting == "sort_order" || setting == "descending") {
        if (base::to_lower(text) == "ascending" || base::to_lower(text) == "asc")
            return "升序";
        if (base::to_lower(text) == "descending" || base::to_lower(text) == "desc")
            return "降序";
    }
    if (setting == "transition" || setting == "effect" || setting == "type") {
        if (const auto words = named(transitions(), text))
            return *words;
    }
    if (setting == "geometry" || setting == "shape" || setting == "preset" || setting == "type") {
        if (const auto words = named(shapes(), text))
            return *words;
    }
    if (setting.find("color") != std::string::npos || setting.find("colour") != std::string::npos || setting == "rgb" ||
        setting == "fill") {
        if (const auto words = colour(text))
            return *words;
    }
    return text;
}

} // namespace zedo::wps_spreadsheet_scoring
