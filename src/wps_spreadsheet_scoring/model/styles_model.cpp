// The styles block: number formats, fonts, fills, borders, cell formats, named styles and differential formats.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/numbers.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/theme_colors.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Map;
using base::Value;

// Builds the styles block of a workbook and resolves its colours against the theme. build_styles
// reads the styles part and works in a fixed order: number formats, fonts, fills and borders go
// into the block first, because cell_format_model then looks them up there by id. Colours in these
// records go through color_model, which fills in an RGB value for a theme colour or finds the
// theme colour behind an RGB value, using the palette that theme_palette makes. While the cell
// formats are built, the context also receives one format code and one section entry for each.
Value font_model(const Element* font, Value id, const ThemePalette* palette)
{
    Map map;
    put(map, "id", std::move(id));
    put(map, "raw_attributes", raw_attributes(font));
    put(map, "name", child_val(font, "name"));
    put(map, "size", number_attribute(child(font, "sz"), "val"));
    put(map, "bold", on_off(child(font, "b")));
    put(map, "italic", on_off(child(font, "i")));
    put(map, "strike", on_off(child(font, "strike")));
    const Element* underline = child(font, "u");
    // Three cases: no u element means no underline and gives null, a u element without val means
    // single, the standard's default, and otherwise val is taken as written, for example double.
    put(map, "underline",
        underline == nullptr                         ? Value()
        : text_attribute(underline, "val").is_null() ? Value("single")
                                                     : text_attribute(underline, "val"));
    put(map, "color", color_model(child(font, "color"), palette));
    put(map, "family", uint32_attribute(child(font, "family"), "val"));
    put(map, "charset", uint32_attribute(child(font, "charset"), "val"));
    put(map, "scheme", child_val(font, "scheme"));
    put(map, "vert_align", child_val(font, "vertAlign"));
    return map;
}

// pattern is null for a gradient fill, and the pattern type and both colours then come from a null
// element. The keys are put in every case, which differential_formats relies on when it
// dereferences them.
Value fill_model(const Element* fill, Value id, const ThemePalette* palette)
{
    const Element* pattern = child(fill, "patternFill");
    Map map;
    put(map, "id", std::move(id));
    put(map, "raw_attributes", raw_attributes(fill));
    put(map, "pattern_type", text_attribute(pattern, "patternType"));
    put(map, "foreground_color", color_model(child(pattern, "fgColor"), palette));
    put(map, "background_color", color_model(child(pattern, "bgColor"), palette));
    put(map, "gradient", raw_element(child(fill, "gradientFill")));
    return map;
}

