#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace zedo::base {

/// An invalid pattern, a construct the classic dialect does not have, or a match that exceeded the engine's
/// limits. Kept apart from ValueError so that scorers can report pattern faults on their own.
class PatternError : public Error {
public:
    using Error::Error;
};

/// Flags of a pattern; the inline forms (?i), (?m), (?s) and (?x) set them from inside the pattern.
struct RegexOptions {
    bool dotall = false;
    bool ignore_case = false;
    bool multiline = false;
    bool verbose = false;
};

/// One match: the spans are byte offsets into the subject; groups that took no part are absent.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    /// Group 0 is the whole match.
    std::vector<std::optional<std::string>> groups;

    const std::string& text() const { return *groups[0]; }
    /// The text of group `index`, or nullopt when the group took no part.
    const std::optional<std::string>& group(std::size_t index) const { return groups.at(index); }
};

/// The result of translating a classic pattern for PCRE2: the pattern text and the flags found inline.
struct TranslatedPattern {
    std::string pcre;
    RegexOptions options;
};

/// Translates a pattern of the classic `re` dialect into PCRE2 syntax: \Z becomes \z, \uXXXX and \UXXXXXXXX
/// become code points, {,n} becomes {0,n}, (?P<n>...) and (?P=n) become named groups and back-references, \s
/// takes the classic white-space set, and global inline flags are lifted out. Constructs that dialect lacks
/// (possessive and repeated quantifiers, atomic groups, recursion, verbs, scoped flags, \p, \K and other unknown
/// escapes) raise PatternError naming the position.
TranslatedPattern translate_classic_pattern(std::string_view pattern, RegexOptions options = {});

/// A compiled pattern of the classic dialect on PCRE2 in UTF and Unicode-property mode. Immutable and safe to
/// share between threads. Subjects must be valid UTF-8 (ValueError otherwise).
class Regex {
public:
    /// Compiles `pattern`; PatternError when it is invalid or uses a construct the dialect lacks.
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    /// The first match at or after byte offset `pos`, which must start a character (ValueError otherwise).
    std::optional<RegexMatch> search(std::string_view subject, std::size_t pos = 0) const;
    /// A match that starts at the beginning of the subject.
    std::optional<RegexMatch> match(std::string_view subject) const;
    /// A match that covers the whole subject.
    std::optional<RegexMatch> fullmatch(std::string_view subject) const;
    /// Every non-overlapping match from the left. After an empty match the next try starts one character later;
    /// after a non-empty one it starts at its end, where an empty match is allowed.
    std::vector<RegexMatch> finditer(std::string_view subject) const;
    /// The classic findall for patterns with at most one group: the whole match without groups, else group 1
    /// (empty text when it took no part). For more groups use finditer.
    std::vector<std::string> findall(std::string_view subject) const;

    /// Number of capturing groups.
    std::size_t group_count() const;
    /// The number of the group called `name`, or nullopt.
    std::optional<std::size_t> group_index(std::string_view name) const;
    const std::string& pattern() const { return m_pattern; }

private:
    std::optional<RegexMatch> run(std::string_view subject, std::size_t pos, unsigned flags) const;

    struct Compiled;
    std::string m_pattern;
    std::unique_ptr<Compiled> m_compiled;
    std::map<std::string, std::size_t, std::less<>> m_names;
};

/// Escapes every ASCII character except letters, digits and "_" (non-ASCII characters are literal already), so
/// that `text` matches literally.
std::string regex_escape(std::string_view text);

} // namespace zedo::base
