#pragma once

// Steps shared by the shape-content evaluators: the content target, selection outcomes, paragraph and run
// selection and the effective run style.

#include <optional>
#include <string>

#include "wps_presentation_scoring/rules/evaluators.h"

namespace zedo::wps_presentation_scoring::content {

/// The container a content selector names and the one shape its anchor picks: a null field when nothing
/// matched, the shape's node, or an "ambiguous" issue.
struct Target {
    NodePtr container;
    std::string container_label;
    Field shape;
};
Target content_target(const RuleContext& c, const base::Map& selector);
inline Target content_target(const RuleContext& c) { return content_target(c, c.selector); }

/// The incomplete outcome of a failed selection ("selected <label> does not exist", or "<kind>: <path>" of an
/// issue), or nothing when `selected` is a value.
std::optional<RuleResult> unselected(const RuleContext& c, const NodePtr& container, const Field& selected,
                                     const std::string& label);
/// The target through `unselected`, then the ShapeModel check (a wrong comparison of an "invalid" issue at
/// "shape"). On success `shape` is set and nothing is returned.
std::optional<RuleResult> shape_target(const RuleContext& c, const std::string& label, NodePtr& shape,
                                       Target* target = nullptr, const base::Map* selector = nullptr);

Field selected_paragraph(const base::Map& selector, const ModelNode& shape);
Field selected_run(const base::Map& selector, const ModelNode& shape);

/// The effective style of a run under the expected keys, inherited from the shape, its layout and master
/// placeholders and the master's text styles; `autofit` applies the shape's font scale to `size`.
base::Value effective_run_style(const ModelNode& container, const ModelNode& shape, const ModelNode& paragraph,
                                const ModelNode& run, const base::Value& expected, bool autofit);
/// The first shape of the container's `link` ("layout" or "master") in the same placeholder group.
NodePtr placeholder_style_shape(const ModelNode& container, std::string_view link, const ModelNode& shape);

/// A selector copy with `key` removed and `replace` (when given) set.
base::Map selector_with(const base::Map& selector, std::string_view remove, std::string_view key = {},
                        const base::Value& value = {});

} // namespace zedo::wps_presentation_scoring::content
