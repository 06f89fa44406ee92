#include "subjects/ms_spreadsheet_scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <future>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/workbook_model.h"
#include "wps_spreadsheet_scoring/wps_spreadsheet_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const std::string KIND = "MS spreadsheet";

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles)
{
    for (const std::string_view needle : needles) {
        if (text.find(needle) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The cell categories, tested in this order once a path lies under "cells".
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> CELL_CATEGORIES = {{
    {"formula", "公式与函数"},
    {"number_format", "数字格式"},
    {"font", "字体格式"},
    {"alignment", "对齐方式"},
    {"border", "边框格式"},
    {"fill", "填充格式"},
    {"style", "单元格格式"},
}};

const ms_diff::GroupRules& group_rules()
{
    static const ms_diff::GroupRules rules{ms_spreadsheet_category, ms_spreadsheet_detail_order(), "工作簿设置"};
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
        throw ValueError(role + " workbook is a link: " + path.string());
    }
    if (!fs::is_regular_file(status)) {
        throw ValueError(role + " workbook is missing: " + path.string());
    }
}

} // namespace

const std::vector<std::string>& ms_spreadsheet_detail_order()
{
    static const std::vector<std::string> order = {
        "工作表结构", "单元格内容", "公式与函数", "数字格式", "字体格式", "对齐方式",
        "边框格式",   "填充格式",   "单元格格式", "合并单元格", "行列设置", "排序和筛选",
        "条件格式",   "表格样式",   "数据透视表", "图表",       "页面设置", "工作簿设置"};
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

std::string path_category(const ms_diff::Path& path);

} // namespace

std::string ms_spreadsheet_category(const ms_diff::Path& path)
{
    // A step changes thousands of leaves whose paths differ only in neutral components; each thread keeps the
    // category of every path shape it met (each component by its length and bytes, a neutral one as a mark).
    thread_local std::unordered_map<std::string, std::string> known;
    thread_local std::string shape;
    shape.clear();
    for (const std::string_view component : path) {
        if (neutral_component(component)) {
            shape += '\xff';
            continue;
        }
        // The length as a byte below 0xfe, or 0xfe and its eight bytes: the shape reads back unambiguously.
        if (component.size() < 0xfe) {
            shape += static_cast<char>(component.size());
        } else {
            shape += '\xfe';
            for (int shift = 56; shift >= 0; shift -= 8) {
                shape += static_cast<char>((component.size() >> shift) & 0xff);
            }
        }
        shape += component;
    }
    if (const auto found = known.find(shape); found != known.end()) {
        return found->second;
    }
    if (known.size() >= 4096) {
        known.clear();
    }
    return known.emplace(shape, path_category(path)).first->second;
}

namespace {

std::string path_category(const ms_diff::Path& path)
{
    const ms_diff::LowerPath lower = ms_diff::lower_path(path);
    const std::string& joined = lower.joined;
    const auto has_component = [&](std::string_view name) {
        for (std::size_t index = 0; index < lower.spans.size(); ++index) {
            if (lower.component(index) == name) {
                return true;
            }
        }
        return false;
    };
    if (contains_any(joined, {"pivot"})) return "数据透视表";
    if (contains_any(joined, {"chart", "drawing"})) return "图表";
    if (contains_any(joined, {"conditional"})) return "条件格式";
    if (contains_any(joined, {"filter", "sort_state"})) return "排序和筛选";
    if (contains_any(joined, {"merge"})) return "合并单元格";
    if (contains_any(joined, {"page_setup", "page_margins", "print_options", "header_footer"})) return "页面设置";
    if (contains_any(joined, {"table"})) return "表格样式";
    if (has_component("rows") || has_component("columns") || contains_any(joined, {"column_widths"})) {
        return "行列设置";
    }
    if (has_component("cells")) {
        for (const auto& [needle, category] : CELL_CATEGORIES) {
            if (joined.find(needle) != std::string::npos) {
                return std::string(category);
            }
        }
        return "单元格内容";
    }
    if (!lower.spans.empty() && lower.component(0) == "sheets") return "工作表结构";
    return "工作簿设置";
}

} // namespace

namespace {

namespace wps = wps_spreadsheet_scoring;

// A workbook's cell and row tables, left in its package: two workbooks compare them sheet by sheet, making
// records only of the cells whose bytes or reading differ, and a candidate makes records only of the cells
// that a step changed.
class WorkbookTables final : public ms_diff::OutsideParts {
public:
    explicit WorkbookTables(std::shared_ptr<const wps::XlsxPackage> package)
        : m_package(std::move(package)), m_model(m_package->model())
    {
    }

    bool comparable(const OutsideParts& other) const override
    {
        return dynamic_cast<const WorkbookTables*>(&other) != nullptr;
    }

    // One part per sheet: those of this workbook, then those only the other one has, as a walk of the trees
    // meets them.
    std::size_t part_count(const OutsideParts& other) const override { return sheet_names(other).size(); }

    bool for_each_difference_in(std::size_t part, const OutsideParts& other_parts, const ms_diff::IgnoredKeys& ignored,
                                bool null_is_absent, const ms_diff::DifferenceVisit& visit) const override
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
            const bool more =
                wps::for_each_differing_item(m_model.sheet(name), other.sheet(name), rows,
                                             [&](const std::string& key, const Value* first, const Value* second) {
                                                 if (ignored.contains(key)) {
                                                     return true;
                                                 }
                                                 path.push_back(key);
                                                 const bool go_on = ms_diff::for_each_difference_at(
                                                     path, first, second, ignored, null_is_absent, visit);
                                                 path.pop_back();
                                                 return go_on;
                                             });
            if (!more) {
                return false;
            }
        }
        return true;
    }

    bool holds(const std::vector<std::string>& path) const override
    {
        return path.size() >= 3 && path[0] == SHEETS && (path[2] == CELLS || path[2] == ROWS);
    }

    std::vector<std::optional<Value>> leaves(const std::vector<const std::vector<std::string>*>& paths,
                                             const ms_diff::IgnoredKeys& ignored) const override
    {
        std::vector<std::optional<Value>> found(paths.size());
        // The wanted cells of each sheet, made in one batch.
        std::map<std::string, std::vector<std::size_t>, std::less<>> cells;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            const std::vector<std::string>& path = *paths[index];
            const wps::SheetModel* sheet = in_table(path, ignored) ? m_model.sheet(path[1]) : nullptr;
            if (sheet == nullptr) {
                continue;
            }
            if (path[2] == CELLS) {
                cells[path[1]].push_back(index);
            } else if (const std::optional<Value> row = sheet->row(path[3])) {
                found[index] = leaf(*row, path, ignored);
            }
        }
        for (const auto& [name, wanted] : cells) {
            std::vector<std::string> references;
            std::map<std::string_view, std::size_t> slot;
            for (const std::size_t index : wanted) {
                if (slot.emplace((*paths[index])[3], references.size()).second) {
                    references.push_back((*paths[index])[3]);
                }
            }
            const std::vector<std::optional<Value>> records = m_model.sheet(name)->cells(references);
            for (const std::size_t index : wanted) {
                if (const std::optional<Value>& record = records[slot.at((*paths[index])[3])]) {
                    found[index] = leaf(*record, *paths[index], ignored);
                }
            }
        }
        return found;
    }

    std::vector<bool> matches(const std::vector<const ms_diff::StepChange*>& changes, const OutsideParts* answer_parts,
                              const ms_diff::IgnoredKeys& ignored) const override
    {
        const auto* answer = dynamic_cast<const WorkbookTables*>(answer_parts);
        std::vector<bool> matched(changes.size(), false);
        // The changes under one cell or row come one after the other; each such run is looked up once, and the
        // runs of one table in one batch.
        struct Table {
            std::vector<std::string> keys;
            std::vector<std::pair<std::size_t, std::size_t>> runs;
        };
        std::map<std::pair<std::string_view, bool>, Table> tables;
        for (std::size_t begin = 0; begin < changes.size();) {
            const std::vector<std::string>& path = changes[begin]->path;
            std::size_t end = begin + 1;
            if (!in_table(path, ignored)) {
                matched[begin] = ms_diff::same_leaves(nullptr, &changes[begin]->expected);
                begin = end;
                continue;
            }
            while (end < changes.size() && changes[end]->path.size() >= 4 &&
                   std::equal(path.begin(), path.begin() + 4, changes[end]->path.begin())) {
                ++end;
            }
            Table& table = tables[{path[1], path[2] == ROWS}];
            table.keys.push_back(path[3]);
            table.runs.emplace_back(begin, end);
            begin = end;
        }
        const ms_diff::LeafFinder find = ms_diff::leaf_finder(ignored);
        for (const auto& [place, table] : tables) {
            const wps::SheetModel* sheet = m_model.sheet(place.first);
            const wps::SheetModel* reference = answer != nullptr ? answer->m_model.sheet(place.first) : nullptr;
            const std::vector<wps::ItemAgainst> found =
                sheet != nullptr ? wps::items_against(*sheet, reference, place.second, table.keys)
                                 : std::vector<wps::ItemAgainst>(table.keys.size());
            // The answer's records of the cells whose candidate holds a formula without its result, made only
            // when there are such cells.
            std::optional<std::vector<std::optional<Value>>> answer_records;
            for (std::size_t run = 0; run < table.runs.size(); ++run) {
                const wps::ItemAgainst& item = found[run];
                for (std::size_t index = table.runs[run].first; index < table.runs[run].second; ++index) {
                    const Value& expected = changes[index]->expected;
                    // An item held as the answer holds it has the answer's leaf, which the expected one copies.
                    const Value* leaf = item.same     ? &expected
                                        : item.record ? find(*item.record, changes[index]->path, 4)
                                                      : nullptr;
                    matched[index] = ms_diff::same_leaves(leaf, &expected);
                    if (!matched[index] && !place.second && item.record && reference != nullptr &&
                        is_result_field(changes[index]->path) && uncached_formula(*item.record)) {
                        if (!answer_records) {
                            answer_records = reference->cells(table.keys);
                        }
                        const std::optional<Value>& answer_record = (*answer_records)[run];
                        matched[index] = answer_record && same_formula(*item.record, *answer_record);
                    }
                }
            }
        }
        return matched;
    }

    Value whole(const Value&) const override { return m_model.to_value(); }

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
    static bool is_result_field(const std::vector<std::string>& path)
    {
        static const std::set<std::string, std::less<>> fields = {
            "value",       "numeric_lexical", "numeric_type",           "numeric_is_oversized",
            "date_value",  "date_serial",     "date_is_excel_leap_day", "date_fictional_value"};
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
    static bool in_table(const std::vector<std::string>& path, const ms_diff::IgnoredKeys& ignored)
    {
        return path.size() >= 4 && path[0] == SHEETS && (path[2] == CELLS || path[2] == ROWS) &&
               std::none_of(path.begin(), path.begin() + 4,
                            [&](const std::string& key) { return ignored.contains(key); });
    }

    static std::optional<Value> leaf(const Value& record, const std::vector<std::string>& path,
                                     const ms_diff::IgnoredKeys& ignored)
    {
        const Value* found = ms_diff::leaf_finder(ignored)(record, path, 4);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }

    static inline const std::string SHEETS = "sheets";
    static inline const std::string CELLS = "cells";
    static inline const std::string ROWS = "rows";

    std::shared_ptr<const wps::XlsxPackage> m_package;
    const wps::WorkbookModel& m_model;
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
        Value* columns = sheet->is_map() ? sheet->as_map().find("columns") : nullptr;
        if (columns == nullptr || !columns->is_list()) {
            continue;
        }
        for (Value& column : columns->items()) {
            if (Value* width = column.is_map() ? column.as_map().find("width") : nullptr) {
                *width = shown_column_width(*width);
            }
        }
    }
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
      m_asset_root(fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root())
                       .lexically_normal()),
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
        return std::make_shared<const ms_diff::FlatModel>(
            ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys()));
    }
    return std::make_shared<const ms_diff::FlatModel>(flattened_workbook(path));
}

