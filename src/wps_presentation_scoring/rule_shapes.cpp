/*
 * Checks that the expected value of a rule has permitted fields and value kinds for one subject,
 * such as a fill, a table, an animation or a group of settings. The functions return nothing and
 * report a mismatch through fail or the other helpers in checks. A typical one walks the entries
 * that fields yields for a list of permitted names, picks a check by key and builds a dotted label
 * for the message. Compound values nest: table_style reaches paragraph, which reaches run_style,
 * which reaches fill, outline and effects. The closing else of a chain takes the remaining
 * permitted names, so a name added to a list without its own branch lands there.
 */
#include "wps_presentation_scoring/rule_shapes.h"

#include "wps_presentation_scoring/rule_checks.h"

namespace zedo::wps_presentation_scoring::shapes {

using namespace checks;

namespace {

// Eight of these names have their own branch in run_style; the other seven, among them underline
// and alignment, fall through to the text check.
const Fields RUN_FIELDS{"text",   "font",    "east_asian_font", "size",    "color",   "bold",
                        "italic", "underline", "language",      "is_break", "fill",   "outline",
                        "effects", "color_transforms", "alignment"};
// The runs name is absent because paragraph appends it to a copy of this list when its caller asks
// for it.
const Fields PARAGRAPH_FIELDS{"text",       "alignment", "line_spacing", "level",      "margin_left",
                              "indent",     "bullet",    "space_before", "space_after"};
const Fields EFFECT_NAMES{"soft_edge", "glow", "outer_shadow", "inner_shadow", "reflection", "blur"};
const Fields EFFECT_FIELDS{"kind",      "color",       "transparency", "color_transforms", "radius",
                           "blur_radius", "distance",  "direction",    "scale_x",          "scale_y",
                           "alignment", "rotate_with_shape"};
// The order matters: playback accepts the list without its last two entries as end events. A name
// appended after afterPrevious would shift that cut and let withPrevious through as an end event.
const Fields MOTION_TRIGGERS{"onBegin",     "begin",      "end",    "onEnd",  "onClick",       "onDblClick",
                             "onMouseOver", "onMouseOut", "onNext", "onPrev", "onStopAudio",   "withPrevious",
                             "afterPrevious"};

// Exact, case-sensitive membership test. A value that is not text, null included, yields false
// instead of an error, so callers can pass an unchecked value and treat false as the mismatch.
bool one_of(const base::Value& value, const Fields& words)
{
    if (!value.is_text()) {
        return false;
    }
    for (const auto word : words) {
        if (value.as_text() == word) {
            return true;
        }
    }
    return false;
}

// Null fails here too, since one_of gives false for it; a rule that does not care about the
// trigger has to omit the key.
void trigger(const base::Value& value, const std::string& label)
{
    if (!one_of(value, MOTION_TRIGGERS)) {
        fail(label + " is not a supported timing trigger");
    }
}

// Callers read items() straight after this call, so they rely on fail not returning. The message
// is passed in whole, because the callers word it differently.
void non_empty_list(const base::Value& value, const std::string& message)
{
    if (!value.is_list() || value.items().empty()) {
        fail(message);
    }
}

// Cells are the place where paragraphs may carry runs, hence the true passed to paragraph. The
// emptiness test comes first, so an empty mapping gets the message for cells rather than being
// passed on.
void cell_paragraphs(const base::Value& value)
{
    non_empty_list(value, "table_style expected.cells.paragraphs must be a non-empty list");
    for (const auto& item : value.items()) {
        if (!item.is_map() || item.as_map().empty()) {
            fail("table_style expected.cells.paragraph must be a non-empty mapping");
        }
        paragraph(item, "paragraph expected", true);
    }
}

} // namespace

// Checks one run of text formatting, or one level of a text style when called from text_styles.
// Branches without a special rule share the text check at the end, so underline is a text value
// here while bold and italic are booleans.
void run_style(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, RUN_FIELDS)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "bold" || key == "italic" || key == "is_break") {
            boolean(entry.value, name);
        } else if (key == "size") {
            number_or_null(entry.value, name);
        } else if (key == "fill") {
            // The label is not handed on: fill words its messages with a fixed "background fill"
            // prefix, so a bad run fill is reported under that name.
            fill(entry.value);
        } else if (key == "outline") {
            outline(entry.value);
        } else if (key == "effects") {
            // Here the label is passed along, so a bad glow radius under the label "run" is
            // reported as "run.effects.glow.radius".
            effects(entry.value, label + ".effects");
        } else if (key == "color_transforms") {
            number_map(entry.value, name);
        } else {
            optional_text(entry.value, name);
        }
    }
}

