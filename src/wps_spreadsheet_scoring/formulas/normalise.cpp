// The formula normaliser: a tokeniser that upper-cases names and references, keeps strings as written, drops
// white space except where it is the intersection operator, and strips the compatibility prefixes that files
// write before newer function names.

#include "wps_spreadsheet_scoring/formulas/normalise.h"

#include <algorithm>
#include <unordered_set>

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// The kinds only decide whether white space between two tokens survives. Nesting of brackets is
// checked separately, by the characters on a stack.
enum class TokenKind {
    String,
    Sheet,
    Bracket,
    LeftParen,
    RightParen,
    LeftArray,
    RightArray,
    Spill,
    Function,
    Atom,
    Operator
};

struct Token {
    TokenKind kind;
    std::string text;
};

// An atom may be a number or a name as well as a cell, so the test is broad: the space in "1 2" is
// kept just like the one in "A1 B2".
bool ends_reference(TokenKind kind)
{
    return kind == TokenKind::Atom || kind == TokenKind::Bracket || kind == TokenKind::RightParen ||
           kind == TokenKind::Spill;
}

// A quoted sheet name can begin a reference but not end one, as "!" and the cell still follow it.
bool starts_reference(TokenKind kind)
{
    return kind == TokenKind::Atom || kind == TokenKind::Bracket || kind == TokenKind::Sheet ||
           kind == TokenKind::LeftParen;
}

// The dot keeps decimals and dotted function names in one piece. "!" and ":" are left out, so
// Sheet1!A1 is read as atom, operator, atom.
bool atom_character(char32_t cp)
{
    return base::is_alnum(cp) || cp == '$' || cp == '_' || cp == '.' || cp == '?';
}

std::string upper(std::string_view text)
{
    return base::to_upper(text);
}

// The end (one past the closing quote) of a quoted run in which a doubled quote stands for one, or npos.
std::size_t quoted_end(std::string_view text, std::size_t open, char quote)
{
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            continue;
        }
        // Steps over both quotes of a pair. In "a""b" the pair at 2 and 3 is passed, the quote at
        // 5 closes the run and 6 is returned.
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

// Returns `pos` itself when no white space stands there; structured_reference relies on that to
// tell a space from other text. Each code point is read through a copy of the position, which is
// taken over only if it was a space.
std::size_t skip_space(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!base::is_space(base::next_code_point(text, next))) {
            break;
        }
        pos = next;
    }
    return pos;
}

// A structured reference from the "[" at `pos`; `pos` ends after its matching "]". Nothing when malformed.
std::optional<std::string> structured_reference(std::string_view text, std::size_t& pos)
{
    std::string out;
    // The caller enters at a "[", so the depth is at least 1 before a "]" can lower it and the
    // unsigned count cannot wrap.
    std::size_t depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // An apostrophe escapes the character after it. The pair is copied whole, so an escaped
        // bracket does not change the depth; before any other character, or at the end of the
        // text, the apostrophe makes the reference malformed.
        if (c == '\'') {
            if (pos + 1 >= text.size() || std::string_view("[]#'@").find(text[pos + 1]) == std::string_view::npos) {
                return std::nullopt;
            }
            out += text.substr(pos, 2);
            pos += 2;
        } else if (c == '[') {
            if (++depth > MAX_FORMULA_BRACKET_DEPTH) {
                return std::nullopt;
            }
            out += c;
            ++pos;
        } else if (c == ']') {
            out += c;
            ++pos;
            if (--depth == 0) {
                return out;
            }
        } else {
            // The character is upper-cased as a whole code point, since single bytes would split a
            // multi-byte one.
            const std::size_t end = skip_space(text, pos);
            if (end == pos) {
                std::size_t next = pos;
                base::next_code_point(text, next);
                out += upper(text.substr(pos, next - pos));
                pos = next;
                continue;
            }
            // Space is dropped only between the parts of the outermost bracket: "[ [A], [B] ]"
            // becomes "[[A],[B]]". Inside a column name it is significant, so "[Unit Price]" keeps
            // it and becomes "[UNIT PRICE]".
            const char before = out.empty() ? '\0' : out.back();
            const char after = end < text.size() ? text[end] : '\0';
            const bool dropped = depth == 1 && ((before == '[' && after == '[') || before == ',' || after == ',' ||
                                                (before == ']' && after == ']'));
            if (!dropped) {
                out += text.substr(pos, end - pos);
            }
            pos = end;
        }
    }
    // The text ran out with a bracket still open.
    return std::nullopt;
}

