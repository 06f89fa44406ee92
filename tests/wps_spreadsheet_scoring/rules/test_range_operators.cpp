// The range and source-bound operators on small models given as plain values.
#include <gtest/gtest.h>

#include "base/json.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;

Value json(const std::string& text)
{
    return base::json::parse(text);
}

// A sheet "S" whose cells are given as {reference: value}; cells holding a text that starts with "=" get it
// as their formula instead.
Value sheet_model(const std::string& cells_json, const std::string& extra = "")
{
    // Builds every cell as a record with both a value and a formula key, so that field paths find
    // either one in each cell.
    base::Map cells;
    const Value given_cells = json(cells_json);
    for (const auto& entry : given_cells.as_map()) {
        base::Map record;
        const Value& given = entry.value;
        const bool formula = given.is_text() && given.as_text().starts_with("=");
        // A formula cell gets a null value, as no calculation takes place here.
        record.set("value", formula ? Value() : given);
        // The formula is stored without its equals sign: "=B2+C2" becomes "B2+C2".
        record.set("formula", formula ? Value(given.as_text().substr(1)) : Value());
        cells.set(entry.key, Value(record));
    }
    // The extra text is pasted between the braces, so it must be bare JSON members. The cells are
    // set afterwards on the parsed sheet.
    Value sheet = json("{" + extra + "}");
    sheet.as_map().set("cells", Value(cells));
    base::Map sheets;
    sheets.set("S", sheet);
    return base::Map{{"sheets", Value(sheets)}};
}

// The status of the rule's row, or the message of its refusal.
std::string run(const Value& model, const std::string& fields, bool bound = false)
{
    // The fields are pasted in behind a comma, so they must be a non-empty run of JSON members
    // without an outer brace. With bound set, the rule also names source 37081, which the
    // source37081 operators insist on.
    const Value rule = json(std::string(R"({"id": "R1", "score_units": 1, )") +
                            (bound ? R"("source_internal_id": 37081, )" : "") + fields + "}");
    std::string status;
    // On a refusal the assignment in the lambda never happens, so status stays empty and the
    // message is returned instead. Callers can therefore compare statuses and messages in the same
    // way.
    const std::string refusal =
        testing::value_error_message([&] { status = evaluate_rule(model, rule).get("status")->as_text(); }, "");
    return refusal.empty() ? status : refusal;
}

TEST(CellRangeEquals, FieldsPerCell)
{
    const Value model = sheet_model(R"x({"B2": 1, "C2": 2, "B3": "=SUM(A1:A3)", "C3": "=B2+C2"})x");
    const std::string cells = R"("operator": "cell_range_equals", "selector": "sheets.S.cells", )";
    // The list form gives each cell its own expected value in range order: 1 for B2 and 2 for C2.
    EXPECT_EQ(run(model, cells + R"("expected": {"range": "B2:C2", "fields": [
                  {"path": "value", "operator": "equals", "values": [1, 2]}]})"),
              "correct");
    // A single value applies to every cell of the range, so C2 with its 2 fails.
    EXPECT_EQ(run(model, cells + R"("expected": {"range": "B2:C2", "fields": [
                  {"path": "value", "operator": "equals", "value": 1}]})"),
              "wrong");
    // Letter case and the leading equals sign do not matter: "=sum(a1:a3)" matches the stored
    // "SUM(A1:A3)".
    EXPECT_EQ(run(model, cells + R"x("expected": {"range": "B3:B3", "fields": [
                  {"path": "formula", "operator": "formula_equals", "value": "=sum(a1:a3)"}]})x"),
              "correct");
    // The alternatives are not tied to a position; each cell must match one of them, here B3 the
    // first and C3 the second.
    EXPECT_EQ(run(model, cells + R"x("expected": {"range": "B3:C3", "fields": [
                  {"path": "formula", "operator": "formula_one_of", "value": ["SUM(A1:A3)", "B2+C2"]}]})x"),
              "correct");
    // The semantic form looks at what is added up, so "B2+C2" counts as a sum over B2:C2 without
    // the SUM function.
    EXPECT_EQ(run(model, cells + R"("expected": {"range": "C3:C3", "fields": [
                  {"path": "formula", "operator": "formula_semantic",
                   "value": {"operation": "sum", "range": "B2:C2"}}]})"),
              "correct");
    // A cell the sheet does not hold fails the match; the answer names the range.
    const Value rule = json(R"({"id": "R1", "score_units": 1, )" + cells + R"("expected": {"range": "B2:D2",
        "fields": [{"path": "value", "operator": "equals", "value": 1}]}})");
    const Value row = evaluate_rule(model, rule);
    EXPECT_EQ(row.get("status")->as_text(), "wrong");
    // The items hold the outcome and the range only and do not name the cell that failed.
    EXPECT_EQ(base::json::dumps_canonical(*row.get("candidate_answer")->get("items")),
              R"([{"key":"matched","value":false},{"key":"range","value":"B2:D2"}])");
}

