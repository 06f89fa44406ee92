#include <gtest/gtest.h>

#include <tuple>

#include "base/json.h"
#include "wps_spreadsheet_scoring/value_words.h"

namespace json = zedo::base::json;
using zedo::wps_spreadsheet_scoring::value_in_words;

// Every kind of model value a score report shows, as the student set it in the office program.
TEST(ValueWords, ModelValuesReadAsTheProgramShowsThem)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // alignments, by the selector's last member
        {"paragraphs[0].alignment", R"("center")", "居中"},
        {"paragraphs[0].alignment", R"("both")", "两端对齐"},
        {"style.alignment.horizontal", R"("left")", "左对齐"},
        {"style.alignment.horizontal", R"("centerContinuous")", "跨列居中"},
        {"table.alignment", R"("right")", "右对齐"},
        {"paragraphs[0].alignment", R"("sideways")", "sideways"},
        {"page_setup.orientation", R"("landscape")", "横向"},
        {"page_setup.orientation", R"("portrait")", "纵向"},
        // switches and other booleans
        {"paragraphs[0].runs[0].bold", "true", "加粗"},
        {"style.font.bold", "false", "未加粗"},
        {"runs[0].italic", "true", "倾斜"},
        {"custom_width", "true", "自定义列宽"},
        {"tables[0].exists", "false", "否"},
        {"caption.exists", "true", "是"},
        // units: rounded to two decimals, font sizes with their 字号
        {"paragraphs[0].runs[0].font_size_pt", "22", "22磅（二号）"},
        {"shape.font_size_pt", "10.5", "10.5磅（五号）"},
        {"paragraphs[0].runs[0].font_size_pt", "23", "23磅"},
        {"shape.line_width_pt", "1.5", "1.5磅"},
        {"sections[0].margin_top_cm", "3.000375", "3厘米"},
        {"sections[0].margin_left_cm", "2.54", "2.54厘米"},
        {"paragraphs[1].first_line_twips", "1701", "3厘米"},
        {"shape.width_emu", "4320000", "12厘米"},
        {"columns[0].width", "16.7109375", "16.71字符"},
        {"width", "16", "16字符"},
        {"value", "3930", "3930"},
        {"value", "0.333333", "0.33"},
        // colours with their names, codes as #RRGGBB
        {"shape.text_color", R"("C00000")", "深红（#C00000）"},
        {"style.font.color", R"("FF0070C0")", "蓝色（#0070C0）"},
        {"style.fill.fg_color", R"("#123abc")", "#123ABC"},
        {"style.font.color", R"("theme:4")", "theme:4"},
        // transitions and shapes by their names
        {"transition", R"("fade")", "淡出"},
        {"", R"({"type": "blinds"})", "百叶窗"},
        {"transition", R"({"type": "randomBar"})", "随机线条"},
        {"shape.geometry", R"("roundRect")", "圆角矩形"},
        {"charts[0].type", R"("line")", "折线图"},
        {"sort_state.conditions[0].order", R"("descending")", "降序"},
        // spreadsheet settings stored by their model names, by the selector's last member or the whole selector
        {"conditional_formatting[0].rules[0].type", R"("cellIs")", "按单元格值"},
        {"conditional_formatting[0].rules[0].operator", R"("greaterThanOrEqual")", "大于或等于"},
        {"charts[0].chart_type", R"("barChart")", "柱形图"},
        {"charts[0].plot_types[0].bar_direction", R"("bar")", "横向（条形图）"},
        {"charts[0].plot_types[0].grouping", R"("stacked")", "堆积"},
        {"pivot_tables[0].data_fields[0].aggregation", R"("average")", "平均值"},
        {"style.border.left.style", R"("thick")", "粗实线"},
        {"style.fill.pattern_type", R"("solid")", "纯色填充"},
        {"style.number_format.kind", R"("percent")", "百分比"},
        {"keys[0].direction", R"("ascending")", "升序"},
        {"style.font.size", "16", "16磅（三号）"},
        {"style.font.name", R"("thin")", "thin"},
        {"conditional_formatting[0].rules[0].differential_format.fill.background_color.rgb", R"("FFFFC7CE")",
         "浅红（#FFC7CE）"},
        // texts, lists and nothing
        {"paragraphs[0].runs[0].font_name", R"("黑体")", "黑体"},
        {"runs[0].bold", "[[true], [false]]", "加粗、未加粗"},
        {"sheet_names", R"(["Sheet1", "成绩表"])", "Sheet1、成绩表"},
        {"table.col1_width_cm", "[3.000375, null]", "3厘米、未设置"},
        {"paragraphs[0].runs[0].font_size_pt", "null", "未设置"},
        {"", "[]", "未设置"},
        // one setting of every cell or paragraph of a range: each value named once
        {"style.border.top.style", R"(["thin", "thin", "thin"])", "细实线"},
        {"style.border.top.style", R"(["thin", null, "thin"])", "细实线、未设置"},
        {"table.col1_width_cm", "[3.0, 3.000375, 3]", "3厘米"},
        // theme colours as the picker names them, heading levels as their styles
        {"sheet_properties.tab_color.theme", "4", "个性色1"},
        {"sheet_properties.tab_color.tint", "0.4", "淡色40%"},
        {"style.font.color.tint", "-0.25", "深色25%"},
        {"style.font.color.theme", "1", "文字1"},
        {"style.font.color.tint", "0", "无明暗变化"},
        {"paragraphs[3].style.heading_level", "1", "标题1"},
        {"theme", "4", "4"},
        // header and footer codes by section, fonts, sizes and colours left out
        {"header_footer.even_footer", R"("&R&\"Arial,Regular\"&10&Kffffff&P")", "右侧：页码"},
        {"header_footer.odd_footer", R"("&L&P")", "左侧：页码"},
        {"header_footer.odd_header", R"("&C第&P页 共&N页")", "中间：第（页码）页 共（总页数）页"},
        {"header_footer.odd_header", R"("&L&D&R&F")", "左侧：日期，右侧：文件名"},
        {"header_footer.first_footer", R"("")", "无"},
        // what a presentation scorer found instead of a value
        {"shape.text", R"({"candidate_issue": "selection-missing", "path": "shape"})", "未找到该对象"},
        {"", R"({"candidate_issue": "unreadable-package", "message": "invalid PPTX central directory"})",
         "考生文件无法读取"},
        {"", R"({"candidate_issue": "ambiguous", "path": "animation target shape"})", "有多个符合条件的对象"},
    };
    for (const auto& [property, value, shown] : cases) {
        EXPECT_EQ(value_in_words(property, json::parse(value)), shown) << property << " " << value;
    }
}

// The table's values are looked up in lower case, once per kind, and every value has words to print.
TEST(ValueWords, TableEntriesAreFoundByTheirKindAndValue)
{
    using zedo::wps_spreadsheet_scoring::value_word;
    using zedo::wps_spreadsheet_scoring::value_word_table;
    for (const auto& entry : value_word_table()) {
        EXPECT_FALSE(entry.words.empty()) << entry.value;
        EXPECT_EQ(value_word(entry.kind, entry.value), &entry)
            << entry.value << " is listed twice or not in lower case";
    }
    EXPECT_EQ(value_word(zedo::wps_spreadsheet_scoring::WordKind::alignment, "CenterContinuous")->words, "跨列居中");
    EXPECT_EQ(value_word(zedo::wps_spreadsheet_scoring::WordKind::orientation, "center"), nullptr);
}
