#include "subjects/ms_spreadsheet_scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const std::string KIND = "MS spreadsheet";

std::uint64_t component_marks(std::string_view component, std::size_t position);
const std::string& category_of_marks(std::uint64_t marks);

const ms_diff::GroupRules& group_rules()
{
    static const ms_diff::GroupRules rules{ms_spreadsheet_category, ms_spreadsheet_detail_order(), "工作簿设置",
                                           component_marks, category_of_marks};
    return rules;
}

const ms_diff::RowStyle& row_style()
{
    static const ms_diff::RowStyle style{false, "与满分答案的", "一致", "个", "状态"};
    return style;
}

// Refuses a path that is not an existing regular file, or is a link, before the reader opens it.
void require_plain_file(const fs::path& path, const std::string& role)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
        throw ValueError(role + " workbook is a link: " + base::path_utf8(path));
    }
    if (!fs::is_regular_file(status)) {
        throw ValueError(role + " workbook is missing: " + base::path_utf8(path));
    }
}

} // namespace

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
        // inline one in another's (with the index of its table entry as the raw value); the value itself, the
        // lexical form of a number and the date reading stay compared.
        "data_type", "value_type", "value_raw", "inline_string",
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

} // namespace

std::string ms_spreadsheet_category(const ms_diff::Path& path)
{
    std::uint64_t marks = 0;
    for (std::size_t position = 0; position < path.size(); ++position) {
        marks |= component_marks(path[position], position);
    }
    return category_of_marks(marks);
}

