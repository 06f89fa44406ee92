/*
 * Scores a workbook for four chapter records whose rules are copies of chosen rules of one
 * question in the spreadsheet bank file. Validation leads from the record's identity through its
 * scoring block to a comparison with rules freshly read from the bank, and both the constructor
 * and score() go through it. Scoring derives execution rules, two of them narrowed to a single
 * assertion, passes them to the ordinary scorer and then reads the workbook again to word one
 * detail per bound native condition. Result rows are matched to rules by id, so the narrowing must
 * leave ids alone. A digest taken before and after ties these reads to the same file content.
 */
#include "wps_spreadsheet_scoring/bank/wps_chapter_spreadsheet_scoring.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <map>
#include <set>
#include <vector>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/selector.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_spreadsheet_scoring/value_words.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const char* const PROFILE = "reviewed_native_groups_37081";
const char* const SOURCE_QUESTION = "WPSSHEET-Q020";
constexpr std::int64_t SOURCE_INTERNAL_ID = 37081;
// Counted in code points, not bytes. The ellipsis that cut() adds comes on top, so a shortened
// text has 769 code points.
constexpr std::size_t TEXT_LIMIT = 768;
// These two ids are written into execution rules by narrow() and looked up again by
// DetailBuilder::display() to choose a special wording, so both ends must use the same constants.
const char* const DISPLAY_NAME_ID = "CH238-R18-DISPLAY-NAME";
const char* const D3_FORMULA_ID = "CH239-R10-D3-FORMULA";

// The internal id a chapter record must carry, and the source rules it may use. The order of
// rule_ids is the order of the selected rules, and the record's block and rules are compared in
// that order.
struct Approved {
    std::int64_t internal_id;
    std::vector<std::string> rule_ids;
};

// Keyed by the record's id. The table is built on the first call and lives until the program ends,
// which is why approved_identity() can hand out a reference into it.
const std::map<std::string, Approved>& approved()
{
    static const std::map<std::string, Approved> table = {
        {"WPSSHEET-CH237", {37519, {"Q020-S01-R08"}}},
        {"WPSSHEET-CH238", {37521, {"Q020-S04-R16", "Q020-S04-R17", "Q020-S04-R18", "Q020-S04-R19"}}},
        {"WPSSHEET-CH239", {37520, {"Q020-S02-R10"}}},
        {"WPSSHEET-CH240", {37522, {"Q020-S05-R20", "Q020-S05-R21", "Q020-S05-R22", "Q020-S05-R23"}}},
    };
    return table;
}

[[noreturn]] void fail(const std::string& message) { throw ValueError(message); }

// A null pointer counts as a mismatch, so the result of get() for an absent key can be passed in
// directly.
bool is_text(const Value* value, std::string_view text)
{
    return value != nullptr && value->is_text() && value->as_text() == text;
}

// small_int() is an optional: an integer beyond 64 bits leaves it empty, and an empty optional
// never equals a number.
bool is_int(const Value* value, std::int64_t number)
{
    return value != nullptr && value->is_int() && value->small_int() == number;
}

// Made absolute before it is kept, so a later change of the working directory does not move the
// root a scorer holds.
fs::path content_root(const std::optional<fs::path>& asset_root)
{
    return base::_resolved(fs::absolute(asset_root ? *asset_root : default_asset_root()));
}

// The id picks the table entry, and the internal id and section code must then agree with it, so a
// record cannot borrow the rules of another chapter by its id alone.
const Approved& approved_identity(const Value& record)
{
    if (!record.is_map()) {
        fail("spreadsheet chapter record must be an object");
    }
    const Value* id = record.get("id");
    // end() stands for an absent id, an id that is not text and an unknown id, so one comparison
    // below covers the three cases.
    const auto found = id != nullptr && id->is_text() ? approved().find(id->as_text()) : approved().end();
    if (found == approved().end() || !is_int(record.get("internal_id"), found->second.internal_id) ||
        !is_text(record.get("section_code"), "wps_spreadsheet")) {
        fail("spreadsheet chapter scoring identity is not approved");
    }
    return found->second;
}

// An empty list passes, because all_of() holds for no items; a null pointer does not.
bool is_text_list(const Value* value)
{
    return value != nullptr && value->is_list() &&
           std::all_of(value->items().begin(), value->items().end(), [](const Value& item) { return item.is_text(); });
}

