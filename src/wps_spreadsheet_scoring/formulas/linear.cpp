// Linear semantics of formulas: a formula that only adds, subtracts, scales, sums and averages cells has a
// linear form (a constant and a coefficient per cell), so SUM(B2:D2), B2+C2+D2 and SUM(B2:C2)+D2 are one form.

#include <variant>

#include "base/regex.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Rational;
using base::Value;

namespace {

// Deeper nesting than this (parentheses, signs, calls) counts as not linear.
constexpr int MAX_LINEAR_NESTING = 64;

// Operators, parentheses, commas and colons are all Char, one character each, and the parser tells
// them apart by their text.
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
    // Marks where the letters begin, after an optional "$", so that the "$" does not count towards
    // the three-letter limit.
    const std::size_t letters = i;
    while (i < text.size() && upper_letter(text[i])) {
        ++i;
    }
    // Returning 0 is not an error: it tells the lexer to try the other kinds of lexeme at the same
    // position.
    if (i == letters || i - letters > 3) {
        return 0;
    }
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    // Without a row the letters are no cell, which is how SUM( and AVERAGE( come to be read as
    // names. The row's length is not limited here; cell_position and the range bounds check deal
    // with rows that are too long.
    if (i >= text.size() || text[i] < '1' || text[i] > '9') {
        return 0;
    }
    while (i < text.size() && digit(text[i])) {
        ++i;
    }
    return i - pos;
}

// Splits normalised text from left to right, with cells tried before numbers and names. An unknown
// character, or text left over at the token limit, gives an empty result. Whether the lexemes
// follow each other sensibly is left to the parser.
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
            // Covers both 2.5 and .5, since the loop before may have read no digit. A point with
            // no digit after it stays behind and fails as an unknown character.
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
            // Dots and digits may follow the first letter, so a name such as STDEV.S stays one
            // lexeme.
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

// Drops every "$" so that the same cell written as absolute or relative ends up under one key of
// the form.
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

// Builds an exact fraction from the digits without the point, over one factor of ten per decimal:
// 12.5 gives 125 over 10, then 25/2.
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
    // Needed before any arithmetic or comparison, because GMP rationals are expected in lowest
    // terms.
    value.canonicalize();
    return value;
}

using Range = std::vector<std::string>;
using Item = std::variant<LinearForm, Range>;

// The parser's single way out of a formula it cannot treat as linear. It is caught in
// linear_form_of and goes no further.
struct NotLinear {};

LinearForm constant(Rational value)
{
    LinearForm form;
    form.constant = std::move(value);
    return form;
}

// Multiplies the constant and all coefficients. Cells that reach zero are erased, which keeps the
// rule that a form stores no zero coefficient; comparisons of forms and of cell counts depend on
// it.
LinearForm scaled(LinearForm form, const Rational& factor)
{
    form.constant *= factor;
    for (auto it = form.cells.begin(); it != form.cells.end();) {
        it->second *= factor;
        it = it->second == 0 ? form.cells.erase(it) : std::next(it);
    }
    return form;
}

// Returns left plus sign times right, with sign 1 or -1. Both forms are taken by value so that
// their contents can be moved into the result instead of copied.
LinearForm added(LinearForm left, LinearForm right, int sign)
{
    // Adding to nothing is the other form itself (negated for a difference): the common SUM(B2:D2).
    if (sign == 1 && left.constant == 0 && left.cells.empty()) {
        return right;
    }
    if (sign == 1) {
        left.constant += right.constant;
    } else {
        left.constant -= right.constant;
    }
    for (auto& [cell, coefficient] : right.cells) {
        // One map lookup serves both cases: a new cell takes over the coefficient, negated for a
        // difference, and a known cell has it added or subtracted. A new cell needs no zero check,
        // since the right form stores no zeros.
        const auto [slot, inserted] = left.cells.try_emplace(cell);
        if (inserted) {
            slot->second = std::move(coefficient);
            if (sign != 1) {
                slot->second = -slot->second;
            }
            continue;
        }
        if (sign == 1) {
            slot->second += coefficient;
        } else {
            slot->second -= coefficient;
        }
        // Cancelled cells leave the form, so B2+C2-B2 equals plain C2.
        if (slot->second == 0) {
            left.cells.erase(slot);
        }
    }
    return left;
}

LinearForm range_sum(const Range& range)
{
    LinearForm form;
    for (const auto& cell : range) {
        const auto [slot, inserted] = form.cells.try_emplace(cell, 1);
        if (!inserted) {
            slot->second += 1;
        }
    }
    return form;
}

