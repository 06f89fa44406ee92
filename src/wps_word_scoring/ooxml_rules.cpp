/*
 * Scores rules that compare one value of the document model with an expectation. The model is read
 * once per document; each rule then picks a value by a dotted selector, an operator judges it, and
 * the outcome becomes a row that goes into the summary. A target that can't be found gives an
 * incomplete row rather than a wrong one, but an unknown operator raises and ends the whole call.
 */
#include "wps_word_scoring/ooxml_rules.h"

#include <cmath>
#include <map>

#include "base/errors.h"
#include "base/numbers.h"
#include "wps_spreadsheet_scoring/value_words.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/result.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

namespace {

// One step of a selector: a map key, and the position in the sequence found there if brackets
// follow.
struct Piece {
    std::string key;
    std::optional<std::size_t> index;
};

// "rows[2]" becomes key "rows" with index 2, and "rows" has no index. "[2]", "rows[]" and
// "rows[1][2]" are rejected; in the last, the inner bracket is not a digit.
std::optional<Piece> parse_piece(std::string_view piece)
{
    const std::size_t open = piece.find('[');
    Piece parsed{std::string(piece.substr(0, open)), std::nullopt};
    if (parsed.key.empty()) {
        return std::nullopt;
    }
    if (open == std::string_view::npos) {
        return parsed;
    }
    const std::string_view digits = piece.substr(open + 1);
    // The size includes the closing bracket, so this admits 1 to 18 digits. That keeps the index
    // below 10^18, which a 64-bit size can hold without overflow.
    if (digits.size() < 2 || digits.back() != ']' || digits.size() > 19) {
        return std::nullopt;
    }
    std::size_t index = 0;
    for (char c : digits.substr(0, digits.size() - 1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    parsed.index = index;
    return parsed;
}

} // namespace

// A rule without an operator compares for equality.
std::string rule_operator(const base::Value& rule)
{
    const base::Value* name = rule.get("operator");
    return name == nullptr ? "equals" : value_text(*name);
}

// An empty result means the path does not exist; a null stored at the end of the path is returned
// as a null value, and evaluate_rule treats the two differently. The walk moves a pointer through
// the model and copies only the final value.
std::optional<base::Value> select_value(const base::Value& model, std::string_view selector)
{
    if (selector.empty()) {
        return std::nullopt;
    }
    const base::Value* current = &model;
    std::size_t start = 0;
    // The comparison includes the end so that a trailing dot gives one more, empty piece, which
    // fails to parse. For "a." the second round starts at 2, the size of the text; for "a" the
    // start moves to 2, past the size of 1, and the loop ends.
    while (start <= selector.size()) {
        const std::size_t dot = std::min(selector.find('.', start), selector.size());
        const auto piece = parse_piece(selector.substr(start, dot - start));
        if (!piece || !current->is_map()) {
            return std::nullopt;
        }
        current = current->get(piece->key);
        if (current == nullptr) {
            return std::nullopt;
        }
        if (piece->index) {
            // An index on anything but a sequence, or one past its end, counts as a missing
            // target.
            if (!current->is_sequence() || current->items().size() <= *piece->index) {
                return std::nullopt;
            }
            current = &current->items()[*piece->index];
        }
        start = dot + 1;
    }
    return *current;
}

bool equals_operator(const base::Value& candidate, const base::Value& expected, const base::Value& tolerance)
{
    const auto number = to_float(candidate);
    const auto target = to_float(expected);
    // Without a tolerance the numbers must match exactly.
    const auto allowed = tolerance.is_null() ? std::optional<double>(0.0) : to_float(tolerance);
    if (number && target && allowed) {
        // The limit is inclusive: 10.5 against 10 passes with a tolerance of 0.5. If any of the
        // three values is not numeric, the general comparison below decides and the tolerance has
        // no effect.
        return std::fabs(*number - *target) <= *allowed;
    }
    return base::loose_equal(candidate, expected);
}

// The meaning follows the candidate: a substring for text, an equal item for sequences and sets,
// an equal key for maps. Any other kind contains nothing.
bool contains_operator(const base::Value& candidate, const base::Value& expected)
{
    if (candidate.is_text()) {
        return expected.is_text() && candidate.as_text().find(expected.as_text()) != std::string::npos;
    }
    if (candidate.is_sequence() || candidate.is_any_set()) {
        for (const base::Value& item : candidate.items()) {
            if (base::loose_equal(item, expected)) {
                return true;
            }
        }
        return false;
    }
    if (candidate.is_map()) {
        for (const auto& entry : candidate.as_map()) {
            if (base::loose_equal(entry.key, expected)) {
                return true;
            }
        }
    }
    return false;
}

std::optional<bool> apply_operator(std::string_view operator_name, const base::Value& candidate,
                                   const base::Value& expected, const base::Value& tolerance, bool strict_range)
{
    // An empty result is reserved for an unknown operator name. An expectation of the wrong shape
    // gives false instead, so callers can tell a faulty name from a failed comparison.
    if (operator_name == "equals") {
        return equals_operator(candidate, expected, tolerance);
    }
    if (operator_name == "one_of") {
        if (!expected.is_sequence() && !expected.is_any_set()) {
            return false;
        }
        for (const base::Value& item : expected.items()) {
            // The tolerance applies to each alternative separately.
            if (equals_operator(candidate, item, tolerance)) {
                return true;
            }
        }
        return false;
    }
    if (operator_name == "contains") {
        return contains_operator(candidate, expected);
    }
    if (operator_name != "range") {
        return std::nullopt;
    }
    const auto allowed = tolerance.is_null() ? std::optional<double>(0.0) : to_float(tolerance);
    if (!expected.is_sequence() || expected.items().size() != 2 || !allowed) {
        return false;
    }
    const auto lower = to_float(expected.items()[0]);
    const auto upper = to_float(expected.items()[1]);
    const auto number = strict_range ? std::optional<double>(float_of(candidate)) : to_float(candidate);
    // Both ends are inclusive and the tolerance widens each: 10 to 12 with 0.5 accepts 9.5 to
    // 12.5. A bound that is not numeric makes the result false.
    return lower && upper && number && *lower - *allowed <= *number && *number <= *upper + *allowed;
}

base::Value evaluate_rule(const base::Value& model, const base::Value& rule)
{
    const base::Value* selector = rule.get("selector");
    const auto selected = selector != nullptr && selector->is_text() ? select_value(model, selector->as_text())
                                                                      : std::nullopt;
    const std::string name = rule_operator(rule);
    const base::Value* expected = rule.get("expected");
    const base::Value* tolerance = rule.get("tolerance");
    if (!selected) {
        // The operator is checked even when the target is missing: a faulty rule is a configuration error.
        if (!apply_operator(name, base::Value(), base::Value(), base::Value(), false)) {
            throw base::ValueError("unknown OOXML rule operator: " + name);
        }
        return make_word_row(rule, "incomplete", base::Value(), true);
    }
    const auto holds = apply_operator(name, *selected, expected == nullptr ? base::Value() : *expected,
                                      tolerance == nullptr ? base::Value() : *tolerance, false);
    if (!holds) {
        throw base::ValueError("unknown OOXML rule operator: " + name);
    }
    // The selector can be dereferenced because a value was selected only if the selector exists
    // and is text.
    return make_word_row(rule, *holds ? "correct" : "wrong", ooxml_answer_in_words(selector->as_text(), *selected),
                         true);
}

base::Value ooxml_answer_in_words(std::string_view selector, const base::Value& value)
{
    // Nothing selected stays null: the report shows a missing value as missing.
    if (value.is_null())
        return value;
    return base::Value(wps_spreadsheet_scoring::value_in_words(selector, value));
}

// Errors in opening or reading the document leave this function before any row exists. Rules of
// other engines are skipped, so there may be fewer rows than rules.
base::Value score_ooxml(const std::filesystem::path& document_path, const base::Value& rules)
{
    const base::Value model = DocxPackage(document_path).document_model();
    base::Value rows = base::Value::list();
    for (const base::Value& rule : rules.items()) {
        const base::Value* engine = rule.get("engine");
        if (engine != nullptr && engine->is_text() && engine->as_text() == "ooxml") {
            rows.append(evaluate_rule(model, rule));
        }
    }
    return summarize_rows(rows);
}

} // namespace zedo::wps_word_scoring
