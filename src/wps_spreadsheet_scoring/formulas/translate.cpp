/*
 * Rewrites a formula as if its cell had moved by some columns and rows: relative references shift,
 * parts marked "$" stay, and a reference pushed off the sheet becomes "#REF!". One scan from left
 * to right copies strings whole, tries a reference at each other position and copies a single
 * character where none fits. For a reference, the sheet prefix is split off first, then the column
 * and row parts are matched, moved and joined again. The parts are views into the formula, which
 * must stay alive throughout.
 */
#include "wps_spreadsheet_scoring/formulas/translate.h"

#include <optional>

#include "wps_spreadsheet_scoring/cell_reference.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The dot is not included; the callers that want it test for it themselves.
bool is_word(char c)
{
    return is_letter(c) || is_digit(c) || c == '_';
}

// One column or row part of a reference as written.
struct Part {
    bool absolute = false;
    // Without the "$"; a view into the formula.
    std::string_view text;
    // Index just past the part, where matching goes on.
    std::size_t end = 0;
};

std::optional<Part> match_column(std::string_view f, std::size_t i)
{
    Part part;
    if (i < f.size() && f[i] == '$') {
        part.absolute = true;
        ++i;
    }
    const std::size_t begin = i;
    // Stops after three letters even inside a longer word. The caller then refuses the word,
    // because neither ":" nor a row follows: "SHEET1" yields "SHE" and fails at "E".
    while (i < f.size() && i - begin < 3 && is_letter(f[i])) {
        ++i;
    }
    if (i == begin) {
        return std::nullopt;
    }
    part.text = f.substr(begin, i - begin);
    part.end = i;
    return part;
}

std::optional<Part> match_row(std::string_view f, std::size_t i)
{
    Part part;
    if (i < f.size() && f[i] == '$') {
        part.absolute = true;
        ++i;
    }
    // Rows start at 1 and carry no leading zero, so "A01" is not a reference. The number of digits
    // is not limited here but in move_row.
    if (i >= f.size() || !is_digit(f[i]) || f[i] == '0') {
        return std::nullopt;
    }
    const std::size_t begin = i;
    while (i < f.size() && is_digit(f[i])) {
        ++i;
    }
    part.text = f.substr(begin, i - begin);
    part.end = i;
    return part;
}

// A reference may not run into a name or be a function name in front of "(".
bool ends_cleanly(std::string_view f, std::size_t end)
{
    if (end < f.size() && is_word(f[end])) {
        return false;
    }
    // White space may stand before the bracket: in "LOG10 (5)" the letters and digits look like a
    // cell, but the "(" marks a function.
    while (end < f.size() && (f[end] == ' ' || f[end] == '\t' || f[end] == '\r' || f[end] == '\n')) {
        ++end;
    }
    return end >= f.size() || f[end] != '(';
}

// Returns the index just past "!", or nothing when no sheet name followed by "!" starts at `i`.
std::optional<std::size_t> match_sheet_prefix(std::string_view f, std::size_t i)
{
    if (i >= f.size()) {
        return std::nullopt;
    }
    std::size_t j = i + 1;
    if (f[i] == '\'') {
        while (true) {
            const auto quote = f.find('\'', j);
            if (quote == std::string_view::npos) {
                return std::nullopt;
            }
            // A doubled apostrophe belongs to the name, as in 'It''s'!A1.
            if (quote + 1 < f.size() && f[quote + 1] == '\'') {
                j = quote + 2;
                continue;
            }
            j = quote + 1;
            break;
        }
    } else if (is_letter(f[i]) || f[i] == '_') {
        while (j < f.size() && (is_word(f[j]) || f[j] == '.')) {
            ++j;
        }
    } else {
        return std::nullopt;
    }
    if (j < f.size() && f[j] == '!') {
        return j + 1;
    }
    return std::nullopt;
}

// Moves one part; nullopt when it leaves the sheet.
std::optional<std::string> move_column(const Part& part, std::int64_t delta)
{
    // Dereferenced unchecked: match_column only yields one to three letters, and this relies on
    // column_number accepting them.
    std::int64_t number = *column_number(part.text);
    if (!part.absolute) {
        number += delta;
    }
    // Column C moved by -2 is 3 - 2 = 1, so "A"; moved by -3 it is 0 and has left the sheet.
    if (number < 1) {
        return std::nullopt;
    }
    return std::string(part.absolute ? "$" : "") + column_letters(number);
}