// The reviewed rule is a composite whose native conditions are bound to its assertions.
void check_native_mapping(const Value& rule)
{
    const Value* assertions = rule.get("assertions");
    const Value* conditions = rule.get("native_conditions");
    const Value* bindings = rule.get("native_condition_assertion_ids");
    const Value* units = rule.get("score_units");
    const Value* native_logic = rule.get("native_logic");
    // The null tests stand to the left of the uses, and && stops at the first failure.
    // native_logic is the one optional part: it may be absent, but when present it must be a list
    // of texts.
    bool complete = is_text(rule.get("operator"), "all") && is_text(rule.get("logic"), "all") &&
                    assertions != nullptr && assertions->is_list() && !assertions->items().empty() &&
                    conditions != nullptr && conditions->is_list() && !conditions->items().empty() &&
                    bindings != nullptr && bindings->is_list() && units != nullptr &&
                    (native_logic == nullptr || is_text_list(native_logic));
    // The loops dereference assertions, conditions and bindings, so they run only once the shapes
    // above hold. Inside them the flag can only go from true to false, and one message covers
    // whatever was wrong.
    if (complete) {
        for (const Value& assertion : assertions->items()) {
            const Value* id = assertion.is_map() ? assertion.get("assertion_id") : nullptr;
            complete = complete && id != nullptr && id->is_text() && !id->as_text().empty();
        }
        for (const Value& condition : conditions->items()) {
            for (const char* key : {"logic", "knowledge_point", "requirement", "standard_answer"}) {
                complete = complete && condition.is_map() && is_text_list(condition.get(key));
            }
        }
        // Conditions and bindings are paired by position: binding k belongs to condition k.
        // condition_details() relies on this.
        complete = complete && bindings->items().size() == conditions->items().size();
    }
    if (!complete) {
        fail("spreadsheet chapter native condition mapping is incomplete");
    }
    // Bindings name assertions by id, so an id used twice would make a binding ambiguous.
    std::set<std::string> ids;
    for (const Value& assertion : assertions->items()) {
        if (!ids.insert(assertion.get("assertion_id")->as_text()).second) {
            fail("spreadsheet chapter native assertion binding drift");
        }
    }
    // Gathers the ids that the bindings name. An empty binding is refused, since its condition
    // would have no assertion to be judged by.
    std::set<std::string> used;
    for (const Value& binding : bindings->items()) {
        if (!binding.is_list() || binding.items().empty()) {
            fail("spreadsheet chapter native assertion binding drift");
        }
        for (const Value& id : binding.items()) {
            if (!id.is_text() || !ids.contains(id.as_text())) {
                fail("spreadsheet chapter native assertion binding drift");
            }
            used.insert(id.as_text());
        }
    }
    // Unknown ids were refused above, so a difference here means that some assertion belongs to no
    // condition. With assertions a and b, the bindings [[a],[a]] are refused, while [[a],[a,b]]
    // pass: one assertion may serve several conditions.
    if (used != ids) {
        fail("spreadsheet chapter native assertion binding drift");
    }
}

// The one map of the list whose `id` is `id`; null when there is none or more than one.
const Value* unique_with_id(const Value::Items& items, std::string_view id)
{
    // Points into items and is valid as long as that list is. get() is called on the items without
    // a type test, so callers first check that all of them are maps.
    const Value* found = nullptr;
    for (const Value& item : items) {
        if (is_text(item.get("id"), id)) {
            if (found != nullptr) {
                return nullptr;
            }
            found = &item;
        }
    }
    return found;
}