// With with_runs false, a runs key is not among the permitted names; with it true, the runs are
// checked one by one through run_style. The flag changes nothing else.
void paragraph(const base::Value& value, const std::string& label, bool with_runs)
{
    // A copy is needed, since PARAGRAPH_FIELDS is shared and constant while runs is appended for
    // this call alone.
    Fields allowed = PARAGRAPH_FIELDS;
    if (with_runs) {
        allowed.push_back("runs");
    }
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "runs") {
            // The message names table_style because runs are permitted when the call comes from
            // cell_paragraphs, whatever label was given.
            non_empty_list(entry.value, "table_style expected.cells.runs must be a non-empty list");
            for (const auto& run : entry.value.items()) {
                run_style(run);
            }
        } else if (key == "level") {
            integer(entry.value, name, 0);
        } else if (key == "bullet") {
            // Null is accepted and ends the check for this key. Otherwise the bullet must be a
            // mapping, limited to type and value, and a wrong kind is refused before fields looks
            // inside.
            if (!entry.value.is_null()) {
                if (!entry.value.is_map()) {
                    fail(name + " must be a mapping or null");
                }
                for (const auto& part : fields(entry.value, name, {"type", "value"})) {
                    optional_text(part.value, name + "." + part.key.as_text());
                }
            }
        } else if (key == "text" || key == "alignment") {
            optional_text(entry.value, name);
        } else {
            // Reached by line_spacing, margin_left, indent, space_before and space_after, the
            // measures left once the named branches have taken their keys.
            number_or_null(entry.value, name);
        }
    }
}

void geometry(const base::Value& value, const std::string& label)
{
    const Fields allowed{"x", "y", "cx", "cy", "rotation", "flip_horizontal", "flip_vertical", "lock_aspect_ratio"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        // rfind with start position 0 can match at the very beginning alone, which makes it a
        // prefix test: flip_horizontal and flip_vertical match, rotation does not and goes on to
        // the number check.
        if (key.rfind("flip_", 0) == 0 || key == "lock_aspect_ratio") {
            boolean(entry.value, label + "." + key);
        } else {
            number(entry.value, label + "." + key);
        }
    }
}

// Serves slide backgrounds, run fills and table cell fills alike, so its messages carry a fixed
// prefix and not the path of the caller. The closing branch belongs to media, the one permitted
// name without a comparison of its own.
void fill(const base::Value& value)
{
    const Fields allowed{"kind", "color", "transparency", "gradient_stops", "media", "color_transforms"};
    for (const auto& entry : fields(value, "background fill expected value", "background fill", allowed)) {
        const std::string& key = entry.key.as_text();
        if (key == "kind") {
            non_empty_text(entry.value, "background fill kind");
        } else if (key == "color") {
            optional_text(entry.value, "background fill color");
        } else if (key == "transparency") {
            number_or_null(entry.value, "background fill transparency");
        } else if (key == "color_transforms") {
            // An empty mapping is refused explicitly, because the loop below would have nothing to
            // check and would let it pass.
            if (!entry.value.is_map() || entry.value.as_map().empty()) {
                fail("background fill color transforms must be a non-empty mapping");
            }
            for (const auto& item : object(entry.value, "background fill color transform key")) {
                number(item.value, "background fill color transform");
            }
        } else if (key == "gradient_stops") {
            for (const auto& stop : list(entry.value, "gradient stops")) {
                if (!stop.is_map()) {
                    fail("gradient stop must be a mapping");
                }
                // A stop needs a position, while color and transparency may be left out. That is
                // why position is read with at once required_keys has run, and the other two are
                // looked up with find.
                const base::Map& map = object(stop, "gradient stop");
                allowed_keys(map, "gradient stop", {"position", "color", "transparency"});
                required_keys(map, "gradient stop", {"position"});
                number(map.at("position"), "gradient stop position");
                if (const auto* color = map.find("color")) {
                    optional_text(*color, "gradient stop color");
                }
                if (const auto* transparency = map.find("transparency")) {
                    number_or_null(*transparency, "gradient stop transparency");
                }
            }
        } else if (!entry.value.is_null()) {
            // Null media has already been skipped by the condition above. A mapping may name some
            // of these fields and omit others, since no required_keys call follows.
            const Fields media{"part_name", "content_type", "kind", "size", "sha256"};
            for (const auto& item : fields(entry.value, "background fill media", media)) {
                const std::string& field = item.key.as_text();
                if (field == "size") {
                    integer(item.value, "background fill media size", 0);
                } else if (field == "sha256") {
                    if (!is_digest(item.value)) {
                        fail("background fill media sha256 is invalid");
                    }
                } else {
                    non_empty_text(item.value, "background fill media " + field);
                }
            }
        }
    }
}

