// The flattened workbook of the MS spreadsheet scorer: the model tree read by the package reader, with its cell
// and row tables left in the package as the model's outside parts.
#include "subjects/ms_office/spreadsheet_scoring.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "subjects/ms_office/spreadsheet_scoring_detail.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using ms_spreadsheet_detail::ComparableCells;
using ms_spreadsheet_detail::comparable_cell;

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

ms_diff::FlatModel flattened_workbook(const fs::path& path)
{
    auto package = std::make_shared<const wps::XlsxPackage>(path);
    Value tree = package->model().to_value_without_cells();
    normalise_column_widths(tree);
    ms_diff::FlatModel model = ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys());
    model.outside = std::make_shared<const WorkbookTables>(std::move(package));
    return model;
}

} // namespace zedo::subjects
