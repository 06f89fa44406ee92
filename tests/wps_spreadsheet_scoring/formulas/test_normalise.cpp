// The formula normaliser, formula matching, the strict range text and the linear semantics.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;

// Turns a refused text into the marker "<null>", so that accepted and refused formulas can share
// one table and be compared as plain strings.
std::string normal(const std::string& text)
{
    return normalize_formula_text(text).value_or("<null>");
}

// A neighbour check proves that names are unique only when the list is sorted, so the order is
// tested first. The last two checks show that the lookup is case-sensitive: a name must already be
// in upper case to be found.
TEST(FormulaNormaliser, FunctionListIsSortedAndUnique)
{
    EXPECT_TRUE(std::is_sorted(FORMULA_FUNCTION_SNAPSHOT.begin(), FORMULA_FUNCTION_SNAPSHOT.end()));
    EXPECT_EQ(std::adjacent_find(FORMULA_FUNCTION_SNAPSHOT.begin(), FORMULA_FUNCTION_SNAPSHOT.end()),
              FORMULA_FUNCTION_SNAPSHOT.end());
    EXPECT_TRUE(is_formula_function("STDEV.S"));
    EXPECT_FALSE(is_formula_function("stdev.s"));
}

TEST(FormulaNormaliser, Texts)
{
    struct Case {
        const char* text;
        const char* normal;
    };
    // The refused texts at the end cover an empty body and each kind of unclosed or mismatched
    // string, bracket, brace and quoted name. In the accepted ones, spaces go where they carry no
    // meaning but stay where one is the intersection operator, as in "A1:A3 B2:B4". Letters are
    // upper-cased except inside double quotes. The _xlfn. prefix is dropped for STDEV.S but kept
    // for NOSUCH.
    const Case cases[] = {
        {"=sum( a1 : a3 )", "SUM(A1:A3)"},
        {"=A1 + B1", "A1+B1"},
        {"SUM(A1:A3 B2:B4)", "SUM(A1:A3 B2:B4)"},
        {"SUM (A1)", "SUM(A1)"},
        {"=\"abc\"&a1", "\"abc\"&A1"},
        {"\"a\"\"b\"&A1", "\"a\"\"b\"&A1"},
        {"_xlfn.STDEV.S(A1:A9)", "STDEV.S(A1:A9)"},
        {"_xlfn.RANK.EQ(A1,A$1:A$9)", "RANK(A1,A$1:A$9)"},
        {"_xlfn.NOSUCH(A1)", "_XLFN.NOSUCH(A1)"},
        {"'my sheet'!a1", "'MY SHEET'!A1"},
        // A quoted name that needs no quotes is the bare name; one that does keeps them.
        {"'Sheet1'!$A$3:$A$10", "SHEET1!$A$3:$A$10"},
        {"'员工信息表'!C3", "员工信息表!C3"},
        {"'固定资产-A018'!C3", "'固定资产-A018'!C3"},
        {"'AB12'!C3", "'AB12'!C3"},
        {"'2024'!C3", "'2024'!C3"},
        {"'it''s'!C3", "'IT''S'!C3"},
        {"Table1[ [#This Row], [Sales] ]", "TABLE1[[#THIS ROW],[SALES]]"},
        {"Table1[[#This Row],[Sales]]", "TABLE1[[#THIS ROW],[SALES]]"},
        {"T['[x]", "T['[X]"},
        {"{1,2;3,4}", "{1,2;3,4}"},
        {"A1#", "A1#"},
        // The logical constants and their function forms are one value: one program stores FALSE(), another FALSE.
        {"=VLOOKUP(A3,S!A:B,2,FALSE())", "VLOOKUP(A3,S!A:B,2,FALSE)"},
        {"=IF(A1,TRUE( ),false)", "IF(A1,TRUE,FALSE)"},
        {"=NOT(TRUE())", "NOT(TRUE)"},
        {"=FALSE(", "<null>"},
        {"  =  ", "<null>"},
        {"=\"abc", "<null>"},
        {"=SUM(A1", "<null>"},
        {"=A1)", "<null>"},
        {"=(A1}", "<null>"},
        {"=A1]", "<null>"},
        {"=T[#x", "<null>"},
        {"=T['x]", "<null>"},
        {"='abc", "<null>"},
    };
    // Many cases expect the same "<null>", so the source text is printed to tell which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(normal(c.text), c.normal) << c.text;
    }
    // Square brackets may nest 16 deep; the 17th level makes the whole text refused. Both sides of
    // the limit are tested.
    std::string deep = "T" + std::string(16, '[') + "x" + std::string(16, ']');
    EXPECT_EQ(normal(deep), "T" + std::string(16, '[') + "X" + std::string(16, ']'));
    EXPECT_EQ(normal(base::concat("T", std::string(17, '['), "x", std::string(17, ']'))), "<null>");
    // The length limit, tested on both sides: an equals sign with 8191 digits passes and one more
    // digit is refused. The equals sign is not part of the result.
    EXPECT_EQ(normal(base::concat("=", std::string(8191, '1'))), std::string(8191, '1'));
    EXPECT_EQ(normal(base::concat("=", std::string(8192, '1'))), "<null>");
    // A value that is not text gives an empty result instead of an error.
    EXPECT_FALSE(_normalize_formula(Value(5)).has_value());
}

