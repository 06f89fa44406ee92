/*
 * Turns a stored exam result into the map of sections, items and texts that the score windows
 * show. build_result_view takes configured_view when the record holds a non-empty section list and
 * legacy_view otherwise; build_python_result_view plans its sections itself. All three build their
 * rows through choice_section or choice_items, operation_item and section_row, so numbers and
 * their display texts stay together. A null score means that no score is known and is kept apart
 * from 0. The code works on copies, so the stored record stays as it was. Two further groups of
 * functions give the windows their positions and colours.
 */
#include "mock_exam/result_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "base/json.h"
#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "subjects/python/score_report.h"
#include "wps_spreadsheet_scoring/answer_words.h"

namespace zedo::mock_exam {

namespace {

using records::empty_map;
using records::first_text;
using records::map_or_empty;
using records::text_or_empty;

// Missing, null and unreadable values all give the fallback; number_value below returns null for
// them instead, for scores that must not turn into 0.
double number_or(const Value* value, double fallback)
{
    if (!value || value->is_null())
        return fallback;
    return base::number_of(*value).value_or(fallback);
}

// A stored number as a display number (null stays null).
Value number_value(const Value* value)
{
    if (!value || value->is_null())
        return Value();
    const auto number = base::number_of(*value);
    return number ? Value(*number) : Value();
}

std::vector<Value> maps_of(const Value* list)
{
    // Entries that are not maps drop out, so an index into the returned list counts maps and can
    // differ from the index in the stored list.
    std::vector<Value> maps;
    if (list && list->is_sequence())
        for (const Value& item : list->items())
            if (item.is_map())
                maps.push_back(item);
    return maps;
}

std::optional<std::int64_t> whole_of(const Value* value)
{
    if (!value)
        return std::nullopt;
    if (auto whole = base::whole_number_of(*value))
        return *whole;
    // A float without a fraction counts as a whole number: 41.0 passes this test as 41, while
    // 41.5, infinity and NaN do not.
    if (value->is_float() && std::isfinite(value->as_float()) && value->as_float() == std::floor(value->as_float()))
        return static_cast<std::int64_t>(value->as_float());
    return std::nullopt;
}

const std::map<std::string, std::string>& section_labels()
{
    static const std::map<std::string, std::string> labels = {
        {"choice", "选择题"},    {"basic_operation", "基本操作"}, {"web", "上网"},
        {"wps_word", "WPS文字"}, {"wps_sheet", "WPS表格"},        {"wps_presentation", "WPS演示"},
        {"ms_word", "字处理"},   {"ms_excel", "电子表格"},        {"ms_powerpoint", "演示文稿"},
    };
    return labels;
}

std::string label_of(const std::string& code)
{
    const auto found = section_labels().find(code);
    return found == section_labels().end() ? "" : found->second;
}

// Choice options stored as a map become a list of {key, text} sorted by key.
Value option_list(const Value* options)
{
    if (!options)
        return Value::list();
    if (options->is_map()) {
        std::vector<std::pair<std::string, Value>> sorted;
        for (const auto& entry : options->as_map())
            sorted.emplace_back(base::text_of(&entry.key), entry.value);
        // The keys are compared as text, so A comes before B, and 10 would come before 2.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Value list = Value::list();
        for (auto& [key, text] : sorted)
            list.append(Value(base::Map{{"key", key}, {"text", base::text_of(&text)}}));
        return list;
    }
    return options->is_sequence() ? *options : Value::list();
}

// The choice rows keyed by number, each with its display defaults; the Office view shows a stored maximum of 0
// as 1, the Python view keeps it.
Value choice_items(const Value& result, std::int64_t count, bool zero_maximum_is_one)
{
    std::map<std::int64_t, Value> by_number;
    const auto rows = maps_of(result.get("choices"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto number = whole_of(rows[i].get("number"));
        // A row without a usable number takes its position, counted from 1. When two rows claim
        // the same number the later one replaces the earlier.
        by_number[number ? *number : static_cast<std::int64_t>(i + 1)] = rows[i];
    }
    Value items = Value::list();
    // The count decides the result: with a count of 20, a stored row numbered 21 is left out, and
    // a missing number 7 appears as an empty row with 0 of 1 points.
    for (std::int64_t number = 1; number <= count; ++number) {
        const auto found = by_number.find(number);
        Value item = found == by_number.end() ? Value::map() : found->second;
        auto& map = item.as_map();
        const double score = number_or(item.get("score"), 0);
        const Value* stored_max = item.get("max_score");
        double maximum = stored_max ? base::number_of(*stored_max).value_or(1) : 1;
        if (zero_maximum_is_one && maximum == 0)
            maximum = 1;
        // The values set here overwrite the stored ones; other fields of the row are carried along
        // because the item is a copy of it.
        map.set("number", number);
        map.set("score", score);
        map.set("max_score", maximum);
        for (const char* key : {"candidate_answer", "title", "explanation"})
            map.set(key, text_or_empty(item, key));
        const Value* correct = item.get("correct_answers");
        map.set("correct_answers", correct && correct->is_sequence() ? *correct : Value::list());
        map.set("options", option_list(item.get("options")));
        map.set("score_text", result_number_text(Value(score)));
        items.append(item);
    }
    return items;
}

double sum_scores(const Value& items)
{
    double sum = 0;
    for (const Value& item : items.items())
        sum += number_or(item.get("score"), 0);
    return sum;
}

double sum_maxima(const Value& items)
{
    double sum = 0;
    for (const Value& item : items.items())
        sum += number_or(item.get("max_score"), 0);
    return sum;
}

// `null_label`: a null score shows the status label (else "--"); a pending row always shows its label.
Value section_row(const std::string& code, const std::string& label, const Value& score, double maximum,
                  const std::string& status, const std::string& error, const Value& items, bool null_label = true)
{
    // With an error status and a null score the text is the label 评分失败, or -- when null_label is
    // false. A pending row shows its label even if it carries a number.
    const std::string label_text = result_status_label(status);
    return Value(base::Map{
        {"code", code},
        {"label", label},
        {"score", score},
        {"max_score", maximum},
        {"status", status},
        {"status_label", label_text},
        {"error", error},
        {"items", items},
        {"score_text", status == "pending" || (score.is_null() && null_label) ? label_text : result_number_text(score)},
        {"max_score_text", result_number_text(Value(maximum))}});
}

Value choice_section(const Value& result, std::int64_t count, bool legacy)
{
    const Value items = choice_items(result, count, true);
    const Value* stored = result.get("choice_score");
    double score = number_or(stored, 0);
    // In a legacy record a stored 0 is treated like a missing score and the rows are summed; in a
    // configured one a stored 0 stands. The legacy maximum is fixed at 20 whatever the rows say.
    if (!stored || stored->is_null() || (legacy && score == 0))
        score = sum_scores(items);
    return section_row("choice", "选择题", Value(score), legacy ? 20 : sum_maxima(items), "scored", "", items);
}

// One operation item; `score` already decided by the caller's rules.
Value operation_item(const Value& operation, std::int64_t number, const std::string& title, const std::string& status,
                     const Value& score, double maximum, bool null_label = true)
{
    // The copy keeps the stored fields, raw included, beside the normalised ones. detail_rows is
    // computed from the untouched operation, not from the item being changed.
    Value item = operation;
    auto& map = item.as_map();
    const std::string label = result_status_label(status);
    map.set("number", number);
    map.set("title", title);
    map.set("prompt", text_or_empty(operation, "prompt"));
    map.set("status", status);
    map.set("status_label", label);
    map.set("score", score);
    map.set("max_score", maximum);
    map.set("error", text_or_empty(operation, "error"));
    map.set("detail_rows", result_detail_rows(operation));
    map.set("score_text", status == "pending" || (score.is_null() && null_label) ? label : result_number_text(score));
    return item;
}

std::string join_errors(const Value& items)
{
    std::string text;
    for (const Value& item : items.items()) {
        const std::string error = text_or_empty(item, "error");
        if (error.empty())
            continue;
        text += (text.empty() ? "" : "\n") + error;
    }
    return text;
}

bool any_status(const Value& items, const char* status)
{
    for (const Value& item : items.items())
        if (text_or_empty(item, "status") == status)
            return true;
    return false;
}

Value legacy_view(const Value& result)
{
    // Default maximum and question number by section, used where the operation lacks them. With
    // the 20 points of the choice section, the wps set and the ms set both add up to the 100 that
    // build_result_view assumes.
    static const std::map<std::string, std::pair<double, std::int64_t>> legacy = {
        {"basic_operation", {10, 21}},  {"web", {10, 22}},     {"wps_word", {25, 23}}, {"wps_sheet", {20, 24}},
        {"wps_presentation", {15, 25}}, {"ms_word", {25, 23}}, {"ms_excel", {20, 24}}, {"ms_powerpoint", {15, 25}},
    };
    Value sections = Value::list({choice_section(result, 20, true)});
    std::map<std::string, Value> by_code;
    for (const Value& operation : maps_of(result.get("operations")))
        by_code[text_or_empty(operation, "section_code")] = operation;
    // A single ms code switches all three office sections to the ms set; a record without one gets
    // the wps set, even when it has no operations at all. Operations with codes outside the chosen
    // order are not shown.
    const bool ms = by_code.count("ms_word") || by_code.count("ms_excel") || by_code.count("ms_powerpoint");
    const std::vector<std::string> order =
        ms ? std::vector<std::string>{"basic_operation", "web", "ms_word", "ms_excel", "ms_powerpoint"}
           : std::vector<std::string>{"basic_operation", "web", "wps_word", "wps_sheet", "wps_presentation"};
    for (const std::string& code : order) {
        const auto found = by_code.find(code);
        const bool present = found != by_code.end();
        const Value& operation = present ? found->second : empty_map();
        std::string status = text_or_empty(operation, "status");
        if (status.empty())
            status = "scored";
        // Three cases: a section with no stored operation counts as scored with 0, a pending one
        // has a null score, and otherwise the stored number is kept or stays null. Such a null is
        // displayed as -- because null_label is passed as false below.
        Value score = !present ? Value(0.0) : status == "pending" ? Value() : number_value(operation.get("score"));
        const double maximum = number_or(operation.get("max_score"), legacy.at(code).first);
        const auto number = whole_of(operation.get("number"));
        std::string title = first_text(operation, {"title", "section_title"});
        if (title.empty())
            title = label_of(code);
        const Value item =
            operation_item(operation, number ? *number : legacy.at(code).second, title, status, score, maximum, false);
        sections.append(section_row(code, label_of(code), score, maximum, status, text_or_empty(operation, "error"),
                                    Value::list({item}), false));
    }
    return sections;
}

Value configured_view(const Value& result, const Value& configured)
{
    Value sections = Value::list();
    const auto operations = maps_of(result.get("operations"));
    for (const Value& section : maps_of(&configured)) {
        const std::string code = text_or_empty(section, "code");
        std::string label = text_or_empty(section, "title");
        // The title falls back to the built-in label and then to the code, so a section with an
        // unknown code still has a heading.
        if (label.empty())
            label = label_of(code);
        if (label.empty())
            label = code;
        const std::int64_t count = whole_of(section.get("question_count")).value_or(0);
        if (code == "choice") {
            Value row = choice_section(result, count, false);
            // choice_section summed the rows' maxima; the configured section score replaces that
            // sum. The number and its text are set together because section_row has already
            // written both.
            const double maximum = number_or(section.get("section_score"), 0);
            row.as_map().set("label", label);
            row.as_map().set("max_score", maximum);
            row.as_map().set("max_score_text", result_number_text(Value(maximum)));
            sections.append(row);
            continue;
        }
        const std::int64_t start = whole_of(section.get("start_number")).value_or(1);
        Value items = Value::list();
        for (const Value& operation : operations) {
            if (text_or_empty(operation, "section_code") != code)
                continue;
            const auto number = whole_of(operation.get("number"));
            std::string title = text_or_empty(operation, "title");
            if (title.empty())
                title = label;
            std::string status = text_or_empty(operation, "status");
            if (status.empty())
                status = "scored";
            const Value* stored = operation.get("score");
            Value score;
            // A scored item without a readable number counts as 0, a pending one stays null even
            // if a number is stored, and a failed one keeps its number if it has one.
            if (status == "scored")
                score = Value(number_or(stored, 0));
            else if (status != "pending")
                score = number_value(stored);
            // The number falls back to the section's start plus the items already appended: with
            // start 21 the third item gets 23.
            items.append(operation_item(operation, number ? *number : start + static_cast<std::int64_t>(items.size()),
                                        title, status, score, number_or(operation.get("max_score"), 0)));
        }
        std::string status = "scored";
        // Finding two operations where three are configured is an error of the section even if
        // both are scored. An error outranks a pending item.
        if (static_cast<std::int64_t>(items.size()) != count || any_status(items, "error"))
            status = "error";
        else if (any_status(items, "pending"))
            status = "pending";
        // A section that is not fully scored gets a null score, so a partial sum is not shown as
        // its result.
        const Value score = status == "scored" ? Value(sum_scores(items)) : Value();
        sections.append(section_row(code, label, score, number_or(section.get("section_score"), 0), status,
                                    join_errors(items), items));
    }
    return sections;
}

bool any_section_error(const Value& sections)
{
    return any_status(sections, "error");
}

} // namespace

std::string result_status_label(const std::string& status)
{
    if (status == "scored")
        return "评分完成";
    if (status == "pending")
        return "题库待接入";
    return "评分失败";
}

std::string result_number_text(const Value& number)
{
    if (number.is_null())
        return "--";
    const auto value = base::number_of(number);
    if (!value)
        return base::text_of(&number);
    // A whole number loses its decimals: 12.0 becomes 12, while 7.5 goes on to format_fixed. The
    // bound of 1e15 keeps the cast within long long and within the range where a double holds
    // integers exactly; infinity and NaN fail the first test.
    if (std::isfinite(*value) && *value == std::floor(*value) && std::fabs(*value) < 1e15)
        return std::to_string(static_cast<long long>(*value));
    return base::format_fixed(*value, 2, true);
}

std::string result_display_value(const Value* value)
{
    if (!value || value->is_null())
        return "";
    if (value->is_map() || value->is_sequence()) {
        // A value that cannot be written as JSON falls back to its plain text, so one odd answer
        // does not stop the whole view.
        try {
            return base::json::dumps_sorted_unicode(*value);
        } catch (const std::exception&) {
            return base::text_of(value);
        }
    }
    if (value->is_text())
        return value->as_text();
    return base::scalar_text(*value).value_or(base::text_of(value));
}

namespace {

std::optional<double> finite_number(const Value* value)
{
    // Stricter than number_or: a bool or a number stored as text is refused, since the results are
    // multiplied or compared as points.
    if (!value || value->is_bool() || !value->is_number())
        return std::nullopt;
    const auto number = base::number_of(*value);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// The row's number: the first of its `number` and `ordinal` that is a number or a non-empty text, else its
// position (a null or empty ordinal is no number).
Value detail_row_number(const Value& source, std::size_t position)
{
    for (const char* key : {"number", "ordinal"}) {
        const Value* given = source.get(key);
        if (given && !given->is_bool() && (given->is_number() || (given->is_text() && !given->as_text().empty())))
            return *given;
    }
    return Value(static_cast<std::int64_t>(position));
}

// How many of the question's points one unit of its scoring session is worth, as the finaliser projected the
// session's earned units onto the question's points; nullopt when the record does not tell.
std::optional<double> points_per_unit(const Value& operation, const Value& raw)
{
    const auto points = finite_number(operation.get("max_score"));
    // One of the two unit fields is enough to choose units; if max_units itself is missing then,
    // no factor results. For a question of 20 points and a session of 200 units the factor is 0.1.
    const bool units = raw.get("earned_units") != nullptr || raw.get("max_units") != nullptr;
    const auto maximum = finite_number(raw.get(units ? "max_units" : "max_score"));
    if (!points || !maximum || !(*maximum > 0))
        return std::nullopt;
    return *points / *maximum;
}

// The detail rows of an operation; with `in_points` a row's maximum and score are the question's points (the
// session's units, tenths of a document's or a spreadsheet's point, converted as the finaliser did), else they
// are shown as the session stored them.
Value detail_rows(const Value& operation, bool in_points)
{
    Value rows = Value::list();
    const Value& raw = map_or_empty(operation.get("raw"));
    const Value* sources = raw.get("rows");
    if (!sources || !sources->is_sequence())
        return rows;
    const std::optional<double> per_unit = in_points ? points_per_unit(operation, raw) : std::nullopt;
    const auto points = [&](const Value& units) {
        // With a factor of 0.1 a row of 35 units becomes 3.5. Without a factor, or for a value
        // that is not a number, the stored value is passed on unchanged.
        const auto value = finite_number(&units);
        return per_unit && value ? Value(base::round_half_even(*value * *per_unit, 2)) : units;
    };
    std::size_t position = 0;
    for (const Value& entry : sources->items()) {
        // An entry that is not a map still advances the position and yields a row without figures.
        // python_detail_rows depends on this one-to-one match when it looks up source rows by
        // index.
        ++position;
        const Value& source = entry.is_map() ? entry : empty_map();
        auto pick = [&](std::initializer_list<std::string_view> keys) -> Value {
            const Value* found = base::first_present(source, keys);
            return found ? *found : Value("");
        };
        const Value number = detail_row_number(source, position);
        // The judging logic in the report's words: the rules' "all" as 并且, none as 单一.
        Value logic = pick({"logic", "mode"});
        if (logic.is_text())
            logic = Value(wps_spreadsheet_scoring::office_row_logic_text(Value(base::Map{{"logic", logic}})));
        bool correct = false;
        // An explicit correct field outranks the status. If it is not a bool, a number other than
        // 0 means correct; without the field, four status words count, in upper or lower case.
        if (const Value* given = source.get("correct")) {
            correct = given->is_bool() ? given->as_bool() : base::number_of(*given).value_or(0) != 0;
        } else {
            const std::string status = base::to_lower(text_or_empty(source, "status"));
            correct = status == "correct" || status == "passed" || status == "pass" || status == "ok";
        }
        // A row's own answer texts stay; its model values (expected, actual) and the engines' structured answers
        // (a built spreadsheet rule's assertions and their answers, bounded) read in the office program's words.
        const auto answer = [&](const char* shown_key, const char* model_key,
                                bool standard_side) -> std::optional<Value> {
            const Value* shown = source.get(shown_key);
            // The row's own answer key wins by being present, even with a null value; the model
            // key is read when it is absent. If both are absent, the row gets a null answer.
            const Value* given = shown != nullptr ? shown : source.get(model_key);
            if (given == nullptr)
                return std::nullopt;
            // The candidate's side of a setting found unset (no answer, or an empty text) reads as the practice
            // report reads it.
            if (!standard_side && (given->is_null() || (given->is_text() && base::strip(given->as_text()).empty())))
                return Value(wps_spreadsheet_scoring::office_row_candidate_answer_text(source));
            if (given->is_null())
                return Value();
            // A plain answer text is shown as it is. A structured one, or a model value, is put
            // into words by a function that receives the whole source row.
            if (shown != nullptr && !shown->is_map() && !shown->is_sequence())
                return *shown;
            return Value(standard_side ? wps_spreadsheet_scoring::office_row_standard_answer_text(source)
                                       : wps_spreadsheet_scoring::office_row_candidate_answer_text(source));
        };
        const std::optional<Value> standard = answer("standard_answer", "expected", true);
        const std::optional<Value> candidate = answer("candidate_answer", "actual", false);
        rows.append(Value(base::Map{{"number", number},
                                    {"max_score", points(pick({"max_units", "max_score", "max_points"}))},
                                    {"score", points(pick({"earned_units", "score", "points"}))},
                                    {"logic", logic},
                                    {"knowledge_point", pick({"knowledge_point", "topic"})},
                                    {"requirement", pick({"requirement", "prompt_requirement"})},
                                    {"standard_answer", standard.value_or(Value())},
                                    {"candidate_answer", candidate.value_or(Value())},
                                    {"correct", correct},
                                    {"result", correct ? "正确" : "错误"}}));
    }
    return rows;
}

} // namespace

Value result_detail_rows(const Value& operation)
{
    return detail_rows(operation, true);
}

Value build_result_view(const Value& result)
{
    const Value& stored = map_or_empty(&result);
    const Value* configured = stored.get("sections");
    // An empty section list counts as no list and leads to the legacy view. A result that is not a
    // map reads as an empty one and gives the legacy sections with 0 points.
    const bool is_configured = configured && configured->is_sequence() && configured->size() > 0;
    Value sections = is_configured ? configured_view(stored, *configured) : legacy_view(stored);
    double max_score = 100;
    if (is_configured) {
        max_score = 0;
        for (const Value& row : sections.items())
            max_score += number_or(row.get("max_score"), 0);
        max_score = number_or(stored.get("max_score"), max_score);
    }
    const Value* errors = stored.get("has_errors");
    // A stored false cannot hide a failed section: either source is enough to set the flag.
    const bool has_errors = (errors && errors->is_bool() && errors->as_bool()) || any_section_error(sections);
    return Value(base::Map{{"sections", sections},
                           {"choice_score", number_or(stored.get("choice_score"), 0)},
                           {"operation_score", number_or(stored.get("operation_score"), 0)},
                           {"total_score", number_or(stored.get("total_score"), 0)},
                           {"max_score", max_score},
                           {"has_errors", has_errors}});
}

ScreenRect result_window_geometry(int screen_width, int screen_height)
{
    auto floor_half = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    // 389 is the window's left edge on a 1920x1080 screen, and other sizes shift it by half the
    // difference. At 1366x768 x is -277 + 389 = 112, and y is -156 + 136 = -20, which the clamp
    // raises to 40.
    int x = floor_half(screen_width - 1920) + 389;
    int y = floor_half(screen_height - 1080) + 136;
    // std::clamp needs a lower bound not above the upper one, hence the std::max for screens
    // smaller than the window.
    x = std::clamp(x, 8, std::max(8, screen_width - 1142 - 8));
    y = std::clamp(y, 40, std::max(40, screen_height - 752 - 8));
    return {x, y, 1142, 752};
}

ScreenRect detail_window_geometry(int screen_width, int screen_height)
{
    auto floor_half = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    int x = floor_half(screen_width - 1920) + 448;
    int y = floor_half(screen_height - 1080) + 144;
    x = std::clamp(x, 0, std::max(0, screen_width - 1024));
    y = std::clamp(y, 0, std::max(0, screen_height - 744));
    return {x, y, 1024, 744};
}

std::map<std::string, std::string> result_render_palette(const ReferenceRandomTheme* theme, bool)
{
    const bool reference = theme && theme->profile == REFERENCE_RANDOM_PROFILE;
    // reference_color throws without the reference theme, so other windows read the same key from
    // the colour table directly.
    auto themed = [&](const char* key) {
        return reference ? reference_color(theme, key) : reference_visual_color(key);
    };
    return {{"background", themed("result_background")},
            {"score_number", themed("score_number")},
            {"detail_header", themed("detail_table_header")},
            {"table_background", reference_visual_color("table_background")},
            {"table_border", reference_visual_color("table_border")},
            {"text", reference_visual_color("content_text")},
            {"muted", reference_visual_color("muted_dark")},
            {"summary_score", reference_visual_color("summary_score")},
            {"detail_header_text", reference_visual_color("white")},
            {"error_text", reference_visual_color("error_text")}};
}

namespace {

struct PythonSection {
    std::string code;
    std::string label;
    double maximum = 0;
    std::vector<std::int64_t> numbers;
};

const std::map<std::int64_t, double>& python_item_maximums()
{
    // Used for operations that store no maximum. The figures add up to the default sections' 15,
    // 25 and 20 points.
    static const std::map<std::int64_t, double> maxima = {{41, 5}, {42, 5}, {43, 5}, {44, 10}, {45, 15}, {46, 20}};
    return maxima;
}

// Branches are used only when every one is well formed and within the point's maximum.
bool valid_branches(const Value& branches, const Value& maximum_value)
{
    // The maximum comes from the row as the session stored it; a row without a finite one cannot
    // have its branches checked and they are dropped.
    const auto maximum = finite_number(&maximum_value);
    if (!maximum || *maximum < 0)
        return false;
    std::set<std::int64_t> seen;
    for (const Value& branch : branches.items()) {
        if (!branch.is_map())
            return false;
        const Value* index = branch.get("index");
        // One bad branch rejects the whole list: an index below 1 or used twice, a score of 3
        // where the maximum is 2, or a missing passed field.
        if (!index || !index->is_int() || !index->small_int() || *index->small_int() <= 0)
            return false;
        const auto score = finite_number(branch.get("score"));
        if (!score || *score < 0 || *score > *maximum)
            return false;
        const Value* description = branch.get("description");
        if (description && !description->is_null() && !description->is_text())
            return false;
        const Value* passed = branch.get("passed");
        if (!passed || !passed->is_bool())
            return false;
        if (!seen.insert(*index->small_int()).second)
            return false;
    }
    return true;
}

Value python_detail_rows(const Value& operation)
{
    // The rows keep the session's own figures here, unconverted, so that the branch scores can be
    // compared with max_score directly.
    Value rows = detail_rows(operation, false);
    const Value* sources = map_or_empty(operation.get("raw")).get("rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Value& source = sources->items()[i].is_map() ? sources->items()[i] : empty_map();
        auto& row = rows.items()[i].as_map();
        // point_ignored gets the row's maximum under the key score and the row's score under
        // earned, so the names shift by one place here.
        const Value probe(base::Map{{"score", row.at("max_score")},
                                    {"earned", row.at("score")},
                                    {"result", source.get("result") ? *source.get("result") : Value()}});
        if (subjects::point_ignored(probe)) {
            row.set("result", "忽略");
            row.set("ignored", true);
        }
        const Value* branches = source.get("branch_details");
        if (branches && branches->is_sequence() && branches->size() > 0 &&
            valid_branches(*branches, row.at("max_score"))) {
            row.set("branch_details", *branches);
            row.set("requirement", subjects::format_point_requirements(source));
            const auto earned = finite_number(&row.at("score"));
            const auto maximum = finite_number(&row.at("max_score"));
            // Both limits are excluded: 2 of 5 is shown as partial, while 0 and 5 keep the result
            // set before.
            if (earned && maximum && *earned > 0 && *earned < *maximum)
                row.set("result", "部分得分");
        }
    }
    return rows;
}

} // namespace

Value build_python_result_view(const Value& result)
{
    const Value& stored = map_or_empty(&result);
    const auto configured = maps_of(stored.get("sections"));
    std::int64_t choice_count = 40;
    for (const Value& section : configured)
        if (text_or_empty(section, "code") == "choice")
            choice_count = whole_of(section.get("question_count")).value_or(40);

    Value choices = choice_items(stored, choice_count, false);
    const Value* stored_choice = stored.get("choice_score");
    // A stored 0 is kept here, unlike in the legacy view; the rows are summed only when the score
    // is missing or null.
    const double choice_score =
        stored_choice && !stored_choice->is_null() ? number_or(stored_choice, 0) : sum_scores(choices);
    Value sections =
        Value::list({section_row("choice", "选择题", Value(choice_score), sum_maxima(choices), "scored", "", choices)});

    std::map<std::int64_t, Value> by_number;
    const auto operations = maps_of(stored.get("operations"));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const auto number = whole_of(operations[i].get("number"));
        // An operation without a number is numbered after the choice questions by its position:
        // with 40 of them, the first becomes 41. A repeated number replaces the earlier operation.
        by_number[number ? *number : choice_count + 1 + static_cast<std::int64_t>(i)] = operations[i];
    }

