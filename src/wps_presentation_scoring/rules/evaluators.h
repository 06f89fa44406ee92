#pragma once

// The evaluator tables of the rule types, one per family, and the helpers that several families share.

#include <string_view>
#include <utility>
#include <vector>

#include "wps_presentation_scoring/rules/context.h"

namespace zedo::wps_presentation_scoring {

using Evaluator = RuleResult (*)(const RuleContext&);
using EvaluatorTable = std::vector<std::pair<std::string_view, Evaluator>>;

/// Structure, design and the generic types.
EvaluatorTable structure_evaluators();
/// Shape content.
EvaluatorTable content_evaluators();
/// Motion, media, notes, comments and settings.
EvaluatorTable motion_evaluators();

/// The canonical projection of a node's attribute, or a "missing" issue at `path` when the node has none.
base::Value attribute(const ModelNode& node, std::string_view key, const std::string& path);
/// The list field's items as nodes of `class_name`, or the first offending item's "invalid" issue at
/// "<path>[i]" (or the whole value's issue when it is no list).
struct NodeList {
    std::vector<NodePtr> nodes;
    std::optional<base::Value> issue;
};
NodeList node_list(const Field& field, std::string_view class_name, const std::string& path);
/// The slide, master or layout that a content or animation selector names (its single target key), and the
/// key's name; the container is null when nothing matches.
std::pair<NodePtr, std::string> selected_container(const RuleContext& context);
/// A candidate source reduced to its last "/" or "\\" segment when the expected text names no folder (no "/",
/// "\\" or ":"); otherwise the source as it is.
base::Value source_for_expected(const base::Value& source, const base::Value& expected);

} // namespace zedo::wps_presentation_scoring
