// The words a student reads: which words of a text of the Chinese interface are English.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::student_words {

/// Words every check allows: the names of products, programs, protocols and file kinds that the Chinese
/// interface names as they are (WPS, Excel, Python, IDLE, DHCP, docx ...).
const std::vector<std::string>& default_allowed();

/// The English words of `text` (UTF-8), in order: each maximal run of two or more ASCII letters that is
///   - not in `allowed` nor in default_allowed() (compared exactly; the lists hold each spelling allowed),
///   - not touching a digit (cell references "B3", identifiers "Q001", units "12pt" are not words),
///   - not followed by "(" (a formula's function: "SUM(", "VLOOKUP(") and not a file's name before an allowed
///     extension ("answer.docx"; the extensions themselves are allowed words),
///   - not inside a formula, that is, after a "=" that starts the text or follows a space or "：".
///   - not a colour code after "#" ("#FFFFFF").
/// Single letters (option letters, column letters) are never words.
std::vector<std::string> english_words(std::string_view text, const std::vector<std::string>& allowed = {});

/// Where a formula starts in `text`: the index after a "=" that begins the text or follows white space or a
/// full-width colon ("标准答案：=SUM(B2:B9)"), or npos.
std::size_t formula_start(std::string_view text);

} // namespace zedo::student_words
