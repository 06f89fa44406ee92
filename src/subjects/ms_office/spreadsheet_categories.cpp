// The detail categories of the MS spreadsheet scorer: their order, the model keys left out of the comparison, and
// the category of a workbook model path, read from marks of its components.
#include "subjects/ms_office/spreadsheet_scoring.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "subjects/ms_office/spreadsheet_scoring_detail.h"

namespace zedo::subjects {

using ms_spreadsheet_detail::category_of_marks;
using ms_spreadsheet_detail::component_marks;

const std::vector<std::string>& ms_spreadsheet_detail_order()
{
    static const std::vector<std::string> order = {"工作表结构", "单元格内容", "公式与函数", "数字格式",   "字体格式",
                                                   "对齐方式",   "边框格式",   "填充格式",   "单元格格式", "合并单元格",
                                                   "行列设置",   "排序和筛选", "条件格式",   "表格样式",   "数据透视表",
                                                   "图表",       "页面设置",   "工作簿设置"};
    return order;
}

const std::set<std::string, std::less<>>& ms_spreadsheet_ignored_keys()
{
    static const std::set<std::string, std::less<>> keys = {
        "part_name", "relationship_id", "relationships", "raw", "raw_attributes", "sheet_id", "producer", "id",
        // How a cell's value is stored, not what it is: a text is a shared string in one program's file and an
        // inline one in another's (with the index of its table entry as the raw value), and a number's type is a
        // reading of its lexical form that every whole number shares; the value itself, the lexical form of a
        // number and the date reading stay compared.
        "data_type", "value_type", "value_raw", "inline_string", "numeric_type",
        // The position of a cell's or column's format in its program's own style table; the format it names is
        // compared as the cell's `style`.
        "style_id"};
    return keys;
}

namespace {

// Whether a path component is ASCII without a run of four letters (a cell reference, a row number, a list
// position). Every word the categories test has such a run, so a component like that neither contains one nor
// equals one, and never decides a path's category.
bool neutral_component(std::string_view component)
{
    std::size_t letters = 0;
    for (const char c : component) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
        letters = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? letters + 1 : 0;
        if (letters >= 4) {
            return false;
        }
    }
    return true;
}

// A path's category is decided by the words its lower-cased components contain (none of them holds the "/"
// that joins the components, so a word the joined path contains lies within one component), the components it
// has exactly and its first component. Each such fact is a mark; a path's marks are those of its components.
constexpr std::uint64_t PIVOT = std::uint64_t{1} << 0;
constexpr std::uint64_t CHART = std::uint64_t{1} << 1;
constexpr std::uint64_t DRAWING = std::uint64_t{1} << 2;
constexpr std::uint64_t CONDITIONAL = std::uint64_t{1} << 3;
constexpr std::uint64_t FILTER = std::uint64_t{1} << 4;
constexpr std::uint64_t SORT_STATE = std::uint64_t{1} << 5;
constexpr std::uint64_t MERGE = std::uint64_t{1} << 6;
constexpr std::uint64_t PAGE_SETUP = std::uint64_t{1} << 7;
constexpr std::uint64_t PAGE_MARGINS = std::uint64_t{1} << 8;
constexpr std::uint64_t PRINT_OPTIONS = std::uint64_t{1} << 9;
constexpr std::uint64_t HEADER_FOOTER = std::uint64_t{1} << 10;
constexpr std::uint64_t TABLE = std::uint64_t{1} << 11;
constexpr std::uint64_t COLUMN_WIDTHS = std::uint64_t{1} << 12;
constexpr std::uint64_t FORMULA = std::uint64_t{1} << 13;
constexpr std::uint64_t NUMBER_FORMAT = std::uint64_t{1} << 14;
constexpr std::uint64_t FONT = std::uint64_t{1} << 15;
constexpr std::uint64_t ALIGNMENT = std::uint64_t{1} << 16;
constexpr std::uint64_t BORDER = std::uint64_t{1} << 17;
constexpr std::uint64_t FILL = std::uint64_t{1} << 18;
constexpr std::uint64_t STYLE = std::uint64_t{1} << 19;
constexpr std::uint64_t IS_ROWS = std::uint64_t{1} << 20;
constexpr std::uint64_t IS_COLUMNS = std::uint64_t{1} << 21;
constexpr std::uint64_t IS_CELLS = std::uint64_t{1} << 22;
constexpr std::uint64_t FIRST_IS_SHEETS = std::uint64_t{1} << 23;

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 20> WORD_MARKS = {{
    {"pivot", PIVOT},
    {"chart", CHART},
    {"drawing", DRAWING},
    {"conditional", CONDITIONAL},
    {"filter", FILTER},
    {"sort_state", SORT_STATE},
    {"merge", MERGE},
    {"page_setup", PAGE_SETUP},
    {"page_margins", PAGE_MARGINS},
    {"print_options", PRINT_OPTIONS},
    {"header_footer", HEADER_FOOTER},
    {"table", TABLE},
    {"column_widths", COLUMN_WIDTHS},
    {"formula", FORMULA},
    {"number_format", NUMBER_FORMAT},
    {"font", FONT},
    {"alignment", ALIGNMENT},
    {"border", BORDER},
    {"fill", FILL},
    {"style", STYLE},
}};

std::uint64_t marks_of_lowered(std::string_view lower, std::size_t position)
{
    std::uint64_t marks = 0;
    for (const auto& [word, mark] : WORD_MARKS) {
        if (lower.find(word) != std::string_view::npos) {
            marks |= mark;
        }
    }
    marks |= lower == "rows" ? IS_ROWS : 0;
    marks |= lower == "columns" ? IS_COLUMNS : 0;
    marks |= lower == "cells" ? IS_CELLS : 0;
    marks |= position == 0 && lower == "sheets" ? FIRST_IS_SHEETS : 0;
    return marks;
}

} // namespace

