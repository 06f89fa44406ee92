#pragma once

// What every rule evaluator shares: reading candidate fields whose shape cannot be trusted, the subset
// projections that compare only what a rule names, and the selection of slides, masters, layouts and themes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/rules/result.h"

namespace zedo::wps_presentation_scoring {

/// One rule on its way through its evaluator.
struct RuleContext {
    const PresentationModel& model;
    const base::Value& rule;
    const base::Map& selector;
    const std::string& rule_id;
    const std::string& rule_type;

    /// The rule's expected value (null when absent).
    const base::Value& expected() const;
    /// The selector's value under `key`, or null.
    const base::Value* select(std::string_view key) const { return selector.find(key); }

    RuleResult compare(const base::Value& actual) const { return compared(rule_id, rule_type, actual, expected()); }
    RuleResult compare(const base::Value& actual, const base::Value& wanted) const
    {
        return compared(rule_id, rule_type, actual, wanted);
    }
    RuleResult collection(const std::vector<base::Value>& actuals) const
    {
        return collection_compared(rule_id, rule_type, actuals, expected());
    }
    RuleResult missing(std::string reason) const { return incomplete(rule_id, rule_type, expected(), std::move(reason)); }
};

// Numbers.

/// An integer as a 64-bit count, INT64_MAX when it is larger (positions beyond any list), 0 for other kinds.
std::int64_t whole_number(const base::Value& value);
/// An integer or fraction as a double (0 for other kinds).
double real_number(const base::Value& value);

// Candidate fields.

/// Whether the field is a model object (of `class_name` when given).
bool is_node(const Field& field, std::string_view class_name = {});
/// Whether the field is a map (model map or plain map) or a list (model list or plain list or tuple).
bool is_mapping(const Field& field);
bool is_sequence(const Field& field);
/// The items of a list field as fields.
std::vector<Field> items_of(const Field& field);
/// The entry or attribute under `key`: a node's attribute when it has one, a map's entry; nothing otherwise.
std::optional<Field> member(const Field& field, std::string_view key);
/// The text values of a shape: its text, each paragraph's text and each run's text.
std::vector<std::string> shape_texts(const ModelNode& shape);
bool shape_shows(const ModelNode& shape, std::string_view text);

// Subset projections.

/// Projects `value` under the keys that `expected` names, recursively; model classes are not checked.
base::Value subset_for_expected(const Field& value, const base::Value& expected, const std::string& path);
/// The same, with the model class each level must have (empty for none); children take the class that the
/// parent's class gives them.
base::Value content_subset(const Field& value, const base::Value& expected, const std::string& path,
                           std::string_view class_name);

// Selection. Ambiguous name and text selectors raise ValueError.

NodePtr selected_slide(const PresentationModel& model, const base::Value* selector);
/// Masters, layouts or themes (`list` names the model list; `label` the error label).
NodePtr selected_named(const PresentationModel& model, std::string_view list, const base::Value& selector,
                       const std::string& label);
NodePtr selected_master(const PresentationModel& model, const base::Map& selector);
NodePtr selected_layout(const PresentationModel& model, const base::Map& selector);
NodePtr selected_theme(const PresentationModel& model, const base::Map& selector);
/// The slides of `slide` or `slides`; nothing when any listed position is missing.
std::optional<std::vector<NodePtr>> selected_slide_list(const PresentationModel& model, const base::Map& selector);
/// The link of a node (`layout`, `master`, `theme`), or null.
NodePtr link_of(const ModelNode& node, std::string_view name);

} // namespace zedo::wps_presentation_scoring
