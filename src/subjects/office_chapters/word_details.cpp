/*
 * Grades the heading and reference checks of a Word chapter and turns each outcome into a detail
 * record with the wanted answer, the candidate's answer and a verdict. heading_details picks a
 * check by its handler name, while reference_details leaves the verdict to an evaluator. Both pass
 * through decided_detail to make_detail, where the record gets its shape. incomplete_details
 * builds matching records when a check could not be carried out, with the error text in place of
 * the candidate's answer.
 */
#include "base/errors.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/record_text.h"
#include "subjects/office_chapters/word_view.h"
#include "wps_spreadsheet_scoring/value_words.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::subjects::word_chapter {

namespace {

using base::ValueError;
namespace wxml = wps_word_scoring::wxml;
namespace ns = wps_word_scoring::ns;

// Every status other than "correct" and "wrong" reads as unfinished.
const char* result_of(const std::string& status) {
    return status == "correct" ? "正确" : (status == "wrong" ? "错误" : "未完成");
}

// A missing key reads the same as a null value: "未设置".
std::string readable_member(const Value& map, const char* key) {
    const Value* value = map.get(key);
    return readable(value != nullptr ? *value : Value());
}

// Unlike readable_member, a missing value gives empty text, because this field is a connecting
// word and "未设置" would be read as one.
std::string logic_member(const Value& map) {
    const Value* value = map.get("logic");
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

Value heading_style_detail(const Value& check, const DocumentView& document, const XmlElement* heading) {
    const std::string title = check.as_map().at("title").as_text();
    const XmlElement* paragraph = document.unique_paragraph(title, true);
    const std::optional<std::string> style =
        wxml::wattr(wxml::child(wxml::child(paragraph, ns::w, "pPr"), ns::w, "pStyle"), "val");
    // Both sides must exist before they are compared: two empty optionals are equal, so a document
    // without the heading style and a paragraph without a style would otherwise pass.
    const bool correct = heading != nullptr && style && style == wxml::wattr(heading, "styleId");
    return decided_detail("标题“" + title + "”的段落样式", "标题1",
                          correct ? "标题1"
                                  : (style ? wps_spreadsheet_scoring::style_in_words(*style) : readable_text(style)),
                          "段落样式", "", correct);
}

// Character spacing in points: the style's `spacing` is in twentieths of a point.
Value heading_spacing_detail(const Value& check, const std::vector<const XmlElement*>& chain) {
    const std::optional<std::string> text = first_value(chain, {"rPr", "spacing"});
    const std::optional<double> twentieths = text ? wxml::parse_float(*text) : std::nullopt;
    // A value of 227 gives 11.35 points. Missing or unparsable spacing stays null, which is shown
    // as such and graded wrong.
    const Value points = twentieths ? Value(*twentieths / 20.0) : Value();
    const double low = check.as_map().at("minimum_pt").as_float();
    const double high = check.as_map().at("maximum_pt").as_float();
    // Both bounds are inclusive. `twentieths` is tested first because `points` holds no number
    // without it.
    const bool correct = twentieths && points.as_float() >= low && points.as_float() <= high;
    return decided_detail("标题1样式字符间距", readable(Value(low)) + "–" + readable(Value(high)) + "磅（0.4厘米）",
                          wps_spreadsheet_scoring::value_in_words("spacing_pt", points), "字符间距", "", correct);
}

Value heading_alignment_detail(const Value& check, const std::vector<const XmlElement*>& chain) {
    const std::optional<std::string> alignment = first_value(chain, {"pPr", "jc"});
    const std::string expected = check.as_map().at("expected").as_text();
    using wps_spreadsheet_scoring::value_in_words;
    return decided_detail("标题1样式对齐方式", value_in_words("jc", Value(expected)),
                          value_in_words("jc", alignment ? Value(*alignment) : Value()), "段落对齐", "",
                          alignment == expected);
}

} // namespace

// Both the `correct` flag and the `result` wording are derived from `status`, so the three cannot
// disagree. Pass "correct", "wrong" or "incomplete".
Value make_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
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

// For checks that were carried out: the outcome is either "correct" or "wrong", never
// "incomplete".
Value decided_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
              const std::string& knowledge_point, const std::string& logic, bool correct) {
    return make_detail(requirement, standard, candidate, knowledge_point, logic, correct ? "correct" : "wrong");
}