// Reads the lexemes by recursive descent, with one method per precedence level: expression for
// sums, term for products, unary for signs and percent, primary for single items, parentheses and
// calls. Results are Items, and a bare range stays a range until call adds it up. All methods
// share m_pos, which moves forward only.
class Parser {
public:
    Parser(std::vector<Lexeme> lexemes, bool percent) : m_lexemes(std::move(lexemes)), m_percent(percent) {}

    LinearForm parse()
    {
        LinearForm form = linear(expression());
        // A valid beginning is not enough: 2B2 reads as the number 2 followed by a cell, and the
        // leftover cell refuses it.
        if (m_pos != m_lexemes.size()) {
            throw NotLinear{};
        }
        return form;
    }

private:
    // False at the end of the lexemes, so the loops that test for an operator need no bounds check
    // of their own.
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
    // Marks the places where one value is needed. A range has none, so B2:D2*2 is refused.
    static LinearForm linear(Item item)
    {
        if (auto* form = std::get_if<LinearForm>(&item)) {
            return std::move(*form);
        }
        throw NotLinear{};
    }

    // Limits recursion so that a deeply nested formula cannot exhaust the stack. Expression and
    // unary each take a level, so a pair of parentheses costs two. When the limit throws, the
    // destructor does not run, but the parser is then abandoned.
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
        // Without an operator the item passes through untouched, which lets a range reach the call
        // that surrounds it.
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
        // Works from left to right, so 6/2*B2 first becomes the constant 3 and then 3 times B2.
        while (at("*") || at("/")) {
            const bool divide = at("/");
            ++m_pos;
            LinearForm right = linear(unary());
            if (divide) {
                // Only a nonzero constant can divide; B2/C2 and B2/0 are both refused.
                if (!right.cells.empty() || right.constant == 0) {
                    throw NotLinear{};
                }
                product = scaled(std::move(product), 1 / right.constant);
            } else if (right.cells.empty()) {
                product = scaled(std::move(product), right.constant);
            } else if (product.cells.empty()) {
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
        // A run of signs folds into one in a loop, so --B2 is B2 and adds no nesting level.
        while (at("+") || at("-")) {
            sign = at("-") ? -sign : sign;
            signed_item = true;
            ++m_pos;
        }
        Item item = primary();
        // Each percent sign divides by 100 before the sign is applied, so -5% becomes minus 1/20.
        while (m_percent && at("%")) {
            ++m_pos;
            item = scaled(linear(std::move(item)), Rational(1, 100));
        }
        // Scaling by the sign needs a form, so a signed range is refused; without a sign the item
        // keeps its kind.
        return signed_item ? Item(scaled(linear(std::move(item)), sign)) : item;
    }

    Item primary()
    {
        if (m_pos >= m_lexemes.size()) {
            throw NotLinear{};
        }
        const Lexeme& lexeme = m_lexemes[m_pos++];
        switch (lexeme.kind) {
        case LexKind::Number:
            return constant(number_value(lexeme.text));
        case LexKind::Cell:
            return cell_or_range(lexeme);
        case LexKind::Name:
            return call(lexeme.text);
        case LexKind::Char:
            // Parentheses do not change what they enclose, so a range in them is still a range to
            // a surrounding SUM.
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
        // The bounds function takes no "$", so $B$2:$D$2 is passed as B2:D2. Reversed corners and
        // blocks over the cell limit come back empty and end the parse before any list is built.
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
        expect("(");
        std::vector<Item> arguments{expression()};
        while (at(",")) {
            ++m_pos;
            arguments.push_back(expression());
        }
        expect(")");
        // SUMPRODUCT counts as a sum for a single argument only; with more it multiplies them,
        // which is not linear in general.
        if (name == "SUM" || (name == "SUMPRODUCT" && arguments.size() == 1)) {
            LinearForm sum;
            for (auto& argument : arguments) {
                const auto* range = std::get_if<Range>(&argument);
                // A cell given twice counts twice: SUM(B2:D2,D2) gives D2 the coefficient 2, so it
                // does not match a plain sum of the block.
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
                    // A range counts with all its cells and any other argument as one value.
                    // AVERAGE(B2:D2,E2) therefore divides by 4, while AVERAGE(B2:D2+0) never gets
                    // here.
                    count += range->size();
                } else {
                    sum = added(std::move(sum), linear(std::move(argument)), 1);
                    ++count;
                }
            }
            return scaled(std::move(sum), Rational(1, static_cast<long>(count)));
        }
        throw NotLinear{};
    }

    std::vector<Lexeme> m_lexemes;
    bool m_percent;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

std::optional<LinearForm> linear_form_of(const std::string& normal, bool percent)
{
    // No lexeme covers a space, so such a text is turned away before any are built.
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
    // The column number as the text of the formula gives it, 5 or 2.
    std::string column;
};

std::optional<Lookup> lookup_shape(const std::string& normal)
{
    // Compiled once and kept. The cell must lie in column A, and \2 repeats the optional opening
    // quote, so a lone quote does not match. The last argument, FALSE or 0, is required but not
    // kept.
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

// The column and row of a cell of a linear form ("C12"), or nothing for a row past any sheet's last. The
// cells of a form are always written this one way (letters, then a row without leading zero, no "$").
std::optional<std::pair<long, long>> cell_position(std::string_view cell)
{
    std::size_t i = 0;
    long column = 0;
    for (; i < cell.size() && upper_letter(cell[i]); ++i) {
        // Letters are read as a number in base 26 with A as 1: AB12 gives 1*26+2, column 28, and
        // row 12.
        column = column * 26 + (cell[i] - 'A' + 1);
    }
    // The lexer sets no limit on a row's length, so more than seven digits are refused here before
    // the row number could overflow.
    if (i == 0 || i == cell.size() || cell.size() - i > 7) {
        return std::nullopt;
    }
    long row = 0;
    for (; i < cell.size(); ++i) {
        if (!digit(cell[i])) {
            return std::nullopt;
        }
        row = row * 10 + (cell[i] - '0');
    }
    return std::make_pair(column, row);
}

// What a semantic formula value asks for: the block and the coefficient each of its cells must have.
struct SemanticTarget {
    RangeBounds bounds;
    bool average = false; ///< each cell's coefficient is one over the block's cell count, else one

    std::size_t cell_count() const { return bounds.columns() * bounds.rows(); }
    // Compared without making a rational: a range rule checks every row's formula against its target.
    bool has_coefficient(const Rational& coefficient) const
    {
        // Compares with 1 over the cell count, which for B2:D2 is 1/3. A block of one cell asks
        // for 1 in either mode.
        return average ? mpq_cmp_si(coefficient.get_mpq_t(), 1, static_cast<unsigned long>(cell_count())) == 0
                       : coefficient == 1;
    }
};

// The target of `expected` ({"operation": "sum" or "average", "range": a block}), or nothing for any other value.
std::optional<SemanticTarget> semantic_target(const Value& expected)
{
    const Value* operation = expected.is_map() ? expected.get("operation") : nullptr;
    const Value* range = expected.is_map() ? expected.get("range") : nullptr;
    if (operation == nullptr || range == nullptr || !operation->is_text() || !range->is_text()) {
        return std::nullopt;
    }
    const auto bounds = try_cell_range_bounds(range->as_text());
    if (!bounds || (operation->as_text() != "sum" && operation->as_text() != "average")) {
        return std::nullopt;
    }
    return SemanticTarget{*bounds, operation->as_text() == "average"};
}

// Whether the form adds up exactly the target's cells, each with its coefficient, and nothing else. The form's
// cells are distinct, so as many of them as the block has, each inside it, are the block's cells.
bool matches_target(const LinearForm& form, const SemanticTarget& target)
{
    const RangeBounds& bounds = target.bounds;
    // The cheap checks come first: SUM(B2:D2)+1 fails on the constant and B2+C2 on the count
    // before any cell is taken apart.
    if (form.constant != 0 || form.cells.size() != bounds.columns() * bounds.rows()) {
        return false;
    }
    for (const auto& [cell, coefficient] : form.cells) {
        const auto position = cell_position(cell);
        // With the count already right, one cell outside is enough to refuse: B2+C2+E2 has three
        // cells like B2:D2, but E2 lies beyond its last column.
        if (!position || position->first < bounds.first_column || position->first > bounds.last_column ||
            position->second < bounds.first_row || position->second > bounds.last_row ||
            !target.has_coefficient(coefficient)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// A cell reference of the plainest form: one to three capitals and a row of one to seven digits without a
// leading zero; its length, or 0.
std::size_t plain_reference_length(std::string_view text)
{
    std::size_t i = 0;
    // Stopping at a fourth letter is enough to know that there are too many.
    while (i < text.size() && i < 4 && upper_letter(text[i])) {
        ++i;
    }
    if (i == 0 || i > 3 || i >= text.size() || text[i] < '1' || text[i] > '9') {
        return 0;
    }
    const std::size_t letters = i;
    while (i < text.size() && digit(text[i])) {
        ++i;
    }
    return i - letters <= 7 ? i : 0;
}

// A formula written exactly "SUM(C2:I2)" or "AVERAGE(C2:I2)" (an optional "="; capitals, no "$", no spaces):
// the normaliser keeps such a text as it is, and its linear form is each cell of the block once, scaled by
// one over their count for AVERAGE. Such formulas fill whole columns of a sheet.
struct PlainBlockCall {
    RangeBounds bounds;
    bool average = false;
};

// Recognises the form by cutting the text down: =SUM(C2:I2) loses "=", "SUM(" and ")" and leaves
// C2:I2. Any other text gives nothing, and the caller then takes the general route through the
// parser.
std::optional<PlainBlockCall> plain_block_call(std::string_view text)
{
    if (text.starts_with('=')) {
        text.remove_prefix(1);
    }
    PlainBlockCall call;
    if (text.starts_with("SUM(")) {
        text.remove_prefix(4);
    } else if (text.starts_with("AVERAGE(")) {
        text.remove_prefix(8);
        call.average = true;
    } else {
        return std::nullopt;
    }
    if (!text.ends_with(')')) {
        return std::nullopt;
    }
    text.remove_suffix(1);
    const std::size_t first = plain_reference_length(text);
    // The second reference must fill the rest of the text. This refuses SUM(C2:D2)+SUM(E2:F2),
    // which also starts with SUM( and ends with a parenthesis.
    if (first == 0 || first >= text.size() || text[first] != ':' ||
        plain_reference_length(text.substr(first + 1)) != text.size() - first - 1) {
        return std::nullopt;
    }
    // A reversed or oversized block gives nothing here, and the parser refuses it by the same
    // check.
    const auto bounds = try_cell_range_bounds(text);
    if (!bounds) {
        return std::nullopt;
    }
    call.bounds = *bounds;
    return call;
}

// `matches_target` of the form of a plain block call, without making the form.
bool block_call_matches(const PlainBlockCall& call, const SemanticTarget& target)
{
    const RangeBounds& block = call.bounds;
    const RangeBounds& wanted = target.bounds;
    // The block holds as many cells as the target, so the coefficients (one, or one over that count) agree when
    // both are SUM or both AVERAGE, and always for a single cell.
    const std::size_t count = block.columns() * block.rows();
    // A block that lies inside the target and has as many cells is the target itself, so equal
    // corners need no separate test.
    return count == target.cell_count() && block.first_column >= wanted.first_column &&
           block.last_column <= wanted.last_column && block.first_row >= wanted.first_row &&
           block.last_row <= wanted.last_row && (call.average == target.average || count == 1);
}

} // namespace

bool _formula_semantic_matches(const Value& candidate, const Value& expected)
{
    // The expected value is checked first, so a malformed one costs no parsing of the candidate.
    const auto target = semantic_target(expected);
    if (!target) {
        return false;
    }
    const auto form = _semantic_formula_expression(candidate);
    return form && matches_target(*form, *target);
}

// Gives the same answer as the overload without caches, by the shortest route: a plain SUM or
// AVERAGE of one block is compared by its corners, and other texts have their linear form looked
// up or made once in the shared cache.
bool _formula_semantic_matches(const Value& candidate, const Value& expected, FormulaCaches& context)
{
    const auto target = semantic_target(expected);
    if (!target) {
        return false;
    }
    if (!candidate.is_text()) {
        const auto form = _semantic_formula_expression(candidate);
        return form && matches_target(*form, *target);
    }
    if (const auto call = plain_block_call(candidate.as_text())) {
        return block_call_matches(*call, *target);
    }
    auto found = context.linear_forms.find(candidate.as_text());
    if (found == context.linear_forms.end()) {
        // Formulas without a linear form are stored as empty results, so they are not parsed
        // again. The key is the text alone, and the entries made here use the default percent
        // setting.
        found = context.linear_forms.emplace(candidate.as_text(), _semantic_formula_expression(candidate)).first;
    }
    return found->second && matches_target(*found->second, *target);
}

bool _source37081_formula_matches(const Value& candidate, const Value& expected)
{
    const auto got = _normalize_formula(candidate);
    const auto wanted = _normalize_formula(expected);
    if (!got || !wanted) {
        return false;
    }
    // The wanted formula chooses the comparison. A lookup must then be matched by a lookup, and
    // anything else by an equal linear form.
    if (wanted->starts_with("VLOOKUP(")) {
        const auto want = lookup_shape(*wanted);
        const auto have = lookup_shape(*got);
        if (!want || !have) {
            return false;
        }
        const std::string last = have->sheet == "上机成绩" ? "E" : "B";
        // Two spellings of the table are accepted whichever one was wanted: for 上机成绩 these are
        // A2:E103 and A:E. The pattern alone would also admit A2:E or a table ending in the wrong
        // column.
        const bool table = have->table == "A2:" + last + "103" || have->table == "A:" + last;
        return have->cell == want->cell && have->sheet == want->sheet && have->column == want->column && table;
    }
    // Percent signs are read in the candidate only, so B2*20% can match a wanted B2/5, while a
    // wanted formula with a percent sign has no form and matches nothing.
    const auto want = linear_form_of(*wanted, false);
    const auto have = linear_form_of(*got, true);
    return want && have && *want == *have;
}

} // namespace zedo::wps_spreadsheet_scoring
