/*
 * Turns the checks of a Word chapter into detail rows that set the expected answer beside what the
 * candidate document holds. The numbering, heading and reference functions decide their rows,
 * while incomplete_details builds undecided rows that carry an error text as the candidate answer.
 * Both kinds end in the same row builder, so they have the same keys. Numbering checks find a
 * paragraph through the document view and then look it up by pointer in the numbering view, so
 * both views must come from the same document. A missing styles part or an unknown heading handler
 * raises ValueError instead of producing a row.
 */
#include <cmath>

#include "base/errors.h"
#include "base/json.h"
#include "base/numbers.h"
#include "subjects/wps_chapter_word_view.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::subjects::word_chapter {

namespace {

using base::ValueError;
namespace wxml = wps_word_scoring::wxml;
namespace ns = wps_word_scoring::ns;

constexpr double INDENT_TOLERANCE = 0.000001;

// A status other than "correct" or "wrong" reads as unfinished.
const char* result_of(const std::string& status) {
    return status == "correct" ? "正确" : (status == "wrong" ? "错误" : "未完成");
}

// The flag and the Chinese result are both derived from the status, so they cannot disagree with
// it. An "incomplete" row also has a false flag, so only the status or the result tells it from a
// wrong one.
Value detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
             const std::string& knowledge_point, const std::string& logic, const std::string& status) {
    base::Map map;
    map.set("requirement", requirement);
    map.set("standard_answer", standard);
    map.set("candidate_answer", candidate);
    map.set("knowledge_point", knowledge_point);
    map.set("logic", logic);
    map.set("status", status);
    map.set("correct", status == "correct");
    map.set("result", result_of(status));
    return Value(std::move(map));
}

Value decided(const std::string& requirement, const std::string& standard, const std::string& candidate,
              const std::string& knowledge_point, const std::string& logic, bool correct) {
    return detail(requirement, standard, candidate, knowledge_point, logic, correct ? "correct" : "wrong");
}

// An absent key reads like a null value, as "未设置".
std::string readable_member(const Value& map, const char* key) {
    const Value* value = map.get(key);
    return readable(value != nullptr ? *value : Value());
}

// Unlike the other texts, an absent or non-text connector becomes an empty string, so "未设置" is not
// shown between rows.
std::string logic_member(const Value& map) {
    const Value* value = map.get("logic");
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// "%1" of a level text written as the number: 一 to 四 in a chineseCounting list, else digits.
std::string numbered(const std::string& level_text, std::int64_t number, const std::optional<std::string>& format) {
    static const char* const chinese[] = {"一", "二", "三", "四"};
    // The range test keeps the index inside the four-entry table: in a chineseCounting list 3
    // gives "三" and 5 gives "5". An absent format compares unequal and gives digits.
    const std::string digits = format == "chineseCounting" && number >= 1 && number <= 4 ? chinese[number - 1]
                                                                                       : std::to_string(number);
    std::string text = level_text;
    // The search resumes behind the inserted number, so the replacement itself is not scanned
    // again.
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + digits.size())) {
        text.replace(at, 2, digits);
    }
    return text;
}

Value indent_value(const std::optional<double>& indent) {
    return indent ? Value(*indent) : Value();
}

// An absent indent matches nothing. The tolerance absorbs rounding in the computed indent:
// 2.0000005 passes for 2, while 2.001 does not.
bool indent_is(const std::optional<double>& indent, const Value& wanted) {
    return indent && std::fabs(*indent - (wanted.is_int() ? static_cast<double>(wanted.as_int64()) : wanted.as_float())) <=
                         INDENT_TOLERANCE;
}

// Entry i of prefixes and of numbers describes the same paragraph, so the two lists run in
// parallel. The level texts are alternatives, any of which is accepted for each paragraph. A null
// first_line means the indent is not part of the check.
struct NumberingCheck {
    std::vector<std::string> prefixes;
    std::vector<std::int64_t> numbers;
    std::string format;
    std::vector<std::string> level_texts;
    Value first_line;
};

NumberingCheck numbering_check(const Value& check) {
    NumberingCheck parsed;
    for (const Value& prefix : check.as_map().at("paragraph_prefixes").items()) {
        parsed.prefixes.push_back(prefix.as_text());
    }
    for (const Value& number : check.as_map().at("numbers").items()) {
        parsed.numbers.push_back(number.as_int64());
    }
    parsed.format = check.as_map().at("num_format").as_text();
    for (const Value& text : check.as_map().at("level_texts").items()) {
        parsed.level_texts.push_back(text.as_text());
    }
    parsed.first_line = check.as_map().at("first_line_chars");
    return parsed;
}

std::string prefix_requirement(const std::string& prefix, const char* what) {
    return "\"" + prefix + "\"" + what;
}

// Shows only the first accepted level text, although the check also takes the others. For number
// 2, level text "第%1章" and chineseCounting the result is "等于：第二章", followed by "；首行缩进2字符" when the
// check wants an indent of 2.
std::string numbering_standard(const NumberingCheck& check, std::size_t index) {
    std::string text = "等于：" + numbered(check.level_texts.front(), check.numbers[index], check.format);
    if (!check.first_line.is_null()) {
        text += "；首行缩进" + readable(check.first_line) + "字符";
    }
    return text;
}

