// The two selector grammars: the dotted text form and the token list.

#include <string_view>

#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// The attribute lets functions that return a value end in a call to this one without a return
// statement.
[[noreturn]] void syntax(const std::string& message)
{
    throw SelectorSyntaxError(message);
}

// Applied to keys from bare text, quoted brackets, token lists and filters alike, so no form gets
// around the restrictions. The empty test must come first because front() needs at least one
// character.
void check_key(std::string_view key)
{
    if (key.empty()) {
        syntax("selector dictionary key must be a non-empty string");
    }
    // Length is counted in code points, not bytes: "成绩单" counts as 3 although it takes 9 bytes in
    // UTF-8.
    if (base::code_point_length(key) > MAX_SELECTOR_KEY_LENGTH) {
        syntax("selector dictionary key exceeds the supported length");
    }
    if (key.front() == '_' || key == "constructor" || key == "prototype") {
        syntax("selector key is not allowed: " + std::string(key));
    }
}

void push(std::vector<SelectorToken>& tokens, SelectorToken token)
{
    // The text form learns its token count only while reading, so the limit is tested at each
    // addition; parse_list can test the list size at once.
    if (tokens.size() >= MAX_SELECTOR_TOKENS) {
        syntax("selector exceeds the supported token count");
    }
    tokens.push_back(std::move(token));
}

SelectorToken key_token(std::string key)
{
    check_key(key);
    SelectorToken token;
    // The type stays at its default, Key; filter_token changes it afterwards.
    token.key = std::move(key);
    return token;
}

SelectorToken index_token(std::size_t index)
{
    SelectorToken token;
    token.type = SelectorToken::Type::Index;
    token.index = index;
    return token;
}

// "0" or digits without a leading zero, at most MAX_SELECTOR_INDEX.
std::size_t index_text(std::string_view digits)
{
    // An empty bracket "[]" arrives here as empty text and is refused, as are "-1" and "007".
    const bool all_digits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!all_digits || (digits.size() > 1 && digits.front() == '0')) {
        syntax("selector list indexes must be non-negative integers");
    }
    // The digit count is tested first so that stoul never meets a number too long for it. 1000000
    // has seven digits and is accepted; 1000001 is converted and then refused.
    if (digits.size() > 7 || std::stoul(std::string(digits)) > MAX_SELECTOR_INDEX) {
        syntax("selector list index exceeds the supported maximum");
    }
    return std::stoul(std::string(digits));
}

// The end of the JSON string literal that starts at `open` (one past its closing quote), or npos.
std::size_t literal_end(std::string_view text, std::size_t open)
{
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // literal.
            ++i;
        } else if (text[i] == '"') {
            // This equals the text size when the quote is the last character, so callers must test
            // it before indexing.
            return i + 1;
        }
    }
    return std::string_view::npos;
}

std::string quoted_key(std::string_view text, std::size_t open, std::size_t& end)
{
    end = literal_end(text, open);
    if (end == std::string_view::npos) {
        syntax("invalid quoted selector key: unterminated string starting at offset " +
               std::to_string(base::code_point_length(text.substr(0, open))));
    }
    try {
        // The slice includes both quotes, which makes it a complete JSON string; parsing it also
        // resolves the escapes.
        return base::json::parse(text.substr(open, end - open)).as_text();
    } catch (const base::ValueError& error) {
        syntax(std::string("invalid quoted selector key: ") + error.what());
    }
}

bool has_space(std::string_view key)
{
    // Decoding whole code points finds Unicode spaces as well as the ASCII ones. A key with spaces
    // must be written in a quoted bracket.
    std::size_t pos = 0;
    while (pos < key.size()) {
        if (base::is_space(base::next_code_point(key, pos))) {
            return true;
        }
    }
    return false;
}

// Reads the bracket tokens that follow a bare key from `pos`, which ends after the last of them.
void read_brackets(std::string_view text, std::size_t& pos, std::vector<SelectorToken>& tokens)
{
    while (pos < text.size() && text[pos] == '[') {
        if (pos + 1 >= text.size()) {
            syntax("unterminated selector bracket");
        }
        if (text[pos + 1] == '*') {
            if (pos + 2 >= text.size() || text[pos + 2] != ']') {
                syntax("wildcard selector must be [*]");
            }
            SelectorToken token;
            token.type = SelectorToken::Type::Wildcard;
            push(tokens, std::move(token));
            pos += 3;
        } else if (text[pos + 1] == '"') {
            std::size_t end = 0;
            // Finding the end of the literal first, not the next "]", lets a quoted key contain
            // "]", "." or spaces.
            std::string key = quoted_key(text, pos + 1, end);
            if (end >= text.size() || text[end] != ']') {
                syntax("quoted selector key must end with ]");
            }
            push(tokens, key_token(std::move(key)));
            pos = end + 1;
        } else {
            const std::size_t close = text.find(']', pos + 1);
            if (close == std::string_view::npos) {
                syntax("unterminated selector bracket");
            }
            push(tokens, index_token(index_text(text.substr(pos + 1, close - pos - 1))));
            pos = close + 1;
        }
        // After a bracket only another bracket, a dot or the end may follow. "a[0]b" fails here at
        // offset 4, counted in code points.
        if (pos < text.size() && text[pos] != '.' && text[pos] != '[') {
            syntax("invalid selector syntax at offset " + std::to_string(base::code_point_length(text.substr(0, pos))));
        }
    }
}

