// The texts the sync cache stores besides JSON: time stamps and cleaned error texts.

#include <cstdio>

#include "base/text.h"
#include "base/utf8.h"
#include "services/sync/sync_cache.h"

namespace zedo::services::sync {

// Formats from whole seconds, so fractions of a second are dropped. The result has a fixed width
// of 20 characters for years 0 to 9999, which makes text order equal to time order.
std::string utc_timestamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // floor rounds towards the past, unlike a cast, so a time before 1970 still leaves a
    // non-negative clock: half a second before the epoch gives 1969-12-31T23:59:59Z.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string first_characters(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    // The position moves by whole code points, so the cut does not split a multi-byte character:
    // "aéb" with limit 2 keeps 3 bytes. Text shorter than the limit comes back whole.
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count) {
        base::next_code_point(text, pos);
    }
    return std::string(text.substr(0, pos));
}

std::string clean_error_text(std::string_view text)
{
    // Cutting first is harmless to the redaction: a token cut at the limit still matches by its
    // remaining part.
    const std::string cut = first_characters(text, 500);
    const auto token_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("._~+/-").find(c) != std::string_view::npos;
    };
    const auto blank = [](char c) { return std::string_view(" \t\n\r\f\v").find(c) != std::string_view::npos; };
    std::string out;
    std::size_t at = 0;
    while (at < cut.size()) {
        std::size_t end = at + 6;
        if (end <= cut.size() && base::ascii_iequals(std::string_view(cut).substr(at, 6), "bearer")) {
            const std::size_t blanks_start = end;
            while (end < cut.size() && blank(cut[end])) ++end;
            const std::size_t token_start = end;
            while (end < cut.size() && token_char(cut[end])) ++end;
            // Both white space and at least one token character are required, so "bearer" alone or
            // "bearer:" stays as written. Trailing "=" padding goes with the token: "bearer  abc==
            // x" becomes "Bearer [redacted] x".
            if (end > token_start && token_start > blanks_start) {
                while (end < cut.size() && cut[end] == '=') ++end;
                out += "Bearer [redacted]";
                at = end;
                continue;
            }
        }
        out += cut[at++];
    }
    return out;
}

} // namespace zedo::services::sync