// Reads the bank file on each call and collects the rules in the order of identity.rule_ids, not
// in the order of the bank. The pointers used here lead into the local bank value and must not
// outlive the call.
Value source_rules(const fs::path& root, const Approved& identity)
{
    // The limit is 512 << 20 = 536870912 bytes, the same as in load_wps_spreadsheet_bank().
    const Value bank = base::json::parse(
        base::read_file_limited(base::content_path(root, SPREADSHEET_BANK_FILE), std::size_t{512} << 20));
    const Value* questions = bank.is_map() ? bank.get("questions") : nullptr;
    if (questions == nullptr || !questions->is_list() ||
        !std::all_of(questions->items().begin(), questions->items().end(), [](const Value& q) { return q.is_map(); })) {
        fail("spreadsheet chapter source bank is malformed");
    }
    const Value* source = unique_with_id(questions->items(), SOURCE_QUESTION);
    // The internal id is checked besides the text id, so a different question placed under the
    // same id is noticed.
    if (source == nullptr || !is_int(source->get("source_internal_id"), SOURCE_INTERNAL_ID)) {
        fail("spreadsheet chapter source question is missing or ambiguous");
    }
    const Value* reviewed = source->get("reviewed_scoring_rules");
    if (reviewed == nullptr || !reviewed->is_list() ||
        !std::all_of(reviewed->items().begin(), reviewed->items().end(), [](const Value& r) { return r.is_map(); })) {
        fail("spreadsheet chapter reviewed source rules are missing");
    }
    Value selected = Value::list();
    for (const std::string& rule_id : identity.rule_ids) {
        const Value* found = unique_with_id(reviewed->items(), rule_id);
        if (found == nullptr) {
            fail("spreadsheet chapter source rule is missing or ambiguous");
        }
        // The general rule check comes first; the mapping check then adds what the chapter details
        // need, such as unique assertion ids and four lists of texts per condition.
        validate_rule(*found, true);
        check_native_mapping(*found);
        selected.append(*found);
    }
    return selected;
}

// Identity and scoring block are checked before the bank is read, so a wrong record fails without
// touching the file. The rules returned are those of the bank; the record's own copy serves only
// for the comparison.
Value validate_at(const Value& record, const fs::path& root)
{
    const Approved& identity = approved_identity(record);
    const Value* block = record.get("chapter_scoring");
    Value ids = Value::list();
    for (const std::string& id : identity.rule_ids) {
        ids.append(Value(id));
    }
    // The block is built in full and compared as one value, so a new key or another schema version
    // has to be introduced here and in the records together.
    const Value expected_block = Value::map({{"kind", "spreadsheet_source_rules"},
                                             {"schema_version", 1},
                                             {"source_question_id", SOURCE_QUESTION},
                                             {"profile", PROFILE},
                                             {"rule_ids", ids}});
    if (block == nullptr || !base::strict_equal(*block, expected_block)) {
        fail("spreadsheet chapter scoring profile is not approved");
    }
    // This field is optional: an absent one passes, but one that is present must hold the source
    // question's internal id.
    if (const Value* source = record.get("source_internal_id");
        source != nullptr && !is_int(source, SOURCE_INTERNAL_ID)) {
        fail("spreadsheet chapter source identity drift");
    }
    const Value selected = source_rules(root, identity);
    const Value* rules = record.get("scoring_rules");
    if (rules == nullptr || !base::strict_equal(*rules, selected)) {
        fail("spreadsheet chapter rule deep values differ from reviewed source");
    }
    // Sums the weights in units. Two rules of 10 and 15 units give 25, so the record must state
    // score_tenths 25 and score_hundredths 250.
    std::int64_t total = 0;
    for (const Value& rule : selected.items()) {
        const Value* units = rule.get("score_units");
        // check_native_mapping() has made sure that score_units is there but not that it is an
        // integer, so only the type is left to test before the value is read.
        if (!units->is_int()) {
            fail("spreadsheet chapter source rule weights differ from its maximum");
        }
        total += units->as_int64();
    }
    if (!is_int(record.get("score_tenths"), total) || !is_int(record.get("score_hundredths"), total * 10)) {
        fail("spreadsheet chapter source rule weights differ from its maximum");
    }
    return selected;
}

// --- Execution rules ---------------------------------------------------------------------------------------

void narrow(Value& rule, const char* assertion_id, const char* selector, const char* expected)
{
    // One assertion replaces all those of the rule. The three keys must change together: details
    // look up display texts by bound id, and a binding to a replaced assertion would find none.
    // With the single binding [[assertion_id]], condition_details() makes one detail even if the
    // rule has more native conditions.
    const Value assertion = Value::map(
        {{"assertion_id", assertion_id}, {"selector", selector}, {"operator", "contains"}, {"expected", expected}});
    rule.as_map().set(Value("assertions"), Value::list({assertion}));
    rule.as_map().set(Value("standard_answer"), Value::list({assertion}));
    rule.as_map().set(Value("native_condition_assertion_ids"), Value::list({Value::list({Value(assertion_id)})}));
}

