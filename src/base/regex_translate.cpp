// Sets, groups and inline flags of the classic dialect, and the entry point of the translation.
#include "base/regex_translator.h"

namespace zedo::base {

namespace detail {

// A set is copied item by item. "[" inside a set is always literal in the classic dialect, so it is escaped to
// keep PCRE2 from reading "[:alpha:]" as a class. \S inside a set cannot be written as a PCRE2 set item with the
// classic white-space meaning, so such a set becomes an alternation.
void Translator::char_class(std::size_t start)
{
    const bool negated = peek() == '^' && has(0);
    if (negated) {
        ++m_pos;
    }
    std::string body;
    bool non_space = false;
    // A "]" directly after "[" or "[^" is a literal member, so "[]a]" matches "]" or "a". The flag
    // is cleared after the first item.
    bool first = true;
    for (;;) {
        if (at_end()) {
            fail("unterminated character set", start);
        }
        const std::size_t item = m_pos;
        const char32_t c = m_chars[m_pos++];
        if (c == ']' && !first) {
            break;
        }
        first = false;
        if (c == '\\') {
            if (at_end()) {
                fail("bad escape (end of pattern)", item);
            }
            const char32_t e = m_chars[m_pos++];
            if (e == 'd' || e == 'D' || e == 'w' || e == 'W') {
                body += std::string("\\") + static_cast<char>(e);
            } else if (e == 's') {
                body += kSpaceSet;
            } else if (e == 'S') {
                // Only noted here, not written to the body; assemble_class builds the set around
                // it.
                non_space = true;
            } else {
                body += code_point_escape(char_escape(item, e, true));
            }
        } else if (c == '-') {
            // Written bare so that it still forms ranges such as a-z; emit_to would turn it into a
            // literal. An escaped "\-" takes the code point route above and stays literal.
            body.push_back('-');
        } else {
            emit_to(body, c);
        }
    }
    m_out += assemble_class(body, negated, non_space);
}

// ASCII punctuation, blanks and control characters are written as code point escapes, so none of
// them can gain a meaning in PCRE2 that it lacks in the classic dialect.
void Translator::emit_to(std::string& out, char32_t cp)
{
    if (is_ascii_alnum(cp) || cp == '_' || cp >= 0x80) {
        append_utf8(out, cp);
    } else {
        out += code_point_escape(cp);
    }
}

std::string Translator::assemble_class(const std::string& body, bool negated, bool non_space)
{
    const std::string space = std::string("[") + kSpaceSet + "]";
    const std::string not_space = std::string("[^") + kSpaceSet + "]";
    if (!non_space) {
        return std::string(negated ? "[^" : "[") + body + "]";
    }
    // With \S as the only item the set has a direct form: [\S] is the non-space set and [^\S] the
    // space set.
    if (body.empty()) {
        return negated ? space : not_space;
    }
    // [^a\S] means neither "a" nor a non-space, which leaves the white space not listed in the
    // body. The lookahead excludes the body and the space set then takes one character.
    if (negated) {
        return "(?:(?![" + body + "])" + space + ")";
    }
    // [a\S] becomes a choice between [a] and the non-space set. The group does not capture, so
    // later group numbers stay put, and a following quantifier applies to the whole choice.
    return "(?:[" + body + "]|" + not_space + ")";
}

std::string Translator::group_name(std::size_t start, char32_t terminator)
{
    std::string name;
    while (!at_end() && peek() != terminator) {
        append_utf8(name, m_chars[m_pos++]);
    }
    if (at_end()) {
        fail("missing " + std::string(1, static_cast<char>(terminator)) + ", unterminated name", start);
    }
    // Steps over the terminator, so callers continue right after ">" or ")".
    ++m_pos;
    // PCRE2 names are ASCII identifiers of at most 32 characters; the classic dialect allows any identifier,
    // which is refused here rather than silently renamed.
    const bool identifier = !name.empty() && name.size() <= 32 && !is_digit(static_cast<unsigned char>(name[0])) &&
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
    if (!identifier) {
        fail("bad character in group name '" + name + "'", start);
    }
    return name;
}

void Translator::open_capture(std::size_t start, const std::string& name)
{
    // Captures are numbered by their opening parenthesis. `m_closed` is indexed by that number and
    // `m_names` by the number minus one, with an empty name for unnamed groups; both must grow
    // together, or the lookup in named_group reads the wrong group.
    ++m_group_count;
    m_closed.push_back(false);
    m_names.push_back(name);
    m_open.push_back(m_group_count);
    m_open_at.push_back(start);
    m_out += name.empty() ? "(" : "(?<" + name + ">";
    m_last = Last::Nothing;
}

void Translator::open_plain(std::size_t start, const std::string& text)
{
    // Zero marks a group without a number, so group_close ends it without recording a finished
    // capture.
    m_open.push_back(0);
    m_open_at.push_back(start);
    m_out += text;
    m_last = Last::Nothing;
}

void Translator::group_open(std::size_t start)
{
    if (peek() != '?' || !has(0)) {
        open_capture(start, {});
        return;
    }
    ++m_pos;
    const char32_t kind = peek();
    ++m_pos;
    if (kind == ':' || kind == '=' || kind == '!') {
        open_plain(start, std::string("(?") + static_cast<char>(kind));
    } else if (kind == '<' && (peek() == '=' || peek() == '!')) {
        // Only the lookbehinds (?<= and (?<! are taken here. A form such as (?<name> falls through
        // to inline_flags, which refuses "<" as an unknown extension.
        open_plain(start, std::string("(?<") + static_cast<char>(m_chars[m_pos++]));
    } else if (kind == 'P') {
        named_group(start);
    } else if (kind == '#') {
        // A comment ends at the first ")", and a "(" inside it does not nest. Nothing is written
        // and `m_last` is left alone, so the item before the comment still counts as the last one.
        while (!at_end() && peek() != ')') {
            ++m_pos;
        }
        if (at_end()) {
            fail("missing ), unterminated comment", start);
        }
        ++m_pos;
    } else if (kind == '(') {
        conditional(start);
    } else {
        // Steps back because the character read as `kind` is already the first flag letter.
        --m_pos;
        inline_flags(start);
    }
}

void Translator::named_group(std::size_t start)
{
    const char32_t form = peek();
    ++m_pos;
    if (form == '<') {
        const std::string name = group_name(start, '>');
        if (std::find(m_names.begin(), m_names.end(), name) != m_names.end()) {
            fail("redefinition of group name '" + name + "'", start);
        }
        open_capture(start, name);
    } else if (form == '=') {
        const std::string name = group_name(start, ')');
        // The empty entries of unnamed groups cannot match, since group_name refuses an empty
        // name.
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        if (found == m_names.end()) {
            fail("unknown group name '" + name + "'", start);
        }
        // A group cannot refer to itself while it is still open, so (?P<a>x(?P=a)) is refused. The
        // + 1 turns the index in `m_names` into the group number.
        if (!m_closed[static_cast<std::size_t>(found - m_names.begin()) + 1]) {
            fail("cannot refer to an open group", start);
        }
        m_out += "\\k<" + name + ">";
        m_last = Last::Atom;
    } else {
        fail("unknown extension ?P" + std::string(form ? 1 : 0, static_cast<char>(form)), start);
    }
}

// (?(1)yes|no) and (?(name)yes|no).
void Translator::conditional(std::size_t start)
{
    std::string condition;
    while (!at_end() && peek() != ')') {
        append_utf8(condition, m_chars[m_pos++]);
    }
    if (at_end() || condition.empty()) {
        fail("missing ), unterminated name", start);
    }
    ++m_pos;
    // A condition of digits alone is a group number, anything else a name. Numbers are compared as
    // digit strings, so a very long one cannot overflow. With two groups opened so far, "0" and
    // "3" are refused and "2" is accepted.
    if (condition.find_first_not_of("0123456789") == std::string::npos) {
        if (detail::compare_decimal_digits(condition, "0") == 0 ||
            detail::compare_decimal_digits(condition, std::to_string(m_group_count)) > 0) {
            fail("invalid group reference " + condition, start);
        }
        open_plain(start, "(?(" + condition + ")");
        return;
    }
    if (std::find(m_names.begin(), m_names.end(), condition) == m_names.end()) {
        fail("unknown group name '" + condition + "'", start);
    }
    open_plain(start, "(?(<" + condition + ">)");
}

// (?imsux) set flags for the whole pattern wherever they stand. Scoped flags, (?a), (?L) and every other
// extension (atomic groups, recursion, branch reset, Perl-style names) are not part of the dialect.
void Translator::inline_flags(std::size_t start)
{
    // Flags are added to those already set, so (?i) followed later by (?m) leaves both on. The
    // copy is stored only once the closing parenthesis has been found.
    RegexOptions flags = m_options;
    bool any = false;
    while (!at_end() && peek() != ')') {
        const char32_t flag = peek();
        if (flag == 'i') {
            flags.ignore_case = true;
        } else if (flag == 'm') {
            flags.multiline = true;
        } else if (flag == 's') {
            flags.dotall = true;
        } else if (flag == 'x') {
            flags.verbose = true;
        } else if (flag != 'u') {
            std::string text;
            append_utf8(text, flag);
            fail(any ? "unknown flag" : "unknown extension ?" + text, start);
        }
        any = true;
        ++m_pos;
    }
    // An empty "(?)" is refused, and so is a pattern that ends before the ")".
    if (!any || at_end()) {
        fail(at_end() ? "missing ), unterminated subpattern" : "unknown extension ?)", start);
    }
    ++m_pos;
    // Nothing is written to the output; the flags leave through the translation's options and
    // apply to the whole pattern, so a(?i)b ignores case for "a" as well.
    m_options = flags;
}

void Translator::group_close(std::size_t start)
{
    if (m_open.empty()) {
        fail("unbalanced parenthesis", start);
    }
    if (m_open.back() != 0) {
        // From here on back-references to this group are allowed. The group as a whole then counts
        // as one atom, so what follows applies to all of it.
        m_closed[m_open.back()] = true;
    }
    m_open.pop_back();
    m_open_at.pop_back();
    m_out.push_back(')');
    m_last = Last::Atom;
}

} // namespace detail

TranslatedPattern translate_classic_pattern(std::string_view pattern, RegexOptions options)
{
    // This must precede everything else: Regex compiles the translated text with the UTF check
    // switched off and depends on this refusal.
    if (!is_valid_utf8(pattern)) {
        throw PatternError("pattern is not valid UTF-8");
    }
    TranslatedPattern result = detail::Translator(pattern, options).run();
    // A verbose flag found inside the pattern changes how everything before it reads, so translate again.
    if (result.options.verbose && !options.verbose) {
        // The second pass starts with all flags found by the first, so verbose holds from the
        // first character. One repeat is enough, and none is made when the caller had already set
        // verbose.
        result = detail::Translator(pattern, result.options).run();
    }
    return result;
}

} // namespace zedo::base
