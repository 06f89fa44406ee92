// The parts of the text helpers that need the Unicode character database and ICU's algorithms.
#include "base/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <string>

#include "base/errors.h"
#include "base/utf8.h"

namespace zedo::base {

// U_GET_GC_MASK turns the character's category into a single set bit, so one AND tests all the
// letter categories together.
bool is_letter(char32_t cp)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_L_MASK) != 0;
}

bool is_decimal(char32_t cp)
{
    return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER;
}

// This overlaps with is_letter: "三" has a letter category and also a numeric type, so either half
// of is_alnum accepts it.
bool is_numeric(char32_t cp)
{
    return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_alnum(char32_t cp)
{
    return is_letter(cp) || is_numeric(cp);
}

int decimal_value(char32_t cp)
{
    return is_decimal(cp) ? u_charDigitValue(static_cast<UChar32>(cp)) : -1;
}

int digit_value(char32_t cp)
{
    const auto c = static_cast<UChar32>(cp);
    const int type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
    // "三" has a value of 3 but the type numeric, so it stops here with -1, while "²" has the type
    // digit and goes on to give 2.
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT)
        return -1;
    const double value = u_getNumericValue(c);
    return value >= 0 && value <= 9 ? static_cast<int>(value) : -1;
}

bool is_printable(char32_t cp)
{
    // The space belongs to Zs, which the mask below hides, so it has to be accepted first.
    if (cp == ' ') {
        return true;
    }
    constexpr std::uint32_t hidden = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK | U_GC_CN_MASK |
        U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_ZS_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & hidden) == 0;
}

namespace {

icu::UnicodeString to_icu(std::string_view text)
{
    // fromUTF8 would put U+FFFD in place of malformed bytes, so the check must come first for bad
    // input to raise ValueError.
    require_utf8(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Runs one of ICU's full case mappings (which may lengthen the text, as "ß" to "SS" does) into a new string.
template <typename Mapping>
std::string map_case(std::string_view text, Mapping mapping)
{
    const icu::UnicodeString source = to_icu(text);
    icu::UnicodeString result;
    // Lengths count UTF-16 units. "ß" is one unit, so the capacity is 4 and "SS" fits at the first
    // attempt; the added 1 keeps the capacity above zero for empty text.
    int32_t capacity = source.length() * 3 + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The status starts afresh in each attempt, because ICU functions do nothing when handed a
        // failure code.
        UErrorCode status = U_ZERO_ERROR;
        UChar* buffer = result.getBuffer(capacity);
        const int32_t length = mapping(buffer, capacity, source.getBuffer(), source.length(), &status);
        // The buffer obtained from getBuffer must be released on success and failure alike before
        // the string is used again; after a failure the length 0 discards partial output.
        result.releaseBuffer(U_SUCCESS(status) ? length : 0);
        if (U_SUCCESS(status)) {
            return from_icu(result);
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        // On overflow the mapping returns the length it needs, so the second attempt asks for
        // exactly that plus a terminator. Any other error, or a second overflow, ends in the
        // ValueError below.
        capacity = length + 1;
    }
    throw ValueError("case mapping failed");
}

} // namespace

std::string to_upper(std::string_view text)
{
    return map_case(text, [](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
        return u_strToUpper(out, capacity, in, length, "", status);
    });
}

std::string to_lower(std::string_view text)
{
    return map_case(text, [](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
        return u_strToLower(out, capacity, in, length, "", status);
    });
}

std::string casefold(std::string_view text)
{
    // Folding takes an options value in place of a locale; the default leaves out the special
    // Turkic mappings of dotted and dotless i.
    return map_case(text, [](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
        return u_strFoldCase(out, capacity, in, length, U_FOLD_CASE_DEFAULT, status);
    });
}

std::string nfkc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        throw ValueError("NFKC normaliser unavailable");
    }
    const icu::UnicodeString result = normalizer->normalize(to_icu(text), status);
    if (U_FAILURE(status)) {
        throw ValueError("NFKC normalisation failed");
    }
    return from_icu(result);
}

} // namespace zedo::base
