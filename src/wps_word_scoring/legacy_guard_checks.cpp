/*
 * Judges the two-column layout of the section that holds one known paragraph. The paragraph is
 * found by its opening words, the section properties that govern it are looked up further on in
 * the body, and their column settings are turned into widths and gaps in twips that are measured
 * against fixed limits. A layout that fails comes back as an answer with correct false and a
 * reason or the measured values, while malformed numbers, a missing main document or missing page
 * geometry raise. The on/off reader defined here also serves the header border check.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/text.h"
#include "wps_word_scoring/legacy_sync_guard.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

base::Value guard_answer(bool correct, base::Value candidate)
{
    base::Map map;
    map.set("correct", correct);
    map.set("candidate_answer", std::move(candidate));
    return base::Value(std::move(map));
}

namespace {

// The whole trimmed text must be one integer. std::stoll stops at the first character it can't
// use, so "12.5" reads as 12 with two of four characters consumed, and the length comparison turns
// that into an error. Only an absent attribute gets the fallback; an empty one raises.
std::int64_t twips_attribute(const XmlElement* element, std::string_view name, std::int64_t fallback)
{
    const auto text = wxml::wattr(element, name);
    if (!text) {
        return fallback;
    }
    const std::string trimmed = base::strip(*text);
    std::size_t used = 0;
    std::int64_t value = 0;
    try {
        value = std::stoll(trimmed, &used);
    } catch (const std::exception&) {
        // Gives text without digits and numbers too large for 64 bits the same error below as
        // trailing characters.
        used = std::string::npos;
    }
    if (trimmed.empty() || used != trimmed.size()) {
        throw base::ValueError("invalid literal for int() with base 10: " + base::repr_text(*text));
    }
    return value;
}

formats::XmlDocument required_document(const DocxPackage& package)
{
    auto document = package.xml("word/document.xml");
    if (!document) {
        throw DocxPackageError("DOCX package has no word/document.xml");
    }
    return std::move(*document);
}

// WordprocessingML stores section properties at the end of a section, either in its last paragraph
// or as a child of the body, so the first ones at or after the paragraph govern it. The paragraph
// must be a direct child of this body, since it is matched by pointer; otherwise the result is
// null.
const XmlElement* section_from(const XmlElement* body, const XmlElement* paragraph)
{
    bool started = false;
    for (const XmlElement* item : body->children()) {
        started = started || item == paragraph;
        if (!started) {
            continue;
        }
        if (wxml::is(*item, ns::w, "sectPr")) {
            return item;
        }
        if (wxml::is(*item, ns::w, "p")) {
            if (const XmlElement* section = child(child(item, ns::w, "pPr"), ns::w, "sectPr")) {
                return section;
            }
        }
    }
    return nullptr;
}

constexpr std::int64_t MAX_COLUMNS = 45;

struct ColumnLayout {
    std::vector<double> widths;
    std::vector<double> gaps;
};

// Equal columns share what the gaps leave; explicit ones must fill the usable width to within one twip.
std::optional<ColumnLayout> column_layout(const XmlElement& columns, std::int64_t usable, std::int64_t count,
                                          bool equal_width)
{
    // The count must be at least 1, because it is a divisor and count - 1 becomes a vector size.
    // With 8306 usable twips, two columns and a gap of 720, each column gets (8306 - 720) / 2 =
    // 3793.
    ColumnLayout layout;
    if (equal_width) {
        const double gap = static_cast<double>(twips_attribute(&columns, "space", 720));
        const double width = (static_cast<double>(usable) - gap * static_cast<double>(count - 1)) / static_cast<double>(count);
        layout.widths.assign(static_cast<std::size_t>(count), width);
        layout.gaps.assign(static_cast<std::size_t>(count - 1), gap);
        return layout;
    }
    const auto items = wxml::children(&columns, ns::w, "col");
    double total = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        layout.widths.push_back(static_cast<double>(twips_attribute(items[index], "w", 0)));
        total += layout.widths.back();
        // The space after the last column is not a gap between columns and stays out of the total.
        if (index + 1 < items.size()) {
            layout.gaps.push_back(static_cast<double>(twips_attribute(items[index], "space", 0)));
            total += layout.gaps.back();
        }
    }
    // With 8306 usable twips, 3793 + 720 + 3793 fits; a total of 8307 still passes and 8308 does
    // not. The number of listed columns must also equal the declared count.
    if (static_cast<std::int64_t>(layout.widths.size()) != count || std::fabs(total - static_cast<double>(usable)) > 1.0) {
        return std::nullopt;
    }
    return layout;
}

base::Value column_answer(const XmlElement& section, const XmlElement& columns)
{
    const std::int64_t count = twips_attribute(&columns, "num", 1);
    const bool separator = guarded_on_off(wxml::wattr(&columns, "sep"), false);
    const bool equal_width = guarded_on_off(wxml::wattr(&columns, "equalWidth"), true);
    const XmlElement* size = child(&section, ns::w, "pgSz");
    const XmlElement* margins = child(&section, ns::w, "pgMar");
    if (size == nullptr || margins == nullptr) {
        throw base::ValueError("guarded section has no explicit page geometry");
    }
    // A page 11906 wide with side margins of 1800 and no gutter leaves 8306 twips.
    const std::int64_t usable = twips_attribute(size, "w", 0) - twips_attribute(margins, "left", 0) -
                                twips_attribute(margins, "right", 0) - twips_attribute(margins, "gutter", 0);
    // More columns than a section can hold (45) would only make the check allocate without bound.
    if (count <= 0 || count > MAX_COLUMNS || usable <= 0) {
        return guard_answer(false, "无效栏数或版心宽度");
    }
    const auto layout = column_layout(columns, usable, count, equal_width);
    if (!layout) {
        return guard_answer(false, "显式栏宽与版心不一致");
    }
    const auto& [widths, gaps] = *layout;
    // Dereferencing both iterators needs at least one width, which the count check and
    // column_layout ensure.
    const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
    // Evenness is measured, not read from equalWidth, so explicit columns that differ by at most
    // one twip also count as equal.
    const bool even = *widest - *narrowest <= 1.0;
    base::Value widths_cm = base::Value::list();
    bool widths_fit = true;
    for (double width : widths) {
        const double cm = twips_to_cm(width);
        widths_cm.append(cm);
        // In whole twips the accepted widths run from 3742 to 3798; 3793 is about 6.69 cm.
        widths_fit = widths_fit && cm >= 6.6 && cm <= 6.7;
    }
    base::Value gap_values = base::Value::list();
    bool gaps_fit = true;
    for (double gap : gaps) {
        gap_values.append(gap);
        gaps_fit = gaps_fit && gap >= 0;
    }
    base::Map detail;
    detail.set("column_count", count);
    detail.set("widths_cm", std::move(widths_cm));
    detail.set("gaps_twips", std::move(gap_values));
    detail.set("separator", separator);
    detail.set("equal_width", even);
    return guard_answer(count == 2 && even && widths_fit && gaps_fit && separator, base::Value(std::move(detail)));
}

} // namespace

// The comparison is exact, with no trimming or case folding, so "True" raises.
bool guarded_on_off(const std::optional<std::string>& value, bool fallback)
{
    if (!value) {
        return fallback;
    }
    if (*value == "1" || *value == "true" || *value == "on") {
        return true;
    }
    if (*value == "0" || *value == "false" || *value == "off") {
        return false;
    }
    throw base::ValueError("invalid guarded on/off property");
}

base::Value third_paragraph_columns(const DocxPackage& package)
{
    const formats::XmlDocument document = required_document(package);
    const XmlElement* body = child(&document.root(), ns::w, "body");
    std::vector<const XmlElement*> matches;
    for (const XmlElement* paragraph : wxml::children(body, ns::w, "p")) {
        // Matches only at the start of the paragraph, among direct children of the body;
        // paragraphs inside tables are not searched.
        if (wxml::w_text(paragraph).rfind("除了最基本的阅读功能", 0) == 0) {
            matches.push_back(paragraph);
        }
    }
    // With two matches the section to judge would be ambiguous, so that fails just as no match
    // does.
    if (matches.size() != 1) {
        return guard_answer(false, "第三段文本目标缺失或不唯一");
    }
    const XmlElement* section = section_from(body, matches.front());
    if (section == nullptr) {
        return guard_answer(false, "第三段所属节缺失");
    }
    const XmlElement* columns = child(section, ns::w, "cols");
    if (columns == nullptr) {
        return guard_answer(false, "第三段所属节为默认单栏");
    }
    return column_answer(*section, *columns);
}

} // namespace zedo::wps_word_scoring
