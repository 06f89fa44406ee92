/*
 * Validates and evaluates three operators that look at whole cell ranges: a table look applied
 * directly to cells, tiered-rate formulas, and rows preserved in a copied sheet. Other operator
 * names are passed on to the source37081 functions. Each operator has a check that raises
 * RuleConfigurationError on a malformed expected value, and a matcher that returns false at the
 * first cell or record that does not fit. The matchers read the expected entries without testing
 * for their presence, so a rule must pass validation before it is matched.
 */
#include "wps_spreadsheet_scoring/rules/source_operators.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/regex.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/range_operators.h"
#include "wps_spreadsheet_scoring/rules/range_support.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/source37081.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

[[noreturn]] void refuse(const std::string& message)
{
    throw RuleConfigurationError(message);
}

const Value& expected_of(const Value& rule)
{
    return *rule.get("expected");
}

const Value& null_value()
{
    // Static, because style_part returns a reference to it that must outlive the call.
    static const Value null;
    return null;
}

// The value at a dotted path of keys below a style record; null for every absent part.
const Value& style_part(const Value& style, std::initializer_list<std::string_view> keys)
{
    // The result refers into the given style, not to a copy, so the cell that owns the style has
    // to stay alive while the result is used.
    const Value* current = &style;
    for (std::string_view key : keys) {
        current = current->is_map() ? current->get(key) : nullptr;
        if (current == nullptr) {
            return null_value();
        }
    }
    return *current;
}

bool is_int(const Value& value, long number)
{
    return is_strict_integer(value) && value.as_int() == number;
}

bool is_text(const Value& value, std::string_view text)
{
    return value.is_text() && value.as_text() == text;
}

// An absent fill, an absent pattern type and the text none all count as no fill, because
// style_part turns absence into null.
bool no_pattern(const Value& fill)
{
    const Value& pattern = style_part(fill, {"pattern_type"});
    return pattern.is_null() || is_text(pattern, "none");
}

// The tint is not looked at here. light18_cell tests it separately, while the Light10 header
// accepts theme 5 with whatever tint it has.
bool solid_theme(const Value& fill, long theme)
{
    return is_text(style_part(fill, {"pattern_type"}), "solid") &&
           is_int(style_part(fill, {"foreground_color", "theme"}), theme);
}

// The difference is taken in exact rationals and the tolerance is inclusive. With target 0.8 and
// tolerance 0.001, 0.799 and 0.801 pass and 0.8011 fails; a stored tint such as 0.79998 therefore
// counts as 0.8.
bool near(const Value& value, const char* target, const char* tolerance)
{
    const auto number = finite_decimal(value, ValueMode::Candidate, "");
    if (!number) {
        return false;
    }
    const base::Rational difference = number->to_rational(40000) - base::Decimal::parse(target).to_rational();
    return abs(difference) <= base::Decimal::parse(tolerance).to_rational();
}

bool side_is(const Value& border, std::string_view side, std::string_view style, long theme)
{
    return is_text(style_part(border, {side, "style"}), style) &&
           is_int(style_part(border, {side, "color", "theme"}), theme);
}

bool side_plain(const Value& border, std::string_view side)
{
    const Value& style = style_part(border, {side, "style"});
    return style.is_null() || is_text(style, "none");
}

// The row is counted from the top of the range, starting at 0. Even rows, the header among them,
// need the tinted fill and odd rows need none: in a range starting at sheet row 3, rows 3 and 5
// are filled and row 4 is plain.
bool light18_cell(const Value& style, std::size_t row)
{
    const Value& fill = style_part(style, {"fill"});
    const bool banded = row % 2 == 0;
    if (banded ? !(solid_theme(fill, 6) && near(style_part(fill, {"foreground_color", "tint"}), "0.8", "0.001"))
               : !no_pattern(fill)) {
        return false;
    }
    const Value& bold = style_part(style, {"font", "bold"});
    // The header must say bold is true. In the body an absent bold value is as good as false, and
    // just an explicit true is refused.
    if (!is_int(style_part(style, {"font", "color", "theme"}), 1) ||
        (row == 0 ? !(bold.is_bool() && bold.as_bool()) : (bold.is_bool() && bold.as_bool()))) {
        return false;
    }
    const Value& border = style_part(style, {"border"});
    for (const char* side : {"top", "bottom", "left", "right"}) {
        // The top of the header is the one medium line; the other sides of all cells are thin.
        const bool medium = row == 0 && std::string_view(side) == "top";
        if (!side_is(border, side, medium ? "medium" : "thin", 6)) {
            return false;
        }
    }
    return true;
}

