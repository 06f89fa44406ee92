/*
 * Splits number format codes into sections of typed tokens, and holds the built-in formats with
 * the ids that stand for dates. The tokenizer passes over the code once, and each branch moves the
 * index past what it consumed. Quoted, escaped and bracketed text get token kinds of their own, so
 * a reader of the syntax tokens does not mistake a letter in a literal for a format code.
 */
#include "wps_spreadsheet_scoring/model/number_format.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// The byte length of the UTF-8 sequence that starts with this byte; stray continuation bytes count as one.
std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

std::string_view next_character(std::string_view code, std::size_t i)
{
    // `i` must lie inside the code. A sequence cut off by the end of the text is returned as far
    // as it goes.
    return code.substr(i, utf8_length(static_cast<unsigned char>(code[i])));
}

// Reads a double-quoted literal from the opening quote; returns its content and moves i past it.
std::string read_literal(std::string_view code, std::size_t& i)
{
    std::string content;
    ++i;
    while (i < code.size()) {
        if (code[i] == '"') {
            // A doubled quote stands for one quote inside the literal: `"a""b"` reads as a"b. A
            // literal that is never closed runs to the end of the code.
            if (i + 1 < code.size() && code[i + 1] == '"') {
                content += '"';
                i += 2;
                continue;
            }
            ++i;
            return content;
        }
        content += code[i];
        ++i;
    }
    return content;
}

} // namespace

std::vector<FormatSection> tokenize_number_format(std::string_view code)
{
    // There is one section from the start, so an empty code gives one empty section and "0;;"
    // gives three.
    std::vector<FormatSection> sections(1);
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '\\' || c == '_' || c == '*') {
            // The character after the marker is taken whole, even if it is a quote or a semicolon.
            // A marker at the very end gives a token with empty text.
            const std::string_view protected_char = i + 1 < code.size() ? next_character(code, i + 1) : "";
            sections.back().push_back({FormatToken::Kind::Protected, std::string(protected_char)});
            i += 1 + protected_char.size();
        } else if (c == '"') {
            // `read_literal` moves `i` itself, so nothing is added here.
            sections.back().push_back({FormatToken::Kind::Literal, read_literal(code, i)});
        } else if (c == '[' && code.find(']', i + 1) != std::string_view::npos) {
            // "[h]" gives the text "h". An opening bracket without a closing one fails the test
            // above and is taken as plain syntax.
            const std::size_t close = code.find(']', i + 1);
            sections.back().push_back({FormatToken::Kind::Bracket, std::string(code.substr(i + 1, close - i - 1))});
            i = close + 1;
        } else if (c == ';') {
            sections.emplace_back();
            ++i;
        } else {
            // Takes a whole UTF-8 character, so multi-byte text is not broken up into single
            // bytes.
            const std::string_view character = next_character(code, i);
            sections.back().push_back({FormatToken::Kind::Syntax, std::string(character)});
            i += character.size();
        }
    }
    return sections;
}

const std::vector<std::pair<std::int64_t, std::optional<std::string>>>& builtin_number_formats()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const auto table = [] {
        std::vector<std::pair<std::int64_t, std::optional<std::string>>> formats;
        // The `\?` escapes keep two question marks and a slash from being read as a trigraph.
        const std::pair<std::int64_t, const char*> codes[] = {
            {0, "General"},        {1, "0"},         {2, "0.00"},
            {3, "#,##0"},          {4, "#,##0.00"},  {9, "0%"},
            {10, "0.00%"},         {11, "0.00E+00"}, {12, "# ?/?"},
            {13, "# ?\?/?\?"},     {14, "mm-dd-yy"}, {15, "d-mmm-yy"},
            {16, "d-mmm"},         {17, "mmm-yy"},   {18, "h:mm AM/PM"},
            {19, "h:mm:ss AM/PM"}, {20, "h:mm"},     {21, "h:mm:ss"},
            {22, "m/d/yy h:mm"},   {45, "mm:ss"},    {46, "[h]:mm:ss"},
            {47, "mmss.0"},        {49, "@"}};
        // Each id gets a row first, so the position in the table equals the id; ids without a
        // listed code, such as 5, keep an empty one.
        for (std::int64_t id = 0; id <= 49; ++id) {
            formats.emplace_back(id, std::nullopt);
        }
        for (const auto& [id, code] : codes) {
            formats[static_cast<std::size_t>(id)].second = code;
        }
        return formats;
    }();
    return table;
}

bool is_date_format_id(std::optional<std::int64_t> id)
{
    if (!id) {
        return false;
    }
    const std::int64_t v = *id;
    // Ids 27 to 36 count as dates although the table above has no code for them. Id 47 is a date
    // format, while 49, the text format, is not.
    return (v >= 14 && v <= 22) || (v >= 27 && v <= 36) || (v >= 45 && v <= 47);
}

} // namespace zedo::wps_spreadsheet_scoring
