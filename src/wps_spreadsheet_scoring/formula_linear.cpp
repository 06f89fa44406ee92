// Linear semantics of formulas: a formula that only adds, subtracts, scales, sums and averages cells has a
// linear form (a constant and a coefficient per cell), so SUM(B2:D2), B2+C2+D2 and SUM(B2:C2)+D2 are one form.

#include <variant>

#include "base/regex.h"
#include "wps_spreadsheet_scoring/formula_normalise.h"
#include "wps_spreadsheet_scoring/rules.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Rational;
using base::Value;

namespace {

// Deeper nesting than this (parentheses, signs, calls) counts as not linear.
constexpr int MAX_LINEAR_NESTING = 64;

// A Char lexeme holds one character: a parenthesis, an operator, a comma, a colon, or a percent
// sign where those are allowed.
enum class LexKind { Cell, Number, Name, Char };

struct Lexeme {
    LexKind kind;
    std::string text;
};

bool upper_letter(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// A cell reference at `pos`: optional "$", one to three letters, optional "$", a row without leading zero.
std::size_t cell_length(std::string_view text, std::size_t pos)
{
    std::size_t i = pos;
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    const std::size_t letters = i;
    while (i < text.size() && upper_letter(text[i])) {
        ++i;
    }
    // A length of 0 means "no cell here" and sends the lexer on to try a number, a name or a
    // single character.
    if (i == letters || i - letters > 3) {
        return 0;
    }
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    // The row must start with 1 to 9, so A0 is no cell and SUM( is left to be read as a name.
    // LOG10 does pass as a cell, and the parenthesis after it then makes the parse fail.
    if (i >= text.size() || text[i] < '1' || text[i] > '9') {
        return 0;
    }
    while (i < text.size() && digit(text[i])) {
        ++i;
    }
    return i - pos;
}

// Tries a cell first, then a number, a name and a single character. Gives nothing for an unknown
// character, or when the token limit is reached with text still left. The order of lexemes is not
// checked here: 1E5 comes out as the number 1 and the cell E5, which the parser then refuses.
std::optional<std::vector<Lexeme>> lex(std::string_view text, bool percent)
{
    std::vector<Lexeme> lexemes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (lexemes.size() >= MAX_FORMULA_SEMANTIC_TOKENS) {
            return std::nullopt;
        }
        const char c = text[pos];
        std::size_t length = cell_length(text, pos);
        LexKind kind = LexKind::Cell;
        if (length == 0 && (digit(c) || (c == '.' && pos + 1 < text.size() && digit(text[pos + 1])))) {
            kind = LexKind::Number;
            std::size_t i = pos;
            while (i < text.size() && digit(text[i])) {
                ++i;
            }
            // A point belongs to the number only when a digit follows. 2.5 is one lexeme, while
            // the point of "2." is left over and makes the whole text fail.
            if (i < text.size() && text[i] == '.' && i + 1 < text.size() && digit(text[i + 1])) {
                ++i;
                while (i < text.size() && digit(text[i])) {
                    ++i;
                }
            }
            length = i - pos;
        } else if (length == 0 && upper_letter(c)) {
            kind = LexKind::Name;
            std::size_t i = pos + 1;
            while (i < text.size() && (upper_letter(text[i]) || digit(text[i]) || text[i] == '.')) {
                ++i;
            }
            length = i - pos;
        } else if (length == 0) {
            if (std::string_view("()+-*/,:").find(c) == std::string_view::npos && !(percent && c == '%')) {
                return std::nullopt;
            }
            kind = LexKind::Char;
            length = 1;
        }
        lexemes.push_back({kind, std::string(text.substr(pos, length))});
        pos += length;
    }
    return lexemes;
}

// Absolute and relative references must share one key in a form, so $B$2, B$2 and B2 all become
// B2.
std::string plain_cell(const std::string& reference)
{
    std::string out;
    for (const char c : reference) {
        if (c != '$') {
            out += c;
        }
    }
    return out;
}

Rational number_value(const std::string& text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return Rational(base::Integer(text));
    }
    const std::string digits = text.substr(0, point) + text.substr(point + 1);
    base::Integer scale = 1;
    for (std::size_t i = point + 1; i < text.size(); ++i) {
        scale *= 10;
    }
    Rational value(base::Integer(digits.empty() ? "0" : digits), scale);
    // The two-part constructor does not reduce the fraction, and rational comparison relies on
    // lowest terms.
    value.canonicalize();
    return value;
}