// The header needs a solid fill, bold and font theme 0; body rows need no fill and font theme 1,
// and their bold value is not examined. Vertical lines belong to the outer edges alone, so inner
// cells must have plain sides, while a range one column wide needs both sides drawn.
bool light10_cell(const Value& style, std::size_t row, bool first_column, bool last_column)
{
    const Value& fill = style_part(style, {"fill"});
    const Value& border = style_part(style, {"border"});
    if (row == 0) {
        const Value& bold = style_part(style, {"font", "bold"});
        // The line between the header and the first data row must be stored as the top of the data
        // cell. The header's own bottom side has to be plain, even if both would look the same on
        // screen.
        if (!solid_theme(fill, 5) || !(bold.is_bool() && bold.as_bool()) ||
            !is_int(style_part(style, {"font", "color", "theme"}), 0) || !side_is(border, "top", "thin", 5) ||
            !side_plain(border, "bottom")) {
            return false;
        }
    } else if (!no_pattern(fill) || !is_int(style_part(style, {"font", "color", "theme"}), 1) ||
               !side_is(border, "top", "thin", 5) || !side_is(border, "bottom", "thin", 5)) {
        return false;
    }
    const bool left = first_column ? side_is(border, "left", "thin", 5) : side_plain(border, "left");
    const bool right = last_column ? side_is(border, "right", "thin", 5) : side_plain(border, "right");
    return left && right;
}

