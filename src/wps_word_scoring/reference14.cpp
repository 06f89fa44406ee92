/*
 * Turns a candidate document into a flat table of named values once, in the constructor, and then
 * answers rules by looking names up in it. Paragraphs are found by their text, and their
 * properties are gathered into lists so that one rule can judge a whole family of headings or
 * bodies. A ValueError from the theme or the table model becomes a message under the names it
 * affects, and evaluate() consults these messages before the values. Evaluating a rule changes
 * nothing, so rules can be judged in any order.
 */
#include "wps_word_scoring/reference14.h"

#include <cmath>

#include "base/text.h"
#include "wps_word_scoring/paragraph_view.h"
#include "wps_word_scoring/value_numbers.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

// The position in this list becomes part of a property name: 庐山 fills heading0.underline and 九华山
// fills heading3.underline, so reordering would make existing rules test another heading.
const char* const HEADINGS[] = {"庐山", "龙虎山", "黄山", "九华山"};
// Opening words of the body paragraphs. Their order fixes which entry of the body lists belongs to
// which paragraph.
const char* const BODIES[] = {"中国四大名山分别", "又名匡山", "位于江西省鹰潭市", "古称黟山", "古称陵阳山"};
// Each key must be one that reference14_paragraph_properties() sets, because the family loop
// dereferences the lookup without a test.
const char* const FAMILY_KEYS[] = {"font_name", "font_size_pt", "bold", "first_line_chars", "line_pt", "line_rule"};
// Row and column, both counted from zero and kept as text because they serve as index and as part
// of the name: 5 and 4 give table.cell5_4, the fifth cell of the sixth row.
const char* const CELL_NAMES[][2] = {{"1", "5"}, {"2", "5"}, {"3", "5"}, {"4", "5"},
                                     {"5", "4"}, {"5", "3"}, {"5", "2"}, {"5", "1"}};

formats::XmlDocument load_document(const DocxPackage& package)
{
    auto document = package.xml("word/document.xml");
    if (!document) {
        throw DocxPackageError("DOCX package has no word/document.xml");
    }
    return std::move(*document);
}

// Returns the first match in document order among the direct children of the body, so text inside
// table cells is not found and a later duplicate is ignored.
const XmlElement* find_paragraph(const XmlElement* body, const std::function<bool(const std::string&)>& match)
{
    for (const XmlElement* paragraph : wxml::children(body, ns::w, "p")) {
        if (match(wxml::w_text(paragraph))) {
            return paragraph;
        }
    }
    return nullptr;
}

std::string without_blanks(const std::string& text)
{
    std::string result;
    for (const std::string& piece : base::split_whitespace(text)) {
        result += piece;
    }
    return result;
}

// A property list matches when it is non-empty and every element matches; null never matches.
bool matches(const base::Value& value, const base::Value& expected, double tolerance)
{
    // The expectation is held against each entry, not paired with it by position, and nested lists
    // recurse: [[16.0, 16.0], [15.5]] meets 16 with tolerance 0.5, while [[16.0], []] fails on its
    // empty inner list.
    if (value.is_sequence()) {
        if (value.items().empty()) {
            return false;
        }
        for (const base::Value& item : value.items()) {
            if (!matches(item, expected, tolerance)) {
                return false;
            }
        }
        return true;
    }
    // Tested before the comparison so that a missing property fails even a rule that expects null.
    if (value.is_null()) {
        return false;
    }
    // The kind of the expectation picks the comparison: the tolerance, inclusive at its bound,
    // counts only for numbers, and a value that cannot be converted to a number fails.
    if (expected.is_number()) {
        const auto number = to_float(value);
        const auto target = to_float(expected);
        return number && target && std::fabs(*number - *target) <= tolerance;
    }
    return base::loose_equal(value, expected);
}

} // namespace

Reference14Evaluator::Reference14Evaluator(const std::filesystem::path& document_path)
    : m_package(document_path), m_document(load_document(m_package))
{
    // A theme that raises ValueError costs one property only: the colours stay empty, the message
    // is kept for the shape's text colour, and the rest is still computed.
    try {
        if (const auto theme = m_package.xml("word/theme/theme1.xml")) {
            m_theme = reference14_theme(theme->root());
        }
    } catch (const base::ValueError& error) {
        m_errors["shape.text_color"] = error.what();
    }
    compute();
}

void Reference14Evaluator::record_error(std::initializer_list<std::string> names, const std::string& message)
{
    for (const std::string& name : names) {
        m_errors[name] = message;
    }
}

