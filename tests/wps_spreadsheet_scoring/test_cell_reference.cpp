/*
 * Checks the arithmetic on cell addresses: column letters to numbers and back, the parsing of
 * cells and ranges, row shifts, and the rewriting of a formula that moves to another cell. Rows
 * are handled as decimal text, so they may be longer than a machine integer, while columns are
 * numbers starting at 1. The formula cases at the end combine these pieces, as moving a reference
 * means parsing it, shifting its relative parts and writing it back.
 */
#include <gtest/gtest.h>

#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/formulas/translate.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

TEST(CellReference, ColumnLettersRoundTrip)
{
    EXPECT_EQ(column_number("A"), 1);
    EXPECT_EQ(column_number("z"), 26);
    EXPECT_EQ(column_number("AA"), 27);
    EXPECT_EQ(column_number("xfd"), 16384);
    EXPECT_FALSE(column_number("ABCD"));
    EXPECT_FALSE(column_number(""));
    EXPECT_FALSE(column_number("A1"));
    // The values sit on both sides of a change in length or last letter: 26 is Z and 27 AA, 52 is
    // AZ and 53 BA, 702 is ZZ and 703 AAA.
    for (std::int64_t n : {1, 26, 27, 52, 53, 702, 703, 16384}) {
        EXPECT_EQ(column_number(column_letters(n)), n) << n;
    }
    EXPECT_EQ(column_letters(0), "");
}

TEST(CellReference, ParsesCellsAndRanges)
{
    const auto cell = parse_cell_reference("$c$12");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->column, 3);
    EXPECT_EQ(cell->row, "12");
    for (const char* bad : {"A0", "A01", "1A", "ABCD1", "A", "$$A1", "A1 ", "A$$1", ""}) {
        EXPECT_FALSE(parse_cell_reference(bad)) << bad;
    }
    // The row limit is 100 digits, so one digit more is refused.
    EXPECT_TRUE(parse_cell_reference("A" + std::string(100, '9')));
    EXPECT_FALSE(parse_cell_reference("A" + std::string(101, '9')));

    // The corners are given in reverse and get sorted for each axis: columns D and B become 2 to
    // 4, rows 9 and 2 become 2 to 9.
    const auto range = parse_range_reference("D9:B2");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first_column, 2);
    EXPECT_EQ(range->first_row, "2");
    EXPECT_EQ(range->last_column, 4);
    EXPECT_EQ(range->last_row, "9");
    EXPECT_TRUE(range_contains(*range, *parse_cell_reference("C5")));
    EXPECT_FALSE(range_contains(*range, *parse_cell_reference("C10")));
    EXPECT_FALSE(parse_range_reference("A1:"));
    EXPECT_FALSE(parse_range_reference("A1:B2:C3"));
    EXPECT_TRUE(parse_range_reference("C2"));
}

TEST(CellReference, ShiftsLongRowsExactly)
{
    EXPECT_EQ(shift_row("9", 1), "10");
    EXPECT_EQ(shift_row("10", -9), "1");
    // 10 - 10 gives row 0, which does not exist, so there is no result.
    EXPECT_FALSE(shift_row("10", -10));
    // The carry runs through all thirty nines and adds a digit; the next line borrows back through
    // the zeros and drops it.
    EXPECT_EQ(shift_row(std::string(30, '9'), 1), "1" + std::string(30, '0'));
    EXPECT_EQ(shift_row("1" + std::string(30, '0'), -1), std::string(30, '9'));
}

struct TranslateCase {
    const char* formula;
    std::int64_t columns;
    std::int64_t rows;
    const char* expected;
};

TEST(FormulaTranslate, MovesRelativePartsOnly)
{
    // The formulas have no leading "=". Quoted texts, function names such as LOG10 and longer
    // names such as _A1 stay as they are, even where they look like cells. A shift below column or
    // row 1 turns the reference into #REF! but keeps its sheet prefix. There is no upper bound on
    // columns here: XFD is 16384, and one further gives XFE.
    const TranslateCase cases[] = {
        {"A2+$B$1", 0, 2, "A4+$B$1"},
        {"'My Sheet'!A1*2", 0, 1, "'My Sheet'!A2*2"},
        {"'It''s'!B3", 1, 0, "'It''s'!C3"},
        {"Sheet1!$A1+A$1", 1, 1, "Sheet1!$A2+B$1"},
        {"\"A1\"&A1", 0, 1, "\"A1\"&A2"},
        {"\"say \"\"A1\"\"\"&B1", 0, 1, "\"say \"\"A1\"\"\"&B2"},
        {"\"unterminated A1", 0, 1, "\"unterminated A1"},
        {"LOG10(A1)", 0, 1, "LOG10(A2)"},
        {"LOG10 (A1)", 0, 1, "LOG10 (A2)"},
        {"SUM(A1:B2)", 1, 1, "SUM(B2:C3)"},
        {"SUM(A:C)", 1, 0, "SUM(B:D)"},
        {"SUM($A:C)", 1, 0, "SUM($A:D)"},
        {"SUM(1:3)", 0, 2, "SUM(3:5)"},
        {"A1", -1, 0, "#REF!"},
        {"Data!A1", 0, -1, "Data!#REF!"},
        {"SUM(A:B)", -1, 0, "SUM(#REF!)"},
        {"x.A1+_A1+A1_+$A1", 0, 1, "x.A1+_A1+A1_+$A2"},
        {"a1+xfd2", 1, 0, "B1+XFE2"},
        {"ABCD1+A01", 1, 1, "ABCD1+A01"},
        {"TRUE+PI()", 5, 5, "TRUE+PI()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate_formula(c.formula, c.columns, c.rows), c.expected) << c.formula;
    }
    const std::string long_row = "A" + std::string(100, '9');
    // The shift would need 101 digits, over the row limit, so the reference is lost; a shift of
    // zero leaves it whole.
    EXPECT_EQ(translate_formula(long_row, 0, 1), "#REF!");
    EXPECT_EQ(translate_formula(long_row, 0, 0), long_row);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
