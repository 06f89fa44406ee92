/*
 * Checks the expected values that rules carry, walking nested mappings and lists and failing on
 * the first part with the wrong shape. Most functions loop over fields(), which receives the
 * permitted keys, and choose a check by key name, so a final else stands for whichever permitted
 * keys were not named before it. The shapes nest: table_style reaches paragraph, which reaches
 * run_style, which calls fill, outline and effects, so a change to an inner check also affects
 * table cells and text styles. Labels are often extended on the way down to give a path in the
 * message. The only shared data are the constant key lists.
 */
#include "wps_presentation_scoring/rules/shapes.h"

#include "wps_presentation_scoring/rules/checks.h"

namespace zedo::wps_presentation_scoring::shapes {

using namespace checks;

namespace {

// A key added here is checked as text or null by the last branch of run_style, unless it gets a
// branch of its own there.
const Fields RUN_FIELDS{"text",   "font",    "east_asian_font", "size",    "color",   "bold",
                        "italic", "underline", "language",      "is_break", "fill",   "outline",
                        "effects", "color_transforms", "alignment"};
// In paragraph(), keys without their own branch, such as line_spacing or margin_left, are checked
// as a number or null. `runs` is left out because it is admitted only on request.
const Fields PARAGRAPH_FIELDS{"text",       "alignment", "line_spacing", "level",      "margin_left",
                              "indent",     "bullet",    "space_before", "space_after"};
const Fields EFFECT_NAMES{"soft_edge", "glow", "outer_shadow", "inner_shadow", "reflection", "blur"};
// One list serves all the effect names, so keys are not matched to the effect they appear under.
const Fields EFFECT_FIELDS{"kind",      "color",       "transparency", "color_transforms", "radius",
                           "blur_radius", "distance",  "direction",    "scale_x",          "scale_y",
                           "alignment", "rotate_with_shape"};

void cell_paragraphs(const base::Value& value)
{
    non_empty_list(value, "table_style expected.cells.paragraphs must be a non-empty list");
    for (const auto& item : value.items()) {
        // An empty paragraph is refused here, before the shared check sees it, and the message
        // names the table cell context.
        if (!item.is_map() || item.as_map().empty()) {
            fail("table_style expected.cells.paragraph must be a non-empty mapping");
        }
        // The last argument is what admits runs. Callers that leave it at its default do not get
        // that key permitted.
        paragraph(item, "paragraph expected", true);
    }
}

} // namespace

void run_style(const base::Value& value, const std::string& label)
{
    // Only keys that are present are visited, so a run may state just the properties it cares
    // about.
    for (const auto& entry : fields(value, label, RUN_FIELDS)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "bold" || key == "italic" || key == "is_break") {
            boolean(entry.value, name);
        } else if (key == "size") {
            number_or_null(entry.value, name);
        } else if (key == "fill") {
            // fill() and outline() are called without the run's label and use their own. A bad
            // outline width in a run is thus reported as "shape_outline expected.width", while
            // effects keep the run's path.
            fill(entry.value);
        } else if (key == "outline") {
            outline(entry.value);
        } else if (key == "effects") {
            effects(entry.value, label + ".effects");
        } else if (key == "color_transforms") {
            number_map(entry.value, name);
        } else {
            // Reached by text, font, east_asian_font, color, underline, language and alignment,
            // each of which may be null.
            optional_text(entry.value, name);
        }
    }
}

void paragraph(const base::Value& value, const std::string& label, bool with_runs)
{
    // Works on a copy, so adding runs for one call does not change the shared list for later ones.
    Fields allowed = PARAGRAPH_FIELDS;
    if (with_runs) {
        allowed.push_back("runs");
    }
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "runs") {
            // The message names table_style because cell_paragraphs is the caller here that turns
            // runs on.
            non_empty_list(entry.value, "table_style expected.cells.runs must be a non-empty list");
            for (const auto& run : entry.value.items()) {
                run_style(run);
            }
        } else if (key == "level") {
            integer(entry.value, name, 0);
        } else if (key == "bullet") {
            // A null bullet is accepted and skips the checks of its parts. In a mapping, type and
            // value may each be text or null.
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
            number_or_null(entry.value, name);
        }
    }
}