// Changes a copy, so the selected rules stay equal to the bank. Rule ids, weights and native
// condition texts are left as they are, which keeps the scorer's rows and maximum in line with the
// record.
Value execution_rules(const Value& record, const Value& selected)
{
    Value rules = selected;
    const std::string id = record.get("id")->as_text();
    for (Value& rule : rules.items()) {
        const std::string& rule_id = rule.get("id")->as_text();
        // Record id, internal id and rule id must all fit before a rule is narrowed; any other
        // rule goes to the scorer unchanged.
        if (id == "WPSSHEET-CH238" && is_int(record.get("internal_id"), 37521) && rule_id == "Q020-S04-R18") {
            // This selector can yield a list of names, and display() has its own branch for this
            // assertion id that joins them.
            narrow(rule, DISPLAY_NAME_ID, "sheets[\"期评成绩\"].pivot_tables[0].data_fields[*].name",
                   "平均值项:期评成绩");
        }
        if (id == "WPSSHEET-CH239" && is_int(record.get("internal_id"), 37520) && rule_id == "Q020-S02-R10") {
            narrow(rule, D3_FORMULA_ID, "sheets[\"期评成绩\"].cells[\"D3\"].formula", "VLOOKUP");
        }
    }
    return rules;
}

// --- Readable texts ----------------------------------------------------------------------------------------

std::string cut(const std::string& text)
{
    // Counting and cutting happen on code points, so a multi-byte character is never split. A text
    // of 768 points comes back unchanged; one of 769 keeps its first 768 and gains the ellipsis.
    const std::u32string points = base::utf8_to_u32(text);
    if (points.size() <= TEXT_LIMIT) {
        return text;
    }
    return base::u32_to_utf8(points.substr(0, TEXT_LIMIT)) + "…";
}

// The shortest round-trip text of a number, integers without a fraction.
std::string readable_number(double number)
{
    // 85.0 becomes "85", while 85.5 goes to float_repr(). The bound of 1e15 keeps the cast to long
    // long in range and lies below 2^53, up to which a double holds whole numbers exactly. NaN and
    // infinities fail the test and also go to float_repr().
    return number == std::trunc(number) && std::fabs(number) < 1e15 ? std::to_string(static_cast<long long>(number))
                                                                    : base::float_repr(number);
}

// A value as the report shows it, in the words of the setting `selector` reads: a switch by what it does, other
// booleans 是 or 否 (not the original's "True" and "False"), header and footer codes by their sections, a number
// checked against a number with no more decimals than that one states (two when it states none).
std::string readable(const Selection& selection, const std::string& selector = {}, const Value* expected = nullptr)
{
    // Missing and limited selections are answered first, before value() is read.
    if (selection.missing()) {
        return "未设置";
    }
    if (selection.limited()) {
        return "无法显示";
    }
    const Value& value = selection.value();
    std::string text;
    // True only for a numeric expectation. The lambda below then lets number_as_stated() choose
    // the decimals, but only for fractions: 85.0 checked against 85.5 still shows as "85".
    const bool stated = expected != nullptr && (expected->is_float() || expected->is_int());
    const auto number = [&](double shown) {
        return stated && shown != std::trunc(shown) ? number_as_stated(shown, expected) : readable_number(shown);
    };
    if (value.is_null()) {
        text = "未设置";
    } else if (value.is_bool()) {
        text = value_in_words(selector, value);
    } else if (value.is_text()) {
        // Only texts read through a header or footer selector are put into other words; other
        // texts are shown as they stand in the workbook.
        text = selector.find("header_footer") != std::string::npos ? value_in_words(selector, value) : value.as_text();
    } else if (value.is_int()) {
        // Integers do not pass through double here, so large ones are not rounded on their way to
        // the text.
        text = base::json::dumps_canonical(value);
    } else if (value.is_float() && std::isfinite(value.as_float())) {
        text = number(value.as_float());
    } else if (value.is_decimal() && value.as_decimal().is_finite()) {
        // Numeric cells are read as decimals; they show like the number they write.
        text = number(std::stod(value.as_decimal().to_sci_string()));
    } else {
        // Lists, maps and numbers that are not finite end here.
        text = "无法显示";
    }
    return cut(text);
}