namespace {

// The entries of a cell format that say where its parts sit in its program's own tables, and the flags that
// change nothing a cell shows.
const std::set<std::string, std::less<>>& storage_keys()
{
    static const std::set<std::string, std::less<>> keys = {
        "font_id",    "fill_id",    "border_id",    "number_format_id", "xf_id",           "apply_number_format",
        "apply_font", "apply_fill", "apply_border", "apply_alignment",  "apply_protection"};
    return keys;
}

bool default_leaf(const Value& leaf)
{
    return leaf.is_null() || (leaf.is_bool() && !leaf.as_bool());
}

bool date_format_id(const Value* id)
{
    if (id == nullptr || !id->is_int()) {
        return false;
    }
    const std::int64_t n = id->as_int64();
    return (n >= 14 && n <= 22) || (n >= 27 && n <= 36) || (n >= 45 && n <= 47);
}

// Whether a cell's number format is the normal style's (null: a workbook without one, whose cells show
// General): the same code, or both general, and both or neither a date by their id.
bool same_number_format(const Value& cell, const Value* normal)
{
    if (!cell.is_map()) {
        return normal == nullptr || !normal->is_map();
    }
    const bool normal_map = normal != nullptr && normal->is_map();
    const Value* id = cell.get("id");
    if (date_format_id(id) != (normal_map && date_format_id(normal->get("id")))) {
        return false;
    }
    const auto general = [](const Value* format) {
        const Value* kind = format != nullptr ? format->get("kind") : nullptr;
        return kind == nullptr || (kind->is_text() && kind->as_text() == "general");
    };
    if (general(&cell) && (!normal_map || general(normal))) {
        return true;
    }
    const Value* code = cell.get("code");
    const Value* normal_code = normal_map ? normal->get("code") : nullptr;
    return normal_map && code != nullptr && normal_code != nullptr && base::strict_equal(*code, *normal_code);
}

// The entries of `cell` that differ from `normal` (null for a part the normal style lacks, read as its
// defaults), or nothing when none does. A part the cell lacks holds only null leaves, which compare as absent.
std::optional<Value> differing_entries(const Value& cell, const Value* normal)
{
    if (normal != nullptr && normal->is_null()) {
        normal = nullptr;
    }
    if (!cell.is_map()) {
        if (normal == nullptr ? default_leaf(cell) : ms_diff::same_leaves(&cell, normal)) {
            return std::nullopt;
        }
        return cell;
    }
    const bool normal_map = normal != nullptr && normal->is_map();
    base::Map kept;
    for (const base::MapEntry& entry : cell.as_map()) {
        if (!entry.key.is_text() || ms_spreadsheet_ignored_keys().contains(entry.key.as_text())) {
            continue;
        }
        if (std::optional<Value> entries =
                differing_entries(entry.value, normal_map ? normal->get(entry.key.as_text()) : nullptr)) {
            kept.set(entry.key, std::move(*entries));
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return Value(std::move(kept));
}

// Calls `change` with the entry under `key` of every sheet of a workbook model tree that has one.
void change_sheet_entries(Value& tree, std::string_view key, const std::function<void(Value&)>& change)
{
    Value* sheets = tree.is_map() ? tree.as_map().find("sheets") : nullptr;
    if (sheets == nullptr || !sheets->is_map()) {
        return;
    }
    std::vector<Value> names;
    for (const base::MapEntry& entry : sheets->as_map().entries()) {
        names.push_back(entry.key);
    }
    for (const Value& name : names) {
        Value* sheet = sheets->as_map().find(name);
        if (Value* entry = sheet->is_map() ? sheet->as_map().find(key) : nullptr) {
            change(*entry);
        }
    }
}

// A cell record with its style in the form of `relative_cell_style`.
Value comparable_cell(const Value& record, const Value* normal)
{
    const Value* style = record.is_map() ? record.get("style") : nullptr;
    if (style == nullptr || style->is_null()) {
        return record;
    }
    Value copy = record;
    copy.as_map().set("style", relative_cell_style(*style, normal));
    return copy;
}

// Cell records in the form of `comparable_cell` against one normal style. The cells of one format share their
// style's payload; its comparable form is made once and shared by those cells in turn, so that the records of
// one format keep sharing their style (the difference walks count a subtree they met before by its payload).
class ComparableCells {
public:
    explicit ComparableCells(const Value* normal) : m_normal(normal) {}

    Value operator()(const Value& record)
    {
        const Value* style = record.is_map() ? record.get("style") : nullptr;
        if (style == nullptr || !style->is_map()) {
            return comparable_cell(record, m_normal);
        }
        auto [found, added] = m_styles.try_emplace(&style->as_map());
        if (added) {
            found->second = {*style, relative_cell_style(*style, m_normal)};
        }
        Value copy = record;
        copy.as_map().set("style", found->second.second);
        return copy;
    }

private:
    const Value* m_normal;
    // By the payload of a style: the style itself, held so that no other style takes its payload's address
    // while it is kept, and its comparable form.
    std::unordered_map<const base::Map*, std::pair<Value, Value>> m_styles;
};

} // namespace

Value relative_cell_style(const Value& style, const Value* normal)
{
    if (!style.is_map()) {
        return style;
    }
    const bool normal_map = normal != nullptr && normal->is_map();
    base::Map kept;
    for (const base::MapEntry& entry : style.as_map()) {
        if (!entry.key.is_text()) {
            continue;
        }
        const std::string& key = entry.key.as_text();
        if (storage_keys().contains(key) || ms_spreadsheet_ignored_keys().contains(key)) {
            continue;
        }
        const Value* own = normal_map ? normal->get(key) : nullptr;
        if (key == "number_format") {
            if (!same_number_format(entry.value, own)) {
                kept.set(entry.key, entry.value);
            }
        } else if (std::optional<Value> entries = differing_entries(entry.value, own)) {
            kept.set(entry.key, std::move(*entries));
        }
    }
    return kept.empty() ? Value() : Value(std::move(kept));
}

const Value* normal_cell_style(const Value* styles)
{
    const Value* formats = styles != nullptr && styles->is_map() ? styles->get("cell_xfs") : nullptr;
    if (formats == nullptr || !formats->is_sequence() || formats->items().empty()) {
        return nullptr;
    }
    return &formats->items().front();
}

void normalise_cell_styles(Value& tree)
{
    // The normal style is copied: the sheets below are changed in place.
    const Value* found = normal_cell_style(tree.get("styles"));
    const std::optional<Value> normal = found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    change_sheet_entries(tree, "cells", [&](Value& cells) {
        if (!cells.is_map()) {
            return;
        }
        std::vector<base::MapEntry> entries(cells.as_map().begin(), cells.as_map().end());
        for (base::MapEntry& cell : entries) {
            cell.value = comparable_cell(cell.value, normal ? &*normal : nullptr);
        }
        cells = Value(base::detail::adopt_distinct_entries(std::move(entries)));
    });
}

namespace {

namespace wps = wps_spreadsheet_scoring;

// A workbook's cell and row tables, left in its package: two workbooks compare them sheet by sheet, making
// records only of the cells whose bytes or reading differ, and a candidate makes records only of the cells
// that a step changed. A cell's style is compared as it differs from the workbook's normal style; two cells
// written alike are read alike only under the same default cell format, which the comparison of the tables
// requires.
class WorkbookTables final : public ms_diff::OutsideParts {
public:
    explicit WorkbookTables(std::shared_ptr<const wps::XlsxPackage> package)
        : m_package(std::move(package)), m_model(m_package->model()),
          m_normal(normal_cell_style(m_model.block("styles")))
    {
    }

    bool comparable(const OutsideParts& other) const override
    {
        return dynamic_cast<const WorkbookTables*>(&other) != nullptr;
    }

    std::size_t item_count() const override
    {
        std::size_t count = 0;
        for (const std::string& name : m_model.sheet_names()) {
            const wps::SheetModel* sheet = m_model.sheet(name);
            count += sheet->cell_count() + sheet->row_count();
        }
        return count;
    }

    // One part per sheet: those of this workbook, then those only the other one has, as a walk of the trees
    // meets them.
    std::size_t part_count(const OutsideParts& other) const override { return sheet_names(other).size(); }

    bool for_each_item_in(std::size_t part, const OutsideParts& other_parts, const ms_diff::IgnoredKeys& ignored,
                          const ms_diff::ItemVisit& visit) const override
    {
        const wps::WorkbookModel& other = static_cast<const WorkbookTables&>(other_parts).m_model;
        const std::vector<std::string> names = sheet_names(other_parts);
        const std::string& name = names.at(part);
        if (ignored.contains(SHEETS) || ignored.contains(name)) {
            return true;
        }
        for (const bool rows : {false, true}) {
            const std::string& table = rows ? ROWS : CELLS;
            if (ignored.contains(table)) {
                continue;
            }
            ms_diff::Path path{SHEETS, name, table};
            ComparableCells mine(m_normal);
            ComparableCells theirs(static_cast<const WorkbookTables&>(other_parts).m_normal);
            const bool more = wps::for_each_differing_item(
                m_model.sheet(name), other.sheet(name), rows,
                [&](const std::string& key, const Value* first, const Value* second) {
                    if (ignored.contains(key)) {
                        return true;
                    }
                    // The comparable records live until the visit returns; a visitor that keeps them copies them.
                    std::optional<Value> first_record;
                    std::optional<Value> second_record;
                    if (!rows) {
                        if (first != nullptr) {
                            first = &first_record.emplace(mine(*first));
                        }
                        if (second != nullptr) {
                            second = &second_record.emplace(theirs(*second));
                        }
                    }
                    path.push_back(key);
                    const bool go_on = visit(path, first, second);
                    path.pop_back();
                    return go_on;
                },
                ignored.contains(VALUE_RAW));
            if (!more) {
                return false;
            }
        }
        return true;
    }

    std::vector<ms_diff::HeldItem> held_items(const std::vector<ms_diff::Path>& items, const OutsideParts* answer_parts,
                                              const ms_diff::IgnoredKeys& ignored) const override
    {
        const auto* answer = dynamic_cast<const WorkbookTables*>(answer_parts);
        std::vector<ms_diff::HeldItem> held(items.size());
        ComparableCells comparable(m_normal);
        // The items of one table are looked up in one batch.
        struct Table {
            std::vector<std::string> keys;
            std::vector<std::size_t> slots;
        };
        std::map<std::pair<std::string_view, bool>, Table> tables;
        for (std::size_t index = 0; index < items.size(); ++index) {
            const ms_diff::Path& path = items[index];
            Table& table = tables[{path.at(1), path.at(2) == ROWS}];
            table.keys.emplace_back(path.at(3));
            table.slots.push_back(index);
        }
        for (const auto& [place, table] : tables) {
            const wps::SheetModel* sheet = m_model.sheet(place.first);
            if (sheet == nullptr) {
                continue;
            }
            const wps::SheetModel* reference = answer != nullptr ? answer->m_model.sheet(place.first) : nullptr;
            std::vector<wps::ItemAgainst> found =
                wps::items_against(*sheet, reference, place.second, table.keys, ignored.contains(VALUE_RAW));
            for (std::size_t index = 0; index < found.size(); ++index) {
                if (!place.second && found[index].record) {
                    found[index].record = comparable(*found[index].record);
                }
                held[table.slots[index]] = {found[index].same, std::move(found[index].record)};
            }
        }
        return held;
    }

    bool matches_otherwise(const ms_diff::Path& path, const Value& record, const Value* answer_record) const override
    {
        return path.size() == 5 && path[2] == CELLS && is_result_field(path) && uncached_formula(record) &&
               answer_record != nullptr && same_formula(record, *answer_record);
    }

    bool holds(const ms_diff::Path& path) const override
    {
        return path.size() >= 3 && path[0] == SHEETS && (path[2] == CELLS || path[2] == ROWS);
    }

    std::vector<std::optional<Value>> leaves(const std::vector<ms_diff::Path>& paths,
                                             const ms_diff::IgnoredKeys& ignored) const override
    {
        std::vector<std::optional<Value>> found(paths.size());
        // The wanted cells of each sheet, made in one batch.
        std::map<std::string, std::vector<std::size_t>, std::less<>> cells;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            const ms_diff::Path& path = paths[index];
            const wps::SheetModel* sheet = in_table(path, ignored) ? m_model.sheet(path[1]) : nullptr;
            if (sheet == nullptr) {
                continue;
            }
            if (path[2] == CELLS) {
                cells[std::string(path[1])].push_back(index);
            } else if (const std::optional<Value> row = sheet->row(path[3])) {
                found[index] = leaf(*row, path, ignored);
            }
        }
        for (const auto& [name, wanted] : cells) {
            std::vector<std::string> references;
            std::map<std::string_view, std::size_t> slot;
            for (const std::size_t index : wanted) {
                if (slot.emplace(paths[index][3], references.size()).second) {
                    references.emplace_back(paths[index][3]);
                }
            }
            const std::vector<std::optional<Value>> records = m_model.sheet(name)->cells(references);
            for (const std::size_t index : wanted) {
                if (const std::optional<Value>& record = records[slot.at(paths[index][3])]) {
                    found[index] = leaf(comparable_cell(*record, m_normal), paths[index], ignored);
                }
            }
        }
        return found;
    }

    std::vector<bool> matches(const ms_diff::StepChanges& changes, const std::vector<std::size_t>& indexes,
                              const OutsideParts* answer_parts, const ms_diff::IgnoredKeys& ignored) const override
    {
        const auto* answer = dynamic_cast<const WorkbookTables*>(answer_parts);
        std::vector<bool> matched(indexes.size(), false);
        // The changes under one cell or row come one after the other; each such run is looked up once, and the
        // runs of one table in one batch.
        struct Table {
            std::vector<std::string> keys;
            std::vector<std::pair<std::size_t, std::size_t>> runs;
        };
        std::map<std::pair<std::string_view, bool>, Table> tables;
        ms_diff::Path path;
        ms_diff::Path next;
        for (std::size_t begin = 0; begin < indexes.size();) {
            changes.path(indexes[begin], path);
            std::size_t end = begin + 1;
            if (!in_table(path, ignored)) {
                matched[begin] = ms_diff::same_leaves(nullptr, &changes.expected(indexes[begin]));
                begin = end;
                continue;
            }
            for (; end < indexes.size(); ++end) {
                changes.path(indexes[end], next);
                if (next.size() < 4 || !std::equal(path.begin(), path.begin() + 4, next.begin())) {
                    break;
                }
            }
            Table& table = tables[{path[1], path[2] == ROWS}];
            table.keys.emplace_back(path[3]);
            table.runs.emplace_back(begin, end);
            begin = end;
        }
        const ms_diff::LeafFinder find = ms_diff::leaf_finder(ignored);
        ComparableCells comparable(m_normal);
        for (const auto& [place, table] : tables) {
            const wps::SheetModel* sheet = m_model.sheet(place.first);
            const wps::SheetModel* reference = answer != nullptr ? answer->m_model.sheet(place.first) : nullptr;
            std::vector<wps::ItemAgainst> found = sheet != nullptr
                                                      ? wps::items_against(*sheet, reference, place.second, table.keys)
                                                      : std::vector<wps::ItemAgainst>(table.keys.size());
            if (!place.second) {
                for (wps::ItemAgainst& item : found) {
                    if (item.record) {
                        item.record = comparable(*item.record);
                    }
                }
            }
            // The answer's records of the cells whose candidate holds a formula without its result, made only
            // when there are such cells.
            std::optional<std::vector<std::optional<Value>>> answer_records;
            for (std::size_t run = 0; run < table.runs.size(); ++run) {
                const wps::ItemAgainst& item = found[run];
                for (std::size_t index = table.runs[run].first; index < table.runs[run].second; ++index) {
                    const Value& expected = changes.expected(indexes[index]);
                    // An item held as the answer holds it has the answer's leaf, which the expected one copies.
                    const Value* leaf = nullptr;
                    if (item.same) {
                        leaf = &expected;
                    } else if (item.record) {
                        changes.path(indexes[index], path);
                        leaf = find(*item.record, path, 4);
                    }
                    matched[index] = ms_diff::same_leaves(leaf, &expected);
                    if (!matched[index] && !place.second && item.record && reference != nullptr &&
                        uncached_formula(*item.record)) {
                        changes.path(indexes[index], path);
                        if (is_result_field(path)) {
                            if (!answer_records) {
                                answer_records = reference->cells(table.keys);
                            }
                            const std::optional<Value>& answer_record = (*answer_records)[run];
                            matched[index] = answer_record && same_formula(*item.record, *answer_record);
                        }
                    }
                }
            }
        }
        return matched;
    }

    // The whole model read as the tree and these tables are compared: widths as the characters set, styles as
    // they differ from the normal style.
    Value whole(const Value&) const override
    {
        Value tree = m_model.to_value();
        normalise_column_widths(tree);
        normalise_cell_styles(tree);
        return tree;
    }

private:
    // The sheets of this workbook, then those only the other one has.
    std::vector<std::string> sheet_names(const OutsideParts& other_parts) const
    {
        const wps::WorkbookModel& other = static_cast<const WorkbookTables&>(other_parts).m_model;
        std::vector<std::string> names = m_model.sheet_names();
        for (const std::string& name : other.sheet_names()) {
            if (m_model.sheet(name) == nullptr) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Whether a cell path names a field of the result a formula gives (the value and its readings), which a
    // program that writes formulas without computing them leaves empty.
    static bool is_result_field(const ms_diff::Path& path)
    {
        static const std::set<std::string, std::less<>> fields = {
            "value",      "numeric_lexical", "numeric_type",           "numeric_is_oversized",
            "date_value", "date_serial",     "date_is_excel_leap_day", "date_fictional_value"};
        return path.size() == 5 && fields.contains(path[4]);
    }

    // Whether a cell record holds a formula stored without the result it gives (no value, or an empty one as
    // openpyxl writes it).
    static bool uncached_formula(const Value& record)
    {
        const Value* formula = record.get("formula");
        const Value* raw = record.get("value_raw");
        return formula != nullptr && formula->is_text() && !formula->as_text().empty() &&
               (raw == nullptr || raw->is_null() || (raw->is_text() && raw->as_text().empty()));
    }

    // Whether two cell records hold the same formula: a formula's result follows from it and the sheet.
    static bool same_formula(const Value& first, const Value& second)
    {
        const Value* one = first.get("formula");
        const Value* other = second.get("formula");
        return one != nullptr && other != nullptr && one->is_text() && other->is_text() &&
               one->as_text() == other->as_text();
    }

    // Whether a path lies under a cell or row that the walk keeps (no component up to it ignored).
    static bool in_table(const ms_diff::Path& path, const ms_diff::IgnoredKeys& ignored)
    {
        return path.size() >= 4 && path[0] == SHEETS && (path[2] == CELLS || path[2] == ROWS) &&
               std::none_of(path.begin(), path.begin() + 4,
                            [&](std::string_view key) { return ignored.contains(key); });
    }

    static std::optional<Value> leaf(const Value& record, const ms_diff::Path& path,
                                     const ms_diff::IgnoredKeys& ignored)
    {
        const Value* found = ms_diff::leaf_finder(ignored)(record, path, 4);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }

    static inline const std::string SHEETS = "sheets";
    static inline const std::string CELLS = "cells";
    static inline const std::string ROWS = "rows";
    static inline const std::string VALUE_RAW = "value_raw";

    std::shared_ptr<const wps::XlsxPackage> m_package;
    const wps::WorkbookModel& m_model;
    const Value* m_normal;
};

} // namespace

Value shown_column_width(const Value& width)
{
    if (!width.is_float()) {
        return width;
    }
    const double stored = width.as_float();
    if (!std::isfinite(stored) || stored < 0 || stored > 1e6) {
        return width;
    }
    // The padding Excel adds to the characters set: five pixels of seven at its default font, kept in 256ths.
    constexpr double PADDING = 0.7109375;
    const double fraction = stored - std::floor(stored);
    const double characters = fraction >= PADDING - 0.005 && fraction <= PADDING + 0.005 ? stored - PADDING : stored;
    return Value(static_cast<std::int64_t>(std::llround(characters)));
}

void normalise_column_widths(Value& tree)
{
    change_sheet_entries(tree, "columns", [](Value& columns) {
        if (!columns.is_list()) {
            return;
        }
        for (Value& column : columns.items()) {
            if (Value* width = column.is_map() ? column.as_map().find("width") : nullptr) {
                *width = shown_column_width(*width);
            }
        }
    });
}

ms_diff::FlatModel flattened_workbook(const fs::path& path)
{
    auto package = std::make_shared<const wps::XlsxPackage>(path);
    Value tree = package->model().to_value_without_cells();
    normalise_column_widths(tree);
    ms_diff::FlatModel model = ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys());
    model.outside = std::make_shared<const WorkbookTables>(std::move(package));
    return model;
}

Value score_workbook_step(const fs::path& before, const fs::path& after, const fs::path& candidate, std::int64_t units)
{
    require_plain_file(before, "reference");
    require_plain_file(after, "reference");
    require_plain_file(candidate, "candidate");
    const ms_diff::FlatModel material = flattened_workbook(before);
    const ms_diff::FlatModel answer = flattened_workbook(after);
    const ms_diff::FlatModel student = flattened_workbook(candidate);
    const Value rule(base::Map{{Value("id"), Value("step")}, {Value("source_ordinal"), Value(1)}});
    Value::Items rows;
    ms_diff::append_group_rows(rows, ms_diff::step_groups(material, answer, student, group_rules()), units, row_style(),
                               rule, "单一", false);
    return ms_diff::diff_result(std::move(rows));
}

MsSpreadsheetScorer::MsSpreadsheetScorer(const Value& question, const std::optional<fs::path>& asset_root,
                                         WorkbookModelReader reader)
    : m_question(question),
      m_asset_root(
          fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root()).lexically_normal()),
      m_reader(std::move(reader))
{
    const Value* name = question.get("candidate_workbook");
    m_candidate_name = name != nullptr && name->is_text() ? name->as_text() : std::string();
}

MsSpreadsheetScorer::~MsSpreadsheetScorer()
{
    ms_diff::release_caches(m_cache, m_changes);
}

ms_diff::FlatModelPtr MsSpreadsheetScorer::read_model(const fs::path& path, const std::string& role) const
{
    require_plain_file(path, role);
    if (m_reader) {
        Value tree = m_reader(path);
        normalise_column_widths(tree);
        normalise_cell_styles(tree);
        return std::make_shared<const ms_diff::FlatModel>(
            ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys()));
    }
    return std::make_shared<const ms_diff::FlatModel>(flattened_workbook(path));
}

