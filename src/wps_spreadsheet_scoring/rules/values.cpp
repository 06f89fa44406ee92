/*
 * Reads numbers as exact bounded decimals and turns whole values into byte strings, so that
 * comparing two values becomes comparing two strings. A key is built by one recursive walk:
 * integers and decimals go through the same bounded reading that callers can use directly,
 * containers join the keys of their members, and each result starts with a tag for its kind. The
 * mode travels through the whole walk and decides whether a bad number throws or merely leaves the
 * value without a key. Size, depth and node limits are reported as a short reason instead of a
 * key.
 */
#include "wps_spreadsheet_scoring/rules/values.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wps_spreadsheet_scoring/result.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Decimal;
using base::Kind;
using base::Value;

namespace {

[[noreturn]] void refuse(std::string_view field, std::string_view reason)
{
    throw RuleConfigurationError(std::string(field) + " " + std::string(reason));
}

// The reason a decimal lies outside the bounds, or nothing.
std::optional<std::string_view> decimal_fault(const Decimal& number)
{
    // Infinite and NaN values stop here, before their digits or exponent are looked at.
    if (!number.is_finite()) {
        return "must be finite";
    }
    if (number.digit_count() > MAX_DECIMAL_COEFFICIENT_DIGITS) {
        return "numeric precision exceeds the supported range";
    }
    // Zero has no leading digit, so its adjusted exponent counts as 0. The raw exponent is still
    // tested on its own: a zero written with exponent 20000 passes the adjusted test and is
    // refused by the raw one.
    const std::int64_t adjusted = number.coefficient == 0 ? 0 : number.adjusted_exponent();
    if (adjusted < -MAX_DECIMAL_ADJUSTED_EXPONENT || adjusted > MAX_DECIMAL_ADJUSTED_EXPONENT ||
        number.exponent < -MAX_DECIMAL_ADJUSTED_EXPONENT || number.exponent > MAX_DECIMAL_ADJUSTED_EXPONENT) {
        return "numeric magnitude exceeds the supported range";
    }
    return std::nullopt;
}

// Configuration mode never returns from here; candidate mode drops the reason and gives an empty
// result.
std::optional<Decimal> fail(ValueMode mode, std::string_view field, std::string_view reason)
{
    if (mode == ValueMode::Configuration) {
        refuse(field, reason);
    }
    return std::nullopt;
}

// Appends a part with its length in front, so that concatenated parts can never run into each other.
void put_part(std::string& out, std::string_view part)
{
    // The length is always eight bytes, highest byte first, so 258 ends in the bytes 1 and 2. The
    // parts "a", "bc" and "ab", "c" therefore give different strings.
    const std::uint64_t size = part.size();
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    out.append(part);
}

// Strips trailing zeros so that equal numbers share one key: coefficient 1500 with exponent -2
// becomes digits 15 with exponent 0, the same as a plain 15.
std::string number_key(const Decimal& number)
{
    std::string key = "number";
    key.push_back('\0');
    // Every zero gets the same key, whatever its sign or exponent; the stripping loop alone would
    // keep 0 and 0.00 apart.
    if (number.coefficient == 0) {
        put_part(key, "0");
        put_part(key, "0");
        put_part(key, "0");
        return key;
    }
    std::string digits = number.coefficient.get_str();
    std::int64_t exponent = number.exponent;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    put_part(key, number.negative ? "1" : "0");
    put_part(key, digits);
    put_part(key, std::to_string(exponent));
    return key;
}

// Serves one key only: the node count runs on over the whole walk and is never reset, so a second
// value needs a new builder.
class KeyBuilder {
public:
    explicit KeyBuilder(ValueMode mode) : m_mode(mode) {}

    // Builds the key into `out`; returns false with m_limit set when a limit was reached.
    bool build(const Value& value, std::size_t depth, std::string& out)
    {
        // The outermost value has depth 0, so depth 16 is still accepted and 17 is not.
        if (depth > MAX_COMPARISON_DEPTH) {
            return limit("depth");
        }
        // Counts scalars, containers and map keys alike: a list of three integers uses four nodes.
        if (++m_nodes > MAX_COMPARISON_NODES) {
            return limit("nodes");
        }
        switch (value.kind()) {
        case Kind::Null:
            out = std::string("none") + '\0';
            return true;
        case Kind::Bool:
            out = std::string("bool") + '\0' + (value.as_bool() ? '1' : '0');
            return true;
        case Kind::Int:
        case Kind::Decimal: {
            // Both kinds share the "number" tag, so integer 2 equals decimal 2.0. In configuration
            // mode a fault throws inside this call, so the "numeric" limit arises only for
            // candidates.
            const auto number = finite_decimal(value, m_mode, "comparison value");
            if (!number) {
                return limit("numeric");
            }
            out = number_key(*number);
            return true;
        }
        case Kind::Float:
            if (!std::isfinite(value.as_float())) {
                if (m_mode == ValueMode::Configuration) {
                    throw RuleConfigurationError("comparison numeric value must be finite");
                }
                return limit("numeric");
            }
            // The separate tag keeps a double 1.0 from ever matching an integer 1.
            out = std::string("float") + '\0' + base::float_repr(value.as_float());
            return true;
        case Kind::Text:
            if (value.size() > MAX_COMPARISON_SCALAR_LENGTH) {
                return limit("text");
            }
            out = std::string("text") + '\0' + value.as_text();
            return true;
        case Kind::Bytes:
            if (value.as_bytes().size() > MAX_COMPARISON_SCALAR_LENGTH) {
                return limit("bytes");
            }
            out = std::string("bytes") + '\0' + value.as_bytes();
            return true;
        case Kind::List:
        case Kind::Tuple:
        case Kind::Set:
        case Kind::FrozenSet:
            return members(value, depth, out);
        case Kind::Map:
            return entries(value, depth, out);
        }
        return limit("type");
    }

