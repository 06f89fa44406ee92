/*
 * Decides whether a workbook carries one fixed conditional format and page-number footers in the
 * right section. Validation pins each rule to a target held here. Selection then finds the
 * conditional-format rule that agrees best with a six-row property table and reads the asked
 * property from it, and matching compares that value or parses the footer codes. Validation has to
 * run first, since the later steps dereference the rule's entries unchecked. The same table serves
 * validation, ranking and the parsed selectors.
 */
#include "wps_spreadsheet_scoring/rules/source37081.h"

#include <array>
#include <cctype>
#include <utility>

#include "base/text.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/range_support.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// The index 0 is part of the accepted selector text and does not limit the search: selection goes
// through all blocks of the sheet's list.
constexpr std::string_view CF_PREFIX = "sheets[\"期评成绩\"].conditional_formatting[0].";
constexpr std::size_t MAX_FOOTER_LENGTH = 8192;

const std::array<std::pair<std::string_view, std::string_view>, 6>& cf_properties()
{
    static const std::array<std::pair<std::string_view, std::string_view>, 6> properties = {{
        {"sqref", "F3:F104"},
        {"rules[0].type", "cellIs"},
        {"rules[0].operator", "lessThan"},
        {"rules[0].formulas[0]", "60"},
        {"rules[0].differential_format.fill.pattern_type", "solid"},
        {"rules[0].differential_format.fill.background_color.rgb", "FFFFC7CE"},
    }};
    return properties;
}

// The property path of a cf_property selector, or nothing when it names none of the six.
std::optional<std::pair<std::string_view, std::string_view>> cf_property(const Value& selector)
{
    if (!selector.is_text() || !std::string_view(selector.as_text()).starts_with(CF_PREFIX)) {
        return std::nullopt;
    }
    const std::string_view path = std::string_view(selector.as_text()).substr(CF_PREFIX.size());
    for (const auto& property : cf_properties()) {
        if (property.first == path) {
            return property;
        }
    }
    return std::nullopt;
}

// A value for which no comparison key can be built equals nothing, not even an identical value.
bool strictly_equal(const Value& candidate, const Value& expected)
{
    const ComparisonKey a = comparison_key(candidate, ValueMode::Candidate);
    const ComparisonKey b = comparison_key(expected, ValueMode::Candidate);
    return a.ok() && b.ok() && a.key == b.key;
}

// The tokens of a property path, parsed once per process.
const std::vector<SelectorToken>& property_tokens(std::string_view path)
{
    static const auto parsed = [] {
        std::vector<std::pair<std::string_view, std::vector<SelectorToken>>> all;
        for (const auto& property : cf_properties()) {
            all.emplace_back(property.first, parse_selector(Value(property.first)));
        }
        return all;
    }();
    for (const auto& [name, tokens] : parsed) {
        if (name == path) {
            return tokens;
        }
    }
    throw RuleConfigurationError("source37081 conditional target drift");
}

// How many of the fixed properties the one-rule record holds.
int matched_properties(const Value& record)
{
    int count = 0;
    // An absent property adds 0 instead of ending the count, so an incomplete record still gets a
    // rank from 0 to 6.
    for (const auto& [path, wanted] : cf_properties()) {
        const Selection found = select_tokens(record, property_tokens(path));
        count += found.state == Selection::State::Value && strictly_equal(found.value(), Value(wanted)) ? 1 : 0;
    }
    return count;
}

