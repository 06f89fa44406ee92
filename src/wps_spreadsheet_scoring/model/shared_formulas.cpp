/*
 * Works out the formulas of cells that share one by sorting the cells into groups and then writing
 * to their records in place. The candidate references are reduced to distinct cells still marked
 * as shared, and each is filed under its "si" number, as master if it has a non-empty "ref" and as
 * follower otherwise. Groups are resolved only after all cells are filed, because a follower may
 * come before its master in the sorted order. Faults end up as a reason on the cell, not as an
 * error to the caller.
 */
#include "wps_spreadsheet_scoring/model/shared_formulas.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/formulas/translate.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;

// The pointers lead into the caller's cell map, so no cell may be added to or removed from it
// while groups exist.
struct Group {
    std::vector<Value*> masters;
    std::vector<Value*> followers;
};

// Gives null when the cell has no formula attributes, lacks this one or holds it as something
// other than text, so callers need only one test.
const std::string* formula_attribute(const Value& cell, std::string_view name)
{
    const Value* attributes = cell.get("formula_attributes");
    const Value* value = attributes != nullptr ? attributes->get(name) : nullptr;
    return (value != nullptr && value->is_text()) ? &value->as_text() : nullptr;
}

// The formula is set to null as well, so that a reader does not take leftover text for a complete
// formula.
void mark_incomplete(Value& cell, const char* reason)
{
    base::Map& map = cell.as_map();
    map.set("formula", Value());
    map.set("formula_incomplete", true);
    map.set("formula_incomplete_reason", reason);
}

// A fault of the group as a whole also costs the masters their formula.
void mark_all(Group& group, const char* reason)
{
    for (Value* cell : group.masters) {
        mark_incomplete(*cell, reason);
    }
    for (Value* cell : group.followers) {
        mark_incomplete(*cell, reason);
    }
}

// Moves the master's formula onto the followers inside its range.
void resolve_group(Group& group, std::uint32_t index)
{
    if (group.masters.empty()) {
        mark_all(group, "missing_master");
        return;
    }
    // With two masters nothing tells which one a follower belongs to, so none is chosen.
    if (group.masters.size() > 1) {
        mark_all(group, "duplicate_master");
        return;
    }
    Value& master = *group.masters.front();
    const std::string& reference = master.get("reference")->as_text();
    // Reading through the pointer relies on the grouping step: a cell becomes a master only when
    // it has a non-empty "ref".
    const std::string& range_text = *formula_attribute(master, "ref");
    const auto range = parse_range_reference(range_text);
    const auto position = parse_cell_reference(reference);
    // The master has to lie inside its own range, since the followers' offsets are counted from
    // it.
    if (!range || !position || !range_contains(*range, *position)) {
        mark_all(group, "invalid_master_range");
        return;
    }
    const Value* formula = master.get("formula");
    if (formula == nullptr || !formula->is_text() || formula->as_text().empty()) {
        mark_all(group, "missing_master_formula");
        return;
    }
    base::Map info;
    info.set("reference", reference);
    info.set("range", range_text);
    info.set("shared_index", static_cast<std::int64_t>(index));
    master.as_map().set("formula_master", info);
    for (Value* follower : group.followers) {
        const auto at = parse_cell_reference(follower->get("reference")->as_text());
        const auto rows = at ? row_difference(at->row, position->row) : std::nullopt;
        // A follower that fails here is marked alone, and the rest of the group is still resolved.
        // The position is tested first because the range check reads it.
        if (!at || !range_contains(*range, *at) || !rows) {
            mark_incomplete(*follower, "outside_master_range");
            continue;
        }
        base::Map& map = follower->as_map();
        // The offsets run from master to follower: with the master in C2, a follower in D5 moves
        // the formula by 1 column and 3 rows.
        map.set("formula", translate_formula(formula->as_text(), at->column - position->column, *rows));
        map.set("formula_master", info);
    }
}

} // namespace

void resolve_shared_formulas(base::Map& cells, std::vector<std::string> candidates)
{
    // Sorted and unique, and checked again on the cell the map ended up with, since a later record of the
    // same reference replaces an earlier one.
    std::sort(candidates.begin(), candidates.end());
    // A repeat left in would file the same cell twice, and a single master would then be reported
    // as duplicate.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<std::pair<std::string, Value*>> shared;
    for (const std::string& reference : candidates) {
        Value* cell = cells.find(reference);
        const std::string* type = cell != nullptr ? formula_attribute(*cell, "t") : nullptr;
        if (type != nullptr && *type == "shared") {
            shared.emplace_back(reference, cell);
        }
    }
    std::map<std::uint32_t, Group> groups;
    for (auto& [reference, cell] : shared) {
        const std::string* si = formula_attribute(*cell, "si");
        // Without a usable index the cell belongs to no group, so it is marked here and the groups
        // are not affected.
        if (si == nullptr || si->empty()) {
            mark_incomplete(*cell, "missing_shared_index");
            continue;
        }
        const auto index = base::parse_uint32(*si);
        if (!index) {
            mark_incomplete(*cell, "invalid_shared_index");
            continue;
        }
        const std::string* ref = formula_attribute(*cell, "ref");
        Group& group = groups[*index];
        (ref != nullptr && !ref->empty() ? group.masters : group.followers).push_back(cell);
    }
    for (auto& [index, group] : groups) {
        resolve_group(group, index);
    }
}

} // namespace zedo::wps_spreadsheet_scoring