// The reads and step comparisons of one score that run on threads of their own while the score goes on. The
// score takes their results where it would otherwise read or compare, in its usual order, so that an error
// comes out exactly where reading one file after the other would raise it; work past such an error is dropped.
// Destroying it waits for every task, so no task outlives the scorer.
struct MsSpreadsheetScorer::Prefetch {
    std::future<ms_diff::FlatModelPtr> candidate;
    std::map<fs::path, std::shared_future<ms_diff::FlatModelPtr>> models;
    std::map<std::pair<fs::path, fs::path>, std::shared_future<ms_diff::StepChangesPtr>> changes;

    ~Prefetch()
    {
        for (auto& [key, task] : changes) {
            task.wait();
        }
        for (auto& [path, task] : models) {
            task.wait();
        }
    }
};

ms_diff::FlatModelPtr MsSpreadsheetScorer::cached_model(const fs::path& path, const std::string& role, Prefetch* prefetch)
{
    // Steps are checked on threads of their own: each takes its own copy of a read's future.
    std::shared_future<ms_diff::FlatModelPtr> task;
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_cache.find(path); found != m_cache.end()) {
            return found->second;
        }
        if (prefetch != nullptr && prefetch->models.contains(path)) {
            task = prefetch->models.at(path);
        }
    }
    ms_diff::FlatModelPtr model = task.valid() ? task.get() : read_model(path, role);
    const std::lock_guard lock(m_cache_mutex);
    return m_cache.emplace(path, std::move(model)).first->second;
}