bool table_style_matches(const Value& rule, const Selection& selection)
{
    const Value& expected = expected_of(rule);
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    const bool light18 = expected.get("style_name")->as_text() == "TableStyleLight18";
    prefetch_range(selection, bounds);
    for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
        for (long column = bounds.first_column; column <= bounds.last_column; ++column) {
            // The style pointer leads into this cell value, so the cell must be kept in a variable
            // for the rest of the loop body.
            const auto cell = selection.cell(cell_name(column, row));
            const Value* style = cell && cell->is_map() ? cell->get("style") : nullptr;
            if (style == nullptr || !style->is_map()) {
                return false;
            }
            // Taking the index from the range's first row ties the banding to the table and not to
            // the sheet's row numbers.
            const auto index = static_cast<std::size_t>(row - bounds.first_row);
            const bool ok =
                light18 ? light18_cell(*style, index)
                        : light10_cell(*style, index, column == bounds.first_column, column == bounds.last_column);
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

void check_table_style(const Value& expected)
{
    if (!has_exact_keys(expected, {"range", "style_name"})) {
        refuse("cell_range_table_style expected value must contain range and style_name");
    }
    cell_range_bounds(*expected.get("range"));
    const Value& name = *expected.get("style_name");
    // table_style_matches treats every name other than Light18 as Light10, so a further style name
    // must not be admitted here without a matcher of its own.
    if (!is_text(name, "TableStyleLight10") && !is_text(name, "TableStyleLight18")) {
        refuse("cell_range_table_style supports only audited direct Light10/Light18 styles");
    }
}

// Accepts B2 but not b2, $B$2, B0 or a reference with a sheet name. rate_pattern depends on this
// form when it splits the text at its first digit.
bool a1_reference(const Value& value)
{
    static const base::Regex reference("[A-Z]{1,3}[1-9][0-9]*");
    return value.is_text() && reference.fullmatch(value.as_text()).has_value();
}

void check_decimals(const Value& list, const char* bounded, const char* field, bool non_empty, const char* unique)
{
    if (!list.is_list() || (non_empty && list.items().empty()) || list.items().size() > MAX_COMPARISON_ITEMS) {
        refuse(bounded);
    }
    std::vector<base::Rational> seen;
    for (const Value& item : list.items()) {
        const auto number = *finite_decimal(item, ValueMode::Configuration, field);
        const base::Rational exact = number.to_rational(40000);
        // Duplicates are found by exact value, so 1000 and 1000.0 collide. A null unique message
        // turns this test off.
        if (unique != nullptr && std::find(seen.begin(), seen.end(), exact) != seen.end()) {
            refuse(unique);
        }
        seen.push_back(exact);
    }
}

void check_rate_formulas(const Value& expected)
{
    if (!has_exact_keys(expected,
                        {"range", "required_sheet", "required_row_reference_column", "required_parameter_cells",
                         "required_threshold_literals", "forbidden_numeric_literals"})) {
        refuse("formula_range_references expected value has invalid fields");
    }
    cell_range_bounds(*expected.get("range"));
    const Value& sheet = *expected.get("required_sheet");
    if (!sheet.is_text() || sheet.as_text().empty()) {
        refuse("formula_range_references required sheet must be non-empty text");
    }
    if (!strict_column(*expected.get("required_row_reference_column"))) {
        refuse("formula_range_references row-reference column must be an Excel column");
    }
    const Value& cells = *expected.get("required_parameter_cells");
    std::set<std::string> distinct;
    bool valid = cells.is_list() && !cells.items().empty() && cells.items().size() <= MAX_COMPARISON_ITEMS;
    for (std::size_t i = 0; valid && i < cells.items().size(); ++i) {
        // The insertion both records the reference and reports a repeat; the loop stops at the
        // first invalid entry.
        valid = a1_reference(cells.items()[i]) && distinct.insert(cells.items()[i].as_text()).second;
    }
    if (!valid) {
        refuse("formula_range_references parameter cells must be bounded unique A1 references");
    }
    check_decimals(*expected.get("required_threshold_literals"),
                   "formula_range_references thresholds must be a bounded non-empty list",
                   "formula_range_references threshold literal", true,
                   "formula_range_references thresholds must be unique");
    check_decimals(*expected.get("forbidden_numeric_literals"),
                   "formula_range_references forbidden literals must be a bounded list",
                   "formula_range_references forbidden literal", false, nullptr);
}

// Without the backslash, the point in a threshold such as 1.5 would match any character.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// X·Y: X*Y or Y*X.
std::string times(const std::string& x, const std::string& y)
{
    return "(?:" + x + "\\*" + y + "|" + y + "\\*" + x + ")";
}

// The pattern of the six accepted tiered-rate shapes for one row.
std::string rate_pattern(const Value& expected, long row)
{
    const std::string column = expected.get("required_row_reference_column")->as_text();
    // Each dollar sign is optional: for column D and row 5 this accepts D5, $D5, D$5 and $D$5. The
    // row is the one being checked, so a formula that points to another row fails.
    const std::string r = "\\$?" + column + "\\$?" + std::to_string(row);
    std::string sheet;
    // Upper case and no apostrophes, because rate_formulas_match prepares the formula text in the
    // same way.
    for (const char c : base::to_upper(expected.get("required_sheet")->as_text())) {
        if (c != '\'') {
            sheet += c;
        }
    }
    std::vector<std::string> p;
    for (const Value& cell : expected.get("required_parameter_cells")->items()) {
        const std::string& text = cell.as_text();
        // B2 is split into B and 2, so that each half can carry its own optional dollar sign after
        // the sheet name.
        const std::size_t digits = text.find_first_of("0123456789");
        p.push_back(escaped(sheet) + "!\\$?" + text.substr(0, digits) + "\\$?" + text.substr(digits));
    }
    std::vector<base::Decimal> thresholds;
    for (const Value& item : expected.get("required_threshold_literals")->items()) {
        thresholds.push_back(*finite_decimal(item, ValueMode::Configuration, ""));
    }
    // The thresholds may be configured in either order. The parameter cells are not sorted: the
    // first is the rate of the lowest tier and the third that of the highest.
    std::sort(thresholds.begin(), thresholds.end(), [](const base::Decimal& a, const base::Decimal& b) {
        return a.to_rational(40000) < b.to_rational(40000);
    });
    const std::string l = escaped(thresholds[0].to_sci_string());
    const std::string h = escaped(thresholds[1].to_sci_string());
    const std::string c = "(?:" + r + ">=" + h + "|TRUE)";
    // The first three shapes multiply once outside the condition, the last three inside each
    // branch. All put a boundary value in the upper tier. With thresholds 1000 and 5000, an amount
    // of 999 takes p[0], 1000 takes p[1] and 5000 takes p[2], whether the formula tests upwards
    // with < or downwards with >=.
    const std::string shapes[] = {
        times(r, "IF\\(" + r + "<" + l + "," + p[0] + ",IF\\(" + r + "<" + h + "," + p[1] + "," + p[2] + "\\)\\)"),
        times(r, "IF\\(" + r + ">=" + h + "," + p[2] + ",IF\\(" + r + ">=" + l + "," + p[1] + "," + p[0] + "\\)\\)"),
        times(r, "IFS\\(" + r + "<" + l + "," + p[0] + "," + r + "<" + h + "," + p[1] + "," + c + "," + p[2] + "\\)"),
        "IF\\(" + r + "<" + l + "," + times(r, p[0]) + ",IF\\(" + r + "<" + h + "," + times(r, p[1]) + "," +
            times(r, p[2]) + "\\)\\)",
        "IF\\(" + r + ">=" + h + "," + times(r, p[2]) + ",IF\\(" + r + ">=" + l + "," + times(r, p[1]) + "," +
            times(r, p[0]) + "\\)\\)",
        "IFS\\(" + r + "<" + l + "," + times(r, p[0]) + "," + r + "<" + h + "," + times(r, p[1]) + "," + c + "," +
            times(r, p[2]) + "\\)",
    };
    std::string pattern;
    for (const std::string& shape : shapes) {
        pattern += (pattern.empty() ? "(?:" : "|(?:") + shape + ")";
    }
    return pattern;
}

bool rate_formulas_match(const Value& rule, const Selection& selection)
{
    const Value& expected = expected_of(rule);
    // The shapes use exactly three rates and two thresholds. This guard also keeps rate_pattern
    // from indexing past the end of shorter lists, which check_rate_formulas lets through.
    if (expected.get("required_parameter_cells")->items().size() != 3 ||
        expected.get("required_threshold_literals")->items().size() != 2) {
        return false;
    }
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    prefetch_range(selection, bounds);
    for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
        // Just the row number changes in the pattern, so one expression serves all columns of a
        // row.
        const base::Regex shape(rate_pattern(expected, row));
        for (long column = bounds.first_column; column <= bounds.last_column; ++column) {
            const auto cell = selection.cell(cell_name(column, row));
            const Value* formula = cell && cell->is_map() ? cell->get("formula") : nullptr;
            const auto normal = formula != nullptr ? _normalize_formula(*formula) : std::nullopt;
            // A typed-in number has no formula to compare, so one such cell fails the whole range
            // even if its result is right.
            if (!normal) {
                return false;
            }
            std::string comparable;
            for (const char c : base::to_upper(*normal)) {
                if (c != '\'' && c != ' ') {
                    comparable += c;
                }
            }
            if (!shape.fullmatch(comparable)) {
                return false;
            }
        }
    }
    return true;
}

void check_copy(const Value& expected)
{
    if (!has_exact_keys(expected, {"source_sheet", "source_range", "copy_sheet", "copy_range", "ignored_copy_rows",
                                   "order_sensitive"})) {
        refuse("worksheet_copy_preserves expected value has invalid fields");
    }
    for (const char* key : {"source_sheet", "copy_sheet"}) {
        const Value& name = *expected.get(key);
        if (!name.is_text() || name.as_text().empty()) {
            refuse("worksheet_copy_preserves sheet names must be non-empty text");
        }
    }
    const RangeBounds source = cell_range_bounds(*expected.get("source_range"));
    const RangeBounds copy = cell_range_bounds(*expected.get("copy_range"));
    if (source.columns() != copy.columns()) {
        refuse("worksheet_copy_preserves ranges must have equal column counts");
    }
    const Value& ignored = *expected.get("ignored_copy_rows");
    std::set<long> rows;
    bool valid = ignored.is_list();
    for (std::size_t i = 0; valid && i < ignored.items().size(); ++i) {
        const Value& row = ignored.items()[i];
        // The range test comes before get_si, so a huge integer is refused before it could be cut
        // down to a long.
        valid = is_strict_integer(row) && row.as_int() >= copy.first_row && row.as_int() <= copy.last_row &&
                rows.insert(row.as_int().get_si()).second;
    }
    if (!valid) {
        refuse("worksheet_copy_preserves ignored rows must be unique copy-range rows");
    }
    // A source of 10 rows and a copy range of 12 rows fit when two copy rows are ignored: 10 + 2 =
    // 12.
    if (source.rows() + rows.size() != copy.rows()) {
        refuse("worksheet_copy_preserves row counts must match after exclusions");
    }
    if (!expected.get("order_sensitive")->is_bool()) {
        refuse("worksheet_copy_preserves order_sensitive must be boolean");
    }
}

bool copy_matches(const Value& rule, const Selection& selection)
{
    const Value& expected = expected_of(rule);
    if (selection.sheets_of == nullptr && !selection.value().is_map()) {
        return false;
    }
    const Selection source = selection.sheet_cells(expected.get("source_sheet")->as_text());
    const Selection copy = selection.sheet_cells(expected.get("copy_sheet")->as_text());
    if (source.missing() || copy.missing()) {
        return false;
    }
    std::vector<long> ignored;
    for (const Value& row : expected.get("ignored_copy_rows")->items()) {
        ignored.push_back(row.as_int().get_si());
    }
    const auto left = range_row_records(source, cell_range_bounds(*expected.get("source_range")));
    // Rows are left out on the copy side alone, for example a title added above the copied data;
    // the source range is taken whole.
    const auto right = range_row_records(copy, cell_range_bounds(*expected.get("copy_range")), ignored);
    // Equal sizes are needed before the loop, which indexes both lists by the position in the left
    // one.
    if (left.size() != right.size()) {
        return false;
    }
    std::vector<std::string> a;
    std::vector<std::string> b;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const ComparisonKey x = comparison_key(left[i], ValueMode::Candidate);
        const ComparisonKey y = comparison_key(right[i], ValueMode::Candidate);
        if (!x.ok() || !y.ok()) {
            return false;
        }
        a.push_back(x.key);
        b.push_back(y.key);
    }
    // Sorting both key lists ignores the order of rows but not their number: rows x, x, y still
    // differ from x, y, y. Whole rows are compared, so values swapped between two rows are
    // noticed.
    if (!expected.get("order_sensitive")->as_bool()) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
    }
    return a == b;
}

} // namespace

void validate_source_operator(std::string_view name, const Value& rule)
{
    const Value& expected = expected_of(rule);
    if (name == "cell_range_table_style") {
        check_table_style(expected);
    } else if (name == "formula_range_references") {
        check_rate_formulas(expected);
    } else if (name == "worksheet_copy_preserves") {
        check_copy(expected);
    } else {
        validate_source37081(name, rule);
    }
}

bool match_source_operator(std::string_view name, const Value& rule, const Selection& selection)
{
    if (name == "cell_range_table_style") {
        // The selection's value is read just when there is no cell source. A selection with
        // neither a cell source nor a map fails before any cell is asked for.
        return (selection.cells_of != nullptr || selection.value().is_map()) && table_style_matches(rule, selection);
    }
    if (name == "formula_range_references") {
        return (selection.cells_of != nullptr || selection.value().is_map()) && rate_formulas_match(rule, selection);
    }
    if (name == "worksheet_copy_preserves") {
        return copy_matches(rule, selection);
    }
    return match_source37081(name, rule, selection.value());
}

} // namespace zedo::wps_spreadsheet_scoring
