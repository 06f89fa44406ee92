/*
 * Reads loosely typed record members as text, numbers, maps or lists, and answers a missing or
 * unsuitable value with an empty result instead of an exception. Text goes through raw_text, which
 * tries scalar_text before falling back to JSON, and is then trimmed by text_of. Scores go through
 * number_of and become integers again when whole. The functions share no state, and the pointers
 * handed out come straight from the map's own lookup.
 */
#include "base/record_text.h"

#include <cmath>

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"

namespace zedo::base {

const Value* first_present(const Value& map, std::initializer_list<std::string_view> keys) {
    if (!map.is_map()) {
        return nullptr;
    }
    // The order of `keys` decides, not the order of members in the map.
    for (const auto key : keys) {
        if (const Value* found = map.get(key)) {
            return found;
        }
    }
    return nullptr;
}

namespace {

std::string raw_text(const Value& value) {
    if (value.is_null()) {
        return {};
    }
    if (value.is_text()) {
        return value.as_text();
    }
    if (std::optional<std::string> scalar = scalar_text(value)) {
        return *scalar;
    }
    try {
        return base::json::dumps(value, base::json::WriteStyle{.ensure_ascii = false});
    } catch (const base::ValueError&) {
        // A value the JSON writer refuses with a ValueError reads as empty text, so one odd member
        // does not stop the whole record.
        return {};
    }
}

} // namespace

std::optional<std::string> scalar_text(const Value& value) {
    switch (value.kind()) {
    case base::Kind::Bool:
        return value.as_bool() ? "True" : "False";
    case base::Kind::Int:
        return value.as_int().get_str();
    case base::Kind::Float:
        return base::float_repr(value.as_float());
    case base::Kind::Decimal:
        return value.as_decimal().to_sci_string();
    default:
        return std::nullopt;
    }
}

std::string text_of(const Value* value) {
    return value == nullptr ? std::string() : base::strip(raw_text(*value));
}

std::string member_text(const Value& map, std::string_view key) {
    return text_of(map.is_map() ? map.get(key) : nullptr);
}

// Truth values count as 1 and 0. A decimal or text whose conversion raises a ValueError gives
// nothing, so callers need only test the optional.
std::optional<double> number_of(const Value& value) {
    switch (value.kind()) {
    case base::Kind::Bool:
        return value.as_bool() ? 1.0 : 0.0;
    case base::Kind::Int:
        return value.as_int().get_d();
    case base::Kind::Float:
        return value.as_float();
    case base::Kind::Decimal:
        try {
            return base::to_double(value.as_decimal().to_rational());
        } catch (const base::ValueError&) {
            return std::nullopt;
        }
    case base::Kind::Text:
        try {
            return base::parse_float(value.as_text());
        } catch (const base::ValueError&) {
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

Value normalized_score(const Value* raw, const Value& fallback) {
    if (raw == nullptr) {
        return fallback;
    }
    const auto number = number_of(*raw);
    if (!number) {
        return fallback;
    }
    // Below 9.0e15, which is under 2^53 (about 9.007e15), a double holds every whole number
    // exactly and the cast to long long cannot overflow. So 2.0 becomes 2, while 2.5, 1e16,
    // infinity and NaN stay floats.
    if (std::isfinite(*number) && std::floor(*number) == *number && std::fabs(*number) < 9.0e15) {
        return Value(static_cast<long long>(*number));
    }
    return Value(*number);
}

// Kinds are kept strict: the float 3.0 gives nothing, though number_of would accept it. A text
// number outside the range of long gives nothing as well.
std::optional<long long> whole_number_of(const Value& value) {
    try {
        if (value.is_int()) {
            return value.as_int64();
        }
        if (value.is_text()) {
            const base::Integer parsed = base::parse_int(value.as_text());
            if (parsed.fits_slong_p()) {
                return parsed.get_si();
            }
        }
    } catch (const base::ValueError&) {
    }
    return std::nullopt;
}

// A member holding the number 77 gives empty text here, where member_text gives "77".
std::string text_member(const Value& map, std::string_view key) {
    const Value* value = map.get(key);
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

std::optional<std::int64_t> integer_member(const Value& map, std::string_view key) {
    const Value* value = map.get(key);
    return value != nullptr && value->is_int() ? value->small_int() : std::nullopt;
}

const Value* map_member(const Value& map, std::string_view key) {
    const Value* found = map.is_map() ? map.get(key) : nullptr;
    return found != nullptr && found->is_map() ? found : nullptr;
}

const Value* list_member(const Value& map, std::string_view key) {
    const Value* found = map.is_map() ? map.get(key) : nullptr;
    return found != nullptr && found->is_sequence() ? found : nullptr;
}

} // namespace zedo::base