// Turns a value into text for the candidate, recursing into sequences: null, true and "a" in a
// list become "未设置；是；a". An empty sequence gives empty text, and kinds without a wording of their
// own, such as maps, fall through to JSON.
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

std::string readable_text(const std::optional<std::string>& text) {
    return text ? *text : readable(Value());
}

// Compares the serialised texts, so two values are equal exactly when their canonical JSON is the
// same.
bool canonical_equal(const Value& a, const Value& b) {
    return base::json::dumps_canonical(a) == base::json::dumps_canonical(b);
}

// A missing styles part and an unknown handler both throw, so neither is reported as a wrong
// answer of the candidate.
Value heading_details(const Value& check, const DocumentView& document) {
    if (!document.has_styles()) {
        throw ValueError("Word styles part is missing");
    }
    const std::string handler = check.as_map().at("handler").as_text();
    const XmlElement* heading = document.heading1_style();
    // The spacing and alignment checks look values up along this chain, so a setting may also come
    // from another style in it; the style check compares ids and does not use it.
    const std::vector<const XmlElement*> chain = document.style_chain(wxml::wattr(heading, "styleId"));
    if (handler == "heading_style") {
        return Value::list({heading_style_detail(check, document, heading)});
    }
    if (handler == "heading_spacing") {
        return Value::list({heading_spacing_detail(check, chain)});
    }
    if (handler == "heading_alignment") {
        return Value::list({heading_alignment_detail(check, chain)});
    }
    throw ValueError("unknown Word chapter check handler: " + handler);
}

Value reference_details(const Value& rule, const wps_word_scoring::Reference14Evaluator& evaluator) {
    const Value* conditions = rule.get("source_conditions");
    // The evaluator gives one answer for the whole rule, and the wording comes from the condition.
    // With two conditions there would be no telling which one the answer belongs to.
    if (conditions == nullptr || !conditions->is_list() || conditions->items().size() != 1 ||
        !conditions->items().front().is_map()) {
        throw ValueError("reviewed reference subset needs one independently mapped native condition per group");
    }
    const Value& condition = conditions->items().front();
    const Value answer = evaluator.evaluate(rule);
    const Value* candidate = answer.get("candidate_answer");
    const Value* correct = answer.get("correct");
    // The evaluator's answer is a model value of the rule's property.
    const std::string property = base::member_text(rule, "reference_property");
    // Only a `correct` that is present, a bool and true earns the verdict; anything else counts as
    // wrong. A missing candidate answer is worded as null.
    return Value::list({decided_detail(readable_member(condition, "requirement"), readable_member(condition, "standard_answer"),
                                wps_spreadsheet_scoring::value_in_words(property, candidate != nullptr ? *candidate : Value()),
                                readable_member(condition, "knowledge_point"), logic_member(condition),
                                correct != nullptr && correct->is_bool() && correct->as_bool())});
}

Value incomplete_details(const Value& check, const Value& rule, const std::string& error) {
    const std::string handler = check.as_map().at("handler").as_text();
    Value details = Value::list();
    // Numbering checks have one detail per list item, not per source condition, so their own
    // builder makes the records. The flag adds the indent detail for the CH233 handler.
    if (handler == "automatic_numbering" || handler == "native_ch233_numbering") {
        return numbering_incomplete_details(check, handler == "native_ch233_numbering", error);
    }
    const Value* conditions = rule.get("source_conditions");
    const bool has_conditions = conditions != nullptr && conditions->is_list() && !conditions->items().empty();
    // Without conditions the rule itself is the only source, which still yields one record. The
    // conditional makes a temporary list that lives until the loop ends.
    for (const Value& condition : has_conditions ? conditions->items() : Value::Items{rule}) {
        // A condition that is not a map has no members to read, so the rule's wording is used
        // instead.
        const Value& source = condition.is_map() ? condition : rule;
        details.append(make_detail(readable_member(source, "requirement"), readable_member(source, "standard_answer"), error,
                              readable_member(source, "knowledge_point"), logic_member(source), "incomplete"));
    }
    return details;
}

} // namespace zedo::subjects::word_chapter