// All seven sides get a key. A side that is missing from the file is null, while a side that is
// present but has no style is a record whose style is null.
Value border_model(const Element* border, Value id, const ThemePalette* palette)
{
    Map map;
    put(map, "id", std::move(id));
    put(map, "raw_attributes", raw_attributes(border));
    for (const char* side : {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"}) {
        const Element* element = child(border, side);
        if (element == nullptr) {
            put(map, side, Value());
            continue;
        }
        Map record;
        put(record, "raw_attributes", raw_attributes(element));
        put(record, "style", text_attribute(element, "style"));
        put(record, "color", color_model(child(element, "color"), palette));
        put(map, side, std::move(record));
    }
    return map;
}

// Gives null for a cell format without an alignment element, so that case differs from an element
// that leaves its attributes out.
Value alignment_model(const Element* alignment)
{
    if (alignment == nullptr) {
        return Value();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(alignment));
    put(map, "horizontal", text_attribute(alignment, "horizontal"));
    put(map, "vertical", text_attribute(alignment, "vertical"));
    put(map, "text_rotation", uint32_attribute(alignment, "textRotation"));
    put(map, "wrap_text", bool_attribute(alignment, "wrapText", false));
    put(map, "shrink_to_fit", bool_attribute(alignment, "shrinkToFit", false));
    put(map, "indent", uint32_attribute(alignment, "indent"));
    // Read as a signed number, unlike indent, because a relative indent can be negative.
    put(map, "relative_indent", integer_attribute(alignment, "relativeIndent"));
    put(map, "justify_last_line", bool_attribute(alignment, "justifyLastLine", false));
    put(map, "reading_order", uint32_attribute(alignment, "readingOrder"));
    return map;
}

// Cells are locked unless the file says otherwise, so a missing protection element still gives a
// full record with locked true and hidden false.
Value protection_model(const Element* protection)
{
    Map map;
    put(map, "raw_attributes", raw_attributes(protection));
    put(map, "locked", bool_attribute(protection, "locked", true));
    put(map, "hidden", bool_attribute(protection, "hidden", false));
    return map;
}

// Gives the entry at position id, or a shared null when id is not a number or lies past the end:
// with three fonts, id 2 is the last entry and id 3 gives null. A negative id is not tested for,
// so ids must come from an unsigned read such as uint32_attribute. The reference is good only
// while the list lives and is unchanged.
const Value& item_at(const Value& list, const Value& id)
{
    static const Value null;
    if (!id.is_int() || id.as_int64() >= static_cast<std::int64_t>(list.size())) {
        return null;
    }
    return list.items()[static_cast<std::size_t>(id.as_int64())];
}

// An unknown id and a known id whose code is null both give no text, so evaluate_number_format
// then has only the id to go by.
std::optional<std::string> format_code(const Value& formats, const Value& id)
{
    const Value* code = id.is_int() ? formats.as_map().find(id) : nullptr;
    return (code != nullptr && code->is_text()) ? std::optional<std::string>(code->as_text()) : std::nullopt;
}

// block must already hold number_formats, fonts, fills and borders, since each lookup is
// dereferenced at once. position becomes the id and must equal the place of the record in its
// list. code may be null when the caller does not need the format code.
Value cell_format_model(const Element* xf, std::int64_t position, const Map& block, CellFormatCode* code)
{
    Map map;
    put(map, "id", position);
    put(map, "raw_attributes", raw_attributes(xf));
    // A missing id falls back to 0, so an xf without fontId gets the first font of the list.
    const Value font_id = uint32_attribute(xf, "fontId", Value(0));
    const Value fill_id = uint32_attribute(xf, "fillId", Value(0));
    const Value border_id = uint32_attribute(xf, "borderId", Value(0));
    const Value format_id = uint32_attribute(xf, "numFmtId", Value(0));
    put(map, "font_id", font_id);
    put(map, "fill_id", fill_id);
    put(map, "border_id", border_id);
    put(map, "number_format_id", format_id);
    // No fallback here: a cell format that names no parent style keeps null, which differs from
    // naming style 0.
    put(map, "xf_id", uint32_attribute(xf, "xfId"));
    const std::optional<std::int64_t> id = format_id.is_int() ? std::optional(format_id.as_int64()) : std::nullopt;
    const auto text = format_code(*block.find("number_formats"), format_id);
    // No cell value is at hand at this point, so the format is summed up without one.
    put(map, "number_format", number_format_value(evaluate_number_format(id, text, FormatValue::none())));
    put(map, "font", item_at(*block.find("fonts"), font_id));
    put(map, "fill", item_at(*block.find("fills"), fill_id));
    put(map, "border", item_at(*block.find("borders"), border_id));
    put(map, "alignment", alignment_model(child(xf, "alignment")));
    put(map, "protection", protection_model(child(xf, "protection")));
    // The apply flags are read without a fallback, unlike wrapText or locked above, because a
    // missing flag is not the same statement as false.
    put(map, "apply_number_format", bool_attribute(xf, "applyNumberFormat"));
    put(map, "apply_font", bool_attribute(xf, "applyFont"));
    put(map, "apply_fill", bool_attribute(xf, "applyFill"));
    put(map, "apply_border", bool_attribute(xf, "applyBorder"));
    put(map, "apply_alignment", bool_attribute(xf, "applyAlignment"));
    put(map, "apply_protection", bool_attribute(xf, "applyProtection"));
    if (code != nullptr) {
        *code = CellFormatCode{id, text};
    }
    return map;
}

// Hands build each element with its position, counted from 0. That position is also the index
// item_at uses, so no element may be skipped here, or the ids in the file would point at the wrong
// entries.
template <typename Builder> Value list_of(const Element* container, const char* item, Builder build)
{
    Value list = Value::list();
    std::int64_t position = 0;
    for (const Element* element : children(container, item)) {
        list.append(build(element, Value(position++)));
    }
    return list;
}

Value differential_formats(const Element* root, const ThemePalette* palette)
{
    Value list = Value::list();
    std::int64_t position = 0;
    for (const Element* dxf : children(child(root, "dxfs"), "dxf")) {
        Map map;
        put(map, "id", position++);
        put(map, "raw_attributes", raw_attributes(dxf));
        const Element* font = child(dxf, "font");
        const Element* fill = child(dxf, "fill");
        // The font and fill belong to this format alone and are in no shared list, so their id is
        // null.
        put(map, "font", font != nullptr ? font_model(font, Value(), palette) : Value());
        Value fill_record = fill != nullptr ? fill_model(fill, Value(), palette) : Value();
        // In a differential format a pattern fill without a pattern type that gives a colour is a solid fill:
        // one program writes patternType="solid", another (as for its own "light red fill") leaves it out.
        if (fill_record.is_map() && fill_record.get("pattern_type")->is_null() &&
            child(fill, "patternFill") != nullptr &&
            (!fill_record.get("background_color")->is_null() || !fill_record.get("foreground_color")->is_null())) {
            // A fill that has only a gradient does not get here, since the condition asks for a
            // patternFill element. A patternFill without any colour keeps its null type.
            fill_record.as_map().set("pattern_type", Value("solid"));
        }
        put(map, "fill", std::move(fill_record));
        // Only font and fill get records of their own; other parts, such as a border or number
        // format, are found in this raw copy.
        put(map, "raw", raw_element(dxf));
        list.append(std::move(map));
    }
    return list;
}

// Stands in for a workbook whose styles part is absent or cannot be loaded. number_formats is
// empty here and does not hold the builtin formats either.
Value empty_styles()
{
    Map map;
    put(map, "raw_attributes", Map());
    put(map, "number_formats", Map());
    for (const char* key :
         {"fonts", "fills", "borders", "cell_style_xfs", "cell_xfs", "cell_styles", "differential_formats"}) {
        put(map, key, Value::list());
    }
    return map;
}

// The first relationship of the kind, in the order of the map, decides the outcome. If
// existing_target finds nothing for it, later ones are not tried.
std::optional<std::string> first_of_kind(const Value& relationships, std::string_view kind)
{
    for (const auto& entry : relationships.as_map()) {
        if (XlsxPackage::relationship_type_kind(*entry.value.get("type")) == kind) {
            return existing_target(&entry.value);
        }
    }
    return std::nullopt;
}

} // namespace