void Reference14Evaluator::compute()
{
    const XmlElement& root = m_document.root();
    const XmlElement* body = child(&root, ns::w, "body");
    compute_page(root);
    compute_paragraph_families(body);
    compute_table(root);
    compute_header_footer(root);
    compute_shape(body);
}

namespace {

// A first-line indent stored in twips rather than characters (as LibreOffice stores it) counts in characters
// of the paragraph's effective font size; one that cannot be converted stays unset.
void indent_in_characters(base::Map& properties, const XmlElement* paragraph, const std::optional<DocumentView>& view)
{
    // An indent already given in characters wins; only an unset one is looked up along the
    // paragraph and its styles.
    const base::Value* chars = properties.find("first_line_chars");
    if (paragraph == nullptr || !view || (chars != nullptr && !chars->is_null())) {
        return;
    }
    try {
        if (const std::optional<double> converted = view->first_line_chars(paragraph, nullptr)) {
            properties.erase("first_line_chars");
            properties.set("first_line_chars", *converted);
        }
    } catch (const base::ValueError&) {
        // Runs of mixed sizes or a faulty style table: the indent stays unset.
    }
}

} // namespace

// A family value holds one entry per expected paragraph, null for one that was not found. Run
// properties make that entry a list itself, so a rule expecting true for headings.bold holds only
// when every text run of all four headings is bold.
void Reference14Evaluator::compute_paragraph_families(const XmlElement* body)
{
    // If the style table raises ValueError the view stays empty. Only the conversion of indents is
    // lost then; the other properties are read without it.
    std::optional<DocumentView> view;
    try {
        view.emplace(m_package);
    } catch (const base::ValueError&) {
    }
    const XmlElement* title =
        find_paragraph(body, [](const std::string& text) { return base::strip(text) == "中国四大名山"; });
    // No theme is passed, so a title colour given by theme name comes out as null.
    for (const auto& [key, value] : reference14_paragraph_properties(title, nullptr)) {
        m_values.set("title." + key.as_text(), value);
    }
    m_values.set("title.effect", reference14_title_effect(title));
    std::vector<base::Map> headings;
    for (std::size_t index = 0; index < std::size(HEADINGS); ++index) {
        const std::string name = HEADINGS[index];
        const XmlElement* paragraph =
            find_paragraph(body, [&](const std::string& text) { return base::strip(text) == name; });
        headings.push_back(reference14_paragraph_properties(paragraph, nullptr));
        indent_in_characters(headings.back(), paragraph, view);
        // Underline is stored heading by heading because it is not among the family keys, and it
        // has to be read before the map is cleared.
        m_values.set("heading" + std::to_string(index) + ".underline",
                     paragraph == nullptr ? base::Value() : *headings.back().find("underline"));
        // An empty map marks a paragraph that was not found, as it does for the bodies, and the
        // family loop turns it into a single null.
        if (paragraph == nullptr) {
            headings.back().clear();
        }
    }
    std::vector<base::Map> bodies;
    for (const char* start : BODIES) {
        // The start is compared without stripping, so blanks before the opening words prevent a
        // match, unlike for the headings.
        const XmlElement* paragraph =
            find_paragraph(body, [&](const std::string& text) { return text.rfind(start, 0) == 0; });
        bodies.push_back(paragraph == nullptr ? base::Map() : reference14_paragraph_properties(paragraph, nullptr));
        indent_in_characters(bodies.back(), paragraph, view);
    }
    for (const char* key : FAMILY_KEYS) {
        base::Value heading_values = base::Value::list();
        for (const base::Map& entry : headings) {
            heading_values.append(entry.empty() ? base::Value() : *entry.find(key));
        }
        base::Value body_values = base::Value::list();
        for (const base::Map& entry : bodies) {
            body_values.append(entry.empty() ? base::Value() : *entry.find(key));
        }
        m_values.set(std::string("headings.") + key, std::move(heading_values));
        m_values.set(std::string("body.") + key, std::move(body_values));
    }
    // Blanks are removed from the whole paragraph first, so spaces around the years do not matter,
    // and further text such as a table number may stand before or after the caption.
    const XmlElement* caption = find_paragraph(body, [](const std::string& text) {
        return without_blanks(text).find("2019年至2022年中国四大名山的旅游人数统计") != std::string::npos;
    });
    m_values.set("caption.exists", caption != nullptr);
}

