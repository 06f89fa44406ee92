/*
 * Finds English words by scanning the text byte by byte for runs of ASCII letters and dropping
 * each run that its surroundings or the allowed lists excuse. Bytes of a multi-byte UTF-8
 * character are all above 0x7F, so Chinese text only separates runs. english_words asks
 * formula_start once, before its loop, and compares every run's position with that index.
 */
#include "student_words.h"

#include <algorithm>

namespace zedo::student_words {

namespace {

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// For "标准答案：=SUM(B2:B9)" the four characters and the colon take 15 bytes, so "=" is at 15 and the
// result is 16. The "=" in "a=b" is passed over and the search goes on behind it. A text ending in
// such a "=" gives its size, not npos.
std::size_t formula_start(std::string_view text)
{
    static constexpr std::string_view COLON = "：";
    for (std::size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
        // The test for 0 comes first because the others read the byte before "=".
        if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n' ||
            (at >= COLON.size() && text.substr(at - COLON.size(), COLON.size()) == COLON)) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

namespace {

bool allowed_word(std::string_view word, const std::vector<std::string>& allowed)
{
    const auto in = [word](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    return in(allowed) || in(default_allowed());
}

} // namespace

const std::vector<std::string>& default_allowed()
{
    static const std::vector<std::string> words = {
        "WPS", "Office", "Word", "Excel", "PowerPoint", "Python", "IDLE", "Windows", "ZEDO", "Karvo",
        "IP", "TCP", "UDP", "DHCP", "DNS", "HTTP", "HTTPS", "URL", "MAC", "VLAN", "OSPF", "RIP", "POS", "CERNET",
        "docx", "xlsx", "pptx", "py", "txt", "csv", "zip", "png", "jpg", "AI",
    };
    return words;
}

std::vector<std::string> english_words(std::string_view text, const std::vector<std::string>& allowed)
{
    std::vector<std::string> found;
    const std::size_t formula = formula_start(text);
    std::size_t at = 0;
    while (at < text.size()) {
        if (!is_letter(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && is_letter(text[end])) {
            ++end;
        }
        const std::string_view word = text.substr(at, end - at);
        const char before = at > 0 ? text[at - 1] : '\0';
        const char after = end < text.size() ? text[end] : '\0';
        // A file's name before an extension the lists allow ("answer.docx"); the extension is an allowed word.
        bool file_name = false;
        // In "answer.docx" the run "answer" ends at the dot and "docx" is looked up. With no
        // letters behind the dot, as at a sentence's end, there is no extension and the run is
        // judged as a word.
        if (after == '.') {
            std::size_t extension_end = end + 1;
            while (extension_end < text.size() && is_letter(text[extension_end])) {
                ++extension_end;
            }
            file_name = extension_end > end + 1 && allowed_word(text.substr(end + 1, extension_end - end - 1), allowed);
        }
        // A colour code ("#FFFFFF") is no word either.
        const bool skipped = word.size() < 2 || is_digit(before) || is_digit(after) || after == '(' || file_name ||
                             before == '#' ||
                             (formula != std::string_view::npos && at >= formula) || allowed_word(word, allowed);
        if (!skipped) {
            found.emplace_back(word);
        }
        at = end;
    }
    return found;
}

} // namespace zedo::student_words