// Reads a number, name, cell or function name. The caller has already seen one atom character at
// `pos`, so the token is never empty and `pos` moves forward.
Token atom_token(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!atom_character(base::next_code_point(text, next))) {
            break;
        }
        pos = next;
    }
    std::string name = upper(text.substr(start, pos - start));
    // Only looks ahead: `pos` stays before the white space, which the main loop then handles
    // itself.
    const std::size_t after = skip_space(text, pos);
    const bool call = after < text.size() && text[after] == '(';
    const bool prefixed = name.starts_with("_XLFN.") || name.starts_with("_XLWS.");
    // The kind decides what happens to a space before "(". "SUM (A1)" loses it because a function
    // does not end a reference, while an unlisted name without a prefix stays an atom and keeps
    // it.
    if (!call || (!prefixed && !is_formula_function(name))) {
        return {TokenKind::Atom, std::move(name)};
    }
    if (const std::size_t close = skip_space(text, after + 1);
        (name == "TRUE" || name == "FALSE") && close < text.size() && text[close] == ')') {
        // TRUE() and FALSE() are the logical constants themselves: a spreadsheet program may store the call
        // where the student typed the constant, and another the constant.
        pos = close + 1;
        return {TokenKind::Atom, std::move(name)};
    }
    // Both prefixes are six characters long. They come off only when the rest is a listed name;
    // otherwise the prefixed name stands as written, but still counts as a function.
    if (prefixed && is_formula_function(std::string_view(name).substr(6))) {
        name.erase(0, 6);
    }
    // Two names of one function are folded into one. This comes after the prefix removal so that a
    // prefixed RANK.EQ can be folded as well.
    if (name == "RANK.EQ") {
        name = "RANK";
    }
    return {TokenKind::Function, std::move(name)};
}

// Walks the text once and builds the output as it goes. An object serves one call of run, since
// position, output and stack are not reset, and it views the text without owning it, so the text
// must outlive it.
class Normaliser {
public:
    explicit Normaliser(std::string_view text) : m_text(text) {}

