// Selection of values from a workbook model. The model's sheets, cells and rows are not values until a
// selection reaches them: a node stands for "the model", "the sheets", "one sheet" or "its cells or rows",
// and only a plain value or the node a selection ends on is made into values.

#include <optional>

#include "wps_spreadsheet_scoring/rules/selector.h"

#include "base/safe_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// Only the members that fit the kind are set: value for Plain, model for Model and Sheets, sheet
// for Sheet, Cells and Rows. Both pointers are borrowed, so a node must not outlive the workbook
// model it was reached from.
struct Node {
    enum class Kind { Plain, Model, Sheets, Sheet, Cells, Rows };
    Kind kind = Kind::Plain;
    Value value;
    const WorkbookModel* model = nullptr;
    const SheetModel* sheet = nullptr;
};

Node plain(Value value)
{
    Node node;
    node.value = std::move(value);
    return node;
}

Node sheet_node(Node::Kind kind, const SheetModel* sheet)
{
    Node node;
    node.kind = kind;
    node.sheet = sheet;
    return node;
}

// Copies the records into one map. The same keep callback goes to the row or the cell walk, so
// both kinds of map are built alike.
Value cell_map(const SheetModel& sheet, bool rows)
{
    std::vector<base::MapEntry> entries;
    entries.reserve(rows ? sheet.row_count() : sheet.cell_count());
    const auto keep = [&](const std::string& key, const Value& record) { entries.push_back({Value(key), record}); };
    rows ? sheet.for_each_row(keep) : sheet.for_each_cell(keep);
    // The model visits every key once, in the place of its first appearance.
    return base::detail::distinct_entries_map(std::move(entries));
}

// Relies on sheet() finding every name that sheet_names() gives, since the result is dereferenced
// directly. Each sheet is turned into a value in full, so callers put this off until the map is
// asked for.
Value sheets_map(const WorkbookModel& model)
{
    base::Map map;
    for (const auto& name : model.sheet_names()) {
        map.set(Value(name), model.sheet(name)->to_value());
    }
    return map;
}

Value materialise(const Node& node)
{
    switch (node.kind) {
    case Node::Kind::Plain:
        return node.value;
    case Node::Kind::Model:
        return node.model->to_value();
    case Node::Kind::Sheets:
        return sheets_map(*node.model);
    case Node::Kind::Sheet:
        return node.sheet->to_value();
    case Node::Kind::Cells:
        return cell_map(*node.sheet, false);
    case Node::Kind::Rows:
        return cell_map(*node.sheet, true);
    }
    return Value();
}

// Takes one key step and gives an empty result when the key leads nowhere. Steps to the sheets, a
// sheet, its cells or its rows stay nodes on the model; blocks, fields and single records become
// Plain. The keys sheets, a sheet name, cells and A1 thus pass through Sheets, Sheet and Cells and
// end on a Plain record.
std::optional<Node> key_step(const Node& node, const std::string& key)
{
    switch (node.kind) {
    case Node::Kind::Plain: {
        const Value* found = node.value.is_map() ? node.value.as_map().find(key) : nullptr;
        return found != nullptr ? std::optional<Node>(plain(*found)) : std::nullopt;
    }
    case Node::Kind::Model: {
        // Tested before the model's blocks, so this key reaches the sheets node and is not looked
        // up as a block.
        if (key == "sheets") {
            Node sheets;
            sheets.kind = Node::Kind::Sheets;
            sheets.model = node.model;
            return sheets;
        }
        const Value* block = node.model->block(key);
        return block != nullptr ? std::optional<Node>(plain(*block)) : std::nullopt;
    }
    case Node::Kind::Sheets: {
        const SheetModel* sheet = node.model->sheet(key);
        return sheet != nullptr ? std::optional<Node>(sheet_node(Node::Kind::Sheet, sheet)) : std::nullopt;
    }
    case Node::Kind::Sheet: {
        // These two keys come before the sheet's fields. The step changes the kind and keeps the
        // sheet pointer, so no record is read yet.
        if (key == "cells" || key == "rows") {
            return sheet_node(key == "cells" ? Node::Kind::Cells : Node::Kind::Rows, node.sheet);
        }
        const Value* field = node.sheet->field(key);
        return field != nullptr ? std::optional<Node>(plain(*field)) : std::nullopt;
    }
    case Node::Kind::Cells:
    case Node::Kind::Rows: {
        auto record = node.kind == Node::Kind::Cells ? node.sheet->cell(key) : node.sheet->row(key);
        return record ? std::optional<Node>(plain(std::move(*record))) : std::nullopt;
    }
    }
    return std::nullopt;
}

