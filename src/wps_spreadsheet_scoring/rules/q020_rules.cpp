/*
 * Builds the scoring rules of one fixed question and checks that the question still agrees with
 * them. groups() holds the assertions of each of the 23 groups and says which of them answer which
 * native condition. q020_reviewed_rules joins that table with the native groups by position,
 * numbers the assertions and checks the total weight. q020_rules_for_question checks the prompt,
 * rebuilds the rules and returns the stored ones only if both agree. A mismatch in these checks
 * raises ValueError, so the table, the native data and the stored rules have to change together.
 */
#include "wps_spreadsheet_scoring/rules/q020_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/semantic_rule_tables.h"
#include "wps_spreadsheet_scoring/rules/source37081.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;
using base::ValueError;

namespace {

// The lookup formulas, the print area and the print titles in groups() spell these sheet names out
// again, so a changed name must be changed there too.
const std::string SHEET = "期评成绩";
const std::string LAB = "上机成绩";
const std::string EXAM = "期末考试成绩";
// The line break is part of the title. Group 4 also accepts the title without it; group 8 does
// not.
const std::string TITLE = "大学计算机期末考试\n成绩表";
constexpr std::int64_t SOURCE_ID = 37081;
constexpr int GROUP_COUNT = 23;
// Equals the number of binding lists over all groups in groups(), since each native condition has
// exactly one.
constexpr std::size_t CONDITION_COUNT = 35;
// Indexed by step minus 1. The five weights add up to 200, the total that the native points must
// also reach.
const int STEP_WEIGHTS[] = {60, 40, 30, 30, 40};
const char* const GROUP12_SUFFIX = "；D2:F103设置为数值格式并显示一位小数（含D2:F2文本表头）";

// Being noreturn, it lets callers go on to use a pointer right after a failed test has called it.
[[noreturn]] void fail(const std::string& message) { throw ValueError(message); }

// The source step (1 to 5) of a group (1 to 23).
int group_step(int group) { return group <= 8 ? 1 : group <= 12 ? 2 : group <= 15 ? 3 : group <= 19 ? 4 : 5; }

// For example, sheet(LAB, "cells") gives sheets["上机成绩"].cells. The name is inserted without
// escaping, so it must not contain a double quote.
std::string sheet(const std::string& name, const std::string& suffix)
{
    return "sheets[\"" + name + "\"]." + suffix;
}

// One atomic assertion; `approx` checks carry the source's tolerance.
Value a(const std::string& selector, const Value& expected, const std::string& op = "equals")
{
    base::Map map;
    map.set(Value("selector"), Value(selector));
    map.set(Value("operator"), Value(op));
    map.set(Value("expected"), expected);
    // Only approx gets a tolerance. An expected 66.7 thus accepts about 66.65 to 66.75, the values
    // that show as 66.7 at one decimal place.
    if (op == "approx") {
        map.set(Value("tolerance"), Value(0.05));
    }
    return Value(std::move(map));
}

// groups() applies this to each assertion that uses a source37081 operator, whether as its own
// operator or inside a range field.
Value bound(Value assertion)
{
    assertion.as_map().set(Value("source_internal_id"), Value(SOURCE_ID));
    return assertion;
}

Value range(const std::string& name, const std::string& cells, const std::string& path, const Value& value,
            const std::string& op = "equals")
{
    base::Map field;
    field.set(Value("path"), Value(path));
    field.set(Value("operator"), Value(op));
    // A list is stored as `values`, with one entry per cell in the formula ranges below; a single
    // value that holds for the whole range is stored as `value`.
    field.set(Value(value.is_list() ? "values" : "value"), value);
    return a(sheet(name, "cells"), Value::map({{"range", cells}, {"fields", Value::list({Value(std::move(field))})}}),
             "cell_range_equals");
}

// Writes one formula per row, both ends included: "AVERAGE(B{0}:D{0})" for rows 2 to 103 starts
// with "AVERAGE(B2:D2)" and gives 102 texts. Searching again from the start ends safely, because
// the digits put in never form a new placeholder. If first is above last, the list is empty.
Value formulas(const std::string& pattern, int first, int last)
{
    Value values = Value::list();
    for (int row = first; row <= last; ++row) {
        std::string text = pattern;
        for (std::size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}")) {
            text.replace(at, 3, std::to_string(row));
        }
        values.append(Value(text));
    }
    return values;
}

