// Runs classic-dialect patterns on PCRE2 with byte offsets into UTF-8 text. The constructor
// translates the pattern, compiles it with the flags the translation returns, and reads the group
// names into a map. The public matching calls validate the subject and then go through run, which
// skips PCRE2's own UTF check, so that validation must come first. finditer repeats run along the
// subject, and findall reduces its matches to plain texts. The code unit width must be defined
// before pcre2.h is included, because the header picks its function names by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.h"

#include <pcre2.h>

#include <stdexcept>

#include "base/utf8.h"

namespace zedo::base {

namespace {

// Bounds on backtracking. The classic engine has none; here a runaway pattern ends as a pattern error instead
// of hanging the scorer.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;

std::string pcre_message(int code)
{
    // PCRE2 cuts a longer message to fit and still ends it with a zero, so the buffer can be read
    // as a C string.
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

std::uint32_t compile_flags(const RegexOptions& options)
{
    // The UTF check can be left out because translate_classic_pattern has already refused invalid
    // UTF-8. UCP makes \d, \w and \b follow Unicode properties. The verbose option gets no flag
    // here; it is an input of the translation.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK;
    if (options.dotall) {
        flags |= PCRE2_DOTALL;
    }
    if (options.ignore_case) {
        flags |= PCRE2_CASELESS;
    }
    if (options.multiline) {
        // In the classic dialect "^" also matches after a newline that ends the subject.
        flags |= PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX;
    }
    return flags;
}

// Length in bytes of the UTF-8 character that starts at `pos`.
std::size_t char_length(std::string_view subject, std::size_t pos)
{
    std::size_t next = pos;
    next_code_point(subject, next);
    return next - pos;
}

} // namespace

// Owns the two PCRE2 objects. Both free functions accept null, so a constructor that throws after
// a failed compile still cleans up correctly.
struct Regex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    ~Compiled()
    {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, RegexOptions options) : m_pattern(pattern), m_compiled(new Compiled)
{
    const TranslatedPattern translated = translate_classic_pattern(pattern, options);
    pcre2_compile_context* compile_context = pcre2_compile_context_create(nullptr);
    // Fixes "\n" as the only line end for ".", "^" and "$", whatever default the PCRE2 library was
    // built with.
    pcre2_set_newline(compile_context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The flags come from `translated.options`, not from `options`, since an inline (?i) has been
    // lifted out of the pattern text and would otherwise be lost.
    m_compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.pcre.data()), translated.pcre.size(),
        compile_flags(translated.options), &error, &offset, compile_context);
    pcre2_compile_context_free(compile_context);
    if (m_compiled->code == nullptr) {
        throw PatternError(pcre_message(error));
    }
    m_compiled->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m_compiled->context, kMatchLimit);
    pcre2_set_depth_limit(m_compiled->context, kDepthLimit);

    std::uint32_t count = 0;
    std::uint32_t entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each table entry starts with the group number in two bytes, high byte first, followed by
        // the zero-terminated name. Bytes 0 and 3 mean group 3; bytes 1 and 2 mean 256 + 2 = 258.
        const PCRE2_SPTR entry = table + i * entry_size;
        m_names.emplace(reinterpret_cast<const char*>(entry + 2), (entry[0] << 8) | entry[1]);
    }
}

// Defaulted here and not in the header, because unique_ptr needs the complete Compiled type to
// delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::group_count() const
{
    std::uint32_t count = 0;
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::optional<std::size_t> Regex::group_index(std::string_view name) const
{
    const auto found = m_names.find(name);
    return found == m_names.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

// Callers must have validated `subject` and must pass a `pos` at the start of a character, as
// PCRE2 is told not to check. Match data is created for each call, so concurrent calls do not
// write to shared results.
std::optional<RegexMatch> Regex::run(std::string_view subject, std::size_t pos, unsigned flags) const
{
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_compiled->code, nullptr), &pcre2_match_data_free);
    // The whole subject is passed along with the offset, so a lookbehind or \b at `pos` still sees
    // the text before it and "^" does not match there merely because the search starts there.
    const int result = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
        pos, flags | PCRE2_NO_UTF_CHECK, data.get(), m_compiled->context);
    if (result == PCRE2_ERROR_NOMATCH) {
        return std::nullopt;
    }
    if (result < 0) {
        throw PatternError("regular expression could not be matched: " + pcre_message(result));
    }
    const PCRE2_SIZE* spans = pcre2_get_ovector_pointer(data.get());
    RegexMatch match;
    match.start = spans[0];
    match.end = spans[1];
    for (std::size_t group = 0; group <= group_count(); ++group) {
        const PCRE2_SIZE begin = spans[2 * group];
        // `result` is one more than the highest group that matched. For (a)|(b)|(c) on "b" it is
        // 3: group 1 is unset, group 2 holds "b", and group 3 lies beyond the result. All become
        // entries, so `groups` has group_count() + 1 items.
        if (group >= static_cast<std::size_t>(result) || begin == PCRE2_UNSET) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(std::string(subject.substr(begin, spans[2 * group + 1] - begin)));
        }
    }
    return match;
}

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t pos) const
{
    require_utf8(subject);
    if (pos > subject.size()) {
        return std::nullopt;
    }
    // Continuation bytes of UTF-8 have the form 10xxxxxx. In "é" (C3 A9) position 1 is refused,
    // since A9 & C0 is 80. A position equal to the size is allowed, as an empty match may stand at
    // the end.
    if (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) {
        throw ValueError("search position is inside a character");
    }
    return run(subject, pos, 0);
}

std::optional<RegexMatch> Regex::match(std::string_view subject) const
{
    require_utf8(subject);
    return run(subject, 0, PCRE2_ANCHORED);
}

std::optional<RegexMatch> Regex::fullmatch(std::string_view subject) const
{
    require_utf8(subject);
    // The end anchor takes part in backtracking: a|ab on "ab" matches "ab", whereas checking the
    // end of an ordinary match would see only "a" and fail.
    return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::vector<RegexMatch> Regex::finditer(std::string_view subject) const
{
    require_utf8(subject);
    std::vector<RegexMatch> matches;
    std::size_t pos = 0;
    while (pos <= subject.size()) {
        auto found = run(subject, pos, 0);
        if (!found) {
            break;
        }
        const bool empty = found->start == found->end;
        // a* on "baa" gives "" at 0, "aa" from 1 to 3, and "" at 3. An empty match moves on by a
        // whole character, so the next start is never inside one; at the end, adding 1 makes `pos`
        // exceed the size and ends the loop.
        pos = empty ? found->end + (found->end < subject.size() ? char_length(subject, found->end) : 1) : found->end;
        matches.push_back(std::move(*found));
    }
    return matches;
}

std::vector<std::string> Regex::findall(std::string_view subject) const
{
    if (group_count() > 1) {
        throw std::logic_error("findall with several groups: use finditer");
    }
    std::vector<std::string> texts;
    for (auto& match : finditer(subject)) {
        // With no group the last entry is group 0, the whole match; with one group it is group 1.
        texts.push_back(match.groups.back().value_or(std::string()));
    }
    return texts;
}

std::string regex_escape(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of multi-byte characters, and a backslash between them
        // would break the UTF-8. So "a.é" becomes "a\.é".
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z') || byte == '_' || byte >= 0x80;
        if (!plain) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace zedo::base