namespace ms_spreadsheet_detail {

std::uint64_t component_marks(std::string_view component, std::size_t position)
{
    if (neutral_component(component)) {
        return 0;
    }
    return marks_of_lowered(ms_diff::lower_path({component}).joined, position);
}

const std::string& category_of_marks(std::uint64_t marks)
{
    const auto category = [](std::string_view name) -> const std::string& {
        const std::vector<std::string>& order = ms_spreadsheet_detail_order();
        return *std::find(order.begin(), order.end(), name);
    };
    if (marks & PIVOT)
        return category("数据透视表");
    if (marks & (CHART | DRAWING))
        return category("图表");
    if (marks & CONDITIONAL)
        return category("条件格式");
    if (marks & (FILTER | SORT_STATE))
        return category("排序和筛选");
    if (marks & MERGE)
        return category("合并单元格");
    if (marks & (PAGE_SETUP | PAGE_MARGINS | PRINT_OPTIONS | HEADER_FOOTER))
        return category("页面设置");
    if (marks & TABLE)
        return category("表格样式");
    if (marks & (IS_ROWS | IS_COLUMNS | COLUMN_WIDTHS))
        return category("行列设置");
    if (marks & IS_CELLS) {
        // The cell categories, tested in this order.
        constexpr std::array<std::pair<std::uint64_t, std::string_view>, 7> cell_categories = {{
            {FORMULA, "公式与函数"},
            {NUMBER_FORMAT, "数字格式"},
            {FONT, "字体格式"},
            {ALIGNMENT, "对齐方式"},
            {BORDER, "边框格式"},
            {FILL, "填充格式"},
            {STYLE, "单元格格式"},
        }};
        for (const auto& [mark, name] : cell_categories) {
            if (marks & mark) {
                return category(name);
            }
        }
        return category("单元格内容");
    }
    if (marks & FIRST_IS_SHEETS)
        return category("工作表结构");
    return category("工作簿设置");
}

} // namespace ms_spreadsheet_detail

std::string ms_spreadsheet_category(const ms_diff::Path& path)
{
    std::uint64_t marks = 0;
    for (std::size_t position = 0; position < path.size(); ++position) {
        marks |= component_marks(path[position], position);
    }
    return category_of_marks(marks);
}

} // namespace zedo::subjects
