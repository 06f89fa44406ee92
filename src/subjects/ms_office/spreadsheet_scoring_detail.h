#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/value.h"
#include "subjects/ms_office/spreadsheet_scoring.h"

// What the sources of the MS spreadsheet scorer share: the marks that categorise a path, and cell records in the
// comparable form of their styles.
namespace zedo::subjects::ms_spreadsheet_detail {

using base::Value;

/// The marks of one path component at its position; a path's marks are the union of its components'.
std::uint64_t component_marks(std::string_view component, std::size_t position);
/// The detail category of a path with these marks.
const std::string& category_of_marks(std::uint64_t marks);

/// A cell record with its style in the form of `relative_cell_style`.
Value comparable_cell(const Value& record, const Value* normal);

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

} // namespace zedo::subjects::ms_spreadsheet_detail