namespace {

// A task on the worker pool whose result several waiters take (each reference read serves the full answer, the
// steps and their comparisons). The first waiter takes it from the pool task, running it when no worker has
// started it yet; the others wait for that and get the same result or error.
template <class T> class SharedTask {
public:
    template <class F> explicit SharedTask(F&& body) : m_task(base::submit_task(std::forward<F>(body))) {}

    T get()
    {
        std::call_once(m_once, [this] {
            try {
                m_value = m_task.get();
            } catch (...) {
                m_error = std::current_exception();
            }
        });
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_value;
    }

private:
    base::PoolTask<T> m_task;
    std::once_flag m_once;
    T m_value{};
    std::exception_ptr m_error;
};

template <class T> using SharedTaskPtr = std::shared_ptr<SharedTask<T>>;

} // namespace

// The reads and step comparisons of one score that run on the worker pool while the score goes on. The score
// takes their results where it would otherwise read or compare, in its usual order, so that an error comes out
// exactly where reading one file after the other would raise it; work past such an error is dropped.
// Destroying it waits for every task, so no task outlives the scorer.
struct MsSpreadsheetScorer::Prefetch {
    std::optional<base::PoolTask<ms_diff::FlatModelPtr>> candidate;
    std::map<fs::path, SharedTaskPtr<ms_diff::FlatModelPtr>> models;
    std::map<std::pair<fs::path, fs::path>, SharedTaskPtr<ms_diff::StepChangesPtr>> changes;