std::optional<std::string> move_row(const Part& part, std::int64_t delta)
{
    std::optional<std::string> row = std::string(part.text);
    if (!part.absolute) {
        row = shift_row(part.text, delta);
    }
    // The digit limit also holds for an absolute row, which is otherwise copied unchanged.
    if (!row || row->size() > MAX_ROW_DIGITS) {
        return std::nullopt;
    }
    return std::string(part.absolute ? "$" : "") + *row;
}

// `end` is a position in the source, not the length of `text`, as moving can change the length:
// "A9" may become "A10".
struct Translated {
    std::size_t end = 0;
    std::string text;
};

// Tries the whole-column range, the whole-row range and the cell reference at position p, in that order.
std::optional<Translated> match_body(std::string_view f, std::size_t p, std::int64_t dc, std::int64_t dr)
{
    // One lost part spoils the whole reference: A:C moved one column left gives "#REF!", not a
    // range with one broken end.
    const auto join = [](std::optional<std::string> a, std::optional<std::string> b, const char* sep) {
        return (a && b) ? *a + sep + *b : std::string("#REF!");
    };
    // "A1:B2" does not fit here, since "1" and not ":" follows the column; it falls through to the
    // cell form.
    if (auto left = match_column(f, p); left && left->end < f.size() && f[left->end] == ':') {
        if (auto right = match_column(f, left->end + 1); right && ends_cleanly(f, right->end)) {
            return Translated{right->end, join(move_column(*left, dc), move_column(*right, dc), ":")};
        }
    }
    // Only the row delta applies: 3:5 moved down by 2 becomes 5:7.
    if (auto left = match_row(f, p); left && left->end < f.size() && f[left->end] == ':') {
        if (auto right = match_row(f, left->end + 1); right && ends_cleanly(f, right->end)) {
            return Translated{right->end, join(move_row(*left, dr), move_row(*right, dr), ":")};
        }
    }
    // Moved by one column and two rows, "$B3" becomes "$B5". The corners of "A1:B2" are matched
    // one at a time by the main scan, so each is moved on its own.
    if (auto column = match_column(f, p)) {
        if (auto row = match_row(f, column->end); row && ends_cleanly(f, row->end)) {
            return Translated{row->end, join(move_column(*column, dc), move_row(*row, dr), "")};
        }
    }
    return std::nullopt;
}

std::optional<Translated> match_reference(std::string_view f, std::size_t i, std::int64_t dc, std::int64_t dr)
{
    // Keeps a match from starting in the middle of a name or after a stray "$": "$$A1" is left
    // unchanged.
    if (i > 0 && (is_word(f[i - 1]) || f[i - 1] == '.' || f[i - 1] == '$')) {
        return std::nullopt;
    }
    if (const auto body_start = match_sheet_prefix(f, i)) {
        if (auto body = match_body(f, *body_start, dc, dr)) {
            // The sheet prefix is copied as written, even before a lost reference: "Sheet1!A1"
            // moved up one row gives "Sheet1!#REF!".
            body->text = std::string(f.substr(i, *body_start - i)) + body->text;
            return body;
        }
    }
    return match_body(f, i, dc, dr);
}

// Index just past the closing quote, with doubled quotes passed over. An unclosed string runs to
// the end of the formula, so nothing after its opening quote is moved.
std::size_t string_end(std::string_view f, std::size_t open)
{
    std::size_t j = open + 1;
    while (j < f.size()) {
        if (f[j] == '"') {
            if (j + 1 < f.size() && f[j + 1] == '"') {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return f.size();
}

} // namespace

std::string translate_formula(std::string_view formula, std::int64_t column_delta, std::int64_t row_delta)
{
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        // Strings are tested before references, so that text such as "A1" inside quotes is not
        // shifted.
        if (formula[i] == '"') {
            const std::size_t end = string_end(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (auto reference = match_reference(formula, i, column_delta, row_delta)) {
            out += reference->text;
            // Continues after the reference in the source, so a moved reference is never moved a
            // second time.
            i = reference->end;
            continue;
        }
        out += formula[i];
        ++i;
    }
    return out;
}

} // namespace zedo::wps_spreadsheet_scoring
