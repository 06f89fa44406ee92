/*
 * Reads loosely typed records and turns their values into the texts, numbers and lists that the
 * rest of the code works with. Most readers take a pointer as returned by a map lookup, so an
 * absent key arrives as null and gets a neutral result, while a value of an unsuitable kind raises
 * ValueError. Points can be read as whole numbers or as exact decimals, and decimal_add sums the
 * latter without rounding. The remaining functions deal with paths, JSON files and grouped
 * options.
 */
#include "internet_tools/record_values.h"

#include "base/paths.h"

#include <cmath>
#include <cstdio>

#include "base/damaged_content.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "platform/environment.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Decimal;
using base::Integer;
using base::Value;
using base::ValueError;

namespace {

// Upper limit for a JSON file read into memory: 64 MiB, or 67,108,864 bytes.
constexpr std::size_t kMaxBankBytes = 64 * 1024 * 1024;

Integer power_of_ten(std::int64_t exponent)
{
    // An exponent of zero leaves the result at 1. Callers must not pass a negative one, which
    // would also give 1.
    Integer result = 1;
    for (std::int64_t i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

} // namespace

std::string text_of(const Value* value)
{
    if (value == nullptr || value->is_null()) {
        return {};
    }
    switch (value->kind()) {
    case base::Kind::Text:
        return value->as_text();
    case base::Kind::Bool:
        return value->as_bool() ? "True" : "False";
    case base::Kind::Int:
        return value->as_int().get_str();
    case base::Kind::Float:
        return base::float_repr(value->as_float());
    case base::Kind::Decimal:
        return value->as_decimal().to_sci_string();
    default:
        // Lists, maps and other kinds without a plain text form are refused rather than turned
        // into a misleading text.
        throw ValueError("expected a text, not " + std::string(value->type_name()));
    }
}

bool truthy(const Value* value, bool fallback)
{
    return value == nullptr ? fallback : base::truthy(*value);
}

std::int64_t int_points(const Value* value)
{
    if (value == nullptr) {
        return 0;
    }
    if (value->is_bool()) {
        return value->as_bool() ? 1 : 0;
    }
    if (value->is_int()) {
        return value->as_int64();
    }
    // The bound lies just below the largest 64-bit integer, about 9.22e18, because converting a
    // float beyond the range is undefined. The fraction is cut toward zero: 2.9 gives 2 and -2.9
    // gives -2.
    if (value->is_float() && std::isfinite(value->as_float()) && std::fabs(value->as_float()) < 9.0e18) {
        return static_cast<std::int64_t>(std::trunc(value->as_float()));
    }
    if (value->is_text()) {
        const Integer parsed = base::parse_int(value->as_text());
        // A number too large for the check falls through to the error at the end.
        if (parsed.fits_slong_p()) {
            return parsed.get_si();
        }
    }
    throw ValueError("points must be a whole number, not " + std::string(value->type_name()));
}

Decimal decimal_points(const Value* value)
{
    if (value == nullptr) {
        return Decimal{};
    }
    switch (value->kind()) {
    case base::Kind::Decimal:
        return value->as_decimal();
    case base::Kind::Int:
        return Decimal::from_integer(value->as_int());
    case base::Kind::Bool:
        return Decimal::from_integer(value->as_bool() ? 1 : 0);
    case base::Kind::Float:
        // Going through the float's printed form makes 0.1 the decimal 0.1 instead of its long
        // binary expansion.
        return Decimal::parse(base::float_repr(value->as_float()));
    case base::Kind::Text:
        return Decimal::parse(value->as_text());
    default:
        throw ValueError("points must be a number, not " + std::string(value->type_name()));
    }
}

Decimal decimal_add(const Decimal& a, const Decimal& b)
{
    if (!a.is_finite() || !b.is_finite()) {
        throw ValueError("points must be finite");
    }
    // Both numbers are brought to the smaller exponent so their coefficients can be added as
    // integers. For 1.25 + 0.5 that is -2: 125 + 50 = 175, read back as 1.75. Neither scaling
    // exponent can be negative, as power_of_ten needs.
    const std::int64_t exponent = std::min(a.exponent, b.exponent);
    const Integer left = (a.negative ? -1 : 1) * a.coefficient * power_of_ten(a.exponent - exponent);
    const Integer right = (b.negative ? -1 : 1) * b.coefficient * power_of_ten(b.exponent - exponent);
    const Integer sum = left + right;
    Decimal result;
    // The sign is kept apart from the coefficient, so the sum is split again; a zero sum is not
    // negative.
    result.negative = sum < 0;
    result.coefficient = abs(sum);
    result.exponent = exponent;
    return result;
}

const Value& required_field(const Value& record, const char* key)
{
    const Value* value = record.get(key);
    if (value == nullptr) {
        throw base::KeyError(key);
    }
    return *value;
}

Value list_field(const Value& data, const char* key, std::string_view what)
{
    const Value* value = data.get(key);
    // Stricter than items_of: a key that is present but null is an error here, and only an absent
    // key gives an empty list.
    if (value != nullptr && !value->is_list()) {
        throw ValueError(std::string(what) + " field has the wrong type: " + key);
    }
    return value ? *value : Value::list();
}

const Value::Items& items_of(const Value* value)
{
    // The function returns a reference, so the empty case needs a list that outlives the call.
    // Otherwise the reference leads into the caller's value, which must stay alive while it is
    // used.
    static const Value::Items empty;
    if (value == nullptr || value->is_null()) {
        return empty;
    }
    if (!value->is_sequence()) {
        throw ValueError("expected a list, not " + std::string(value->type_name()));
    }
    return value->items();
}

fs::path content_root()
{
    return platform::content_root_or_executable_folder();
}

Value read_json_file(const fs::path& path)
{
    const std::string bytes = base::read_file_limited(path, kMaxBankBytes);
    try {
        return base::json::parse(bytes);
    } catch (const base::json::SyntaxFault& fault) {
        // Only syntax faults are converted, to name the file in the error; failures while reading
        // pass through unchanged.
        throw base::damaged_json(base::path_utf8(path), fault);
    }
}

void store_option(Value& options, const std::string& section, const std::string& key, const Value& value)
{
    Value& group = options.as_map()[section.empty() ? "general" : section];
    // A group holding anything but a map is replaced by an empty one, which discards its old
    // value.
    if (!group.is_map()) {
        group = Value(base::Map{});
    }
    group.as_map().set(Value(key), value);
}

fs::path utf8_path(std::string_view text)
{
    return base::utf8_path(text);
}

std::string path_text(const fs::path& path)
{
    return base::path_utf8(path);
}

std::string question_folder_name(std::int64_t ordinal)
{
    char buffer[32];
    // The ordinal is padded to three digits: 7 gives "question_007" and 1234 gives
    // "question_1234". Even the longest 64-bit number fits, needing 30 bytes with the end mark.
    std::snprintf(buffer, sizeof buffer, "question_%03lld", static_cast<long long>(ordinal));
    return buffer;
}

} // namespace zedo::internet_tools