// Used for the outline of a run as well as for outlines checked under a label of the caller's
// choice. Width and transparency share the numeric check, color and dash the text check.
void outline(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"color", "width", "dash", "transparency", "color_transforms"})) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "width" || key == "transparency") {
            number_or_null(entry.value, name);
        } else if (key == "color_transforms") {
            // Emptiness is tested before number_map runs, a step that run_style and effects leave
            // out for their own color_transforms.
            if (!entry.value.is_map() || entry.value.as_map().empty()) {
                fail(name + " must be a non-empty mapping");
            }
            number_map(entry.value, name);
        } else {
            optional_text(entry.value, name);
        }
    }
}

// Two nested levels: the outer keys must be effect names, the inner keys effect fields. The inner
// list is the same for the six effects, so a distance under glow passes as well as one under
// outer_shadow.
void effects(const base::Value& value, const std::string& label)
{
    for (const auto& effect : fields(value, label, EFFECT_NAMES)) {
        const std::string prefix = label + "." + effect.key.as_text();
        for (const auto& entry : fields(effect.value, prefix, EFFECT_FIELDS)) {
            const std::string& key = entry.key.as_text();
            const std::string name = prefix + "." + key;
            if (key == "rotate_with_shape") {
                boolean(entry.value, name);
            } else if (key == "color_transforms") {
                number_map(entry.value, name);
            } else if (key == "kind" || key == "color" || key == "alignment") {
                optional_text(entry.value, name);
            } else {
                // Takes the measures, from transparency and radius to scale_x and scale_y. They go
                // through number, whereas outline sends its transparency through number_or_null.
                number(entry.value, name);
            }
        }
    }
}

// Checks placeholders by position, so the third faulty item under the label "x" is reported as
// "x[2]".
void placeholder_list(const base::Value& value, const std::string& label)
{
    const auto& items = list(value, label);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string name = label + "[" + std::to_string(i) + "]";
        const Fields keys{"name", "placeholder_type", "placeholder_index"};
        const base::Map& map = object(items[i], name);
        allowed_keys(map, name, keys);
        // The same three names are both the permitted and the required set, which fixes the keys
        // exactly. This has to run before the at calls below; placeholder_index must be present
        // even though its value goes through integer_or_null.
        required_keys(map, name, keys);
        non_empty_text(map.at("name"), name + ".name");
        non_empty_text(map.at("placeholder_type"), name + ".placeholder_type");
        integer_or_null(map.at("placeholder_index"), name + ".placeholder_index", 0);
    }
}

void header_footer(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"date", "footer", "header", "slide_number"})) {
        boolean(entry.value, label + "." + entry.key.as_text());
    }
}

// Keys are free here, for instance the color names of a theme; the values must be text that is not
// empty.
void text_map(const base::Value& value, const std::string& label)
{
    if (!value.is_map() || value.as_map().empty()) {
        fail(label + " must be a non-empty mapping");
    }
    for (const auto& entry : object(value, label + " key")) {
        non_empty_text(entry.value, label + "." + entry.key.as_text());
    }
}

// Walks two levels, placeholder type or category first and then outline level, and checks each
// leaf as a run style. With categories true the first level is limited to title, body and other;
// with false this function puts no limit on those names.
void text_styles(const base::Value& value, const std::string& type, bool categories)
{
    if (!value.is_map() || value.as_map().empty()) {
        fail(type + " expected must be a non-empty mapping");
    }
    for (const auto& category : object(value, type + " placeholder type")) {
        const std::string& name = category.key.as_text();
        if (categories && name != "title" && name != "body" && name != "other") {
            fail(type + " category is invalid");
        }
        if (!category.value.is_map() || category.value.as_map().empty()) {
            fail(type + " levels must be a non-empty mapping");
        }
        for (const auto& level : object(category.value, type + " level")) {
            const std::string& code = level.key.as_text();
            // Levels are text keys of one digit. "1" and "9" pass, "0" fails on the range test and
            // "10" on its length. The length test comes first so that code[0] is read from a key
            // of exactly one character.
            if (code.size() != 1 || code[0] < '1' || code[0] > '9') {
                fail(type + " level must be 1-9");
            }
            // Called without a label, so a message from run_style does not name the category or
            // level in which it arose.
            run_style(level.value);
        }
    }
}