using Range = std::vector<std::string>;
using Item = std::variant<LinearForm, Range>;

// Thrown anywhere in the parser to give up on a formula; linear_form_of catches it and returns
// nothing.
struct NotLinear {};

LinearForm constant(Rational value)
{
    LinearForm form;
    form.constant = std::move(value);
    return form;
}

LinearForm scaled(LinearForm form, const Rational& factor)
{
    form.constant *= factor;
    for (auto it = form.cells.begin(); it != form.cells.end();) {
        it->second *= factor;
        // A zero coefficient is removed, not stored, so that B2*0 is the same form as the constant
        // 0 and the cell count of a form stays meaningful. Erasing yields the next iterator, which
        // keeps the loop valid.
        it = it->second == 0 ? form.cells.erase(it) : std::next(it);
    }
    return form;
}

// Adds the right form to the left for sign 1 and subtracts it for sign -1. A cell new to the left
// starts from zero, and one whose coefficients cancel is erased: B2+C2-B2 keeps just C2.
LinearForm added(LinearForm left, const LinearForm& right, int sign)
{
    left.constant += sign * right.constant;
    for (const auto& [cell, coefficient] : right.cells) {
        Rational& mine = left.cells[cell];
        mine += sign * coefficient;
        if (mine == 0) {
            left.cells.erase(cell);
        }
    }
    return left;
}

LinearForm range_sum(const Range& range)
{
    LinearForm form;
    for (const auto& cell : range) {
        form.cells[cell] += 1;
    }
    return form;
}

// Recursive descent over the lexemes: expression calls term, term calls unary, unary calls
// primary, and primary goes back to expression for parentheses and call arguments. Each level
// returns an Item, either a linear form or a bare range. A range travels up untouched until a call
// consumes it; arithmetic on it ends the parse.
class Parser {
public:
    Parser(std::vector<Lexeme> lexemes, bool percent) : m_lexemes(std::move(lexemes)), m_percent(percent) {}

    LinearForm parse()
    {
        LinearForm form = linear(expression());
        // Lexemes left over after a complete expression, as in "B2 C2" run together or a stray
        // closing parenthesis, make the whole formula not linear.
        if (m_pos != m_lexemes.size()) {
            throw NotLinear{};
        }
        return form;
    }

private:
    bool at(const char* text) const
    {
        return m_pos < m_lexemes.size() && m_lexemes[m_pos].kind == LexKind::Char && m_lexemes[m_pos].text == text;
    }
    void expect(const char* text)
    {
        if (!at(text)) {
            throw NotLinear{};
        }
        ++m_pos;
    }
    static LinearForm linear(Item item)
    {
        if (auto* form = std::get_if<LinearForm>(&item)) {
            return std::move(*form);
        }
        throw NotLinear{};
    }

    // Counts the open levels for as long as the guard lives. A throw from the constructor skips
    // the destructor and leaves the count raised, which no longer matters because NotLinear ends
    // the whole parse. Each pair of parentheses costs two levels, one in expression and one in
    // unary, so 31 nested pairs reach 64 and a 32nd is refused.
    struct Depth {
        explicit Depth(int& depth) : m_depth(depth)
        {
            if (++m_depth > MAX_LINEAR_NESTING) {
                throw NotLinear{};
            }
        }
        ~Depth() { --m_depth; }
        int& m_depth;
    };

