// The per-type checks of the structure, design and generic rule types, and of the shape-content types whose
// selectors have forms of their own.

#include <functional>
#include <map>

#include "wps_presentation_scoring/rules/checks.h"
#include "wps_presentation_scoring/rules/schema.h"
#include "wps_presentation_scoring/rules/selectors.h"
#include "wps_presentation_scoring/rules/shapes.h"

namespace zedo::wps_presentation_scoring {

using namespace checks;

namespace {

using Check = std::function<void(const base::Map& rule, const base::Map& selector, const std::string& type)>;

// Each of the four font slots has two accepted spellings, with and without the _font ending. The
// list serves both as the values of the font selector and as the keys of a grouped expected value,
// so a change here affects both forms of theme_font.
const Fields FONT_NAMES{"major_latin", "major_latin_font", "major_east_asian", "major_east_asian_font",
                        "minor_latin", "minor_latin_font", "minor_east_asian", "minor_east_asian_font"};

// Lives in an unnamed namespace, so it does not clash with the function of the same name used for
// the content and motion types. Only an absent key fails here; the kind of the value is left to
// the caller.
const base::Value& expected_of(const base::Map& rule, std::string_view key = "expected")
{
    const base::Value* value = rule.find(key);
    if (value == nullptr) {
        fail("rule requires " + std::string(key));
    }
    return *value;
}

// The kind is tested first, so a number or list as font selector gives false and the caller's own
// message.
bool is_font_name(const base::Value& value)
{
    return value.is_text() && std::find(FONT_NAMES.begin(), FONT_NAMES.end(), value.as_text()) != FONT_NAMES.end();
}

// The unused parameters give it the signature of a table check, which is also how with_digest
// calls it. It asks for expected_sha256 and does not look at expected.
void digest_expected(const base::Map& rule, const base::Map&, const std::string&)
{
    if (!is_digest(expected_of(rule, "expected_sha256"))) {
        fail("expected_sha256 must be 64 hexadecimal characters");
    }
}

void slide_order(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"field"});
    // The field is optional, but when it is given it must be one of the two names exactly.
    if (const auto* field = find(selector, "field")) {
        if (!field->is_text() || (field->as_text() != "part_name" && field->as_text() != "name")) {
            fail("slide order field must be part_name or name");
        }
    }
    const base::Value& expected = expected_of(rule);
    non_empty_list(expected, "slide_order expected value must be a non-empty list");
    for (const auto& item : expected.items()) {
        non_empty_text(item, "slide_order item");
    }
}

// The selector decides the form of expected. With {"font": "minor_latin"} expected is one
// non-empty text; without font it is a map from names in FONT_NAMES to non-empty texts, so several
// fonts can be checked by one rule.
void theme_font(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::theme(selector, {"font"});
    const base::Value* font = find(selector, "font");
    if (font != nullptr && !is_font_name(*font)) {
        fail("unsupported theme font selector");
    }
    const base::Value& expected = expected_of(rule);
    if (font != nullptr) {
        non_empty_text(expected, "theme_font expected");
        return;
    }
    for (const auto& entry : fields(expected, "grouped theme_font expected", "theme_font expected", FONT_NAMES)) {
        non_empty_text(entry.value, "theme_font expected." + entry.key.as_text());
    }
}

// color is passed as an extra key that the theme form may carry and is then made mandatory, so
// at() below finds it. The colour name is only required to be non-empty text; it is not compared
// with a list of known names here.
void theme_color(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::theme(selector, {"color"});
    required_keys(selector, "selector", {"color"});
    non_empty_text(selector.at("color"), "theme color selector");
    non_empty_text(expected_of(rule), "theme_color expected");
}

// Takes the layout form with placeholder_type as an extra key, which the next line makes
// mandatory. The last argument replaces the message for a selector without a single layout scope.
void layout_placeholder_count(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::layout(selector, {"placeholder_type"}, "placeholder count requires one layout scope");
    required_keys(selector, "selector", {"placeholder_type"});
    non_empty_text(selector.at("placeholder_type"), "placeholder type");
    integer(expected_of(rule), "placeholder count", 0);
}

// Shared by the two types that address several layouts at once. The parameter empty is the end of
// the error message and not a flag: "non-empty" gives "layout_text_style_set layouts must be
// non-empty", while the header and footer type passes "a non-empty list".
void layouts_list(const base::Map& selector, const std::string& type, const std::string& empty)
{
    allowed_keys(selector, "selector", {"layouts"});
    required_keys(selector, "selector", {"layouts"});
    selectors::index_list(selector.at("layouts"), type + " layouts must be " + empty, "layout",
                          type + " layouts must be unique");
}