// Brings a colour to eight upper-case digits with alpha FF, so that equal colours compare equal:
// c6efce becomes FFC6EFCE. Null and text that is not six or eight hex digits pass through
// unchanged.
Value argb_value(const Value& rgb)
{
    if (!rgb.is_text()) {
        return rgb;
    }
    const std::string& text = rgb.as_text();
    const bool hex = (text.size() == 8 || text.size() == 6) &&
                     std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!hex) {
        return rgb;
    }
    // Spreadsheet programs ignore the alpha byte of a cell colour: one writes 00FFC7CE for what another writes
    // FFFFC7CE, and some write the six colour digits alone.
    return Value("FF" + base::to_upper(std::string_view(text).substr(text.size() - 6)));
}

namespace {

// A stored tint this close to a picker tint is that tint (programs store 40 % as 0.39997558519241921).
constexpr double TINT_ROUNDING = 0.0005;

// Skips the two alpha digits, so it expects the eight-digit form argb_value makes; any other
// length gives no colour.
std::optional<ThemePalette::Rgb> rgb_of(const Value& argb)
{
    if (!argb.is_text() || argb.as_text().size() != 8) {
        return std::nullopt;
    }
    return rgb_from_hex(std::string_view(argb.as_text()).substr(2));
}

Value picker_tint(const Value& tint)
{
    if (!tint.is_float() && !tint.is_int()) {
        return tint;
    }
    const double stored = tint.is_float() ? tint.as_float() : static_cast<double>(tint.as_int64());
    for (const double candidate : PICKER_TINTS) {
        // For 0.39997558519241921 the distance to 0.4 is about 0.00002, well under the limit, so
        // it becomes exactly 0.4. Zero is left out, so a tiny stored tint such as 0.0002 stays as
        // it is instead of turning into no tint.
        if (candidate != 0 && std::abs(stored - candidate) < TINT_ROUNDING) {
            return Value(candidate);
        }
    }
    return tint;
}

std::string argb_text(const ThemePalette::Rgb& rgb)
{
    // Nine bytes: FF, six colour digits and the closing null.
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "FF%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return buffer;
}

} // namespace