// The separator depends on the output so far being empty, not on the position. Empty parts at the
// start therefore add nothing, while later ones leave two separators in a row: {"", "a"} gives
// "a", and {"a", "", "b"} gives "a；；b".
std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : separator) + part;
    }
    return out;
}

// Only "correct" and "incomplete" have labels of their own; any other status is shown as wrong.
std::string status_label(const std::string& status)
{
    return status == "correct" ? "正确" : (status == "incomplete" ? "未完成" : "错误");
}

// Judges and words the assertions of one rule against one workbook. It holds references to the
// model and the rule, so both must outlive it. Evaluations of child rules share its context.
class DetailBuilder {
public:
    DetailBuilder(const WorkbookModel& model, const Value& rule) : m_model(model), m_rule(rule) {}

    // Child rules are put together at run time and so were not covered by the check of the source
    // rule. Each is validated first, then prepared in the shared context, and only then evaluated
    // with that same context.
    std::string status_of(const Value& child)
    {
        validate_rule(child);
        prepare_evaluation_rule(child, m_context);
        return evaluate_validated_rule(m_model, child, &m_context).get("status")->as_text();
    }

    // Turns one assertion into the text shown as the candidate's answer. index is the one-based
    // place of the assertion in the rule. A cell range has its own wording, then come the two ids
    // set by narrow(), and everything else falls through to readable().
    std::string display(const Value& assertion, std::size_t index)
    {
        const Value child = _child_rule(m_rule, assertion, index);
        const std::string status = status_of(child);
        const std::string op = assertion.get("operator")->as_text();
        if (op == "cell_range_equals") {
            return range_display(assertion, status);
        }
        const Value& selector = *assertion.get("selector");
        const Selection selection = select_value(m_model, selector);
        const Value* id = assertion.get("assertion_id");
        // Shows the formula with a leading "=" whether or not the workbook's text has one. A
        // missing, limited or non-text value skips this branch and is worded by readable().
        if (is_text(id, D3_FORMULA_ID) && !selection.missing() && !selection.limited() && selection.value().is_text()) {
            const std::string& formula = selection.value().as_text();
            return cut(formula.starts_with("=") ? formula : "=" + formula);
        }
        // Each name is wrapped in a Selection of its own so that readable() gives null or numeric
        // items the same wording as elsewhere. An empty list gets its own text, since joining
        // nothing would leave the answer blank.
        if (is_text(id, DISPLAY_NAME_ID) && !selection.missing() && !selection.limited() &&
            selection.value().is_list()) {
            std::vector<std::string> names;
            for (const Value& item : selection.value().items()) {
                Selection one;
                one.set_value(item);
                names.push_back(readable(one));
            }
            return names.empty() ? "无数据字段" : cut(joined(names, "；"));
        }
        return readable(selection, selector.is_text() ? selector.as_text() : std::string(), assertion.get("expected"));
    }

private:
    // Builds the selector of one field of one cell by appending to the range's selector. With
    // sheets["A"].cells, cell D3 and path formula it reads sheets["A"].cells["D3"].formula.
    std::string field_text(const std::string& selector, const std::string& cell, const Value& field)
    {
        const std::string path = field.get("path")->as_text();
        const Selection selection = select_value(m_model, Value(selector + "[\"" + cell + "\"]." + path));
        const std::string text = readable(selection);
        const bool present = !selection.missing() && !selection.limited();
        // A missing formula does not enter this branch, so its "未设置" text gets no equals sign.
        if (path == "formula" && present && selection.value().is_text()) {
            return text.starts_with("=") ? text : "=" + text;
        }
        // Three kinds have a wording of their own; any other kind falls through and is shown as it
        // was read.
        if (path.ends_with(".kind") && present && selection.value().is_text()) {
            const std::string& kind = selection.value().as_text();
            if (kind == "number") {
                return "数值";
            }
            if (kind == "general") {
                return "常规";
            }
            if (kind == "percentage") {
                return "百分比";
            }
        }
        // The label is put in front even when nothing was read, which gives "小数位数未设置".
        if (path.ends_with(".decimal_places")) {
            return "小数位数" + text;
        }
        if (path.ends_with(".is_percent") && present && selection.value().is_bool()) {
            return selection.value().as_bool() ? "百分比" : "非百分比";
        }
        return text;
    }