void geometry(const base::Value& value, const std::string& label)
{
    const Fields allowed{"x", "y", "cx", "cy", "rotation", "flip_horizontal", "flip_vertical", "lock_aspect_ratio"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        // rfind with position 0 can match only at the start, so it works as a prefix test:
        // flip_horizontal and flip_vertical are booleans, while rotation or cx falls through to
        // the number check. A new key starting with flip_ would be taken as a boolean too.
        if (key.rfind("flip_", 0) == 0 || key == "lock_aspect_ratio") {
            boolean(entry.value, label + "." + key);
        } else {
            number(entry.value, label + "." + key);
        }
    }
}

// Used for backgrounds, text runs and table cells alike. Its labels are fixed, so a fault in a
// cell's fill is also reported as "background fill".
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
            // The loop below would pass an empty mapping, so emptiness is tested first. The names
            // of the transforms are not restricted here; only their values must be numbers.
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
                const base::Map& map = object(stop, "gradient stop");
                allowed_keys(map, "gradient stop", {"position", "color", "transparency"});
                // Must precede the at() call below. A stop with only a position passes, since
                // color and transparency are looked up with find() and may be absent; a stop with
                // only a color fails here.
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
            // Only media is left among the permitted keys at this point, and a null media skips
            // this block. None of the five keys is demanded, but those present may not be null,
            // unlike the fill's own color.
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

void outline(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"color", "width", "dash", "transparency", "color_transforms"})) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "width" || key == "transparency") {
            number_or_null(entry.value, name);
        } else if (key == "color_transforms") {
            // Tested here so that an empty mapping is reported under the outline's own path before
            // number_map looks at the values.
            if (!entry.value.is_map() || entry.value.as_map().empty()) {
                fail(name + " must be a non-empty mapping");
            }
            number_map(entry.value, name);
        } else {
            optional_text(entry.value, name);
        }
    }
}

// Two levels deep: the outer keys are effect names, the inner ones their properties. With the
// label "text_run expected.effects", a bad glow radius is reported as "text_run
// expected.effects.glow.radius".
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
                // Covers transparency and the measures such as radius and distance. These must be
                // numbers, whereas transparency in a fill or an outline may also be null.
                number(entry.value, name);
            }
        }
    }
}

void placeholder_list(const base::Value& value, const std::string& label)
{
    const auto& items = list(value, label);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string name = label + "[" + std::to_string(i) + "]";
        const Fields keys{"name", "placeholder_type", "placeholder_index"};
        const base::Map& map = object(items[i], name);
        // The same list is used as permitted and as required keys, so an item must have exactly
        // these three. That also makes the at() calls below valid.
        allowed_keys(map, name, keys);
        required_keys(map, name, keys);
        non_empty_text(map.at("name"), name + ".name");
        non_empty_text(map.at("placeholder_type"), name + ".placeholder_type");
        // The index may be null, but its key must still be there: leaving it out fails at
        // required_keys above.
        integer_or_null(map.at("placeholder_index"), name + ".placeholder_index", 0);
    }
}

// All four keys hold booleans, so no branch by key is needed, and any of them may be left out.
void header_footer(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"date", "footer", "header", "slide_number"})) {
        boolean(entry.value, label + "." + entry.key.as_text());
    }
}

void text_map(const base::Value& value, const std::string& label)
{
    // Tested before the loop, which would accept an empty mapping. Key names are free here; only
    // the values are constrained.
    if (!value.is_map() || value.as_map().empty()) {
        fail(label + " must be a non-empty mapping");
    }
    for (const auto& entry : object(value, label + " key")) {
        non_empty_text(entry.value, label + "." + entry.key.as_text());
    }
}

