/*
 * Turns one rule record and a presentation model into a result, by looking up the rule's type in a
 * table of evaluators that is built once from three families. The rule is identified, matched to
 * an evaluator and checked for its type before the evaluator runs, so a faulty rule stops here.
 * The helpers below read model nodes and selectors, and they record faults of the candidate as
 * issues in their results.
 */
#include "wps_presentation_scoring/rules/rules.h"

#include <map>
#include <stdexcept>

#include "base/errors.h"
#include "wps_presentation_scoring/rules/evaluators.h"
#include "wps_presentation_scoring/rules/schema.h"

namespace zedo::wps_presentation_scoring {

namespace {

const std::map<std::string_view, Evaluator>& evaluators()
{
    static const std::map<std::string_view, Evaluator> table = [] {
        std::map<std::string_view, Evaluator> all;
        for (const auto& family : {structure_evaluators(), content_evaluators(), motion_evaluators()}) {
            // insert keeps the entry already there, so a type offered by two families goes to the
            // earlier one.
            all.insert(family.begin(), family.end());
        }
        // Every type that the record check accepts must have its evaluator; a gap is a build fault.
        for (const auto type : rule_types()) {
            if (all.find(type) == all.end()) {
                throw std::logic_error("rule type without evaluator: " + std::string(type));
            }
        }
        return all;
    }();
    return table;
}

} // namespace

RuleResult evaluate_rule(const PresentationModel& model, const base::Value& rule)
{
    const auto [rule_id, rule_type] = rule_identity(rule);
    const auto found = evaluators().find(rule_type);
    // The table may hold more types than the rule list, since only the opposite gap is tested
    // above; both must know the type.
    if (!is_rule_type(rule_type) || found == evaluators().end()) {
        throw base::ValueError("unsupported rule type: " + rule_type);
    }
    validate_rule_type(rule, rule_type);
    const RuleContext context{model, rule, rule_selector(rule), rule_id, rule_type};
    return found->second(context);
}

base::Value attribute(const ModelNode& node, std::string_view key, const std::string& path)
{
    if (!node.has(key)) {
        return candidate_issue("missing", path);
    }
    return canonical(node.get(key), path);
}

NodeList node_list(const Field& field, std::string_view class_name, const std::string& path)
{
    NodeList result;
    if (!is_sequence(field)) {
        result.issue = canonical(field, path);
        return result;
    }
    const auto items = items_of(field);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!is_node(items[i], class_name)) {
            // A wrong item ends the walk: if the second of three fails, the issue sits at path[1]
            // and nodes still holds the first.
            result.issue = invalid_issue(items[i], path + "[" + std::to_string(i) + "]");
            return result;
        }
        result.nodes.push_back(items[i].node());
    }
    return result;
}

std::pair<NodePtr, std::string> selected_container(const RuleContext& context)
{
    // slide is tried before master and master before layout, so the first scope present decides.
    if (const auto* slide = context.select("slide")) {
        return {selected_slide(context.model, slide), "slide"};
    }
    if (context.selector.contains("master")) {
        return {selected_master(context.model, context.selector), "master"};
    }
    const base::Value* layout = context.select("layout");
    if (layout == nullptr) {
        throw base::ValueError("content selector requires exactly one slide, master, or layout scope");
    }
    return {selected_named(context.model, "layouts", *layout, "layout"), "layout"};
}

} // namespace zedo::wps_presentation_scoring
