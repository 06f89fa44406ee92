// Evaluators of animations and transitions.

#include "wps_presentation_scoring/rules/evaluators.h"

namespace zedo::wps_presentation_scoring {

// Defined in media.cpp and not declared in evaluators.h, so this declaration must be kept in step
// with the definition by hand.
EvaluatorTable media_and_settings_evaluators();

namespace {

// Either a finished outcome or the checked animations of a container. When `outcome` is set,
// `items` is empty and the container may be null, so callers test `outcome` first.
struct Animations {
    NodePtr container;
    std::string label;
    std::vector<NodePtr> items;
    std::optional<RuleResult> outcome;
};

// Does the selection and checks that both animation evaluators need. `set` changes only how issues
// are worded, not which animations are returned.
Animations container_animations(const RuleContext& c, bool set)
{
    Animations result;
    std::tie(result.container, result.label) = selected_container(c);
    if (!result.container) {
        result.outcome = c.missing("selected " + result.label + " does not exist");
        return result;
    }
    const Field& animations = result.container->get("animations");
    if (!is_sequence(animations)) {
        // A value that is no list is itself taken as the actual value, under the container's
        // label, instead of being reported as a failed selection.
        result.outcome = c.compare(canonical(animations, result.label + ".animations"));
        return result;
    }
    const NodeList list = node_list(animations, "AnimationModel", set ? result.label + ".animations" : "slide.animations");
    if (list.issue) {
        // For a set, the issue of the single item is replaced by one for the whole list, without
        // item index or type name.
        result.outcome = c.compare(set ? candidate_issue("invalid", result.label + ".animations") : *list.issue);
        return result;
    }
    result.items = list.nodes;
    return result;
}

// The shapes of the container named like the animation's target, projected to one value.
base::Value target_shape_value(const ModelNode& container, const ModelNode& animation, std::string_view key)
{
    std::vector<NodePtr> shapes;
    for (const auto& item : container.get("shapes").items()) {
        if (is_node(item) && rule_equal(item.node()->value("name"), animation.value("target_name"))) {
            shapes.push_back(item.node());
        }
    }
    // The name must identify one shape. With two shapes called "Picture 1" the value becomes an
    // "ambiguous" issue inside the projection, so the rule is still compared and fails on this
    // key.
    if (shapes.size() != 1) {
        return candidate_issue(shapes.empty() ? "selection-missing" : "ambiguous", "animation target shape");
    }
    if (key == "target_shape_type") {
        return canonical(shapes.front()->get("shape_type"));
    }
    // Reached for any key but "target_shape_type"; animation_projection passes only
    // "target_media_sha256" besides that one.
    const Field& media = shapes.front()->get("media");
    return is_node(media, "MediaModel") ? media.node()->value("sha256") : invalid_issue(media, "animation target shape.media");
}

// Follows the keys of the expected map. The two target keys describe the animated shape and are
// looked up in the container; the others are read from the animation itself.
base::Value animation_projection(const ModelNode& container, const ModelNode& animation, const base::Value& expected)
{
    base::Map actual;
    for (const auto& entry : expected.as_map()) {
        const std::string& key = entry.key.as_text();
        actual.set(entry.key, key == "target_shape_type" || key == "target_media_sha256"
                                  ? target_shape_value(container, animation, key)
                                  : attribute(animation, key, "animation." + key));
    }
    return base::Value(std::move(actual));
}

// Selects one animation by "target_name", "target_text" or "order", in that precedence. A text is
// first turned into the name of the one shape that shows it, and the animations are then searched
// by that name.
RuleResult animation(const RuleContext& c)
{
    Animations found = container_animations(c, false);
    if (found.outcome) {
        return *found.outcome;
    }
    std::optional<base::Value> target_name;
    if (const auto* name = c.select("target_name")) {
        target_name = *name;
    } else if (const auto* text = c.select("target_text")) {
        std::vector<NodePtr> shapes;
        const auto items = items_of(found.container->get("shapes"));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An item of another class ends the rule as soon as the loop meets it, because the
            // search for the text must cover every shape to prove that the hit is unique.
            if (!is_node(items[i], "ShapeModel")) {
                return c.compare(invalid_issue(items[i], "slide.shapes[" + std::to_string(i) + "]"));
            }
            if (shape_shows(*items[i].node(), text->as_text())) {
                shapes.push_back(items[i].node());
            }
        }
        if (shapes.size() > 1) {
            return c.missing("ambiguous: animation target text");
        }
        if (shapes.empty()) {
            return c.missing("selected animation target does not exist");
        }
        target_name = shapes.front()->value("name");
    }
    std::vector<NodePtr> matches;
    for (const auto& item : found.items) {
        // An animation whose target name equals the wanted one matches whatever its order. A shape
        // with two animations therefore yields two matches, and the selector counts as ambiguous.
        const bool match = target_name ? rule_equal(item->value("target_name"), *target_name)
                                       : rule_equal(item->value("order"), *c.select("order"));
        if (match) {
            matches.push_back(item);
        }
    }
    if (matches.size() > 1) {
        return c.missing("ambiguous: animation selector");
    }
    if (matches.empty()) {
        return c.missing("selected animation does not exist");
    }
    return c.compare(animation_projection(*found.container, *matches.front(), c.expected()));
}

// Collects one projection per requested order and compares them as lists, so the sequence of
// orders in the selector fixes the sequence of the results.
RuleResult animation_set(const RuleContext& c)
{
    Animations found = container_animations(c, true);
    if (found.outcome) {
        return *found.outcome;
    }
    const auto& orders = c.select("orders")->items();
    base::Value actual = base::Value::list();
    base::Value expected = base::Value::list();
    for (std::size_t i = 0; i < orders.size(); ++i) {
        std::vector<NodePtr> matches;
        for (const auto& item : found.items) {
            if (rule_equal(item->value("order"), orders[i])) {
                matches.push_back(item);
            }
        }
        // A single order without exactly one animation stops the whole set; no partial result is
        // compared.
        if (matches.size() != 1) {
            return c.missing("selected animation order does not exist or is ambiguous");
        }
        // A list of expected maps is paired with the orders by position and must be at least as
        // long as they are. Any other expected value applies to each order: orders 2 and 3 with
        // one map M are compared with the list M, M.
        const base::Value& wanted = c.expected().is_list() ? c.expected().items()[i] : c.expected();
        actual.append(animation_projection(*found.container, *matches.front(), wanted));
        expected.append(wanted);
    }
    return c.compare(actual, expected);
}

} // namespace