// Walks two levels of mapping down to a run style: {"title": {"1": {"bold": true}}} passes for
// either setting of `categories`. An empty mapping is refused at both the outer and the level
// stage.
void text_styles(const base::Value& value, const std::string& type, bool categories)
{
    if (!value.is_map() || value.as_map().empty()) {
        fail(type + " expected must be a non-empty mapping");
    }
    for (const auto& category : object(value, type + " placeholder type")) {
        const std::string& name = category.key.as_text();
        // Without `categories` the outer key is a placeholder type and its name is not restricted
        // here.
        if (categories && name != "title" && name != "body" && name != "other") {
            fail(type + " category is invalid");
        }
        if (!category.value.is_map() || category.value.as_map().empty()) {
            fail(type + " levels must be a non-empty mapping");
        }
        for (const auto& level : object(category.value, type + " level")) {
            const std::string& code = level.key.as_text();
            // Levels are text keys of a single digit: "1" and "9" pass, "0" falls below the range,
            // and "10" fails on its size of 2. The size test comes first, so code[0] is never read
            // from an empty key.
            if (code.size() != 1 || code[0] < '1' || code[0] > '9') {
                fail(type + " level must be 1-9");
            }
            // Uses the default label, so messages from here start with "text_run expected" and do
            // not name the category or level.
            run_style(level.value);
        }
    }
}

void design_template(const base::Value& value)
{
    // Any of the three components may be given without the others.
    const auto& map = fields(value, "design_template expected value", "design_template", {"master", "layout", "theme"});
    for (const auto& component : map) {
        const std::string& name = component.key.as_text();
        const std::string label = "design_template." + name;
        // Each component has its own key list: layout_type is permitted under layout only, and
        // fonts and colors under theme only. Theme is the final alternative, so a fourth component
        // added to the list above would silently get the theme's keys unless it is given a case
        // here.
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
                // The names, layout_type and the theme fonts must be real text here; null is not
                // accepted as it is for a run's font.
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
            // Widths and heights start from 1, so a page side of 0 is refused, while table
            // dimensions start from 0.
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
            // Reached by column_widths and row_heights. Their lengths are not compared with the
            // columns and rows values given beside them.
            for (const auto& item : list(entry.value, "table dimension sequence")) {
                integer(item, "table dimension", 0);
            }
        }
    }
}

void table_style(const base::Value& value)
{
    for (const auto& entry : fields(value, "table_style expected", {"style_id", "first_row", "banded_rows", "cells"})) {
        const std::string& key = entry.key.as_text();
        const std::string name = "table_style expected." + key;
        if (key == "style_id") {
            optional_text(entry.value, name);
        } else if (key != "cells") {
            // Reached by first_row and banded_rows, which must be booleans; style_id may be null.
            boolean(entry.value, name);
        } else {
            // Cells are a list of rows, each a list of cell mappings. Every level uses the same
            // label, so a message does not tell which row or cell was wrong.
            for (const auto& row : list(entry.value, name)) {
                for (const auto& cell : list(row, name)) {
                    for (const auto& field : fields(cell, name, {"alignment", "fill", "paragraphs"})) {
                        const std::string& part = field.key.as_text();
                        if (part == "alignment") {
                            optional_text(field.value, name + ".alignment");
                        } else if (part == "fill") {
                            fill(field.value);
                        } else {
                            // Only paragraphs is left here. This is the path by which runs become
                            // permitted inside a paragraph.
                            cell_paragraphs(field.value);
                        }
                    }
                }
            }
        }
    }
}

void table_merges(const base::Value& value)
{
    // The same row and cell nesting as the cells of table_style, but with merge data in each cell.
    for (const auto& row : list(value, "table_merges expected")) {
        for (const auto& cell : list(row, "table_merges expected")) {
            const Fields allowed{"grid_span", "row_span", "horizontal_merge", "vertical_merge"};
            for (const auto& entry : fields(cell, "table_merges expected", allowed)) {
                const std::string& key = entry.key.as_text();
                if (key == "grid_span" || key == "row_span") {
                    // A span counts the cell itself, so the lowest value is 1: a grid_span of 1
                    // passes and 0 fails.
                    integer(entry.value, "table merge " + key, 1);
                } else {
                    boolean(entry.value, "table merge " + key);
                }
            }
        }
    }
}

} // namespace zedo::wps_presentation_scoring::shapes
