/*
 * Decides when two Values are equal, strictly or loosely, whether a Value counts as true, and what
 * it hashes to. strict_equal keeps kinds apart, except that the two set kinds compare with each
 * other; loose_equal also lets booleans and numbers of different kinds meet by exact value. Both
 * pass themselves into the shared list, set and map helpers, so nested items follow the same rule
 * as the outer value. hash_value is built to agree with strict_equal, so a change to what is
 * strictly equal needs a matching change there.
 */
#include <cmath>
#include <functional>

#include "base/value.h"

namespace zedo::base {

namespace {

// Folds one value into a running hash. The order of calls matters, and the added constant makes
// even a zero value change a zero seed.
std::size_t mix(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Starts from the sign as 0, 1 or 2, then folds in the magnitude limb by limb, lowest first. Zero
// has no limbs, so its hash is 1; -5 gives mix(0, 5) and 5 gives mix(2, 5).
std::size_t integer_hash(const Integer& number)
{
    std::size_t hash = static_cast<std::size_t>(mpz_sgn(number.get_mpz_t()) + 1);
    const std::size_t limbs = mpz_size(number.get_mpz_t());
    for (std::size_t i = 0; i < limbs; ++i) {
        hash = mix(hash, static_cast<std::size_t>(mpz_getlimbn(number.get_mpz_t(), static_cast<mp_size_t>(i))));
    }
    return hash;
}

// The hash of an int without making the GMP form of a small one; the same as integer_hash would give, so the
// two forms of one number hash alike.
std::size_t int_hash(const Value& value)
{
    const auto small = value.small_int();
    // The shortcut holds only with 64-bit limbs, where any 64-bit magnitude is one limb and so one
    // mix step. Smaller limbs could need several steps and give another hash.
    if (!small || GMP_LIMB_BITS != 64) {
        return integer_hash(value.as_int());
    }
    const std::int64_t number = *small;
    const std::size_t hash = static_cast<std::size_t>((number > 0) - (number < 0) + 1);
    // Negating in unsigned arithmetic keeps the lowest value from overflowing: -2^63 becomes 2^63.
    const auto magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                      : static_cast<unsigned long long>(number);
    // integer_hash finds no limb in zero, so zero must skip the mix step here too.
    return number == 0 ? hash : mix(hash, static_cast<std::size_t>(magnitude));
}

bool int_equal(const Value& a, const Value& b)
{
    const auto x = a.small_int();
    const auto y = b.small_int();
    // The direct comparison needs both numbers in small form; otherwise both go through as_int, so
    // a mixed pair still compares by value.
    return x && y ? *x == *y : a.as_int() == b.as_int();
}

std::size_t decimal_hash(const Decimal& number)
{
    if (!number.is_finite()) {
        return mix(static_cast<std::size_t>(number.special), number.negative ? 1 : 0);
    }
    // Every finite zero gets one hash, whatever its sign or exponent.
    if (number.coefficient == 0) {
        return 0x5bd1e995;
    }
    // One number can be written in several ways, such as 15 with exponent -1 and 150 with exponent
    // -2. Hashing the raw fields would set these apart.
    const Decimal normal = number.normalized();
    return mix(mix(integer_hash(normal.coefficient), static_cast<std::size_t>(normal.exponent)),
               normal.negative ? 1 : 0);
}

// Items are compared as unordered collections: every item of `a` must have a partner in `b`, each partner used
// once. Quadratic, which is acceptable for the sizes content sets have.
template <typename Equal> bool unordered_equal(const Value::Items& a, const Value::Items& b, Equal equal)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Without these marks a repeat could pair twice: under loose equality, 1 and true would both
    // match the single 1 in a set of 1 and 2.
    std::vector<bool> used(b.size(), false);
    for (const auto& item : a) {
        bool matched = false;
        for (std::size_t i = 0; i < b.size() && !matched; ++i) {
            if (!used[i] && equal(item, b[i])) {
                used[i] = matched = true;
            }
        }
        if (!matched) {
            return false;
        }
    }
    return true;
}

template <typename Equal> bool ordered_equal(const Value::Items& a, const Value::Items& b, Equal equal)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!equal(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

bool is_numeric_like(const Value& value)
{
    return value.is_bool() || value.is_number();
}

// A number reduced to what exact comparison needs: a special marker or an exact rational.
struct ExactNumber {
    // `value` has meaning only while the form is Finite; the other forms leave it untouched.
    enum class Form { Finite, PlusInfinity, MinusInfinity, NaN, TooLarge } form = Form::Finite;
    Rational value;
};

// Accepts only what is_numeric_like accepts, since whatever is not a bool, int or float is read as
// a decimal. Booleans become 1 and 0.
ExactNumber exact_number(const Value& value)
{
    ExactNumber result;
    if (value.is_bool()) {
        result.value = value.as_bool() ? 1 : 0;
    } else if (value.is_int()) {
        result.value = Rational(value.as_int());
    } else if (value.is_float()) {
        const double number = value.as_float();
        if (std::isnan(number)) {
            result.form = ExactNumber::Form::NaN;
        } else if (std::isinf(number)) {
            result.form = number > 0 ? ExactNumber::Form::PlusInfinity : ExactNumber::Form::MinusInfinity;
        } else {
            // The double's exact binary value is used, so float 0.5 equals decimal 0.5 but float
            // 0.1 does not equal decimal 0.1.
            result.value = to_rational(number);
        }
    } else {
        const Decimal& number = value.as_decimal();
        if (number.is_nan()) {
            result.form = ExactNumber::Form::NaN;
        } else if (!number.is_finite()) {
            result.form = number.negative ? ExactNumber::Form::MinusInfinity : ExactNumber::Form::PlusInfinity;
        } else if (number.coefficient != 0 && (number.exponent > 100000 || number.exponent < -100000)) {
            // Expanding such an exponent costs far more than any content comparison deserves; no int or float
            // of a sensible size can equal it.
            result.form = ExactNumber::Form::TooLarge;
        } else {
            result.value = number.to_rational();
        }
    }
    return result;
}

bool loose_numeric_equal(const Value& a, const Value& b)
{
    // Two decimals never reach exact_number, so its exponent limit affects only a decimal compared
    // with another kind.
    if (a.is_decimal() && b.is_decimal()) {
        return decimal_equal(a.as_decimal(), b.as_decimal());
    }
    const ExactNumber x = exact_number(a);
    const ExactNumber y = exact_number(b);
    using Form = ExactNumber::Form;
    // Must come before the forms are compared, or two NaNs would pass as equal.
    if (x.form == Form::NaN || y.form == Form::NaN || x.form == Form::TooLarge || y.form == Form::TooLarge) {
        return false;
    }
    if (x.form != y.form) {
        return false;
    }
    // Infinities of the same sign are equal by form alone; only finite numbers compare their
    // rationals.
    return x.form != Form::Finite || x.value == y.value;
}

template <typename Equal> bool map_equal(const Map& a, const Map& b, Equal equal, bool strict_keys)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& entry : a) {
        // Text is loosely equal only to the same text, so a lookup is enough for it. Other keys
        // may match across kinds, as 1 does true, and in loose mode need the scan of `b` below.
        const Value* other = strict_keys || entry.key.is_text() ? b.find(entry.key) : nullptr;
        if (other == nullptr && !strict_keys && !entry.key.is_text()) {
            for (const auto& candidate : b) {
                if (equal(entry.key, candidate.key)) {
                    other = &candidate.value;
                    break;
                }
            }
        }
        if (other == nullptr || !equal(entry.value, *other)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool strict_equal(const Value& a, const Value& b)
{
    // Here int 1, float 1.0 and true are three different values, and a list never equals a tuple.
    if (a.kind() != b.kind()) {
        return a.is_any_set() && b.is_any_set() && unordered_equal(a.items(), b.items(), strict_equal);
    }
    switch (a.kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return a.as_bool() == b.as_bool();
    case Kind::Int:
        return int_equal(a, b);
    case Kind::Decimal:
        return decimal_equal(a.as_decimal(), b.as_decimal());
    case Kind::Float:
        // NaN is unequal to itself, so a list holding NaN is not strictly equal even to itself,
        // while 0.0 equals -0.0.
        return a.as_float() == b.as_float();
    case Kind::Text:
        return a.as_text() == b.as_text();
    case Kind::Bytes:
        return a.as_bytes() == b.as_bytes();
    case Kind::List:
    case Kind::Tuple:
        return ordered_equal(a.items(), b.items(), strict_equal);
    case Kind::Set:
    case Kind::FrozenSet:
        return unordered_equal(a.items(), b.items(), strict_equal);
    case Kind::Map:
        return map_equal(a.as_map(), b.as_map(), strict_equal, true);
    }
    return false;
}

bool truthy(const Value& value)
{
    switch (value.kind()) {
    case Kind::Null:
        return false;
    case Kind::Bool:
        return value.as_bool();
    case Kind::Int:
        return value.as_int() != 0;
    case Kind::Float:
        // NaN counts as true, because it compares unequal to zero.
        return value.as_float() != 0.0;
    case Kind::Decimal:
        // Infinities and NaN count as true whatever their coefficient holds.
        return value.as_decimal().coefficient != 0 || !value.as_decimal().is_finite();
    case Kind::Text:
        return !value.as_text().empty();
    case Kind::Bytes:
        return !value.as_bytes().empty();
    case Kind::Map:
        return !value.as_map().empty();
    default:
        return !value.items().empty();
    }
}

bool loose_equal(const Value& a, const Value& b)
{
    // Comes before the kind check so that numbers of different kinds can meet. A list and a tuple
    // still differ, even loosely.
    if (is_numeric_like(a) && is_numeric_like(b)) {
        return loose_numeric_equal(a, b);
    }
    if (a.is_any_set() && b.is_any_set()) {
        return unordered_equal(a.items(), b.items(), loose_equal);
    }
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case Kind::List:
    case Kind::Tuple:
        return ordered_equal(a.items(), b.items(), loose_equal);
    case Kind::Map:
        return map_equal(a.as_map(), b.as_map(), loose_equal, false);
    default:
        return strict_equal(a, b);
    }
}

std::size_t hash_value(const Value& value)
{
    // Set and FrozenSet can be strictly equal, so they must share a tag. For other kinds the tag
    // keeps look-alikes apart: 1 and true get different seeds.
    const auto tag = static_cast<std::size_t>(value.is_any_set() ? Kind::Set : value.kind());
    switch (value.kind()) {
    case Kind::Null:
        return mix(tag, 0);
    case Kind::Bool:
        return mix(tag, value.as_bool() ? 1 : 0);
    case Kind::Int:
        return mix(tag, int_hash(value));
    case Kind::Decimal:
        return mix(tag, decimal_hash(value.as_decimal()));
    case Kind::Float: {
        const double number = value.as_float();
        // 0.0 and -0.0 are equal, so both are given the same hash explicitly.
        return mix(tag, number == 0.0 ? 0 : std::hash<double>{}(number));
    }
    case Kind::Text:
        return mix(tag, std::hash<std::string_view>{}(value.as_text()));
    case Kind::Bytes:
        return mix(tag, std::hash<std::string_view>{}(value.as_bytes()));
    case Kind::List:
    case Kind::Tuple: {
        std::size_t hash = tag;
        for (const auto& item : value.items()) {
            hash = mix(hash, hash_value(item));
        }
        return hash;
    }
    case Kind::Set:
    case Kind::FrozenSet: {
        // Order-independent: a plain sum of the item hashes.
        std::size_t hash = mix(tag, value.items().size());
        for (const auto& item : value.items()) {
            // Unsigned addition wraps and ignores order, and equal item hashes add up instead of
            // cancelling as they would under XOR.
            hash += hash_value(item) * 0x100000001b3ULL;
        }
        return hash;
    }
    case Kind::Map: {
        std::size_t hash = mix(tag, value.as_map().size());
        for (const auto& entry : value.as_map()) {
            // Key and value are mixed before the sum, which ties each value to its key while the
            // order of entries stays irrelevant.
            hash += mix(hash_value(entry.key), hash_value(entry.value));
        }
        return hash;
    }
    }
    return tag;
}

} // namespace zedo::base