// `cells` and the rows first to last describe the same cells twice, and nothing here compares
// them, so keep them in step.
Value formula_range(const std::string& name, const std::string& cells, const std::string& pattern, int first, int last)
{
    return bound(range(name, cells, "formula", formulas(pattern, first, last), "formula_source37081"));
}

// Appends exactly three assertions. The binding positions of groups 9 and 19 count on that number.
void number_format(std::vector<Value>& out, const std::string& name, const std::string& cells)
{
    out.push_back(range(name, cells, "style.number_format.kind", Value("number")));
    out.push_back(range(name, cells, "style.number_format.decimal_places", Value(1)));
    out.push_back(range(name, cells, "style.number_format.is_percent", Value(false)));
}

// `bindings` needs one list per native row, or the group is refused as drift. A position may serve
// several conditions, or none, but it must exist in `assertions`, because it is used as an index
// without a bounds check.
struct Group {
    std::vector<Value> assertions;
    std::vector<std::vector<int>> bindings; // 1-based assertion positions per native condition
};

// Both ends are included: span(2, 4) gives 2, 3, 4.
std::vector<int> span(int first, int last)
{
    std::vector<int> out;
    for (int k = first; k <= last; ++k) {
        out.push_back(k);
    }
    return out;
}

std::vector<Group> groups()
{
    // The index is one below the group number, so g[8] is group 9. Inside a group the order of the
    // assertions matters twice: bindings refer to it, and assertion ids are numbered by it.
    std::vector<Group> g(GROUP_COUNT);
    const std::string a1 = "cells[\"A1\"].";
    // A single assertion on the set of sheet names answers both native conditions, hence the
    // repeated 1.
    g[0] = {{a(
                "sheet_names", Value::list({Value(SHEET), Value(LAB), Value(EXAM)}), "set_equals")},
            {{1}, {1}}};
    g[1] = {{a(sheet(SHEET, "sheet_properties.tab_color.theme"), Value(4)),
             a(sheet(SHEET, "sheet_properties.tab_color.tint"), Value(0.4))},
            {{1, 2}}};
    g[2] = {{a(sheet(SHEET, "merged_cells"), Value("A1:F1"), "contains"),
             a(sheet(SHEET, a1 + "style.alignment.horizontal"), Value("center"))},
            {{1, 2}}};
    g[3] = {{a(sheet(SHEET, a1 + "value"), Value::list({Value(TITLE), Value("大学计算机期末考试成绩表")}), "one_of")},
            {{1}}};
    g[4] = {{a(sheet(SHEET, a1 + "style.font.name"), Value("黑体")), a(sheet(SHEET, a1 + "style.font.size"), Value(14.0))},
            {{1}, {2}}};
    g[5] = {{a(sheet(SHEET, a1 + "style.font.color.theme"), Value(4)),
             a(sheet(SHEET, a1 + "style.font.color.tint"), Value(-0.25))},
            {{1, 2}}};
    g[6] = {{a(sheet(SHEET, "rows[\"1\"].height"), Value(40.0))}, {{1}}};
    g[7] = {{a(sheet(SHEET, a1 + "value"), Value(TITLE))}, {{1}}};
    {
        Group& lab = g[8];
        // The formulas come first as position 1. Six sampled values, one every 20 rows, and three
        // format checks follow as 2 to 10, which is what span(2, 10) binds to the second
        // condition.
        lab.assertions.push_back(formula_range(LAB, "E2:E103", "AVERAGE(B{0}:D{0})", 2, 103));
        const std::pair<const char*, double> checks[] = {{"E2", 66.7},  {"E22", 65.3}, {"E42", 62.7},
                                                         {"E62", 58.7}, {"E82", 84.0}, {"E102", 68.0}};
        for (const auto& [cell, value] : checks) {
            lab.assertions.push_back(a(sheet(LAB, "cells[\"" + std::string(cell) + "\"].value"), Value(value), "approx"));
        }
        number_format(lab.assertions, LAB, "E2:E103");
        lab.bindings = {{1}, span(2, 10)};
    }
    // This sheet has a title row above its header, so its rows 3 to 104 stand for the 102 rows 2
    // to 103 of the other sheets. Column 5 of A:E is column E, the one whose averages group 9
    // checks.
    g[9] = {{formula_range(SHEET, "D3:D104", "VLOOKUP(A{0},上机成绩!$A$2:$E$103,5,FALSE)", 3, 104)}, {{1}}};
    g[10] = {{formula_range(SHEET, "E3:E104", "VLOOKUP(A{0},期末考试成绩!$A$2:$B$103,2,FALSE)", 3, 104)}, {{1}}};
    {
        Group& total = g[11];
        total.assertions.push_back(formula_range(SHEET, "F3:F104", "C{0}*0.2+D{0}*0.3+E{0}*0.5", 3, 104));
        // The range starts at the header row, as GROUP12_SUFFIX spells out for the reader of the
        // requirement.
        number_format(total.assertions, SHEET, "D2:F103");
        // All four native conditions point to the formula assertion. The three format assertions,
        // 2 to 4, belong to no native condition but are still part of the rule.
        total.bindings = {{1}, {1}, {1}, {1}};
    }
    g[12] = {{range(SHEET, "A2:F104", "style.alignment.horizontal", Value("center")),
              range(SHEET, "A2:F104", "style.alignment.vertical", Value("center"))},
             {{1}, {2}}};
    // The outline of A1:F104 is checked edge by edge, each side on its own row or column of cells;
    // one native condition covers all four.
    g[13] = {{range(SHEET, "A1:F1", "style.border.top.style", Value("double")),
              range(SHEET, "A104:F104", "style.border.bottom.style", Value("double")),
              range(SHEET, "A1:A104", "style.border.left.style", Value("double")),
              range(SHEET, "F1:F104", "style.border.right.style", Value("double"))},
             {span(1, 4)}};
    {
        Group& cf = g[14];
        // The six conditional-format properties, in the order the rule language admits them.
        for (const auto& [path, value] : source37081_cf_properties()) {
            cf.assertions.push_back(bound(a(sheet(SHEET, "conditional_formatting[0]." + std::string(path)), Value(value),
                                            "source37081_cf_property")));
        }
        // Pairs the properties by position, so source37081_cf_properties() must keep its order and
        // supply at least six.
        cf.bindings = {{1, 2}, {3, 4}, {5, 6}};
    }
    // The cache selectors do not go through sheet(), because they start at the workbook and not at
    // a sheet. The location also answers the second condition by itself.
    g[15] = {{a(sheet(SHEET, "pivot_tables[0].location.ref"), Value("H2:I5")),
              a("pivot_caches[0].source.sheet", Value(SHEET)), a("pivot_caches[0].source.ref", Value("A2:F104"))},
             {{1, 2, 3}, {1}}};
    g[16] = {{a(sheet(SHEET, "pivot_tables[0].row_fields[0].x"), Value("1")),
              a("pivot_caches[0].fields[1].name", Value("性别"))},
             {{1, 2}}};
    // The fld text "5" and the index in fields[5] belong together: the third assertion ties that
    // field number to a name. Change both or neither.
    g[17] = {{a(sheet(SHEET, "pivot_tables[0].data_fields[0].fld"), Value("5")),
              a(sheet(SHEET, "pivot_tables[0].data_fields[0].aggregation"), Value("average")),
              a("pivot_caches[0].fields[5].name", Value("期评成绩"))},
             {{1, 2, 3}}};
    {
        Group& pivot = g[18];
        const std::pair<const char*, double> checks[] = {{"I3", 69.9}, {"I4", 73.2}, {"I5", 71.3}};
        for (const auto& [cell, value] : checks) {
            pivot.assertions.push_back(a(sheet(SHEET, "cells[\"" + std::string(cell) + "\"].value"), Value(value), "approx"));
        }
        // Three values and three format checks make the six positions bound below.
        number_format(pivot.assertions, SHEET, "I3:I5");
        pivot.bindings = {span(1, 6)};
    }
    g[19] = {{a(sheet(SHEET, "print_area"), Value("期评成绩!$A$1:$F$104"))}, {{1}}};
    g[20] = {{a(sheet(SHEET, "print_options.horizontal_centered"), Value(true))}, {{1}}};
    g[21] = {{a(sheet(SHEET, "print_titles"), Value("期评成绩!$2:$2"))}, {{1}}};
    // A spreadsheet uses a separate even-page footer only when this flag is on, so the flag is
    // checked along with both texts. In these texts &R and &L choose the right or left section and
    // &P prints the page number.
    g[22] = {{a(sheet(SHEET, "header_footer.different_odd_even"), Value(true)),
              bound(a(sheet(SHEET, "header_footer.even_footer"), Value("&R&P"), "source37081_footer")),
              bound(a(sheet(SHEET, "header_footer.odd_footer"), Value("&L&P"), "source37081_footer"))},
             {{1}, {2}, {3}}};
    return g;
}