// The keys a filter keeps, or nothing when one of them cannot be built.
std::optional<std::vector<std::string>> filter_keys(const SelectorToken& token)
{
    std::vector<std::string> keys;
    // A one-item list lets a filter with a single expected value share the loop of a one_of
    // filter.
    const Value::Items single{token.expected};
    for (const Value& item : token.one_of ? token.expected.items() : single) {
        // The mode is the one select_from uses for the members' fields, so keys from both sides
        // can be compared as strings.
        ComparisonKey key = comparison_key(item, ValueMode::Candidate);
        if (!key.ok()) {
            return std::nullopt;
        }
        keys.push_back(std::move(key.key));
    }
    return keys;
}

// Carries a state but no value, so value() on it gives a default Value.
Selection marker(Selection::State state)
{
    Selection selection;
    selection.state = state;
    return selection;
}

// A selection of the node: a view for cell maps and the map of sheets, else the value.
Selection selection_of(const Node& node)
{
    Selection selection;
    if (node.kind == Node::Kind::Cells) {
        selection.cells_of = node.sheet;
    } else if (node.kind == Node::Kind::Sheets) {
        selection.sheets_of = node.model;
    } else {
        // Model, Sheet, Rows and Plain nodes are made into values at once; they have no view to
        // defer the work.
        selection.set_value(materialise(node));
    }
    return selection;
}

// Walks the tokens level by level: current holds the nodes reached so far, next those one token
// further on. A single node that cannot take the step makes the whole selection Missing.
Selection select_from(Node start, const std::vector<SelectorToken>& tokens)
{
    std::vector<Node> current;
    current.push_back(std::move(start));
    // Set once a wildcard or filter has run over a list and not cleared again: from then on the
    // result is a list, even with one member or none.
    bool many = false;
    for (const SelectorToken& token : tokens) {
        std::optional<std::vector<std::string>> wanted;
        // The filter's keys are built once per token and before a node is looked at, so a limit in
        // the filter itself wins over a missing node.
        if (token.type == SelectorToken::Type::Filter && !(wanted = filter_keys(token))) {
            return marker(Selection::State::ComparisonLimit);
        }
        std::vector<Node> next;
        // Noted instead of returned at once, so a later node or member in the same step can still
        // report ComparisonLimit, which takes precedence over Missing.
        bool failed = false;
        for (const Node& node : current) {
            // Index, wildcard and filter steps work on plain lists only. A Sheets, Cells or Rows
            // node under them counts as a failed step.
            const bool list = node.kind == Node::Kind::Plain && node.value.is_list();
            switch (token.type) {
            case SelectorToken::Type::Key:
                if (auto found = key_step(node, token.key)) {
                    next.push_back(std::move(*found));
                } else {
                    failed = true;
                }
                break;
            case SelectorToken::Type::Index:
                if (list && token.index < node.value.items().size()) {
                    next.push_back(plain(node.value.items()[token.index]));
                } else {
                    failed = true;
                }
                break;
            case SelectorToken::Type::Wildcard:
            case SelectorToken::Type::Filter:
                if (!list) {
                    failed = true;
                    break;
                }
                // Bounds the work on one list before its members are visited. The check after the
                // loop bounds what all nodes produce together: two lists that pass here can still
                // exceed the limit there.
                if (node.value.items().size() > MAX_COMPARISON_ITEMS) {
                    return marker(Selection::State::ComparisonLimit);
                }
                for (const Value& member : node.value.items()) {
                    if (token.type == SelectorToken::Type::Wildcard) {
                        next.push_back(plain(member));
                        continue;
                    }
                    const Value* field = member.is_map() ? member.as_map().find(token.key) : nullptr;
                    if (field == nullptr) {
                        // A member that is no map or lacks the field fails the step, while one
                        // with a different value is merely left out. A filter that matches nothing
                        // therefore gives an empty list, not Missing.
                        failed = true;
                        continue;
                    }
                    const ComparisonKey key = comparison_key(*field, ValueMode::Candidate);
                    if (!key.ok()) {
                        return marker(Selection::State::ComparisonLimit);
                    }
                    if (std::find(wanted->begin(), wanted->end(), key.key) != wanted->end()) {
                        next.push_back(plain(member));
                    }
                }
                many = true;
                break;
            }
        }
        if (failed) {
            return marker(Selection::State::Missing);
        }
        if (next.size() > MAX_COMPARISON_ITEMS) {
            return marker(Selection::State::ComparisonLimit);
        }
        current = std::move(next);
    }
    // Without a wildcard or filter, each step made exactly one node from one node or returned, so
    // current holds one node and front() is valid.
    if (!many) {
        return selection_of(current.front());
    }
    Selection selection;
    Value::Items values;
    values.reserve(current.size());
    for (const Node& node : current) {
        values.push_back(materialise(node));
    }
    selection.set_value(Value::list(std::move(values)));
    return selection;
}

} // namespace