// Works in both directions, so that a colour can be compared by RGB or by theme whichever way the
// file wrote it. With a null palette neither value is derived. raw_attributes keeps what the file
// said, so a derived value can be told from a stored one.
Value color_model(const Element* element, const ThemePalette* palette)
{
    if (element == nullptr) {
        return Value();
    }
    Value rgb = argb_value(text_attribute(element, "rgb"));
    Value theme = uint32_attribute(element, "theme");
    // The tint is rounded to a picker tint only for a theme colour; with any other colour it is
    // kept as stored.
    Value tint = theme.is_int() ? picker_tint(number_attribute(element, "tint")) : number_attribute(element, "tint");
    const Value indexed = uint32_attribute(element, "indexed");
    // An RGB value given in the file wins over the theme. The limit of 12 keeps the index inside
    // the palette's slots.
    if (palette != nullptr && theme.is_int() && rgb.is_null() && theme.as_int64() < 12) {
        const auto& base = palette->colors[static_cast<std::size_t>(theme.as_int64())];
        const double amount = tint.is_float() ? tint.as_float()
                              : tint.is_int() ? static_cast<double>(tint.as_int64())
                                              : 0.0;
        // A slot without a colour, or a tint outside -1 to 1, leaves rgb null instead of giving a
        // made-up colour.
        if (base && std::abs(amount) <= 1) {
            rgb = Value(argb_text(tinted(*base, amount)));
        }
    } else if (palette != nullptr && theme.is_null() && indexed.is_null()) {
        const auto stored = rgb_of(rgb);
        // Only the accent slots are searched. The test for a null theme ends the outer loop after
        // a match, as the break leaves just the inner one, so the lowest accent wins when two of
        // them fit.
        for (std::size_t index = FIRST_ACCENT; stored && theme.is_null() && index <= LAST_ACCENT; ++index) {
            const auto& base = palette->colors[index];
            for (const double candidate : PICKER_TINTS) {
                if (base && close_to(*stored, tinted(*base, candidate))) {
                    theme = Value(static_cast<std::int64_t>(index));
                    // A match with the plain accent is stored as a null tint, the same as a theme
                    // colour written without one.
                    tint = candidate == 0 ? Value() : Value(candidate);
                    break;
                }
            }
        }
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(element));
    put(map, "rgb", std::move(rgb));
    put(map, "theme", std::move(theme));
    put(map, "indexed", indexed);
    put(map, "tint", std::move(tint));
    put(map, "auto", bool_attribute(element, "auto"));
    return map;
}

// Without a colour table all slots take the standard colours. With a table, a slot it lacks or
// that cannot be read stays unset, and color_model then derives nothing from it. The order of
// THEME_SLOT_NAMES must be that of the theme numbers in the file, since color_model uses the
// number directly as index.
ThemePalette theme_palette(const Value& theme)
{
    const Value* colors = theme.is_map() ? theme.get("colors") : nullptr;
    ThemePalette palette;
    for (std::size_t i = 0; i < THEME_SLOT_NAMES.size(); ++i) {
        if (colors == nullptr) {
            palette.colors[i] = rgb_from_hex(STANDARD_THEME_COLORS[i]);
            continue;
        }
        const Value* attributes = colors->get(std::string(THEME_SLOT_NAMES[i]));
        // lastClr is tried first because a system colour has a name such as windowText in val and
        // its actual hex digits in lastClr. A plain RGB colour has only val.
        const Value* value = attributes == nullptr ? nullptr : attributes->get("lastClr");
        if (value == nullptr || !value->is_text()) {
            value = attributes == nullptr ? nullptr : attributes->get("val");
        }
        if (value != nullptr && value->is_text()) {
            palette.colors[i] = rgb_from_hex(value->as_text());
        }
    }
    return palette;
}

// Fields of the summary that hold nothing become null, so readers find the same keys for every
// format.
Value number_format_value(const NumberFormatSummary& s)
{
    const auto optional_text = [](const std::optional<std::string>& text) { return text ? Value(*text) : Value(); };
    Map map;
    put(map, "id", s.id ? Value(*s.id) : Value());
    put(map, "code", optional_text(s.code));
    put(map, "kind", s.kind);
    put(map, "decimal_places", s.decimal_places ? Value(*s.decimal_places) : Value());
    put(map, "thousands_separator", s.thousands_separator);
    put(map, "is_percent", s.is_percent);
    put(map, "is_date", s.is_date);
    put(map, "date_display_kind", optional_text(s.date_display_kind));
    put(map, "is_text", s.is_text);
    put(map, "is_currency", s.is_currency);
    put(map, "currency_symbol", optional_text(s.currency_symbol));
    put(map, "selected_section_index",
        s.selected_section_index ? Value(static_cast<std::int64_t>(*s.selected_section_index)) : Value());
    put(map, "selection_kind", s.selection_kind);
    return map;
}