// A group's weight: its points read as a number, times ten, truncated toward zero.
std::int64_t group_units(const Value* points)
{
    double number = 0;
    // Accepts an integer, a float or a text that is a number as a whole: 2.5 and "2.5" both give
    // 25 units, and 2.57 gives 25 as well.
    if (points != nullptr && (points->is_int() || points->is_float())) {
        number = points->is_int() ? static_cast<double>(points->as_int64()) : points->as_float();
    } else if (points != nullptr && points->is_text()) {
        char* end = nullptr;
        const std::string text = points->as_text();
        number = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "3x" is caught by `end` falling
        // short of the text's end. Empty text needs its own test, since there `end` equals the end
        // at once.
        if (text.empty() || end != text.c_str() + text.size()) {
            fail("Q020 native score weights must total 200 units");
        }
    } else {
        fail("Q020 native score weights must total 200 units");
    }
    // strtod also reads "inf" and "nan", which must be stopped here because converting them to an
    // integer is undefined.
    if (!std::isfinite(number)) {
        fail("Q020 native score weights must total 200 units");
    }
    return static_cast<std::int64_t>(std::trunc(number * 10));
}

// A malformed group yields an empty list, so the caller's count of conditions can run over any
// input and then reject it. The empty list is static because a reference to it is returned.
const Value::Items& rows_of(const Value& group)
{
    static const Value::Items none;
    const Value* rows = group.is_map() ? group.get("rows") : nullptr;
    return rows != nullptr && rows->is_list() ? rows->items() : none;
}

