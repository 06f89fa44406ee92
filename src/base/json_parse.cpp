#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_prescan.h"

namespace zedo::base::json {

namespace {

using nlohmann::json;

// One open array or object while reading.
struct Frame {
    Value container;
    std::string key; // the member being read, for objects
};

// Builds values from nlohmann's SAX events. Refusals are recorded as a message and stop the reader by
// returning false, so no exception crosses the library.
class ValueBuilder {
public:
    ValueBuilder(const ParseOptions& options, const std::vector<detail::Substitution>& substitutions)
        : m_options(options), m_substitutions(substitutions)
    {
    }

    bool null() { return plain_scalar() && add(Value()); }
    bool boolean(bool flag) { return plain_scalar() && add(Value(flag)); }
    bool number_integer(json::number_integer_t number) { return plain_scalar() && add(Value(number)); }
    bool number_unsigned(json::number_unsigned_t number) { return plain_scalar() && add(Value(number)); }
    bool number_float(json::number_float_t number, const std::string& literal);
    bool string(std::string& text) { return plain_scalar() && add(Value(std::move(text))); }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(Value::map()); }
    bool key(std::string& text);
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::list()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error);

    Value take_result() { return std::move(m_result); }
    const std::string& error() const { return m_error; }
    int error_id() const { return m_error_id; }

private:
    // Counts scalar tokens; the substituted token at this count, if any.
    const detail::Substitution* next_scalar();
    // Counts a token that can never be substituted; a substitution here means the text was not JSON.
    bool plain_scalar();
    bool add(Value value);
    bool open(Value container);
    bool close();
    bool fail(const std::string& message);
    bool number_from_literal(const std::string& literal);
    bool refuse_length(const std::string& literal);
    std::string path() const;

    const ParseOptions& m_options;
    const std::vector<detail::Substitution>& m_substitutions;
    std::size_t m_next_substitution = 0;
    std::size_t m_scalars = 0;
    std::vector<Frame> m_stack;
    Value m_result;
    std::string m_error;
    int m_error_id = 0;
};

const detail::Substitution* ValueBuilder::next_scalar()
{
    const std::size_t index = m_scalars++;
    if (m_next_substitution < m_substitutions.size() && m_substitutions[m_next_substitution].scalar_index == index) {
        return &m_substitutions[m_next_substitution++];
    }
    return nullptr;
}

bool ValueBuilder::plain_scalar()
{
    return next_scalar() == nullptr || fail("malformed JSON constant");
}

bool ValueBuilder::number_float(json::number_float_t number, const std::string& literal)
{
    if (const detail::Substitution* substitution = next_scalar()) {
        return number_from_literal(substitution->literal);
    }
    if (literal.size() > m_options.max_number_length) {
        return refuse_length(literal);
    }
    // A literal without point or exponent is an integer too large for 64 bits: keep it exact.
    if (literal.find_first_of(".eE") == std::string::npos) {
        return add(Value(Integer(literal, 10)));
    }
    if (m_options.parse_float) {
        try {
            return add(m_options.parse_float(literal));
        } catch (const ValueError& error) {
            return fail(error.what());
        }
    }
    return add(Value(number));
}

// Substituted tokens: NaN and the infinities, float literals that overflow, integers of many digits.
bool ValueBuilder::number_from_literal(const std::string& literal)
{
    if (literal.size() > m_options.max_number_length) {
        return refuse_length(literal);
    }
    if (literal.find_first_of(".eEIN") == std::string::npos) {
        return add(Value(Integer(literal, 10)));
    }
    const bool constant = literal.find_first_of("IN") != std::string::npos;
    if (!m_options.allow_nan) {
        return fail(constant ? "JSON constant " + literal + " is not allowed" : "non-finite JSON number " + literal);
    }
    if (m_options.parse_float) {
        try {
            return add(m_options.parse_float(literal));
        } catch (const ValueError& error) {
            return fail(error.what());
        }
    }
    const double infinity = std::numeric_limits<double>::infinity();
    if (literal == "NaN") {
        return add(Value(std::numeric_limits<double>::quiet_NaN()));
    }
    return add(Value(literal[0] == '-' ? -infinity : infinity));
}

