// The number-format side of the semantic rule builder: a code's semantic fields and the expansion of the
// assertions that check a code into assertions on those fields.
#include "wps_spreadsheet_scoring/rules/semantic_rule_parts.h"

#include <algorithm>
#include <cctype>

#include "wps_spreadsheet_scoring/rules/semantic_rules.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// The search is case-sensitive; a caller that wants case ignored passes lowered text, as the date
// test does.
bool contains_any(const std::string& text, std::initializer_list<const char*> tokens)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const char* token) { return text.find(token) != std::string::npos; });
}

std::string lower_ascii(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

namespace semantic_parts {

namespace {

// Rebuilds the composite around its expanded children. One that expands to nothing is dropped, and
// a composite left with no children disappears as well.
Value::Items expand_composite(const Value& node)
{
    Value::Items children;
    for (const Value& child : node.get("assertions")->items()) {
        Value::Items expanded = expand_number_format(child);
        if (expanded.size() == 1) {
            children.push_back(std::move(expanded.front()));
        } else if (!expanded.empty()) {
            // Fields that came from one code must hold together, also under an any parent. A code
            // 0.00% beside X under any becomes any of X and all of is_percent true and
            // decimal_places 2.
            children.push_back(composite("all", std::move(expanded)));
        }
    }
    if (children.empty()) {
        return {};
    }
    return {composite(node.get("operator")->as_text(), std::move(children))};
}
} // namespace

// Gives zero, one or several assertions in place of one. A code without semantic fields, such as
// General, expands to nothing, and the callers must allow for an empty list.
Value::Items expand_number_format(const Value& assertion)
{
    if (is_composite(assertion)) {
        return expand_composite(assertion);
    }
    const Value* selector = assertion.get("selector");
    const Value* op = assertion.get("operator");
    const Value* expected = assertion.get("expected");
    const std::string_view code_suffix = ".style.number_format.code";
    if (selector != nullptr && selector->is_text() && selector->as_text().ends_with(code_suffix)) {
        // Cuts the four letters of code but keeps the dot before them, so a field name can be
        // appended: a selector ending in number_format.code becomes one ending in
        // number_format.is_percent.
        const std::string stem = selector->as_text().substr(0, selector->as_text().size() - 4);
        Value::Items out;
        const Value semantic = number_format_semantic_fields(expected != nullptr ? *expected : Value());
        for (const auto& field : semantic.as_map()) {
            out.push_back(atomic(stem + field.key.as_text(), "equals", field.value));
        }
        return out;
    }
    const Value* fields = expected != nullptr && expected->is_map() ? expected->get("fields") : nullptr;
    // Only a range rule with exactly one field, the code with a single value, is expanded. One
    // with more fields, or with a values list, passes through unchanged. An expanded rule must
    // also carry a text selector and a range.
    if (op != nullptr && op->is_text() && op->as_text() == "cell_range_equals" && fields != nullptr &&
        fields->is_list() && fields->items().size() == 1) {
        const Value& field = fields->items().front();
        const Value* path = field.is_map() ? field.get("path") : nullptr;
        if (path != nullptr && path->is_text() && path->as_text() == "style.number_format.code" &&
            field.get("value") != nullptr) {
            Value::Items out;
            const Value fields_of_code = number_format_semantic_fields(*field.get("value"));
            for (const auto& semantic : fields_of_code.as_map()) {
                const Value one = Value::map({{"path", "style.number_format." + semantic.key.as_text()},
                                              {"operator", "equals"},
                                              {"value", semantic.value}});
                // Each semantic field gets its own rule over the same range.
                out.push_back(atomic(selector->as_text(), "cell_range_equals",
                                     Value::map({{"range", *expected->get("range")}, {"fields", Value::list({one})}})));
            }
            return out;
        }
    }
    // Returned as a single item, which expand_composite puts back in place without an extra all
    // around it.
    return {assertion};
}

} // namespace semantic_parts

// Tests run from the most specific to the most general: text, then dates, then numbers. The first
// two return early, so they carry no decimal or separator fields. A code of ¥#,##0.00 gives
// is_currency true, currency_symbol CNY, decimal_places 2 and thousands_separator true.
Value number_format_semantic_fields(const Value& code_value)
{
    const std::string code = code_value.is_text() ? code_value.as_text() : "";
    base::Map fields;
    if (code == "@") {
        fields.set(Value("is_text"), Value(true));
        return Value(std::move(fields));
    }
    const std::string lowered = lower_ascii(code);
    if (contains_any(lowered, {"yy", "dd", "m\"", "d\"", "yyyy", "mm-dd", "m/d"})) {
        // Only the first section, up to the semicolon, decides the display kind. Quotes,
        // backslashes and spaces are dropped first, so m"月"d"日";@ is compared as m月d日 and gets
        // date_display_kind in place of is_date.
        std::string first = code.substr(0, code.find(';'));
        std::string compact;
        for (char c : first) {
            if (c != '"' && c != '\\' && !std::isspace(static_cast<unsigned char>(c))) {
                compact.push_back(c);
            }
        }
        if (lower_ascii(compact) == "m月d日") {
            fields.set(Value("date_display_kind"), Value("chinese_month_day"));
        } else {
            fields.set(Value("is_date"), Value(true));
        }
        return Value(std::move(fields));
    }
    const bool numeric = contains_any(code, {"0", "#", "?"});
    std::int64_t decimals = 0;
    if (const std::size_t point = code.find('.'); point != std::string::npos) {
        const std::size_t end = code.find(';', point);
        // Stops at the section's end so that placeholders of the next section are not counted: in
        // 0.00;-0.00 the point is at 1 and the semicolon at 4, which leaves two characters, 00,
        // and so 2 decimals.
        const std::string tail = code.substr(point + 1, end == std::string::npos ? std::string::npos : end - point - 1);
        decimals = std::count_if(tail.begin(), tail.end(), [](char c) { return c == '0' || c == '#' || c == '?'; });
    }
    // The three kinds exclude one another, with percent before currency before plain number.
    // Either yen sign, half or full width, also sets the symbol; the other currency signs set
    // is_currency alone.
    if (code.find('%') != std::string::npos) {
        fields.set(Value("is_percent"), Value(true));
    } else if (contains_any(code, {"$", "\u00a5", "\uffe5", "\u20ac", "\u00a3"})) {
        fields.set(Value("is_currency"), Value(true));
        if (contains_any(code, {"\u00a5", "\uffe5"})) {
            fields.set(Value("currency_symbol"), Value("CNY"));
        }
    } else if (numeric) {
        fields.set(Value("kind"), Value("number"));
    }
    // Written also when it is 0, so 0% yields is_percent and decimal_places 0. A code without
    // digit placeholders gets no such field.
    if (numeric) {
        fields.set(Value("decimal_places"), Value(decimals));
    }
    if (code.find(',') != std::string::npos) {
        fields.set(Value("thousands_separator"), Value(true));
    }
    return Value(std::move(fields));
}

} // namespace zedo::wps_spreadsheet_scoring