    // Shows samples, not the whole range. A correct range lists all its cells up to five, or else
    // the first and last; any other status lists the first three cells that fail on their own.
    std::string range_display(const Value& assertion, const std::string& status)
    {
        const Value& expected = *assertion.get("expected");
        const std::string range = expected.get("range")->as_text();
        const auto parts = parse_column_range(range);
        const std::string selector = assertion.get("selector")->as_text();
        const std::string& column = parts.column;
        std::vector<std::string> samples;
        // Adds one sample such as "D3=x、y", with the fields in the order in which the expectation
        // lists them.
        const auto sample = [&](long row) {
            const std::string cell = column + std::to_string(row);
            std::vector<std::string> texts;
            for (const Value& field : expected.get("fields")->items()) {
                texts.push_back(field_text(selector, cell, field));
            }
            samples.push_back(cell + "=" + joined(texts, "、"));
        };
        // Both ends count: D3:D7 has 7 - 3 + 1 = 5 cells and shows all of them, while D3:D8 has 6
        // and shows only D3 and D8.
        const long count = parts.last - parts.first + 1;
        if (status == "correct") {
            if (count <= 5) {
                for (long row = parts.first; row <= parts.last; ++row) {
                    sample(row);
                }
            } else {
                sample(parts.first);
                sample(parts.last);
            }
        } else {
            // Stops at three samples, so a long range that is wrong throughout costs three
            // evaluations and not one per row. Correct cells are skipped but still evaluated.
            for (long row = parts.first; row <= parts.last && samples.size() < 3; ++row) {
                const std::size_t position = static_cast<std::size_t>(row - parts.first);
                // position is zero-based and picks the cell's own expected value, whereas the
                // child rule's index is one-based. The cell is judged by the same evaluation as
                // the whole range, so the two cannot follow different rules.
                if (status_of(_child_rule(m_rule, narrowed(assertion, column + std::to_string(row), position),
                                          position + 1)) != "correct") {
                    sample(row);
                }
            }
        }
        const std::string label = status == "correct" ? "全部符合" : (status == "incomplete" ? "未完成" : "不符合");
        // The brackets are left out when no sample was taken, as when the range fails although no
        // single cell does.
        return cut(range + "：" + label + (samples.empty() ? "" : "（" + joined(samples, "；") + "）"));
    }

    // One column and its first and last row, both included.
    struct ColumnRange {
        std::string column;
        long first = 0;
        long last = 0;
    };

    // One or more capital letters and a row number without a leading zero, at both ends of one column.
    static ColumnRange parse_column_range(const std::string& range)
    {
        const auto end_of = [](const std::string& text, std::string& letters, long& row) {
            std::size_t k = 0;
            while (k < text.size() && text[k] >= 'A' && text[k] <= 'Z') {
                ++k;
            }
            letters = text.substr(0, k);
            const std::string digits = text.substr(k);
            // Refusing a leading zero also rules out row 0. At most seven digits, 9999999, keep
            // stol() within range even where long has 32 bits.
            const bool valid = !letters.empty() && !digits.empty() && digits[0] != '0' && digits.size() <= 7 &&
                               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            row = valid ? std::stol(digits) : 0;
            return valid;
        };
        const std::size_t colon = range.find(':');
        ColumnRange out;
        std::string last_letters;
        // The colon is tested first because both substr() calls need a real position. "D3:D12"
        // gives column D with rows 3 to 12; "D3", "D3:E12" and "D12:D3" are refused.
        if (colon == std::string::npos || !end_of(range.substr(0, colon), out.column, out.first) ||
            !end_of(range.substr(colon + 1), last_letters, out.last) || last_letters != out.column ||
            out.last < out.first) {
            fail("unsupported approved chapter display range");
        }
        return out;
    }

    // The assertion narrowed to one cell: the range is that cell, per-cell values keep only its value.
    static Value narrowed(const Value& assertion, const std::string& cell, std::size_t position)
    {
        // Works on a copy, as the original assertion is needed for the next rows. In D3:D8 row 5
        // has position 2: its range becomes "D5:D5" and a values list keeps just its third entry.
        Value copy = assertion;
        Value& expected = *copy.as_map().find("expected");
        expected.as_map().set(Value("range"), Value(cell + ":" + cell));
        for (Value& field : expected.as_map().find("fields")->items()) {
            // A field without values has one expectation for the whole range, which fits the
            // single cell unchanged.
            if (Value* values = field.as_map().find("values")) {
                *values = Value::list({values->items().at(position)});
            }
        }
        return copy;
    }

