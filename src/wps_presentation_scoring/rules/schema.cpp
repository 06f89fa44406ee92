/*
 * Checks rule records on their own, without a presentation model, and stops at the first fault. A
 * record passes through its identity (keys, id, type), then the list of known types, then a check
 * chosen by type. Content and motion types are handled here by two branching functions, and the
 * remaining types go through a table of callables obtained from schema_other_checks(). Within a
 * type the selector is checked before the expected value, because some expected values are
 * measured against lists in the selector.
 */
#include "wps_presentation_scoring/rules/schema.h"

#include <algorithm>
#include <functional>
#include <map>

#include "wps_presentation_scoring/rules/checks.h"
#include "wps_presentation_scoring/rules/selectors.h"
#include "wps_presentation_scoring/rules/shapes.h"

namespace zedo::wps_presentation_scoring {

using namespace checks;

namespace {

// The closed set of top-level keys: rule_identity hands it to allowed_keys, so a new rule field
// has to be added here before a rule may carry it.
const Fields RULE_KEYS{"rule_id",   "id",       "type",            "selector",    "expected",
                       "expected_sha256", "step_id", "clause_id",  "knowledge_point", "requirement",
                       "score_units", "clause_ids", "description", "label"};

// Membership here decides the route in validate_rule_type. A type added to this list without a
// branch of its own in check_content_type ends in that function's last branch and is checked as
// optional text.
const std::vector<std::string_view> CONTENT_TYPES{
    "text",           "text_run",       "text_run_set",  "effective_text_run", "effective_text_run_set",
    "paragraph",      "paragraph_set",  "wordart",       "shape_type",         "shape_geometry",
    "shape_geometry_set", "shape_fill", "shape_outline", "shape_effects",      "shape_z_order",
    "shape_group",    "placeholder_inheritance", "picture_media", "picture_crop", "picture_opacity",
    "picture_geometry", "picture_set",  "table_dimensions", "table_column_width", "table_text",
    "table_style",    "table_merges",   "chart_type",    "chart_title",        "chart_legend",
    "chart_series",   "chart_data",     "smartart",      "hyperlink"};
// A type added here without a branch in check_motion_type is taken as a slide-scoped type with a
// boolean expected value, unless its name ends in _settings.
const std::vector<std::string_view> MOTION_TYPES{
    "animation", "animation_set", "transition", "audio", "video", "date", "footer", "header", "slide_number",
    "notes", "comments", "show_settings", "view_settings", "print_settings", "presentation_settings"};
// These types have no branch in this file. Each needs an entry under the same name in
// schema_other_checks(), or validate_rule_type refuses it as unsupported although is_rule_type
// accepts it.
const std::vector<std::string_view> OTHER_TYPES{
    "slide_count",    "slide_order",  "slide_hidden",   "master_name",     "master_preserve",
    "master_text_style", "text_style_bundle", "layout_name", "layout_type", "layout_preserve",
    "layout_placeholders", "layout_placeholder_count", "layout_text_style", "layout_text_style_set",
    "layout_header_footer", "theme_name", "theme_font", "theme_color", "theme_colors",
    "slide_background_fill", "slide_background_media", "layout_background_fill", "layout_background_media",
    "master_background_fill", "master_background_media", "page_size", "design_template",
    "design_template_applied", "semantic_assertion", "native_and", "picture_effects_set", "placeholder_reset",
    "hyperlink_set", "custom_show"};

bool listed(const std::vector<std::string_view>& types, std::string_view type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Fails only when the key is absent; a value that is present but null or of the wrong kind is
// passed on for the type's own check to judge. The dereference at the end relies on fail()
// throwing.
const base::Value& expected_of(const base::Map& rule, std::string_view key = "expected")
{
    const base::Value* value = rule.find(key);
    if (value == nullptr) {
        fail("rule requires " + std::string(key));
    }
    return *value;
}

// Used where the expected content is given as a digest: the rule then carries expected_sha256, and
// the plain expected key is not asked for.
void digest_expected(const base::Map& rule)
{
    if (!is_digest(expected_of(rule, "expected_sha256"))) {
        fail("expected_sha256 must be 64 hexadecimal characters");
    }
}

// The expected key itself must be there; only its value is judged by the looser optional_text.
void optional_text_expected(const base::Map& rule, const std::string& type)
{
    optional_text(expected_of(rule), type + " expected");
}

// The content and motion types, whose selectors follow the shared forms.
void check_content_type(const base::Map& rule, const base::Map& selector, const std::string& type);
// Both are declared ahead because validate_rule_type calls them before they are defined. The
// unnamed namespace further down is the same one within this source file, so these declarations
// and the later definitions are the same functions.
void check_motion_type(const base::Map& rule, const base::Map& selector, const std::string& type);

} // namespace

using SchemaCheck = std::function<void(const base::Map& rule, const base::Map& selector, const std::string& type)>;
// The checks of the other types (rule_schema_types.cpp).
const std::map<std::string, SchemaCheck, std::less<>>& schema_other_checks();

// Joins the three lists on the first call, in the order other, content, motion. The lists are
// globals of this file that are filled at start-up, so a global initialiser in another source file
// must not call this, or it could read them before they are built.
const std::vector<std::string_view>& rule_types()
{
    static const std::vector<std::string_view> types = [] {
        std::vector<std::string_view> all = OTHER_TYPES;
        all.insert(all.end(), CONTENT_TYPES.begin(), CONTENT_TYPES.end());
        all.insert(all.end(), MOTION_TYPES.begin(), MOTION_TYPES.end());
        return all;
    }();
    return types;
}

bool is_rule_type(std::string_view type) { return listed(rule_types(), type); }
// text_run_set and picture_set count as content types here too, although validate_rule_type sends
// them to the table of other checks.
bool is_content_rule_type(std::string_view type) { return listed(CONTENT_TYPES, type); }
bool is_motion_rule_type(std::string_view type) { return listed(MOTION_TYPES, type); }

// The empty map is static so that the returned reference stays valid after the call. A selector
// that is present must already be known to be a map; evaluate_rule runs validate_rule_type first
// for this reason.
const base::Map& rule_selector(const base::Value& rule)
{
    static const base::Map empty;
    const base::Value* selector = rule.get("selector");
    return selector == nullptr ? empty : selector->as_map();
}

std::pair<std::string, std::string> rule_identity(const base::Value& rule)
{
    if (!rule.is_map()) {
        fail("rule must be a dictionary");
    }
    const base::Map& map = rule.as_map();
    // Keys are values that need not be text, so their kind is tested before they are compared with
    // the allowed names.
    for (const auto& entry : map) {
        if (!is_non_empty_text(entry.key)) {
            fail("rule keys must be non-empty strings");
        }
    }
    allowed_keys(map, "rule", RULE_KEYS);
    const base::Value* id = map.find("id");
    // An id that is absent, empty or false gives way to rule_id: {"id": "", "rule_id": "r1"}
    // yields r1. An id such as 5 is truthy, so it is kept and then refused as not being text,
    // without trying rule_id. When both hold usable texts, id wins and rule_id is not looked at.
    if (id == nullptr || !base::truthy(*id)) {
        id = map.find("rule_id");
    }
    if (id == nullptr || !is_non_empty_text(*id)) {
        fail("rule id must be a non-empty string");
    }
    const base::Value* type = map.find("type");
    if (type == nullptr || !is_non_empty_text(*type)) {
        fail("rule type must be a non-empty string");
    }
    return {id->as_text(), type->as_text()};
}

// Runs the full check without evaluating anything. native_and also calls it for each of its
// conditions, so a condition has to be a complete rule with its own id and type.
std::pair<std::string, std::string> validate_rule_schema(const base::Value& rule)
{
    auto identity = rule_identity(rule);
    if (!is_rule_type(identity.second)) {
        fail("unsupported rule type: " + identity.second);
    }
    validate_rule_type(rule, identity.second);
    return identity;
}

void validate_rule_type(const base::Value& rule, const std::string& type)
{
    const base::Map& map = rule.as_map();
    static const base::Map empty;
    const base::Value* selector_value = map.find("selector");
    // A selector that is present goes through object() before any type check reads it, while an
    // absent one becomes an empty map, so the checks below need no null test.
    const base::Map& selector = selector_value == nullptr ? empty : object(*selector_value, "selector");
    // These two content types have selector keys of their own, names and order_by, which are
    // checked through the table of other types instead of the shared content form.
    if (is_content_rule_type(type) && type != "picture_set" && type != "text_run_set") {
        check_content_type(map, selector, type);
    } else if (is_motion_rule_type(type)) {
        check_motion_type(map, selector, type);
    } else {
        const auto& checks = schema_other_checks();
        const auto found = checks.find(type);
        if (found == checks.end()) {
            fail("unsupported rule type: " + type);
        }
        found->second(map, selector, type);
    }
}

namespace {

// Only the slide level is required; layout and master may be left out. Within a level, fill and
// outline have structured checks, and the other four fields are optional texts.
void placeholder_inheritance(const base::Value& value)
{
    const base::Map& map = object(value, "placeholder_inheritance expected");
    allowed_keys(map, "placeholder_inheritance expected", {"slide", "layout", "master"});
    required_keys(map, "placeholder_inheritance expected", {"slide"});
    for (const auto& level : map) {
        // as_text can be used here because allowed_keys has already limited the keys to the three
        // level names.
        const std::string& name = level.key.as_text();
        const auto& fields_of_level = fields(level.value, "placeholder inheritance " + name,
                                             "placeholder inheritance " + name,
                                             {"name", "shape_type", "fill", "outline", "text", "wordart"});
        for (const auto& entry : fields_of_level) {
            const std::string& key = entry.key.as_text();
            if (key == "fill") {
                shapes::fill(entry.value);
            } else if (key == "outline") {
                shapes::outline(entry.value);
            } else {
                optional_text(entry.value, "placeholder " + name + " " + key);
            }
        }
    }
}

// Accepts a list of rows, each a list of texts. Rows may differ in length, and an empty table, row
// or cell text passes. A wrong cell is named by its zero-based position, so the third cell of the
// second row is reported as table_text expected[1][2].
void table_text(const base::Value& value)
{
    if (!value.is_list()) {
        fail("table_text expected must be a list");
    }
    for (std::size_t row = 0; row < value.items().size(); ++row) {
        const base::Value& cells = value.items()[row];
        if (!cells.is_list()) {
            fail("table_text expected rows must be lists");
        }
        for (std::size_t column = 0; column < cells.items().size(); ++column) {
            if (!cells.items()[column].is_text()) {
                fail("table_text expected[" + std::to_string(row) + "][" + std::to_string(column) +
                     "] must be a string");
            }
        }
    }
}

// With placeholder_types in the selector, expected is a list with one paragraph per type: two
// types need exactly two paragraphs, and a single type still needs a list of one. Without that
// key, expected is one paragraph.
void paragraph_expected(const base::Map& rule, const base::Map& selector)
{
    const base::Value& expected = expected_of(rule);
    const base::Value* types = selector.find("placeholder_types");
    if (types == nullptr) {
        shapes::paragraph(expected);
        return;
    }
    // items() is read from the selector without a kind test here, so selectors::content has to run
    // first, as check_content_type does.
    if (!expected.is_list() || expected.items().size() != types->items().size()) {
        fail("paragraph multi-placeholder expected must match selector count");
    }
    for (const auto& item : expected.items()) {
        shapes::paragraph(item);
    }
}

void check_content_type(const base::Map& rule, const base::Map& selector, const std::string& type)
{
    selectors::content(selector, type);
    if (type == "shape_geometry_set" && !selector.contains("placeholder_types") &&
        !selector.contains("placeholder_indices")) {
        fail("shape_geometry_set requires plural placeholders");
    }
    // Returns before expected_of below, which would otherwise refuse a picture rule that has only
    // expected_sha256.
    if (type == "picture_media") {
        digest_expected(rule);
        return;
    }
    const base::Value& expected = expected_of(rule);
    if (type == "text") {
        // Only the kind is tested, so an empty string is a valid expectation.
        if (!expected.is_text()) {
            fail("text expected must be a string");
        }
    } else if (type == "text_run" || type == "effective_text_run" || type == "effective_text_run_set") {
        shapes::run_style(expected);
    } else if (type == "paragraph" || type == "paragraph_set") {
        paragraph_expected(rule, selector);
    } else if (type == "shape_geometry" || type == "picture_geometry" || type == "shape_geometry_set") {
        shapes::geometry(expected, type + " expected");
    } else if (type == "shape_fill") {
        shapes::fill(expected);
    } else if (type == "shape_outline") {
        shapes::outline(expected);
    } else if (type == "shape_effects") {
        shapes::effects(expected, "shape_effects expected");
    } else if (type == "shape_z_order" || type == "table_column_width") {
        integer(expected, type + " expected", 0);
    } else if (type == "placeholder_inheritance") {
        placeholder_inheritance(expected);
    } else if (type == "picture_crop") {
        for (const auto& entry : fields(expected, "picture_crop expected", {"left", "top", "right", "bottom"})) {
            number(entry.value, "picture_crop expected." + entry.key.as_text());
        }
    } else if (type == "picture_opacity") {
        number(expected, "picture_opacity expected");
    } else if (type == "table_dimensions") {
        shapes::table_dimensions(expected);
    } else if (type == "table_text") {
        table_text(expected);
    } else if (type == "table_style") {
        shapes::table_style(expected);
    } else if (type == "table_merges") {
        shapes::table_merges(expected);
    } else if (type == "chart_series" || type == "chart_data") {
        shapes::series_list(expected, type);
    } else if (type == "smartart") {
        shapes::smartart(expected);
    } else if (type == "hyperlink") {
        shapes::hyperlink(expected);
    } else {
        // Reached by wordart, shape_type, shape_group, chart_type, chart_title and chart_legend.
        optional_text_expected(rule, type);
    }
}

// An animation_set takes either a list with one animation per entry of orders, or a single
// animation in place of the list. With three orders, a list of two fails. Reading orders with at()
// depends on selectors::animation having run before.
void animation_expected(const base::Map& rule, const base::Map& selector, const std::string& type)
{
    const base::Value& expected = expected_of(rule);
    if (type == "animation_set" && expected.is_list()) {
        if (expected.items().size() != selector.at("orders").items().size()) {
            fail("animation_set expected list must match orders");
        }
        for (const auto& item : expected.items()) {
            shapes::animation(item);
        }
        return;
    }
    shapes::animation(expected);
}

void comments_expected(const base::Map& rule, const base::Map& selector)
{
    const base::Value& expected = expected_of(rule);
    // A selector with index or text picks out one comment, so expected is one comment; without
    // either it is a list, which may be empty.
    if (selector.contains("index") || selector.contains("text")) {
        shapes::comment(expected, "comments expected");
        return;
    }
    if (!expected.is_list()) {
        fail("comments expected must be a list without a comment selector");
    }
    for (const auto& item : expected.items()) {
        shapes::comment(item, "comments expected");
    }
}

void check_motion_type(const base::Map& rule, const base::Map& selector, const std::string& type)
{
    if (type == "animation" || type == "animation_set") {
        selectors::animation(selector, type);
        animation_expected(rule, selector, type);
    } else if (type == "notes") {
        selectors::slide(selector);
        if (!expected_of(rule).is_text()) {
            fail("notes expected must be a string");
        }
    } else if (type == "comments") {
        selectors::comments(selector);
        // The suffix has 9 characters, so show_settings (13) is cut at position 4. The length test
        // comes first because for a short name such as date the unsigned subtraction would wrap
        // and substr would throw out_of_range.
        comments_expected(rule, selector);
    } else if (type.size() > 9 && type.substr(type.size() - 9) == "_settings") {
        selectors::none(selector);
        shapes::settings(expected_of(rule), type);
    } else {
        selectors::slide_or_slides(selector, type);
        const base::Value& expected = expected_of(rule);
        if (type == "transition") {
            shapes::transition(expected);
        } else if (type == "audio" || type == "video") {
            shapes::playback(expected, type);
        } else {
            // Left for date, footer, header and slide_number, which are expected as true or false.
            boolean(expected, type + " expected");
        }
    }
}

} // namespace

} // namespace zedo::wps_presentation_scoring
