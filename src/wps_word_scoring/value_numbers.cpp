/*
 * Converts loosely typed rule values into numbers, item lists and printable text. to_float reports
 * failure as an empty result, and float_of builds on it for callers that want an exception, using
 * value_text to show the offending value.
 */
#include "wps_word_scoring/value_numbers.h"

#include "base/json.h"
#include "base/numbers.h"
#include "base/text.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

std::optional<double> to_float(const base::Value& value)
{
    switch (value.kind()) {
    case base::Kind::Bool:
        return value.as_bool() ? 1.0 : 0.0;
    case base::Kind::Int:
        return base::to_double(base::Rational(value.as_int()));
    case base::Kind::Float:
        return value.as_float();
    case base::Kind::Decimal:
        // Decimals go through their text form, so they follow the same parsing rules as texts.
        // Null, lists and maps reach the default and give nothing.
        return wxml::parse_float(value.as_decimal().to_sci_string());
    case base::Kind::Text:
        return wxml::parse_float(value.as_text());
    default:
        return std::nullopt;
    }
}

double float_of(const base::Value& value)
{
    const auto number = to_float(value);
    if (!number) {
        throw base::ValueError("could not convert " + std::string(value.type_name()) + " to float: " +
                               (value.is_text() ? base::repr_text(value.as_text()) : value_text(value)));
    }
    return *number;
}

const base::Value::Items& sequence_items(const base::Value* value)
{
    // The empty list is static because a reference is returned and must stay valid after the call.
    static const base::Value::Items empty;
    return value != nullptr && value->is_sequence() ? value->items() : empty;
}

std::string value_text(const base::Value& value)
{
    if (value.is_text()) {
        return value.as_text();
    }
    if (value.is_null()) {
        return "None";
    }
    if (value.is_bool()) {
        return value.as_bool() ? "True" : "False";
    }
    if (value.is_float()) {
        return base::float_repr(value.as_float());
    }
    // Integers, decimals and containers end up here; the kinds whose printed form differs from
    // JSON were handled above.
    return base::json::dumps_canonical(value);
}

} // namespace zedo::wps_word_scoring