TEST(CellRangeEquals, ValidationMessages)
{
    // The sheet has no cells, yet a faulty rule must be refused with its message and not graded as
    // a wrong answer.
    const Value model = sheet_model("{}");
    const std::string head = R"("operator": "cell_range_equals", "selector": "sheets.S.cells", "expected": )";
    struct Case {
        std::string expected;
        const char* message;
    };
    // Each case breaks one requirement of the expected value. B2:C3 has four cells, for instance,
    // so a list of three values is refused, and a bare reference such as "A1" is not accepted as a
    // formula alternative.
    const Case cases[] = {
        {R"({"range": "B2:C3"})", "cell_range_equals expected value must contain range and fields"},
        {R"({"range": "B2:C3", "fields": []})", "cell_range_equals fields must be a bounded non-empty list"},
        {R"({"range": "B2:C3", "fields": [1]})", "cell_range_equals field must be a dictionary"},
        {R"({"range": "B2:C3", "fields": [{"path": "value", "operator": "equals"}]})",
         "cell_range_equals field must contain path, operator and value(s)"},
        {R"({"range": "B2:C3", "fields": [{"path": "a[0]", "operator": "equals", "value": 1}]})",
         "cell_range_equals field path must use bounded keys"},
        {R"({"range": "B2:C3", "fields": [{"path": "value", "operator": "contains", "value": 1}]})",
         "cell_range_equals field operator must be equals, formula_equals, formula_one_of, or formula_semantic"},
        {R"({"range": "B2:C3", "fields": [{"path": "value", "operator": "equals", "values": [1, 2, 3]}]})",
         "cell_range_equals values must match the range cell count"},
        {R"({"range": "B2:C3", "fields": [{"path": "formula", "operator": "formula_equals", "value": "=("}]})",
         "cell_range_equals formula value is empty or invalid"},
        {R"({"range": "B2:C3", "fields": [{"path": "formula", "operator": "formula_one_of", "value": ["A1"]}]})",
         "cell_range_equals formula alternatives must contain valid formulas"},
        {R"({"range": "B2:C3", "fields": [{"path": "formula", "operator": "formula_semantic",
            "value": {"operation": "max", "range": "B2:C2"}}]})",
         "cell_range_equals semantic formula must contain an audited operation and range"},
        {R"({"range": "B2:C3", "fields": [{"path": "formula", "operator": "formula_source37081", "value": "A1"}]})",
         "source37081 formula requires exact source binding"},
        {R"({"range": "b2:c3", "fields": [{"path": "value", "operator": "equals", "value": 1}]})",
         "cell_range_equals range must contain two A1 references"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(model, head + c.expected), c.message) << c.expected;
    }
}