// The first text of a condition's list member; the whole list must be texts.
std::string first_text(const Value& condition, std::string_view key)
{
    const Value* list = condition.is_map() ? condition.get(key) : nullptr;
    if (list == nullptr || !list->is_list() || list->items().empty() || !list->items().front().is_text()) {
        fail("Q020 native condition order drift");
    }
    return list->items().front().as_text();
}

// Deep equality of JSON values with numbers compared by value.
bool json_equal(const Value& left, const Value& right)
{
    // Numbers are settled first so that a stored 14 equals a built 14.0. A number never equals
    // anything that is not a number.
    const bool left_number = left.is_int() || left.is_float();
    const bool right_number = right.is_int() || right.is_float();
    if (left_number || right_number) {
        if (!left_number || !right_number) {
            return false;
        }
        // Two integers are not compared as doubles, which would make neighbours above 2^53 look
        // equal.
        if (left.is_int() && right.is_int()) {
            return base::strict_equal(left, right);
        }
        const double l = left.is_int() ? static_cast<double>(left.as_int64()) : left.as_float();
        const double r = right.is_int() ? static_cast<double>(right.as_int64()) : right.as_float();
        return l == r;
    }
    if (left.is_sequence() && right.is_sequence()) {
        if (left.items().size() != right.items().size()) {
            return false;
        }
        for (std::size_t k = 0; k < left.items().size(); ++k) {
            if (!json_equal(left.items()[k], right.items()[k])) {
                return false;
            }
        }
        return true;
    }
    if (left.is_map() && right.is_map()) {
        // The loop looks up only the left map's keys, so without this test an extra key on the
        // right would go unnoticed. The order of the keys plays no part.
        if (left.as_map().size() != right.as_map().size()) {
            return false;
        }
        for (const auto& entry : left.as_map()) {
            const Value* other = right.as_map().find(entry.key);
            if (other == nullptr || !json_equal(entry.value, *other)) {
                return false;
            }
        }
        return true;
    }
    return base::strict_equal(left, right);
}

} // namespace

const Value& q020_header_format_defect()
{
    // Built on the first call and then shared by reference; it is attached to group 12 alone.
    static const Value note = semantic_tables::reference_answer_defect(
        "D2:F103 单元格格式设置为数值并显示一位小数",
        "官方答案 D2:F2 纯文本表头仍为 General；显示无差异，但未执行显式格式要求");
    return note;
}

