/*
 * Reduces answers to canonical texts, so that variants in punctuation, spacing or case compare
 * equal. The normalizers strip first and then apply replacements in a fixed order; the range form
 * builds on the IP form, and the VLAN pair rule on the command form. Nothing is kept between
 * calls.
 */
#include "network/answer_forms.h"

#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::network {

std::string value_text(const base::Value& value)
{
    if (value.is_text()) {
        return value.as_text();
    }
    if (value.is_null()) {
        return {};
    }
    if (value.is_bool()) {
        return value.as_bool() ? "True" : "False";
    }
    return base::json::dumps_atomic_json(value);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        // find("") hits at `pos` itself and the loop would never advance, so an empty `from` ends
        // here with the text unchanged.
        if (hit == std::string_view::npos || from.empty()) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Resumes behind the match, so text inserted from `to` is never searched again.
        pos = hit + from.size();
    }
}

std::string normalize_ip_answer(std::string_view value)
{
    std::string text = base::strip(value);
    text = replace_all(text, "\u3002", ".");
    text = replace_all(text, "\uFF0E", ".");
    return replace_all(text, " ", "");
}

std::string normalize_command_answer(std::string_view value)
{
    std::string text = base::strip(value);
    text = replace_all(text, "\uFF0C", ",");
    text = replace_all(text, "\u3002", ".");
    text = replace_all(text, "\uFF0E", ".");
    // White space must be collapsed before the comma rules, which remove just one space per side:
    // "VLAN 10 ， 20" becomes "vlan 10 , 20" and then "vlan 10,20".
    std::string joined;
    for (const std::string& piece : base::split_whitespace(text)) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += piece;
    }
    joined = base::to_lower(joined);
    joined = replace_all(joined, " ,", ",");
    return replace_all(joined, ", ", ",");
}

std::string normalize_range_answer(std::string_view value)
{
    std::string text = normalize_ip_answer(value);
    text = replace_all(text, "\uFF0D", "-");
    text = replace_all(text, "\u2014", "-");
    return replace_all(text, "\u2013", "-");
}

std::string compact_answer(std::string_view value)
{
    const std::string lowered = base::to_lower(base::strip(value));
    std::string out;
    std::size_t pos = 0;
    while (pos < lowered.size()) {
        // Moves `pos` past a whole code point, so multi-byte spaces are recognised too.
        const char32_t cp = base::next_code_point(lowered, pos);
        if (!base::is_space(cp)) {
            base::append_utf8(out, cp);
        }
    }
    return out;
}

bool is_router_config_question(const base::Value& question)
{
    const base::Value* image = question.is_map() ? question.get("question_image") : nullptr;
    const std::string path = image != nullptr ? value_text(*image) : std::string();
    // The folder may stand anywhere in the path, so a leading directory does not matter.
    return replace_all(path, "\\", "/").find("assets/router_config/") != std::string::npos;
}

bool router_q17_vlan_answer(std::string_view value, std::size_t other_position, const std::vector<std::string>& values)
{
    const std::string own = normalize_command_answer(value);
    if (own != "130 5/2" && own != "222 5/8") {
        return false;
    }
    if (other_position >= values.size()) {
        return true;
    }
    // With "130 5/2" in both blanks neither passes; "130 5/2" beside "222 5/8" passes in either
    // order.
    return normalize_command_answer(values[other_position]) != own;
}

} // namespace zedo::network