/// Reduces a candidate source to its last path segment when the expected source names no folder.
base::Value source_for_expected(const base::Value& source, const base::Value& expected)
{
    // Values that are not text, issues included, pass through untouched, so a missing source stays
    // recognizable in the result.
    if (!source.is_text() || !expected.is_text() || expected.as_text().find_first_of("/\\:") != std::string::npos) {
        return source;
    }
    const std::string& text = source.as_text();
    const auto cut = text.find_last_of("/\\");
    // The source "../media/clip.mp4" becomes "clip.mp4" when "clip.mp4" is expected, but stays
    // whole when "media/clip.mp4" is expected.
    return cut == std::string::npos ? source : base::Value(text.substr(cut + 1));
}

namespace {

// The expected value chooses the form: a text is compared with the file name, a map with single
// properties of the sound. The media must be of kind "audio" in both cases.
base::Value sound_projection(const Field& sound, const base::Value& expected)
{
    if (!is_node(sound, "MediaModel")) {
        return invalid_issue(sound, "transition.sound");
    }
    const ModelNode& media = *sound.node();
    if (!text_is(media.value("kind"), "audio")) {
        return invalid_issue(media.get("kind"), "transition.sound.kind");
    }
    if (expected.is_text()) {
        const base::Value& filename = media.value("filename");
        // An expected name without a dot is meant without extension: for "chime", the file name
        // "chime.wav" is cut to "chime"; for "chime.wav" it is left as it is.
        if (expected.as_text().find('.') != std::string::npos || !filename.is_text()) {
            return filename;
        }
        const auto dot = filename.as_text().rfind('.');
        return dot == std::string::npos ? filename : base::Value(filename.as_text().substr(0, dot));
    }
    base::Map actual;
    // Keys other than "source" and "media_kind" receive the hash. The source is taken from the
    // part name, not from the file name used above.
    for (const auto& entry : expected.as_map()) {
        const std::string& key = entry.key.as_text();
        actual.set(entry.key, key == "source"       ? source_for_expected(media.value("part_name"), entry.value)
                              : key == "media_kind" ? media.value("kind")
                                                    : media.value("sha256"));
    }
    return base::Value(std::move(actual));
}

// Translates a rule's key into the model's attribute name; unlisted keys are used as they are.
// Only the lookup uses the translation, while the projected map keeps the rule's key so that it
// lines up with the expected map.
std::string transition_attribute(const std::string& key)
{
    if (key == "type") {
        return "effect";
    }
    if (key == "options") {
        return "effect_options";
    }
    return key == "advClick" ? "advance_on_click" : key == "advTm" ? "advance_after_ms" : key;
}

// Projects the transition of each selected slide onto the expected keys. Malformed slides add an
// issue and the loop continues, so the collected values stay in step with the slides.
RuleResult transition(const RuleContext& c)
{
    const auto slides = selected_slide_list(c.model, c.selector);
    if (!slides) {
        return c.missing("selected slide does not exist");
    }
    std::vector<base::Value> actuals;
    for (const auto& slide : *slides) {
        const Field& field = slide->get("transition");
        if (!is_node(field, "TransitionModel")) {
            actuals.push_back(invalid_issue(field, "slide.transition"));
            continue;
        }
        const ModelNode& model = *field.node();
        const base::Value& present = model.value("present");
        // One slide without a transition ends the rule at once, and projections gathered from
        // earlier slides are dropped.
        if (present.is_bool() && !present.as_bool()) {
            return c.missing("selected slide has no transition element");
        }
        if (!present.is_bool()) {
            actuals.push_back(invalid_issue(model.get("present"), "slide.transition.present"));
            continue;
        }
        base::Map actual;
        for (const auto& entry : c.expected().as_map()) {
            const std::string& key = entry.key.as_text();
            const Field& value = model.get(transition_attribute(key));
            // An empty options map asks for the whole candidate value, so it matches only options
            // that are empty too, not just any options.
            const bool whole = key == "options" && entry.value.is_map() && entry.value.as_map().empty();
            actual.set(entry.key, key == "sound" ? sound_projection(value, entry.value)
                                  : whole         ? canonical(value, "transition.options")
                                                  : content_subset(value, entry.value, "transition." + key, ""));
        }
        actuals.push_back(base::Value(std::move(actual)));
    }
    // Only a rule that names a slide compares the bare projection. A rule without that key goes
    // through the collection form even if just one slide was found.
    return actuals.size() == 1 && c.selector.contains("slide") ? c.compare(actuals.front()) : c.collection(actuals);
}

} // namespace

// Joins the animation and transition evaluators with the table from media.cpp, so callers get both
// through this one function.
EvaluatorTable motion_evaluators()
{
    EvaluatorTable table{{"animation", animation}, {"animation_set", animation_set}, {"transition", transition}};
    const EvaluatorTable rest = media_and_settings_evaluators();
    table.insert(table.end(), rest.begin(), rest.end());
    return table;
}

} // namespace zedo::wps_presentation_scoring