// Each turn reads one bare key and the brackets behind it. The selector
// sheets["成绩单"].merged_cells[0] gives the keys "sheets" and "成绩单" in the first turn, then the key
// "merged_cells" and the index 0 in the second.
std::vector<SelectorToken> parse_text(std::string_view text)
{
    if (text.empty()) {
        syntax("selector must be a non-empty string or token list");
    }
    if (base::code_point_length(text) > MAX_SELECTOR_LENGTH) {
        syntax("selector exceeds the supported length");
    }
    std::vector<SelectorToken> tokens;
    std::size_t pos = 0;
    while (true) {
        if (pos < text.size() && text[pos] == '[') {
            syntax("selector cannot begin a segment with an index");
        }
        // Without a further dot or bracket the search returns npos, which the minimum turns into
        // the end of the text. For "a..b" the second key is empty and is refused by check_key.
        const std::size_t end = std::min(text.find_first_of(".[", pos), text.size());
        const std::string_view key = text.substr(pos, end - pos);
        if (has_space(key)) {
            syntax("bare selector keys cannot contain whitespace");
        }
        push(tokens, key_token(std::string(key)));
        pos = end;
        read_brackets(text, pos, tokens);
        if (pos >= text.size()) {
            return tokens;
        }
        // read_brackets leaves the position at the end or on a dot, so exactly one character is
        // skipped.
        ++pos; // the "." between segments
        if (pos >= text.size()) {
            syntax("selector cannot end with .");
        }
    }
}

std::size_t token_index(const Value& value, const char* message)
{
    // The order of the tests matters: the number is read only once the value is known to be an
    // integer.
    if (!is_strict_integer(value) || value.as_int() < 0 || value.as_int() > static_cast<long>(MAX_SELECTOR_INDEX)) {
        syntax(message);
    }
    return static_cast<std::size_t>(value.as_int64());
}

SelectorToken filter_token(const Value& filter)
{
    // A count of three with all three names present leaves no room for an unknown field.
    const bool shape = filter.is_map() && filter.as_map().size() == 3 && filter.get("key") != nullptr &&
                       filter.get("operator") != nullptr && filter.get("expected") != nullptr;
    if (!shape) {
        syntax("selector filter must contain key, operator and expected");
    }
    const Value& key = *filter.get("key");
    if (!key.is_text()) {
        syntax("selector dictionary key must be a non-empty string");
    }
    // Building the filter from a key token puts its key under the same restrictions as an ordinary
    // key.
    SelectorToken token = key_token(key.as_text());
    token.type = SelectorToken::Type::Filter;
    const Value& op = *filter.get("operator");
    if (!op.is_text() || (op.as_text() != "equals" && op.as_text() != "one_of")) {
        syntax("selector filter operator must be equals or one_of");
    }
    token.one_of = op.as_text() == "one_of";
    token.expected = *filter.get("expected");
    // The list test must precede the size test, which reads the items. For "equals" the expected
    // value is taken as it is and is not examined here.
    if (token.one_of && !token.expected.is_list()) {
        syntax("selector one_of filter expected value must be a list");
    }
    if (token.one_of && token.expected.items().size() > MAX_FILTER_EXPECTED_ITEMS) {
        syntax("selector one_of filter exceeds the supported expected value count");
    }
    return token;
}

SelectorToken map_token(const base::Map& map)
{
    // A token map must have a single entry. Maps with more entries, unknown names and a wildcard
    // that is not true all fall through to the error at the end.
    if (map.size() == 1) {
        const auto& entry = map.entries().front();
        const std::string_view name = entry.key.is_text() ? std::string_view(entry.key.as_text()) : "";
        if (name == "key") {
            if (!entry.value.is_text()) {
                syntax("selector dictionary key must be a non-empty string");
            }
            return key_token(entry.value.as_text());
        }
        if (name == "index") {
            return index_token(token_index(entry.value, "selector token index exceeds the supported maximum"));
        }
        if (name == "wildcard" && entry.value.is_bool() && entry.value.as_bool()) {
            SelectorToken token;
            token.type = SelectorToken::Type::Wildcard;
            return token;
        }
        if (name == "filter") {
            return filter_token(entry.value);
        }
    }
    syntax("selector token is not recognized");
}

std::vector<SelectorToken> parse_list(const Value::Items& items)
{
    if (items.empty()) {
        syntax("selector token form must be a non-empty list");
    }
    if (items.size() > MAX_SELECTOR_TOKENS) {
        syntax("selector exceeds the supported token count");
    }
    std::vector<SelectorToken> tokens;
    for (const Value& item : items) {
        // Text in a list is one whole key and is not parsed by the dotted grammar, so "a.b" here
        // names a single key with a dot in it. Plain text and integers are short forms of the
        // "key" and "index" maps.
        if (item.is_text()) {
            tokens.push_back(key_token(item.as_text()));
        } else if (is_strict_integer(item)) {
            tokens.push_back(index_token(token_index(item, "selector list index exceeds the supported maximum")));
        } else if (item.is_map()) {
            tokens.push_back(map_token(item.as_map()));
        } else {
            syntax("selector token is not a supported data token");
        }
    }
    return tokens;
}

} // namespace

std::vector<SelectorToken> parse_selector(const Value& selector)
{
    if (selector.is_text()) {
        return parse_text(selector.as_text());
    }
    // A value that is neither text nor a sequence gets the same message as an empty list.
    if (!selector.is_sequence()) {
        syntax("selector token form must be a non-empty list");
    }
    return parse_list(selector.items());
}

} // namespace zedo::wps_spreadsheet_scoring
