// Evaluators of shape texts, runs, paragraphs, single shape values, geometry and placeholders.

#include <cmath>

#include "wps_presentation_scoring/rules/content.h"

namespace zedo::wps_presentation_scoring {

using namespace content;

namespace {

// Runs of a paragraph list: every run (breaks excluded) or, with `non_empty`, only those of paragraphs with
// text; returns (paragraph, run) pairs.
std::vector<std::pair<NodePtr, NodePtr>> shape_runs(const ModelNode& shape, bool non_empty)
{
    std::vector<std::pair<NodePtr, NodePtr>> runs;
    for (const auto& paragraph : shape.get("paragraphs").items()) {
        if (!paragraph.node()) {
            continue;
        }
        const base::Value& text = paragraph.node()->value("text");
        // The paragraph's own text decides here, not that of its runs: if it is empty or not text,
        // none of the paragraph's runs are returned.
        if (non_empty && !(text.is_text() && !text.as_text().empty())) {
            continue;
        }
        for (const auto& run : paragraph.node()->get("runs").items()) {
            // A run is a break only when is_break is boolean true; null or a value of another type
            // keeps the run in the list.
            const bool is_break = run.node() && run.node()->value("is_break").is_bool() &&
                                  run.node()->value("is_break").as_bool();
            if (run.node() && !is_break) {
                runs.emplace_back(paragraph.node(), run.node());
            }
        }
    }
    return runs;
}

// The expected value when every projection equals it, else the list of projections.
base::Value all_or_list(const base::Value& projections, const base::Value& expected)
{
    // On full agreement `expected` itself is returned, so one value is compared with one value. A
    // single differing item returns the whole list, which carries the actual values into the
    // comparison. An empty list would also return `expected`, which is why paragraph_set turns
    // away empty projections before calling this.
    for (const auto& item : projections.items()) {
        if (!rule_equal(item, canonical_value(expected))) {
            return projections;
        }
    }
    return expected;
}

RuleResult shape_value(const RuleContext& c)
{
    NodePtr shape;
    if (auto failed = shape_target(c, "content target", shape)) {
        return *failed;
    }
    // Maps each rule type to the shape field it reads and, for fill, outline and effects, the
    // model class expected there. The lookup uses at(), which throws for an unlisted type, so a
    // rule type registered for shape_value in content_text_evaluators needs an entry here too.
    static const std::map<std::string_view, std::pair<std::string_view, std::string_view>> attributes{
        {"text", {"text", ""}},           {"wordart", {"wordart", ""}},
        {"shape_type", {"shape_type", ""}}, {"shape_z_order", {"z_order", ""}},
        {"shape_group", {"group_name", ""}}, {"picture_opacity", {"opacity", ""}},
        {"shape_fill", {"fill", "FillModel"}}, {"shape_outline", {"outline", "OutlineModel"}},
        {"shape_effects", {"effects", "EffectsModel"}}, {"picture_crop", {"crop", ""}},
    };
    const auto& [key, class_name] = attributes.at(c.rule_type);
    const std::string path = "shape." + std::string(key);
    // The form of the expected value picks the path: a map is projected through content_subset,
    // anything else reads the field directly. For instance, "shape_z_order" with an expected 3
    // reads z_order and reports it as "shape.z_order".
    if (c.expected().is_map()) {
        return c.compare(content_subset(shape->get(key), c.expected(), path, class_name));
    }
    return c.compare(attribute(*shape, key, path));
}

RuleResult geometry(const RuleContext& c)
{
    NodePtr shape;
    if (auto failed = shape_target(c, "content target", shape)) {
        return *failed;
    }
    // The actual map is built from the expected keys, so a rule that names two measurements is not
    // affected by the shape's others.
    base::Map actual;
    for (const auto& entry : c.expected().as_map()) {
        actual.set(entry.key, attribute(*shape, entry.key.as_text(), "shape." + entry.key.as_text()));
    }
    return c.compare(base::Value(std::move(actual)));
}

RuleResult geometry_set(const RuleContext& c)
{
    auto [container, label] = selected_container(c);
    if (!container) {
        return c.missing("selected " + label + " does not exist");
    }
    // When the selector has both lists, the indices are used and the types ignored.
    const bool by_index = c.selector.contains("placeholder_indices");
    std::vector<base::Value> actuals;
    for (const auto& wanted : c.select(by_index ? "placeholder_indices" : "placeholder_types")->items()) {
        std::vector<NodePtr> matches;
        for (const auto& item : container->get("shapes").items()) {
            const ModelNode& shape = *item.node();
            // The wanted type "content" is special: it stands for a placeholder that has an index
            // but no type, so it cannot be found by comparing types.
            const bool match = by_index ? rule_equal(shape.value("placeholder_index"), wanted)
                               : text_is(wanted, "content")
                                   ? shape.value("placeholder_type").is_null() && !shape.value("placeholder_index").is_null()
                                   : rule_equal(shape.value("placeholder_type"), wanted);
            if (match) {
                matches.push_back(item.node());
            }
        }
        // Each wanted entry must match exactly one shape. Zero or two matches end the whole rule,
        // so `actuals` keeps one entry per wanted item, in the same order.
        if (matches.size() != 1) {
            return c.missing("selected placeholder does not exist or is ambiguous");
        }
        actuals.push_back(content_subset(Field(matches.front()), c.expected(), "shape", "ShapeModel"));
    }
    return c.collection(actuals);
}

RuleResult text_run(const RuleContext& c)
{
    NodePtr shape;
    if (auto failed = shape_target(c, "text target", shape)) {
        return *failed;
    }
    const Field run = selected_run(c.selector, *shape);
    // `shape` is passed as the container and is already known to be non-null, so this check fails
    // only on the run itself.
    if (auto failed = unselected(c, shape, run, "text run")) {
        return *failed;
    }
    return c.compare(content_subset(run, c.expected(), "run", "RunModel"));
}

RuleResult text_run_set(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    base::Value projections = base::Value::list();
    for (const auto& name : c.select("names")->items()) {
        // One absent shape, or one without runs, makes the whole rule missing, even if the shapes
        // before it agreed with the expected value.
        const NodePtr shape = shape_named(*slide, name.as_text());
        if (!shape) {
            return c.missing("selected shape does not exist");
        }
        const auto runs = shape_runs(*shape, false);
        if (runs.empty()) {
            return c.missing("selected shape has no text runs");
        }
        for (const auto& [paragraph, run] : runs) {
            projections.append(content_subset(Field(run), c.expected(), "run", "RunModel"));
        }
    }
    return c.compare(all_or_list(projections, c.expected()));
}

RuleResult effective_text_run(const RuleContext& c)
{
    NodePtr shape;
    Target target;
    if (auto failed = shape_target(c, "effective text target", shape, &target)) {
        return *failed;
    }
    // The paragraph is selected separately because its level is needed to look up inherited
    // styles. selected_run repeats the same selection with the same selector, so both refer to the
    // same paragraph, and a paragraph failure is reported under its own label first.
    const Field paragraph = selected_paragraph(c.selector, *shape);
    if (auto failed = unselected(c, shape, paragraph, "effective paragraph")) {
        return *failed;
    }
    const Field run = selected_run(c.selector, *shape);
    if (auto failed = unselected(c, shape, run, "effective text run")) {
        return *failed;
    }
    if (!is_node(run, "RunModel") || !is_node(paragraph, "ParagraphModel")) {
        return c.compare(invalid_issue(run, "run"));
    }
    // The container is handed over because the layout and master links are followed from it, not
    // from the shape.
    return c.compare(effective_run_style(*target.container, *shape, *paragraph.node(), *run.node(), c.expected(), true));
}

RuleResult effective_text_run_set(const RuleContext& c)
{
    NodePtr shape;
    Target target;
    if (auto failed = shape_target(c, "effective text target", shape, &target)) {
        return *failed;
    }
    // Autofit scaling is on unless the selector sets this flag to true: absent or false compares
    // the scaled size, true compares the size before scaling.
    const base::Value* before = c.select("font_size_before_autofit");
    const bool autofit = before == nullptr || !before->as_bool();
    base::Value styles = base::Value::list();
    base::Value expected = base::Value::list();
    for (const auto& [paragraph, run] : shape_runs(*shape, true)) {
        styles.append(effective_run_style(*target.container, *shape, *paragraph, *run, c.expected(), autofit));
        // The expected style is repeated once per run so that both lists have equal length: three
        // runs are compared with three copies. Runs of empty paragraphs are left out of both.
        expected.append(c.expected());
    }
    if (styles.items().empty()) {
        return c.missing("selected shape has no text runs");
    }
    return c.compare(styles, expected);
}

RuleResult paragraph_multi(const RuleContext& c)
{
    base::Value projections = base::Value::list();
    const auto& types = c.select("placeholder_types")->items();
    for (std::size_t i = 0; i < types.size(); ++i) {
        // Types and expected values are paired by position, so the expected list must have an
        // entry for each type: types ["title", "body"] take expected[0] and expected[1].
        const base::Value& wanted = c.expected().items()[i];
        // The plural key is swapped for the singular one that the shape lookup understands. Other
        // entries, such as "paragraph", stay and apply to each type in turn.
        const base::Map selector = selector_with(c.selector, "placeholder_types", "placeholder_type", types[i]);
        NodePtr shape;
        std::optional<RuleResult> failed = shape_target(c, "paragraph target", shape, nullptr, &selector);
        Field paragraph;
        if (!failed) {
            paragraph = selected_paragraph(selector, *shape);
            failed = unselected(c, shape, paragraph, "paragraph");
        }
        if (failed) {
            // An incomplete result is rebuilt with the expected value of this one placeholder,
            // since the one from the shared context would carry the full list. Other failures are
            // returned unchanged, and either kind stops the loop.
            if (failed->status == "incomplete") {
                return incomplete(c.rule_id, c.rule_type, wanted, failed->diagnostic);
            }
            return *failed;
        }
        projections.append(content_subset(paragraph, wanted, "paragraph", "ParagraphModel"));
    }
    return c.compare(projections);
}

RuleResult paragraph(const RuleContext& c)
{
    if (c.selector.contains("placeholder_types")) {
        return paragraph_multi(c);
    }
    NodePtr shape;
    if (auto failed = shape_target(c, "paragraph target", shape)) {
        return *failed;
    }
    const Field paragraph = selected_paragraph(c.selector, *shape);
    if (auto failed = unselected(c, shape, paragraph, "paragraph")) {
        return *failed;
    }
    return c.compare(content_subset(paragraph, c.expected(), "paragraph", "ParagraphModel"));
}

RuleResult paragraph_set(const RuleContext& c)
{
    if (c.selector.contains("placeholder_types")) {
        return paragraph_multi(c);
    }
    NodePtr shape;
    if (auto failed = shape_target(c, "paragraph set target", shape)) {
        return *failed;
    }
    base::Value projections = base::Value::list();
    for (const auto& paragraph : shape->get("paragraphs").items()) {
        const base::Value& text = paragraph.node() ? paragraph.node()->value("text") : base::Value();
        // Empty paragraphs are skipped, so blank spacer lines cannot make the set disagree. If
        // nothing is left, the rule is missing.
        if (text.is_text() && !text.as_text().empty()) {
            projections.append(content_subset(paragraph, c.expected(), "paragraph", "ParagraphModel"));
        }
    }
    if (projections.items().empty()) {
        return c.missing("selected shape has no paragraphs");
    }
    return c.compare(all_or_list(projections, c.expected()));
}

RuleResult placeholder_inheritance(const RuleContext& c)
{
    NodePtr shape;
    Target target;
    if (auto failed = shape_target(c, "placeholder", shape, &target)) {
        return *failed;
    }
    base::Map actual;
    for (const auto& entry : c.expected().as_map()) {
        const std::string& level = entry.key.as_text();
        Field level_shape(shape);
        // "slide" refers to the selected shape itself. Any other key is used as the name of a link
        // from the container, and the counterpart is searched among the shapes of its owner.
        if (level != "slide") {
            const NodePtr owner = link_of(*target.container, level);
            std::vector<NodePtr> matches;
            // A link that leads nowhere gives an empty list, so it ends in the same "missing"
            // value as an owner without a matching placeholder.
            for (const auto& item : owner ? owner->get("shapes").items() : std::vector<Field>()) {
                // Null equals null here: an untyped placeholder matches an untyped one.
                if (rule_equal(item.node()->value("placeholder_type"), shape->value("placeholder_type")) &&
                    rule_equal(item.node()->value("placeholder_index"), shape->value("placeholder_index"))) {
                    matches.push_back(item.node());
                }
            }
            // Type and index must both be equal here, which is stricter than
            // placeholder_style_shape: "ctrTitle" does not match "title", and a null index does
            // not match 1. Two matches end the rule, while no match is recorded as an issue under
            // its level so that the other levels are still compared.
            if (matches.size() > 1) {
                return c.missing("ambiguous: " + level + ".placeholder placeholder");
            }
            level_shape = matches.empty() ? Field(candidate_issue("missing", level + ".placeholder")) : Field(matches[0]);
        }
        actual.set(entry.key, content_subset(level_shape, entry.value, level + ".placeholder", "ShapeModel"));
    }
    return c.compare(base::Value(std::move(actual)));
}

} // namespace

EvaluatorTable content_text_evaluators()
{
    // Rule types that share a function are told apart by c.rule_type inside shape_value; geometry
    // needs no such distinction, as it takes its fields from the expected keys.
    return {
        {"text", shape_value},          {"wordart", shape_value},
        {"shape_type", shape_value},    {"shape_z_order", shape_value},
        {"shape_group", shape_value},   {"picture_opacity", shape_value},
        {"shape_fill", shape_value},    {"shape_outline", shape_value},
        {"shape_effects", shape_value}, {"picture_crop", shape_value},
        {"shape_geometry", geometry},   {"picture_geometry", geometry},
        {"shape_geometry_set", geometry_set},
        {"text_run", text_run},         {"text_run_set", text_run_set},
        {"effective_text_run", effective_text_run},
        {"effective_text_run_set", effective_text_run_set},
        {"paragraph", paragraph},       {"paragraph_set", paragraph_set},
        {"placeholder_inheritance", placeholder_inheritance},
    };
}

} // namespace zedo::wps_presentation_scoring
