#include "office_values_lint.h"
#include "base/paths.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "base/record_text.h"
#include "base/text.h"
#include "subjects/ms_office/diff_score.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "subjects/ms_office/spreadsheet_scoring.h"
#include "wps_spreadsheet_scoring/value_words.h"

namespace fs = std::filesystem;
using zedo::base::Value;

namespace zedo::cli {
namespace {

// What a text must name for one checked value: any of `words` (compared without blanks and ASCII case), or,
// for a cell, a cell or range of the text that holds it.
struct Need {
    std::vector<std::string> words;
    std::string shown;
    std::optional<std::pair<int, int>> cell; // column and row, from 1
};

std::string squeezed(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // U+3000, the ideographic space.
        if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            i += 2;
            continue;
        }
        out.push_back(c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c));
    }
    return out;
}

std::optional<std::pair<int, int>> cell_of(const std::string& ref)
{
    static const std::regex pattern(R"(^\$?([A-Z]{1,3})\$?([0-9]+)$)");
    std::smatch match;
    if (!std::regex_match(ref, match, pattern))
        return std::nullopt;
    int column = 0;
    for (char c : match[1].str())
        column = column * 26 + (c - 'A' + 1);
    return std::pair{column, std::stoi(match[2].str())};
}

std::string column_name(int column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

// The cells, ranges and columns ("E 列") a text names.
struct Area {
    int left, top, right, bottom;
};

std::vector<Area> areas_of(const std::string& text)
{
    static const std::regex ranges(R"((\$?[A-Z]{1,3}\$?[0-9]+)(?::(\$?[A-Z]{1,3}\$?[0-9]+))?)");
    static const std::regex columns(R"(([A-Z]{1,3})\s*列)");
    std::vector<Area> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ranges); it != std::sregex_iterator(); ++it) {
        const auto first = cell_of((*it)[1].str());
        const auto last = (*it)[2].matched ? cell_of((*it)[2].str()) : first;
        if (first && last)
            found.push_back({std::min(first->first, last->first), std::min(first->second, last->second),
                             std::max(first->first, last->first), std::max(first->second, last->second)});
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), columns); it != std::sregex_iterator(); ++it) {
        if (const auto cell = cell_of((*it)[1].str() + "1"))
            found.push_back({cell->first, 1, cell->first, std::numeric_limits<int>::max()});
    }
    return found;
}

bool named(const Need& need, const std::string& flat, const std::vector<Area>& areas)
{
    if (need.cell) {
        const auto [column, row] = *need.cell;
        for (const Area& area : areas) {
            if (column >= area.left && column <= area.right && row >= area.top && row <= area.bottom)
                return true;
        }
        return false;
    }
    for (const std::string& word : need.words) {
        if (!word.empty() && flat.find(squeezed(word)) != std::string::npos)
            return true;
    }
    return false;
}

