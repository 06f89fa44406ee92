// The summaries of scalar values that the safe JSON encoder and the stable digests share.
#include "base/json.h"
#include "base/safe_json.h"
#include "base/safe_json_detail.h"
#include "base/text.h"

namespace zedo::base {

namespace safe_json_detail {

// Fields are moved out of the by-value vector. The result is also what summary_digest hashes as
// JSON, so changing a field's name or value changes digests as well as output.
Value summary(std::string_view type, std::vector<MapEntry> fields, const std::optional<std::string>& sha256_hex)
{
    // The callers' field names differ from one another and from the three named here.
    detail::MapBuilder entries(fields.size() + (sha256_hex ? 3 : 2));
    entries.emplace_back("type", type);
    for (MapEntry& field : fields) {
        entries.emplace_back(std::move(field.key), std::move(field.value));
    }
    // The flag follows from whether a hash was given, so the two cannot disagree.
    entries.emplace_back("content_digest_complete", sha256_hex.has_value());
    if (sha256_hex) {
        entries.emplace_back("sha256", *sha256_hex);
    }
    return entries.finish();
}

std::optional<Value> integer_summary(const Integer& number)
{
    // mpz_sizeinbase reports 1 for zero, hence the separate case; it ignores the sign, so 255 and
    // -255 both give 8. Testing the bits first avoids writing out a huge number in decimal.
    const std::size_t bits = number == 0 ? 0 : mpz_sizeinbase(number.get_mpz_t(), 2);
    if (bits > safe_json_limits::MAX_INTEGER_BITS) {
        return summary("integer", {{"bits", bits}, {"sign", number < 0 ? -1 : 1}, {"truncated", "magnitude"}},
                       std::nullopt);
    }
    const std::size_t digits = decimal_digit_count(number);
    if (digits > safe_json_limits::PREVIEW) {
        // The hash covers the full decimal text with its sign, so it still tells apart numbers
        // that share a digit count.
        return summary("integer", {{"digits", digits}, {"truncated", true}}, hex(sha256(number.get_str())));
    }
    return std::nullopt;
}

namespace {

// The coefficient digits and exponent as the tuple form of a decimal spells them: NaNs have their payload
// digits (none when empty) and exponent "n" or "N", infinities the digit 0 and exponent "F".
std::string coefficient_digits(const Decimal& number)
{
    if (number.is_nan()) {
        return number.coefficient == 0 ? std::string() : number.coefficient.get_str();
    }
    return number.is_finite() ? number.coefficient.get_str() : std::string("0");
}

std::string exponent_text(const Decimal& number)
{
    switch (number.special) {
    case Decimal::Special::None:
        return std::to_string(number.exponent);
    case Decimal::Special::NaN:
        return "n";
    case Decimal::Special::SignalingNaN:
        return "N";
    case Decimal::Special::Infinity:
        return "F";
    }
    return "";
}

} // namespace

Value decimal_summary(const Decimal& number)
{
    // An infinity counts as one digit, a NaN as the length of its payload. Finite numbers use
    // digit_count, so an oversized coefficient is not turned into text.
    const std::size_t digits = number.is_finite() ? number.digit_count() : coefficient_digits(number).size();
    if (digits > safe_json_limits::MAX_DECIMAL_DIGITS) {
        return summary("decimal",
                       {{"digits", digits}, {"exponent", exponent_text(number)}, {"truncated", "numeric_budget"}},
                       std::nullopt);
    }
    // The hashed text is sign, coefficient and exponent joined by colons: -12.5 gives "1:125:-1",
    // a positive infinity "0:0:F", a NaN without payload "0::n". As the exponent is included, 1.0
    // and 1.00 hash differently.
    const std::string coefficient = coefficient_digits(number);
    const std::string digest =
        hex(sha256(std::string(number.negative ? "1" : "0") + ":" + coefficient + ":" + exponent_text(number)));
    const std::string text = number.to_sci_string();
    // Both lengths are checked because the written form can exceed the digit count through its
    // sign, point, zeros or exponent.
    if (digits <= safe_json_limits::PREVIEW && text.size() <= safe_json_limits::PREVIEW) {
        return summary("decimal", {{"value", text}}, digest);
    }
    // Holds leading coefficient digits without point or exponent, which is why the exponent is a
    // field of its own.
    const std::string preview = concat(number.negative ? "-" : "", std::string_view(coefficient).substr(0, safe_json_limits::PREVIEW));
    return summary("decimal",
                   {{"digits", digits}, {"exponent", exponent_text(number)}, {"preview", preview}, {"truncated", true}},
                   digest);
}

bool has_surrogate(std::string_view text)
{
    // Surrogates are encoded as ED A0 80 to ED BF BF, while the valid U+D000 to U+D7FF end at ED
    // 9F BF, so the second byte decides. Comparing i + 1 with the size keeps an empty text from
    // wrapping around.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
            return true;
        }
    }
    return false;
}

// Counts characters rather than bytes, so no character is cut in half. `lost` is only ever set to
// true here; the caller must start it at false.
std::string text_preview(std::string_view text, std::size_t count, bool& lost)
{
    std::string preview;
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        std::size_t end = at + 1;
        // Takes the continuation bytes (10xxxxxx) that belong to the character's first byte.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        const std::string_view character = text.substr(at, end - at);
        if (character.size() == 3 && has_surrogate(character)) {
            preview += "\xEF\xBF\xBD";
            lost = true;
        } else {
            preview += character;
        }
        at = end;
    }
    return preview;
}

} // namespace safe_json_detail

} // namespace zedo::base