ms_diff::StepChangesPtr MsSpreadsheetScorer::cached_changes(const fs::path& material, const fs::path& answer,
                                                            Prefetch* prefetch)
{
    const auto key = std::make_pair(material, answer);
    std::shared_future<ms_diff::StepChangesPtr> task;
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
        task.valid()
            ? task.get()
            : std::make_shared<const ms_diff::StepChanges>(ms_diff::step_changes(*before, after, group_rules()));
    const std::lock_guard lock(m_cache_mutex);
    return m_changes.emplace(key, std::move(changes)).first->second;
}

void MsSpreadsheetScorer::start_reads(Prefetch& prefetch, const fs::path& candidate, const std::vector<Value>& rules)
{
    prefetch.candidate = std::async(std::launch::async, [this, candidate] { return read_model(candidate, "candidate"); });
    // Each missing reference is read once, under the role of its first use in the score.
    const auto start_model = [&](const fs::path& path, const std::string& role) {
        {
            const std::lock_guard lock(m_cache_mutex);
            if (m_cache.contains(path)) {
                return std::shared_future<ms_diff::FlatModelPtr>();
            }
        }
        auto& task = prefetch.models[path];
        if (!task.valid()) {
            task = std::async(std::launch::async, [this, path, role] { return read_model(path, role); }).share();
        }
        return task;
    };
    try {
        const Value* full_dir = m_question.get("full_answer_dir");
        start_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer");
        for (const Value& rule : rules) {
            const fs::path material = reference_workbook(Value(ms_diff::rule_text(rule, "reference_material_dir", KIND)));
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
            std::shared_future<ms_diff::FlatModelPtr> before = start_model(material, "reference");
            std::shared_future<ms_diff::FlatModelPtr> after = start_model(answer, "reference");
            // A reference already cached is taken from the cache when the comparison starts.
            prefetch.changes[key] = std::async(std::launch::async, [this, material, answer, before, after] {
                                        const auto model = [this](const std::shared_future<ms_diff::FlatModelPtr>& task,
                                                                  const fs::path& path) {
                                            if (task.valid()) {
                                                return task.get();
                                            }
                                            const std::lock_guard lock(m_cache_mutex);
                                            return m_cache.at(path);
                                        };
                                        const ms_diff::FlatModelPtr first = model(before, material);
                                        return std::make_shared<const ms_diff::StepChanges>(
                                            ms_diff::step_changes(*first, model(after, answer), group_rules()));
                                    }).share();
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
    const fs::path path = (m_asset_root / fs::path(folder.as_text()) / fs::path(m_candidate_name)).lexically_normal();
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
    const fs::path candidate_path = fs::absolute(fs::path(workbook_path));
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
        started != nullptr ? prefetch.candidate.get() : read_model(candidate_path, "candidate");
    const Value* full_dir = m_question.get("full_answer_dir");
    const ms_diff::FlatModelPtr full_answer =
        cached_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer", started);
    // The whole-model comparison runs beside the steps' checks, which need it only for their rows.
    std::future<bool> same = std::async(std::launch::async, [&candidate, &full_answer] {
        return ms_diff::same_model(*candidate, *full_answer);
    });
    struct Step {
        const Value* rule;
        std::int64_t units;
        std::string logic;
        std::future<std::vector<ms_diff::DiffGroup>> groups;
    };
    std::vector<Step> steps;
    // The steps are checked each on a thread of its own once their rules are read in order; their results are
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
            const auto check = [this, material, answer, started, &candidate] {
                return ms_diff::step_groups(*cached_changes(material, answer, started), *candidate, group_rules());
            };
            std::future<std::vector<ms_diff::DiffGroup>> groups;
            try {
                groups = std::async(started != nullptr ? std::launch::async : std::launch::deferred, check);
            } catch (const std::system_error&) {
                // No thread could be started: the step is checked on this thread when its result is taken.
                groups = std::async(std::launch::deferred, check);
            }
            steps.push_back({&rule, units, logic, std::move(groups)});
        } catch (const std::exception&) {
            unread_rule = std::current_exception();
            break;
        }
    }
    Value::Items rows;
    std::vector<std::vector<ms_diff::DiffGroup>> groups;
    for (Step& step : steps) {
        groups.push_back(step.groups.get());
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