    Item expression()
    {
        const Depth guard(m_depth);
        Item first = term();
        // A lone item is returned as it is, because turning it into a form here would refuse the
        // range in SUM(B2:D2).
        if (!at("+") && !at("-")) {
            return first;
        }
        LinearForm sum = linear(std::move(first));
        while (at("+") || at("-")) {
            const int sign = at("+") ? 1 : -1;
            ++m_pos;
            sum = added(std::move(sum), linear(term()), sign);
        }
        return sum;
    }

    Item term()
    {
        Item first = unary();
        if (!at("*") && !at("/")) {
            return first;
        }
        LinearForm product = linear(std::move(first));
        while (at("*") || at("/")) {
            const bool divide = at("/");
            ++m_pos;
            LinearForm right = linear(unary());
            if (divide) {
                // Dividing by a cell is not linear, and a zero divisor has no value. Once both are
                // excluded the division is a scaling by the inverse.
                if (!right.cells.empty() || right.constant == 0) {
                    throw NotLinear{};
                }
                product = scaled(std::move(product), 1 / right.constant);
            } else if (right.cells.empty()) {
                product = scaled(std::move(product), right.constant);
            } else if (product.cells.empty()) {
                // The constant stands on the left, as in 2*B2, so the right form is scaled by it
                // instead. When both sides hold cells, as in B2*C2, the product is not linear.
                product = scaled(std::move(right), product.constant);
            } else {
                throw NotLinear{};
            }
        }
        return product;
    }

    Item unary()
    {
        const Depth guard(m_depth);
        int sign = 1;
        bool signed_item = false;
        while (at("+") || at("-")) {
            sign = at("-") ? -sign : sign;
            signed_item = true;
            ++m_pos;
        }
        Item item = primary();
        // Percent signs bind before the leading signs and may repeat: -50% is minus 1/2, and 50%%
        // is 1/200.
        while (m_percent && at("%")) {
            ++m_pos;
            item = scaled(linear(std::move(item)), Rational(1, 100));
        }
        // A sign, even a plus, needs a single value, so +B2:D2 is refused here while an unsigned
        // range passes through.
        return signed_item ? Item(scaled(linear(std::move(item)), sign)) : item;
    }

    Item primary()
    {
        if (m_pos >= m_lexemes.size()) {
            throw NotLinear{};
        }
        // The reference stays valid during the nested calls because the lexeme list does not
        // change while parsing.
        const Lexeme& lexeme = m_lexemes[m_pos++];
        switch (lexeme.kind) {
        case LexKind::Number:
            return constant(number_value(lexeme.text));
        case LexKind::Cell:
            return cell_or_range(lexeme);
        case LexKind::Name:
            return call(lexeme.text);
        case LexKind::Char:
            // The inner item is returned unchanged, so SUM((B2:D2)) still sees a range.
            if (lexeme.text == "(") {
                Item inner = expression();
                expect(")");
                return inner;
            }
            break;
        }
        throw NotLinear{};
    }

    Item cell_or_range(const Lexeme& first)
    {
        if (!at(":")) {
            LinearForm form;
            form.cells[plain_cell(first.text)] = 1;
            return form;
        }
        ++m_pos;
        if (m_pos >= m_lexemes.size() || m_lexemes[m_pos].kind != LexKind::Cell) {
            throw NotLinear{};
        }
        // The bounds check accepts references without "$" only, so the text is rebuilt from the
        // plain cells. It also refuses reversed corners such as D2:B2 and blocks above the cell
        // limit, which bounds the list filled below.
        const std::string text = plain_cell(first.text) + ":" + plain_cell(m_lexemes[m_pos++].text);
        const auto bounds = try_cell_range_bounds(text);
        if (!bounds) {
            throw NotLinear{};
        }
        Range cells;
        for (long row = bounds->first_row; row <= bounds->last_row; ++row) {
            for (long column = bounds->first_column; column <= bounds->last_column; ++column) {
                cells.push_back(cell_name(column, row));
            }
        }
        return cells;
    }

