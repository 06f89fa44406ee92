/*
 * Decides whether one sidecar question may be used, and has its row built only when every rule
 * holds. check_keys comes first and proves that the required members exist, which lets later
 * checks dereference them. check_options then yields the option letters, the answers and whether
 * partial scores occur, and the checks of the standard lines and order build on that result. The
 * sidecar's spreadsheet flag switches to stricter rules throughout, and a failed check raises a
 * ValueError with one shared message.
 */
#include "subjects/ms65/verified_question.h"

#include <algorithm>
#include <set>

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::subjects::ms65_verified {

namespace {

using base::ValueError;

void require(bool condition) {
    if (!condition) {
        throw ValueError(INVALID);
    }
}

// Limits for one text. The length is counted in code points, not bytes, so a Chinese character
// counts as one. `multi_line` admits the line feed only, and `angle_brackets` admits "<" and ">".
struct TextRule {
    std::size_t max_length;
    bool may_be_empty;
    bool multi_line;
    bool angle_brackets;
};

void check_text(const Value* value, const TextRule& rule) {
    require(value != nullptr && value->is_text());
    const std::string& text = value->as_text();
    // Only a truly empty text profits from `may_be_empty`; a text of nothing but spaces is refused
    // further down under every rule.
    if (text.empty()) {
        require(rule.may_be_empty);
        return;
    }
    std::size_t pos = 0;
    std::size_t length = 0;
    bool blank = true;
    while (pos < text.size()) {
        const char32_t c = base::next_code_point(text, pos);
        ++length;
        const bool line_feed = c == U'\n' && rule.multi_line;
        // Tabs and carriage returns fall below 0x20 and are refused even in multi-line texts, as
        // are DEL and surrogate code points.
        require((c >= 0x20 || line_feed) && c != 0x7F && (c < 0xD800 || c > 0xDFFF));
        require(rule.angle_brackets || (c != U'<' && c != U'>'));
        blank = blank && base::is_space(c);
    }
    require(!blank && length <= rule.max_length);
}

bool is_int_in(const Value* value, long long low, long long high) {
    // The fit test comes before the conversion, so a huge integer cannot be cut down to a value
    // inside the range. Null gives false, which spares callers a test of their own.
    if (value == nullptr || !value->is_int() || !value->as_int().fits_slong_p()) {
        return false;
    }
    const long number = value->as_int().get_si();
    return number >= low && number <= high;
}

bool is_lower_hex(const std::string& text, std::size_t length) {
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void check_image_path(const Value* value, const Sidecar& sidecar) {
    require(value != nullptr && value->is_text());
    const std::string& path = value->as_text();
    const std::string prefix = sidecar.folder;
    // The exact length leaves room for 64 digits and ".png" only, so no subfolder can follow the
    // prefix. For the word sidecar the prefix has 32 characters and the path must have 100.
    require(path.starts_with(prefix) && path.ends_with(".png") && path.size() == prefix.size() + 64 + 4);
    require(is_lower_hex(path.substr(prefix.size(), 64), 64));
}

// A score is 0 or 1 as a whole number, or one of the exact tenths 0.1 to 0.9 that the reader keeps as decimals.
bool valid_score(const Value& score) {
    if (score.is_int()) {
        return score.as_int() == 0 || score.as_int() == 1;
    }
    if (!score.is_decimal()) {
        return false;
    }
    const auto& d = score.as_decimal();
    // One digit with exponent -1: coefficient 5 means 0.5. Coefficient 50 with exponent -2 has the
    // same value but is refused.
    return d.is_finite() && !d.negative && d.exponent == -1 && d.coefficient >= 1 && d.coefficient <= 9;
}

bool is_tenth(const Value& score) {
    // Meant for scores that valid_score has accepted; among those, a decimal can only be one of
    // the tenths.
    return score.is_decimal();
}

std::vector<std::string> option_letters(const Value& options, const Sidecar& sidecar) {
    require(options.is_map());
    std::vector<std::string> letters;
    for (const auto& entry : options.as_map()) {
        require(entry.key.is_text());
        letters.push_back(entry.key.as_text());
    }
    std::sort(letters.begin(), letters.end());
    const std::size_t count = letters.size();
    // Four options exactly for a spreadsheet question, three to seven (A to G) for the others.
    require(sidecar.spreadsheet ? count == 4 : (count >= 3 && count <= 7));
    for (std::size_t i = 0; i < count; ++i) {
        // After sorting, each position must hold its own letter, so gaps are refused: with A, B, D
        // the third place expects C.
        require(letters[i] == std::string(1, static_cast<char>('A' + i)));
    }
    return letters;
}

void check_keys(const Value& question, const Sidecar& sidecar) {
    static const std::set<std::string> required = {
        "internal_id", "sequence", "chapter", "knowledge_point", "title", "options", "observed_option_scores",
        "reference_answer", "analysis", "exam_sessions", "latest_exam_month", "evidence"};
    std::set<std::string> optional = {"question_image", "analysis_image", "option_images", "standard_order"};
    if (!sidecar.spreadsheet) {
        optional.insert("standard_score_lines");
    }
    require(question.is_map());
    std::size_t found = 0;
    for (const auto& entry : question.as_map()) {
        require(entry.key.is_text());
        const std::string& key = entry.key.as_text();
        require(required.count(key) || optional.count(key));
        // Counts the required keys while unknown ones are refused above. Since the keys of a map
        // are distinct, reaching the full count of 12 means that none is missing.
        found += required.count(key);
    }
    require(found == required.size());
}

void check_sessions(const Value& question) {
    const Value* sessions = question.get("exam_sessions");
    require(sessions != nullptr && sessions->is_list() && !sessions->items().empty() && sessions->items().size() <= 128);
    // One above the highest session allowed, so the first entry may be 10000. Each later one must
    // be smaller, which also rules out repeats: 35, 34, 30 passes and 35, 35 does not.
    long previous = 10001;
    for (const auto& session : sessions->items()) {
        require(is_int_in(&session, 1, 10000) && session.as_int().get_si() < previous);
        previous = session.as_int().get_si();
    }
    const Value* month = question.get("latest_exam_month");
    require(month != nullptr && month->is_text() && month->as_text().size() == 7 && month->as_text()[4] == '-');
    const std::string& text = month->as_text();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Digits are confirmed before std::stoi runs, so the conversion cannot throw. The year may be
    // any four digits; only the month is held to 1 to 12.
    require(std::all_of(text.begin(), text.begin() + 4, digit) && digit(text[5]) && digit(text[6]));
    const int number = std::stoi(text.substr(5));
    require(number >= 1 && number <= 12);
    const Value* evidence = question.get("evidence");
    // Two members in all, and both named hashes must be found, so nothing else can be present.
    require(evidence != nullptr && evidence->is_map() && evidence->as_map().size() == 2);
    for (const char* key : {"receipt_sha256", "metadata_sha256"}) {
        const Value* hash = evidence->get(key);
        require(hash != nullptr && hash->is_text() && is_lower_hex(hash->as_text(), 64));
    }
}

} // namespace

namespace {

// What check_options learns for the later checks: the option letters in order, the letters that
// score a full 1, and whether any option scores a tenth.
struct Scored {
    std::vector<std::string> letters;
    std::vector<std::string> answers;
    bool weighted = false;
};

Scored check_options(const Value& question, const Sidecar& sidecar) {
    Scored scored;
    scored.letters = option_letters(*question.get("options"), sidecar);
    const Value* images = question.get("option_images");
    if (images != nullptr) {
        require(images->is_map());
        for (const auto& entry : images->as_map()) {
            // Images may cover only some of the options, but an image for a letter that is not an
            // option is refused.
            require(entry.key.is_text() &&
                    std::count(scored.letters.begin(), scored.letters.end(), entry.key.as_text()) == 1);
            check_image_path(&entry.value, sidecar);
        }
    }
    const TextRule option_rule{4096, false, !sidecar.spreadsheet, !sidecar.spreadsheet};
    const Value* scores = question.get("observed_option_scores");
    // Equal sizes here and a successful lookup for each letter below mean that the scores cover
    // exactly the options.
    require(scores->is_map() && scores->as_map().size() == scored.letters.size());
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& letter : scored.letters) {
        const Value& text = *question.get("options")->get(letter);
        const Value* image = images != nullptr ? images->get(letter) : nullptr;
        TextRule rule = option_rule;
        // An option may go without text only when it has an image to show instead.
        rule.may_be_empty = image != nullptr;
        check_text(&text, rule);
        // Text and image are compared together, so two spreadsheet options may share a text if
        // their images differ. Other sidecars may repeat an option.
        const bool distinct = pairs.insert({text.as_text(), image != nullptr ? image->as_text() : ""}).second;
        require(!sidecar.spreadsheet || distinct);
        const Value* score = scores->get(letter);
        require(score != nullptr && valid_score(*score));
        scored.weighted = scored.weighted || is_tenth(*score);
        // Only a whole 1 makes an answer. An option scoring 0.9 sets `weighted` but is not listed
        // as one.
        if (score->is_int() && score->as_int() == 1) {
            scored.answers.push_back(letter);
        }
    }
    // A question whose scores are all zeros and tenths has no answer and is refused; a spreadsheet
    // question must have exactly one.
    require(!scored.answers.empty() && (!sidecar.spreadsheet || scored.answers.size() == 1));
    return scored;
}

// Sort key of a score: tenths, so that 1 is 10 and 0.5 is 5.
long tenths(const Value& score) {
    return score.is_int() ? score.as_int().get_si() * 10 : score.as_decimal().coefficient.get_si();
}

void check_standard_lines(const Value& question, const Scored& scored) {
    const Value* lines = question.get("standard_score_lines");
    if (lines == nullptr) {
        return;
    }
    require(lines->is_list() && !lines->items().empty() && lines->items().size() <= 32);
    for (const auto& pair : lines->items()) {
        // Each line is a pair of an option letter and a score. Letters may repeat from line to
        // line, unlike in the standard order.
        require(pair.is_list() && pair.items().size() == 2 && pair.items()[0].is_text());
        require(std::count(scored.letters.begin(), scored.letters.end(), pair.items()[0].as_text()) == 1);
        require(valid_score(pair.items()[1]));
    }
}

void check_standard_order(const Value& question, const Scored& scored, const Sidecar& sidecar) {
    const Value* order = question.get("standard_order");
    if (order == nullptr) {
        // Without an order, a question with several answers or partial scores needs standard score
        // lines. check_keys does not admit those for a spreadsheet, so a spreadsheet question with
        // a partial score must give an order.
        require(!(scored.weighted || scored.answers.size() > 1) || question.get("standard_score_lines") != nullptr);
        return;
    }
    require(order->is_list() && !order->items().empty() && order->items().size() <= scored.letters.size());
    const Value& scores = *question.get("observed_option_scores");
    std::set<std::string> listed;
    // Ten tenths is the highest score there is, so the first letter always passes the comparison.
    long previous = 10;
    for (const auto& letter : order->items()) {
        require(letter.is_text() && std::count(scored.letters.begin(), scored.letters.end(), letter.as_text()) == 1);
        require(listed.insert(letter.as_text()).second);
        const long score = tenths(*scores.get(letter.as_text()));
        // Spreadsheet scores may stay level or fall along the order: 1, 0.5, 0.5 is compared as
        // 10, 5, 5 and passes, while 0.5 before 1 fails.
        require(!sidecar.spreadsheet || score <= previous);
        previous = score;
    }
    for (const auto& letter : scored.letters) {
        // Every option that scores must be listed, while zero scorers may be left out. With A at
        // 1, B at 0.5 and the rest at 0, the order A, B is enough but A alone is not.
        require(tenths(*scores.get(letter)) == 0 || listed.count(letter));
    }
}

} // namespace

Value verified_choice_row(const Value& question, const Sidecar& sidecar) {
    check_keys(question, sidecar);
    // The upper bound is the largest signed 32-bit value, so an accepted number fits a long on
    // every platform.
    require(is_int_in(question.get("internal_id"), 1, 2147483647) && is_int_in(question.get("sequence"), 1, 2147483647));
    for (const char* key : {"chapter", "knowledge_point"}) {
        const Value* value = question.get(key);
        // Both members must repeat the sidecar's chapter exactly, so a question filed under the
        // wrong sidecar is refused.
        require(value->is_text() && value->as_text() == sidecar.chapter);
    }
    for (const char* key : {"question_image", "analysis_image"}) {
        if (const Value* image = question.get(key)) {
            check_image_path(image, sidecar);
        }
    }
    const Scored scored = check_options(question, sidecar);
    const bool angles = !sidecar.spreadsheet;
    // The title may be empty only when a question image takes its place. For a spreadsheet it must
    // also be a single line without angle brackets.
    check_text(question.get("title"), {4096, question.get("question_image") != nullptr, !sidecar.spreadsheet, angles});
    check_text(question.get("analysis"), {16384, true, true, angles});
    check_text(question.get("reference_answer"), {4096, true, true, angles});
    check_standard_lines(question, scored);
    check_standard_order(question, scored, sidecar);
    check_sessions(question);
    return build_verified_row(question, scored.answers, sidecar);
}

} // namespace zedo::subjects::ms65_verified