// The map behind a view is built on the first call and kept in m_value, so later calls return a
// reference to the same object.
const Value& Selection::value() const
{
    if (!m_value) {
        m_value = cells_of != nullptr    ? cell_map(*cells_of, false)
                  : sheets_of != nullptr ? sheets_map(*sheets_of)
                                         : Value();
    }
    return *m_value;
}

void Selection::set_value(Value value)
{
    m_value = std::move(value);
}

Value Selection::safe_value() const
{
    // An already built value, a selection that is no cell view, and a view of up to
    // COLLECTION_ITEMS cells take the plain path. Only a larger, still unbuilt cell view is passed
    // on record by record, without making the whole map first.
    if (m_value || cells_of == nullptr || cells_of->cell_count() <= base::safe_json_limits::COLLECTION_ITEMS) {
        return base::safe_json_value(value());
    }
    return base::safe_json_large_map(cells_of->cell_count(), [this](const base::MapEntryVisitor& visit) {
        cells_of->for_each_cell_until([&](const std::string& key, const Value& record) { return visit(Value(key), record); });
    });
}

// A cell view looks in the prefetched records first and then asks the sheet for this one cell.
// Other selections go through value(), so on a view of the sheets this builds the map of all of
// them; sheet_cells avoids that.
std::optional<Value> Selection::cell(const std::string& name) const
{
    if (cells_of != nullptr) {
        const auto found = m_prefetched.find(name);
        return found != m_prefetched.end() ? found->second : cells_of->cell(name);
    }
    const Value* found = value().is_map() ? value().as_map().find(name) : nullptr;
    return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
}

void Selection::prefetch(const std::vector<std::string>& names) const
{
    if (cells_of == nullptr) {
        return;
    }
    auto records = cells_of->cells(names);
    // Records are matched to names by position, so cells() must give one for each name in the
    // order asked. A name prefetched before gets the new record.
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_prefetched.insert_or_assign(names[i], std::move(records[i]));
    }
}

// From a view of the sheets this gives another view and builds nothing. From a plain value it
// expects a map of sheets, each with a cells map, and copies that map. An absent sheet or map
// gives Missing.
Selection Selection::sheet_cells(const std::string& sheet) const
{
    Selection cells;
    if (sheets_of != nullptr) {
        const SheetModel* found = sheets_of->sheet(sheet);
        if (found == nullptr) {
            cells.state = State::Missing;
        } else {
            cells.cells_of = found;
        }
        return cells;
    }
    const Value* record = value().is_map() ? value().as_map().find(sheet) : nullptr;
    const Value* map = record != nullptr && record->is_map() ? record->as_map().find("cells") : nullptr;
    if (map == nullptr || !map->is_map()) {
        cells.state = State::Missing;
    } else {
        cells.set_value(*map);
    }
    return cells;
}

// The result may be a view that points into the model, so the model must outlive it.
Selection select_tokens(const WorkbookModel& model, const std::vector<SelectorToken>& tokens)
{
    Node root;
    root.kind = Node::Kind::Model;
    root.model = &model;
    return select_from(std::move(root), tokens);
}

// The walk starts on a copy and stays on Plain nodes, so this overload's result is no view and
// does not depend on the argument's lifetime.
Selection select_tokens(const Value& model, const std::vector<SelectorToken>& tokens)
{
    return select_from(plain(model), tokens);
}

Selection select_value(const WorkbookModel& model, const Value& selector)
{
    return select_tokens(model, parse_selector(selector));
}

Selection select_value(const Value& model, const Value& selector)
{
    return select_tokens(model, parse_selector(selector));
}

} // namespace zedo::wps_spreadsheet_scoring