// Checks up to three components, each against its own list of fields, with one shared chain of
// branches. Sharing works because the list is applied before the chain: a preserve key under theme
// is not on the theme list.
void design_template(const base::Value& value)
{
    const auto& map = fields(value, "design_template expected value", "design_template", {"master", "layout", "theme"});
    for (const auto& component : map) {
        const std::string& name = component.key.as_text();
        const std::string label = "design_template." + name;
        // The last arm stands for theme, since master, layout and theme are the names permitted
        // above. A fourth component would need its own arm or it would be held to the theme
        // fields.
        const Fields allowed = name == "master"   ? Fields{"part_name", "name", "preserve", "placeholders", "header_footer"}
                               : name == "layout" ? Fields{"part_name", "name", "layout_type", "preserve",
                                                           "placeholders", "header_footer"}
                                                  : Fields{"part_name", "name", "major_latin_font",
                                                           "major_east_asian_font", "minor_latin_font",
                                                           "minor_east_asian_font", "colors"};
        for (const auto& entry : fields(component.value, label, allowed)) {
            const std::string& key = entry.key.as_text();
            if (key == "preserve") {
                boolean(entry.value, label + ".preserve");
            } else if (key == "placeholders") {
                placeholder_list(entry.value, label + ".placeholders");
            } else if (key == "header_footer") {
                header_footer(entry.value, label + ".header_footer");
            } else if (key == "colors") {
                text_map(entry.value, label + ".colors");
            } else {
                non_empty_text(entry.value, label + "." + key);
            }
        }
    }
}

void page_size(const base::Value& value)
{
    const Fields allowed{"slide_width", "slide_height", "slide_size_type", "notes_width", "notes_height"};
    for (const auto& entry : fields(value, "page_size expected value", "page_size expected", allowed)) {
        const std::string name = "page_size." + entry.key.as_text();
        if (entry.key.as_text() == "slide_size_type") {
            non_empty_text(entry.value, name);
        } else {
            // The four sizes pass 1 as their limit where table_dimensions passes 0, since a page
            // needs some extent while a count or width in a table may be zero.
            integer(entry.value, name, 1);
        }
    }
}

void table_dimensions(const base::Value& value)
{
    for (const auto& entry : fields(value, "table_dimensions expected", {"rows", "columns", "column_widths", "row_heights"})) {
        const std::string& key = entry.key.as_text();
        if (key == "rows" || key == "columns") {
            integer(entry.value, "table_dimensions expected." + key, 0);
        } else {
            // Covers column_widths and row_heights. Their lengths are not compared with columns
            // and rows, so a rule may give either without the other.
            for (const auto& item : list(entry.value, "table dimension sequence")) {
                integer(item, "table dimension", 0);
            }
        }
    }
}

// Cells are a list of rows, each a list of cells, each a mapping of alignment, fill and
// paragraphs. A rule may state a subset of the fields at either mapping level.
void table_style(const base::Value& value)
{
    for (const auto& entry : fields(value, "table_style expected", {"style_id", "first_row", "banded_rows", "cells"})) {
        const std::string& key = entry.key.as_text();
        const std::string name = "table_style expected." + key;
        if (key == "style_id") {
            // style_id is the one text value; the next test then separates cells from the two
            // remaining flags, first_row and banded_rows.
            optional_text(entry.value, name);
        } else if (key != "cells") {
            boolean(entry.value, name);
        } else {
            // The same name labels rows, cells and cell fields, so messages from this nest say
            // which field is wrong but not at which row or column.
            for (const auto& row : list(entry.value, name)) {
                for (const auto& cell : list(row, name)) {
                    for (const auto& field : fields(cell, name, {"alignment", "fill", "paragraphs"})) {
                        const std::string& part = field.key.as_text();
                        if (part == "alignment") {
                            optional_text(field.value, name + ".alignment");
                        } else if (part == "fill") {
                            fill(field.value);
                        } else {
                            cell_paragraphs(field.value);
                        }
                    }
                }
            }
        }
    }
}

