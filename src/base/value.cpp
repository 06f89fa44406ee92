/*
 * Builds values, converts ints between their 64-bit and GMP forms, and changes or measures values
 * already built. A value is a storage alternative plus a kind tag, and the two must agree:
 * accessors check the tag alone and then dereference the storage pointer unchecked. Collection
 * factories therefore start from one that fills matching storage and then change only the tag.
 * Sets are made distinct on creation and again on append, both by strict_equal.
 */
#include "base/value.h"

#include <limits>
#include <memory>

#include "base/errors.h"

namespace zedo::base {

std::string_view kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Null:
        return "NoneType";
    case Kind::Bool:
        return "bool";
    case Kind::Int:
        return "int";
    case Kind::Decimal:
        return "Decimal";
    case Kind::Float:
        return "float";
    case Kind::Text:
        return "str";
    case Kind::Bytes:
        return "bytes";
    case Kind::List:
        return "list";
    case Kind::Tuple:
        return "tuple";
    case Kind::Set:
        return "set";
    case Kind::FrozenSet:
        return "frozenset";
    case Kind::Map:
        return "dict";
    }
    // Reached only by a number outside the enumerators, since the switch returns for each of them.
    return "object";
}

namespace {

// Sets keep the first of equal items; a temporary hash index keeps building large sets linear.
Value::Items unique_items(Value::Items items)
{
    Value::Items result;
    result.reserve(items.size());
    // Maps an item's hash to its position in the result. Unequal items may share a hash, so
    // strict_equal decides: 7, 8, 7 stores positions 0 and 1, then drops the last 7.
    std::unordered_multimap<std::size_t, std::size_t> seen;
    for (auto& item : items) {
        const std::size_t hash = hash_value(item);
        bool present = false;
        for (auto [it, end] = seen.equal_range(hash); it != end; ++it) {
            if (strict_equal(result[it->second], item)) {
                present = true;
                break;
            }
        }
        if (!present) {
            seen.emplace(hash, result.size());
            result.push_back(std::move(item));
        }
    }
    return result;
}

} // namespace

namespace detail {

SmallInt& SmallInt::operator=(const SmallInt& other)
{
    if (this != &other) {
        // The cached GMP form belongs to the old number, so it must go; this ends any reference
        // big() gave out. The copy makes its own on demand.
        delete m_big.exchange(nullptr);
        m_number = other.m_number;
    }
    return *this;
}

SmallInt& SmallInt::operator=(SmallInt&& other) noexcept
{
    if (this != &other) {
        delete m_big.exchange(other.m_big.exchange(nullptr));
        m_number = other.m_number;
    }
    return *this;
}

const Integer& SmallInt::big() const
{
    Integer* present = m_big.load(std::memory_order_acquire);
    if (present != nullptr) {
        return *present;
    }
    const bool negative = m_number < 0;
    // Negating as unsigned keeps the lowest int64 defined: its magnitude, 2^63, has no signed
    // counterpart.
    const auto magnitude = negative ? 0ULL - static_cast<unsigned long long>(m_number)
                                    : static_cast<unsigned long long>(m_number);
    // Imported from the magnitude's bytes, because long has 32 bits on Windows.
    auto made = std::make_unique<Integer>();
    mpz_import(made->get_mpz_t(), 1, -1, sizeof magnitude, 0, 0, &magnitude);
    if (negative) {
        mpz_neg(made->get_mpz_t(), made->get_mpz_t());
    }
    // Another reader may have been first; then its number is the one every reference points to.
    if (m_big.compare_exchange_strong(present, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return *made.release();
    }
    return *present;
}

} // namespace detail

Value::Storage Value::int_storage(Integer number)
{
    // At most 63 bits means the magnitude fits int64 and can be negated without overflow. Zero
    // exports no words, so `magnitude` must start at 0.
    if (mpz_sizeinbase(number.get_mpz_t(), 2) <= 63) {
        std::uint64_t magnitude = 0;
        mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, number.get_mpz_t());
        const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
        return detail::SmallInt(number < 0 ? -signed_magnitude : signed_magnitude);
    }
    return number;
}

Value Value::bytes(std::string data)
{
    // The string constructor tags it as text; bytes use the same storage, so changing the tag is
    // enough.
    Value value(std::move(data));
    value.m_kind = Kind::Bytes;
    return value;
}

Value Value::list(Items items)
{
    Value value;
    value.m_kind = Kind::List;
    value.m_data = detail::Shared<Items>(std::move(items));
    return value;
}

Value Value::tuple(Items items)
{
    Value value = list(std::move(items));
    value.m_kind = Kind::Tuple;
    return value;
}

Value Value::set(Items items)
{
    Value value = list(unique_items(std::move(items)));
    value.m_kind = Kind::Set;
    return value;
}

Value Value::frozenset(Items items)
{
    Value value = set(std::move(items));
    value.m_kind = Kind::FrozenSet;
    return value;
}

void Value::wrong_kind(std::string_view expected) const
{
    throw ValueError("expected " + std::string(expected) + ", got " + std::string(type_name()));
}

std::int64_t Value::as_int64() const
{
    if (const auto small = small_int()) {
        return *small;
    }
    const Integer& number = as_int();
    // Read through the magnitude's bytes rather than get_si(), whose long has 32 bits on Windows.
    if (mpz_sizeinbase(number.get_mpz_t(), 2) > 64) {
        throw ValueError("integer out of range: " + number.get_str());
    }
    std::uint64_t magnitude = 0;
    mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, number.get_mpz_t());
    const bool negative = number < 0;
    // The negative side reaches one further: magnitude 2^63 is accepted only with a minus sign.
    const std::uint64_t limit = negative ? (1ULL << 63) : (1ULL << 63) - 1;
    if (magnitude > limit) {
        throw ValueError("integer out of range: " + number.get_str());
    }
    return negative ? static_cast<std::int64_t>(0ULL - magnitude) : static_cast<std::int64_t>(magnitude);
}

void Value::append(Value item)
{
    // Detaches from copies before the duplicate check, so a shared payload is copied even when
    // nothing is added. The scan is linear for each append.
    Items& list = items();
    if (is_any_set()) {
        for (const auto& present : list) {
            if (strict_equal(present, item)) {
                return;
            }
        }
    }
    list.push_back(std::move(item));
}

const Value* Value::get(std::string_view key) const
{
    return is_map() ? as_map().find(key) : nullptr;
}

std::size_t Value::size() const
{
    switch (m_kind) {
    case Kind::Text: {
        std::size_t count = 0;
        for (const unsigned char byte : as_text()) {
            // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
            // count as one code point.
            count += (byte & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }
    case Kind::Bytes:
        return std::get<std::string>(m_data).size();
    case Kind::Map:
        return as_map().size();
    default:
        // Null, bool and number kinds also land here, and items() throws ValueError for them.
        return items().size();
    }
}

} // namespace zedo::base