// Unlike the full normaliser, this step keeps the case of the name and changes nothing but the
// quotes. Each area of a comma-separated list is judged by itself. 'A1' keeps its quotes because
// the bare name would read as a cell. Quotes inside a double-quoted string and a quote that is
// never closed stay as they are.
TEST(FormulaNormaliser, PlainSheetNamesUnquoted)
{
    EXPECT_EQ(unquote_plain_sheet_names("'Sheet1'!$A$1:$E$10"), "Sheet1!$A$1:$E$10");
    EXPECT_EQ(unquote_plain_sheet_names("'成绩单'!$A$1:$E$10,'my sheet'!$A$1"), "成绩单!$A$1:$E$10,'my sheet'!$A$1");
    EXPECT_EQ(unquote_plain_sheet_names("'A1'!$1:$1"), "'A1'!$1:$1");
    EXPECT_EQ(unquote_plain_sheet_names("\"'x'\"&'y"), "\"'x'\"&'y");
}

TEST(FormulaNormaliser, Matching)
{
    EvaluationContext context;
    // The context is captured by reference, so the calls below fill one shared cache, which the
    // end of the test inspects.
    const auto matches = [&](const char* candidate, const char* expected) {
        return _formula_matches(Value(candidate), Value(expected), &context, std::nullopt);
    };
    EXPECT_TRUE(matches("=sum(a1:a3)", "SUM(A1:A3)"));
    // Case is ignored in function names and references but counts inside a string literal.
    EXPECT_FALSE(matches("=\"abc\"&A1", "\"ABC\"&A1"));
    // Identical texts match even when neither normalises.
    EXPECT_TRUE(matches("=SUM(A1", "SUM(A1"));
    EXPECT_FALSE(matches("=SUM(A1", "SUM(A1)"));
    EXPECT_FALSE(_formula_matches(Value(3), Value("A1"), &context, std::nullopt));
    // The cache is keyed by the candidate as written, with its equals sign and lower-case letters,
    // not by the normal form. A text that cannot be normalised leaves no entry. Both checks rely
    // on the matches made above.
    EXPECT_EQ(context.formula_cache.count("=sum(a1:a3)"), 1U);
    EXPECT_EQ(context.formula_cache.count("=SUM(A1"), 0U);
}