    Item call(const std::string& name)
    {
        // A name without a parenthesis, such as TRUE, ends the parse here. An empty argument list
        // fails too, since at least one expression is read.
        expect("(");
        std::vector<Item> arguments{expression()};
        while (at(",")) {
            ++m_pos;
            arguments.push_back(expression());
        }
        expect(")");
        // With several arguments SUMPRODUCT multiplies them cell by cell; with one it is a plain
        // sum.
        if (name == "SUM" || (name == "SUMPRODUCT" && arguments.size() == 1)) {
            LinearForm sum;
            for (auto& argument : arguments) {
                const auto* range = std::get_if<Range>(&argument);
                // Overlapping arguments add up: SUM(B2:C2,C2) gives B2 the coefficient 1 and C2
                // the coefficient 2.
                sum = added(std::move(sum), range != nullptr ? range_sum(*range) : linear(std::move(argument)), 1);
            }
            return sum;
        }
        if (name == "AVERAGE") {
            LinearForm sum;
            std::size_t count = 0;
            for (auto& argument : arguments) {
                if (const auto* range = std::get_if<Range>(&argument)) {
                    sum = added(std::move(sum), range_sum(*range), 1);
                    count += range->size();
                } else {
                    sum = added(std::move(sum), linear(std::move(argument)), 1);
                    ++count;
                }
            }
            // The count is at least one, since there is an argument and a range is never empty.
            // AVERAGE(B2:C2,4) counts 3 values and gives 1/3 for B2 and for C2, with the constant
            // 4/3.
            return scaled(std::move(sum), Rational(1, static_cast<long>(count)));
        }
        throw NotLinear{};
    }