    ~Prefetch()
    {
        // The comparisons first: they wait for the reads.
        changes.clear();
        models.clear();
    }
};

ms_diff::FlatModelPtr MsSpreadsheetScorer::cached_model(const fs::path& path, const std::string& role,
                                                        Prefetch* prefetch)
{
    // Steps are checked on the worker pool: each takes its own hold of a read's task.
    SharedTaskPtr<ms_diff::FlatModelPtr> task;
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_cache.find(path); found != m_cache.end()) {
            return found->second;
        }
        if (prefetch != nullptr && prefetch->models.contains(path)) {
            task = prefetch->models.at(path);
        }
    }
    ms_diff::FlatModelPtr model = task ? task->get() : read_model(path, role);
    const std::lock_guard lock(m_cache_mutex);
    return m_cache.emplace(path, std::move(model)).first->second;
}

ms_diff::StepChangesPtr MsSpreadsheetScorer::cached_changes(const fs::path& material, const fs::path& answer,
                                                            const std::string& step, Prefetch* prefetch)
{
    const auto key = std::make_pair(material, answer);
    SharedTaskPtr<ms_diff::StepChangesPtr> task;
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_changes.find(key); found != m_changes.end()) {
            return found->second;
        }
        if (prefetch != nullptr && prefetch->changes.contains(key)) {
            task = prefetch->changes.at(key);
        }
    }
    const ms_diff::FlatModelPtr before = cached_model(material, "reference", prefetch);
    const ms_diff::FlatModelPtr after = cached_model(answer, "reference", prefetch);
    ms_diff::StepChangesPtr changes =
        task ? task->get()
             : std::make_shared<const ms_diff::StepChanges>(ms_diff::step_changes(*before, after, group_rules(), step));
    const std::lock_guard lock(m_cache_mutex);
    return m_changes.emplace(key, std::move(changes)).first->second;
}