TEST(CellRangeText, BoundsAndMessages)
{
    // A range that passes has the message "ok"; the others hold the exact error text, so a changed
    // wording fails here too.
    struct Case {
        Value range;
        const char* message;
    };
    // The form is checked strictly: no lower case, dollar signs, leading zeros or single cell.
    // Limits are tested in pairs, the last good value and the first bad one. XFD is column 24*676
    // + 6*26 + 4 = 16384. A1:J1000 has 10 * 1000 = 10000 cells and is accepted, while A1:J1001 has
    // 10010 and is refused.
    const Case cases[] = {
        {Value(5), "cell_range_equals range must be text"},
        {Value("b2:c3"), "cell_range_equals range must contain two A1 references"},
        {Value("$B$2:$C$3"), "cell_range_equals range must contain two A1 references"},
        {Value("B2"), "cell_range_equals range must contain two A1 references"},
        {Value("B02:C3"), "cell_range_equals range must contain two A1 references"},
        {Value("C3:B2"), "cell_range_equals range bounds are reversed"},
        {Value("XFD1:XFD2"), "ok"},
        {Value("XFE1:XFE2"), "cell_range_equals range exceeds Excel column XFD"},
        {Value("A1048576:A1048576"), "ok"},
        {Value("A1048577:A1048577"), "cell_range_equals range exceeds Excel row 1048576"},
        {Value("A1:J1000"), "ok"},
        {Value("A1:J1001"), "cell_range_equals range exceeds the supported cell count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::value_error_message([&] { _cell_range_coordinates(c.range); }, "ok"), c.message);
    }
    // Cells are listed row by row, left to right within a row, and both corners are included.
    EXPECT_EQ(_cell_range_coordinates(Value("B2:C3")), (std::vector<std::string>{"B2", "C2", "B3", "C3"}));
}

TEST(LinearFormulas, FormsAndBlocks)
{
    const auto form = [](const char* text) { return _semantic_formula_expression(Value(text)); };
    // The expected form holds B2 with coefficient 1 and everything else at its default. A form
    // equals it only if cancelled terms leave no trace: in (B2+C2)-C2 the coefficient of C2 is 1 -
    // 1 = 0, and C2 must then not count as a cell.
    LinearForm b2;
    b2.cells["B2"] = 1;
    for (const char* text : {"B2*2/2", "(B2+C2)-C2", "+B2", "--B2", "$B$2"}) {
        EXPECT_EQ(form(text), b2) << text;
    }
    // None of these has a linear form: a product of cells, a division by a cell or by zero, a
    // function outside the linear set, a bare range, an intersection and an unfinished text. Each
    // gives an empty result.
    for (const char* text : {"B2*C2", "1/B2", "B2/0", "LOG10(B2)", "B2:C2", "MAX(B2)", "A1:A3 B2:B4", "B2+"}) {
        EXPECT_FALSE(form(text).has_value()) << text;
    }
    const auto block = [](const char* text, const char* operation) {
        return _formula_semantic_matches(Value(text), Value(base::Map{{"operation", operation}, {"range", "B2:D2"}}));
    };
    // However it is written, each text comes down to B2, C2 and D2 with coefficient 1, which is
    // what a sum over the block asks for.
    for (const char* text : {"SUM(B2:D2)", "B2+C2+D2", "SUM(B2,C2,D2)", "SUM(B2:C2)+D2", "SUMPRODUCT(B2:D2)",
                             "2*SUM(B2:D2)/2", "=sum(b2:d2)"}) {
        EXPECT_TRUE(block(text, "sum")) << text;
    }
    // Each misses in its own way: D2 is absent, a constant is left over, B2 has coefficient 2, and
    // the average gives each cell 1/3 instead of 1.
    for (const char* text : {"B2+C2", "SUM(B2:D2)+1", "SUM(B2:D2,B2)", "AVERAGE(B2:D2)"}) {
        EXPECT_FALSE(block(text, "sum")) << text;
    }
    // An average over three cells asks for a coefficient of 1/3 each. AVERAGE(B2:C2,D2) meets this
    // because it counts cells, not arguments.
    for (const char* text : {"AVERAGE(B2:D2)", "SUM(B2:D2)/3", "AVERAGE(B2:C2,D2)"}) {
        EXPECT_TRUE(block(text, "average")) << text;
    }
    // This averages two numbers, the inner sum and D2, so each cell would weigh 1/2 and not the
    // 1/3 that the block needs.
    EXPECT_FALSE(block("AVERAGE(SUM(B2:C2),D2)", "average"));
    // Nesting beyond the parser's depth is simply not linear.
    const std::string deep = std::string(200, '(') + "B2" + std::string(200, ')');
    EXPECT_FALSE(_semantic_formula_expression(Value(deep)).has_value());
}

// A block matches a form that holds each of its cells exactly once with its share and nothing else, with or
// without an evaluation context (which keeps the candidates' forms); cells outside the block, beyond the last
// column or with another share never match, even when the count of cells is right.
TEST(LinearFormulas, BlocksNeedEveryCellOnceWithItsShare)
{
    struct Case {
        const char* formula;
        const char* operation;
        const char* range;
        bool matches;
    };
    // Several misses have three cells like the block, so counting alone would accept them: E2,
    // ZZZ2 and D3 stand in for D2. In SUM(B2:D2)-D2+D2 the coefficient of D2 is 1 - 1 + 1 = 1, so
    // it still matches. A reversed block such as D2:B2 matches nothing, and neither does an
    // operation other than sum or average.
    const Case cases[] = {
        {"B2+C2+D2", "sum", "B2:D2", true},
        {"SUM(B2:C3)", "sum", "B2:C3", true},
        {"D2+C2+B2", "sum", "B2:D2", true},
        {"B2+C2+E2", "sum", "B2:D2", false},
        {"B2+C2+ZZZ2", "sum", "B2:D2", false},
        {"B2+C2+D3", "sum", "B2:D2", false},
        {"B2+B2+C2", "sum", "B2:D2", false},
        {"SUM(B2:D2)*2", "sum", "B2:D2", false},
        {"SUM(B2:D2)-D2+D2", "sum", "B2:D2", true},
        {"(B2+C2)/2", "average", "B2:C2", true},
        {"(B2+C2)/3", "average", "B2:C2", false},
        {"AVERAGE(B2:C2)", "sum", "B2:C2", false},
        {"SUM(B2:D2)", "max", "B2:D2", false},
        {"SUM(B2:D2)", "sum", "D2:B2", false},
        {"B9999999+C2", "sum", "B2:C2", false},
    };
    // One context serves all the cases, so a form kept for one block is used again for another, as
    // with B2+C2+D2 and later formulas on the same cells.
    EvaluationContext context = create_evaluation_context();
    for (const Case& c : cases) {
        const Value expected(base::Map{{"operation", c.operation}, {"range", c.range}});
        EXPECT_EQ(_formula_semantic_matches(Value(c.formula), expected), c.matches) << c.formula << " " << c.range;
        // Twice with the context: the second time the form comes from it.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(_formula_semantic_matches(Value(c.formula), expected, context), c.matches) << c.formula;
        }
    }
}

