#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/errors.h"
#include "base/json.h"

namespace zedo::base::json {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned code)
{
    const char escape[6] = {
        '\\', 'u', HEX[(code >> 12) & 0xF], HEX[(code >> 8) & 0xF], HEX[(code >> 4) & 0xF], HEX[code & 0xF]};
    out.append(escape, 6);
}

// Decodes one UTF-8 (or WTF-8, for lone surrogates) sequence starting at `at`; returns its length. Bytes
// that do not start a sequence are taken as the code point of the byte so nothing is lost silently.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || at + length > text.size()) {
        code = lead;
        return 1;
    }
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return length;
}

bool needs_escape(unsigned char c, bool ascii)
{
    return c < 0x20 || c == '"' || c == '\\' || (ascii && c >= 0x7F);
}

void append_control(std::string& out, unsigned char c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    default:
        append_u_escape(out, c);
    }
}

void append_string(std::string& out, std::string_view text, bool ascii)
{
    out += '"';
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!needs_escape(c, ascii)) {
            ++at;
            continue;
        }
        out.append(text.data() + run, at - run);
        if (c < 0x7F) {
            append_control(out, c);
            ++at;
        } else {
            char32_t code = 0;
            at += decode(text, at, code);
            if (code >= 0x10000) {
                code -= 0x10000;
                append_u_escape(out, 0xD800 + static_cast<unsigned>(code >> 10));
                append_u_escape(out, 0xDC00 + static_cast<unsigned>(code & 0x3FF));
            } else {
                append_u_escape(out, static_cast<unsigned>(code));
            }
        }
        run = at;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void append_integer(std::string& out, const Integer& number)
{
    if (number.fits_slong_p()) {
        char buffer[24];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number.get_si());
        (void)error;
        out.append(buffer, end);
        return;
    }
    out += number.get_str();
}

void append_float(std::string& out, double number, bool allow_nan)
{
    if (std::isfinite(number)) {
        out += float_repr(number);
        return;
    }
    if (!allow_nan) {
        throw ValueError("Out of range float values are not JSON compliant");
    }
    out += std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity";
}

[[noreturn]] void refuse_key(const Value& key)
{
    throw ValueError("keys must be str, int, float, bool or None, not " + std::string(key.type_name()));
}

// The text a key is written as: text itself, other scalars as their JSON text.
void append_key(std::string& out, const Value& key, const WriteStyle& style)
{
    switch (key.kind()) {
    case Kind::Text:
        append_string(out, key.as_text(), style.ensure_ascii);
        return;
    case Kind::Null:
        out += "\"null\"";
        return;
    case Kind::Bool:
        out += key.as_bool() ? "\"true\"" : "\"false\"";
        return;
    case Kind::Int:
        out += '"';
        append_integer(out, key.as_int());
        out += '"';
        return;
    case Kind::Float:
        out += '"';
        append_float(out, key.as_float(), style.allow_nan);
        out += '"';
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

class Writer {
public:
    explicit Writer(const WriteStyle& style) : m_style(style) {}

    std::string finish(const Value& value)
    {
        write(value, 0);
        if (m_style.final_newline) {
            m_out += '\n';
        }
        return std::move(m_out);
    }

private:
    void newline(int level)
    {
        if (m_style.indent >= 0) {
            m_out += '\n';
            m_out.append(static_cast<std::size_t>(m_style.indent * level), ' ');
        }
    }

    void separator(int level)
    {
        if (m_style.indent >= 0) {
            m_out += ',';
        } else {
            m_out += m_style.item_separator;
        }
        newline(level);
    }

    void write(const Value& value, int level);
    void write_items(const Value::Items& items, int level);
    void write_map(const Map& map, int level);

    const WriteStyle& m_style;
    std::string m_out;
};

void Writer::write(const Value& value, int level)
{
    switch (value.kind()) {
    case Kind::Null:
        m_out += "null";
        return;
    case Kind::Bool:
        m_out += value.as_bool() ? "true" : "false";
        return;
    case Kind::Int:
        append_integer(m_out, value.as_int());
        return;
    case Kind::Float:
        append_float(m_out, value.as_float(), m_style.allow_nan);
        return;
    case Kind::Text:
        append_string(m_out, value.as_text(), m_style.ensure_ascii);
        return;
    case Kind::List:
    case Kind::Tuple:
        write_items(value.items(), level);
        return;
    case Kind::Map:
        write_map(value.as_map(), level);
        return;
    default:
        throw ValueError("Object of type " + std::string(value.type_name()) + " is not JSON serializable");
    }
}

void Writer::write_items(const Value::Items& items, int level)
{
    if (items.empty()) {
        m_out += "[]";
        return;
    }
    m_out += '[';
    newline(level + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            separator(level + 1);
        }
        write(items[i], level + 1);
    }
    newline(level);
    m_out += ']';
}

void Writer::write_map(const Map& map, int level)
{
    if (map.empty()) {
        m_out += "{}";
        return;
    }
    std::vector<const MapEntry*> order;
    order.reserve(map.size());
    for (const auto& entry : map) {
        order.push_back(&entry);
    }
    if (m_style.sort_keys) {
        const bool all_text =
            std::all_of(order.begin(), order.end(), [](const MapEntry* entry) { return entry->key.is_text(); });
        if (all_text) {
            // Text keys are unique, so a plain sort on the bytes (code point order) is enough.
            std::sort(order.begin(), order.end(),
                      [](const MapEntry* a, const MapEntry* b) { return a->key.as_text() < b->key.as_text(); });
        } else {
            // Mixed keys may compare equal (1 and 1.0); a stable sort keeps them as inserted, like sorted().
            std::stable_sort(order.begin(), order.end(),
                             [](const MapEntry* a, const MapEntry* b) { return key_less(a->key, b->key); });
        }
    }
    m_out += '{';
    newline(level + 1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) {
            separator(level + 1);
        }
        append_key(m_out, order[i]->key, m_style);
        m_out += m_style.key_separator;
        write(order[i]->value, level + 1);
    }
    newline(level);
    m_out += '}';
}

} // namespace

std::string dumps(const Value& value, const WriteStyle& style)
{
    return Writer(style).finish(value);
}

} // namespace zedo::base::json
