/*
 * Turns cell references written as text into column numbers and row strings, and does the
 * arithmetic that moves and compares them. Columns become 64-bit integers, while rows stay decimal
 * text, so comparison and shifting work digit by digit. A range is parsed as two single references
 * whose columns and rows are then sorted separately. The row helpers rely on text without leading
 * zeros, which the parser enforces and the shifts preserve.
 */
#include "wps_spreadsheet_scoring/cell_reference.h"

#include <algorithm>

namespace zedo::wps_spreadsheet_scoring {

namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Refusing a leading zero rules out row 0 and also keeps one spelling per row, which compare_rows
// needs because it treats longer text as the greater number.
bool valid_row_text(std::string_view row)
{
    return !row.empty() && row.size() <= MAX_ROW_DIGITS && row.front() != '0' &&
           std::all_of(row.begin(), row.end(), is_ascii_digit);
}

// Adds or subtracts a small magnitude on a decimal digit string, schoolbook style, so that rows of up to 100
// digits move exactly.
std::string add_magnitude(std::string digits, std::uint64_t amount)
{
    std::size_t i = digits.size();
    // The whole amount starts as the carry and is worked off from the last digit: "95" plus 17
    // gives 22, writes 2 and carries 2, then 11 writes 1 and carries 1, which is prepended to make
    // "112".
    std::uint64_t carry = amount;
    while (carry != 0) {
        if (i == 0) {
            digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
            carry /= 10;
            continue;
        }
        --i;
        const std::uint64_t sum = static_cast<std::uint64_t>(digits[i] - '0') + carry;
        digits[i] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    return digits;
}

// Subtracts a smaller decimal digit string from a larger one (both without leading zeros).
std::string subtract_digits(const std::string& larger, const std::string& smaller)
{
    std::string result = larger;
    int borrow = 0;
    for (std::size_t k = 0; k < result.size(); ++k) {
        // k counts from the right-hand end, so digits of equal weight meet even when the lengths
        // differ.
        const std::size_t i = result.size() - 1 - k;
        const int subtrahend = k < smaller.size() ? smaller[smaller.size() - 1 - k] - '0' : 0;
        int value = (result[i] - '0') - subtrahend - borrow;
        borrow = value < 0 ? 1 : 0;
        result[i] = static_cast<char>('0' + (value + 10 * borrow));
    }
    // Borrowing can leave zeros in front: "100" minus "1" becomes "099" and is trimmed to "99".
    const auto first = result.find_first_not_of('0');
    return first == std::string::npos ? "0" : result.substr(first);
}

} // namespace

std::optional<std::int64_t> column_number(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3 || !std::all_of(letters.begin(), letters.end(), is_ascii_letter)) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    for (char c : letters) {
        const char upper = (c >= 'a') ? static_cast<char>(c - 'a' + 'A') : c;
        // There is no zero digit, as A counts 1 and Z counts 26, so "AB" is 1 * 26 + 2 = 28.
        number = number * 26 + (upper - 'A' + 1);
    }
    return number;
}

std::string column_letters(std::int64_t number)
{
    std::string letters;
    while (number > 0) {
        // Taking one off first lets Z end a group: 26 gives rest 25 and stops at "Z", while 28
        // gives B, then 1 gives A, for "AB".
        const std::int64_t rest = (number - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + rest));
        number = (number - 1) / 26;
    }
    return letters;
}

std::optional<CellPosition> parse_cell_reference(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    const std::size_t letters_begin = i;
    while (i < text.size() && is_ascii_letter(text[i])) {
        ++i;
    }
    const auto column = column_number(text.substr(letters_begin, i - letters_begin));
    if (!column) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    const std::string_view row = text.substr(i);
    if (!valid_row_text(row)) {
        return std::nullopt;
    }
    return CellPosition{*column, std::string(row)};
}

std::optional<CellRange> parse_range_reference(std::string_view text)
{
    const auto colon = text.find(':');
    const auto first = parse_cell_reference(text.substr(0, colon));
    if (!first) {
        return std::nullopt;
    }
    auto second = first;
    if (colon != std::string_view::npos) {
        // A second colon ends up in this half and fails the row check, so "A1:B2:C3" gives
        // nullopt.
        second = parse_cell_reference(text.substr(colon + 1));
        if (!second) {
            return std::nullopt;
        }
    }
    // Opposite corners may come in either order: "C9:A10" becomes columns 1 to 3 and rows 9 to 10.
    const bool rows_in_order = compare_rows(first->row, second->row) <= 0;
    return CellRange{std::min(first->column, second->column), rows_in_order ? first->row : second->row,
                     std::max(first->column, second->column), rows_in_order ? second->row : first->row};
}

bool range_contains(const CellRange& range, const CellPosition& position)
{
    return position.column >= range.first_column && position.column <= range.last_column &&
           compare_rows(position.row, range.first_row) >= 0 && compare_rows(position.row, range.last_row) <= 0;
}

int compare_rows(std::string_view left, std::string_view right)
{
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<std::string> shift_row(std::string_view row, std::int64_t delta)
{
    if (delta >= 0) {
        return add_magnitude(std::string(row), static_cast<std::uint64_t>(delta));
    }
    // Adding one before negating keeps the most negative delta within range, where a plain
    // negation would overflow.
    const std::uint64_t amount = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    const std::string amount_text = std::to_string(amount);
    if (compare_rows(row, amount_text) <= 0) {
        return std::nullopt;
    }
    return subtract_digits(std::string(row), amount_text);
}

std::optional<std::int64_t> row_difference(std::string_view left, std::string_view right)
{
    if (left.size() > 18 || right.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(std::string(left)) - std::stoll(std::string(right));
}

} // namespace zedo::wps_spreadsheet_scoring
