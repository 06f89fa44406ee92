#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_output.h"
#include "base/json_stream.h"

namespace zedo::base::json {

namespace {

using detail::Output;

void put_integer(Output& out, const Integer& number)
{
    if (number.fits_slong_p()) {
        char* start = out.room(24);
        const auto [end, error] = std::to_chars(start, start + 24, number.get_si());
        (void)error;
        out.commit(end);
        return;
    }
    out.put(number.get_str());
}

void put_int(Output& out, const Value& value)
{
    if (const auto small = value.small_int()) {
        char* start = out.room(24);
        const auto [end, error] = std::to_chars(start, start + 24, *small);
        (void)error;
        out.commit(end);
        return;
    }
    put_integer(out, value.as_int());
}

void put_float(Output& out, double number, bool allow_nan)
{
    if (std::isfinite(number)) {
        out.commit(write_float_repr(out.room(FLOAT_REPR_MAX), number));
        return;
    }
    if (!allow_nan) {
        throw ValueError("Out of range float values are not JSON compliant");
    }
    out.put(std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity");
}

[[noreturn]] void refuse_key(const Value& key)
{
    throw ValueError("keys must be str, int, float, bool or None, not " + std::string(key.type_name()));
}

// The text a key is written as: text itself, other scalars as their JSON text.
void put_key(Output& out, const Value& key, const WriteStyle& style)
{
    switch (key.kind()) {
    case Kind::Text:
        detail::put_string(out, key.as_text(), style.ensure_ascii);
        return;
    case Kind::Null:
        out.put("\"null\"");
        return;
    case Kind::Bool:
        out.put(key.as_bool() ? "\"true\"" : "\"false\"");
        return;
    case Kind::Int:
        out.put('"');
        put_int(out, key);
        out.put('"');
        return;
    case Kind::Float:
        out.put('"');
        put_float(out, key.as_float(), style.allow_nan);
        out.put('"');
        return;
    default:
        refuse_key(key);
    }
}

// Orders keys as the original scripts' sorted() does: texts by code point (UTF-8 byte order is code point
// order), numbers and booleans by value; any other pair cannot be ordered.
bool key_less(const Value& a, const Value& b)
{
    if (a.is_text() && b.is_text()) {
        return a.as_text() < b.as_text();
    }
    const auto numeric = [](const Value& v) { return v.is_bool() || v.is_int() || v.is_float(); };
    if (!numeric(a) || !numeric(b)) {
        throw ValueError("'<' not supported between instances of '" + std::string(a.type_name()) + "' and '" +
                         std::string(b.type_name()) + "'");
    }
    const auto exact = [](const Value& v) -> std::optional<Rational> {
        if (v.is_bool()) {
            return Rational(v.as_bool() ? 1 : 0);
        }
        if (v.is_int()) {
            return Rational(v.as_int());
        }
        if (std::isnan(v.as_float())) {
            return std::nullopt;
        }
        if (std::isinf(v.as_float())) {
            return Rational(v.as_float() > 0 ? 1 : -1) * Rational(Integer(1) << 2000);
        }
        return to_rational(v.as_float());
    };
    const auto x = exact(a);
    const auto y = exact(b);
    // NaN keys sort last so that the order stays consistent.
    if (!x || !y) {
        return x.has_value() && !y.has_value();
    }
    return *x < *y;
}

// How many items ahead of the one being written the writer prefetches.
constexpr std::size_t PREFETCH_AHEAD = 4;

// One member in the order it is written; text keys keep their text at hand for sorting.
struct Member {
    std::string_view text;
    const MapEntry* entry;
    // The first eight bytes of a text key as a big-endian number, zeros after its end: comparing these orders
    // most keys without comparing their texts.
    std::uint64_t prefix;
};

std::uint64_t order_prefix(std::string_view text)
{
    std::uint64_t prefix = 0;
    const std::size_t count = std::min<std::size_t>(text.size(), 8);
    for (std::size_t i = 0; i < count; ++i) {
        prefix |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (56 - 8 * i);
    }
    return prefix;
}

} // namespace

class Writer {
public:
    explicit Writer(const WriteStyle& style) : m_style(style) {}
    Writer(const WriteStyle& style, std::ostream& sink, bool tagged_decimals)
        : m_style(style), m_out(sink), m_tagged_decimals(tagged_decimals)
    {
    }

    std::string finish(const Value& value)
    {
        write(value, 0);
        if (m_style.final_newline) {
            m_out.put('\n');
        }
        return m_out.take();
    }

    // The parts of a text that `StreamWriter` composes; `m_open` tells for each open object whether it has a
    // member yet.
    void value(const Value& value) { write(value, static_cast<int>(m_open.size())); }
    void begin_object()
    {
        m_out.put('{');
        m_open.push_back(false);
    }
    void key(std::string_view name)
    {
        const int level = static_cast<int>(m_open.size());
        if (m_open.back()) {
            separator(level);
        } else {
            newline(level);
        }
        m_open.back() = true;
        detail::put_string(m_out, name, m_style.ensure_ascii);
        m_out.put(m_style.key_separator);
    }
    void end_object()
    {
        const bool members = m_open.back();
        m_open.pop_back();
        if (members) {
            newline(static_cast<int>(m_open.size()));
        }
        m_out.put('}');
    }
    void flush()
    {
        if (m_style.final_newline) {
            m_out.put('\n');
        }
        m_out.flush();
    }

private:
    void newline(int level)
    {
        if (m_style.indent >= 0) {
            const auto width = static_cast<std::size_t>(m_style.indent * level);
            char* at = m_out.room(width + 1);
            *at = '\n';
            std::fill_n(at + 1, width, ' ');
            m_out.commit(at + 1 + width);
        }
    }

