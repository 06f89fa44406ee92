/*
 * Resolves a rule's selector in steps, from container to shape to paragraph to run, and works out
 * the style a run has after inheritance. content_target finds the container and shape,
 * shape_target turns a failed selection into a rule result, and selected_paragraph and
 * selected_run narrow down within that shape. Failures travel as candidate issues inside a Field
 * until unselected converts them, so a Field must be checked before its node is used. The steps
 * share one selector, so a single "text" entry can filter at several of them.
 */
#include <cmath>

#include "wps_presentation_scoring/rules/content.h"

namespace zedo::wps_presentation_scoring::content {

namespace {

bool has_text(const base::Value& value, const std::string& anchor)
{
    return value.is_text() && value.as_text() == anchor;
}

bool smartart_names(const ModelNode& smartart, const std::string& anchor)
{
    for (const auto& name : smartart.model_class().canonical) {
        if (has_text(smartart.value(name), anchor)) {
            return true;
        }
    }
    return false;
}

bool relationship_match(const ModelNode& shape, const std::string& anchor)
{
    // Three places are tried in turn: the media part, the hyperlinks, then the SmartArt fields. An
    // absent one is passed over, so a shape without media can still match by its link.
    if (const NodePtr media = shape.get("media").node()) {
        if (has_text(media->value("relationship_target"), anchor) || has_text(media->value("part_name"), anchor)) {
            return true;
        }
    }
    for (const auto& link : shape.get("hyperlinks").items()) {
        if (link.node() && (has_text(link.node()->value("target"), anchor) ||
                            has_text(link.node()->value("target_part"), anchor))) {
            return true;
        }
    }
    const NodePtr smartart = shape.get("smartart").node();
    return smartart && smartart_names(*smartart, anchor);
}

bool anchor_match(const base::Map& selector, const ModelNode& shape)
{
    // The first key present decides alone: {"name": "Logo", "text": "Hi"} compares just the name
    // here and leaves "text" to narrow paragraphs and runs later. Reordering these tests would
    // change which shape such a selector picks.
    if (const auto* name = selector.find("name")) {
        return has_text(shape.value("name"), name->as_text());
    }
    if (const auto* text = selector.find("text")) {
        return shape_shows(shape, text->as_text());
    }
    if (const auto* target = selector.find("relationship_target")) {
        return relationship_match(shape, target->as_text());
    }
    if (const auto* digest = selector.find("media_sha256")) {
        const NodePtr media = shape.get("media").node();
        return media && has_text(media->value("sha256"), digest->as_text());
    }
    if (const auto* type = selector.find("shape_type")) {
        return has_text(shape.value("shape_type"), type->as_text());
    }
    // Both placeholder keys must hold, and an absent one counts as satisfied. A selector with none
    // of the keys tested here therefore accepts any shape, which content_target reports as
    // "ambiguous" once the container has more than one.
    const auto* type = selector.find("placeholder_type");
    const auto* index = selector.find("placeholder_index");
    return (type == nullptr || rule_equal(shape.value("placeholder_type"), *type)) &&
           (index == nullptr || rule_equal(shape.value("placeholder_index"), *index));
}

// Exactly one of `items`, or an issue: "ambiguous" at `ambiguous_path`, "selection-missing" at `missing_path`.
Field one_of(const std::vector<NodePtr>& items, const std::string& ambiguous_path, const std::string& missing_path)
{
    if (items.size() > 1) {
        return Field(candidate_issue("ambiguous", ambiguous_path));
    }
    if (items.empty()) {
        return Field(candidate_issue("selection-missing", missing_path));
    }
    return Field(items.front());
}

std::string placeholder_group(const base::Value& type)
{
    // Folding "ctrTitle" into "title" lets a centred title take its style from a plain title
    // placeholder. A type that is not text gives an empty group, so untyped shapes pair with
    // untyped ones.
    if (!type.is_text()) {
        return {};
    }
    return type.as_text() == "ctrTitle" ? "title" : type.as_text();
}

std::string master_category(const base::Value& type)
{
    if (!type.is_text()) {
        return "other";
    }
    const std::string& name = type.as_text();
    if (name == "title" || name == "ctrTitle") {
        return "title";
    }
    return name == "body" || name == "subTitle" || name == "obj" ? "body" : "other";
}

// The value under `key` of the style at `level` in a level map (map or model object at each step).
std::optional<Field> style_value(const Field& styles, const std::string& level, const std::string& key)
{
    // A missing level, a missing key and a null value all give nullopt, which effective_run_style
    // takes as a sign to look further up.
    const auto style = member(styles, level);
    if (!style) {
        return std::nullopt;
    }
    auto value = member(*style, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Target content_target(const RuleContext& c, const base::Map& selector)
{
    // Only the selector is replaced, which lets paragraph_multi look up several shapes under one
    // rule.
    const RuleContext scoped{c.model, c.rule, selector, c.rule_id, c.rule_type};
    auto [container, label] = selected_container(scoped);
    Target target{container, label, Field()};
    if (!container || !is_sequence(container->get("shapes"))) {
        return target;
    }
    std::vector<NodePtr> chosen;
    for (const auto& item : items_of(container->get("shapes"))) {
        if (is_node(item) && anchor_match(selector, *item.node())) {
            chosen.push_back(item.node());
        }
    }
    if (chosen.size() > 1) {
        target.shape = Field(candidate_issue("ambiguous", "content selector"));
    } else if (chosen.size() == 1) {
        target.shape = Field(chosen.front());
    }
    return target;
}

std::optional<RuleResult> unselected(const RuleContext& c, const NodePtr& container, const Field& selected,
                                     const std::string& label)
{
    // Returns nullopt when the selection is usable. The two failures read differently: no matching
    // shape gives "does not exist", while two matching shapes give "ambiguous: content selector".
    if (!container || selected.is_null()) {
        return c.missing("selected " + label + " does not exist");
    }
    if (selected.kind() == Field::Kind::value && is_candidate_issue(selected.value())) {
        return c.missing(issue_kind(selected.value()) + ": " + issue_path(selected.value()));
    }
    return std::nullopt;
}

std::optional<RuleResult> shape_target(const RuleContext& c, const std::string& label, NodePtr& shape,
                                       Target* target, const base::Map* selector)
{
    // A null selector means the rule's own. `shape` and `*target` are written only on success, so
    // callers must test the returned result before using either.
    Target found = content_target(c, selector != nullptr ? *selector : c.selector);
    if (auto failed = unselected(c, found.container, found.shape, label)) {
        return failed;
    }
    if (!is_node(found.shape, "ShapeModel")) {
        return c.compare(invalid_issue(found.shape, "shape"));
    }
    shape = found.shape.node();
    if (target != nullptr) {
        *target = std::move(found);
    }
    return std::nullopt;
}

Field selected_paragraph(const base::Map& selector, const ModelNode& shape)
{
    const auto paragraphs = items_of(shape.get("paragraphs"));
    // Positions count from 1: with three paragraphs, 3 returns paragraphs[2] and 4 gives
    // "selection-missing" at shape.paragraphs[3]. A position takes precedence over "text" in this
    // step.
    if (const auto* position = selector.find("paragraph")) {
        const std::int64_t index = whole_number(*position);
        if (index > static_cast<std::int64_t>(paragraphs.size())) {
            return Field(candidate_issue("selection-missing", "shape.paragraphs[" + std::to_string(index - 1) + "]"));
        }
        return paragraphs[static_cast<std::size_t>(index - 1)];
    }
    std::vector<NodePtr> chosen;
    const auto* text = selector.find("text");
    for (const auto& paragraph : paragraphs) {
        if (!paragraph.node()) {
            continue;
        }
        bool shows = text == nullptr;
        if (!shows) {
            // The search is by substring, in the paragraph's own text and then in each run. A word
            // split into the runs "Hel" and "lo" can be found only through the paragraph's text.
            const auto& own = paragraph.node()->value("text");
            shows = own.is_text() && own.as_text().find(text->as_text()) != std::string::npos;
            for (const auto& run : paragraph.node()->get("runs").items()) {
                const auto& run_text = run.node() ? run.node()->value("text") : base::Value();
                shows = shows || (run_text.is_text() && run_text.as_text().find(text->as_text()) != std::string::npos);
            }
        }
        if (shows) {
            chosen.push_back(paragraph.node());
        }
    }
    return one_of(chosen, "paragraph selector", "shape.paragraphs");
}

Field selected_run(const base::Map& selector, const ModelNode& shape)
{
    const Field paragraph = selected_paragraph(selector, shape);
    if (!is_node(paragraph)) {
        return paragraph;
    }
    const auto runs = items_of(paragraph.node()->get("runs"));
    if (const auto* position = selector.find("run")) {
        const std::int64_t index = whole_number(*position);
        if (index > static_cast<std::int64_t>(runs.size())) {
            return Field(candidate_issue("selection-missing", "paragraph.runs[" + std::to_string(index - 1) + "]"));
        }
        return runs[static_cast<std::size_t>(index - 1)];
    }
    std::vector<NodePtr> chosen;
    // Each run is tested by itself, so text split across two runs can select the paragraph and
    // still end as "selection-missing" at paragraph.runs. Without "text", the paragraph must hold
    // exactly one run.
    const auto* text = selector.find("text");
    for (const auto& run : runs) {
        const auto& run_text = run.node() ? run.node()->value("text") : base::Value();
        if (run.node() && (text == nullptr ||
                           (run_text.is_text() && run_text.as_text().find(text->as_text()) != std::string::npos))) {
            chosen.push_back(run.node());
        }
    }
    return one_of(chosen, "text run selector", "paragraph.runs");
}

NodePtr placeholder_style_shape(const ModelNode& container, std::string_view link, const ModelNode& shape)
{
    const NodePtr owner = link_of(container, link);
    if (!owner) {
        return nullptr;
    }
    const std::string group = placeholder_group(shape.value("placeholder_type"));
    const base::Value& index = shape.value("placeholder_index");
    // The first match in the owner's order wins; several candidates are not an issue here, unlike
    // in the selector functions.
    for (const auto& item : owner->get("shapes").items()) {
        const ModelNode& candidate = *item.node();
        if (placeholder_group(candidate.value("placeholder_type")) != group) {
            continue;
        }
        // Indices are compared only when both sides have one: a shape with index 1 accepts a
        // candidate without an index but skips one with index 2.
        if (!index.is_null() && !candidate.value("placeholder_index").is_null() &&
            !rule_equal(candidate.value("placeholder_index"), index)) {
            continue;
        }
        return item.node();
    }
    return nullptr;
}

base::Value effective_run_style(const ModelNode& container, const ModelNode& shape, const ModelNode& paragraph,
                                const ModelNode& run, const base::Value& expected, bool autofit)
{
    const base::Value& level_value = paragraph.value("level");
    // Levels count from 0 in the paragraph but the style maps are keyed from "1", so level 0 reads
    // the entry "1".
    const std::string level = std::to_string(whole_number(level_value) + 1);
    const NodePtr layout_shape = placeholder_style_shape(container, "layout", shape);
    const NodePtr master_shape = placeholder_style_shape(container, "master", shape);
    const NodePtr master = link_of(container, "master");
    base::Map style;
    for (const auto& key : [&] {
             std::vector<std::string> keys;
             for (const auto& entry : expected.as_map()) {
                 keys.push_back(entry.key.as_text());
             }
             std::sort(keys.begin(), keys.end());
             return keys;
         }()) {
        const std::string path = "run." + key;
        // A field the run lacks altogether becomes a "missing" issue, whereas one that is present
        // but null means inherited and starts the lookup below.
        if (!run.has(key)) {
            style.set(base::Value(key), candidate_issue("missing", path));
            continue;
        }
        std::optional<Field> value = run.get(key);
        if (value->is_null()) {
            // The nearest source wins: the shape's own styles, the layout placeholder, the master
            // placeholder, then the master's general styles for the category. A size of 28 on the
            // layout placeholder thus hides 32 on the master.
            value = style_value(shape.get("text_styles"), level, key);
            if (!value && layout_shape) {
                value = style_value(layout_shape->get("text_styles"), level, key);
            }
            if (!value && master_shape) {
                value = style_value(master_shape->get("text_styles"), level, key);
            }
            if (!value && master) {
                const auto category = member(master->get("text_styles"), master_category(shape.value("placeholder_type")));
                value = category ? style_value(*category, level, key) : std::nullopt;
            }
        }
        Field found = value ? *value : Field();
        const base::Value& scale = shape.value("text_autofit_scale");
        // Explicit and inherited sizes are both scaled. Rounding to four decimals keeps
        // floating-point noise out of the comparison: 14 * 0.77777 = 10.88878 becomes 10.8888.
        if (key == "size" && autofit && found.value().is_number() && scale.is_number()) {
            const double scaled = real_number(found.value()) * real_number(scale);
            found = Field(base::Value(std::nearbyint(scaled * 10000.0) / 10000.0));
        }
        style.set(base::Value(key), content_subset(found, *expected.as_map().find(key), path,
                                                   key == "effects" ? "EffectsModel" : ""));
    }
    return base::Value(std::move(style));
}

base::Map selector_with(const base::Map& selector, std::string_view remove, std::string_view key,
                        const base::Value& value)
{
    base::Map copy;
    // Works on a copy, so the rule's selector stays intact for the next call. An empty `key` makes
    // this a plain removal.
    for (const auto& entry : selector) {
        if (entry.key.as_text() != remove) {
            copy.set(entry.key, entry.value);
        }
    }
    if (!key.empty()) {
        copy.set(base::Value(key), value);
    }
    return copy;
}

} // namespace zedo::wps_presentation_scoring::content