Value q020_reviewed_rules(const Value& native_groups)
{
    // Counting accepts any shape of input, so that one test afterwards can report a wrong number
    // of groups or conditions.
    std::size_t conditions = 0;
    if (native_groups.is_list()) {
        for (const Value& group : native_groups.items()) {
            conditions += rows_of(group).size();
        }
    }
    if (!native_groups.is_list() || native_groups.items().size() != GROUP_COUNT || conditions != CONDITION_COUNT) {
        fail("Q020 requires all 23 native groups and 35 conditions");
    }
    const std::vector<Group> built = groups();
    Value rules = Value::list();
    std::int64_t total = 0;
    // Runs on through the groups of a step and restarts with the next step. Group 1 takes A001,
    // group 2 takes A002 and A003, and group 9, the first of step 2, starts again at A001.
    int counter = 0;
    int current_step = 0;
    for (int number = 1; number <= GROUP_COUNT; ++number) {
        const Value& native = native_groups.items()[static_cast<std::size_t>(number - 1)];
        const Group& group = built[static_cast<std::size_t>(number - 1)];
        const Value* ordinal = native.is_map() ? native.get("source_ordinal") : nullptr;
        const Value::Items& rows = rows_of(native);
        // The groups must arrive sorted with ordinals 1 to 23, because the table is joined to them
        // by position alone. This test also stops a group that is no map, which makes the later
        // native.get calls valid.
        if (ordinal == nullptr || !ordinal->is_int() || ordinal->as_int64() != number ||
            rows.size() != group.bindings.size()) {
            fail("Q020 native condition order drift");
        }
        // The native logic has to fit the row count: one row needs "单一", several need "并且", in
        // both cases as the only member of a list.
        const Value expected_logic = Value::list({Value(rows.size() > 1 ? "并且" : "单一")});
        const Value* logic = native.get("logic");
        if (logic == nullptr || !base::strict_equal(*logic, expected_logic)) {
            fail("Q020 native group logic drift");
        }
        const int step = group_step(number);
        if (step != current_step) {
            current_step = step;
            counter = 0;
        }
        char step_id[16];
        std::snprintf(step_id, sizeof step_id, "Q020-S%02d", step);
        Value::Items assertions;
        std::vector<std::string> ids;
        for (const Value& assertion : group.assertions) {
            char id[32];
            std::snprintf(id, sizeof id, "%s-A%03d", step_id, ++counter);
            // Works on a copy, as the id is not part of the table that groups() returns.
            Value numbered = assertion;
            numbered.as_map().set(Value("assertion_id"), Value(id));
            ids.emplace_back(id);
            assertions.push_back(std::move(numbered));
        }
        Value binding_ids = Value::list();
        for (const std::vector<int>& binding : group.bindings) {
            Value list = Value::list();
            for (int position : binding) {
                // Turns 1-based positions into this group's ids. `ids` starts afresh for each
                // group, so a binding cannot reach another group's assertions.
                list.append(Value(ids[static_cast<std::size_t>(position - 1)]));
            }
            binding_ids.append(std::move(list));
        }
        std::string knowledge;
        std::string requirement;
        // Takes the first text of each row and joins them with "；", so two rows "a" and "b" give
        // "a；b".
        for (const Value& row : rows) {
            knowledge += (knowledge.empty() ? "" : "；") + first_text(row, "knowledge_point");
            requirement += (requirement.empty() ? "" : "；") + first_text(row, "requirement");
        }
        if (number == 12) {
            requirement += GROUP12_SUFFIX;
        }
        const std::int64_t units = group_units(native.get("points"));
        total += units;
        char rule_id[32];
        // Uses the group number throughout, unlike the assertion ids that restart per step: group
        // 9 becomes Q020-S02-R09.
        std::snprintf(rule_id, sizeof rule_id, "%s-R%02d", step_id, number);
        char practice_id[16];
        std::snprintf(practice_id, sizeof practice_id, "Q020-P%02d", step);
        const Value list = Value::list(std::move(assertions));
        base::Map rule;
        rule.set(Value("id"), Value(rule_id));
        rule.set(Value("step_id"), Value(step_id));
        rule.set(Value("practice_step_id"), Value(practice_id));
        rule.set(Value("source_ordinal"), Value(number));
        rule.set(Value("score_units"), Value(units));
        rule.set(Value("operator"), Value("all"));
        // A composite of the group's assertions; the native group's own words stay in native_logic.
        rule.set(Value("logic"), Value("all"));
        rule.set(Value("assertions"), list);
        // The standard answer is the same list as the assertions, ids included.
        rule.set(Value("standard_answer"), list);
        rule.set(Value("knowledge_point"), Value(knowledge));
        rule.set(Value("requirement"), Value(requirement));
        rule.set(Value("native_conditions"), Value::list(rows));
        rule.set(Value("native_logic"), *logic);
        rule.set(Value("native_condition_assertion_ids"), std::move(binding_ids));
        // The weight of the whole step, repeated in each of its rules; the group's own share is
        // `score_units`.
        rule.set(Value("source_step_score_units"), Value(STEP_WEIGHTS[step - 1]));
        if (number == 12) {
            rule.set(Value("reference_answer_defect"), q020_header_format_defect());
        }
        Value made(std::move(rule));
        validate_rule(made, true);
        rules.append(std::move(made));
    }
    // Can only be tested after the last group. The 200 units correspond to 20 points, as each
    // point counts ten.
    if (total != 200) {
        fail("Q020 native score weights must total 200 units");
    }
    return rules;
}

