/*
 * Turns the `path` of a checked field into the name of its semantic domain, so that a caller can
 * tell whether two fields belong together. Exact paths are looked up in a table first, a
 * number-format code is then sorted by the look of its text, and font, alignment, fill and border
 * paths are recognised by their prefix or full form. A path that passes none of these steps ends
 * in a ValueError, so a new property needs an entry or a branch here.
 */
#include "wps_spreadsheet_scoring/rules/domain_contracts.h"

#include <algorithm>
#include <map>

#include "base/errors.h"
#include "base/text.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// The domain of a number-format code: the first kind of code that it looks like.
std::string number_format_code_domain(const Value& field)
{
    // `values` is read only when `value` is absent. A value that is not text, such as a list of
    // codes, counts as empty text and ends as "cell.number_format.code".
    const Value* code = field.get("value");
    if (code == nullptr) {
        code = field.get("values");
    }
    const std::string text = code != nullptr && code->is_text() ? code->as_text() : std::string();
    const std::string lower = base::to_lower(text);
    // Catches a single m or d followed by quoted text, as in m"月"d"日", which the two-letter tests
    // below would miss.
    const bool quoted_date = lower.find("m\"") != std::string::npos || lower.find("d\"") != std::string::npos;
    // The order of the tests decides codes that fit several kinds: "0.00%" also has a point but is
    // percent, and "#,##0.00" is thousands, not decimal places.
    if (text.find('%') != std::string::npos) {
        return "cell.number_format.percent";
    }
    if (lower.find("yy") != std::string::npos || lower.find("mm") != std::string::npos ||
        lower.find("dd") != std::string::npos || quoted_date) {
        return "cell.number_format.date";
    }
    if (text.find(',') != std::string::npos) {
        return "cell.number_format.thousands";
    }
    if (text.find('.') != std::string::npos) {
        return "cell.number_format.decimal_places";
    }
    return text == "@" ? "cell.number_format.text" : "cell.number_format.code";
}

std::string last_component(const std::string& path)
{
    // Without a dot, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('.') + 1);
}

} // namespace

std::string infer_range_field_domain(const Value& field)
{
    // A field that is no map, or has no text path, gets an empty path, which matches nothing below
    // and raises.
    const Value* path_value = field.is_map() ? field.get("path") : nullptr;
    const std::string path = path_value != nullptr && path_value->is_text() ? path_value->as_text() : std::string();
    static const std::map<std::string, std::string> fixed = {
        {"formula", "cell.formula"},
        {"value", "cell.value"},
        {"style.number_format.kind", "cell.number_format.kind"},
        {"style.number_format.decimal_places", "cell.number_format.decimal_places"},
        {"style.number_format.thousands_separator", "cell.number_format.thousands"},
        {"style.number_format.is_percent", "cell.number_format.percent"},
        {"style.number_format.is_date", "cell.number_format.date"},
        {"style.number_format.date_display_kind", "cell.number_format.date"},
        {"style.number_format.is_text", "cell.number_format.text"},
        {"style.number_format.is_currency", "cell.number_format.currency"},
        {"style.number_format.currency_symbol", "cell.number_format.currency"},
        {"width", "column.width"},
        {"custom_width", "column.width"},
        {"min", "column.width"},
        {"max", "column.width"},
        {"hidden", "column.hidden"},
    };
    if (const auto found = fixed.find(path); found != fixed.end()) {
        return found->second;
    }
    if (path == "style.number_format.code") {
        return number_format_code_domain(field);
    }
    // This counts dots, not components. Alignment paths need exactly two dots and a name after the
    // prefix of 16 characters, while font paths may go deeper: "style.font.color.theme" gives
    // "cell.font.theme".
    const auto component_count = std::count(path.begin(), path.end(), '.');
    if ((path.starts_with("style.alignment.") && component_count == 2 && path.size() > 16) ||
        (path.starts_with("style.font.") && path.size() > 11)) {
        return (path.starts_with("style.font.") ? "cell.font." : "cell.alignment.") + last_component(path);
    }
    if (path.starts_with("style.fill.")) {
        return "cell.fill";
    }
    // Only the `.style` of a side is known; any other border property, such as a colour, falls
    // through to the error.
    static const char* const sides[] = {"top", "bottom", "left", "right", "diagonal"};
    for (const char* side : sides) {
        if (path == std::string("style.border.") + side + ".style") {
            return std::string("cell.border.") + side;
        }
    }
    throw base::ValueError("unknown assertion field domain: " + path);
}

} // namespace zedo::wps_spreadsheet_scoring