    void separator(int level)
    {
        if (m_style.indent >= 0) {
            m_out.put(',');
            newline(level);
        } else {
            m_out.put(m_style.item_separator);
        }
    }

    void write(const Value& value, int level);
    void write_items(const Value::Items& items, int level);
    void write_map(const Map& map, int level);
    void order_members(const Map& map);

    const WriteStyle& m_style;
    Output m_out;
    // The members of every map being written, innermost last; each map uses the tail it pushed.
    std::vector<Member> m_members;
    std::vector<bool> m_open;
    bool m_tagged_decimals = false;
};

void Writer::write(const Value& value, int level)
{
    switch (value.kind()) {
    case Kind::Null:
        m_out.put("null");
        return;
    case Kind::Bool:
        m_out.put(value.as_bool() ? "true" : "false");
        return;
    case Kind::Int:
        put_int(m_out, value);
        return;
    case Kind::Float:
        put_float(m_out, value.as_float(), m_style.allow_nan);
        return;
    case Kind::Text:
        detail::put_string(m_out, value.as_text(), m_style.ensure_ascii);
        return;
    case Kind::List:
    case Kind::Tuple:
        write_items(value.items(), level);
        return;
    case Kind::Map:
        write_map(value.as_map(), level);
        return;
    case Kind::Decimal:
        if (m_tagged_decimals) {
            write_map(Map{{"$decimal", value.as_decimal().to_sci_string()}}, level);
            return;
        }
        [[fallthrough]];
    default:
        throw ValueError("Object of type " + std::string(value.type_name()) + " is not JSON serializable");
    }
}

void Writer::write_items(const Value::Items& items, int level)
{
    if (items.empty()) {
        m_out.put("[]");
        return;
    }
    m_out.put('[');
    newline(level + 1);
    for (std::size_t i = 0; i < std::min(items.size(), PREFETCH_AHEAD); ++i) {
        base::detail::prefetch_payload(items[i]);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            separator(level + 1);
        }
        if (i + PREFETCH_AHEAD < items.size()) {
            base::detail::prefetch_payload(items[i + PREFETCH_AHEAD]);
        }
        write(items[i], level + 1);
    }
    newline(level);
    m_out.put(']');
}

// Pushes the members of `map` in the order they are written.
void Writer::order_members(const Map& map)
{
    const std::size_t first = m_members.size();
    bool all_text = true;
    for (const auto& entry : map) {
        base::detail::prefetch_payload(entry.value);
        all_text = all_text && entry.key.is_text();
        const std::string_view text = all_text ? std::string_view(entry.key.as_text()) : std::string_view();
        m_members.push_back(Member{text, &entry, order_prefix(text)});
    }
    if (!m_style.sort_keys) {
        return;
    }
    const auto begin = m_members.begin() + static_cast<std::ptrdiff_t>(first);
    if (all_text) {
        // Text keys are unique, so a plain sort on the bytes (code point order) is enough.
        const auto less = [](const Member& a, const Member& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.text < b.text;
        };
        if (!std::is_sorted(begin, m_members.end(), less)) {
            std::sort(begin, m_members.end(), less);
        }
    } else {
        // Mixed keys may compare equal (1 and 1.0); a stable sort keeps them as inserted, like sorted().
        std::stable_sort(begin, m_members.end(),
                         [](const Member& a, const Member& b) { return key_less(a.entry->key, b.entry->key); });
    }
}

void Writer::write_map(const Map& map, int level)
{
    if (map.empty()) {
        m_out.put("{}");
        return;
    }
    const std::size_t first = m_members.size();
    order_members(map);
    m_out.put('{');
    newline(level + 1);
    // By index: writing a member's value pushes more members and may move the vector.
    for (std::size_t i = first; i < first + map.size(); ++i) {
        if (i > first) {
            separator(level + 1);
        }
        const MapEntry& entry = *m_members[i].entry;
        put_key(m_out, entry.key, m_style);
        m_out.put(m_style.key_separator);
        write(entry.value, level + 1);
    }
    m_members.resize(first);
    newline(level);
    m_out.put('}');
}

std::string dumps(const Value& value, const WriteStyle& style)
{
    return Writer(style).finish(value);
}

StreamWriter::StreamWriter(std::ostream& out, const WriteStyle& style, bool tagged_decimals)
    : m_style(style), m_writer(std::make_unique<Writer>(m_style, out, tagged_decimals))
{
}

StreamWriter::~StreamWriter() = default;

void StreamWriter::value(const Value& value)
{
    m_writer->value(value);
}

void StreamWriter::begin_object()
{
    m_writer->begin_object();
}

void StreamWriter::key(std::string_view name)
{
    m_writer->key(name);
}

void StreamWriter::end_object()
{
    m_writer->end_object();
}

void StreamWriter::finish()
{
    m_writer->flush();
}

} // namespace zedo::base::json
