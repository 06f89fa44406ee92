// The forms in which the MS spreadsheet scorer compares a workbook model: cell styles as they differ from the
// workbook's normal style, and column widths as the characters they were set to.
#include "subjects/ms_office/spreadsheet_scoring.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "subjects/ms_office/spreadsheet_scoring_detail.h"

namespace zedo::subjects {

using base::Value;
using ms_spreadsheet_detail::comparable_cell;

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

} // namespace

namespace ms_spreadsheet_detail {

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

} // namespace ms_spreadsheet_detail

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

} // namespace zedo::subjects