// The connector links a row to the one after it, so only the final row has none. With three
// paragraphs the third row gets "并且" only when an indent row follows.
const char* numbering_logic(std::size_t index, std::size_t count, bool with_indent_detail) {
    return index + 1 < count || with_indent_detail ? "并且" : "";
}

Value indent_detail(const std::string& prefix, const std::string& candidate, bool correct) {
    return decided(prefix_requirement(prefix, "首行缩进"), "等于：2字符", candidate, "首行缩进", "", correct);
}

} // namespace

// Sequences are converted item by item through this same function, so a list of 1 and null gives
// "1；未设置". An empty list gives an empty text, which differs from the text for null.
std::string readable(const Value& value) {
    if (value.is_null()) {
        return "未设置";
    }
    if (value.is_bool()) {
        return value.as_bool() ? "是" : "否";
    }
    if (value.is_text()) {
        return value.as_text();
    }
    if (value.is_float()) {
        return base::float_repr(value.as_float());
    }
    if (value.is_int()) {
        return value.as_int().get_str();
    }
    if (value.is_sequence()) {
        std::string text;
        for (std::size_t i = 0; i < value.items().size(); ++i) {
            text += (i == 0 ? "" : "；") + readable(value.items()[i]);
        }
        return text;
    }
    return base::json::dumps_canonical(value);
}

bool canonical_equal(const Value& a, const Value& b) {
    return base::json::dumps_canonical(a) == base::json::dumps_canonical(b);
}

// Gives one row for each prefix, in the order of the check, plus an optional last row for the
// indent. A paragraph that is not found gives a wrong row, whereas an ambiguous prefix raises
// ValueError from the lookup.
Value numbering_details(const Value& check_value, const DocumentView& document, const NumberingView& numbering,
                        bool with_indent_detail) {
    const NumberingCheck check = numbering_check(check_value);
    Value details = Value::list();
    std::optional<double> last_indent;
    for (std::size_t i = 0; i < check.prefixes.size(); ++i) {
        const XmlElement* paragraph = document.unique_paragraph(check.prefixes[i]);
        const ParagraphNumbering* found = paragraph != nullptr ? numbering.of(paragraph) : nullptr;
        // The null test comes first because the later terms read through the pointer. The number
        // is the counted one, so an extra numbered item earlier in the same list can make this
        // paragraph wrong even if its own format is right.
        bool correct = found != nullptr && found->level == 0 && found->format == check.format &&
                       std::find(check.level_texts.begin(), check.level_texts.end(), found->level_text) !=
                           check.level_texts.end() &&
                       found->number == check.numbers[i];
        // The candidate text shows the number as the document would display it and then the
        // format, as in "第二章（chineseCounting）". An absent format shows as "（未设置）".
        std::string candidate = found == nullptr ? "未设置自动编号"
                                                 : numbered(found->level_text, found->number, found->format) + "（" +
                                                       readable(found->format ? Value(*found->format) : Value()) + "）";
        // The indent is read only if the check wants one or this is the last paragraph and an
        // indent row follows. The properties of the numbering level are passed along so that an
        // indent defined in the list also counts.
        const std::optional<double> indent =
            paragraph != nullptr && (!check.first_line.is_null() || (with_indent_detail && i + 1 == check.prefixes.size()))
                ? document.first_line_chars(paragraph, found != nullptr ? found->level_properties : nullptr)
                : std::nullopt;
        if (!check.first_line.is_null()) {
            correct = correct && indent_is(indent, check.first_line);
            candidate += "；首行缩进" + readable(indent_value(indent)) + "字符";
        }
        // Overwritten on each pass, so after the loop it belongs to the last prefix, which the
        // indent row reports on.
        last_indent = indent;
        details.append(decided(prefix_requirement(check.prefixes[i], "自动编号样式"), numbering_standard(check, i),
                               candidate, "自动编号样式",
                               numbering_logic(i, check.prefixes.size(), with_indent_detail), correct));
    }
    if (with_indent_detail) {
        details.append(indent_detail(check.prefixes.back(), readable(indent_value(last_indent)),
                                     indent_is(last_indent, Value(2))));
    }
    return details;
}