TEST(RangeOperators, CoversSortsAndUniqueRecords)
{
    // The model is nothing but the sqref text, so the result depends on the areas alone.
    const auto covers = [](const std::string& sqref, const std::string& wanted) {
        const Value model = json(R"({"sqref": ")" + sqref + R"("})");
        return run(model, R"("operator": "cell_range_covers", "selector": "sqref", "expected": ")" + wanted + "\"");
    };
    // Areas as programs store them: whole columns, single cells, pieces in any order and overlapping.
    const struct {
        // Areas are separated by spaces and count as a union. "A1:A5 A7:A10" misses A6, while
        // "B1:B3 A1:C1 A3:C3 A2 C2" fills all nine cells of A1:C3 only together with C2. One
        // malformed piece fails the whole text: "A1:A20 c5" is wrong although A1:A20 alone would
        // cover A2:A10. Row 1048576 is the last one of a sheet, so A1048577 is malformed too.
        const char* sqref;
        const char* wanted;
        const char* status;
    } areas[] = {
        {"A1:A20", "A2:A10", "correct"},
        {"A1:A5 A6:A10", "A2:A10", "correct"},
        {"A1:A5 A7:A10", "A2:A10", "wrong"},
        {"A1:A20 C5", "A2:A10", "correct"},
        {"C1:C1048576", "C3:C224", "correct"},
        {"A1:XFD1048576", "B2:K1001", "correct"},
        {"C1:C1048576", "B3:C224", "wrong"},
        {"A2", "A2:A2", "correct"},
        {"A2 A3 A4", "A2:A4", "correct"},
        {"A2 A4", "A2:A4", "wrong"},
        {"A6:B10 A1:B5", "A1:B10", "correct"},
        {"A1:B6 A5:B10", "A1:B10", "correct"},
        {"A1:A10 C1:C10", "A1:C10", "wrong"},
        {"B1:B3 A1:C1 A3:C3 A2 C2", "A1:C3", "correct"},
        {"B1:B3 A1:C1 A3:C3 A2", "A1:C3", "wrong"},
        {"", "A2:A10", "wrong"},
        {"A1:A20 c5", "A2:A10", "wrong"},
        {"A1:A20 $C$5", "A2:A10", "wrong"},
        {"A20:A1", "A2:A10", "wrong"},
        {"A1:A1048577", "A2:A10", "wrong"},
    };
    for (const auto& area : areas) {
        EXPECT_EQ(covers(area.sqref, area.wanted), area.status) << area.sqref << " / " << area.wanted;
    }
    // The wanted range keeps the cell limit of every rule range.
    EXPECT_EQ(covers("A1:J1001", "A1:J1001"), "cell_range_equals range exceeds the supported cell count");

    // The range is fixed at D1:D3; key is the JSON of the one sort key.
    const auto sorted = [](const std::string& cells, const std::string& key) {
        return run(sheet_model(cells), R"("operator": "cell_range_sorted_by", "selector": "sheets.S.cells",
                   "expected": {"range": "D1:D3", "keys": [)" +
                                           key + "]}");
    };
    const std::string descending = R"({"column": "D", "direction": "descending"})";
    // Equal neighbours do not break the order.
    EXPECT_EQ(sorted(R"({"D1": 90, "D2": 90, "D3": 85})", descending), "correct");
    EXPECT_EQ(sorted(R"({"D1": 85, "D2": 90, "D3": 80})", descending), "wrong");
    // Text among numbers has no place in a numeric order, so the column is wrong instead of the
    // text being skipped.
    EXPECT_EQ(sorted(R"({"D1": 90, "D2": "x", "D3": 85})", descending), "wrong");
    // D3 is missing, and a range with a gap does not count as sorted.
    EXPECT_EQ(sorted(R"({"D1": 90, "D2": 88})", descending), "wrong");
    // Numbers of both kinds are ordered exactly: an integer beyond what a double holds is not taken for the float
    // next to it, and the two zeros are equal.
    const std::string ascending = R"({"column": "D", "direction": "ascending"})";
    // A double cannot hold 9007199254740993 and rounds it to 9007199254740992. If both sides were
    // converted to double, the ascending check would see equal numbers and accept the row that
    // really falls by one. The value -9223372036854775809 lies one below the 64-bit minimum, so it
    // must not wrap or be clamped either.
    const struct {
        const char* cells;
        const char* status;
    } numbers[] = {
        {R"({"D1": 1, "D2": 1.5, "D3": 2})", "correct"},
        {R"({"D1": 2, "D2": 1.5, "D3": 3})", "wrong"},
        {R"({"D1": -0.0, "D2": 0, "D3": 0.0})", "correct"},
        {R"({"D1": 0.1, "D2": 0.30000000000000004, "D3": 0.3})", "wrong"},
        {R"({"D1": 9007199254740992.0, "D2": 9007199254740993, "D3": 9007199254740993})", "correct"},
        {R"({"D1": 9007199254740993, "D2": 9007199254740992.0, "D3": 9007199254740992.0})", "wrong"},
        {R"({"D1": -9223372036854775809, "D2": -9223372036854775808, "D3": 1e300})", "correct"},
        {R"({"D1": 1, "D2": "1", "D3": 2})", "wrong"},
    };
    for (const auto& row : numbers) {
        EXPECT_EQ(sorted(row.cells, ascending), row.status) << row.cells;
    }
    // With ordered_values, ascending means the order of this list and not that of the texts. The
    // value_counts state how often each listed value must occur.
    const std::string grades =
        R"({"column": "D", "direction": "ascending", "ordered_values": ["高", "中", "低"], "value_counts": [1, 1, 1]})";
    EXPECT_EQ(sorted(R"({"D1": "高", "D2": "中", "D3": "低"})", grades), "correct");
    // The order is right, but the counts are 1, 2 and 0 instead of 1, 1 and 1.
    EXPECT_EQ(sorted(R"({"D1": "高", "D2": "中", "D3": "中"})", grades), "wrong");
    // Without value_counts the same column passes: repeats are allowed, and a listed value may be
    // absent.
    EXPECT_EQ(sorted(R"({"D1": "高", "D2": "中", "D3": "中"})",
                     R"({"column": "D", "direction": "ascending", "ordered_values": ["高", "中", "低"]})"),
              "correct");
    // The range has only column D, so a key on column E is refused before any cell matters.
    EXPECT_EQ(sorted("{}", R"({"column": "E", "direction": "ascending"})"),
              "cell_range_sorted_by columns must be unique and inside the range");
    // One listed value with a count of 2 cannot account for the three rows of the range.
    EXPECT_EQ(sorted("{}", R"({"column": "D", "direction": "ascending", "ordered_values": ["a"],
                               "value_counts": [2]})"),
              "cell_range_sorted_by value_counts must be non-negative integers matching ordered_values and the row "
              "count");

    // The range has four rows for three records, which leaves room for one blank row.
    const auto unique = [](const std::string& cells) {
        return run(sheet_model(cells), R"("operator": "cell_range_unique_records", "selector": "sheets.S.cells",
                   "expected": {"range": "A1:B4", "record_count": 3})");
    };
    EXPECT_EQ(unique(R"({"A1": 1, "B1": "x", "A2": 2, "B2": "y", "A3": 3, "B3": "z"})"), "correct");
    // A4 alone is enough to make row 4 a record, which gives four instead of three.
    EXPECT_EQ(unique(R"({"A1": 1, "B1": "x", "A2": 2, "B2": "y", "A3": 3, "B3": "z", "A4": 4})"), "wrong");
    // Rows 1 and 2 both hold 1 and "x", so they are the same record.
    EXPECT_EQ(unique(R"({"A1": 1, "B1": "x", "A2": 1, "B2": "x", "A3": 3, "B3": "z"})"), "wrong");
}

