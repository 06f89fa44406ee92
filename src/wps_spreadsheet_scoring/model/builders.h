#pragma once

// The builders of the workbook model's parts, shared by the model's sources. Not part of the public API.

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/model/number_format.h"
#include "wps_spreadsheet_scoring/package/model_xml.h"

namespace zedo::wps_spreadsheet_scoring {

class XlsxPackage;

/// The number format that one cell format names, kept beside the styles block so that cells can evaluate it.
struct CellFormatCode {
    std::optional<std::int64_t> id;
    std::optional<std::string> code;
};

/// A cell format's style with its number format evaluated for one chosen section, and whether that
/// evaluation shows a date.
struct EvaluatedStyle {
    std::ptrdiff_t section = -1;
    std::string kind;
    base::Value style;
    bool is_date = false;
};

/// What the cell builders share while one model is built and while its cells are read later: the shared
/// strings, the styles and the evaluations of their number formats.
struct CellContext {
    bool date_1904 = false;
    base::Value shared_strings = base::Value::list();
    base::Value styles;
    std::vector<CellFormatCode> cell_format_codes;
    /// The section choosers of the cell formats' codes, made on first use.
    std::vector<std::optional<SectionChooser>> cell_format_sections;
    /// By cell format: its evaluations so far, one for each chosen section and selection kind. Cells with the
    /// same format and section share one evaluation; a format has a few of them at most.
    std::vector<std::vector<EvaluatedStyle>> evaluated_styles;
};

/// The colours of the workbook's theme by SpreadsheetML theme index (0 lt1, 1 dk1, 2 lt2, 3 dk2, 4 to 9 the
/// accents, 10 hlink, 11 folHlink) as red, green and blue; an entry the theme does not give is empty.
struct ThemePalette {
    using Rgb = std::array<int, 3>;
    std::array<std::optional<Rgb>, 12> colors;
};

/// The palette of a theme block of the model (its `colors` by scheme name); a workbook without a theme part
/// gets the standard Office colour scheme, which a program that drops the theme resolved its colours with.
ThemePalette theme_palette(const base::Value& theme);

/// What the sheet and cell builders share while one model is built.
struct ModelContext : CellContext {
    explicit ModelContext(const XlsxPackage& source) : package(source) {}

    const XlsxPackage& package;
    /// The theme's colours, which colour records are resolved with.
    ThemePalette theme;
    /// The document producer, read once on the first chart.
    std::optional<base::Value> producer;
};

/// The styles block (Part of the model that cells point to) from the workbook's first styles relationship.
base::Value build_styles(ModelContext& context, const base::Value& workbook_relationships);
/// A cell colour's ARGB text with the alpha byte as FF (six or eight hex digits); other values as they are.
base::Value argb_value(const base::Value& rgb);
/// The colour record of a SpreadsheetML colour element; null when absent. With a palette, one colour has one
/// record whichever way it is stored: a theme colour also gets the RGB it resolves to, and an RGB colour that is
/// an accent colour of the theme, or one of its picker tints, also gets that theme index and tint; a stored tint
/// within rounding of a picker tint (0.39997558519241921 for 40 %) reads as that tint. `raw_attributes` keeps
/// what the file says.
base::Value color_model(const Element* element, const ThemePalette* palette = nullptr);
/// The number-format record of an evaluated format.
base::Value number_format_value(const NumberFormatSummary& summary);
/// The rich text of a shared-string item or inline string: {text, runs}.
base::Value rich_text(const Element* element);
/// The text of rich text only.
std::string rich_text_plain(const Element* element);

/// One sheet record. For a sheet whose cell table the package indexed, "cells" and "rows" are left null:
/// their records are made from the index when asked for.
base::Value build_sheet(ModelContext& context, const std::string& name, const Element& sheet,
                        const base::Value& relationship);
/// The cells of a sheet's `sheetData` with shared formulas resolved, and its rows.
void build_cells(CellContext& context, const Element* sheet_data, base::Map& cells, base::Map& rows);
/// What a cell record is made of: the cell's attributes, the text of its first `v` and `f` children in the
/// main namespace (the character data before any child of theirs) with the formula's attributes, and its first
/// `is` child. The views live as long as whatever they were read from.
struct CellParts {
    Attributes attributes;
    std::optional<std::string_view> value;
    std::optional<std::string_view> formula;
    Attributes formula_attributes;
    const Element* inline_string = nullptr;
};

/// The record of one cell element as `build_cells` makes it before shared formulas are resolved; null for a
/// cell without a reference.
base::Value cell_record_of(CellContext& context, const Element& c);
base::Value cell_record_of(CellContext& context, const CellParts& parts);
/// The same with the context's cell formats looked up already (once for a batch of cells).
base::Value cell_record_of(CellContext& context, const CellParts& parts, const base::Value* cell_formats);
/// The cell formats (`cell_xfs`) of the context's styles; null when there are none.
const base::Value* cell_formats_of(const CellContext& context);
/// The record of one row element, or of a row start tag's attributes.
base::Value row_record_of(const Element& row);
base::Value row_record_of(Attributes row);

/// Drawings, images and charts of the chosen drawing relationships.
void build_drawings(ModelContext& context, const std::vector<std::string>& ids, const base::Value& sheet_rels,
                    base::Value& drawings, base::Value& charts, base::Value& images);
/// A pivot-table record.
base::Value pivot_table_model(ModelContext& context, const std::string& id, const base::Value& sheet_rels);
/// The workbook's pivot-cache records.
base::Value pivot_cache_models(ModelContext& context, const Element& workbook, const base::Value& workbook_rels);
/// Print settings of a worksheet root.
base::Value page_setup_model(const Element& worksheet);
base::Value page_margins_model(const Element& worksheet);
base::Value print_options_model(const Element& worksheet);
base::Value header_footer_model(const Element& worksheet);

/// Filters, sorting, conditional formats, validations and tables.
base::Value auto_filter_model(const Element* element);
base::Value sort_state_model(const Element* element);
base::Value conditional_formatting_models(const Element& worksheet, const base::Value& styles);
base::Value data_validation_models(const Element& worksheet);
base::Value table_model(ModelContext& context, const std::string& id, const base::Value& sheet_rels);

/// The entries of a map whose keys are texts in the byte order of their keys, the order of sorted JSON.
std::vector<const base::MapEntry*> entries_in_key_order(const base::Map& map);

/// A record {relationship_id, part_name, missing: true} for a related part that is absent.
base::Value missing_part(const std::string& id, const base::Value& part_name);
/// The resolved internal target of a relationship record when that part exists, else nothing.
std::optional<std::string> existing_target(const base::Value* record);

} // namespace zedo::wps_spreadsheet_scoring