// Takes no selector, and expected has exactly one key, a list of distinct digests. Duplicates are
// looked for before the digests are checked, so a malformed signature given twice is reported as
// not unique.
void design_template_applied(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::none(selector);
    const base::Map& map = object(expected_of(rule), "design_template_applied expected");
    allowed_keys(map, "design_template_applied expected", {"baseline_signatures"});
    required_keys(map, "design_template_applied expected", {"baseline_signatures"});
    const base::Value& signatures = map.at("baseline_signatures");
    non_empty_list(signatures, "baseline_signatures must be a non-empty list");
    if (has_duplicates(signatures.items())) {
        fail("baseline_signatures must be unique");
    }
    for (const auto& signature : signatures.items()) {
        if (!is_digest(signature)) {
            fail("baseline signature is invalid");
        }
    }
}

// The path is a list of steps: integers are list indexes and texts are field names. For example
// ["slides", 0, "shapes", "$count"] passes, while ["slides", -1] and ["$count", "slides"] fail.
// Whether the path leads anywhere in a model is not tested here.
void semantic_assertion(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"path"});
    required_keys(selector, "selector", {"path"});
    const base::Value& path = selector.at("path");
    non_empty_list(path, "semantic_assertion path must be a non-empty list");
    const auto& tokens = path.items();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const base::Value& token = tokens[i];
        if (token.is_int()) {
            if (token.as_int() < 0) {
                fail("semantic_assertion list indexes must be non-negative");
            }
            // An index needs none of the text rules below.
            continue;
        }
        if (!is_non_empty_text(token)) {
            fail("semantic_assertion path tokens must be strings or integers");
        }
        const std::string& text = token.as_text();
        // The emptiness test above makes it valid to read the first character. Names with a
        // leading underscore are refused, as is the exact name sha256.
        if (text[0] == '_' || text == "sha256") {
            fail("semantic_assertion path contains a forbidden field");
        }
        // i + 1 equals the size only for the last token, so a path made of $count alone passes (0
        // + 1 = 1).
        if (text == "$count" && i + 1 != tokens.size()) {
            fail("$count must be the final path token");
        }
    }
    json_value(expected_of(rule), "semantic_assertion expected");
}

// Takes no selector of its own; expected is the list of conditions, and each condition is a whole
// rule with its own id, type, selector and expected value. The first faulty condition ends the
// check.
void native_and(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::none(selector);
    const base::Value& conditions = expected_of(rule);
    non_empty_list(conditions, "native_and requires non-empty conditions");
    for (const auto& condition : conditions.items()) {
        // This test has to come before validate_rule_schema, which accepts native_and as a known
        // type and would come back into this function. Conditions therefore go one level deep
        // only.
        const base::Value* type = condition.get("type");
        if (type != nullptr && type->is_text() && type->as_text() == "native_and") {
            fail("native_and conditions must be non-recursive rules");
        }
        // The returned id and type are not needed; the call is made for the error it throws.
        validate_rule_schema(condition);
    }
}

// Names several shapes on one slide, but expected is a single run style and not a list with one
// style per name.
void text_run_set(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"slide", "names"});
    required_keys(selector, "selector", {"slide", "names"});
    index(selector.at("slide"), "slide");
    const base::Value& names = selector.at("names");
    non_empty_list(names, "text_run_set names must be a non-empty list");
    for (const auto& name : names.items()) {
        non_empty_text(name, "text_run_set name");
    }
    // By now the entries are known to be non-empty texts, so an empty or non-text name is reported
    // as such even when it occurs twice.
    if (has_duplicates(names.items())) {
        fail("text_run_set names must be unique");
    }
    shapes::run_style(expected_of(rule));
}

// order_by is mandatory and has no default, so the rule itself states by which measure the
// pictures are put in order. The expected list cannot be empty.
void picture_set(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"slide", "order_by"});
    required_keys(selector, "selector", {"slide", "order_by"});
    index(selector.at("slide"), "slide");
    const base::Value& order = selector.at("order_by");
    if (!order.is_text() || (order.as_text() != "x" && order.as_text() != "y" && order.as_text() != "z_order")) {
        fail("picture_set order_by must be x, y, or z_order");
    }
    const base::Value& expected = expected_of(rule);
    non_empty_list(expected, "picture_set expected must be a non-empty list");
    for (std::size_t i = 0; i < expected.items().size(); ++i) {
        // The label carries the zero-based position into the messages, so a bad digest in the
        // third entry is reported as "picture_set expected[2].sha256 is invalid".
        const std::string label = "picture_set expected[" + std::to_string(i) + "]";
        const auto& map = fields(expected.items()[i], label, {"sha256", "x", "y", "cx", "cy", "z_order"});
        // Only the digest is needed to describe a picture; position, size and z_order may be left
        // out, and those given must be numbers.
        required_keys(map, label, {"sha256"});
        for (const auto& entry : map) {
            if (entry.key.as_text() != "sha256") {
                number(entry.value, label + "." + entry.key.as_text());
            } else if (!is_digest(entry.value)) {
                fail(label + ".sha256 is invalid");
            }
        }
    }
}