// Judges one property of the Heading 1 style, or its use on the title paragraph, and returns a
// single row. Spacing and alignment are looked up along the style chain, so a value inherited from
// a base style counts when Heading 1 sets none.
Value heading_details(const Value& check, const DocumentView& document) {
    if (!document.has_styles()) {
        throw ValueError("Word styles part is missing");
    }
    const std::string handler = check.as_map().at("handler").as_text();
    const XmlElement* heading = document.heading1_style();
    const std::vector<const XmlElement*> chain = document.style_chain(wxml::wattr(heading, "styleId"));
    Value details = Value::list();
    if (handler == "heading_style") {
        const std::string title = check.as_map().at("title").as_text();
        const XmlElement* paragraph = document.unique_paragraph(title, true);
        const std::optional<std::string> style = wxml::wattr(
            wxml::child(wxml::child(paragraph, ns::w, "pPr"), ns::w, "pStyle"), "val");
        // Styles are compared by id, not by display name. The test that the paragraph names a
        // style is needed because two absent ids would compare equal.
        const bool correct = heading != nullptr && style && style == wxml::wattr(heading, "styleId");
        details.append(decided("标题“" + title + "”的段落样式", "标题1",
                               correct ? "标题1" : readable(style ? Value(*style) : Value()), "段落样式", "", correct));
    } else if (handler == "heading_spacing") {
        const std::optional<std::string> text = first_value(chain, {"rPr", "spacing"});
        // WordprocessingML stores character spacing in twentieths of a point, so a value of 40
        // becomes 2.0 points. A missing or non-numeric value leaves points null, which fails the
        // check and reads "未设置".
        const std::optional<double> twentieths = text ? wxml::parse_float(*text) : std::nullopt;
        const Value points = twentieths ? Value(*twentieths / 20.0) : Value();
        const double low = check.as_map().at("minimum_pt").as_float();
        const double high = check.as_map().at("maximum_pt").as_float();
        // The presence test must precede as_float, since points is null without a parsed number.
        // Both limits are inclusive.
        const bool correct = twentieths && points.as_float() >= low && points.as_float() <= high;
        details.append(decided("标题1样式字符间距", readable(Value(low)) + "–" + readable(Value(high)) + "磅（0.4厘米）",
                               readable(points), "字符间距", "", correct));
    } else if (handler == "heading_alignment") {
        const std::optional<std::string> alignment = first_value(chain, {"pPr", "jc"});
        const std::string expected = check.as_map().at("expected").as_text();
        // An absent alignment is wrong whatever is expected, since an empty optional never equals
        // a string. The candidate text keeps the raw document value, such as "center".
        details.append(decided("标题1样式对齐方式", expected == "center" ? "居中" : expected,
                               readable(alignment ? Value(*alignment) : Value()), "段落对齐", "", alignment == expected));
    } else {
        throw ValueError("unknown Word chapter check handler: " + handler);
    }
    return details;
}

Value reference_details(const Value& rule, const wps_word_scoring::Reference14Evaluator& evaluator) {
    // The evaluator's answer is read as one verdict for the whole rule, so it can be assigned to a
    // condition only when there is exactly one.
    const Value* conditions = rule.get("source_conditions");
    if (conditions == nullptr || !conditions->is_list() || conditions->items().size() != 1 ||
        !conditions->items().front().is_map()) {
        throw ValueError("reviewed reference subset needs one independently mapped native condition per group");
    }
    const Value& condition = conditions->items().front();
    const Value answer = evaluator.evaluate(rule);
    const Value* candidate = answer.get("candidate_answer");
    const Value* correct = answer.get("correct");
    // The texts come from the condition, the verdict from the evaluator. A missing or non-boolean
    // verdict counts as wrong.
    return Value::list({decided(readable_member(condition, "requirement"), readable_member(condition, "standard_answer"),
                                readable(candidate != nullptr ? *candidate : Value()),
                                readable_member(condition, "knowledge_point"), logic_member(condition),
                                correct != nullptr && correct->is_bool() && correct->as_bool())});
}

Value incomplete_details(const Value& check, const Value& rule, const std::string& error) {
    const std::string handler = check.as_map().at("handler").as_text();
    Value details = Value::list();
    // These rows mirror numbering_details in number, order and connectors, so an undecided check
    // keeps the same layout: three prefixes under native_ch233_numbering give four rows. Change
    // both functions together.
    if (handler == "automatic_numbering" || handler == "native_ch233_numbering") {
        const bool with_indent_detail = handler == "native_ch233_numbering";
        const NumberingCheck parsed = numbering_check(check);
        for (std::size_t i = 0; i < parsed.prefixes.size(); ++i) {
            details.append(detail(prefix_requirement(parsed.prefixes[i], "自动编号样式"), numbering_standard(parsed, i),
                                  error, "自动编号样式", numbering_logic(i, parsed.prefixes.size(), with_indent_detail),
                                  "incomplete"));
        }
        if (with_indent_detail) {
            details.append(detail(prefix_requirement(parsed.prefixes.back(), "首行缩进"), "等于：2字符", error, "首行缩进",
                                  "", "incomplete"));
        }
        return details;
    }
    const Value* conditions = rule.get("source_conditions");
    const bool has_conditions = conditions != nullptr && conditions->is_list() && !conditions->items().empty();
    // Without a usable condition list the rule itself is the only item, so the check still yields
    // one row.
    for (const Value& condition : has_conditions ? conditions->items() : Value::Items{rule}) {
        // A condition that is not a mapping borrows the texts of the rule.
        const Value& source = condition.is_map() ? condition : rule;
        details.append(detail(readable_member(source, "requirement"), readable_member(source, "standard_answer"), error,
                              readable_member(source, "knowledge_point"), logic_member(source), "incomplete"));
    }
    return details;
}

} // namespace zedo::subjects::word_chapter