// Plain SUM/AVERAGE calls of one block are matched without making their form; every such text and its near
// misses must match exactly the blocks that the full path (without a context) matches.
TEST(LinearFormulas, PlainBlockCallsMatchAsTheirForms)
{
    // Beside the plain calls stand texts that differ by one detail: a dollar sign, a space, lower
    // case, a leading zero, a missing bracket, a longer function name, or a row or column just
    // past the sheet's limit.
    const char* const formulas[] = {
        "SUM(B2:D2)",  "=SUM(B2:D2)",     "AVERAGE(B2:D2)", "=AVERAGE(B2:C3)", "SUM(B2:B2)",      "AVERAGE(C3:C3)",
        "SUM(D2:B2)",  "SUM(B2:XFD2)",    "SUM(B2:XFE2)",   "SUM(B2:D1048576)", "SUM(B2:D1048577)", "SUM(A0:B2)",
        "SUM(b2:d2)",  "SUM($B$2:D2)",    "SUM( B2:D2)",    "SUM(B2:D2) ",     "SUM(B2:D2)+0",    "SUM(B2:D02)",
        "SUM(B2)",     "SUM(B2:D2:E2)",   "SUMX(B2:D2)",    "AVERAGE(B2:D2",   "SUM(AAAA2:B2)",   "SUM(B2:D99999999)",
        "SUM(B2,D2)",  "AVERAGEA(B2:D2)", "=sum(B2:D2)",    "SUM(B2:C3)"};
    const char* const ranges[] = {"B2:D2", "B2:B2", "C3:C3", "B2:C3", "B2:XFD2", "D2:B2", "B2:D1048576", "A1:D2"};
    EvaluationContext context = create_evaluation_context();
    for (const char* formula : formulas) {
        for (const char* range : ranges) {
            for (const char* operation : {"sum", "average"}) {
                const Value expected(base::Map{{"operation", operation}, {"range", range}});
                // This compares the two paths with each other, not with a fixed answer, so it
                // would also pass if both were wrong in the same way. The two checks after the
                // loops pin real results.
                EXPECT_EQ(_formula_semantic_matches(Value(formula), expected, context),
                          _formula_semantic_matches(Value(formula), expected))
                    << formula << " " << operation << " " << range;
            }
        }
    }
    // Over a single cell the average has coefficient 1/1 = 1, so it is also the sum. Over B2:XFD2,
    // which has 16383 cells, a sum has coefficient 1 where the average needs 1/16383.
    EXPECT_TRUE(_formula_semantic_matches(Value("=AVERAGE(C3:C3)"),
                                          Value(base::Map{{"operation", "sum"}, {"range", "C3:C3"}}), context));
    EXPECT_FALSE(_formula_semantic_matches(Value("SUM(B2:XFD2)"),
                                           Value(base::Map{{"operation", "average"}, {"range", "B2:XFD2"}}), context));
}