void Reference14Evaluator::compute_table(const XmlElement& root)
{
    base::Value table;
    if (const XmlElement* element = wxml::descendant(&root, ns::w, "tbl")) {
        try {
            table = table_model(*element);
        } catch (const base::ValueError& error) {
            // Every name this step sets gets the message; otherwise the empty values stored below
            // would be judged as wrong answers.
            std::initializer_list<std::string> names = {"table.alignment", "table.middle_columns_cm"};
            record_error(names, error.what());
            for (int column = 0; column < 6; ++column) {
                record_error({"table.column" + std::to_string(column) + "_cm"}, error.what());
            }
            for (const auto& cell : CELL_NAMES) {
                record_error({std::string("table.cell") + cell[0] + "_" + cell[1]}, error.what());
            }
        }
    }
    // Without a table, or after a failed model, the work goes on with no rows. The names are still
    // set, to null or empty lists, so evaluate() knows them, and neither of these can match.
    const base::Value::Items no_rows;
    const base::Value::Items& rows = table.is_map() ? table.get("rows")->items() : no_rows;
    m_values.set("table.alignment", table.is_map() ? *table.get("alignment") : base::Value());
    base::Value middle = base::Value::list();
    for (std::size_t column = 0; column < 6; ++column) {
        base::Value widths = base::Value::list();
        for (const base::Value& row : rows) {
            // A row that is too short, or a cell without a numeric width, gives null in this row's
            // place, so a rule on the column fails instead of passing over the row.
            const base::Value* width = column < row.items().size() ? row.items()[column].get("width_twips") : nullptr;
            widths.append(width != nullptr && width->is_float() ? base::Value(twips_to_cm(width->as_float()))
                                                                : base::Value());
        }
        // The four middle columns are also collected as a list of lists, so that one rule can
        // demand the same width of all. This copy has to be taken before widths is moved into its
        // own property.
        if (column >= 1 && column <= 4) {
            middle.append(widths);
        }
        m_values.set("table.column" + std::to_string(column) + "_cm", std::move(widths));
    }
    m_values.set("table.middle_columns_cm", std::move(middle));
    for (const auto& cell : CELL_NAMES) {
        const std::size_t row = std::stoul(cell[0]);
        const std::size_t column = std::stoul(cell[1]);
        const bool present = row < rows.size() && column < rows[row].items().size();
        m_values.set(std::string("table.cell") + cell[0] + "_" + cell[1],
                     present ? *rows[row].items()[column].get("text") : base::Value());
    }
}

base::Value Reference14Evaluator::evaluate(const base::Value& rule) const
{
    const base::Value* property = rule.get("reference_property");
    const std::string name = property == nullptr ? "None" : value_text(*property);
    // Errors come first because a failed table step also stores null or empty values under the
    // same names.
    if (const auto error = m_errors.find(name); error != m_errors.end()) {
        throw base::ValueError(error->second);
    }
    const base::Value* value = m_values.find(name);
    if (value == nullptr) {
        throw base::ValueError("unsupported reference14 property: " + name);
    }
    base::Map outcome;
    const base::Value* checks = rule.get("reference_checks");
    // A compound rule holds when all its checks hold, but its own property must be known too, as
    // that lookup comes first. Checks are evaluated even after one has failed, so the answers stay
    // complete and in order; one that raises ends the whole rule.
    if (checks != nullptr && checks->is_sequence() && !checks->items().empty()) {
        bool correct = true;
        base::Value answers = base::Value::list();
        for (const base::Value& check : checks->items()) {
            const base::Value result = evaluate(check);
            correct = correct && result.get("correct")->as_bool();
            answers.append(*result.get("candidate_answer"));
        }
        outcome.set("correct", correct);
        outcome.set("candidate_answer", std::move(answers));
        return base::Value(std::move(outcome));
    }
    const base::Value* tolerance = rule.get("tolerance");
    const double allowed = tolerance == nullptr ? 0.0 : float_of(*tolerance);
    const base::Value* expected = rule.get("expected");
    outcome.set("correct", matches(*value, expected == nullptr ? base::Value() : *expected, allowed));
    // A list with one entry is reported as that entry: a title with a single run of 22 pt answers
    // 22.0, not [22.0]. The comparison has already used the full list.
    const bool single = value->is_sequence() && value->items().size() == 1;
    outcome.set("candidate_answer", single ? value->items().front() : *value);
    return base::Value(std::move(outcome));
}

} // namespace zedo::wps_word_scoring