bool ValueBuilder::refuse_length(const std::string& literal)
{
    return fail("JSON number literal of " + std::to_string(literal.size()) + " characters exceeds the limit of " +
                std::to_string(m_options.max_number_length));
}

bool ValueBuilder::key(std::string& text)
{
    if (!plain_scalar()) {
        return false;
    }
    Frame& top = m_stack.back();
    top.key = std::move(text);
    if (m_options.duplicate_keys == DuplicateKeys::Refuse && top.container.as_map().contains(top.key)) {
        return fail("duplicate key \"" + top.key + "\"");
    }
    return true;
}

bool ValueBuilder::add(Value value)
{
    if (m_stack.empty()) {
        m_result = std::move(value);
        return true;
    }
    Frame& top = m_stack.back();
    if (top.container.is_map()) {
        top.container.as_map().set(Value(std::move(top.key)), std::move(value));
    } else {
        top.container.items().push_back(std::move(value));
    }
    return true;
}

bool ValueBuilder::open(Value container)
{
    if (m_stack.size() >= m_options.max_depth) {
        return fail("JSON nesting exceeds the depth limit of " + std::to_string(m_options.max_depth));
    }
    m_stack.push_back(Frame{std::move(container), {}});
    return true;
}

bool ValueBuilder::close()
{
    Value container = std::move(m_stack.back().container);
    m_stack.pop_back();
    return add(std::move(container));
}

bool ValueBuilder::fail(const std::string& message)
{
    if (m_error.empty()) {
        m_error = message + " at " + path();
    }
    return false;
}

bool ValueBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
{
    // nlohmann's messages carry "[json.exception.parse_error.101] " in front and the line and column inside.
    std::string message = error.what();
    const std::size_t bracket = message.find("] ");
    if (message.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) {
        message.erase(0, bracket + 2);
    }
    m_error = "invalid JSON: " + message;
    m_error_id = error.id;
    return false;
}

// Where the reader stands, as a path from the root: $, $.name, $[3], $["odd key"].
std::string ValueBuilder::path() const
{
    std::string text = "$";
    for (const Frame& frame : m_stack) {
        if (!frame.container.is_map()) {
            text += "[" + std::to_string(frame.container.items().size()) + "]";
            continue;
        }
        const bool plain = !frame.key.empty() && frame.key.find_first_of(".[]\"' ") == std::string::npos;
        text += plain ? "." + frame.key : "[" + dumps(Value(frame.key), WriteStyle{}) + "]";
    }
    return text;
}

bool run(std::string_view text, const ParseOptions& options, const std::vector<detail::Substitution>& substitutions,
         Value& result, std::string& error)
{
    ValueBuilder builder(options, substitutions);
    if (json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false)) {
        result = builder.take_result();
        return true;
    }
    error = builder.error().empty() ? std::string("invalid JSON") : builder.error();
    return false;
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

} // namespace

Value parse(std::string_view text, const ParseOptions& options)
{
    if (text.size() > options.max_bytes) {
        throw ValueError("JSON text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                         std::to_string(options.max_bytes) + " bytes");
    }
    if (text.substr(0, BOM.size()) == BOM) {
        if (!options.allow_bom) {
            throw ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig): line 1 column 1 (char 0)");
        }
        text.remove_prefix(BOM.size());
    }
    Value result;
    std::string error;
    if (run(text, options, {}, result, error)) {
        return result;
    }
    // NaN, the infinities and numbers beyond a double are not JSON to nlohmann; when the text has any, read it
    // again with those tokens stood in for, so they can be taken (or refused with a clear message).
    const detail::Prescan prescan = detail::prescan_constants(text);
    if (!prescan.substitutions.empty()) {
        std::string second_error;
        if (run(prescan.text, options, prescan.substitutions, result, second_error)) {
            return result;
        }
        error = second_error;
    }
    throw ValueError(error);
}

} // namespace zedo::base::json