TEST(LinearFormulas, Source37081Formulas)
{
    const auto matches = [](const char* candidate, const char* expected) {
        return _source37081_formula_matches(Value(candidate), Value(expected));
    };
    // The expected lookup. The candidates below may write the last argument as 0, FALSE or
    // FALSE(), quote the sheet name, or fix the column of the key with a dollar sign.
    const char* lookup = "VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)";
    EXPECT_TRUE(matches("=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,0)", lookup));
    // Whole columns A:E are accepted in place of rows 2 to 103.
    EXPECT_TRUE(matches("=vlookup($A3,'上机成绩'!A:E,5,FALSE)", lookup));
    EXPECT_TRUE(matches("=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE())", lookup));
    EXPECT_TRUE(matches("=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,0)", "VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE())"));
    // A bounded table must have the same rows: starting at row 1 fails although it covers all the
    // expected rows, and so does ending at row 100. The key cell and the result column must agree
    // as well.
    EXPECT_FALSE(matches("=VLOOKUP(A3,上机成绩!A1:E103,5,FALSE)", lookup));
    EXPECT_FALSE(matches("=VLOOKUP(A3,上机成绩!A2:E100,5,FALSE)", lookup));
    EXPECT_FALSE(matches("=VLOOKUP(A4,上机成绩!A2:E103,5,FALSE)", lookup));
    EXPECT_FALSE(matches("=VLOOKUP(A3,上机成绩!A2:E103,2,FALSE)", lookup));
    // 30% and 0.3 are the same weight when the candidate has the percent sign. The last check
    // shows that the arguments cannot be swapped: decimals in the candidate do not match percents
    // in the expected formula.
    EXPECT_TRUE(matches("B3*30%+C3*70%", "B3*0.3+C3*0.7"));
    EXPECT_FALSE(matches("B3*30%+C3*60%", "B3*0.3+C3*0.7"));
    EXPECT_FALSE(matches("B3*0.3+C3*0.7", "B3*30%+C3*70%"));
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