// Expects the same row and cell nesting as the cells of table_style, with one mapping per cell.
void table_merges(const base::Value& value)
{
    for (const auto& row : list(value, "table_merges expected")) {
        for (const auto& cell : list(row, "table_merges expected")) {
            const Fields allowed{"grid_span", "row_span", "horizontal_merge", "vertical_merge"};
            for (const auto& entry : fields(cell, "table_merges expected", allowed)) {
                const std::string& key = entry.key.as_text();
                if (key == "grid_span" || key == "row_span") {
                    // The limit is 1 because a cell that is not merged still spans itself: a
                    // grid_span of 2 covers two columns, and 0 would describe no cell.
                    integer(entry.value, "table merge " + key, 1);
                } else {
                    boolean(entry.value, "table merge " + key);
                }
            }
        }
    }
}

// Checks a list of chart series, with type serving both as the message prefix and as the switch
// for the permitted fields.
void series_list(const base::Value& value, const std::string& type)
{
    const std::string label = type + " expected";
    non_empty_list(value, label + " must be a non-empty list");
    // For chart_data a name or order key is not permitted; other types may use them beside
    // categories and values.
    const Fields allowed = type == "chart_data" ? Fields{"categories", "values"}
                                                : Fields{"name", "order", "categories", "values"};
    for (std::size_t i = 0; i < value.items().size(); ++i) {
        const std::string name = label + "[" + std::to_string(i) + "]";
        for (const auto& entry : fields(value.items()[i], name, allowed)) {
            const std::string& key = entry.key.as_text();
            if (key == "name") {
                optional_text(entry.value, name + ".name");
            } else if (key == "order") {
                integer(entry.value, name + ".order", 0);
            } else {
                for (const auto& item : list(entry.value, name + "." + key)) {
                    // Categories and values share this test, so text and numbers may be mixed in
                    // one list, while null, booleans and nested lists are refused.
                    if (!item.is_text() && !item.is_number()) {
                        fail(name + "." + key + " values must be strings or numbers");
                    }
                }
            }
        }
    }
}

