/*
 * Wraps ICU to normalise and fold UTF-8 text. The public functions share one path: check and
 * decode to UTF-16, normalise and/or fold, then encode back to UTF-8. No state is kept between
 * calls, and failures are thrown as base::ValueError.
 */
#include "wps_spreadsheet_scoring/unicode_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "base/errors.h"
#include "base/utf8.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

icu::UnicodeString from_utf8(std::string_view text)
{
    // Checked first because ICU's decoder does not fail on malformed bytes; it puts U+FFFD in
    // their place.
    if (!base::is_valid_utf8(text)) {
        throw base::ValueError("text is not valid UTF-8");
    }
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString normalised(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The instance is a singleton owned by ICU, so it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        throw base::ValueError("NFKC normalisation is unavailable");
    }
    icu::UnicodeString out = normalizer->normalize(text, status);
    if (U_FAILURE(status)) {
        throw base::ValueError("NFKC normalisation failed");
    }
    return out;
}

} // namespace

std::string nfkc(std::string_view text)
{
    return to_utf8(normalised(from_utf8(text)));
}

std::string nfkc_casefold(std::string_view text)
{
    // Normalising comes first, so a full-width "Ａ" becomes "A" and then folds to "a".
    icu::UnicodeString value = normalised(from_utf8(text));
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return to_utf8(value);
}

std::string casefold(std::string_view text)
{
    icu::UnicodeString value = from_utf8(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return to_utf8(value);
}

} // namespace zedo::wps_spreadsheet_scoring