Value q020_rules_for_question(const Value& question)
{
    // Expects `question` to be a map; its members are fetched without a test of that.
    const Value* segments = question.get("prompt_segments");
    const Value* images = question.get("prompt_images");
    const Value* prompt = question.get("prompt");
    // `layout` stays true only while each check holds, and the later checks run only then. That
    // keeps the access to parts[0] to parts[2] and to the first image within range.
    bool layout = segments != nullptr && segments->is_list() && segments->items().size() == 3 && images != nullptr &&
                  images->is_list() && images->items().size() == 1 && prompt != nullptr && prompt->is_text();
    if (layout) {
        const Value::Items& parts = segments->items();
        const char* types[] = {"text", "image", "text"};
        for (std::size_t k = 0; k < 3 && layout; ++k) {
            const Value* type = parts[k].is_map() ? parts[k].get("type") : nullptr;
            layout = type != nullptr && type->is_text() && type->as_text() == types[k];
        }
        const Value* first = layout ? parts[0].get("text") : nullptr;
        const Value* third = layout ? parts[2].get("text") : nullptr;
        // The two text segments joined without a separator must give the whole prompt, so the
        // image splits the text without adding to or replacing any of it.
        layout = first != nullptr && first->is_text() && third != nullptr && third->is_text() &&
                 first->as_text() + third->as_text() == prompt->as_text() &&
                 third->as_text().starts_with("图1数据透视表");
        if (layout) {
            const Value& image = images->items().front();
            const Value* path = image.is_map() ? image.get("path") : nullptr;
            const Value* sha = image.is_map() ? image.get("sha256") : nullptr;
            // The inline segment must equal a map of just type, path and hash, with path and hash
            // taken from the question's single image. Both places must therefore name the same
            // picture.
            layout = path != nullptr && sha != nullptr &&
                     base::strict_equal(parts[1], Value::map({{"type", "image"}, {"path", *path}, {"sha256", *sha}}));
        }
    }
    if (!layout) {
        fail("Q020 prompt segments or inline image source drift");
    }
    const Value* stored = question.get("reviewed_scoring_rules");
    const Value* native = question.get("native_scoring_groups");
    if (stored == nullptr || !stored->is_list() || native == nullptr || !native->is_list()) {
        fail("Q020 reviewed native mapping is missing");
    }
    // Rebuilds the rules on every call and compares them in full. A change in groups() or in the
    // native groups therefore raises here until the stored rules are brought up to date.
    if (!json_equal(*stored, q020_reviewed_rules(*native))) {
        fail("Q020 reviewed native mapping drift");
    }
    const Value* steps = question.get("steps");
    bool weights = steps != nullptr && steps->is_list() && steps->items().size() == 5;
    for (std::size_t k = 0; weights && k < 5; ++k) {
        const Value* units = steps->items()[k].is_map() ? steps->items()[k].get("score_units") : nullptr;
        // The weight must be an integer here; 60.0 is refused, unlike in the comparison of the
        // rules above.
        weights = units != nullptr && units->is_int() && units->as_int64() == STEP_WEIGHTS[k];
    }
    if (!weights) {
        fail("Q020 source step weights drift");
    }
    return *stored;
}

} // namespace zedo::wps_spreadsheet_scoring
