/*
 * Checks that a rule's selector map names its target in one of the forms its rule type permits,
 * and reports the first breach through fail(). The selector checks first close the key set with
 * allowed_keys, then settle how many alternative keys may appear, and only then check the value
 * under each key that is present. Code after a failed test takes its condition as met, so the
 * order matters and fail() must not return. Selectors are only read, and no state passes between
 * calls. Content and animation selectors share the target and scope check, while comments() builds
 * on slide().
 */
#include "wps_presentation_scoring/rules/selectors.h"

namespace zedo::wps_presentation_scoring::selectors {

using namespace checks;

namespace {

// Built during static initialization, so the checks that read it must not be called from another
// file's static initializer.
const Fields TARGETS{"slide", "master", "layout"};

// Takes `base` by value, so the caller's list stays as it was and the grown copy is returned.
// with({"slide"}, {"index", "text"}) gives slide, index, text.
Fields with(Fields base, const Fields& extra)
{
    base.insert(base.end(), extra.begin(), extra.end());
    return base;
}

// The one target key of a content or animation selector, checked with its scope.
void target_and_scope(const base::Map& selector, const std::string& exactly, const std::string& scope_message)
{
    // Must come before the loop, so that one key at most matches there: with both slide and layout
    // present the count is 2, and `exactly` is reported before either value is looked at.
    if (count_keys(selector, TARGETS) != 1) {
        fail(exactly);
    }
    for (const auto key : TARGETS) {
        if (const auto* value = find(selector, key)) {
            named(*value, std::string(key));
            const auto* scope = find(selector, "scope");
            // Scope may be absent, but once present it must be text equal to the target key:
            // "slide" beside a slide key passes, "layout" beside it fails. is_text() is tested
            // first so that as_text() is read from text alone.
            if (scope != nullptr && !(scope->is_text() && scope->as_text() == key)) {
                fail(scope_message);
            }
        }
    }
}

void distinct_list(const base::Value& value, const std::string& label, bool indexes)
{
    const auto& items = list(value, label + " selector");
    // A list of one is refused; a single value belongs under the singular key, placeholder_type or
    // placeholder_index.
    if (items.size() < 2) {
        fail(label + " selector must contain at least two items");
    }
    for (const auto& item : items) {
        if (indexes) {
            integer(item, label + " selector item", 0);
        } else {
            non_empty_text(item, label + " selector item");
        }
    }
    // Compared last, once each item has passed its own type check.
    if (has_duplicates(items)) {
        fail(label + " selector must be unique");
    }
}

void content_anchor(const base::Map& selector)
{
    const Fields singles{"name", "text", "relationship_target", "media_sha256", "shape_type"};
    const Fields placeholders{"placeholder_type", "placeholder_index", "placeholder_types", "placeholder_indices"};
    // The four placeholder keys together count as one anchor, since they may be combined.
    // placeholder_type with placeholder_index gives 0 + 1 = 1 and passes; name with
    // placeholder_type gives 1 + 1 = 2 and fails, as does a selector with no anchor at 0.
    const int anchors = count_keys(selector, singles) + (count_keys(selector, placeholders) > 0 ? 1 : 0);
    if (anchors != 1) {
        fail("content selector requires exactly one name, text, placeholder, or relationship target anchor");
    }
    // The count does not say which anchor was given, so each possible key is looked up and absent
    // ones are skipped. media_sha256 is left out of this loop because it has to be a digest, not
    // just any text.
    for (const auto key : {"name", "text", "relationship_target", "shape_type"}) {
        if (const auto* value = find(selector, key)) {
            non_empty_text(*value, std::string(key) + " selector");
        }
    }
    if (const auto* digest = find(selector, "media_sha256"); digest != nullptr && !is_digest(*digest)) {
        fail("media_sha256 selector is invalid");
    }
    if (const auto* type = find(selector, "placeholder_type")) {
        non_empty_text(*type, "placeholder_type selector");
    }
    if (const auto* index = find(selector, "placeholder_index")) {
        integer(*index, "placeholder_index selector", 0);
    }
    if (const auto* types = find(selector, "placeholder_types")) {
        distinct_list(*types, "placeholder_types", false);
    }
    if (const auto* indices = find(selector, "placeholder_indices")) {
        distinct_list(*indices, "placeholder_indices", true);
    }
}

} // namespace

void none(const base::Map& selector) { allowed_keys(selector, "selector", {}); }

void slide(const base::Map& selector, const Fields& extra)
{
    // `extra` only widens the permitted keys. Their values are not checked here and remain the
    // caller's job, as comments() does for index and text.
    allowed_keys(selector, "selector", with({"slide"}, extra));
    required_keys(selector, "selector", {"slide"});
    // at() relies on required_keys having established that the key is there.
    index(selector.at("slide"), "slide");
}

void master(const base::Map& selector)
{
    allowed_keys(selector, "selector", {"master"});
    required_keys(selector, "selector", {"master"});
    named(selector.at("master"), "master");
}

void layout(const base::Map& selector, const Fields& extra, const std::string& message)
{
    allowed_keys(selector, "selector", with({"layout", "slide"}, extra));
    if (count_keys(selector, {"layout", "slide"}) != 1) {
        fail(message);
    }
    // Here slide goes through named() like layout does, whereas theme() sends slide to index().
    for (const auto key : {"layout", "slide"}) {
        if (const auto* value = find(selector, key)) {
            named(*value, key);
        }
    }
}

void theme(const base::Map& selector, const Fields& extra)
{
    allowed_keys(selector, "selector", with({"theme", "slide", "master", "layout"}, extra));
    if (count_keys(selector, {"theme", "slide", "master", "layout"}) != 1) {
        fail("theme rule requires exactly one theme, slide, master, or layout selector");
    }
    for (const auto key : {"theme", "slide", "master", "layout"}) {
        if (const auto* value = find(selector, key)) {
            // `key` is a plain character pointer, so it is wrapped in a string_view to compare
            // characters rather than addresses.
            std::string_view(key) == "slide" ? index(*value, key) : named(*value, key);
        }
    }
}

void index_list(const base::Value& value, const std::string& empty_message, const std::string& item_label,
                const std::string& duplicate_message)
{
    // Emptiness needs its own test, because the loop below would let an empty list through.
    // is_list() comes first so that items() is called on a list only.
    if (!value.is_list() || value.items().empty()) {
        fail(empty_message);
    }
    for (const auto& item : value.items()) {
        index(item, item_label);
    }
    if (has_duplicates(value.items())) {
        fail(duplicate_message);
    }
}

void slide_or_slides(const base::Map& selector, const std::string& type)
{
    const bool playback = type == "audio" || type == "video";
    // slides stays permitted for audio and video although it is refused further down; that way the
    // message says that the type accepts one slide instead of complaining about an unpermitted
    // key.
    allowed_keys(selector, "selector",
                 playback ? Fields{"slide", "slides", "order", "name", "source"} : Fields{"slide", "slides"});
    if (count_keys(selector, {"slide", "slides"}) != 1) {
        fail("rule requires exactly one slide or slides selector");
    }
    if (const auto* one = find(selector, "slide")) {
        index(*one, "slide");
    } else {
        // With the count at exactly 1 and slide absent, slides must be present, so at() finds it.
        index_list(selector.at("slides"), "slides selector must be a non-empty list", "slides",
                   "slides selector must not contain duplicates");
    }
    if (!playback) {
        return;
    }
    if (selector.contains("slides")) {
        fail(type + " accepts one slide, not a slide collection");
    }
    // A playback rule needs one of three anchors. Slide plus order counts 1 and passes; slide
    // alone counts 0, and order with name counts 2, so both fail.
    if (count_keys(selector, {"order", "name", "source"}) != 1) {
        fail("selector requires exactly one dynamic target anchor");
    }
    if (const auto* order = find(selector, "order")) {
        index(*order, type + " order");
    }
    if (const auto* name = find(selector, "name")) {
        non_empty_text(*name, "name selector");
    }
    if (const auto* source = find(selector, "source")) {
        non_empty_text(*source, "source selector");
    }
}

void content(const base::Map& selector, const std::string& type)
{
    // Keys common to every content type; the branches below add those that depend on `type`. A new
    // type-specific key has to be added there, and its value checked near the end of this
    // function.
    Fields allowed{"scope",        "slide",           "master",            "layout",
                   "name",         "text",            "placeholder_type",  "placeholder_index",
                   "placeholder_types", "placeholder_indices", "relationship_target", "media_sha256",
                   "shape_type"};
    // effective_text_run_set is not included, so paragraph and run are not permitted for it.
    const bool runs = type == "text_run" || type == "effective_text_run";
    if (type == "hyperlink") {
        allowed.push_back("event");
    }
    if (runs || type == "paragraph") {
        allowed.push_back("paragraph");
    }
    if (runs) {
        allowed.push_back("run");
    }
    if (type == "table_column_width") {
        allowed.push_back("column");
    }
    if (type == "effective_text_run_set") {
        allowed.push_back("font_size_before_autofit");
    }
    allowed_keys(selector, "selector", allowed);
    // column is the one added key that must be present. The others are merely permitted, so a
    // text_run selector without a run index still passes this check.
    if (type == "table_column_width") {
        required_keys(selector, "selector", {"column"});
    }
    target_and_scope(selector, "content selector requires exactly one slide, master, or layout scope",
                     "content selector scope must match its target");
    content_anchor(selector);
    // allowed_keys has already tied these keys to their types, so this and the lookups below need
    // not test `type` again.
    for (const auto key : {"paragraph", "run"}) {
        if (const auto* value = find(selector, key)) {
            index(*value, key);
        }
    }
    if (const auto* event = find(selector, "event")) {
        if (!(event->is_text() && (event->as_text() == "click" || event->as_text() == "hover"))) {
            fail("hyperlink event selector must be click or hover");
        }
    }
    if (const auto* flag = find(selector, "font_size_before_autofit")) {
        boolean(*flag, "font size before autofit");
    }
    if (const auto* column = find(selector, "column")) {
        index(*column, "table column");
    }
}

void animation(const base::Map& selector, const std::string& type)
{
    allowed_keys(selector, "selector",
                 {"scope", "slide", "master", "layout", "order", "target_name", "target_text", "orders"});
    target_and_scope(selector, "animation requires exactly one slide, master, or layout scope",
                     "animation scope must match its target");
    // An animation_set takes orders in place of the single anchor, and the three single anchors
    // must then be absent. It returns early because the rule below demands the reverse: no orders
    // and exactly one anchor.
    if (type == "animation_set") {
        if (count_keys(selector, {"order", "target_name", "target_text"}) != 0 || !selector.contains("orders")) {
            fail("animation selector requires exactly one target anchor");
        }
        index_list(selector.at("orders"), "animation_set orders must be a non-empty list", "animation_set order",
                   "animation_set orders must be unique");
        return;
    }
    if (selector.contains("orders") || count_keys(selector, {"order", "target_name", "target_text"}) != 1) {
        fail("animation selector requires exactly one target anchor");
    }
    if (const auto* order = find(selector, "order")) {
        index(*order, "animation order");
    }
    for (const auto key : {"target_name", "target_text"}) {
        if (const auto* value = find(selector, key)) {
            non_empty_text(*value, std::string(key) + " selector");
        }
    }
}

void comments(const base::Map& selector)
{
    // Covers the key set and the slide index. A further anchor must be added both to this list and
    // to the count below.
    slide(selector, {"index", "text"});
    // Tests for more than one, not for exactly one, because a selector with slide alone is valid.
    if (count_keys(selector, {"index", "text"}) > 1) {
        fail("comments selector accepts at most one index or text anchor");
    }
    if (const auto* position = find(selector, "index")) {
        index(*position, "comment index");
    }
    if (const auto* text = find(selector, "text")) {
        non_empty_text(*text, "comment text selector");
    }
}

} // namespace zedo::wps_presentation_scoring::selectors
