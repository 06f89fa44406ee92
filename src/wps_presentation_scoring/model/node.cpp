/*
 * Implements the model's generic objects: fields that hold a plain value, a node, a list or a map,
 * and nodes that hold fields by name. A class table drives it all: make_node looks up the class,
 * the constructor fills in the defaults, and canonical_dict projects the canonical fields.
 * Projection recurses between Field::project and ModelNode::canonical_dict, and model_equal
 * compares the results.
 */
#include "wps_presentation_scoring/model/node.h"

#include <algorithm>

#include "base/errors.h"

namespace zedo::wps_presentation_scoring {

namespace {

// A field default written in the class table: "null", "[]", "{}", "false", "true", "0", "1", "''", or the
// name of a class whose empty node is the default.
Field default_field(const std::string& code)
{
    if (code == "null") {
        return {};
    }
    if (code == "[]") {
        return Field::list();
    }
    if (code == "{}") {
        return Field::map();
    }
    if (code == "false" || code == "true") {
        return Field(code == "true");
    }
    if (code == "0" || code == "1") {
        // The number is wrapped in base::Value because a bare int would pick the bool constructor
        // and be stored as true or false.
        return Field(base::Value(code == "1" ? 1 : 0));
    }
    if (code == "''") {
        return Field(std::string());
    }
    // Any other code is taken as a class name, so an unknown one throws KeyError. The nested node
    // builds its own defaults in turn, so classes must not name each other in a circle.
    return Field(make_node(code));
}

} // namespace

Field Field::list(std::vector<Field> items)
{
    Field field;
    field.m_kind = Kind::list;
    field.m_items = std::move(items);
    return field;
}

Field Field::map(std::vector<std::pair<std::string, Field>> entries)
{
    Field field;
    field.m_kind = Kind::map;
    field.m_entries = std::move(entries);
    return field;
}

// Scans in insertion order and gives the first match. The pointer leads into this field and is
// valid only until its entries change.
const Field* Field::entry(std::string_view key) const
{
    for (const auto& [name, field] : m_entries) {
        if (name == key) {
            return &field;
        }
    }
    return nullptr;
}

base::Value Field::project() const
{
    switch (m_kind) {
    case Kind::node:
        return m_node->canonical_dict();
    case Kind::list: {
        base::Value list = base::Value::list();
        for (const auto& item : m_items) {
            list.append(item.project());
        }
        return list;
    }
    case Kind::map: {
        // Sorts pointers, which avoids copying the fields and leaves the stored insertion order
        // untouched.
        std::vector<const std::pair<std::string, Field>*> sorted;
        for (const auto& entry : m_entries) {
            sorted.push_back(&entry);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
        base::Map map;
        for (const auto* entry : sorted) {
            map.set(base::Value(entry->first), entry->second.project());
        }
        return base::Value(std::move(map));
    }
    case Kind::value:
        break;
    }
    if (m_value.is_map()) {
        // Plain maps are projected with sorted keys as well.
        std::vector<const base::MapEntry*> sorted;
        for (const auto& entry : m_value.as_map()) {
            sorted.push_back(&entry);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
            return a->key.is_text() && b->key.is_text() && a->key.as_text() < b->key.as_text();
        });
        base::Map map;
        for (const auto* entry : sorted) {
            // Wrapping the value in a Field applies the same projection at every depth: {b: 1, a:
            // {d: 2, c: 3}} becomes {a: {c: 3, d: 2}, b: 1}.
            map.set(entry->key, Field(entry->value).project());
        }
        return base::Value(std::move(map));
    }
    if (m_value.is_sequence()) {
        // Tuples such as ranges and pairs project to lists, and the maps inside them are sorted too.
        base::Value list = base::Value::list();
        for (const auto& item : m_value.items()) {
            list.append(Field(item).project());
        }
        return list;
    }
    return m_value;
}

ModelNode::ModelNode(const ModelClass& model_class) : m_class(&model_class)
{
    for (const auto& [name, code] : model_class.defaults) {
        m_fields.emplace(name, default_field(code));
    }
}

const Field& ModelNode::get(std::string_view name) const
{
    // One shared null field lets the method return a reference even for an absent name, so callers
    // can chain value(), items() or node() without checking.
    static const Field null_field;
    const auto found = m_fields.find(name);
    return found == m_fields.end() ? null_field : found->second;
}

void ModelNode::set(std::string_view name, Field field)
{
    const auto found = m_fields.find(name);
    if (found == m_fields.end()) {
        m_fields.emplace(std::string(name), std::move(field));
    } else {
        found->second = std::move(field);
    }
}

bool ModelNode::is_selectable(std::string_view name) const
{
    const auto& canonical = m_class->canonical;
    const auto& scoring = m_class->scoring;
    return std::find(canonical.begin(), canonical.end(), name) != canonical.end() ||
           std::find(scoring.begin(), scoring.end(), name) != scoring.end();
}

// A canonical name with no stored field projects as null. Since nodes project their child nodes, a
// link back to a parent must stay out of the canonical list, or the recursion would not end.
base::Value ModelNode::canonical_dict() const
{
    base::Map map;
    for (const auto& name : m_class->canonical) {
        map.set(base::Value(name), get(name).project());
    }
    return base::Value(std::move(map));
}

NodePtr make_node(std::string_view class_name) { return std::make_shared<ModelNode>(model_class(class_name)); }

bool model_equal(const ModelNode& a, const ModelNode& b)
{
    // Comparing addresses works because nodes made by make_node point at the single entry in the
    // class table. Different classes return false before anything is projected.
    return &a.model_class() == &b.model_class() && base::loose_equal(a.canonical_dict(), b.canonical_dict());
}

const ModelClass& model_class(std::string_view name)
{
    for (const auto& declared : model_classes()) {
        if (declared.name == name) {
            return declared;
        }
    }
    throw base::KeyError(std::string(name));
}

} // namespace zedo::wps_presentation_scoring