    std::optional<std::string> run()
    {
        // Every successful step moves m_pos forward, which is what ends this loop.
        while (m_pos < m_text.size()) {
            if (!step()) {
                return std::nullopt;
            }
        }
        // A bracket left open fails the whole formula: "SUM(A1" gives nothing.
        return m_stack.empty() ? std::optional<std::string>(m_out) : std::nullopt;
    }

private:
    bool step()
    {
        // The code point is read ahead through `next`, so m_pos still marks the token's start for
        // the branches that scan from there.
        std::size_t next = m_pos;
        const char32_t cp = base::next_code_point(m_text, next);
        if (base::is_space(cp)) {
            m_pos = skip_space(m_text, m_pos);
            // Space before the first token, as in "= A1", does not count.
            m_space = m_previous.has_value();
            return true;
        }
        switch (cp) {
        case '"':
        case '\'': {
            const std::size_t end = quoted_end(m_text, m_pos, static_cast<char>(cp));
            if (end == std::string_view::npos) {
                return false;
            }
            const std::string_view quoted = m_text.substr(m_pos, end - m_pos);
            m_pos = end;
            if (cp == '\'' && !sheet_name_needs_quotes(quoted.substr(1, quoted.size() - 2))) {
                // 'Sheet1'!A1 and Sheet1!A1 are one reference; the bare name is an atom like the unquoted one.
                return append({TokenKind::Atom, upper(quoted.substr(1, quoted.size() - 2))});
            }
            // A sheet name that needs its quotes keeps them and is upper-cased: 'My Sheet' becomes
            // 'MY SHEET'.
            return append(cp == '"' ? Token{TokenKind::String, std::string(quoted)}
                                    : Token{TokenKind::Sheet, upper(quoted)});
        }
        case '[': {
            // Moves m_pos past the matching "]" itself.
            auto reference = structured_reference(m_text, m_pos);
            return reference && append({TokenKind::Bracket, std::move(*reference)});
        }
        // structured_reference consumes each "]" that has a partner, so one met here was never
        // opened.
        case ']':
            return false;
        case '(':
        case '{':
            m_stack.push_back(static_cast<char>(cp));
            m_pos = next;
            return append({cp == '(' ? TokenKind::LeftParen : TokenKind::LeftArray, std::string(1, char(cp))});
        case ')':
        case '}':
            // The closing character must fit the innermost open one, so "({)}" is rejected
            // although its counts balance.
            if (m_stack.empty() || m_stack.back() != (cp == ')' ? '(' : '{')) {
                return false;
            }
            m_stack.pop_back();
            m_pos = next;
            return append({cp == ')' ? TokenKind::RightParen : TokenKind::RightArray, std::string(1, char(cp))});
        // Counts as the end of a reference, so the space in "A1# B1" is kept. An error value such
        // as #N/A also starts here and comes out unchanged, piece by piece.
        case '#':
            m_pos = next;
            return append({TokenKind::Spill, "#"});
        default:
            break;
        }
        if (atom_character(cp)) {
            return append(atom_token(m_text, m_pos));
        }
        // Everything else passes one code point at a time; "< =" becomes "<=" because no space is
        // written between operators.
        const std::string_view character = m_text.substr(m_pos, next - m_pos);
        m_pos = next;
        return append({TokenKind::Operator, upper(character)});
    }

    // Returns true in every case, so that step can hand its result straight on.
    bool append(Token token)
    {
        // A run of white space shrinks to one blank, and only between two possible references:
        // "A1:A3  A2:B2" becomes "A1:A3 A2:B2", but "A1 + B1" becomes "A1+B1".
        if (m_space && m_previous && ends_reference(*m_previous) && starts_reference(token.kind)) {
            m_out += ' ';
        }
        m_space = false;
        m_previous = token.kind;
        m_out += token.text;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_out;
    // The "(" and "{" still open, innermost last.
    std::string m_stack;
    // Empty until the first token has been written.
    std::optional<TokenKind> m_previous;
    // White space was passed since the last token.
    bool m_space = false;
};

} // namespace

bool is_formula_function(std::string_view name)
{
    // Built once, on first use. The set holds views into the snapshot array rather than copies. If
    // the check throws, the static stays uninitialised and the next call tries again.
    static const std::unordered_set<std::string_view> names = [] {
        std::unordered_set<std::string_view> set(FORMULA_FUNCTION_SNAPSHOT.begin(), FORMULA_FUNCTION_SNAPSHOT.end());
        // A set drops repeats, so a name listed twice leaves fewer than 524 entries.
        if (set.size() != FORMULA_FUNCTION_COUNT) {
            throw base::ValueError("formula function snapshot count or uniqueness is invalid");
        }
        return set;
    }();
    return names.contains(name);
}

