#include "base/value.h"

#include <limits>

#include "base/errors.h"

namespace zedo::base {

std::string_view kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Null: return "NoneType";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Decimal: return "Decimal";
    case Kind::Float: return "float";
    case Kind::Text: return "str";
    case Kind::Bytes: return "bytes";
    case Kind::List: return "list";
    case Kind::Tuple: return "tuple";
    case Kind::Set: return "set";
    case Kind::FrozenSet: return "frozenset";
    case Kind::Map: return "dict";
    }
    return "object";
}

namespace {

// Sets keep the first of equal items; a temporary hash index keeps building large sets linear.
Value::Items unique_items(Value::Items items)
{
    Value::Items result;
    result.reserve(items.size());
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

Value Value::bytes(std::string data)
{
    Value value(std::move(data));
    value.m_kind = Kind::Bytes;
    return value;
}

Value Value::list(Items items)
{
    Value value;
    value.m_kind = Kind::List;
    value.m_data = std::move(items);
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

const void* Value::checked(Kind expected) const
{
    if (m_kind != expected) {
        throw ValueError("expected " + std::string(kind_name(expected)) + ", got " + std::string(type_name()));
    }
    return nullptr;
}

bool Value::as_bool() const
{
    checked(Kind::Bool);
    return std::get<bool>(m_data);
}

const Integer& Value::as_int() const
{
    checked(Kind::Int);
    return std::get<Integer>(m_data);
}

std::int64_t Value::as_int64() const
{
    const Integer& number = as_int();
    if (!number.fits_slong_p()) {
        throw ValueError("integer out of range: " + number.get_str());
    }
    return number.get_si();
}

const Decimal& Value::as_decimal() const
{
    checked(Kind::Decimal);
    return std::get<Decimal>(m_data);
}

double Value::as_float() const
{
    checked(Kind::Float);
    return std::get<double>(m_data);
}

const std::string& Value::as_text() const
{
    checked(Kind::Text);
    return std::get<std::string>(m_data);
}

const std::string& Value::as_bytes() const
{
    checked(Kind::Bytes);
    return std::get<std::string>(m_data);
}

const Value::Items& Value::items() const
{
    if (!is_sequence() && !is_any_set()) {
        throw ValueError("expected a list, tuple or set, got " + std::string(type_name()));
    }
    return std::get<Items>(m_data);
}

Value::Items& Value::items()
{
    return const_cast<Items&>(static_cast<const Value*>(this)->items());
}

const Map& Value::as_map() const
{
    checked(Kind::Map);
    return std::get<Map>(m_data);
}

Map& Value::as_map()
{
    checked(Kind::Map);
    return std::get<Map>(m_data);
}

void Value::append(Value item)
{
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
    return is_map() ? std::get<Map>(m_data).find(key) : nullptr;
}

std::size_t Value::size() const
{
    switch (m_kind) {
    case Kind::Text: {
        std::size_t count = 0;
        for (const unsigned char byte : std::get<std::string>(m_data)) {
            count += (byte & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }
    case Kind::Bytes: return std::get<std::string>(m_data).size();
    case Kind::Map: return std::get<Map>(m_data).size();
    default: return items().size();
    }
}

} // namespace zedo::base