std::string number_text(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::optional<double> numeric_value(const Value& value)
{
    if (value.is_int())
        return static_cast<double>(value.as_int64());
    if (value.is_float())
        return value.as_float();
    return std::nullopt;
}

// The key a selector ends in, without its index: "paragraphs[0].runs[0].font_name" → "font_name",
// "...rules[0].formulas[0]" → "formulas".
std::string last_key(const std::string& selector)
{
    std::string key = selector.substr(selector.rfind('.') == std::string::npos ? 0 : selector.rfind('.') + 1);
    if (const std::size_t open = key.find('['); open != std::string::npos)
        key.erase(open);
    return base::to_lower(key);
}

// The cell a selector names: sheets["S"].cells["K2"].formula → K2.
std::optional<std::string> selector_cell(const std::string& selector)
{
    static const std::regex pattern(R"(cells\[\"([A-Z]{1,3}[0-9]+)\"\])");
    std::smatch match;
    if (std::regex_search(selector, match, pattern))
        return match[1].str();
    return std::nullopt;
}

void add_cell(std::vector<Need>& needs, const std::string& ref)
{
    if (const auto cell = cell_of(ref))
        needs.push_back({{}, ref, cell});
}

// A range "B2:D5" by its two corners: a text names it when a cell or range it names holds both.
void add_range(std::vector<Need>& needs, const std::string& range)
{
    const std::size_t colon = range.find(':');
    add_cell(needs, range.substr(0, colon));
    if (colon != std::string::npos)
        add_cell(needs, range.substr(colon + 1));
}

bool is_range(const std::string& text)
{
    static const std::regex pattern(R"(^\$?[A-Z]{1,3}\$?[0-9]+(:\$?[A-Z]{1,3}\$?[0-9]+)?$)");
    return std::regex_match(text, pattern);
}

// The function names of a formula: "=AVERAGE(B2:D2)" → AVERAGE; the cells it reads are the student's to
// choose, given the functions and the cells it goes in.
void add_formula(std::vector<Need>& needs, const std::string& formula)
{
    static const std::regex functions(R"(([A-Z][A-Z0-9.]*)\()");
    for (auto it = std::sregex_iterator(formula.begin(), formula.end(), functions); it != std::sregex_iterator();
         ++it) {
        needs.push_back({{(*it)[1].str()}, (*it)[1].str(), std::nullopt});
    }
}

namespace words = wps_spreadsheet_scoring;

// The words of a named value: what the report prints, then the other spellings an instruction may use.
std::vector<std::string> spellings(const words::ValueWord& word)
{
    std::vector<std::string> all = {std::string(word.words)};
    for (const std::string_view also : word.also) {
        if (!also.empty())
            all.emplace_back(also);
    }
    return all;
}

// The words of a text value by its key's kinds; spreadsheet settings stored by their model names (a
// condition's kind and operator, a chart's kind, an aggregation, a line style, a fill, a sort direction) are
// known by their value whatever key holds them.
std::vector<std::string> value_spellings(const std::string& key, const std::string& text)
{
    for (const words::WordKind kind : words::word_kinds_of(key)) {
        if (const words::ValueWord* word = words::value_word(kind, text))
            return spellings(*word);
    }
    using K = words::WordKind;
    for (const K kind : {K::condition_type, K::condition_operator, K::aggregation, K::line_style, K::fill_pattern,
                         K::chart_type, K::bar_direction, K::chart_grouping, K::sort_order}) {
        if (const words::ValueWord* word = words::value_word(kind, text))
            return spellings(*word);
    }
    return {};
}

// A font size by its points or its Chinese name.
std::vector<std::string> size_words(double points)
{
    std::vector<std::string> all = {number_text(points) + "磅", number_text(points) + "pt"};
    if (const auto name = words::font_size_name(points))
        all.emplace_back(*name);
    return all;
}

bool hex_colour(const std::string& text)
{
    static const std::regex pattern(R"(^#?([0-9A-Fa-f]{2})?[0-9A-Fa-f]{6}$)");
    return std::regex_match(text, pattern);
}

// The needs of one checked value under the key it is set at.
void add_value(std::vector<Need>& needs, const std::string& key, const Value& value)
{
    if (value.is_sequence()) {
        for (const Value& item : value.items())
            add_value(needs, key, item);
        return;
    }
    if (value.is_map()) {
        for (const auto& entry : value.as_map())
            add_value(needs, base::to_lower(entry.key.as_text()), entry.value);
        return;
    }
    if (value.is_bool()) {
        // A switch the text must ask for when it is turned on; turning one off is said in too many ways.
        const words::SwitchWords* found = words::switch_words(key);
        if (value.as_bool() && found != nullptr && found->named) {
            std::vector<std::string> all = {std::string(found->on)};
            for (const std::string_view also : found->also) {
                if (!also.empty())
                    all.emplace_back(also);
            }
            needs.push_back({all, all.front(), std::nullopt});
        }
        return;
    }
    if (const auto number = numeric_value(value)) {
        if (key == "font_size_pt" || key == "size_pt") {
            needs.push_back({size_words(*number), number_text(*number) + "磅", std::nullopt});
        } else if (key.size() > 6 && key.compare(key.size() - 6, 6, "_twips") == 0) {
            // Indents are asked for in characters of a 10.5-point body, or in centimetres or points.
            const std::string chars = number_text(std::round(*number / 210 * 10) / 10) + "字符";
            const std::string cm = number_text(std::round(*number / 567 * 100) / 100) + "厘米";
            needs.push_back({{chars, cm, number_text(*number / 20) + "磅"}, chars, std::nullopt});
        } else if (key == "character_spacing_pt") {
            // A character spacing is asked for in points or in centimetres (0.4 厘米 is 11.34 磅).
            const std::string cm = number_text(std::round(*number / 72 * 2.54 * 100) / 100) + "厘米";
            needs.push_back({{number_text(*number) + "磅", cm}, cm, std::nullopt});
        } else {
            needs.push_back({{number_text(*number)}, number_text(*number), std::nullopt});
        }
        return;
    }
    if (!value.is_text())
        return;
    const std::string text = value.as_text();
    if (base::strip(text).empty())
        return;
    if (const std::vector<std::string> named = value_spellings(key, text); !named.empty()) {
        needs.push_back({named, named.front(), std::nullopt});
        return;
    }
    // A number format of whole decimals ("0.00") is asked for by its places.
    static const std::regex decimals(R"(0\.(0+))");
    if (std::smatch places; std::regex_match(text, places, decimals)) {
        const std::string words = "保留" + std::to_string(places[1].length()) + "位小数";
        needs.push_back({{words}, words, std::nullopt});
        return;
    }
    if (key == "formula" || key == "formulas" || key == "template" || text.front() == '=') {
        if (text.find('(') != std::string::npos) {
            add_formula(needs, text);
            return;
        }
    }
    if (key.find("color") != std::string::npos || key.find("colour") != std::string::npos || key == "rgb" ||
        (key.find("fill") != std::string::npos && hex_colour(text))) {
        if (hex_colour(text)) {
            const std::string hex = base::to_upper(text.substr(text.size() - 6));
            std::vector<std::string> named = {hex};
            if (const auto name = words::colour_name(hex))
                named.emplace_back(*name);
            needs.push_back({named, "#" + hex, std::nullopt});
            return;
        }
    }
    // A range may name its sheet ("成绩表!$A$1:$D$5"), which the text need not repeat.
    const std::string range = text.substr(text.rfind('!') == std::string::npos ? 0 : text.rfind('!') + 1);
    if (is_range(range)) {
        std::string plain;
        for (char c : range) {
            if (c != '$')
                plain.push_back(c);
        }
        add_range(needs, plain);
        return;
    }
    // Any other text: itself, or the words the score report shows for it.
    needs.push_back({{text, wps_spreadsheet_scoring::value_in_words(key, value)}, text, std::nullopt});
}

void add_selector_value(std::vector<Need>& needs, const std::string& selector, const Value& expected)
{
    // A table cell's computed result ("table.cell1_5") is the student's to work out, not to be told.
    static const std::regex computed(R"((^|\.)cell[0-9]+_[0-9]+$)");
    if (std::regex_search(selector, computed))
        return;
    if (const auto cell = selector_cell(selector))
        add_cell(needs, *cell);
    add_value(needs, last_key(selector), expected);
}

// The needs of a WPS spreadsheet semantic row: its selector and expected value, and its extra assertions
// (one selector's suffix on a sheet, or fields over a range of cells).
void add_semantic_row(std::vector<Need>& needs, const Value& row)
{
    const std::string selector = base::member_text(row, "selector");
    if (const Value* expected = row.get("expected"))
        add_selector_value(needs, selector, *expected);
    const Value* extras = row.get("extra_assertions");
    for (const Value& extra : extras != nullptr && extras->is_sequence() ? extras->items() : Value::Items{}) {
        if (!extra.is_map())
            continue;
        if (const Value* expected = extra.get("expected")) {
            add_selector_value(needs, base::member_text(extra, "suffix"), *expected);
            continue;
        }
        add_range(needs, base::member_text(extra, "range"));
        const Value* fields = extra.get("fields");
        for (const Value& field : fields != nullptr && fields->is_sequence() ? fields->items() : Value::Items{}) {
            if (const Value* template_text = field.get("template")) {
                add_value(needs, "template", *template_text);
            } else if (const Value* value = field.get("value")) {
                add_value(needs, last_key(base::member_text(field, "path")), *value);
            }
        }
    }
}

// The needs of a rule that checks a selector's value: a document or workbook rule ("selector" a path, its
// key the setting) or a presentation rule ("type" the kind of setting, "selector" which slide or shape).
void add_rule(std::vector<Need>& needs, const Value& rule)
{
    const Value* expected = rule.get("expected");
    if (expected == nullptr)
        return;
    const Value* selector = rule.get("selector");
    if (selector == nullptr || !selector->is_text())
        selector = rule.get("reference_property");
    if (selector != nullptr && selector->is_text()) {
        add_selector_value(needs, selector->as_text(), *expected);
    } else {
        add_value(needs, base::to_lower(base::member_text(rule, "type")), *expected);
    }
}

// The values a difference-scored step changes, found by comparing its before and after snapshots: texts typed,
// formulas' functions, cells merged, widths set. Model bookkeeping (ids, names of parts, cached results, style
// indexes) is not something a student is told.
void add_difference(std::vector<Need>& needs, const std::string& bank, const fs::path& before, const fs::path& after)
{
    const bool sheet = bank == "spreadsheet";
    std::error_code error;
    if (!fs::is_regular_file(after, error))
        return;
    const subjects::ms_diff::FlatModel old_model = !fs::is_regular_file(before, error) ? subjects::ms_diff::FlatModel{}
                                                   : sheet ? subjects::flattened_workbook(before)
                                                           : subjects::flattened_presentation(before);
    const subjects::ms_diff::FlatModel new_model =
        sheet ? subjects::flattened_workbook(after) : subjects::flattened_presentation(after);
    // Per changed cell its new value and formula: a formula cell's value is its cached result.
    std::map<std::string, std::pair<std::optional<Value>, std::optional<std::string>>> cells;
    subjects::ms_diff::for_each_difference(
        old_model, new_model, true, [&](const subjects::ms_diff::Path& path, const Value* leaf) {
            if (leaf == nullptr || path.empty())
                return true;
            const std::string key(path.back());
            if (sheet && path.size() == 5 && path[0] == "sheets" && path[2] == "cells") {
                auto& cell = cells[std::string(path[3])];
                if (key == "value")
                    cell.first = *leaf;
                else if (key == "formula" && leaf->is_text())
                    cell.second = leaf->as_text();
            } else if (sheet && path.size() == 4 && path[2] == "merged_cells") {
                add_value(needs, "merged_cells", *leaf);
            } else if (sheet && path.size() == 5 && path[2] == "columns" && key == "width") {
                add_value(needs, "width", *leaf);
            } else if (sheet && path.size() == 5 && path[2] == "columns" && key == "min" && leaf->is_int()) {
                // The column set: a text names it as "A 列" (a row no range reaches).
                const int column = static_cast<int>(leaf->as_int64());
                needs.push_back({{}, column_name(column) + " 列", std::pair{column, 1 << 21}});
            } else if (!sheet && key == "text" && path.size() >= 2 && path[path.size() - 3] == "runs") {
                add_value(needs, "text", *leaf);
            } else if (!sheet && key == "effect" && path.size() >= 2 && path[path.size() - 2] == "transition") {
                add_value(needs, "transition", *leaf);
            }
            return true;
        });
    for (const auto& [ref, cell] : cells) {
        if (!cell.first && !cell.second)
            continue;
        add_cell(needs, ref);
        if (cell.second)
            add_formula(needs, *cell.second);
        else
            add_value(needs, "value", *cell.first);
    }
}

struct Step {
    std::string id;
    std::string text;
    std::vector<std::string> rule_steps; // the scoring-step ids it covers
    std::vector<Need> needs;
};

std::string prompt_of(const Value& record)
{
    std::string text = base::member_text(record, "prompt");
    const Value* segments = record.get("prompt_segments");
    for (const Value& segment : segments != nullptr && segments->is_sequence() ? segments->items() : Value::Items{}) {
        if (segment.is_map() && base::member_text(segment, "type") == "text")
            text += '\n';
        text += base::member_text(segment, "text");
    }
    return text;
}

std::string candidate_of(const Value& record)
{
    for (const char* key : {"candidate_workbook", "candidate_presentation", "candidate_document", "candidate_file"}) {
        const std::string name = base::member_text(record, key);
        if (!name.empty())
            return name;
    }
    return {};
}

bool generic_label(const std::string& label)
{
    static const std::regex pattern(R"(^\s*第\s*[0-9]+\s*步\s*$)");
    return base::strip(label).empty() || std::regex_match(label, pattern);
}

void lint_record(std::vector<UnnamedValue>& found, const std::string& bank, const Value& record, const fs::path& root)
{
    const std::string where = bank + " " + base::member_text(record, "id");
    const std::string prompt = prompt_of(record);
    std::vector<Step> steps;
    const Value* practice = record.get("practice_steps");
    for (const Value& step : practice != nullptr && practice->is_sequence() ? practice->items() : Value::Items{}) {
        if (!step.is_map())
            continue;
        Step entry{base::member_text(step, "id"), base::member_text(step, "label"), {}, {}};
        entry.rule_steps.push_back(entry.id);
        const Value* ids = step.get("step_ids");
        for (const Value& id : ids != nullptr && ids->is_sequence() ? ids->items() : Value::Items{})
            entry.rule_steps.push_back(base::text_of(&id));
        if (generic_label(entry.text))
            found.push_back({where, entry.id, "步骤说明"});
        steps.push_back(std::move(entry));
    }
    Step whole{"", "", {}, {}};
    const auto step_for = [&](const Value& rule) -> Step& {
        for (const char* key : {"practice_step_id", "step_id"}) {
            const std::string id = base::member_text(rule, key);
            for (Step& step : steps) {
                if (!id.empty() &&
                    std::find(step.rule_steps.begin(), step.rule_steps.end(), id) != step.rule_steps.end())
                    return step;
            }
        }
        return whole;
    };
    const std::string candidate = candidate_of(record);
    const Value* rows = record.get("semantic_rule_rows");
    if (rows != nullptr && rows->is_sequence()) {
        for (const Value& row : rows->items())
            add_semantic_row(step_for(row).needs, row);
    } else {
        const Value* rules = record.get("scoring_rules");
        for (const Value& rule : rules != nullptr && rules->is_sequence() ? rules->items() : Value::Items{}) {
            if (!rule.is_map())
                continue;
            if (rule.get("reference_answer_dir") != nullptr) {
                add_difference(step_for(rule).needs, bank,
                               root / base::utf8_path(base::member_text(rule, "reference_material_dir")) /
                                   base::utf8_path(candidate),
                               root / base::utf8_path(base::member_text(rule, "reference_answer_dir")) /
                                   base::utf8_path(candidate));
            } else {
                add_rule(step_for(rule).needs, rule);
            }
        }
    }
    steps.push_back(std::move(whole));
    for (const Step& step : steps) {
        const std::string text = step.text + "\n" + prompt;
        const std::string flat = squeezed(text);
        const std::vector<Area> areas = areas_of(text);
        std::set<std::string> reported;
        for (const Need& need : step.needs) {
            if (!named(need, flat, areas) && reported.insert(need.shown).second)
                found.push_back({where, step.id, need.shown});
        }
    }
}

} // namespace

std::vector<UnnamedValue> unnamed_office_values(const Value& resources)
{
    const fs::path root = base::utf8_path(resources.get("content_root")->as_text());
    std::vector<UnnamedValue> found;
    for (const char* group : {"operation_banks", "chapter_banks"}) {
        const Value* banks = resources.get(group);
        if (banks == nullptr || !banks->is_map())
            continue;
        for (const auto& entry : banks->as_map()) {
            const std::string bank = entry.key.as_text();
            if (!entry.value.is_sequence())
                continue;
            for (const Value& record : entry.value.items()) {
                if (record.is_map())
                    lint_record(found, bank, record, root);
            }
        }
    }
    return found;
}

} // namespace zedo::cli