// Reads the page-number codes of a footer: the section of its single page-number field, or nothing when the
// text holds anything but codes or not exactly one page number.
std::optional<char> page_number_section(const std::string& text)
{
    if (base::code_point_length(text) > MAX_FOOTER_LENGTH) {
        return std::nullopt;
    }
    // Codes before any section letter belong to the centre. The section is noted when the page
    // code is read, so a later &R does not move it.
    char section = 'C';
    std::optional<char> page;
    int pages = 0;
    std::size_t i = 0;
    const auto hex = [&](std::size_t at) {
        return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
    };
    const auto dig = [&](std::size_t at) {
        return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
    };
    while (i < text.size()) {
        // Each step must start at an ampersand with a character after it. Plain text ends the
        // scan: in &L-&P the hyphen stands where a code should begin.
        if (text[i] != '&' || i + 1 >= text.size()) {
            return std::nullopt;
        }
        const char code = text[i + 1];
        i += 2;
        if (code == 'L' || code == 'C' || code == 'R') {
            section = code;
        } else if (code == 'P') {
            page = section;
            ++pages;
        } else if (std::string_view("BSXYUEIOH").find(code) != std::string_view::npos) {
            continue;
        } else if (code == '"') {
            // A font code needs a closing quote and a comma inside the quotes: "a,b" is skipped,
            // "a" is refused.
            const std::size_t close = text.find('"', i);
            if (close == std::string::npos || text.substr(i, close - i).find(',') == std::string::npos) {
                return std::nullopt;
            }
            i = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(code))) {
            while (dig(i)) {
                ++i;
            }
        } else if (code == 'K') {
            // A colour is six hex digits, or two digits, a sign and two or three digits. 01+049
            // fails the hex test at the plus sign and consumes six characters in the second form;
            // 01+04 consumes five.
            if (hex(i) && hex(i + 1) && hex(i + 2) && hex(i + 3) && hex(i + 4) && hex(i + 5)) {
                i += 6;
            } else if (dig(i) && dig(i + 1) && i + 2 < text.size() && (text[i + 2] == '+' || text[i + 2] == '-') &&
                       dig(i + 3) && dig(i + 4)) {
                i += dig(i + 5) ? 6 : 5;
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // Two page numbers are refused even when both stand in the same section.
    return pages == 1 ? page : std::nullopt;
}

} // namespace

void validate_source37081(std::string_view name, const Value& rule)
{
    if (!bound_to_source37081(rule)) {
        throw RuleConfigurationError("source37081 operator requires exact source binding");
    }
    const Value& selector = *rule.get("selector");
    const Value& expected = *rule.get("expected");
    if (name == "source37081_cf_property") {
        const auto property = cf_property(selector);
        if (!property || !strictly_equal(expected, Value(property->second))) {
            throw RuleConfigurationError("source37081 conditional target drift");
        }
        return;
    }
    // Two pairings pass: odd footer with the left section, even footer with the right.
    // match_source37081 relies on this when it takes the section letter from the second character
    // of the expected text.
    const bool odd = selector.is_text() && selector.as_text() == "sheets[\"期评成绩\"].header_footer.odd_footer" &&
                     expected.is_text() && expected.as_text() == "&L&P";
    const bool even = selector.is_text() && selector.as_text() == "sheets[\"期评成绩\"].header_footer.even_footer" &&
                      expected.is_text() && expected.as_text() == "&R&P";
    if (!odd && !even) {
        throw RuleConfigurationError("source37081 footer target drift");
    }
}

bool match_source37081(std::string_view name, const Value& rule, const Value& candidate)
{
    const Value& expected = *rule.get("expected");
    if (name == "source37081_cf_property") {
        return strictly_equal(candidate, expected);
    }
    if (!candidate.is_text()) {
        return false;
    }
    const auto section = page_number_section(candidate.as_text());
    // For &L&P the character at index 1 is L. A candidate &L&12&P matches too, because the size
    // code is skipped and the page number still falls under L.
    return section && *section == expected.as_text()[1];
}

Selection select_source37081_cf_property(const RuleModel& model, const Value& rule, EvaluationContext& context)
{
    // Missing stands for a block list that cannot be read or is too long; a readable list without
    // a usable rule gives a null value instead.
    Selection missing;
    missing.state = Selection::State::Missing;
    const Selection blocks = model.select(parse_selector(Value("sheets[\"期评成绩\"].conditional_formatting")));
    if (blocks.state != Selection::State::Value || !blocks.value().is_list() ||
        blocks.value().items().size() > MAX_COMPARISON_ITEMS) {
        return missing;
    }
    std::optional<Value> best;
    // Starting at -1 lets a rule that matches none of the six properties become the best, so it is
    // still preferred to the null result.
    int best_count = -1;
    for (const Value& block : blocks.value().items()) {
        consume_work(context);
        const Value* rules = block.is_map() ? block.get("rules") : nullptr;
        if (rules == nullptr || !rules->is_list() || rules->items().size() > MAX_COMPARISON_ITEMS) {
            continue;
        }
        const Value* sqref = block.get("sqref");
        for (const Value& item : rules->items()) {
            consume_work(context);
            // The record puts the rule at index 0 whatever its place in the block, so the rules[0]
            // paths of the table fit it. The sqref comes from the enclosing block.
            const Value record =
                base::Map{{"sqref", sqref != nullptr ? *sqref : Value()}, {"rules", Value::list({item})}};
            const int count = matched_properties(record);
            if (count > best_count) {
                best_count = count;
                best = record;
            }
        }
    }
    if (!best) {
        Selection none;
        none.set_value(Value());
        return none;
    }
    // Every property is read from the same best record, so points cannot be gathered from several
    // partly correct formats.
    const auto property = cf_property(*rule.get("selector"));
    return select_tokens(*best, property_tokens(property->first));
}

const std::array<std::pair<std::string_view, std::string_view>, 6>& source37081_cf_properties()
{
    return cf_properties();
}

} // namespace zedo::wps_spreadsheet_scoring