TEST(RangeOperators, ColumnsAndCopies)
{
    // Column records give their span as numbers, so B:D stands for columns 2 to 4.
    const auto columns = [](const char* list) {
        const Value model = json(std::string(R"({"columns": )") + list + "}");
        return run(model, R"("operator": "column_range_equals", "selector": "columns",
                   "expected": {"range": "B:D", "fields": [{"path": "width", "operator": "equals", "value": 12.0}]})");
    };
    EXPECT_EQ(columns(R"([{"min": 2, "max": 4, "width": 12.0}])"), "correct");
    // Column 3 is described twice. This fails even though both records give the same width.
    EXPECT_EQ(columns(R"([{"min": 2, "max": 4, "width": 12.0}, {"min": 3, "max": 3, "width": 12.0}])"), "wrong");
    // The record ends at column 3, so D has no width to compare.
    EXPECT_EQ(columns(R"([{"min": 2, "max": 3, "width": 12.0}])"), "wrong");

    // The copy repeats the two source rows as its rows 1 and 3, with an extra row "新" between
    // them.
    Value model = sheet_model(R"({"A1": "名", "B1": 1, "A2": "乙", "B2": 2})");
    base::Map copy;
    copy.set("cells", *sheet_model(R"({"A1": "名", "B1": 1, "A2": "新", "A3": "乙", "B3": 2})")
                           .get("sheets")
                           ->get("S")
                           ->get("cells"));
    // The copy goes into the same model as sheet C, because the operator selects all sheets and
    // finds both by name.
    model.as_map().find("sheets")->as_map().set("C", Value(copy));
    const auto copied = [&](const char* ignored, bool order) {
        return run(model, std::string(R"("operator": "worksheet_copy_preserves", "selector": "sheets",
                   "expected": {"source_sheet": "S", "source_range": "A1:B2", "copy_sheet": "C",
                   "copy_range": "A1:B3", "ignored_copy_rows": )") +
                              ignored + R"(, "order_sensitive": )" + (order ? "true" : "false") + "}");
    };
    // Leaving out row 2 pairs rows 1 and 3 with the source rows 1 and 2, in order.
    EXPECT_EQ(copied("[2]", true), "correct");
    // With row 1 left out, "名" has no partner among rows 2 and 3, so ignoring the order does not
    // help.
    EXPECT_EQ(copied("[1]", false), "wrong");
    // Three copy rows face two source rows. This is a refusal of the rule, not a wrong answer.
    EXPECT_EQ(copied("[]", true), "worksheet_copy_preserves row counts must match after exclusions");
    // Row 4 lies outside A1:B3, so it cannot be excluded.
    EXPECT_EQ(copied("[4]", true), "worksheet_copy_preserves ignored rows must be unique copy-range rows");
}

TEST(RangeOperators, TieredRateFormulas)
{
    // The model holds just the formula in D2, without C2 or the sheet 参数, so the verdict comes
    // from the structure of the formula and not from a calculated result.
    const auto rates = [](const char* formula, const char* thresholds = "[60, 80]") {
        const Value model = sheet_model(std::string(R"({"D2": ")") + formula + R"("})");
        return run(model, std::string(R"("operator": "formula_range_references", "selector": "sheets.S.cells",
                   "expected": {"range": "D2:D2", "required_sheet": "参数", "required_row_reference_column": "C",
                   "required_parameter_cells": ["B1", "B2", "B3"], "required_threshold_literals": )") +
                              thresholds + R"(, "forbidden_numeric_literals": [0.1]})");
    };
    // This and the next two formulas express the same tiers: a factor outside the IF, descending
    // comparisons with the factor in each branch, and IFS closing with TRUE. All must pass, with
    // or without dollar signs.
    EXPECT_EQ(rates("=C2*IF(C2<60,参数!$B$1,IF(C2<80,参数!$B$2,参数!$B$3))"), "correct");
    EXPECT_EQ(rates("=IF(C2>=80,参数!B3*C2,IF(C2>=60,C2*参数!B2,C2*参数!B1))"), "correct");
    EXPECT_EQ(rates("=IFS(C2<60,C2*参数!B1,C2<80,C2*参数!B2,TRUE,C2*参数!B3)"), "correct");
    // The first tier ends at 59 instead of the required 60.
    EXPECT_EQ(rates("=C2*IF(C2<59,参数!$B$1,IF(C2<80,参数!$B$2,参数!$B$3))"), "wrong");
    // The formula in row 2 reads C3, but the reference in column C must be on the formula's own
    // row.
    EXPECT_EQ(rates("=C3*IF(C3<60,参数!$B$1,IF(C3<80,参数!$B$2,参数!$B$3))"), "wrong");
    // 60 and 60.0 are the same number, so the rule is refused whatever the formula is.
    EXPECT_EQ(rates("=C2", "[60, 60.0]"), "formula_range_references thresholds must be unique");
}

TEST(RangeOperators, TableStyles)
{
    // A header cell differs by bold font and a medium top border, a banded one by its solid fill;
    // the other borders and the font colour are the same in all variants.
    const auto cell = [](bool header, bool banded) {
        const char* fill = banded ? R"({"pattern_type": "solid", "foreground_color": {"theme": 6, "tint": 0.7999}})"
                                  : R"({"pattern_type": null})";
        const char* top = header ? "medium" : "thin";
        return std::string(R"({"style": {"fill": )") + fill + R"(, "font": {"bold": )" + (header ? "true" : "false") +
               R"(, "color": {"theme": 1}}, "border": {"top": {"style": ")" + top +
               R"(", "color": {"theme": 6}}, "bottom": {"style": "thin", "color": {"theme": 6}},
               "left": {"style": "thin", "color": {"theme": 6}}, "right": {"style": "thin", "color": {"theme": 6}}}}})";
    };
    const auto styled = [&](const std::string& a1, const std::string& a2) {
        const Value model = json(R"({"cells": {"A1": )" + a1 + R"(, "A2": )" + a2 + "}}");
        return run(model, R"("operator": "cell_range_table_style", "selector": "cells",
                   "expected": {"range": "A1:A2", "style_name": "TableStyleLight18"})");
    };
    // The header is filled and the row below it is not, which is the accepted pattern; filling A2
    // as well breaks it in the next check.
    EXPECT_EQ(styled(cell(true, true), cell(false, false)), "correct");
    EXPECT_EQ(styled(cell(true, true), cell(false, true)), "wrong");
    // The fills are right, but A1 lacks the bold font and medium top border of a header.
    EXPECT_EQ(styled(cell(false, true), cell(false, false)), "wrong");
    // The style name is checked before the cells, so even an empty model gives the refusal.
    EXPECT_EQ(run(json("{}"), R"("operator": "cell_range_table_style", "selector": "cells",
                  "expected": {"range": "A1:A2", "style_name": "TableStyleMedium2"})"),
              "cell_range_table_style supports only audited direct Light10/Light18 styles");
}