    const WorkbookModel& m_model;
    const Value& m_rule;
    // Passed by status_of() to both preparation and evaluation, so the two steps must keep using
    // this one object.
    EvaluationContext m_context = create_evaluation_context();
};

// Joins the entries of one text list of a condition. An empty list gives an empty text, but a
// missing or mixed one is an error.
std::string condition_text(const Value& condition, const char* key)
{
    const Value* list = condition.is_map() ? condition.get(key) : nullptr;
    if (!is_text_list(list)) {
        fail("native score condition text is malformed");
    }
    std::vector<std::string> texts;
    for (const Value& item : list->items()) {
        texts.push_back(item.as_text());
    }
    return joined(texts, "；");
}

// Works in two passes: first one display text per assertion, stored by id, then one detail per
// condition from the stored texts. An assertion bound to several conditions is thus worded once.
Value condition_details(const WorkbookModel& model, const Value& rule)
{
    DetailBuilder builder(model, rule);
    const Value::Items& assertions = rule.get("assertions")->items();
    std::map<std::string, std::string> displays;
    for (std::size_t k = 0; k < assertions.size(); ++k) {
        displays[assertions[k].get("assertion_id")->as_text()] = builder.display(assertions[k], k + 1);
    }
    const Value::Items& conditions = rule.get("native_conditions")->items();
    const Value::Items& bindings = rule.get("native_condition_assertion_ids")->items();
    Value details = Value::list();
    // The smaller size counts because narrow() leaves one binding beside all the native conditions
    // of the rule; without it the bindings would be read past their end.
    for (std::size_t k = 0; k < std::min(conditions.size(), bindings.size()); ++k) {
        std::set<std::string> bound;
        Value::Items selected;
        std::vector<std::string> answers;
        for (const Value& id : bindings[k].items()) {
            bound.insert(id.as_text());
        }
        // The selected assertions keep the order of the rule, while the answers below follow the
        // order of the binding.
        for (const Value& assertion : assertions) {
            if (bound.contains(assertion.get("assertion_id")->as_text())) {
                selected.push_back(assertion);
            }
        }
        // Equal texts are shown once: two bound assertions that both read "未设置" give a single
        // "未设置".
        std::set<std::string> seen;
        for (const Value& id : bindings[k].items()) {
            const std::string& text = displays[id.as_text()];
            if (seen.insert(text).second) {
                answers.push_back(text);
            }
        }
        // Turns the condition into a rule of its own so that status_of() can judge it. The id gets
        // a suffix such as "#condition1", and the weight is 0 because only the status is used.
        // standard_answer is removed, since the rule now holds just the bound assertions.
        Value condition_rule = rule;
        condition_rule.as_map().set(Value("id"), Value(rule.get("id")->as_text() + "#condition" + std::to_string(k + 1)));
        condition_rule.as_map().set(Value("score_units"), Value(0));
        condition_rule.as_map().set(Value("assertions"), Value::list(selected));
        condition_rule.as_map().erase(Value("standard_answer"));
        const std::string status = builder.status_of(condition_rule);
        // The status, the flag and the label all come from one evaluation, so they cannot
        // contradict each other.
        details.append(Value::map({
            {"logic", condition_text(conditions[k], "logic")},
            {"knowledge_point", condition_text(conditions[k], "knowledge_point")},
            {"requirement", condition_text(conditions[k], "requirement")},
            {"standard_answer", condition_text(conditions[k], "standard_answer")},
            {"candidate_answer", cut(joined(answers, "；"))},
            {"status", status},
            {"correct", status == "correct"},
            {"result", status_label(status)},
        }));
    }
    return details;
}

// Serves the text entries of a detail; "correct" is a boolean and cannot be joined this way.
std::string details_joined(const Value& details, const char* key)
{
    std::vector<std::string> texts;
    for (const Value& detail : details.items()) {
        texts.push_back(detail.get(key)->as_text());
    }
    return joined(texts, "；");
}

