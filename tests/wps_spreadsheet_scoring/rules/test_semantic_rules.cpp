// The semantic rule builder: the telling step shapes build to their exact rule trees (assertion order, ids,
// composites, number-format expansion, domain splits, stage branches, pruning), and the builder refuses
// questions that disagree with its tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"
#include "base/value.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_spreadsheet_scoring/rules/semantic_rules.h"
#include "wps_spreadsheet_scoring/spreadsheet_bank_fixture.h"

namespace {

using zedo::base::Value;
using zedo::testing::value_error_message;
using namespace zedo::wps_spreadsheet_scoring;

// Parses a table row's text into a Value. The parse has to keep 25.0 apart from 0, because the
// rendered trees print an expected row height as 25.0 and a theme index as 0. The call inside
// spells out its whole namespace, since this helper bears the same name as that namespace.
Value json(const std::string& text) { return zedo::base::json::parse(text); }

// Writes a Value as one line of compact JSON. The rule trees and the number-format cases are both
// compared through this text, so the order of keys and the written form of a number take part in
// the comparison. Changing the style here breaks the expected strings below.
std::string text_of(const Value& value)
{
    zedo::base::json::WriteStyle style;
    style.ensure_ascii = false;
    // No blank follows a comma or a colon. Expected lines such as
    // {"range":"A2:K31","record_count":20} are written in this form, and so is refs, which serves
    // as input and as expected output.
    style.item_separator = ",";
    style.key_separator = ":";
    return zedo::base::json::dumps(value, style);
}

// Prints the expected side of one range field. A field holds either a single "value" for the whole
// range or a list "values" with one entry per cell. The list must be present when "value" is not,
// and must hold at least one entry, because the pointer is dereferenced and front() and back() are
// read without a check.
std::string values_text(const Value& field)
{
    // The single form is tried first. It prints plain JSON, so a bold check ends in true and an
    // alignment check in "center", without brackets or a count.
    if (const Value* one = field.get("value")) {
        return text_of(*one);
    }
    const Value::Items& values = field.get("values")->items();
    // Four formulas for D3:D6 print as ["B3*C3" … "B6*C6"](4). The entries between the ends are
    // not shown, so the comparison covers the two ends and the length. That is enough to tell 1 to
    // 85, printed [1 … 85](85), from the permuted list, printed [1 … 84](85).
    return zedo::base::concat("[", text_of(values.front()), " … ", text_of(values.back()), "](", std::to_string(values.size()), ")");
}

// One line per node: composites by their operator, atoms by id, selector, operator and expected value (range
// fields as path, field operator and value, per-cell values by their first, last and count).
void render(const Value& node, int depth, std::vector<std::string>& out)
{
    // Two blanks per level: a top-level node starts at the margin, and an atom at depth 2 has four
    // blanks before its id. The blanks in the expected strings are therefore part of what is
    // tested, as they show which composite a node belongs to.
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    // The presence of an "assertions" list is what marks a composite. It prints its operator and a
    // colon, "any:" or "all:" in the table below, and then its children one level deeper in their
    // stored order, so a reordered tree renders differently.
    if (const Value* children = node.get("assertions")) {
        out.push_back(pad + node.get("operator")->as_text() + ":");
        for (const Value& child : children->items()) {
            render(child, depth + 1, out);
        }
        // A composite ends here. The code below reads the id, the selector and the expected value
        // without a null check, so it must be reached by atoms alone.
        return;
    }
    const std::string op = node.get("operator")->as_text();
    std::string expected;
    // These two operators keep a range and a list of fields in their expected value, which is
    // unpacked for readability. Others that also mention a range, such as cell_range_sorted_by or
    // cell_range_table_style, have no such field list and print as whole JSON in the other branch.
    if (op == "cell_range_equals" || op == "column_range_equals") {
        expected = node.get("expected")->get("range")->as_text();
        // Fields of one atom are joined on one line, so the text shows which checks share an atom.
        // In Q001-S01 the fill pattern and the fill colour stand together on the A005 line, while
        // alignment and bold have lines of their own.
        for (const Value& field : node.get("expected")->get("fields")->items()) {
            expected += " " + field.get("path")->as_text() + " " + field.get("operator")->as_text() + " " +
                        values_text(field);
        }
    } else {
        // Strings keep their JSON quotes here, which separates the text "A1:E1" from a list that
        // contains it, as in ["F32:F33"].
        expected = text_of(*node.get("expected"));
    }
    // Dropping nine characters removes the step id, eight characters long as in Q010-S04, and the
    // one character after it, which leaves A001. An id shorter than nine characters would make
    // substr throw. The expected lines thus state the running number alone, which counts atoms
    // through the whole tree and skips composites.
    out.push_back(pad + node.get("assertion_id")->as_text().substr(9) + " " + node.get("selector")->as_text() + " " +
                  op + " " + expected);
}

// The demo bank's question with one step's rule row replaced; the built rule of that step.
class SemanticRules : public ::testing::Test {
protected:
    // The bank is built once, before the first test of the suite, and shared by the tests through
    // s_bank. A test that wants to change a question first takes it into a local Value and edits
    // that, so the outcome does not depend on the order in which the tests run.
    static void SetUpTestSuite() { s_bank = new Value(DemoBank().bank()); }
    // Runs after the last test of the suite. s_bank owns its Value, and this is the place where it
    // is released.
    static void TearDownTestSuite() { delete s_bank; }
    using DemoBank = zedo::testing::DemoSpreadsheetBank;

    // Returns a question of the bank with one rule row exchanged. The row is replaced as a whole
    // and not merged, so a key that the new row leaves out is absent: the Q010-S04 row has no
    // base_override, and the builder sees none. If no row has the given step id, the question
    // comes back unchanged.
    static Value question_with(const std::string& step_id, const Value& row)
    {
        // Takes the three digits after the Q: "Q010-S04" gives "010" and then 10, as stoi reads in
        // base ten despite the leading zero. The question is then looked up at index 9, which
        // relies on the bank listing its questions in number order from Q001 without gaps. Text
        // without digits there makes stoi throw.
        const int number = std::stoi(step_id.substr(1, 3));
        Value question = s_bank->get("questions")->items()[static_cast<std::size_t>(number - 1)];
        // The search goes by step id and not by position, so the order of the rows in the bank
        // does not matter. The edit goes through as_map() and find(), which give write access, and
        // it touches the local question, not the shared bank.
        for (Value& existing : question.as_map().find("semantic_rule_rows")->items()) {
            if (existing.get("step_id")->as_text() == step_id) {
                existing = row;
            }
        }
        return question;
    }

    // Builds the complete question and picks the one rule that belongs to the step. Because the
    // other steps are built along with it, their rows from the demo bank must be valid as well, or
    // the builder throws before the wanted rule can be compared.
    static Value built_rule(const std::string& step_id, const Value& row)
    {
        const Value rules = semantic_rules_for_question(question_with(step_id, row));
        for (const Value& rule : rules.items()) {
            // A rule's id is its step id followed by -R01, so Q010-S04 is found as Q010-S04-R01.
            // Matching by id keeps this lookup independent of where the rule stands in the result.
            if (rule.get("id")->as_text() == step_id + "-R01") {
                return rule;
            }
        }
        // ADD_FAILURE records the failure and lets the function go on to its return. The fatal
        // gtest macros contain a bare return and so do not compile in a function that returns a
        // Value.
        ADD_FAILURE() << "no rule for " << step_id;
        return Value();
    }

    // Flattens a rule's tree into lines, depth first. The rule itself gets no line: its top-level
    // assertions start at depth 0, and one vector collects the output of the recursive calls, so
    // the lines appear in the order in which the atoms are numbered.
    static std::vector<std::string> rendered(const Value& rule)
    {
        std::vector<std::string> out;
        for (const Value& assertion : rule.get("assertions")->items()) {
            render(assertion, 0, out);
        }
        return out;
    }