void MsSpreadsheetScorer::start_reads(Prefetch& prefetch, const fs::path& candidate, const std::vector<Value>& rules)
{
    prefetch.candidate.emplace(base::submit_task([this, candidate] { return read_model(candidate, "candidate"); }));
    // Each missing reference is read once, under the role of its first use in the score.
    const auto start_model = [&](const fs::path& path, const std::string& role) {
        {
            const std::lock_guard lock(m_cache_mutex);
            if (m_cache.contains(path)) {
                return SharedTaskPtr<ms_diff::FlatModelPtr>();
            }
        }
        auto& task = prefetch.models[path];
        if (!task) {
            task = std::make_shared<SharedTask<ms_diff::FlatModelPtr>>(
                [this, path, role] { return read_model(path, role); });
        }
        return task;
    };
    try {
        const Value* full_dir = m_question.get("full_answer_dir");
        start_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer");
        for (const Value& rule : rules) {
            const fs::path material =
                reference_workbook(Value(ms_diff::rule_text(rule, "reference_material_dir", KIND)));
            const fs::path answer = reference_workbook(Value(ms_diff::rule_text(rule, "reference_answer_dir", KIND)));
            const auto key = std::make_pair(material, answer);
            bool known = false;
            {
                const std::lock_guard lock(m_cache_mutex);
                known = m_changes.contains(key);
            }
            if (known || prefetch.changes.contains(key)) {
                continue;
            }
            SharedTaskPtr<ms_diff::FlatModelPtr> before = start_model(material, "reference");
            SharedTaskPtr<ms_diff::FlatModelPtr> after = start_model(answer, "reference");
            // A reference already cached is taken from the cache when the comparison starts.
            const std::string step = ms_diff::rule_label(rule, KIND);
            prefetch.changes[key] =
                std::make_shared<SharedTask<ms_diff::StepChangesPtr>>([this, material, answer, before, after, step] {
                    const auto model = [this](const SharedTaskPtr<ms_diff::FlatModelPtr>& task, const fs::path& path) {
                        if (task) {
                            return task->get();
                        }
                        const std::lock_guard lock(m_cache_mutex);
                        return m_cache.at(path);
                    };
                    const ms_diff::FlatModelPtr first = model(before, material);
                    return std::make_shared<const ms_diff::StepChanges>(
                        ms_diff::step_changes(*first, model(after, answer), group_rules(), step));
                });
        }
    } catch (const std::exception&) {
        // The score raises the same error when it comes to this rule; nothing more is started.
    }
}