// required_media_sha256 is optional. When it is present it must list at least one digest; leaving
// it out is the way to ask for no particular picture. The effects are checked as one value, not
// per digest.
void picture_effects_set(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::slide(selector, {"required_media_sha256"});
    if (const auto* required = find(selector, "required_media_sha256")) {
        non_empty_list(*required, "required picture identities must be non-empty");
        for (const auto& digest : required->items()) {
            if (!is_digest(digest)) {
                fail("required picture identity must be SHA256 image content");
            }
        }
    }
    shapes::effects(expected_of(rule), "picture effects");
}

// Both selector keys and both expected keys are mandatory, so a rule states its tolerance and line
// spacing outright and nothing is filled in by default.
void placeholder_reset(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"slide", "placeholder_types"});
    required_keys(selector, "selector", {"slide", "placeholder_types"});
    index(selector.at("slide"), "slide");
    const base::Value& types = selector.at("placeholder_types");
    non_empty_list(types, "reset placeholder types must be unique and non-empty");
    if (has_duplicates(types.items())) {
        // Uses the same message as the empty list above, so the text alone does not tell which of
        // the two faults occurred.
        fail("reset placeholder types must be unique and non-empty");
    }
    for (const auto& type : types.items()) {
        non_empty_text(type, "reset placeholder type");
    }
    const base::Map& map = object(expected_of(rule), "placeholder reset expected");
    allowed_keys(map, "placeholder reset expected", {"geometry_tolerance", "line_spacing"});
    required_keys(map, "placeholder reset expected", {"geometry_tolerance", "line_spacing"});
    integer(map.at("geometry_tolerance"), "reset geometry tolerance", 0);
    number(map.at("line_spacing"), "reset line spacing");
}

// Selects one slide and expects a list of links, each with exactly the keys anchor_text and slide.
void hyperlink_set(const base::Map& rule, const base::Map& selector, const std::string&)
{
    selectors::slide(selector);
    const base::Value& expected = expected_of(rule);
    non_empty_list(expected, "hyperlink_set expected must be a non-empty list");
    for (const auto& item : expected.items()) {
        // Tested before object() so that a wrong item is reported with the wording for the list as
        // a whole.
        if (!item.is_map()) {
            fail("hyperlink_set items must be mappings");
        }
        const base::Map& map = object(item, "hyperlink_set item");
        allowed_keys(map, "hyperlink_set item", {"anchor_text", "slide"});
        required_keys(map, "hyperlink_set item", {"anchor_text", "slide"});
        non_empty_text(map.at("anchor_text"), "hyperlink_set anchor_text");
        index(map.at("slide"), "hyperlink_set slide");
    }
}

// The show is selected by name, and expected may hold exists, slide_indices or both. The two are
// checked independently of each other, so {"exists": false} is complete on its own.
void custom_show(const base::Map& rule, const base::Map& selector, const std::string&)
{
    allowed_keys(selector, "selector", {"name"});
    required_keys(selector, "selector", {"name"});
    non_empty_text(selector.at("name"), "custom show name");
    const base::Value& expected = expected_of(rule);
    // Both keys are optional, so without this test an empty map would pass and the rule would
    // expect nothing.
    if (expected.is_map() && expected.as_map().empty()) {
        fail("custom show expected cannot be empty");
    }
    const base::Map& map = object(expected, "custom show expected");
    allowed_keys(map, "custom show expected", {"exists", "slide_indices"});
    if (const auto* exists = map.find("exists")) {
        boolean(*exists, "custom show exists");
    }
    if (const auto* indices = map.find("slide_indices")) {
        non_empty_list(*indices, "custom show slide indices must be non-empty");
        // Each index is checked on its own and repeats are not refused, so a show may list the
        // same slide more than once.
        for (const auto& slide : indices->items()) {
            index(slide, "custom show slide index");
        }
    }
}

// A check whose selector takes one of the shared forms and whose expected value is checked by `expected`.
Check form(void (*selector_form)(const base::Map&), std::function<void(const base::Value&, const std::string&)> expected)
{
    // Both callables are captured by value because the returned check is stored in a static table
    // and outlives this call. The selector is checked first, so a rule that is wrong in both parts
    // reports the selector.
    return [selector_form, expected](const base::Map& rule, const base::Map& selector, const std::string& type) {
        selector_form(selector);
        expected(expected_of(rule), type);
    };
}

