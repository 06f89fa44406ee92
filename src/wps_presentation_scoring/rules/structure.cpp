// Evaluators of the slide, master, layout and theme properties, text styles, backgrounds, page size and the
// two generic types.

#include <algorithm>

#include "base/hash.h"
#include "base/json.h"
#include "wps_presentation_scoring/rules/evaluators.h"
#include "wps_presentation_scoring/rules/rules.h"

namespace zedo::wps_presentation_scoring {

namespace {

// Shows the pattern of the evaluators here: read a value from the model and hand it to compare(),
// which makes the result. Those that must first select an object return missing() when it is not
// found.
RuleResult slide_count(const RuleContext& c)
{
    return c.compare(base::Value(static_cast<std::int64_t>(c.model.root().get("slides").items().size())));
}

// Projects one attribute per slide, in deck order, and compares the whole list, so both the
// sequence and the number of slides matter. Without a field selector the slides are identified by
// part_name.
RuleResult slide_order(const RuleContext& c)
{
    const base::Value* field = c.select("field");
    const std::string key = field == nullptr ? "part_name" : field->as_text();
    base::Value order = base::Value::list();
    const auto& slides = c.model.root().get("slides").items();
    for (std::size_t i = 0; i < slides.size(); ++i) {
        // The path names the spot in the deck, for example slide_order[0].part_name for the first
        // slide.
        order.append(attribute(*slides[i].node(), key, "slide_order[" + std::to_string(i) + "]." + key));
    }
    return c.compare(order);
}

// One attribute of the selected slide, master or layout.
RuleResult owner_attribute(const RuleContext& c, const NodePtr& owner, const std::string& label, std::string_view key)
{
    // The selection functions signal an unknown object with a null pointer, so this must come
    // before the dereference. The label serves both the message here and the attribute path below.
    if (!owner) {
        return c.missing("selected " + label + " does not exist");
    }
    return c.compare(attribute(*owner, key, label + "." + std::string(key)));
}

RuleResult slide_hidden(const RuleContext& c)
{
    return owner_attribute(c, selected_slide(c.model, c.select("slide")), "slide", "hidden");
}

// Registered for master_name and master_preserve. Any rule type other than master_name reads
// preserve, so a third type needs its own case here.
RuleResult master_attribute(const RuleContext& c)
{
    const std::string key = c.rule_type == "master_name" ? "name" : "preserve";
    return owner_attribute(c, selected_master(c.model, c.selector), "master", key);
}

RuleResult layout_attribute(const RuleContext& c)
{
    // Drops the seven characters of "layout_": layout_preserve gives preserve and layout_name
    // gives name. The type left over from layout_type is mapped back, because the model attribute
    // itself is called layout_type.
    const std::string key = c.rule_type.substr(7);
    return owner_attribute(c, selected_layout(c.model, c.selector), "layout", key == "type" ? "layout_type" : key);
}

RuleResult theme_name(const RuleContext& c)
{
    return owner_attribute(c, selected_theme(c.model, c.selector), "theme", "name");
}

// Compares the full list of placeholders in model order, each reduced to three attributes. Other
// placeholder properties do not affect the result.
RuleResult layout_placeholders(const RuleContext& c)
{
    const NodePtr layout = selected_layout(c.model, c.selector);
    if (!layout) {
        return c.missing("selected layout does not exist");
    }
    base::Value projected = base::Value::list();
    const auto& items = items_of(layout->get("placeholders"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string path = "layout.placeholders[" + std::to_string(i) + "]";
        if (!is_node(items[i])) {
            // A malformed entry is replaced by an issue value rather than skipped, so later
            // placeholders keep their positions in the list.
            projected.append(invalid_issue(items[i], path));
            continue;
        }
        base::Map item;
        for (const auto key : {"name", "placeholder_type", "placeholder_index"}) {
            item.set(key, attribute(*items[i].node(), key, path + "." + key));
        }
        projected.append(base::Value(std::move(item)));
    }
    return c.compare(projected);
}

RuleResult layout_placeholder_count(const RuleContext& c)
{
    const NodePtr layout = selected_layout(c.model, c.selector);
    if (!layout) {
        return c.missing("selected layout does not exist");
    }
    // The selector is dereferenced without a test, so a rule of this type must carry
    // placeholder_type.
    const base::Value& type = *c.select("placeholder_type");
    std::int64_t count = 0;
    for (const auto& item : items_of(layout->get("placeholders"))) {
        // The conditional binds more loosely than &&, so the line adds 1 when both tests hold and
        // 0 otherwise. Testing is_node() first keeps node() from being dereferenced on a malformed
        // entry.
        count += is_node(item) && rule_equal(item.node()->value("placeholder_type"), type) ? 1 : 0;
    }
    return c.compare(base::Value(count));
}

// Serves both master_text_style and text_style_bundle. The expectation is passed to
// content_subset() along with the styles, so the projection is made with regard to what the rule
// asks for.
RuleResult master_text_style(const RuleContext& c)
{
    const NodePtr master = selected_master(c.model, c.selector);
    if (!master) {
        return c.missing("selected master does not exist");
    }
    return c.compare(content_subset(master->get("text_styles"), c.expected(), "master.text_styles", {}));
}

// The actual value of one layout under a text-style expectation, or the reason it is incomplete.
std::variant<base::Value, std::string> layout_text_styles(const ModelNode& layout, const base::Value& expected)
{
    base::Map actual;
    // Kept in a named variable because the loop walks a map inside it; iterating over a temporary
    // here would leave the reference dangling.
    const base::Value sorted = canonical_value(expected);
    for (const auto& entry : sorted.as_map()) {
        const std::string& type = entry.key.as_text();
        std::vector<NodePtr> shapes;
        for (const auto& item : layout.get("shapes").items()) {
            const ModelNode& shape = *item.node();
            // A shape counts as content when it has no placeholder type but does have an index or
            // at least one text style. A shape with neither is left out.
            const bool content = shape.value("placeholder_type").is_null() &&
                                 (!shape.value("placeholder_index").is_null() ||
                                  !shape.get("text_styles").entries().empty());
            // The key "content" uses the rule above, and other keys must match the placeholder
            // type itself. Several shapes may match, and all of them are collected.
            if (type == "content" ? content : text_is(shape.value("placeholder_type"), type)) {
                shapes.push_back(item.node());
            }
        }
        if (shapes.empty()) {
            // Returning a string selects the second variant alternative, which the callers turn
            // into a missing() result. One absent placeholder type ends the whole evaluation, even
            // if other types were already projected.
            return "layout placeholder " + type + " does not exist";
        }
        base::Value projections = base::Value::list();
        bool all_equal = true;
        for (const auto& shape : shapes) {
            const Field& styles = shape->get("text_styles");
            base::Value projection;
            if (!is_mapping(styles)) {
                projection = invalid_issue(styles, "layout.placeholder.text_styles");
            } else {
                base::Map levels;
                // Only the levels named by the expectation are projected, so extra levels in the
                // layout do no harm. An expected level that the shape lacks becomes an issue value
                // under the same level key.
                for (const auto& level : entry.value.as_map()) {
                    const auto style = member(styles, level.key.as_text());
                    levels.set(level.key, style ? content_subset(*style, level.value, "layout.placeholder.text_styles",
                                                                 "RunModel")
                                                : candidate_issue("invalid", "layout.placeholder.text_styles"));
                }
                projection = base::Value(std::move(levels));
            }
            // Has to come before the append, which moves the projection away.
            all_equal = all_equal && rule_equal(projection, entry.value);
            projections.append(std::move(projection));
        }
        // If all matching shapes agree with the expectation, the expected entry itself is stored
        // and this type compares equal. Otherwise the projections of all shapes are stored as a
        // list: with two title shapes of which one differs, the actual value is a two-item list
        // showing both.
        actual.set(entry.key, all_equal ? entry.value : projections);
    }
    return base::Value(std::move(actual));
}

RuleResult layout_text_style(const RuleContext& c)
{
    const NodePtr layout = selected_layout(c.model, c.selector);
    if (!layout) {
        return c.missing("selected layout does not exist");
    }
    auto actual = layout_text_styles(*layout, c.expected());
    // The variant holds either a reason or a value, and the reason must be ruled out before
    // std::get reads the value, as that throws on the wrong alternative.
    if (const auto* reason = std::get_if<std::string>(&actual)) {
        return c.missing(*reason);
    }
    return c.compare(std::get<base::Value>(actual));
}

// Applies the single-layout evaluation to each position in the layouts selector. The first layout
// that cannot be found, or that lacks an expected placeholder, ends the rule with missing().
RuleResult layout_text_style_set(const RuleContext& c)
{
    base::Value actuals = base::Value::list();
    bool all_equal = true;
    for (const auto& position : c.select("layouts")->items()) {
        const NodePtr layout = selected_named(c.model, "layouts", position, "layout");
        if (!layout) {
            return c.missing("selected layout does not exist");
        }
        auto actual = layout_text_styles(*layout, c.expected());
        if (const auto* reason = std::get_if<std::string>(&actual)) {
            return c.missing(*reason);
        }
        // Compared with the canonical form because layout_text_styles() builds its result from
        // canonical entries.
        all_equal = all_equal && rule_equal(std::get<base::Value>(actual), canonical_value(c.expected()));
        actuals.append(std::get<base::Value>(actual));
    }
    // Passing the expectation itself yields a match when all layouts agree. Otherwise the list has
    // one entry per layout in selector order, so the differing layout can be found by position.
    return c.compare(all_equal ? c.expected() : actuals);
}

// Leaves the verdict over several layouts to collection(), unlike layout_text_style_set(), which
// folds them into one value itself.
RuleResult layout_header_footer(const RuleContext& c)
{
    std::vector<base::Value> actuals;
    for (const auto& position : c.select("layouts")->items()) {
        const NodePtr layout = selected_named(c.model, "layouts", position, "layout");
        if (!layout) {
            return c.missing("selected layout does not exist");
        }
        actuals.push_back(content_subset(layout->get("header_footer"), c.expected(), "layout.header_footer",
                                         "HeaderFooterModel"));
    }
    return c.collection(actuals);
}

// Lets rules use the short or the full name: major_latin becomes major_latin_font, and
// major_latin_font stays as it is. The size test keeps size() - 5 from wrapping on shorter names.
std::string font_attribute(const std::string& name)
{
    return name.size() > 5 && name.substr(name.size() - 5) == "_font" ? name : name + "_font";
}

RuleResult theme_font(const RuleContext& c)
{
    const NodePtr theme = selected_theme(c.model, c.selector);
    if (!theme) {
        return c.missing("selected theme does not exist");
    }
    // With a font selector the expectation is a single value. Without one it is a mapping from
    // font names to values, handled below.
    if (const auto* font = c.select("font")) {
        return c.compare(attribute(*theme, font_attribute(font->as_text()), "theme." + font->as_text()));
    }
    base::Map fonts;
    // Walks the expected names only, so fonts the rule does not mention have no influence. The
    // result keeps the rule's own spelling of each name so that the keys line up for the
    // comparison.
    for (const auto& entry : c.expected().as_map()) {
        const std::string& name = entry.key.as_text();
        fonts.set(entry.key, attribute(*theme, font_attribute(name), "theme." + name));
    }
    return c.compare(base::Value(std::move(fonts)));
}

RuleResult theme_color(const RuleContext& c)
{
    const NodePtr theme = selected_theme(c.model, c.selector);
    if (!theme) {
        return c.missing("selected theme does not exist");
    }
    const Field& colors = theme->get("colors");
    if (!is_mapping(colors)) {
        return c.compare(base::Value());
    }
    const base::Value projected = canonical(colors, "theme.colors");
    // An issue stands for the whole color table, so it is compared as it is instead of being
    // searched for a slot.
    if (is_candidate_issue(projected)) {
        return c.compare(projected);
    }
    const base::Value* color = projected.as_map().find(c.select("color")->as_text());
    // An absent slot compares as null here, whereas theme_colors() reports it as a missing issue.
    return c.compare(color == nullptr ? base::Value() : *color);
}

// Checks several slots at once and reads only those the expectation names. Each slot is projected
// separately, so an absent one is marked under its own key while the others still show their
// values.
RuleResult theme_colors(const RuleContext& c)
{
    const NodePtr theme = selected_theme(c.model, c.selector);
    if (!theme) {
        return c.missing("selected theme does not exist");
    }
    base::Map colors;
    for (const auto& entry : c.expected().as_map()) {
        const auto slot = member(theme->get("colors"), entry.key.as_text());
        colors.set(entry.key, slot ? canonical(*slot) : candidate_issue("missing", "theme_colors." + entry.key.as_text()));
    }
    return c.compare(base::Value(std::move(colors)));
}

NodePtr background_owner(const RuleContext& c, std::string& label)
{
    // Takes the rule type up to the first underscore: slide_background_fill gives "slide". The
    // label is set before the lookup, so callers can use it in their message even when the
    // returned owner is null.
    label = c.rule_type.substr(0, c.rule_type.find('_'));
    if (label == "slide") {
        return selected_slide(c.model, c.select("slide"));
    }
    // Any prefix other than slide and master is treated as a layout.
    return label == "master" ? selected_master(c.model, c.selector) : selected_layout(c.model, c.selector);
}

RuleResult background_fill(const RuleContext& c)
{
    std::string label;
    const NodePtr owner = background_owner(c, label);
    if (!owner) {
        return c.missing("selected " + label + " does not exist");
    }
    const NodePtr background = owner->get("background").node();
    // An owner without a background is not reported as missing. An empty field goes on to the
    // projection, and the comparison decides.
    const Field fill = background ? background->get("fill") : Field();
    return c.compare(subset_for_expected(fill, c.expected(), label + "_background_fill"));
}

// Compares the digest of the background media. The expectation sits under expected_sha256 in the
// rule, so it is passed explicitly to compare() and incomplete() below.
RuleResult background_media(const RuleContext& c)
{
    std::string label;
    const NodePtr owner = background_owner(c, label);
    const base::Value& digest = *c.rule.get("expected_sha256");
    if (!owner) {
        return incomplete(c.rule_id, c.rule_type, digest, "selected " + label + " does not exist");
    }
    const NodePtr background = owner->get("background").node();
    NodePtr media = background ? background->get("media").node() : nullptr;
    // The media may hang on the background itself or on its fill. The direct one wins, and the
    // fill is consulted only when there is none.
    if (!media && background && background->get("fill").node()) {
        media = background->get("fill").node()->get("media").node();
    }
    if (!media) {
        // Without media a slide or layout yields null, while a master yields an issue value, so
        // the two cases look different in the result.
        return c.compare(label == "master" ? candidate_issue("missing", "master_background_media.sha256") : base::Value(),
                         digest);
    }
    return c.compare(media->value("sha256"), digest);
}

RuleResult page_size(const RuleContext& c)
{
    const NodePtr settings = c.model.root().get("settings").node();
    base::Map actual;
    for (const auto& entry : c.expected().as_map()) {
        const std::string& key = entry.key.as_text();
        // Without a settings node each expected key gets its own issue, so the actual value keeps
        // the same keys as the expectation.
        actual.set(entry.key, settings ? attribute(*settings, key, "page_size." + key)
                                       : candidate_issue("missing", "page_size." + key));
    }
    return c.compare(base::Value(std::move(actual)));
}

base::Value design_projection(const ModelNode& slide, const base::Value& expected)
{
    base::Map actual;
    for (const auto& entry : expected.as_map()) {
        const std::string& component = entry.key.as_text();
        const std::string path = "design_template." + component;
        // The component must exist and be a node before it is projected. Otherwise an issue takes
        // its place under the same key, and the remaining components are still evaluated.
        actual.set(entry.key, slide.has(component) && slide.get(component).node()
                                  ? subset_for_expected(slide.get(component), entry.value, path)
                                  : candidate_issue("missing", path));
    }
    return base::Value(std::move(actual));
}

RuleResult design_template(const RuleContext& c)
{
    const auto slides = selected_slide_list(c.model, c.selector);
    if (!slides) {
        return c.missing("selected slide does not exist");
    }
    std::vector<base::Value> actuals;
    for (const auto& slide : *slides) {
        actuals.push_back(design_projection(*slide, c.expected()));
    }
    // With a slide selector the single projection is compared directly, which relies on the
    // selected list not being empty. Without one, the projections of all selected slides go to
    // collection().
    return c.selector.contains("slide") ? c.compare(actuals.front()) : c.collection(actuals);
}

// Reduces a theme to one SHA-256 value so that themes can be compared as short strings. No theme,
// or a node of another class, gives null.
base::Value theme_signature(const ModelNode* theme)
{
    if (theme == nullptr || theme->class_name() != "ThemeModel") {
        return {};
    }
    base::Map fields;
    // Baseline signatures only match if they were computed over these same six fields. Adding or
    // removing one changes the signature of each theme.
    for (const auto key : {"colors", "format_signature", "major_east_asian_font", "major_latin_font",
                           "minor_east_asian_font", "minor_latin_font"}) {
        fields.set(key, theme->get(key).project());
    }
    return base::Value(base::sha256_hex(base::json::dumps_canonical_ascii(base::Value(std::move(fields)))));
}

// Passes when all slides share one theme signature and that signature is not among the baseline
// ones. The signatures follow slide order.
RuleResult design_template_applied(const RuleContext& c)
{
    const auto& slides = c.model.root().get("slides").items();
    if (slides.empty()) {
        return c.missing("presentation has no slides");
    }
    base::Value signatures = base::Value::list();
    for (const auto& slide : slides) {
        signatures.append(theme_signature(slide.node()->get("theme").node().get()));
    }
    // A reference into signatures, so the list must not grow after this point. If the first slide
    // has no theme, its null makes consistent false even when all slides are alike.
    const base::Value& first = signatures.items().front();
    const bool consistent = !first.is_null() && std::all_of(signatures.items().begin(), signatures.items().end(),
                                                            [&](const auto& item) { return rule_equal(item, first); });
    // Testing the first signature is enough, since changed is only worked out when all are equal.
    // For slides with signatures A, A, B both flags are false, whatever the baseline holds.
    const auto& baseline = c.expected().as_map().at("baseline_signatures").items();
    const bool changed = consistent && std::none_of(baseline.begin(), baseline.end(),
                                                    [&](const auto& item) { return rule_equal(item, first); });
    base::Map actual;
    actual.set("consistent", consistent);
    actual.set("changed_from_material", changed);
    actual.set("signatures", signatures);
    base::Map wanted;
    wanted.set("consistent", true);
    wanted.set("changed_from_material", true);
    // The same list is put on both sides, so it shows up in the result without affecting the
    // verdict, which rests on the two flags.
    wanted.set("signatures", signatures);
    return c.compare(base::Value(std::move(actual)), base::Value(std::move(wanted)));
}

// Follows the path selector from the model root one token at a time, replacing current at each
// step, and compares whatever it ends on. What a token means depends on its kind and on what
// current is. A step that cannot be taken ends the rule with missing().
RuleResult semantic_assertion(const RuleContext& c)
{
    Field current(c.model.root_node());
    for (const auto& token : c.select("path")->items()) {
        // Tested before the mapping case, so a mapping entry actually called "$count" cannot be
        // reached by a path.
        if (token.is_text() && token.as_text() == "$count") {
            if (!is_sequence(current) && !is_mapping(current)) {
                return c.missing("selected collection does not exist");
            }
            // A mapping comes in two forms, a field of kind map with entries and a plain value
            // holding a map, and each has its own way to read the size.
            const std::size_t count = is_sequence(current) ? items_of(current).size()
                                      : current.kind() == Field::Kind::map ? current.entries().size()
                                                                           : current.value().as_map().size();
            current = Field(base::Value(static_cast<std::int64_t>(count)));
        } else if (token.is_int()) {
            // A copy of the items, so the list stays intact while current is overwritten with one
            // of its elements. An integer token is always a list position, counted from 0:
            // position 3 in a list of three is reported as missing.
            const auto items = items_of(current);
            const std::int64_t position = whole_number(token);
            if (!is_sequence(current) || position >= static_cast<std::int64_t>(items.size())) {
                return c.missing("selected list item does not exist");
            }
            current = items[static_cast<std::size_t>(position)];
        } else if (is_mapping(current)) {
            const auto item = member(current, token.as_text());
            if (!item) {
                return c.missing("selected mapping item does not exist");
            }
            current = *item;
        } else {
            // A field must be selectable as well as present. One that exists but is not selectable
            // gives the same message as an absent one.
            if (!is_node(current) || !current.node()->is_selectable(token.as_text()) ||
                !current.node()->has(token.as_text())) {
                return c.missing("selected semantic field does not exist");
            }
            current = current.node()->get(token.as_text());
        }
    }
    return c.compare(canonical(current));
}

// Evaluates each condition as a full rule through evaluate_rule(), so a condition may itself be a
// group. There is no early exit: the result lists the outcome of all conditions, even after one
// has failed.
RuleResult native_and(const RuleContext& c)
{
    base::Value expected = base::Value::list();
    base::Value actual = base::Value::list();
    bool any_incomplete = false;
    bool all_correct = true;
    for (const auto& condition : c.expected().items()) {
        const RuleResult outcome = evaluate_rule(c.model, condition);
        any_incomplete = any_incomplete || outcome.status == "incomplete";
        all_correct = all_correct && outcome.passed();
        expected.append(outcome.expected);
        actual.append(outcome.as_dict());
    }
    // Incomplete outranks wrong: outcomes of correct, wrong and incomplete give "incomplete". An
    // empty condition list gives "correct", because all_correct starts as true.
    return {c.rule_id, c.rule_type, any_incomplete ? "incomplete" : all_correct ? "correct" : "wrong",
            std::move(expected), std::move(actual), "All conditions in the native score group must pass."};
}

} // namespace

// Maps rule types to evaluators. Where several types share a function, the function reads the rule
// type again to choose an attribute or owner, as layout_attribute() and background_owner() do, so
// renaming a key here also means checking how that function takes the name apart.
EvaluatorTable structure_evaluators()
{
    return {
        {"slide_count", slide_count},
        {"slide_order", slide_order},
        {"slide_hidden", slide_hidden},
        {"master_name", master_attribute},
        {"master_preserve", master_attribute},
        {"master_text_style", master_text_style},
        {"text_style_bundle", master_text_style},
        {"layout_name", layout_attribute},
        {"layout_type", layout_attribute},
        {"layout_preserve", layout_attribute},
        {"layout_placeholders", layout_placeholders},
        {"layout_placeholder_count", layout_placeholder_count},
        {"layout_text_style", layout_text_style},
        {"layout_text_style_set", layout_text_style_set},
        {"layout_header_footer", layout_header_footer},
        {"theme_name", theme_name},
        {"theme_font", theme_font},
        {"theme_color", theme_color},
        {"theme_colors", theme_colors},
        {"slide_background_fill", background_fill},
        {"slide_background_media", background_media},
        {"layout_background_fill", background_fill},
        {"layout_background_media", background_media},
        {"master_background_fill", background_fill},
        {"master_background_media", background_media},
        {"page_size", page_size},
        {"design_template", design_template},
        {"design_template_applied", design_template_applied},
        {"semantic_assertion", semantic_assertion},
        {"native_and", native_and},
    };
}

} // namespace zedo::wps_presentation_scoring
