#include "report_words.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "student_words.h"

namespace zedo::student_words {

namespace {

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_lower(char c)
{
    return (c >= 'a' && c <= 'z') || c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_name(char c)
{
    return is_letter(c) || is_digit(c) || c == '_';
}

void add(std::vector<ReportFault>& faults, const char* kind, std::string piece)
{
    const bool known = std::any_of(faults.begin(), faults.end(), [&](const ReportFault& fault) {
        return fault.kind == kind && fault.piece == piece;
    });
    if (!known) {
        faults.push_back({kind, std::move(piece)});
    }
}

// The extensions of the file names a report may show ("answer.docx" is no dotted path).
bool file_extension(std::string_view word)
{
    static constexpr std::string_view extensions[] = {"docx", "xlsx", "pptx", "zip", "mp4", "png", "jpg", "txt",
                                                      "csv",  "py",   "wav", "mp3"};
    return std::find(std::begin(extensions), std::end(extensions), word) != std::end(extensions);
}

// Names of the model and the rule language: snake_case names, indexes, dotted paths, raw page codes.
void internal_keys(std::string_view text, std::vector<ReportFault>& faults)
{
    const std::size_t formula = formula_start(text);
    const std::string_view plain = text.substr(0, formula == std::string_view::npos ? text.size() : formula - 1);
    for (std::size_t at = 0; at < plain.size();) {
        if (!is_name(plain[at])) {
            const char c = plain[at];
            if ((c == '[' && at + 1 < plain.size() && (is_digit(plain[at + 1]) || plain[at + 1] == '"')) ||
                (c == '&' && at + 1 < plain.size() && std::string_view("LCRPNDTFAZK\"").find(plain[at + 1]) !=
                                                          std::string_view::npos)) {
                add(faults, FAULT_INTERNAL, std::string(plain.substr(at, std::min<std::size_t>(8, plain.size() - at))));
            }
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < plain.size() && (is_name(plain[end]) || (plain[end] == '.' && end + 1 < plain.size() &&
                                                               is_lower(plain[end + 1]) && end > at &&
                                                               is_lower(plain[end - 1])))) {
            ++end;
        }
        const std::string_view word = plain.substr(at, end - at);
        const std::size_t dot = word.rfind('.');
        const bool snake = word.find('_') != std::string_view::npos &&
                           std::any_of(word.begin(), word.end(), [](char c) { return is_letter(c); });
        const bool dotted = dot != std::string_view::npos && !file_extension(word.substr(dot + 1));
        const bool indexed = end < plain.size() && plain[end] == '[';
        if (snake || dotted || (indexed && std::all_of(word.begin(), word.end(), is_lower))) {
            add(faults, FAULT_INTERNAL, std::string(word));
        }
        at = end;
    }
}

// A number of a text: its digits, decimals and what follows it.
struct Number {
    std::string text;
    int decimals = 0;
    std::string_view after;
};

// The numbers of a text outside cell references and names ("E2", "Sheet1", "Q001"), counts ("7/8") and list
// labels ("1．").
std::vector<Number> numbers_of(std::string_view text)
{
    std::vector<Number> found;
    for (std::size_t at = 0; at < text.size();) {
        if (!is_digit(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && is_digit(text[end])) {
            ++end;
        }
        int decimals = 0;
        if (end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1])) {
            ++end;
            while (end < text.size() && is_digit(text[end])) {
                ++end;
                ++decimals;
            }
        }
        const char before = at > 0 ? text[at - 1] : '\0';
        const char next = end < text.size() ? text[end] : '\0';
        const std::string_view after = text.substr(end);
        const bool reference = is_letter(before) || before == '$' || before == '_' || is_letter(next) || next == '_';
        const bool count = before == '/' || next == '/';
        const bool label = after.starts_with("．");
        if (!reference && !count && !label) {
            found.push_back({std::string(text.substr(at, end - at)), decimals, after});
        }
        at = end;
    }
    return found;
}

constexpr std::string_view MEASURES[] = {"厘米", "磅", "字符", "%"};

std::string_view unit_after(std::string_view after)
{
    while (after.starts_with(" ")) {
        after.remove_prefix(1);
    }
    for (const std::string_view unit : MEASURES) {
        if (after.starts_with(unit)) {
            return unit;
        }
    }
    return {};
}

void number_faults(std::string_view standard, std::string_view candidate, std::vector<ReportFault>& faults)
{
    const std::vector<Number> stated = numbers_of(standard);
    int places = -1;
    bool measured = false;
    for (const Number& number : stated) {
        places = std::max(places, number.decimals);
        measured = measured || !unit_after(number.after).empty();
    }
    // A number is shown to the decimals its step states, and to two where it states fewer (11.35磅 within
    // "11.3–11.4磅" says more than 11.4磅 would): more are the program's unrounded figures.
    const int allowed = std::max(places, 2);
    for (const Number& number : numbers_of(candidate)) {
        if (number.decimals > allowed) {
            add(faults, FAULT_UNROUNDED, number.text);
        }
        if (measured && unit_after(number.after).empty()) {
            add(faults, FAULT_NO_UNIT, number.text);
        }
    }
}

std::vector<std::string_view> clauses(std::string_view text)
{
    static constexpr std::string_view SEPARATOR = "；";
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(SEPARATOR, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) {
            return parts;
        }
        at = next + SEPARATOR.size();
    }
}

// The code points of a UTF-8 text, with where each starts.
std::vector<std::pair<char32_t, std::size_t>> code_points(std::string_view text)
{
    std::vector<std::pair<char32_t, std::size_t>> points;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        }
        points.emplace_back(point, at);
        at += length;
    }
    return points;
}

