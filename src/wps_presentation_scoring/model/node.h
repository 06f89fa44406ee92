#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring {

class ModelNode;
using NodePtr = std::shared_ptr<ModelNode>;

/// One attribute of a model object: a plain value (text, number, bool, null, or a map or list of plain
/// values), a model object, or a list or map whose items are fields again.
class Field {
public:
    enum class Kind { value, node, list, map };

    Field() = default;
    Field(base::Value value) : m_value(std::move(value)) {}
    Field(NodePtr node) : m_kind(node ? Kind::node : Kind::value), m_node(std::move(node)) {}
    Field(const char* text) : m_value(text) {}
    Field(std::string text) : m_value(std::move(text)) {}
    Field(bool flag) : m_value(flag) {}
    /// A list of fields (nodes, usually).
    static Field list(std::vector<Field> items = {});
    /// A map of fields under text keys, kept in insertion order and projected with sorted keys.
    static Field map(std::vector<std::pair<std::string, Field>> entries = {});

    Kind kind() const { return m_kind; }
    bool is_null() const { return m_kind == Kind::value && m_value.is_null(); }
    /// The plain value; null for other kinds.
    const base::Value& value() const { return m_value; }
    /// The model object, or null.
    const NodePtr& node() const { return m_node; }
    const std::vector<Field>& items() const { return m_items; }
    std::vector<Field>& items() { return m_items; }
    const std::vector<std::pair<std::string, Field>>& entries() const { return m_entries; }
    std::vector<std::pair<std::string, Field>>& entries() { return m_entries; }
    /// The entry under `key` of a map field, or null.
    const Field* entry(std::string_view key) const;

    /// The canonical projection: objects as their canonical dicts, maps with sorted keys, lists item by item.
    base::Value project() const;

private:
    Kind m_kind = Kind::value;
    base::Value m_value;
    NodePtr m_node;
    std::vector<Field> m_items;
    std::vector<std::pair<std::string, Field>> m_entries;
};

/// The declaration of one model class: its name, the ordered canonical fields that make up its projection and
/// equality, and the scoring fields that rule paths may select besides them.
struct ModelClass {
    std::string name;
    std::vector<std::string> canonical;
    std::vector<std::string> scoring;
    // Default of every declared field, used when a node is made.
    std::vector<std::pair<std::string, std::string>> defaults;
};

/// The class named `name` ("ShapeModel", "FillModel" ...); throws KeyError for an unknown name.
const ModelClass& model_class(std::string_view name);
/// Every declared class, in declaration order.
const std::vector<ModelClass>& model_classes();

/// A value object of the presentation model: a class and named attributes. Canonical and scoring fields start
/// at their class defaults; further attributes (links, builder-only data) are held under their own names and
/// are never projected.
class ModelNode {
public:
    explicit ModelNode(const ModelClass& model_class);

    const ModelClass& model_class() const { return *m_class; }
    const std::string& class_name() const { return m_class->name; }
    /// The attribute, or a null field when the node has none of that name.
    const Field& get(std::string_view name) const;
    /// The attribute's plain value (null when absent or not plain).
    const base::Value& value(std::string_view name) const { return get(name).value(); }
    /// Sets an attribute.
    void set(std::string_view name, Field field);
    bool has(std::string_view name) const { return m_fields.find(name) != m_fields.end(); }
    /// Whether `name` is a canonical or scoring field of the class.
    bool is_selectable(std::string_view name) const;

    /// The map of canonical field names to projected values, in canonical order.
    base::Value canonical_dict() const;

private:
    const ModelClass* m_class;
    std::map<std::string, Field, std::less<>> m_fields;
};

/// A new node of the named class with its defaults.
NodePtr make_node(std::string_view class_name);

/// Same class and equal canonical projections (numbers by value, as the rules compare them).
bool model_equal(const ModelNode& a, const ModelNode& b);

/// Whether a value is exactly this text.
inline bool text_is(const base::Value& value, std::string_view text) { return value.is_text() && value.as_text() == text; }

/// Width and height from a PNG or JPEG header, or nothing; pixels are never decoded.
std::optional<std::pair<std::int64_t, std::int64_t>> image_header_size(std::string_view bytes);

} // namespace zedo::wps_presentation_scoring