fs::path MsSpreadsheetScorer::reference_workbook(const Value& folder) const
{
    if (!folder.is_text() || m_candidate_name.empty()) {
        throw ValueError("MS spreadsheet reference folder is invalid");
    }
    const fs::path path =
        (m_asset_root / base::utf8_path(folder.as_text()) / base::utf8_path(m_candidate_name)).lexically_normal();
    if (!base::_is_lexically_within(m_asset_root, path)) {
        throw ValueError("reference workbook escaped the application root");
    }
    return path;
}

Value MsSpreadsheetScorer::score(const std::string& workbook_path, const Value* rules)
{
    const Value* own_rules = m_question.get("scoring_rules");
    const std::vector<Value> ordered = ms_diff::rules_by_ordinal(
        rules != nullptr ? *rules : (own_rules != nullptr ? *own_rules : Value::list()), KIND);
    const fs::path candidate_path = fs::absolute(base::utf8_path(workbook_path));
    // The package reader reads files on several threads at once; a reader given by the caller is called one
    // file after the other, as it may not allow more.
    Prefetch prefetch;
    Prefetch* started = nullptr;
    if (!m_reader) {
        start_reads(prefetch, candidate_path, ordered);
        started = &prefetch;
    }
    // The candidate is never cached: every call reads the file as it is now.
    const ms_diff::FlatModelPtr candidate =
        started != nullptr ? prefetch.candidate->get() : read_model(candidate_path, "candidate");
    const Value* full_dir = m_question.get("full_answer_dir");
    const ms_diff::FlatModelPtr full_answer =
        cached_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer", started);
    // The whole-model comparison runs beside the steps' checks, which need it only for their rows.
    base::PoolTask<bool> same =
        base::submit_task([&candidate, &full_answer] { return ms_diff::same_model(*candidate, *full_answer); });
    // A step's check on the worker pool, or, with a reader of the caller's, on this thread when its result is
    // taken.
    struct Step {
        const Value* rule;
        std::int64_t units;
        std::string logic;
        std::optional<base::PoolTask<std::vector<ms_diff::DiffGroup>>> pooled;
        std::function<std::vector<ms_diff::DiffGroup>()> check;
    };
    std::vector<Step> steps;
    // The steps are checked each as a task of its own once their rules are read in order; their results are
    // taken in order, so the first step that fails raises its error, and a rule that cannot be read raises its
    // error after every step before it.
    std::exception_ptr unread_rule;
    for (const Value& rule : ordered) {
        try {
            const std::int64_t units = ms_diff::rule_integer(rule, "score_units", KIND);
            const Value* logic_value = rule.get("logic");
            const std::string logic =
                logic_value != nullptr && logic_value->is_text() ? logic_value->as_text() : std::string("单一");
            const fs::path material =
                reference_workbook(Value(ms_diff::rule_text(rule, "reference_material_dir", KIND)));
            const fs::path answer = reference_workbook(Value(ms_diff::rule_text(rule, "reference_answer_dir", KIND)));
            const auto check = [this, material, answer, started, &candidate, step = ms_diff::rule_label(rule, KIND)] {
                return ms_diff::step_groups(*cached_changes(material, answer, step, started), *candidate,
                                            group_rules());
            };
            Step& added = steps.emplace_back(Step{&rule, units, logic, std::nullopt, check});
            if (started != nullptr) {
                added.pooled.emplace(base::submit_task(check));
            }
        } catch (const std::exception&) {
            unread_rule = std::current_exception();
            break;
        }
    }
    Value::Items rows;
    std::vector<std::vector<ms_diff::DiffGroup>> groups;
    for (Step& step : steps) {
        groups.push_back(step.pooled ? step.pooled->get() : step.check());
    }
    if (unread_rule) {
        std::rethrow_exception(unread_rule);
    }
    const bool exact = same.get();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        ms_diff::append_group_rows(rows, groups[index], steps[index].units, row_style(), *steps[index].rule,
                                   steps[index].logic, exact);
    }
    return ms_diff::diff_result(std::move(rows));
}

} // namespace zedo::subjects