    // Shared by the tests of this suite. It is a pointer so that the bank is created in
    // SetUpTestSuite and not during static initialisation, before main has started.
    static Value* s_bank;
};

// The static member needs this definition outside the class. It stays null until SetUpTestSuite
// runs, so nothing may read it earlier, for example from the initialiser of another global.
Value* SemanticRules::s_bank = nullptr;

// One case of the table test: a step, the rule row to put in its place, and the tree that must
// come out, written as the lines that render prints.
struct Example {
    // Chooses the question as well as the step, since question_with reads the question number from
    // its digits. It must equal the step_id inside row, because row replaces the bank's row
    // completely, its step_id included.
    const char* step_id;
    // JSON text. It is a std::string and not a literal because several rows are assembled at run
    // time from shared fragments and generated lists.
    std::string row;
    // Expected lines in order, indentation included. The test completes a first line that lacks
    // its id before it compares.
    std::vector<std::string> built;
};

// Gives the integers from first to last, both ends included, as a JSON list: numbers(1, 3) is
// [1,2,3], and a first above last gives []. The length has to fit the range it is used for. From
// 2032607 to 2032638 there are 32 numbers, one for each row of B10:B41.
std::string numbers(int first, int last)
{
    std::string out;
    for (int n = first; n <= last; ++n) {
        // An empty string so far means that this is the first number, which takes no comma before
        // it.
        out.append(out.empty() ? "" : ",").append(std::to_string(n));
    }
    return "[" + out + "]";
}

// The per-cell accepted formulas of the credit table: the grade one row up, the column's credit literal or
// its credit cell, in eight equivalent shapes.
std::string credit_formulas()
{
    const char* columns[] = {"C", "D", "E", "F", "G", "H", "I"};
    const char* credits[] = {"4", "4", "2", "2", "2", "4", "4"};
    const char* credit_cells[] = {"E", "F", "G", "H", "I", "J", "K"};
    std::string out;
    // Rows outside, columns inside, so the lists follow C10:I41 from left to right and then
    // downwards. 32 rows times 7 columns make the 224 entries that the expected line counts. Its
    // first entry is the one for C10 and its last the one for I41; swapping the loops would keep
    // these ends but misplace the cells between.
    for (int row = 10; row <= 41; ++row) {
        for (int c = 0; c < 7; ++c) {
            // The grade sheet lies one row higher than the credit sheet, so C10 tests the grade in
            // C9 and I41 the grade in I40.
            const std::string grade = std::string("班级课程成绩!") + columns[c] + std::to_string(row - 1);
            const std::string credit = credits[c];
            // The dollar sign fixes row 3 and leaves the column relative, as in a formula that has
            // been filled down and across: E$3 for column C, K$3 for column I.
            const std::string cell = std::string("课程对应学分!") + credit_cells[c] + "$3";
            // Four shapes use the credit literal and four the credit cell. The order counts,
            // because the expected line of Q007-S03 spells out the first and the last list in
            // full. For C10 the list starts with IF(班级课程成绩!C9>=60,1,0)*4 and ends with
            // (班级课程成绩!C9>=60)*课程对应学分!E$3.
            const std::string shapes[] = {
                "IF(" + grade + ">=60,1,0)*" + credit, "IF(" + grade + ">=60," + credit + ",0)",
                "IF(" + grade + "<60,0," + credit + ")", "(" + grade + ">=60)*" + credit,
                "IF(" + grade + ">=60," + cell + ",0)", "IF(" + grade + "<60,0," + cell + ")",
                "IF(" + grade + ">=60,1,0)*" + cell, "(" + grade + ">=60)*" + cell};
            std::string list;
            for (const std::string& shape : shapes) {
                // Quotes are added by hand, with no escaping. This works because none of the
                // shapes contains a quote or a backslash.
                list += (list.empty() ? "\"" : ",\"") + shape + "\"";
            }
            // One inner list per cell, so the result is a list of lists: formula_one_of gets
            // several accepted formulas for a cell, where formula_equals gets one.
            out += (out.empty() ? "[" : ",[") + list + "]";
        }
    }
    return "[" + out + "]";
}

// A fixed permutation of 1 to 85: the odd numbers, then the even ones.
std::string permuted_serials()
{
    std::string out;
    // From 1 to 85 there are 43 odd numbers, which open the list and leave 1 in front, just as in
    // the unpermuted list.
    for (int n = 1; n <= 85; n += 2) {
        out.append(out.empty() ? "" : ",").append(std::to_string(n));
    }
    // The 42 even numbers follow and end at 84, which makes 85 entries in total, one for each row
    // of A3:A87. A comma can precede each of them without a test, since the odd numbers are
    // already in place.
    for (int n = 2; n <= 85; n += 2) {
        out += ',';
        out += std::to_string(n);
    }
    return "[" + out + "]";
}

// Generates the subtotal part of the Q019-S05 row: three checks for each of seven groups and three
// for the grand total, 24 in all, which become A005 to A028. The text begins with a comma because
// it is appended to a list that already has entries.
std::string subtotal_checks()
{
    // Each pair holds the label of a subtotal row and the number of that row. The rows must
    // ascend, because the start of a group is derived from the subtotal row of the group before
    // it.
    const std::pair<const char*, int> groups[] = {{"电子信息工程学院 计数", 53}, {"航空工程学院 计数", 78},
                                                  {"机电工程学院 计数", 90},   {"经济与管理学院 计数", 117},
                                                  {"汽车工程学院 计数", 144},  {"生物工程学院 计数", 196},
                                                  {"艺术设计学院 计数", 231}};
    std::string out;
    // The first group starts at row 3, the same row at which the sorted range C3:C224 and the
    // grand total's B3:B230 begin.
    int first = 3;
    // Writes one assertion as JSON text. The quotes around the cell name are escaped twice, once
    // for C++ and once for JSON, so that the parsed suffix reads .cells["C53"]. The operator also
    // picks the property: equals looks at the cell's value, anything else at its formula. The
    // expected text goes in unescaped and so must not contain quotes.
    const auto check = [](const std::string& cell, const std::string& op, const std::string& expected) {
        return ",{\"sheet\":\"现有专业课程信息汇总\",\"suffix\":\".cells[\\\"" + cell + "\\\"]." +
               (op == "equals" ? "value" : "formula") + "\",\"operator\":\"" + op + "\",\"expected\":\"" + expected +
               "\"}";
    };
    for (const auto& [label, row] : groups) {
        const std::string r = std::to_string(row);
        out += check("C" + r, "equals", label);
        for (const char* column : {"B", "G"}) {
            // The formula counts the rows between two subtotal rows. For the second group first is
            // 54 and row is 78, which gives SUBTOTAL(3,B54:B77) in B78 and the same with G in G78.
            // The subtotal row itself stays outside its range, or the formula would refer to
            // itself.
            out += check(std::string(column) + r, "formula_equals",
                         std::string("SUBTOTAL(3,") + column + std::to_string(first) + ":" + column +
                             std::to_string(row - 1) + ")");
        }
        // The next group begins right below this subtotal row, so after row 53 it starts at 54.
        // This has to come after the checks of the current group, which still need the old start.
        first = row + 1;
    }
    // The grand total in row 232 spans rows 3 to 230 and so runs across the earlier subtotal rows.
    // In a spreadsheet this does not count them twice, because SUBTOTAL skips cells that hold
    // SUBTOTAL formulas themselves.
    out += check("C232", "equals", "总计数") + check("B232", "formula_equals", "SUBTOTAL(3,B3:B230)") +
           check("G232", "formula_equals", "SUBTOTAL(3,G3:G230)");
    return out;
}

// Puts each row into its question, builds the rule and compares the complete rendered tree. The
// examples show how fields are split by domain: the five fields that Q001-S01 checks on A1:K1
// become four atoms under one "all:", for alignment, bold, font colour and fill, with the two fill
// fields kept together. The two width fields of a column range stay in one atom, as in Q008-S02.
TEST_F(SemanticRules, TellingStepsBuildToTheirExactRuleTrees)
{
    // A JSON string literal, with its own quotes, for a format with a positive and a negative
    // section. In the Q006-S01 tree this one code turns into three atoms: is_currency true,
    // currency_symbol "CNY" and decimal_places 0. The thousands separator, which
    // number_format_semantic_fields also reports for this code, gets no atom there.
    const std::string currency = R"J("\"￥\"#,##0;\"￥\"\\-#,##0")J";
    // Sheet names under which the work of Q006-S01 may be found. Each name becomes one "all:"
    // branch below a common "any:", with the stage entries repeated for it, so the seven atoms for
    // Sheet1 return as A008 to A014 for 设备销售情况表.
    const std::string stage6 = R"J(["Sheet1","设备销售情况表"])J";
    // Three names, two of which differ in case alone and still get separate branches. Entries tied
    // to 销售记录 by "cells" appear in that branch and not in the others. In Q018-S03 this leaves one
    // alternative of the inner "any" for Sheet1 and sheet1, so the composite disappears and the
    // atom stands by itself, while the 销售记录 branch keeps "any:" with A006 and A007.
    const std::string stage18 = R"J(["Sheet1","sheet1","销售记录"])J";
    // Used twice: as the expected value inside the Q018-S04 row and as the tail of its rendered
    // lines A002, A007 and A012. It must therefore be written just as text_of prints it, without
    // blanks and with the keys in the same order.
    const std::string refs = R"J({"range":"J3:J87","required_sheet":"销售提成比例","required_row_reference_column":"I",)J"
                             R"J("required_parameter_cells":["B2","B3","B4"],"required_threshold_literals":[10000,50000],)J"
                             R"J("forbidden_numeric_literals":[0.045,0.048,0.05]})J";
    // The common start of two worksheet-copy checks, left open on purpose. The row completes it
    // once with the plain range A1:M21 and once with A1:M25 and the ignored rows 10, 17, 24 and
    // 25, which gives the two alternatives A003 and A004.
    const std::string copy = R"J({"source_sheet":"成绩单","source_range":"A1:M21","copy_sheet":"分类汇总",)J";
    // An unfinished template that the Q019-S04 row completes with four lookup ranges, ending at
    // G$224, G$230, B$224 and B$230. The builder puts the row number in place of {row} for each
    // row from the first to the last: rows [2,25] give 24 formulas, from VLOOKUP(B2,… to
    // VLOOKUP(B25,….
    const std::string lookup = R"J({"formula":"formula_equals","template":"VLOOKUP(B{row},现有专业课程信息汇总!$A$3:$)J";
    // Selector prefix for the expected lines of question 19. The Q019-S03 tree also shows the
    // borders shorthand: [222,7,"thin","thin"] on A3:G224 becomes one atom for each of the four
    // sides, with 222 times 7, that is 1554, values. The [19,13] of Q003-S02 gives 247 in the same
    // way.
    const std::string q019 = R"J(sheets["现有专业课程信息汇总"])J";
    // Several rows hold entries that leave no atom behind, and the expected lines pin this down.
    // Q016-S03 repeats its headline title as the last extra, and the tree has it once, as A001.
    // The legend position of Q005-S04 is absent. With an empty base_override, the headline on E4
    // in Q003-S02 vanishes and the numbering starts with the range E4:M21. In Q001-S01 and
    // Q002-S02 an equals on a list of sheet names or merged ranges comes out as contains with the
    // single entry.
    const std::vector<Example> examples = {
        {"Q010-S04",
         R"J({"step_id":"Q010-S04","selector":"sheets[\"员工酬金统计\"].cells[\"G54\"].formula","operator":"formula_equals",
             "expected":"AVERAGE(G3:G52)","extra_assertions":[{"sheet":"员工酬金统计",
             "suffix":".cells[\"G54\"].style.number_format.code","operator":"equals","expected":"0_ "}]})J",
         {R"J(A001 sheets["员工酬金统计"].cells["G54"].formula formula_equals "AVERAGE(G3:G52)")J",
          R"J(A002 sheets["员工酬金统计"].cells["G54"].style.number_format.kind equals "number")J",
          R"J(A003 sheets["员工酬金统计"].cells["G54"].style.number_format.decimal_places equals 0)J"}},
        {"Q001-S01",
         R"J({"step_id":"Q001-S01","selector":"sheet_names","operator":"equals","expected":["员工信息表"],
             "extra_assertions":[{"cells":"员工信息表","range":"A1:K1","fields":[
               {"path":"style.alignment.horizontal","operator":"equals","value":"center"},
               {"path":"style.font.bold","operator":"equals","value":true},
               {"path":"style.font.color.theme","operator":"equals","value":0},
               {"path":"style.fill.pattern_type","operator":"equals","value":"solid"},
               {"path":"style.fill.foreground_color.theme","operator":"equals","value":1}]},
             {"sheet":"员工信息表","suffix":".rows[\"1\"].height","operator":"equals","expected":25.0},
             {"sheet":"员工信息表","suffix":".sort_state.ref","operator":"equals","expected":"A2:K21"},
             {"sheet":"员工信息表","suffix":".sort_state.conditions[0].ref","operator":"equals","expected":"E2:E21"},
             {"sheet":"员工信息表","suffix":".sort_state.conditions[0].descending","operator":"equals","expected":false},
             {"sheet":"员工信息表","suffix":".cells","operator":"cell_range_unique_records",
              "expected":{"range":"A2:K31","record_count":20}}]})J",
         {R"J(A001 sheet_names contains "员工信息表")J", "all:",
          R"J(  A002 sheets["员工信息表"].cells cell_range_equals A1:K1 style.alignment.horizontal equals "center")J",
          R"J(  A003 sheets["员工信息表"].cells cell_range_equals A1:K1 style.font.bold equals true)J",
          R"J(  A004 sheets["员工信息表"].cells cell_range_equals A1:K1 style.font.color.theme equals 0)J",
          R"J(  A005 sheets["员工信息表"].cells cell_range_equals A1:K1 style.fill.pattern_type equals "solid" )J"
          R"J(style.fill.foreground_color.theme equals 1)J",
          R"J(A006 sheets["员工信息表"].rows["1"].height equals 25.0)J",
          R"J(A007 sheets["员工信息表"].sort_state.ref equals "A2:K21")J",
          R"J(A008 sheets["员工信息表"].sort_state.conditions[0].ref equals "E2:E21")J",
          R"J(A009 sheets["员工信息表"].sort_state.conditions[0].descending equals false)J",
          R"J(A010 sheets["员工信息表"].cells cell_range_unique_records {"range":"A2:K31","record_count":20})J"}},
        {"Q006-S01",
         R"J({"step_id":"Q006-S01","selector":"sheets[\"Sheet1\"].cells[\"D3\"].formula","operator":"formula_equals",
             "expected":"B3*C3","base_override":[
               {"stage_cells":)J" + stage6 + R"J(,"range":"D3:D6","fields":[{"formula":"formula_equals",
                "template":"B{row}*C{row}","rows":[3,6]}]},
               {"stage_sheets":)J" + stage6 + R"J(,"suffix":".cells[\"D7\"].formula","operator":"formula_equals",
                "expected":"SUM(D3:D6)"},
               {"stage_sheets":)J" + stage6 + R"J(,"suffix":".merged_cells","operator":"contains","expected":"A1:E1"}],
             "extra_assertions":[
               {"stage_cells":)J" + stage6 + R"J(,"range":"D3:D7","fields":[{"path":"style.number_format.code",
                "operator":"equals","value":)J" + currency + R"J(}]},
               {"stage_sheets":)J" + stage6 + R"J(,"suffix":".cells[\"A1\"].style.alignment.horizontal",
                "operator":"equals","expected":"center"}]})J",
         {"any:", "  all:",
          R"J(    A001 sheets["Sheet1"].cells cell_range_equals D3:D6 formula formula_equals ["B3*C3" … "B6*C6"](4))J",
          R"J(    A002 sheets["Sheet1"].cells["D7"].formula formula_equals "SUM(D3:D6)")J",
          R"J(    A003 sheets["Sheet1"].merged_cells contains "A1:E1")J", "    all:",
          R"J(      A004 sheets["Sheet1"].cells cell_range_equals D3:D7 style.number_format.is_currency equals true)J",
          R"J(      A005 sheets["Sheet1"].cells cell_range_equals D3:D7 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A006 sheets["Sheet1"].cells cell_range_equals D3:D7 style.number_format.decimal_places equals 0)J",
          R"J(    A007 sheets["Sheet1"].cells["A1"].style.alignment.horizontal equals "center")J", "  all:",
          R"J(    A008 sheets["设备销售情况表"].cells cell_range_equals D3:D6 formula formula_equals ["B3*C3" … "B6*C6"](4))J",
          R"J(    A009 sheets["设备销售情况表"].cells["D7"].formula formula_equals "SUM(D3:D6)")J",
          R"J(    A010 sheets["设备销售情况表"].merged_cells contains "A1:E1")J", "    all:",
          R"J(      A011 sheets["设备销售情况表"].cells cell_range_equals D3:D7 style.number_format.is_currency equals true)J",
          R"J(      A012 sheets["设备销售情况表"].cells cell_range_equals D3:D7 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A013 sheets["设备销售情况表"].cells cell_range_equals D3:D7 style.number_format.decimal_places equals 0)J",
          R"J(    A014 sheets["设备销售情况表"].cells["A1"].style.alignment.horizontal equals "center")J"}},
        {"Q018-S04",
         R"J({"step_id":"Q018-S04","selector":"sheets[\"销售记录\"].cells[\"I3\"].formula","operator":"formula_equals",
             "expected":"G3*H3","base_override":[
               {"stage_cells":)J" + stage18 + R"J(,"range":"I3:I87","fields":[{"formula":"formula_equals",
                "template":"G{row}*H{row}","rows":[3,87]}]},
               {"stage_sheets":)J" + stage18 + R"J(,"suffix":".cells","operator":"formula_range_references",
                "expected":)J" + refs + R"J(},
               {"stage_cells":)J" + stage18 + R"J(,"range":"I3:I87","fields":[{"path":"style.number_format.code",
                "operator":"equals","value":"\"￥\"#,##0"}]}],
             "extra_assertions":[
               {"cells":"销售记录","range":"J3:J87","fields":[{"path":"style.number_format.code","operator":"equals",
                "value":"\"￥\"#,##0.00"}]},
               {"all":[{"cells":"销售记录","range":"G3:G87","fields":[{"path":"style.number_format.is_currency",
                        "operator":"equals","value":true}]},
                       {"cells":"销售记录","range":"G3:G87","fields":[{"path":"style.number_format.decimal_places",
                        "operator":"equals","value":0}]}]}]})J",
         {"any:", "  all:",
          R"J(    A001 sheets["Sheet1"].cells cell_range_equals I3:I87 formula formula_equals ["G3*H3" … "G87*H87"](85))J",
          R"J(    A002 sheets["Sheet1"].cells formula_range_references )J" + refs, "    all:",
          R"J(      A003 sheets["Sheet1"].cells cell_range_equals I3:I87 style.number_format.is_currency equals true)J",
          R"J(      A004 sheets["Sheet1"].cells cell_range_equals I3:I87 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A005 sheets["Sheet1"].cells cell_range_equals I3:I87 style.number_format.decimal_places equals 0)J",
          "  all:",
          R"J(    A006 sheets["sheet1"].cells cell_range_equals I3:I87 formula formula_equals ["G3*H3" … "G87*H87"](85))J",
          R"J(    A007 sheets["sheet1"].cells formula_range_references )J" + refs, "    all:",
          R"J(      A008 sheets["sheet1"].cells cell_range_equals I3:I87 style.number_format.is_currency equals true)J",
          R"J(      A009 sheets["sheet1"].cells cell_range_equals I3:I87 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A010 sheets["sheet1"].cells cell_range_equals I3:I87 style.number_format.decimal_places equals 0)J",
          "  all:",
          R"J(    A011 sheets["销售记录"].cells cell_range_equals I3:I87 formula formula_equals ["G3*H3" … "G87*H87"](85))J",
          R"J(    A012 sheets["销售记录"].cells formula_range_references )J" + refs, "    all:",
          R"J(      A013 sheets["销售记录"].cells cell_range_equals I3:I87 style.number_format.is_currency equals true)J",
          R"J(      A014 sheets["销售记录"].cells cell_range_equals I3:I87 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A015 sheets["销售记录"].cells cell_range_equals I3:I87 style.number_format.decimal_places equals 0)J",
          "    all:",
          R"J(      A016 sheets["销售记录"].cells cell_range_equals J3:J87 style.number_format.is_currency equals true)J",
          R"J(      A017 sheets["销售记录"].cells cell_range_equals J3:J87 style.number_format.currency_symbol equals "CNY")J",
          R"J(      A018 sheets["销售记录"].cells cell_range_equals J3:J87 style.number_format.decimal_places equals 2)J",
          "    all:",
          R"J(      A019 sheets["销售记录"].cells cell_range_equals G3:G87 style.number_format.is_currency equals true)J",
          R"J(      A020 sheets["销售记录"].cells cell_range_equals G3:G87 style.number_format.decimal_places equals 0)J"}},
        {"Q018-S03",
         R"J({"step_id":"Q018-S03","selector":"sheets[\"销售记录\"].cells[\"A2\"].value","operator":"equals",
             "expected":"序号","base_override":[{"stage_sheets":)J" + stage18 + R"J(,"suffix":".cells[\"A2\"].value",
             "operator":"equals","expected":"序号"}],
             "extra_assertions":[{"any":[
               {"stage_cells":)J" + stage18 + R"J(,"range":"A3:A87","fields":[{"path":"value","operator":"equals",
                "values":)J" + numbers(1, 85) + R"J(}]},
               {"cells":"销售记录","range":"A3:A87","fields":[{"path":"value","operator":"equals",
                "values":)J" + permuted_serials() + R"J(}]}]}]})J",
         {"any:", "  all:", R"J(    A001 sheets["Sheet1"].cells["A2"].value equals "序号")J",
          R"J(    A002 sheets["Sheet1"].cells cell_range_equals A3:A87 value equals [1 … 85](85))J", "  all:",
          R"J(    A003 sheets["sheet1"].cells["A2"].value equals "序号")J",
          R"J(    A004 sheets["sheet1"].cells cell_range_equals A3:A87 value equals [1 … 85](85))J", "  all:",
          R"J(    A005 sheets["销售记录"].cells["A2"].value equals "序号")J", "    any:",
          R"J(      A006 sheets["销售记录"].cells cell_range_equals A3:A87 value equals [1 … 85](85))J",
          R"J(      A007 sheets["销售记录"].cells cell_range_equals A3:A87 value equals [1 … 84](85))J"}},
        {"Q003-S03",
         R"J({"step_id":"Q003-S03","selector":"sheets[\"成绩单\"].cells[\"L4\"].formula","operator":"formula_equals",
             "expected":"SUM(E4:K4)","base_override":[{"cells":"成绩单","range":"L4:M21","fields":[
               {"formula":"formula_semantic","templates":[{"operation":"sum","range":"E{row}:K{row}"},
                {"operation":"average","range":"E{row}:K{row}"}],"rows":[4,21]}]}],
             "extra_assertions":[{"selector":"sheet_names","operator":"contains","expected":"分类汇总"},
               {"any":[{"selector":"sheets","operator":"worksheet_copy_preserves","expected":)J" + copy +
             R"J("copy_range":"A1:M21","ignored_copy_rows":[],"order_sensitive":false}},
                {"selector":"sheets","operator":"worksheet_copy_preserves","expected":)J" + copy +
             R"J("copy_range":"A1:M25","ignored_copy_rows":[10,17,24,25],"order_sensitive":false}}]}]})J",
         {R"J(A001 sheets["成绩单"].cells cell_range_equals L4:M21 formula formula_semantic )J"
          R"J([{"operation":"sum","range":"E4:K4"} … {"operation":"average","range":"E21:K21"}](36))J",
          R"J(A002 sheet_names contains "分类汇总")J", "any:",
          R"J(  A003 sheets worksheet_copy_preserves {"source_sheet":"成绩单","source_range":"A1:M21","copy_sheet":)J"
          R"J("分类汇总","copy_range":"A1:M21","ignored_copy_rows":[],"order_sensitive":false})J",
          R"J(  A004 sheets worksheet_copy_preserves {"source_sheet":"成绩单","source_range":"A1:M21","copy_sheet":)J"
          R"J("分类汇总","copy_range":"A1:M25","ignored_copy_rows":[10,17,24,25],"order_sensitive":false})J"}},
        {"Q007-S03",
         R"J({"step_id":"Q007-S03","selector":"sheets[\"班级课程学分\"].cells[\"C10\"].formula",
             "operator":"formula_equals","expected":"IF(班级课程成绩!C9>=60,4,0)","base_override":[
               {"cells":"班级课程学分","range":"C10:I41","fields":[{"path":"formula","operator":"formula_one_of",
                "values":)J" + credit_formulas() + R"J(}]}],
             "extra_assertions":[{"cells":"班级课程学分","range":"B10:B41","fields":[{"path":"value",
               "operator":"equals","values":)J" + numbers(2032607, 2032638) + R"J(}]}]})J",
         {R"J(A001 sheets["班级课程学分"].cells cell_range_equals C10:I41 formula formula_one_of )J"
          R"J([["IF(班级课程成绩!C9>=60,1,0)*4","IF(班级课程成绩!C9>=60,4,0)","IF(班级课程成绩!C9<60,0,4)",)J"
          R"J("(班级课程成绩!C9>=60)*4","IF(班级课程成绩!C9>=60,课程对应学分!E$3,0)",)J"
          R"J("IF(班级课程成绩!C9<60,0,课程对应学分!E$3)","IF(班级课程成绩!C9>=60,1,0)*课程对应学分!E$3",)J"
          R"J("(班级课程成绩!C9>=60)*课程对应学分!E$3"] … )J"
          R"J(["IF(班级课程成绩!I40>=60,1,0)*4","IF(班级课程成绩!I40>=60,4,0)","IF(班级课程成绩!I40<60,0,4)",)J"
          R"J("(班级课程成绩!I40>=60)*4","IF(班级课程成绩!I40>=60,课程对应学分!K$3,0)",)J"
          R"J("IF(班级课程成绩!I40<60,0,课程对应学分!K$3)","IF(班级课程成绩!I40>=60,1,0)*课程对应学分!K$3",)J"
          R"J("(班级课程成绩!I40>=60)*课程对应学分!K$3"]](224))J",
          R"J(A002 sheets["班级课程学分"].cells cell_range_equals B10:B41 value equals [2032607 … 2032638](32))J"}},
        {"Q008-S02",
         R"J({"step_id":"Q008-S02","selector":"sheets[\"成绩表\"].cells[\"A1\"].style.font.name","operator":"equals",
             "expected":"隶书","base_override":[{"any":[
               {"all":[{"sheet":"成绩表","suffix":".tables[0].ref","operator":"equals","expected":"A2:K272"},
                       {"sheet":"成绩表","suffix":".tables[0].style.name","operator":"equals",
                        "expected":"TableStyleLight18"}]},
               {"all":[{"sheet":"成绩表","suffix":".cells","operator":"cell_range_table_style",
                        "expected":{"range":"A2:K272","style_name":"TableStyleLight18"}},
                       {"sheet":"成绩表","suffix":".tables","operator":"equals","expected":[]}]}]}],
             "extra_assertions":[
               {"sheet":"成绩表","suffix":".cells[\"A1\"].style.font.name","operator":"equals","expected":"隶书"},
               {"cells":"成绩表","range":"K3:K272","fields":[{"path":"style.number_format.code","operator":"equals",
                "value":"0.00_ "}]},
               {"sheet":"成绩表","suffix":".cells[\"A1\"].style.font.size","operator":"equals","expected":18.0},
               {"sheet":"成绩表","suffix":".cells[\"A1\"].style.alignment.horizontal","operator":"equals",
                "expected":"center"},
               {"cells":"成绩表","range":"A2:K2","fields":[{"path":"style.font.bold","operator":"equals","value":true},
                {"path":"style.alignment.horizontal","operator":"equals","value":"center"}]},
               {"cells":"成绩表","range":"A2:D272","fields":[{"path":"style.alignment.horizontal","operator":"equals",
                "value":"center"}]},
               {"columns":"成绩表","range":"A:K","fields":[{"path":"width","operator":"equals","value":10.625},
                {"path":"custom_width","operator":"equals","value":true}]}]})J",
         {"any:", "  all:", R"J(    A001 sheets["成绩表"].tables[0].ref equals "A2:K272")J",
          R"J(    A002 sheets["成绩表"].tables[0].style.name equals "TableStyleLight18")J", "  all:",
          R"J(    A003 sheets["成绩表"].cells cell_range_table_style {"range":"A2:K272","style_name":"TableStyleLight18"})J",
          R"J(    A004 sheets["成绩表"].tables equals [])J", R"J(A005 sheets["成绩表"].cells["A1"].style.font.name equals "隶书")J",
          R"J(A006 sheets["成绩表"].cells cell_range_equals K3:K272 style.number_format.kind equals "number")J",
          R"J(A007 sheets["成绩表"].cells cell_range_equals K3:K272 style.number_format.decimal_places equals 2)J",
          R"J(A008 sheets["成绩表"].cells["A1"].style.font.size equals 18.0)J",
          R"J(A009 sheets["成绩表"].cells["A1"].style.alignment.horizontal equals "center")J", "all:",
          R"J(  A010 sheets["成绩表"].cells cell_range_equals A2:K2 style.font.bold equals true)J",
          R"J(  A011 sheets["成绩表"].cells cell_range_equals A2:K2 style.alignment.horizontal equals "center")J",
          R"J(A012 sheets["成绩表"].cells cell_range_equals A2:D272 style.alignment.horizontal equals "center")J",
          R"J(A013 sheets["成绩表"].columns column_range_equals A:K width equals 10.625 custom_width equals true)J"}},
        {"Q009-S02",
         R"J({"step_id":"Q009-S02","selector":"sheets[\"装修预算表\"].cells[\"H3\"].formula","operator":"formula_equals",
             "expected":"E3*(F3+G3)","base_override":[
               {"cells":"装修预算表","range":"H3:H32","fields":[{"formula":"formula_equals",
                "template":"E{row}*(F{row}+G{row})","rows":[3,32]}]},
               {"cells":"装修预算表","range":"K3:K9","fields":[{"formula":"formula_equals",
                "template":"SUMIF($B$3:$B$32,J{row},$H$3:$H$32)","rows":[3,9]}]},
               {"any":[{"cells":"装修预算表","range":"L3:L9","fields":[{"formula":"formula_equals","rows":[3,9],
                 "template":"IF(K{row}>=10000,\"贵\",IF(K{row}>=5000,\"中等\",\"便宜\"))"}]},
                {"cells":"装修预算表","range":"L3:L9","fields":[{"formula":"formula_equals","rows":[3,9],
                 "template":"IFS(K{row}>=10000,\"贵\",K{row}>=5000,\"中等\",TRUE,\"便宜\")"}]},
                {"cells":"装修预算表","range":"L3:L9","fields":[{"formula":"formula_equals","rows":[3,9],
                 "template":"IF(K{row}<5000,\"便宜\",IF(K{row}<10000,\"中等\",\"贵\"))"}]},
                {"cells":"装修预算表","range":"L3:L9","fields":[{"formula":"formula_equals","rows":[3,9],
                 "template":"IFS(K{row}<5000,\"便宜\",K{row}<10000,\"中等\",TRUE,\"贵\")"}]}]}],
             "extra_assertions":[
               {"cells":"装修预算表","range":"H3:H32","fields":[{"path":"style.number_format.is_currency",
                "operator":"equals","value":true}]},
               {"cells":"装修预算表","range":"H3:H32","fields":[{"path":"style.number_format.decimal_places",
                "operator":"equals","value":2}]},
               {"cells":"装修预算表","range":"H3:H32","fields":[{"path":"style.number_format.currency_symbol",
                "operator":"equals","value":"CNY"}]}]})J",
         {R"J(A001 sheets["装修预算表"].cells cell_range_equals H3:H32 formula formula_equals ["E3*(F3+G3)" … "E32*(F32+G32)"](30))J",
          R"J(A002 sheets["装修预算表"].cells cell_range_equals K3:K9 formula formula_equals )J"
          R"J(["SUMIF($B$3:$B$32,J3,$H$3:$H$32)" … "SUMIF($B$3:$B$32,J9,$H$3:$H$32)"](7))J",
          "any:",
          R"J(  A003 sheets["装修预算表"].cells cell_range_equals L3:L9 formula formula_equals )J"
          R"J(["IF(K3>=10000,\"贵\",IF(K3>=5000,\"中等\",\"便宜\"))" … "IF(K9>=10000,\"贵\",IF(K9>=5000,\"中等\",\"便宜\"))"](7))J",
          R"J(  A004 sheets["装修预算表"].cells cell_range_equals L3:L9 formula formula_equals )J"
          R"J(["IFS(K3>=10000,\"贵\",K3>=5000,\"中等\",TRUE,\"便宜\")" … "IFS(K9>=10000,\"贵\",K9>=5000,\"中等\",TRUE,\"便宜\")"](7))J",
          R"J(  A005 sheets["装修预算表"].cells cell_range_equals L3:L9 formula formula_equals )J"
          R"J(["IF(K3<5000,\"便宜\",IF(K3<10000,\"中等\",\"贵\"))" … "IF(K9<5000,\"便宜\",IF(K9<10000,\"中等\",\"贵\"))"](7))J",
          R"J(  A006 sheets["装修预算表"].cells cell_range_equals L3:L9 formula formula_equals )J"
          R"J(["IFS(K3<5000,\"便宜\",K3<10000,\"中等\",TRUE,\"贵\")" … "IFS(K9<5000,\"便宜\",K9<10000,\"中等\",TRUE,\"贵\")"](7))J",
          R"J(A007 sheets["装修预算表"].cells cell_range_equals H3:H32 style.number_format.is_currency equals true)J",
          R"J(A008 sheets["装修预算表"].cells cell_range_equals H3:H32 style.number_format.decimal_places equals 2)J",
          R"J(A009 sheets["装修预算表"].cells cell_range_equals H3:H32 style.number_format.currency_symbol equals "CNY")J"}},
        {"Q014-S03",
         R"J({"step_id":"Q014-S03","selector":"sheets[\"投资收益明细\"].tables[0].ref","operator":"equals",
             "expected":"A2:H32","extra_assertions":[
               {"sheet":"投资收益明细","suffix":".tables[0].style.name","operator":"equals","expected":"TableStyleMedium9"},
               {"sheet":"投资收益明细","suffix":".tables[0].auto_filter.ref","operator":"equals","expected":"A2:H32"},
               {"sheet":"投资收益明细","suffix":".conditional_formatting[0].sqref","operator":"equals","expected":"H3:H32"},
               {"sheet":"投资收益明细","suffix":".conditional_formatting[0].rules[0].type","operator":"equals",
                "expected":"dataBar"},
               {"sheet":"投资收益明细","suffix":".conditional_formatting[0].rules[0].data_bar.color.rgb",
                "operator":"equals","expected":"FF638EC6"},
               {"sheet":"投资收益明细","suffix":".cells","operator":"cell_range_sorted_by","expected":{"range":"A3:H32",
                "keys":[{"column":"A","direction":"ascending","ordered_values":["股票","基金","理财"],
                         "value_counts":[6,4,20]},{"column":"H","direction":"descending"}]}}]})J",
         {R"J(A001 sheets["投资收益明细"].tables[0].ref equals "A2:H32")J",
          R"J(A002 sheets["投资收益明细"].tables[0].style.name equals "TableStyleMedium9")J",
          R"J(A003 sheets["投资收益明细"].tables[0].auto_filter.ref equals "A2:H32")J",
          R"J(A004 sheets["投资收益明细"].conditional_formatting[0].sqref equals "H3:H32")J",
          R"J(A005 sheets["投资收益明细"].conditional_formatting[0].rules[0].type equals "dataBar")J",
          R"J(A006 sheets["投资收益明细"].conditional_formatting[0].rules[0].data_bar.color.rgb equals "FF638EC6")J",
          R"J(A007 sheets["投资收益明细"].cells cell_range_sorted_by {"range":"A3:H32","keys":[{"column":"A",)J"
          R"J("direction":"ascending","ordered_values":["股票","基金","理财"],"value_counts":[6,4,20]},)J"
          R"J({"column":"H","direction":"descending"}]})J"}},
        {"Q016-S03",
         R"J({"step_id":"Q016-S03","selector":"sheets[\"固定资产分类统计图-A018\"].charts[0].title","operator":"equals",
             "expected":"固定资产分类统计","extra_assertions":[
               {"selector":"sheet_names","operator":"contains","expected":"固定资产分类统计图-A018"},
               {"selector":"sheet_order","operator":"relative_order","expected":["固定资产分类统计图-A018","Sheet2"]},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].chart_type","operator":"equals","expected":"pieChart"},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].style.ui_index","operator":"equals","expected":1},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].anchor.from.col","operator":"equals","expected":5},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].anchor.from.row","operator":"equals","expected":1},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].anchor.to.col","operator":"equals","expected":12},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].anchor.to.row","operator":"equals","expected":19},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].series[0].category_formula",
                "operator":"formula_equals","expected":"'固定资产统计表-A018'!$E$11:$G$30"},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].series[0].value_formula",
                "operator":"formula_equals","expected":"'固定资产统计表-A018'!$F$11:$F$30"},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].series[1].value_formula",
                "operator":"formula_equals","expected":"'固定资产统计表-A018'!$G$11:$G$30"},
               {"sheet":"固定资产分类统计图-A018","suffix":".charts[0].title","operator":"equals",
                "expected":"固定资产分类统计"}]})J",
         {R"J(A001 sheets["固定资产分类统计图-A018"].charts[0].title equals "固定资产分类统计")J",
          R"J(A002 sheet_names contains "固定资产分类统计图-A018")J",
          R"J(A003 sheet_order relative_order ["固定资产分类统计图-A018","Sheet2"])J",
          R"J(A004 sheets["固定资产分类统计图-A018"].charts[0].chart_type equals "pieChart")J",
          R"J(A005 sheets["固定资产分类统计图-A018"].charts[0].style.ui_index equals 1)J",
          R"J(A006 sheets["固定资产分类统计图-A018"].charts[0].anchor.from.col equals 5)J",
          R"J(A007 sheets["固定资产分类统计图-A018"].charts[0].anchor.from.row equals 1)J",
          R"J(A008 sheets["固定资产分类统计图-A018"].charts[0].anchor.to.col equals 12)J",
          R"J(A009 sheets["固定资产分类统计图-A018"].charts[0].anchor.to.row equals 19)J",
          R"J(A010 sheets["固定资产分类统计图-A018"].charts[0].series[0].category_formula formula_equals )J"
          R"J("'固定资产统计表-A018'!$E$11:$G$30")J",
          R"J(A011 sheets["固定资产分类统计图-A018"].charts[0].series[0].value_formula formula_equals )J"
          R"J("'固定资产统计表-A018'!$F$11:$F$30")J",
          R"J(A012 sheets["固定资产分类统计图-A018"].charts[0].series[1].value_formula formula_equals )J"
          R"J("'固定资产统计表-A018'!$G$11:$G$30")J"}},
        {"Q019-S03",
         R"J({"step_id":"Q019-S03","selector":"sheets[\"现有专业课程信息汇总\"].conditional_formatting[0].rules[0].type",
             "operator":"equals","expected":"cellIs","extra_assertions":[
               {"cells":"现有专业课程信息汇总","range":"A3:G224","fields":[
                {"path":"style.alignment.horizontal","operator":"equals","value":"center"},
                {"path":"style.alignment.vertical","operator":"equals","value":"center"}]},
               {"sheet":"现有专业课程信息汇总","suffix":".columns[1].width","operator":"equals","expected":47.625},
               {"sheet":"现有专业课程信息汇总","suffix":".cells[\"G224\"].style.border.bottom.style","operator":"equals",
                "expected":"thin"},
               {"sheet":"现有专业课程信息汇总","suffix":".conditional_formatting[0].sqref","operator":"cell_range_covers",
                "expected":"G3:G224"},
               {"sheet":"现有专业课程信息汇总","suffix":".conditional_formatting[0].rules[0].operator",
                "operator":"equals","expected":"equal"},
               {"sheet":"现有专业课程信息汇总","suffix":".conditional_formatting[0].rules[0].formulas[0]",
                "operator":"equals","expected":"\"公共基础课\""},
               {"cells":"现有专业课程信息汇总","range":"A3:G224","fields":[{"borders":[222,7,"thin","thin"]}]},
               {"sheet":"现有专业课程信息汇总",
                "suffix":".conditional_formatting[0].rules[0].differential_format.font.color.rgb",
                "operator":"one_of","expected":["FFFF0000","FF9C0006"]}]})J",
         {q019 + R"J(.conditional_formatting[0].rules[0].type equals "cellIs")J", "all:",
          "  A002 " + q019 + R"J(.cells cell_range_equals A3:G224 style.alignment.horizontal equals "center")J",
          "  A003 " + q019 + R"J(.cells cell_range_equals A3:G224 style.alignment.vertical equals "center")J",
          "A004 " + q019 + ".columns[1].width equals 47.625",
          "A005 " + q019 + R"J(.cells["G224"].style.border.bottom.style equals "thin")J",
          "A006 " + q019 + R"J(.conditional_formatting[0].sqref cell_range_covers "G3:G224")J",
          "A007 " + q019 + R"J(.conditional_formatting[0].rules[0].operator equals "equal")J",
          "A008 " + q019 + R"J(.conditional_formatting[0].rules[0].formulas[0] equals "\"公共基础课\"")J", "all:",
          "  A009 " + q019 + R"J(.cells cell_range_equals A3:G224 style.border.top.style equals ["thin" … "thin"](1554))J",
          "  A010 " + q019 + R"J(.cells cell_range_equals A3:G224 style.border.bottom.style equals ["thin" … "thin"](1554))J",
          "  A011 " + q019 + R"J(.cells cell_range_equals A3:G224 style.border.left.style equals ["thin" … "thin"](1554))J",
          "  A012 " + q019 + R"J(.cells cell_range_equals A3:G224 style.border.right.style equals ["thin" … "thin"](1554))J",
          "A013 " + q019 + R"J(.conditional_formatting[0].rules[0].differential_format.font.color.rgb one_of )J"
          R"J(["FFFF0000","FF9C0006"])J"}},
        {"Q003-S02",
         R"J({"step_id":"Q003-S02","selector":"sheets[\"成绩单\"].cells[\"E4\"].style.number_format.code",
             "operator":"equals","expected":"0.00","base_override":[],"extra_assertions":[
               {"cells":"成绩单","range":"E4:M21","fields":[{"path":"style.number_format.code","operator":"equals",
                "value":"0.00"}]},
               {"cells":"成绩单","range":"B4:B21","fields":[{"path":"style.number_format.code","operator":"equals",
                "value":"@"}]},
               {"sheet":"成绩单","suffix":".columns[0].width","operator":"equals","expected":9.625},
               {"sheet":"成绩单","suffix":".rows[\"3\"].height","operator":"equals","expected":20.0},
               {"sheet":"成绩单","suffix":".rows[\"21\"].height","operator":"equals","expected":20.0},
               {"columns":"成绩单","range":"A:M","fields":[{"path":"width","operator":"equals","value":9.625},
                {"path":"custom_width","operator":"equals","value":true}]},
               {"cells":"成绩单","range":"A3:M21","fields":[{"borders":[19,13,"thin","thin"]}]}]})J",
         {R"J(A001 sheets["成绩单"].cells cell_range_equals E4:M21 style.number_format.kind equals "number")J",
          R"J(A002 sheets["成绩单"].cells cell_range_equals E4:M21 style.number_format.decimal_places equals 2)J",
          R"J(A003 sheets["成绩单"].cells cell_range_equals B4:B21 style.number_format.is_text equals true)J",
          R"J(A004 sheets["成绩单"].columns[0].width equals 9.625)J", R"J(A005 sheets["成绩单"].rows["3"].height equals 20.0)J",
          R"J(A006 sheets["成绩单"].rows["21"].height equals 20.0)J",
          R"J(A007 sheets["成绩单"].columns column_range_equals A:M width equals 9.625 custom_width equals true)J", "all:",
          R"J(  A008 sheets["成绩单"].cells cell_range_equals A3:M21 style.border.top.style equals ["thin" … "thin"](247))J",
          R"J(  A009 sheets["成绩单"].cells cell_range_equals A3:M21 style.border.bottom.style equals ["thin" … "thin"](247))J",
          R"J(  A010 sheets["成绩单"].cells cell_range_equals A3:M21 style.border.left.style equals ["thin" … "thin"](247))J",
          R"J(  A011 sheets["成绩单"].cells cell_range_equals A3:M21 style.border.right.style equals ["thin" … "thin"](247))J"}},
        {"Q005-S04",
         R"J({"step_id":"Q005-S04","selector":"sheets[\"税收情况统计\"].charts[0].title","operator":"equals",
             "expected":"税收比较图","extra_assertions":[
               {"sheet":"税收情况统计","suffix":".charts[0].chart_type","operator":"equals","expected":"barChart"},
               {"sheet":"税收情况统计","suffix":".charts[0].plot_types[0].grouping","operator":"equals","expected":"stacked"},
               {"sheet":"税收情况统计","suffix":".charts[0].plot_types[0].bar_direction","operator":"equals","expected":"col"},
               {"sheet":"税收情况统计","suffix":".charts[0].legend.position","operator":"equals","expected":"b"},
               {"sheet":"税收情况统计","suffix":".charts[0].series[0].category_formula","operator":"formula_equals",
                "expected":"税收情况统计!$A$5:$A$14"},
               {"sheet":"税收情况统计","suffix":".charts[0].series[6].value_formula","operator":"formula_equals",
                "expected":"税收情况统计!$H$5:$H$14"}]})J",
         {R"J(A001 sheets["税收情况统计"].charts[0].title equals "税收比较图")J",
          R"J(A002 sheets["税收情况统计"].charts[0].chart_type equals "barChart")J",
          R"J(A003 sheets["税收情况统计"].charts[0].plot_types[0].grouping equals "stacked")J",
          R"J(A004 sheets["税收情况统计"].charts[0].plot_types[0].bar_direction equals "col")J",
          R"J(A005 sheets["税收情况统计"].charts[0].series[0].category_formula formula_equals "税收情况统计!$A$5:$A$14")J",
          R"J(A006 sheets["税收情况统计"].charts[0].series[6].value_formula formula_equals "税收情况统计!$H$5:$H$14")J"}},
        {"Q019-S05",
         R"J({"step_id":"Q019-S05","selector":"sheets[\"现有专业课程信息汇总\"].sort_state.ref","operator":"equals",
             "expected":"A2:G224","extra_assertions":[
               {"sheet":"现有专业课程信息汇总","suffix":".sort_state.conditions[0].ref","operator":"equals",
                "expected":"C3:C224"},
               {"sheet":"现有专业课程信息汇总","suffix":".sort_state.conditions[0].descending","operator":"equals",
                "expected":false},
               {"sheet":"现有专业课程信息汇总","suffix":".sheet_properties.outline.summary_below","operator":"equals",
                "expected":true})J" + subtotal_checks() + R"J(]})J",
         {q019 + R"J(.sort_state.ref equals "A2:G224")J", "A002 " + q019 + R"J(.sort_state.conditions[0].ref equals "C3:C224")J",
          "A003 " + q019 + ".sort_state.conditions[0].descending equals false",
          "A004 " + q019 + ".sheet_properties.outline.summary_below equals true",
          "A005 " + q019 + R"J(.cells["C53"].value equals "电子信息工程学院 计数")J",
          "A006 " + q019 + R"J(.cells["B53"].formula formula_equals "SUBTOTAL(3,B3:B52)")J",
          "A007 " + q019 + R"J(.cells["G53"].formula formula_equals "SUBTOTAL(3,G3:G52)")J",
          "A008 " + q019 + R"J(.cells["C78"].value equals "航空工程学院 计数")J",
          "A009 " + q019 + R"J(.cells["B78"].formula formula_equals "SUBTOTAL(3,B54:B77)")J",
          "A010 " + q019 + R"J(.cells["G78"].formula formula_equals "SUBTOTAL(3,G54:G77)")J",
          "A011 " + q019 + R"J(.cells["C90"].value equals "机电工程学院 计数")J",
          "A012 " + q019 + R"J(.cells["B90"].formula formula_equals "SUBTOTAL(3,B79:B89)")J",
          "A013 " + q019 + R"J(.cells["G90"].formula formula_equals "SUBTOTAL(3,G79:G89)")J",
          "A014 " + q019 + R"J(.cells["C117"].value equals "经济与管理学院 计数")J",
          "A015 " + q019 + R"J(.cells["B117"].formula formula_equals "SUBTOTAL(3,B91:B116)")J",
          "A016 " + q019 + R"J(.cells["G117"].formula formula_equals "SUBTOTAL(3,G91:G116)")J",
          "A017 " + q019 + R"J(.cells["C144"].value equals "汽车工程学院 计数")J",
          "A018 " + q019 + R"J(.cells["B144"].formula formula_equals "SUBTOTAL(3,B118:B143)")J",
          "A019 " + q019 + R"J(.cells["G144"].formula formula_equals "SUBTOTAL(3,G118:G143)")J",
          "A020 " + q019 + R"J(.cells["C196"].value equals "生物工程学院 计数")J",
          "A021 " + q019 + R"J(.cells["B196"].formula formula_equals "SUBTOTAL(3,B145:B195)")J",
          "A022 " + q019 + R"J(.cells["G196"].formula formula_equals "SUBTOTAL(3,G145:G195)")J",
          "A023 " + q019 + R"J(.cells["C231"].value equals "艺术设计学院 计数")J",
          "A024 " + q019 + R"J(.cells["B231"].formula formula_equals "SUBTOTAL(3,B197:B230)")J",
          "A025 " + q019 + R"J(.cells["G231"].formula formula_equals "SUBTOTAL(3,G197:G230)")J",
          "A026 " + q019 + R"J(.cells["C232"].value equals "总计数")J",
          "A027 " + q019 + R"J(.cells["B232"].formula formula_equals "SUBTOTAL(3,B3:B230)")J",
          "A028 " + q019 + R"J(.cells["G232"].formula formula_equals "SUBTOTAL(3,G3:G230)")J"}},
        {"Q011-S04",
         R"J({"step_id":"Q011-S04","selector":"sheets[\"高二年级成绩表\"].cells[\"K3\"].formula",
             "operator":"formula_equals","expected":"SUM(D3:I3)","base_override":[{"cells":"高二年级成绩表",
             "range":"K3:K114","fields":[{"formula":"formula_equals","template":"SUM(D{row}:I{row})","rows":[3,114]}]}]})J",
         {R"J(A001 sheets["高二年级成绩表"].cells cell_range_equals K3:K114 formula formula_equals ["SUM(D3:I3)" … "SUM(D114:I114)"](112))J"}},
        {"Q002-S02",
         R"J({"step_id":"Q002-S02","selector":"sheets[\"基础数据\"].merged_cells","operator":"equals","expected":["F32:F33"],
             "extra_assertions":[
               {"cells":"基础数据","range":"G2:G30","fields":[{"path":"style.number_format.kind","operator":"equals",
                "value":"number"}]},
               {"cells":"基础数据","range":"G2:G30","fields":[{"path":"style.number_format.decimal_places",
                "operator":"equals","value":1}]},
               {"cells":"基础数据","range":"G2:G30","fields":[{"path":"style.number_format.thousands_separator",
                "operator":"equals","value":true}]},
               {"sheet":"基础数据","suffix":".cells[\"F32\"].value","operator":"equals","expected":"公式计算结果："},
               {"sheet":"基础数据","suffix":".conditional_formatting[0].sqref","operator":"equals","expected":"B2:B30"},
               {"sheet":"基础数据","suffix":".conditional_formatting[0].rules[1].operator","operator":"equals",
                "expected":"equal"},
               {"sheet":"基础数据","suffix":".conditional_formatting[0].rules[0].text","operator":"equals",
                "expected":"销售"},
               {"sheet":"基础数据","suffix":".conditional_formatting[0].rules[0].differential_format.font.color.theme",
                "operator":"equals","expected":8},
               {"columns":"基础数据","range":"F:F","fields":[{"path":"width","operator":"equals",
                "value":15.1428571428571},{"path":"custom_width","operator":"equals","value":true}]}]})J",
         {R"J(A001 sheets["基础数据"].merged_cells contains "F32:F33")J",
          R"J(A002 sheets["基础数据"].cells cell_range_equals G2:G30 style.number_format.kind equals "number")J",
          R"J(A003 sheets["基础数据"].cells cell_range_equals G2:G30 style.number_format.decimal_places equals 1)J",
          R"J(A004 sheets["基础数据"].cells cell_range_equals G2:G30 style.number_format.thousands_separator equals true)J",
          R"J(A005 sheets["基础数据"].cells["F32"].value equals "公式计算结果：")J",
          R"J(A006 sheets["基础数据"].conditional_formatting[0].sqref equals "B2:B30")J",
          R"J(A007 sheets["基础数据"].conditional_formatting[0].rules[1].operator equals "equal")J",
          R"J(A008 sheets["基础数据"].conditional_formatting[0].rules[0].text equals "销售")J",
          R"J(A009 sheets["基础数据"].conditional_formatting[0].rules[0].differential_format.font.color.theme equals 8)J",
          R"J(A010 sheets["基础数据"].columns column_range_equals F:F width equals 15.1428571428571 custom_width equals true)J"}},
        {"Q019-S04",
         R"J({"step_id":"Q019-S04","selector":"sheets[\"Sheet2\"].cells[\"C2\"].formula","operator":"formula_equals",
             "expected":"VLOOKUP(B2,现有专业课程信息汇总!$A$3:$G$224,2,FALSE)","base_override":[{"any":[
               {"cells":"Sheet2","range":"C2:C25","fields":[)J" + lookup + R"J(G$224,2,FALSE)","rows":[2,25]}]},
               {"cells":"Sheet2","range":"C2:C25","fields":[)J" + lookup + R"J(G$230,2,FALSE)","rows":[2,25]}]},
               {"cells":"Sheet2","range":"C2:C25","fields":[)J" + lookup + R"J(B$224,2,FALSE)","rows":[2,25]}]},
               {"cells":"Sheet2","range":"C2:C25","fields":[)J" + lookup + R"J(B$230,2,FALSE)","rows":[2,25]}]}]}],
             "extra_assertions":[{"cells":"Sheet2","range":"A1:C25","fields":[
               {"path":"style.font.name","operator":"equals","value":"宋体"},
               {"path":"style.font.size","operator":"equals","value":11.0}]}]})J",
         {"any:",
          R"J(  A001 sheets["Sheet2"].cells cell_range_equals C2:C25 formula formula_equals )J"
          R"J(["VLOOKUP(B2,现有专业课程信息汇总!$A$3:$G$224,2,FALSE)" … "VLOOKUP(B25,现有专业课程信息汇总!$A$3:$G$224,2,FALSE)"](24))J",
          R"J(  A002 sheets["Sheet2"].cells cell_range_equals C2:C25 formula formula_equals )J"
          R"J(["VLOOKUP(B2,现有专业课程信息汇总!$A$3:$G$230,2,FALSE)" … "VLOOKUP(B25,现有专业课程信息汇总!$A$3:$G$230,2,FALSE)"](24))J",
          R"J(  A003 sheets["Sheet2"].cells cell_range_equals C2:C25 formula formula_equals )J"
          R"J(["VLOOKUP(B2,现有专业课程信息汇总!$A$3:$B$224,2,FALSE)" … "VLOOKUP(B25,现有专业课程信息汇总!$A$3:$B$224,2,FALSE)"](24))J",
          R"J(  A004 sheets["Sheet2"].cells cell_range_equals C2:C25 formula formula_equals )J"
          R"J(["VLOOKUP(B2,现有专业课程信息汇总!$A$3:$B$230,2,FALSE)" … "VLOOKUP(B25,现有专业课程信息汇总!$A$3:$B$230,2,FALSE)"](24))J",
          "all:", R"J(  A005 sheets["Sheet2"].cells cell_range_equals A1:C25 style.font.name equals "宋体")J",
          R"J(  A006 sheets["Sheet2"].cells cell_range_equals A1:C25 style.font.size equals 11.0)J"}},
    };
    // Guards the table against an example lost or added by accident. Whoever changes the table
    // must change this number too.
    ASSERT_EQ(examples.size(), 18u);
    for (const Example& example : examples) {
        // Adds the step id to the failures reported inside the loop body, which would otherwise
        // all point to the same few lines.
        SCOPED_TRACE(example.step_id);
        // Each example starts again from the bank's question, so a row placed for one example
        // cannot affect the next, even when two belong to the same question, as Q018-S04 and
        // Q018-S03 do.
        const Value rule = built_rule(example.step_id, json(example.row));
        // The table is const, so the expected lines are copied before the first of them may be
        // completed.
        std::vector<std::string> expected = example.built;
        // The headline of the first line is written without its id where a test lists it in full above.
        for (std::string& line : expected) {
            // Lines with an id start with A, composites with a lower-case a, and nested lines with
            // a blank. A line that starts with s is thus a bare selector, as the first lines of
            // Q019-S03 and Q019-S05 are, because they open with the q019 prefix.
            if (!line.empty() && line[0] == 's') {
                line = "A001 " + line;
            }
        }
        // Compares the whole vector, so a missing atom, an extra one, a changed order and a wrong
        // depth all show up as a difference.
        EXPECT_EQ(rendered(rule), expected);
        // The rule carries its tree under two keys, and the two must stay identical. A builder
        // change that alters one has to alter the other.
        EXPECT_TRUE(zedo::base::strict_equal(*rule.get("standard_answer"), *rule.get("assertions")));
        EXPECT_EQ(rule.get("logic")->as_text(), "all"); // a report shows it as 并且
        // Counts the top-level nodes, not the atoms. In Q006-S01 the whole tree hangs below a
        // single "any:", so the count is 1 although there are 14 atoms; Q001-S01 has 7 nodes for
        // its 10 atoms. The cast gives both sides the same signed type.
        EXPECT_EQ(rule.get("semantic_component_count")->as_int64(),
                  static_cast<std::int64_t>(rule.get("assertions")->items().size()));
        // Two of the eighteen steps carry the reference_answer_defect key. Wrapping step_id in a
        // std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        const bool defect = std::string(example.step_id) == "Q018-S04" || std::string(example.step_id) == "Q019-S04";
        // Works in both directions: the key must exist for the two steps and must be absent from
        // the other sixteen. Its content is not looked at.
        EXPECT_EQ(rule.get("reference_answer_defect") != nullptr, defect);
    }
}

// Each case changes one thing in a question that otherwise builds and expects one exact message.
// Where a change offends against two rules at once, the message also fixes which check comes
// first.
TEST_F(SemanticRules, QuestionsThatDisagreeWithTheTablesAreRefused)
{
    // Gives the message of the error that the build throws, or the text "built" when it throws
    // none, so that acceptance and refusal can be compared in the same way.
    const auto refusal = [](const Value& question) {
        return value_error_message([&] { semantic_rules_for_question(question); }, "built");
    };
    // Index 6 is question 7. This local Value is the unchanged starting point from which the cases
    // below make their own variants.
    Value q007 = s_bank->get("questions")->items()[6];
    // The unchanged question must build. Without this baseline, a refusal further down could stem
    // from the bank and not from the change under test.
    EXPECT_EQ(refusal(q007), "built");
    // Makes a variant of question 7 in which the first step has other score units. It captures
    // q007 by reference but edits a Value of its own, so the variants do not add up.
    const auto with_units = [&](const Value& units) {
        Value q = q007;
        *q.as_map().find("steps")->items()[0].as_map().find("score_units") = units;
        return q;
    };
    // Question 7's quantum is 1; question 5's is 10.
    EXPECT_EQ(refusal(with_units(Value(0))), "semantic scoring source units are incompatible with quantum");
    // The value is a whole number but stored as a floating-point one. The units must be an integer
    // by type, so 50.0 is turned down.
    EXPECT_EQ(refusal(with_units(Value(50.0))), "semantic scoring source units are incompatible with quantum");
    Value q005 = s_bank->get("questions")->items()[4];
    *q005.as_map().find("steps")->items()[0].as_map().find("score_units") = Value(57);
    // 57 leaves a remainder of 7 when divided by question 5's quantum of 10. Question 7, whose
    // quantum is 1, would not show this case, which is why another question is used.
    EXPECT_EQ(refusal(q005), "semantic scoring source units are incompatible with quantum");
    // Units that the quantum accepts but that no longer total 200.
    EXPECT_EQ(refusal(with_units(Value(51))), "semantic scoring rules must total 200 units");

    Value swapped = q007;
    // Exchanges two complete steps. The ids and the total stay the same, so what fails is the
    // order: steps are matched to the builder's table by position, not merely as a set.
    std::swap(swapped.as_map().find("steps")->items()[0], swapped.as_map().find("steps")->items()[1]);
    EXPECT_EQ(refusal(swapped), "semantic scoring source step mapping is not closed");
    Value doubled = q007;
    *doubled.as_map().find("steps")->items()[1].as_map().find("id") = Value("Q007-S01");
    // The second step now has the id of the first. That would not fit the positional mapping
    // either, so this message shows that uniqueness is checked before the mapping.
    EXPECT_EQ(refusal(doubled), "semantic scoring source steps are not unique");
    Value odd_id = q007;
    *odd_id.as_map().find("id") = Value("WPSSHEET-7");
    // The steps keep their ids; the question's own id alone has changed. It has to have the form
    // that the step ids start with, such as Q007, and a different spelling with the same number is
    // not accepted.
    EXPECT_EQ(refusal(odd_id), "semantic scoring requires canonical question id");
    // An override step without its override, and a step without extras that is given some.
    Value no_override = q007;
    // Removes the key altogether, which is not the same as an empty list: Q003-S02 in the table
    // above has "base_override":[] and builds.
    no_override.as_map().find("semantic_rule_rows")->items()[0].as_map().erase(Value("base_override"));
    EXPECT_EQ(refusal(no_override), "semantic scoring rule mapping is missing");

    // A local list of the bank's questions, since it is cut short below and the shared bank must
    // stay complete.
    Value list = *s_bank->get("questions");
    // The full list has to pass first, so that the refusal after the cut can be put down to the
    // number of questions.
    EXPECT_EQ(value_error_message([&] { apply_semantic_rules(list); }, "built"), "built");
    // Drops the questions from the nineteenth on. The remaining ones are unchanged, and 18 is the
    // largest count below the accepted 19 and 20, so this tests the lower edge.
    list.items().resize(18);
    EXPECT_EQ(value_error_message([&] { apply_semantic_rules(list); }, "built"),
              "semantic scoring requires the complete 19- or 20-question bank");
}

// Covers two promises of apply_semantic_rules: it keeps the rules it replaces, and a caller may
// edit the result without touching the input or a later build.
TEST_F(SemanticRules, BuiltQuestionsAreFreshCopiesThatKeepTheCapturedRules)
{
    const Value input = *s_bank->get("questions");
    // Not const, because the result is edited further down to find out whether it shares anything
    // with the input.
    Value built = apply_semantic_rules(input);
    // The rules that came in under scoring_rules must be found again under captured_scoring_rules,
    // while scoring_rules now holds the built ones. A fatal assertion is used because the steps
    // after it make sense only for a properly built question.
    ASSERT_TRUE(zedo::base::strict_equal(*built.items()[0].get("captured_scoring_rules"),
                                         *input.items()[0].get("scoring_rules")));
    *built.items()[0].as_map().find("scoring_rules")->items()[0].as_map().find("score_units") = Value(1);
    // The built rule's units have just been set to 1. If the input still reads 50, the two do not
    // share their rule objects.
    EXPECT_EQ(input.items()[0].get("scoring_rules")->items()[0].get("score_units")->as_int64(), 50);
    // Builds once more from the same input. A result of 50 shows that the edit did not reach
    // anything the builder keeps between calls either.
    EXPECT_EQ(apply_semantic_rules(input).items()[0].get("scoring_rules")->items()[0].get("score_units")->as_int64(), 50);
}

// A rule's requirement is the text the student was shown for its step; a step shown without a text keeps the
// builder's own requirement for it.
TEST_F(SemanticRules, RequirementsAreTheStepTextsTheStudentSaw)
{
    // A local question, since its label is blanked in the second half of the test.
    Value question = s_bank->get("questions")->items()[0];
    const Value& practice = question.get("practice_steps")->items()[1];
    // Taken as a string of its own. The same label is overwritten later through the question, and
    // practice refers into that question.
    const std::string shown = practice.get("label")->as_text();
    // The first half needs a real text. With an empty label the builder would fall back to its own
    // requirement, and the comparison would no longer say anything about the text shown.
    ASSERT_FALSE(shown.empty());
    Value rules = semantic_rules_for_question(question);
    // Index 1 is the second step in both lists: the rules come out in the order of the practice
    // steps, so the label of practice_steps[1] belongs to rule 1, that is to Q001-S02.
    EXPECT_EQ(rules.items()[1].get("requirement")->as_text(), shown);

    // The label stays in place but becomes empty. An empty text counts as no text, so this is
    // enough to bring on the fallback.
    question.as_map().find("practice_steps")->items()[1].as_map().set(Value("label"), Value(""));
    rules = semantic_rules_for_question(question);
    // The fallback is the second member of the entry that semantic_step_texts has for the step.
    // The result is dereferenced directly, so the step must have an entry.
    EXPECT_EQ(rules.items()[1].get("requirement")->as_text(), semantic_step_texts("Q001-S02")->second);
}

// A plain TEST without the fixture, because the function works on the format code alone and needs
// no question bank.
TEST(NumberFormatSemanticFields, CodesBecomeIndependentFields)
{
    // Pairs of a format code and the fields it must yield. Padding such as the trailing "_ " adds
    // nothing, and neither do the colour and brackets of a negative section, so 0.0_);[Red]\(0.0\)
    // gives a number with one decimal place. Percent and currency codes report their own flag in
    // place of kind, and General yields no fields. As in the rule trees, the keys must stand in
    // the order in which the function sets them.
    const std::pair<const char*, const char*> cases[] = {
        {"0.00_ ", R"J({"kind":"number","decimal_places":2})J"},
        {"0.00%", R"J({"is_percent":true,"decimal_places":2})J"},
        {"\"￥\"#,##0;\"￥\"\\-#,##0",
         R"J({"is_currency":true,"currency_symbol":"CNY","decimal_places":0,"thousands_separator":true})J"},
        {"0.0_);[Red]\\(0.0\\)", R"J({"kind":"number","decimal_places":1})J"},
        {"m\"月\"d\"日\";@", R"J({"date_display_kind":"chinese_month_day"})J"},
        {"yyyy-mm-dd", R"J({"is_date":true})J"},
        {"@", R"J({"is_text":true})J"},
        {"General", "{}"},
    };
    for (const auto& [code, fields] : cases) {
        SCOPED_TRACE(code);
        // The comparison is on the complete text, so a field that appears in addition to the
        // listed ones fails the case just as a missing one does.
        EXPECT_EQ(text_of(number_format_semantic_fields(Value(code))), fields);
    }
}

} // namespace