// These wrappers exist because form() and with_digest() take a pointer to a function with one
// parameter, and the wrapped selector functions also take further arguments. Default arguments are
// not available through a function pointer.
void slide_selector(const base::Map& selector) { selectors::slide(selector); }
void layout_selector(const base::Map& selector) { selectors::layout(selector); }
void theme_selector(const base::Map& selector) { selectors::theme(selector); }
// The pointer form has no room for the type, so the name is fixed here. Another type that uses
// this wrapper would be checked under the name design_template.
void slides_selector(const base::Map& selector) { selectors::slide_or_slides(selector, "design_template"); }

// The three functions from here on adapt value checks to the signature form() expects; the type
// name only serves to build the label, and fill_expected has no use for it.
void boolean_expected(const base::Value& value, const std::string& type) { boolean(value, type + " expected"); }
void text_expected(const base::Value& value, const std::string& type) { non_empty_text(value, type + " expected"); }
void fill_expected(const base::Value& value, const std::string&) { shapes::fill(value); }

// The counterpart of form() for background media. form() reads the expected key without exception,
// while these rules carry expected_sha256 instead.
Check with_digest(void (*selector_form)(const base::Map&))
{
    return [selector_form](const base::Map& rule, const base::Map& selector, const std::string& type) {
        selector_form(selector);
        digest_expected(rule, selector, type);
    };
}

} // namespace

// Used by rule_schema.cpp for every type outside the shared content and motion forms.
const std::map<std::string, Check, std::less<>>& schema_other_checks()
{
    // Built on the first call and then shared. It must cover the types in OTHER_TYPES plus
    // text_run_set and picture_set; a gap does not show when the table is built, only when a rule
    // of that type is checked. std::less<> allows a lookup with other string types without making
    // a std::string.
    static const std::map<std::string, Check, std::less<>> checks{
        {"slide_count", form(selectors::none, [](const auto& v, const auto&) { integer(v, "slide_count expected", 0); })},
        {"slide_order", slide_order},
        {"slide_hidden", form(slide_selector, boolean_expected)},
        {"master_name", form(selectors::master, text_expected)},
        {"master_preserve", form(selectors::master, boolean_expected)},
        {"master_text_style", form(selectors::master, [](const auto& v, const auto& t) { shapes::text_styles(v, t, true); })},
        {"text_style_bundle", form(selectors::master, [](const auto& v, const auto& t) { shapes::text_styles(v, t, true); })},
        {"layout_name", form(layout_selector, text_expected)},
        {"layout_type", form(layout_selector, text_expected)},
        {"layout_preserve", form(layout_selector, boolean_expected)},
        {"layout_placeholders", form(layout_selector, [](const auto& v, const auto&) { shapes::placeholder_list(v, "layout_placeholders expected"); })},
        {"layout_placeholder_count", layout_placeholder_count},
        {"layout_text_style", form(layout_selector, [](const auto& v, const auto& t) { shapes::text_styles(v, t, false); })},
        {"layout_text_style_set",
         [](const base::Map& rule, const base::Map& selector, const std::string& type) {
             // The list of layouts is checked here, and the one expected value is then checked
             // once for the whole set, not per layout.
             layouts_list(selector, type, "non-empty");
             shapes::text_styles(expected_of(rule), type, false);
         }},
        {"layout_header_footer",
         [](const base::Map& rule, const base::Map& selector, const std::string& type) {
             // Follows the same order as the entry above, with a different ending for the message
             // about an empty list.
             layouts_list(selector, type, "a non-empty list");
             shapes::header_footer(expected_of(rule), "layout_header_footer expected");
         }},
        {"theme_name", form(theme_selector, text_expected)},
        {"theme_font", theme_font},
        {"theme_color", theme_color},
        {"theme_colors", form(theme_selector, [](const auto& v, const auto&) { shapes::text_map(v, "theme_colors expected"); })},
        {"slide_background_fill", form(slide_selector, fill_expected)},
        {"slide_background_media", with_digest(slide_selector)},
        {"layout_background_fill", form(layout_selector, fill_expected)},
        {"layout_background_media", with_digest(layout_selector)},
        {"master_background_fill", form(selectors::master, fill_expected)},
        {"master_background_media", with_digest(selectors::master)},
        {"page_size", form(selectors::none, [](const auto& v, const auto&) { shapes::page_size(v); })},
        {"design_template", form(slides_selector, [](const auto& v, const auto&) { shapes::design_template(v); })},
        {"design_template_applied", design_template_applied},
        {"semantic_assertion", semantic_assertion},
        {"native_and", native_and},
        {"text_run_set", text_run_set},
        {"picture_set", picture_set},
        {"picture_effects_set", picture_effects_set},
        {"placeholder_reset", placeholder_reset},
        {"hyperlink_set", hyperlink_set},
        {"custom_show", custom_show},
    };
    return checks;
}

} // namespace zedo::wps_presentation_scoring