    std::vector<Lexeme> m_lexemes;
    bool m_percent;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// Runs the lexer and the parser over normalised text. Each kind of refusal, from an unknown
// character to too deep nesting, comes back as an empty result, so callers need not handle
// NotLinear.
std::optional<LinearForm> linear_form_of(const std::string& normal, bool percent)
{
    if (normal.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    auto lexemes = lex(normal, percent);
    if (!lexemes) {
        return std::nullopt;
    }
    try {
        return Parser(std::move(*lexemes), percent).parse();
    } catch (const NotLinear&) {
        return std::nullopt;
    }
}

// The parts of a lookup of source 37081, "$" removed from the cell and the table.
struct Lookup {
    std::string cell;
    std::string sheet;
    std::string table;
    std::string column;
};

std::optional<Lookup> lookup_shape(const std::string& normal)
{
    // Built once, on the first call. The groups are the cell, the optional quote, the sheet, the
    // table and the column number; \2 demands a closing quote exactly when there was an opening
    // one. VLOOKUP($A3,'上机成绩'!$A$2:$E$103,5,FALSE) yields A3, 上机成绩, A2:E103 and 5.
    static const base::Regex shape(
        R"(VLOOKUP\((\$?A\$?[1-9][0-9]*),('?)(上机成绩|期末考试成绩)\2!(\$?A(?:\$?2)?:\$?[EB](?:\$?103)?),([52]),(FALSE|0)\))");
    const auto match = shape.fullmatch(normal);
    if (!match) {
        return std::nullopt;
    }
    Lookup lookup{plain_cell(*match->group(1)), *match->group(3), plain_cell(*match->group(4)), *match->group(5)};
    return lookup;
}

} // namespace

std::optional<LinearForm> _semantic_formula_expression(const Value& formula, bool percent)
{
    const auto normal = _normalize_formula(formula);
    return normal ? linear_form_of(*normal, percent) : std::nullopt;
}

namespace {

// Whether the linear form of a candidate adds up or averages exactly the cells of `expected["range"]`; the
// form is asked for only once the expected value is well formed.
template <class Form> bool semantic_matches(const Value& expected, const Form& linear_form)
{
    const Value* operation = expected.is_map() ? expected.get("operation") : nullptr;
    const Value* range = expected.is_map() ? expected.get("range") : nullptr;
    if (operation == nullptr || range == nullptr || !operation->is_text() || !range->is_text()) {
        return false;
    }
    const auto bounds = try_cell_range_bounds(range->as_text());
    const std::optional<LinearForm>& form = linear_form();
    // A constant left over, as in SUM(B2:D2)+1, rules out a match even when the cells are right.
    if (!bounds || !form || form->constant != 0) {
        return false;
    }
    const std::size_t count = bounds->columns() * bounds->rows();
    Rational coefficient = 1;
    if (operation->as_text() == "average") {
        // Averaging B2:D2 asks for 1/3 on each cell, so (B2+C2+D2)/3 matches as well as
        // AVERAGE(B2:D2).
        coefficient = Rational(1, static_cast<long>(count));
    } else if (operation->as_text() != "sum") {
        return false;
    }
    // Equal counts together with the lookup of every wanted cell below prove that the form holds
    // no cell outside the block.
    if (form->cells.size() != count) {
        return false;
    }
    for (long row = bounds->first_row; row <= bounds->last_row; ++row) {
        for (long column = bounds->first_column; column <= bounds->last_column; ++column) {
            const auto found = form->cells.find(cell_name(column, row));
            if (found == form->cells.end() || found->second != coefficient) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool _formula_semantic_matches(const Value& candidate, const Value& expected)
{
    // Declared outside the callback because the callback returns a reference to it.
    std::optional<LinearForm> form;
    return semantic_matches(expected, [&]() -> const std::optional<LinearForm>& {
        form = _semantic_formula_expression(candidate);
        return form;
    });
}

bool _formula_semantic_matches(const Value& candidate, const Value& expected, EvaluationContext& context)
{
    std::optional<LinearForm> form;
    return semantic_matches(expected, [&]() -> const std::optional<LinearForm>& {
        // The cache is keyed by text, so a candidate of another kind is worked out afresh.
        if (!candidate.is_text()) {
            form = _semantic_formula_expression(candidate);
            return form;
        }
        auto found = context.linear_forms.find(candidate.as_text());
        if (found == context.linear_forms.end()) {
            // An empty result is stored as well, so a formula that is not linear is parsed once.
            // The key does not record the percent setting; the entries made here use the default
            // one.
            found = context.linear_forms.emplace(candidate.as_text(), _semantic_formula_expression(candidate)).first;
        }
        return found->second;
    });
}

// A wanted VLOOKUP is compared part by part; for other formulas the linear forms must be equal.
bool _source37081_formula_matches(const Value& candidate, const Value& expected)
{
    const auto got = _normalize_formula(candidate);
    const auto wanted = _normalize_formula(expected);
    if (!got || !wanted) {
        return false;
    }
    if (wanted->starts_with("VLOOKUP(")) {
        const auto want = lookup_shape(*wanted);
        const auto have = lookup_shape(*got);
        if (!want || !have) {
            return false;
        }
        // The sheet decides how far the table reaches: to column E for 上机成绩, to column B for the
        // other sheet.
        const std::string last = have->sheet == "上机成绩" ? "E" : "B";
        // The candidate's table is checked against the two accepted spellings, not against the
        // wanted text, so A:E passes where A2:E103 was wanted. Mixed spellings that the pattern
        // lets through, such as A2:E, fail here.
        const bool table = have->table == "A2:" + last + "103" || have->table == "A:" + last;
        return have->cell == want->cell && have->sheet == want->sheet && have->column == want->column && table;
    }
    // Percent signs are accepted in the candidate but not in the wanted formula: B2*50% matches a
    // wanted B2/2.
    const auto want = linear_form_of(*wanted, false);
    const auto have = linear_form_of(*got, true);
    return want && have && *want == *have;
}

} // namespace zedo::wps_spreadsheet_scoring