// Sorts sixteen names by their endings rather than one by one: _categories means a list of texts,
// _sha256 a digest, and the rest is text apart from the two data_ keys with their own test.
void smartart(const base::Value& value)
{
    const Fields allowed{"data_part",        "layout_part",      "style_part",        "colors_part",
                         "data_sha256",      "layout_sha256",    "style_sha256",      "colors_sha256",
                         "layout_unique_id", "layout_categories", "style_unique_id",  "style_categories",
                         "colors_unique_id", "colors_categories", "data_texts",       "data_connection_count"};
    for (const auto& entry : fields(value, "smartart expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "smartart expected." + key;
        // The suffix is 11 characters long, so "layout_categories" with 17 is compared from
        // position 6. The size test must come first: for "data_part" with 9 characters, size() -
        // 11 would wrap round to a huge position and substr would throw.
        if (key == "data_texts" || (key.size() > 11 && key.substr(key.size() - 11) == "_categories")) {
            non_empty_list(entry.value, name + " must be a non-empty list");
            for (const auto& item : entry.value.items()) {
                non_empty_text(item, name);
            }
        } else if (key == "data_connection_count") {
            integer(entry.value, name, 0);
        } else if (key.size() > 7 && key.substr(key.size() - 7) == "_sha256") {
            // Null is accepted for these digests, whereas target_media_sha256 in animation and
            // sha256 in playback must be digests when present.
            if (!entry.value.is_null() && !is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else {
            optional_text(entry.value, name);
        }
    }
}

void hyperlink(const base::Value& value)
{
    const Fields allowed{"event", "kind", "target", "external_uri", "slide", "action", "tooltip"};
    for (const auto& entry : fields(value, "hyperlink expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "hyperlink expected." + key;
        if (key == "slide") {
            index(entry.value, name);
        } else if (key == "event") {
            // Null is no way to leave the event open, because one_of refuses it; omit the key
            // instead.
            if (!one_of(entry.value, {"click", "hover"})) {
                fail(name + " must be click or hover");
            }
        } else {
            optional_text(entry.value, name);
        }
    }
}

// Checks one expected animation step. Numeric keys have a branch each, split by helper: order uses
// index, the preset numbers use integer, and duration_ms and delay_ms share timing with the delay
// in playback.
void animation(const base::Value& value)
{
    const Fields allowed{"order",          "target_name",    "category",     "effect",          "direction",
                         "trigger",        "duration_ms",    "delay_ms",     "repeat",          "text_grouping",
                         "preset_class",   "preset_id",      "preset_subtype", "target_shape_type",
                         "target_media_sha256", "group_id",  "iterate_type", "iterate_interval"};
    for (const auto& entry : fields(value, "animation expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "animation expected." + key;
        if (key == "order") {
            index(entry.value, name);
        } else if (key == "preset_id" || key == "preset_subtype") {
            integer(entry.value, name, 0);
        } else if (key == "target_media_sha256") {
            if (!is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else if (key == "duration_ms" || key == "delay_ms") {
            timing(entry.value, name);
        } else if (key == "iterate_interval") {
            number(entry.value, name);
        } else if (key == "repeat") {
            repeat(entry.value, name);
        } else if (key == "trigger") {
            trigger(entry.value, name);
        } else {
            // Takes the descriptive fields. Note that group_id belongs to them and is checked as
            // text, while preset_id is an integer.
            optional_text(entry.value, name);
        }
    }
}

// Checks one slide transition. duration and duration_ms are separate keys with different kinds of
// value, a speed word and an integer, and this function does not stop a rule from giving both.
void transition(const base::Value& value)
{
    const Fields allowed{"type", "options", "duration", "duration_ms", "sound", "advClick", "advTm", "sound_loop"};
    for (const auto& entry : fields(value, "transition expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "transition expected." + key;
        if (key == "options") {
            // An empty options mapping passes, unlike the empty mappings refused elsewhere; the
            // loop below then has nothing to check.
            if (!entry.value.is_map()) {
                fail(name + " must be a mapping");
            }
            for (const auto& option : object(entry.value, name)) {
                const auto& item = option.value;
                if (!item.is_null() && !item.is_bool() && !item.is_number() && !item.is_text()) {
                    fail(name + " values must be scalar");
                }
            }
        } else if (key == "sound") {
            // Sound has two forms: plain text, or a mapping that describes the media. The text
            // form is finished here, and continue keeps it from reaching the mapping test, which
            // would refuse it.
            if (entry.value.is_text()) {
                non_empty_text(entry.value, name);
                continue;
            }
            if (!entry.value.is_map() || entry.value.as_map().empty()) {
                fail(name + " must not be empty");
            }
            for (const auto& part : fields(entry.value, name, {"source", "media_kind", "sha256"})) {
                const std::string& field = part.key.as_text();
                if (field == "source") {
                    // In this chain a media_kind or sha256 that is right matches no branch and
                    // passes silently, because the field name and the failing test sit in one
                    // condition.
                    non_empty_text(part.value, name + ".source");
                } else if (field == "media_kind" && !(part.value.is_text() && part.value.as_text() == "audio")) {
                    fail(name + ".media_kind must be audio");
                } else if (field == "sha256" && !is_digest(part.value)) {
                    fail(name + ".sha256 is invalid");
                }
            }
        } else if (key == "advClick" || key == "sound_loop") {
            boolean(entry.value, name);
        } else if (key == "duration_ms") {
            integer(entry.value, name, 0);
        } else if (key == "duration") {
            if (!one_of(entry.value, {"slow", "med", "fast"})) {
                fail(name + " must be slow, med, or fast");
            }
        } else if (key == "advTm") {
            integer_or_null(entry.value, name, 0);
        } else {
            optional_text(entry.value, name);
        }
    }
}

// Here type does double duty, as the message prefix and as the required media_kind: with type
// "video", a media_kind of "audio" fails.
void playback(const base::Value& value, const std::string& type)
{
    const std::string label = type + " expected";
    const Fields allowed{"order",        "target_name", "source",     "media_kind",  "sha256",
                         "play",         "loop",        "across_slides", "full_screen", "trim_start",
                         "trim_end",     "volume",      "muted",      "slide_count", "show_when_stopped",
                         "trigger",      "delay_ms",    "repeat",     "end_events",  "stop"};
    // These two lists keep the chain short. one_of takes the key as a Value, which is why
    // entry.key is passed and not the string key.
    const Fields flags{"loop", "across_slides", "full_screen", "muted", "show_when_stopped", "stop"};
    const Fields counts{"trim_start", "trim_end", "volume", "slide_count"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "order") {
            index(entry.value, name);
        } else if (one_of(entry.key, flags)) {
            boolean(entry.value, name);
        } else if (key == "delay_ms") {
            timing(entry.value, name);
        } else if (key == "repeat") {
            repeat(entry.value, name);
        } else if (key == "trigger") {
            trigger(entry.value, name);
        } else if (one_of(entry.key, counts)) {
            integer_or_null(entry.value, name, 0);
        } else if (key == "sha256") {
            if (!is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else if (key == "media_kind") {
            if (!(entry.value.is_text() && entry.value.as_text() == type)) {
                fail(name + " must equal the rule type");
            }
        } else if (key == "end_events") {
            for (const auto& event : list(entry.value, name)) {
                // Cuts withPrevious and afterPrevious off the 13 triggers and accepts the first
                // 11. Those two are valid for the trigger key but not as end events.
                if (!one_of(event, Fields(MOTION_TRIGGERS.begin(), MOTION_TRIGGERS.end() - 2))) {
                    fail(name + " contains an unsupported event");
                }
            }
        } else {
            optional_text(entry.value, name);
        }
    }
}

void comment(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"text", "author_id", "created", "index", "x", "y"})) {
        const std::string& key = entry.key.as_text();
        if (key == "x" || key == "y") {
            // Coordinates may be null or integers; a fraction such as 1.5 is refused. The index
            // field is not among them and is checked as text below.
            if (!entry.value.is_null() && !entry.value.is_int()) {
                fail(label + "." + key + " must be an integer");
            }
        } else {
            optional_text(entry.value, label + "." + key);
        }
    }
}

// One function covers several kinds of settings, because their fields overlap:
// presentation_settings permits the union of the three lists and some page and custom show fields.
void settings(const base::Value& value, const std::string& type)
{
    const Fields show{"loop", "show_narration", "use_timings", "show_range"};
    const Fields view{"last_view", "show_comments"};
    const Fields print{"print_what", "color_mode", "frame_slides"};
    // Print is the fallback, so a type that matches no name here is held to the print fields. The
    // list is a copy, which lets the next block rebuild it without touching show.
    Fields allowed = type == "show_settings" ? show : type == "view_settings" ? view : print;
    if (type == "presentation_settings") {
        allowed = show;
        allowed.insert(allowed.end(), view.begin(), view.end());
        allowed.insert(allowed.end(), print.begin(), print.end());
        for (const auto extra : {"slide_width", "slide_height", "slide_size_type", "notes_width", "notes_height",
                                 "custom_shows", "selected_custom_show", "show_type"}) {
            allowed.push_back(extra);
        }
    }
    const std::string label = type + " expected";
    const Fields flags{"loop", "show_narration", "use_timings", "show_comments", "frame_slides"};
    const Fields sizes{"slide_width", "slide_height", "notes_width", "notes_height"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (one_of(entry.key, flags)) {
            boolean(entry.value, name);
        } else if (key == "show_range") {
            // The size is tested before items 0 and 1 are read. [2, 5] passes this test, while [2]
            // and [2, 5, 7] are refused.
            if (!entry.value.is_list() || entry.value.items().size() != 2) {
                fail(name + " must be a two-item list");
            }
            index(entry.value.items()[0], name);
            index(entry.value.items()[1], name);
        } else if (one_of(entry.key, sizes)) {
            // These sizes go through integer_or_null, whereas page_size sends fields of the same
            // names through integer.
            integer_or_null(entry.value, name, 1);
        } else if (key == "custom_shows") {
            const auto& shows = list(entry.value, name);
            for (std::size_t i = 0; i < shows.size(); ++i) {
                const std::string item = name + "[" + std::to_string(i) + "]";
                const base::Map& map = object(shows[i], item);
                allowed_keys(map, item, {"name", "slide_indices"});
                // A custom show needs a name, and slide_indices may be left out. The at call below
                // depends on this line having run.
                required_keys(map, item, {"name"});
                non_empty_text(map.at("name"), item + ".name");
                if (const auto* indices = map.find("slide_indices")) {
                    for (const auto& slide : list(*indices, item + ".slide_indices")) {
                        index(slide, item + ".slide_indices");
                    }
                }
            }
        } else {
            optional_text(entry.value, name);
        }
    }
}

} // namespace zedo::wps_presentation_scoring::shapes