    std::vector<PythonSection> plans;
    if (configured.empty()) {
        plans = {{"basic_operation", "基本操作题", 15, {41, 42, 43}},
                 {"simple_application", "简单应用题", 25, {44, 45}},
                 {"comprehensive_application", "综合应用题", 20, {46}}};
    } else {
        // Numbers run on through the sections in their stored order: after 40 choice questions,
        // sections of 3 and 2 questions get 41 to 43 and 44 to 45. Operations are then found by
        // number, so their section_code plays no part.
        std::int64_t next = choice_count + 1;
        for (const Value& section : configured) {
            const std::string code = text_or_empty(section, "code");
            if (code == "choice")
                continue;
            PythonSection plan{code, text_or_empty(section, "title"), number_or(section.get("section_score"), 0), {}};
            const std::int64_t count = whole_of(section.get("question_count")).value_or(0);
            for (std::int64_t k = 0; k < count; ++k)
                plan.numbers.push_back(next++);
            plans.push_back(plan);
        }
    }

    double operation_sum = 0;
    double maximum_sum = number_or(sections.items()[0].get("max_score"), 0);
    for (const PythonSection& plan : plans) {
        Value items = Value::list();
        for (std::int64_t number : plan.numbers) {
            const auto found = by_number.find(number);
            // A planned question without a stored operation still gets a row: its empty status
            // becomes scored and its score 0.
            const Value& operation = found == by_number.end() ? empty_map() : found->second;
            std::string status = text_or_empty(operation, "status");
            if (status.empty())
                status = "scored";
            const Value* score_value = operation.get("score");
            Value score = status == "scored" ? Value(number_or(score_value, 0)) : number_value(score_value);
            std::string title = first_text(operation, {"title", "section_title"});
            if (title.empty())
                title = plan.label;
            const auto item_max = python_item_maximums().find(number);
            const double maximum =
                number_or(operation.get("max_score"), item_max == python_item_maximums().end() ? 0 : item_max->second);
            Value item = operation_item(operation, number, title, status, score, maximum);
            // Replaces the rows that operation_item converted into question points by those with
            // the session's own figures and the branches.
            item.as_map().set("detail_rows", python_detail_rows(operation));
            items.append(item);
        }
        std::string status = "scored";
        if (any_status(items, "error"))
            status = "error";
        else if (any_status(items, "pending"))
            status = "pending";
        const Value score = status == "scored" ? Value(sum_scores(items)) : Value();
        // The sum also takes the known scores of a section whose own score is null, so the
        // fallback total does not lose them.
        operation_sum += sum_scores(items);
        maximum_sum += plan.maximum;
        sections.append(section_row(plan.code, plan.label, score, plan.maximum, status, join_errors(items), items));
    }

    const Value* errors = stored.get("has_errors");
    const bool has_errors = (errors && errors->is_bool() && errors->as_bool()) || any_section_error(sections);
    // Stored totals win. If they are missing, 30 choice points and 45 operation points give a
    // total of 75.
    const double operation_score = number_or(stored.get("operation_score"), operation_sum);
    return Value(base::Map{{"subject_code", "66"},
                           {"sections", sections},
                           {"choice_score", choice_score},
                           {"operation_score", operation_score},
                           {"total_score", number_or(stored.get("total_score"), choice_score + operation_score)},
                           {"max_score", number_or(stored.get("max_score"), maximum_sum)},
                           {"has_errors", has_errors}});
}

} // namespace zedo::mock_exam