bool is_ideograph(char32_t point)
{
    return point >= 0x4E00 && point <= 0x9FFF;
}

// A word of two to MAX_WORD ideographs written twice in a row.
constexpr std::size_t MAX_WORD = 6;

void doubled_words(std::string_view text, std::vector<ReportFault>& faults)
{
    const auto points = code_points(text);
    const auto end_of = [&](std::size_t index) { return index < points.size() ? points[index].second : text.size(); };
    for (std::size_t start = 0; start < points.size(); ++start) {
        for (std::size_t length = 2; length <= MAX_WORD && start + 2 * length <= points.size(); ++length) {
            bool same = true;
            for (std::size_t k = 0; k < length && same; ++k) {
                same = is_ideograph(points[start + k].first) && points[start + k].first == points[start + length + k].first;
            }
            if (same) {
                add(faults, FAULT_DOUBLED,
                    std::string(text.substr(points[start].second, end_of(start + 2 * length) - points[start].second)));
            }
        }
    }
}

// A clause an answer says twice. Unset values ("未设置", "未设置自动编号") and answers the report leaves out for
// their size ("（内容较多，未列出）") read alike for every check they stand for.
void repeated_clauses(std::string_view text, std::vector<ReportFault>& faults)
{
    const std::vector<std::string_view> parts = clauses(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i].starts_with("未设置") || parts[i] == "（内容较多，未列出）") {
            continue;
        }
        if (std::find(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts.end(), parts[i]) != parts.end()) {
            add(faults, FAULT_REPEATED, std::string(parts[i]));
        }
    }
}

} // namespace

const std::vector<std::string>& report_allowed()
{
    static const std::vector<std::string> words = {
        // Fonts that the office programs write into a document by these names.
        "Arial", "Calibri", "Cambria", "Times", "New", "Roman", "Courier", "Consolas", "DejaVu", "Sans", "Serif",
        "Liberation",
        // PowerPoint's own name for its diagrams, which the Chinese program keeps.
        "SmartArt",
        // The name Calc gives a pivot table's average value field ("Average - 期评成绩"), which a candidate's
        // answer shows as the file holds it.
        "Average"};
    return words;
}

std::vector<ReportFault> report_faults(const ReportRow& row, const std::vector<std::string>& allowed)
{
    std::vector<ReportFault> faults;
    std::vector<std::string> words = allowed;
    words.insert(words.end(), report_allowed().begin(), report_allowed().end());
    for (const std::string* text : {&row.ordinal, &row.requirement, &row.standard_answer, &row.candidate_answer,
                                    &row.logic}) {
        for (std::string& word : english_words(*text, words)) {
            add(faults, FAULT_ENGLISH, std::move(word));
        }
    }
    for (const std::string* text : {&row.requirement, &row.standard_answer, &row.candidate_answer, &row.logic}) {
        internal_keys(*text, faults);
    }
    const std::vector<std::string_view> standard = clauses(row.standard_answer);
    const std::vector<std::string_view> candidate = clauses(row.candidate_answer);
    if (standard.size() == candidate.size()) {
        for (std::size_t index = 0; index < standard.size(); ++index) {
            number_faults(standard[index], candidate[index], faults);
        }
    } else {
        number_faults(row.standard_answer, row.candidate_answer, faults);
    }
    for (const std::string* text : {&row.requirement, &row.standard_answer, &row.candidate_answer}) {
        doubled_words(*text, faults);
    }
    // A candidate's clauses are read against the standard's where they answer it one for one; a row joined from
    // several details may answer one check for each detail that names it.
    repeated_clauses(row.standard_answer, faults);
    if (standard.size() == candidate.size()) {
        repeated_clauses(row.candidate_answer, faults);
    }
    if (row.candidate_answer.empty()) {
        add(faults, FAULT_UNSET, "");
    }
    if (row.logic.empty()) {
        add(faults, FAULT_LOGIC, "");
    }
    if (row.ordinal.empty()) {
        add(faults, FAULT_ORDINAL, "");
    }
    return faults;
}

} // namespace zedo::student_words