// Units are tenths of a point, so 25 units become 250 hundredths. Integers keep the step exact.
Value tenfold(const Value& units) { return Value(units.as_int64() * 10); }

} // namespace

Value validate_spreadsheet_chapter_scoring(const Value& record, const std::optional<fs::path>& asset_root)
{
    return validate_at(record, content_root(asset_root));
}

WpsChapterSpreadsheetScorer::WpsChapterSpreadsheetScorer(const Value& record, const std::optional<fs::path>& asset_root)
    : m_record(record), m_root(content_root(asset_root))
{
    // The returned rules are dropped: the call is there to throw on a bad record. score()
    // validates again instead of reusing this result.
    validate_at(m_record, m_root);
}

Value WpsChapterSpreadsheetScorer::score(const std::string& workbook_path, const Value& rules) const
{
    // Checks against the bank file as it is now, so a bank changed since construction makes the
    // call fail rather than score by outdated rules.
    const Value selected = validate_at(m_record, m_root);
    // The caller's rules are only compared; scoring goes on with those taken from the bank.
    if (!base::strict_equal(rules, selected)) {
        fail("spreadsheet chapter supplied rules differ from its source profile");
    }
    const fs::path workbook = base::_resolved(fs::absolute(fs::u8path(workbook_path)));
    // Taken before the workbook is first read for scoring, so that the comparison at the end spans
    // both the scorer's read and the one for the details.
    const std::string digest = base::sha256_file_hex(workbook);
    const Value execution = execution_rules(m_record, selected);
    // The scorer gets the path and the narrowed rules and decides the points. The package and
    // model below serve only the readable details.
    Value result = WpsSpreadsheetScorer().score(base::path_utf8(workbook), execution);
    // The model is built from the package, so the package is declared first and is destroyed last.
    const XlsxPackage package(workbook);
    const WorkbookModel model(package);
    Value rows = Value::list();
    for (const Value& rule : execution.items()) {
        // Points into the rows of result. That stays valid because the new rows are gathered apart
        // and replace the old ones only after the loop.
        const Value* found = nullptr;
        for (const Value& row : result.get("rows")->items()) {
            if (is_text(row.get("rule_id"), rule.get("id")->as_text())) {
                found = &row;
            }
        }
        if (found == nullptr) {
            fail("spreadsheet chapter result group identity differs");
        }
        const Value details = condition_details(model, rule);
        Value row = *found;
        base::Map& map = row.as_map();
        map.set(Value("max_hundredths"), tenfold(*found->get("max_units")));
        map.set(Value("earned_hundredths"), tenfold(*found->get("earned_units")));
        std::vector<std::string> logic;
        // Without native logic, or with an empty list, the row falls back to "并且".
        if (const Value* native = rule.get("native_logic"); native != nullptr && !native->items().empty()) {
            for (const Value& item : native->items()) {
                logic.push_back(item.as_text());
            }
        }
        map.set(Value("logic"), Value(logic.empty() ? std::string("并且") : joined(logic, "；")));
        for (const char* key : {"knowledge_point", "requirement", "standard_answer"}) {
            map.set(Value(key), Value(details_joined(details, key)));
        }
        // Each detail's answer is already cut, but several joined can pass the limit again, so the
        // row's text is cut once more. The texts taken from the bank are not cut.
        map.set(Value("candidate_answer"), Value(cut(details_joined(details, "candidate_answer"))));
        // The row's status is the scorer's verdict on the whole group; it is not put together from
        // the details.
        const std::string status = found->get("status")->as_text();
        map.set(Value("correct"), Value(status == "correct"));
        map.set(Value("reference_result"), Value(status_label(status)));
        map.set(Value("details"), details);
        rows.append(std::move(row));
    }
    // Compared after the last read and before anything is returned. If the file changed in
    // between, points and details could describe different contents, so the whole result is given
    // up.
    if (base::sha256_file_hex(workbook) != digest) {
        fail("workbook changed during chapter scoring");
    }
    // Overwrites the scorer's rows in its own result, so its other entries are passed on as they
    // are.
    result.as_map().set(Value("rows"), std::move(rows));
    result.as_map().set(Value("max_hundredths"), tenfold(*result.get("max_units")));
    result.as_map().set(Value("earned_hundredths"), tenfold(*result.get("earned_units")));
    return result;
}

} // namespace zedo::wps_spreadsheet_scoring