TEST(Source37081, FootersAndConditionalFormats)
{
    // The text is pasted into JSON, so quotes inside a footer need a backslash that survives the
    // C++ literal; this is why the font code below is written with three backslashes.
    const auto footer = [](const char* text) {
        const Value model =
            json(std::string(R"({"sheets": {"期评成绩": {"header_footer": {"odd_footer": ")") + text + R"("}}}})");
        return run(model, R"("operator": "source37081_footer",
                   "selector": "sheets[\"期评成绩\"].header_footer.odd_footer", "expected": "&L&P")",
                   true);
    };
    // In footer codes &L, &C and &R open the left, centre and right sections, and &P is the page
    // number. The operator wants the page number alone on the left.
    EXPECT_EQ(footer("&L&P"), "correct");
    // Font and size codes change only the look and are passed over.
    EXPECT_EQ(footer("&\\\"宋体,常规\\\"&12&L&P"), "correct");
    // Added text, a second page number on the right, a centred one, a page total or a dangling
    // ampersand each make the footer wrong.
    EXPECT_EQ(footer("&L第&P页"), "wrong");
    EXPECT_EQ(footer("&L&P&R&P"), "wrong");
    EXPECT_EQ(footer("&C&P"), "wrong");
    EXPECT_EQ(footer("&L&P&N"), "wrong");
    EXPECT_EQ(footer("&L&P&"), "wrong");
    const Value none = json("{}");
    // The expected text is the right one, but the rule lacks the source id and is refused for
    // that.
    EXPECT_EQ(run(none, R"("operator": "source37081_footer",
                  "selector": "sheets[\"期评成绩\"].header_footer.odd_footer", "expected": "&L&P")"),
              "source37081 operator requires exact source binding");
    // Here the id is present, but the expected footer is not the fixed target, so the rule itself
    // has drifted.
    EXPECT_EQ(run(none, R"("operator": "source37081_footer",
                  "selector": "sheets[\"期评成绩\"].header_footer.odd_footer", "expected": "&R&P")",
                  true),
              "source37081 footer target drift");

    // The wanted format is the second block; an unrelated one stands before it.
    const Value model = json(R"({"sheets": {"期评成绩": {"conditional_formatting": [
        {"sqref": "A1:A9", "rules": [{"type": "expression", "formulas": ["TRUE"]}]},
        {"sqref": "F3:F104", "rules": [{"type": "cellIs", "operator": "lessThan", "formulas": ["60"],
         "differential_format": {"fill": {"pattern_type": "solid", "background_color": {"rgb": "FFFFC7CE"}}}}]}
    ]}}})");
    // The selector always says index 0, yet the checks below succeed with the block at index 1, so
    // the position in the list does not decide which block is read.
    const auto property = [&](const Value& on, const char* path, const char* expected) {
        return run(on,
                   std::string(R"("operator": "source37081_cf_property",
                   "selector": "sheets[\"期评成绩\"].conditional_formatting[0].)") +
                       path + R"(", "expected": ")" + expected + R"(")",
                   true);
    };
    EXPECT_EQ(property(model, "sqref", "F3:F104"), "correct");
    EXPECT_EQ(property(model, "rules[0].differential_format.fill.background_color.rgb", "FFFFC7CE"), "correct");
    // With no sheet to look at, the result is incomplete and not wrong.
    EXPECT_EQ(property(json("{}"), "sqref", "F3:F104"), "incomplete");
    // The range ends one row beyond the fixed target F3:F104, so the rule is refused before it can
    // grade the model.
    EXPECT_EQ(property(model, "sqref", "F3:F105"), "source37081 conditional target drift");
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