// Needs context.theme to be filled beforehand. The two context vectors are appended to and not
// cleared, so they must be empty on entry for their indexes to match cell_xfs.
Value build_styles(ModelContext& context, const Value& workbook_relationships)
{
    const auto part = first_of_kind(workbook_relationships, "styles");
    const auto document = part ? context.package.xml(*part) : std::nullopt;
    if (!document) {
        return empty_styles();
    }
    const Element& root = document->root();
    Map block;
    put(block, "raw_attributes", raw_attributes(&root));
    Map formats;
    // The builtin formats go in first so that a numFmt in the file with the same id replaces them.
    for (const auto& [id, code] : builtin_number_formats()) {
        formats.set(Value(id), code ? Value(*code) : Value());
    }
    Map custom;
    for (const Element* format : children(child(&root, "numFmts"), "numFmt")) {
        const auto id = base::parse_uint32(attribute(format, "numFmtId") ? *attribute(format, "numFmtId") : "");
        // A numFmt without a readable id cannot be referred to by any cell format, so it is left
        // out of both maps.
        if (!id) {
            continue;
        }
        const Value code = text_attribute(format, "formatCode");
        // A later numFmt with the same id replaces the earlier one. If formatCode is missing, null
        // is stored, even over a builtin code.
        formats.set(Value(static_cast<std::int64_t>(*id)), code);
        Map record;
        put(record, "id", static_cast<std::int64_t>(*id));
        put(record, "code", code);
        put(record, "raw_attributes", raw_attributes(format));
        custom.set(Value(static_cast<std::int64_t>(*id)), std::move(record));
    }
    put(block, "number_formats", std::move(formats));
    const ThemePalette* palette = &context.theme;
    // list_of calls its builder with an element and an id; this wraps the three-argument builders
    // and adds the palette as the third.
    const auto with_palette = [palette](auto build) {
        return [palette, build](const Element* element, Value id) { return build(element, std::move(id), palette); };
    };
    put(block, "fonts", list_of(child(&root, "fonts"), "font", with_palette(font_model)));
    put(block, "fills", list_of(child(&root, "fills"), "fill", with_palette(fill_model)));
    put(block, "borders", list_of(child(&root, "borders"), "border", with_palette(border_model)));
    Value style_xfs = Value::list();
    for (const Element* xf : children(child(&root, "cellStyleXfs"), "xf")) {
        // The size before the append is the index the new record will get, so id and position
        // agree.
        style_xfs.append(cell_format_model(xf, static_cast<std::int64_t>(style_xfs.size()), block, nullptr));
    }
    put(block, "cell_style_xfs", std::move(style_xfs));
    Value cell_xfs = Value::list();
    for (const Element* xf : children(child(&root, "cellXfs"), "xf")) {
        CellFormatCode code;
        cell_xfs.append(cell_format_model(xf, static_cast<std::int64_t>(cell_xfs.size()), block, &code));
        // Both vectors grow by one entry for each xf, in step with cell_xfs, so a cell's style
        // index finds its code and its section entry directly. Formats under cellStyleXfs pass
        // null above and add nothing here.
        context.cell_format_codes.push_back(code);
        context.cell_format_sections.emplace_back();
    }
    put(block, "cell_xfs", std::move(cell_xfs));
    Value cell_styles = Value::list();
    for (const Element* style : children(child(&root, "cellStyles"), "cellStyle")) {
        Map record;
        put(record, "raw_attributes", raw_attributes(style));
        put(record, "name", text_attribute(style, "name"));
        put(record, "xf_id", uint32_attribute(style, "xfId"));
        put(record, "builtin_id", uint32_attribute(style, "builtinId"));
        cell_styles.append(std::move(record));
    }
    put(block, "cell_styles", std::move(cell_styles));
    put(block, "differential_formats", differential_formats(&root, palette));
    // Holds just the formats the file defines, with their raw attributes, whereas number_formats
    // mixes them with the builtin ones.
    put(block, "custom_number_formats", std::move(custom));
    return block;
}

} // namespace zedo::wps_spreadsheet_scoring