    const std::string& reason() const { return m_limit; }

private:
    bool limit(std::string reason)
    {
        m_limit = std::move(reason);
        return false;
    }

    bool members(const Value& value, std::size_t depth, std::string& out)
    {
        const auto& items = value.items();
        // Checked before the key slots are allocated and before any member is visited.
        if (items.size() > MAX_COMPARISON_ITEMS) {
            return limit("items");
        }
        std::vector<std::string> keys(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!build(items[i], depth + 1, keys[i])) {
                return false;
            }
        }
        // Sets have no order of their own, so sorting the member keys makes {1, 2} and {2, 1}
        // equal. Lists and tuples keep their order.
        if (value.is_any_set()) {
            std::sort(keys.begin(), keys.end());
        }
        // Both set kinds get the tag "set" and can equal each other, while a list never equals a
        // tuple.
        out = value.is_list() ? "list" : value.is_tuple() ? "tuple" : "set";
        out.push_back('\0');
        for (const auto& key : keys) {
            put_part(out, key);
        }
        return true;
    }

    bool entries(const Value& value, std::size_t depth, std::string& out)
    {
        const auto& map = value.as_map();
        if (map.size() > MAX_COMPARISON_ITEMS) {
            return limit("items");
        }
        std::vector<std::string> pairs;
        pairs.reserve(map.size());
        for (const auto& entry : map) {
            std::string key;
            std::string item;
            if (!build(entry.key, depth + 1, key) || !build(entry.value, depth + 1, item)) {
                return false;
            }
            // Key and value are framed separately, and the finished pair is framed again below, so
            // neither can spill into its neighbour.
            std::string pair;
            put_part(pair, key);
            put_part(pair, item);
            pairs.push_back(std::move(pair));
        }
        // Makes the result independent of the order in which the map lists its entries.
        std::sort(pairs.begin(), pairs.end());
        out = std::string("object") + '\0';
        for (const auto& pair : pairs) {
            put_part(out, pair);
        }
        return true;
    }

    ValueMode m_mode;
    std::size_t m_nodes = 0;
    std::string m_limit;
};

} // namespace

std::optional<Decimal> finite_decimal(const Value& value, ValueMode mode, std::string_view field)
{
    Decimal number;
    switch (value.kind()) {
    case Kind::Int:
        // Measures the bits before any conversion. An integer that passes still has to meet the
        // digit and exponent bounds below.
        if (mpz_sizeinbase(value.as_int().get_mpz_t(), 2) > MAX_INTEGER_BIT_LENGTH) {
            return fail(mode, field, "numeric magnitude exceeds the supported range");
        }
        number = Decimal::from_integer(value.as_int());
        break;
    case Kind::Decimal:
        number = value.as_decimal();
        break;
    case Kind::Float:
        if (!std::isfinite(value.as_float())) {
            return fail(mode, field, "must be finite");
        }
        try {
            // Going through the text makes the double 0.1 the decimal 0.1 and not its long binary
            // expansion.
            number = Decimal::parse(base::float_repr(value.as_float()));
        } catch (const base::ValueError&) {
            return fail(mode, field, "is not a valid number");
        }
        break;
    default:
        // Booleans end up here too, because they are a kind of their own and not integers.
        return fail(mode, field, "must be numeric and must not be bool");
    }
    if (const auto fault = decimal_fault(number)) {
        return fail(mode, field, *fault);
    }
    return number;
}

ComparisonKey comparison_key(const Value& value, ValueMode mode)
{
    KeyBuilder builder(mode);
    ComparisonKey result;
    if (!builder.build(value, 0, result.key)) {
        // Failed keys are all empty and would equal each other, so callers must test ok() before
        // comparing.
        result.key.clear();
        result.limit = builder.reason();
    }
    return result;
}

std::string validated_comparison_key(const Value& value, std::string_view field)
{
    ComparisonKey key = comparison_key(value, ValueMode::Configuration);
    // Bad numbers have already thrown with their own message, so only the other limits are worded
    // here.
    if (!key.ok()) {
        throw RuleConfigurationError(std::string(field) + " exceeds the supported comparison " + key.limit + " budget");
    }
    // The returned string is a member of a local, which would be copied without the explicit move.
    return std::move(key.key);
}

} // namespace zedo::wps_spreadsheet_scoring
