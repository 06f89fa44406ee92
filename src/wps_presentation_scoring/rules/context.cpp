/*
 * Narrows candidate data to the parts that a rule's expected value names, and finds the slides,
 * master, layout or theme that a rule's selector points at. A candidate value can be a model node,
 * a model map or list, or a plain value; the small readers hide that difference from the two
 * recursive projections. Those walk the expected value and the candidate in step, and extend a
 * path such as "a.b[0]" that locates the issues they put in the result. Selectors report "not
 * found" with an empty result and throw ValueError when a text matches twice. No call changes the
 * model.
 */
#include "wps_presentation_scoring/rules/context.h"

#include <algorithm>
#include <map>

#include "base/errors.h"

namespace zedo::wps_presentation_scoring {

namespace {

// The model class that a typed subset projection demands of a child, by (parent class, key).
std::string_view semantic_child_type(std::string_view parent, std::string_view key)
{
    // Keys and values view string literals, so they stay valid for as long as the table does. For
    // a list such as "cells" the class is the one demanded of each item, because content_subset
    // hands its class on unchanged through a list.
    static const std::map<std::pair<std::string_view, std::string_view>, std::string_view> children{
        {{"FillModel", "media"}, "MediaModel"},          {{"ShapeModel", "fill"}, "FillModel"},
        {{"ShapeModel", "outline"}, "OutlineModel"},     {{"ShapeModel", "effects"}, "EffectsModel"},
        {{"ShapeModel", "media"}, "MediaModel"},         {{"ShapeModel", "table"}, "TableModel"},
        {{"ShapeModel", "chart"}, "ChartModel"},         {{"ShapeModel", "smartart"}, "SmartArtModel"},
        {{"ShapeModel", "hyperlinks"}, "HyperlinkModel"}, {{"ShapeModel", "playback"}, "PlaybackModel"},
        {{"TableModel", "cells"}, "TableCellModel"},     {{"TableCellModel", "fill"}, "FillModel"},
        {{"TableCellModel", "paragraphs"}, "ParagraphModel"}, {{"ParagraphModel", "runs"}, "RunModel"},
        {{"ChartModel", "series"}, "ChartSeriesModel"},  {{"PlaybackModel", "media"}, "MediaModel"},
        {{"RunModel", "effects"}, "EffectsModel"},       {{"EffectsModel", "soft_edge"}, "EffectModel"},
        {{"EffectsModel", "glow"}, "EffectModel"},       {{"EffectsModel", "outer_shadow"}, "EffectModel"},
        {{"EffectsModel", "inner_shadow"}, "EffectModel"}, {{"EffectsModel", "reflection"}, "EffectModel"},
        {{"EffectsModel", "blur"}, "EffectModel"},
    };
    // An unlisted pair gives an empty name, which content_subset reads as "no class demanded". A
    // parent that is a plain map has an empty class name and so always ends here.
    const auto found = children.find({parent, key});
    return found == children.end() ? std::string_view() : found->second;
}

// A plain map with a key that is not a non-empty text; such a map is projected as an "invalid" issue.
std::optional<std::string> bad_key_kind(const Field& field)
{
    // Model maps and nodes pass without a look at their keys; only a plain map can be rejected.
    if (field.kind() != Field::Kind::value || !field.value().is_map()) {
        return std::nullopt;
    }
    for (const auto& entry : field.value().as_map()) {
        // The first offending key decides the kind. An empty text key is rejected too, and is then
        // reported under the text type's own name.
        if (!entry.key.is_text() || entry.key.as_text().empty()) {
            return std::string(entry.key.type_name());
        }
    }
    return std::nullopt;
}

// Keys of an expected map in sorted order, so the projection does not depend on how the rule lists
// them. The keys are read as text without a check; bad_key_kind looks at the candidate's map, not
// at this one.
std::vector<std::string> sorted_keys(const base::Value& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The result holds exactly the expected keys: extra candidate keys are dropped, and absent ones
// hold a "missing" issue. With path "x", candidate {a: 1, b: 2} and expected {b: 2, c: 3}, the
// result has b projected at "x.b" and c as missing at "x.c".
template <class Project>
base::Value subset_over_keys(const Field& value, const base::Value& expected, const std::string& path,
                             Project project)
{
    base::Map result;
    for (const auto& key : sorted_keys(expected)) {
        const std::string child_path = path + "." + key;
        const auto child = member(value, key);
        result.set(base::Value(key), child ? project(*child, *expected.as_map().find(key), child_path, key)
                                           : candidate_issue("missing", child_path));
    }
    return base::Value(std::move(result));
}

// Pairs items by position and gives the second item of "p" the path "p[1]". Order therefore
// matters, and no search is made for a better match.
template <class Project>
base::Value subset_over_items(const Field& value, const base::Value& expected, const std::string& path,
                              Project project)
{
    const auto items = items_of(value);
    // Equal lengths are what make indexing both lists with one i valid below. On a different
    // length, or a value that is no list, the whole value is returned in canonical form instead of
    // a partial projection.
    if (!is_sequence(value) || items.size() != expected.items().size()) {
        return canonical(value, path);
    }
    base::Value result = base::Value::list();
    for (std::size_t i = 0; i < items.size(); ++i) {
        result.append(project(items[i], expected.items()[i], path + "[" + std::to_string(i) + "]"));
    }
    return result;
}

} // namespace

// Returns a reference, so the absent case needs an object that outlives the call; hence the static
// null value.
const base::Value& RuleContext::expected() const
{
    static const base::Value none;
    const base::Value* value = rule.get("expected");
    return value == nullptr ? none : *value;
}

// Values outside 64 bits are clamped by sign, so a huge negative number becomes INT64_MIN. The 0
// for other kinds looks the same as a real 0, which is why the selectors below test is_int first.
std::int64_t whole_number(const base::Value& value)
{
    if (!value.is_int()) {
        return 0;
    }
    const auto small = value.small_int();
    if (small) {
        return *small;
    }
    return value.as_int() < 0 ? INT64_MIN : INT64_MAX;
}

// A decimal is converted by way of its scientific text, so it ends up rounded to a double.
double real_number(const base::Value& value)
{
    if (value.is_int()) {
        return value.as_int().get_d();
    }
    if (value.is_float()) {
        return value.as_float();
    }
    return value.is_decimal() ? std::stod(value.as_decimal().to_sci_string()) : 0.0;
}

bool is_node(const Field& field, std::string_view class_name)
{
    // The kind is tested first because node() is dereferenced for the class name. An empty
    // class_name accepts a node of whatever class.
    return field.kind() == Field::Kind::node && (class_name.empty() || field.node()->class_name() == class_name);
}

bool is_mapping(const Field& field)
{
    return field.kind() == Field::Kind::map || (field.kind() == Field::Kind::value && field.value().is_map());
}

bool is_sequence(const Field& field)
{
    return field.kind() == Field::Kind::list || (field.kind() == Field::Kind::value && field.value().is_sequence());
}

// A field that is no list gives an empty vector, just as an empty list does. Callers that must
// tell them apart also ask is_sequence, as subset_over_items does.
std::vector<Field> items_of(const Field& field)
{
    if (field.kind() == Field::Kind::list) {
        return field.items();
    }
    std::vector<Field> items;
    if (field.kind() == Field::Kind::value && field.value().is_sequence()) {
        for (const auto& item : field.value().items()) {
            items.emplace_back(item);
        }
    }
    return items;
}

// Tries the three keyed forms in turn. In a plain map an entry that holds null still comes back as
// a field; only an absent key gives nothing, and subset_over_keys turns that into "missing".
std::optional<Field> member(const Field& field, std::string_view key)
{
    if (field.kind() == Field::Kind::node) {
        if (!field.node()->has(key)) {
            return std::nullopt;
        }
        return field.node()->get(key);
    }
    if (field.kind() == Field::Kind::map) {
        const Field* entry = field.entry(key);
        return entry == nullptr ? std::nullopt : std::optional<Field>(*entry);
    }
    if (field.kind() == Field::Kind::value && field.value().is_map()) {
        const base::Value* entry = field.value().as_map().find(key);
        return entry == nullptr ? std::nullopt : std::optional<Field>(Field(*entry));
    }
    return std::nullopt;
}

// Each text stays a separate entry, in the order shape, paragraph, then that paragraph's runs.
// Nothing is joined: if "Hello" is split into runs "Hel" and "lo", it is found only when the
// paragraph or shape text holds it whole. The same words may appear several times.
std::vector<std::string> shape_texts(const ModelNode& shape)
{
    std::vector<std::string> texts;
    if (shape.value("text").is_text()) {
        texts.push_back(shape.value("text").as_text());
    }
    for (const auto& paragraph : shape.get("paragraphs").items()) {
        if (!paragraph.node()) {
            continue;
        }
        if (paragraph.node()->value("text").is_text()) {
            texts.push_back(paragraph.node()->value("text").as_text());
        }
        for (const auto& run : paragraph.node()->get("runs").items()) {
            if (run.node() && run.node()->value("text").is_text()) {
                texts.push_back(run.node()->value("text").as_text());
            }
        }
    }
    return texts;
}

// A case-sensitive substring test within single texts. An empty text matches a shape that has at
// least one text, and no shape without one.
bool shape_shows(const ModelNode& shape, std::string_view text)
{
    const auto texts = shape_texts(shape);
    return std::any_of(texts.begin(), texts.end(), [&](const auto& item) { return item.find(text) != std::string::npos; });
}

// The expected value steers the walk: a list goes item by item, a map key by key, and a scalar
// ends it. For expected {size: 12} and a candidate that is plain text, there are no keys to
// follow, so the text itself is returned in canonical form.
base::Value subset_for_expected(const Field& value, const base::Value& expected, const std::string& path)
{
    if (expected.is_list()) {
        return subset_over_items(value, expected, path, [](const Field& item, const base::Value& wanted,
                                                           const std::string& item_path) {
            return subset_for_expected(item, wanted, item_path);
        });
    }
    if (!expected.is_map() || (!is_mapping(value) && !is_node(value))) {
        return canonical(value, path);
    }
    // One bad key rejects the whole map, even when the keys that the rule names are all present.
    if (const auto kind = bad_key_kind(value)) {
        return candidate_issue("invalid", path, "mapping-key-" + *kind);
    }
    return subset_over_keys(value, expected, path,
                            [](const Field& child, const base::Value& wanted, const std::string& child_path,
                               const std::string&) { return subset_for_expected(child, wanted, child_path); });
}

base::Value content_subset(const Field& value, const base::Value& expected, const std::string& path,
                           std::string_view class_name)
{
    // Must come before the class check: an issue already stored in the candidate is passed on as
    // it is, where the check would replace it with a class mismatch.
    if (value.kind() == Field::Kind::value && is_candidate_issue(value.value())) {
        return value.value();
    }
    // The class belongs to the items and not to the list, so it is passed down instead of being
    // tested here.
    if (expected.is_list()) {
        return subset_over_items(value, expected, path,
                                 [&](const Field& item, const base::Value& wanted, const std::string& item_path) {
                                     return content_subset(item, wanted, item_path, class_name);
                                 });
    }
    if (!expected.is_map()) {
        return canonical(value, path);
    }
    // On a mismatch the walk stops at this level, and the keys below are not reported one by one.
    // Null also takes this branch when a class is demanded; the "missing" issue that follows is
    // for levels without one.
    if (!class_name.empty() && !is_node(value, class_name)) {
        return invalid_issue(value, path);
    }
    if (class_name.empty() && value.is_null()) {
        return candidate_issue("missing", path);
    }
    if (const auto kind = bad_key_kind(value)) {
        return candidate_issue("invalid", path, "mapping-key-" + *kind);
    }
    if (!is_mapping(value) && !is_node(value)) {
        return canonical(value, path);
    }
    // The node's own class picks the class of each child. In a ShapeModel, expected {fill: {media:
    // {...}}} demands FillModel at "fill" and then MediaModel at "media". Under a plain map the
    // name is empty, so class checks pause until the walk meets a node again.
    const std::string parent = is_node(value) ? value.node()->class_name() : std::string();
    return subset_over_keys(value, expected, path,
                            [&](const Field& child, const base::Value& wanted, const std::string& child_path,
                                const std::string& key) {
                                return content_subset(child, wanted, child_path, semantic_child_type(parent, key));
                            });
}

NodePtr link_of(const ModelNode& node, std::string_view name) { return node.get(name).node(); }

// An integer goes to the model as a slide number, and a text picks the slide with a shape that
// shows it. A null pointer or another kind of selector gives null, where selected_named would
// throw.
NodePtr selected_slide(const PresentationModel& model, const base::Value* selector)
{
    if (selector == nullptr) {
        return nullptr;
    }
    if (selector->is_int()) {
        return model.slide(whole_number(*selector));
    }
    if (!selector->is_text()) {
        return nullptr;
    }
    NodePtr found;
    // The loop does not stop at the first hit, since a second matching slide has to be noticed.
    // Several matching shapes on one slide count once.
    for (const auto& slide : model.root().get("slides").items()) {
        const auto& shapes = slide.node()->get("shapes").items();
        const bool shows = std::any_of(shapes.begin(), shapes.end(), [&](const Field& shape) {
            return shape.node() && shape_shows(*shape.node(), selector->as_text());
        });
        if (shows && found) {
            throw base::ValueError("slide text selector is ambiguous");
        }
        if (shows) {
            found = slide.node();
        }
    }
    return found;
}

NodePtr selected_named(const PresentationModel& model, std::string_view list, const base::Value& selector,
                       const std::string& label)
{
    const auto& items = model.root().get(list).items();
    // Tested ahead of the integer case so that true cannot be taken for index 1.
    if (selector.is_bool()) {
        throw base::ValueError(label + " selector must not be boolean");
    }
    if (selector.is_int()) {
        const std::int64_t index = whole_number(selector);
        // Indexes count from 1: with three items, 3 gives items[2], while 0, 4 and negative
        // numbers give null. Clamping in whole_number keeps an oversized index out of range
        // instead of letting it wrap.
        return index >= 1 && index <= static_cast<std::int64_t>(items.size())
                   ? items[static_cast<std::size_t>(index - 1)].node()
                   : nullptr;
    }
    if (!selector.is_text()) {
        throw base::ValueError(label + " selector must be a positive index, name, or part name");
    }
    NodePtr found;
    for (const auto& item : items) {
        // One condition covers both names, so an item that matches by name and part name counts
        // once. Two items clash even when one matches by name and the other by part name.
        if (text_is(item.node()->value("name"), selector.as_text()) ||
            text_is(item.node()->value("part_name"), selector.as_text())) {
            if (found) {
                throw base::ValueError(label + " selector is ambiguous");
            }
            found = item.node();
        }
    }
    return found;
}

// A selector without "master" gives null, whereas the layout and theme versions throw when their
// keys are absent.
NodePtr selected_master(const PresentationModel& model, const base::Map& selector)
{
    const base::Value* master = selector.find("master");
    return master == nullptr ? nullptr : selected_named(model, "masters", *master, "master");
}

NodePtr selected_layout(const PresentationModel& model, const base::Map& selector)
{
    const base::Value* layout = selector.find("layout");
    const base::Value* slide = selector.find("slide");
    // True when both are absent and when both are given, so exactly one pointer is non-null after
    // this check.
    if ((layout == nullptr) == (slide == nullptr)) {
        throw base::ValueError("layout rule requires exactly one layout or slide selector");
    }
    if (layout != nullptr) {
        return selected_named(model, "layouts", *layout, "layout");
    }
    const NodePtr chosen = selected_slide(model, slide);
    return chosen ? link_of(*chosen, "layout") : nullptr;
}

NodePtr selected_theme(const PresentationModel& model, const base::Map& selector)
{
    int count = 0;
    for (const auto key : {"theme", "slide", "master", "layout"}) {
        count += selector.contains(key) ? 1 : 0;
    }
    // Exactly one key may be present. The last branch below relies on this when it dereferences
    // the "layout" entry without a test.
    if (count != 1) {
        throw base::ValueError("theme rule requires exactly one theme, slide, master, or layout selector");
    }
    if (const auto* theme = selector.find("theme")) {
        return selected_named(model, "themes", *theme, "theme");
    }
    NodePtr owner;
    if (const auto* slide = selector.find("slide")) {
        owner = selected_slide(model, slide);
    } else if (const auto* master = selector.find("master")) {
        owner = selected_named(model, "masters", *master, "master");
    } else {
        owner = selected_named(model, "layouts", *selector.find("layout"), "layout");
    }
    return owner ? link_of(*owner, "theme") : nullptr;
}

// "slide" wins when both keys are present. Listed slides keep their order and repeats, and each
// entry may be a number or a text, as selected_slide allows.
std::optional<std::vector<NodePtr>> selected_slide_list(const PresentationModel& model, const base::Map& selector)
{
    std::vector<NodePtr> slides;
    if (const auto* one = selector.find("slide")) {
        slides.push_back(selected_slide(model, one));
    } else if (const auto* many = selector.find("slides")) {
        for (const auto& position : many->items()) {
            slides.push_back(selected_slide(model, &position));
        }
    }
    // Lookups above may have stored null. One unresolved slide voids the whole list, so callers
    // never receive a null slide or an empty vector.
    if (slides.empty() || std::any_of(slides.begin(), slides.end(), [](const auto& slide) { return !slide; })) {
        return std::nullopt;
    }
    return slides;
}

} // namespace zedo::wps_presentation_scoring