bool sheet_name_needs_quotes(std::string_view name)
{
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
        return true;
    }
    std::size_t letters = 0;
    while (letters < name.size() &&
           ((name[letters] >= 'A' && name[letters] <= 'Z') || (name[letters] >= 'a' && name[letters] <= 'z'))) {
        ++letters;
    }
    // One to three letters followed by nothing but digits read as a cell: "AB12" needs quotes,
    // while "Sheet1" with its five letters does not.
    const bool digits_after = letters > 0 && letters <= 3 && letters < name.size() &&
                              std::all_of(name.begin() + static_cast<std::ptrdiff_t>(letters), name.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
    if (digits_after) {
        return true;
    }
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char32_t cp = base::next_code_point(name, pos);
        // Besides ASCII letters, digits and the underscore, only two spans of mostly CJK
        // ideographs pass. A space, a dot or an accented letter calls for quotes.
        const bool word = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
                          cp == '_' || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF);
        if (!word) {
            return true;
        }
    }
    return false;
}

std::string unquote_plain_sheet_names(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Strings are copied whole, so that an apostrophe inside one is not taken for the start of
        // a sheet name.
        if (text[pos] == '"' || text[pos] == '\'') {
            const std::size_t end = quoted_end(text, pos, text[pos]);
            // With no closing quote, the rest is copied as it stands.
            if (end == std::string_view::npos) {
                out += text.substr(pos);
                break;
            }
            const std::string_view inner = text.substr(pos + 1, end - pos - 2);
            // The quotes go only if "!" follows directly, a condition the Normaliser does not set.
            // For 'Sheet1'!A1, `end` is 8, where the "!" stands.
            const bool bare =
                text[pos] == '\'' && end < text.size() && text[end] == '!' && !sheet_name_needs_quotes(inner);
            out += bare ? inner : text.substr(pos, end - pos);
            pos = end;
        } else {
            out += text[pos++];
        }
    }
    return out;
}

std::optional<std::string> normalize_formula_text(std::string_view text)
{
    const std::string trimmed = base::strip(text);
    // The limit counts code points rather than bytes, after trimming and with the leading "="
    // included.
    if (base::code_point_length(trimmed) > MAX_FORMULA_LENGTH) {
        return std::nullopt;
    }
    std::string_view body = trimmed;
    // Only one "=" is removed and none is required, so "A1" and "=A1" have the same form. A lone
    // "=" leaves nothing and fails below.
    if (body.starts_with('=')) {
        body.remove_prefix(1);
    }
    if (body.empty()) {
        return std::nullopt;
    }
    return Normaliser(body).run();
}

std::optional<std::string> _normalize_formula(const Value& value)
{
    return value.is_text() ? normalize_formula_text(value.as_text()) : std::nullopt;
}

namespace {

// The result views the argument's characters and must not outlive them.
std::string_view without_equals(std::string_view text)
{
    return text.starts_with('=') ? text.substr(1) : text;
}

std::optional<std::string> cached_normal_form(const Value& value, FormulaCaches* context)
{
    if (!value.is_text()) {
        return std::nullopt;
    }
    if (context == nullptr) {
        return _normalize_formula(value);
    }
    // The key is the text as written, so "=a1" and "=A1" take two entries with the same value. A
    // null context means no caching.
    const auto found = context->formula_cache.find(value.as_text());
    if (found != context->formula_cache.end()) {
        return found->second;
    }
    auto normal = _normalize_formula(value);
    if (normal) {
        context->formula_cache.emplace(value.as_text(), *normal);
    }
    return normal;
}

} // namespace

bool _formula_matches(const Value& candidate, const Value& expected, FormulaCaches* context,
                      const std::optional<std::string>& normalised_expected)
{
    // Comes first because it also accepts equal texts that have no normal form: "=SUM(" matches
    // "SUM(".
    if (candidate.is_text() && expected.is_text() &&
        without_equals(candidate.as_text()) == without_equals(expected.as_text())) {
        return true;
    }
    const auto normal = cached_normal_form(candidate, context);
    if (!normal) {
        return false;
    }
    // A prepared form spares normalising the expected value. If either side has no normal form,
    // there is no match.
    const auto wanted = normalised_expected ? normalised_expected : cached_normal_form(expected, context);
    return wanted && *normal == *wanted;
}

} // namespace zedo::wps_spreadsheet_scoring
