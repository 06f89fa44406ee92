/*
 * Works out the list number of each numbered body paragraph and renders it as the label a reader
 * sees. The NumberingView constructor indexes the list definitions by id, then walks the
 * paragraphs in order: resolve finds the list, level and start value, and the counters turn that
 * start into the running number. of hands out the stored result, and list_label writes the number
 * into the level's text through shown_list_number. Results are keyed by the address of the
 * paragraph element, so lookups must use elements of the same DocumentView. A broken definition
 * used by one paragraph raises ValueError and fails the whole view.
 */
#include <algorithm>
#include <array>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"
#include "wps_word_scoring/paragraph_view.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

namespace {

using base::ValueError;

// Elements without the key attribute are skipped, since nothing could refer to them; a repeated id
// raises, as either definition could be the one meant.
void index_by(const XmlElement& root, std::string_view local, std::string_view key,
              std::map<std::string, const XmlElement*>& index)
{
    for (const XmlElement* element : wxml::children(&root, ns::w, local)) {
        if (const std::optional<std::string> id = wxml::wattr(element, key)) {
            if (!index.emplace(*id, element).second) {
                throw ValueError("duplicate Word numbering identity");
            }
        }
    }
}

// A decimal integer attribute of at most 18 digits, or nothing.
std::optional<std::int64_t> level_number(const std::optional<std::string>& text)
{
    const std::optional<base::Integer> value = text ? base::parse_bounded_integer(*text, 18) : std::nullopt;
    return value ? base::Value(*value).small_int() : std::nullopt;
}

// The children `local` of `parent` whose `ilvl` is `level`.
std::vector<const XmlElement*> of_level(const XmlElement* parent, std::string_view local, std::int64_t level)
{
    std::vector<const XmlElement*> found;
    for (const XmlElement* element : wxml::children(parent, ns::w, local)) {
        // An element whose `ilvl` is absent or unreadable yields nothing, which equals no level,
        // so it is passed over.
        if (level_number(wxml::wattr(element, "ilvl")) == level) {
            found.push_back(element);
        }
    }
    return found;
}

// Gives 1 when the value is absent or is not a readable integer.
std::int64_t start_of(const XmlElement* element)
{
    return level_number(wxml::wattr(element, "val")).value_or(1);
}

const XmlElement* wchild(const XmlElement* element, std::string_view local)
{
    return wxml::child(element, ns::w, local);
}

// The effective level of a list: the override's own level when it has one, else the abstract's; the number
// holds the level's start.
ParagraphNumbering level_numbering(const XmlElement* num, const XmlElement* abstract, std::optional<std::int64_t> level)
{
    // An unreadable level arrives as nothing and leaves this list empty, so the check below
    // rejects it before `*level` is dereferenced further down.
    const std::vector<const XmlElement*> levels =
        level ? of_level(abstract, "lvl", *level) : std::vector<const XmlElement*>();
    if (levels.size() != 1) {
        throw ValueError("numbering level is missing or ambiguous");
    }
    const std::vector<const XmlElement*> overrides = of_level(num, "lvlOverride", *level);
    if (overrides.size() > 1) {
        throw ValueError("numbering override is ambiguous");
    }
    const XmlElement* override_element = overrides.empty() ? nullptr : overrides.front();
    const XmlElement* override_level = wchild(override_element, "lvl");
    // An override level replaces the abstract one whole, without merging: a format, text or `pPr`
    // it leaves out is not fetched from the abstract level.
    const XmlElement* effective = override_level != nullptr ? override_level : levels.front();
    const XmlElement* start_override = wchild(override_element, "startOverride");
    ParagraphNumbering numbering;
    numbering.level = *level;
    // A `startOverride` beats the start of the effective level: with a level start of 1 and an
    // override of 5, the first paragraph gets 5.
    numbering.number = start_override != nullptr ? start_of(start_override) : start_of(wchild(effective, "start"));
    const XmlElement* legal = wchild(effective, "isLgl");
    // An `isLgl` element without `val` means on, but switched_on treats an absent value as off, so
    // presence has to be tested separately.
    const bool is_legal = legal != nullptr && (!wxml::wattr(legal, "val") || switched_on(wxml::wattr(legal, "val")));
    // Legal numbering shows decimal digits whatever `numFmt` says. Without either, the format
    // stays empty and shown_list_number falls back to decimal.
    numbering.format =
        is_legal ? std::optional<std::string>("decimal") : wxml::wattr(wchild(effective, "numFmt"), "val");
    const XmlElement* text = wchild(effective, "lvlText");
    // A level text marked as null is blank even if it also carries a `val`.
    numbering.level_text = switched_on(wxml::wattr(text, "null")) ? "" : wxml::wattr(text, "val").value_or("");
    numbering.level_properties = wchild(effective, "pPr");
    return numbering;
}

} // namespace

NumberingView::NumberingView(const DocxPackage& package, const DocumentView& document)
    : m_numbering(package.xml("word/numbering.xml"))
{
    // Without a numbering part both maps stay empty, and a paragraph that names a list other than
    // "0" then raises in resolve.
    if (m_numbering) {
        index_by(m_numbering->root(), "num", "numId", m_nums);
        index_by(m_numbering->root(), "abstractNum", "abstractNumId", m_abstracts);
    }
    // Counters per (numId, level); a numbered paragraph restarts the deeper levels of its own list.
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> counters;
    for (const XmlElement* paragraph : document.paragraphs()) {
        std::optional<ParagraphNumbering> numbering = resolve(paragraph, document);
        if (!numbering) {
            continue;
        }
        const auto key = std::make_pair(numbering->num_id, numbering->level);
        const auto last = counters.find(key);
        // resolve supplied the start value, which stands only for the first paragraph at this
        // level; later ones continue from the counter. For levels 0, 1, 1, 0, 1 that each start at
        // 1, the numbers are 1, 1, 2, 2, 1.
        numbering->number = last == counters.end() ? numbering->number : last->second + 1;
        counters[key] = numbering->number;
        // The map sorts by list id and then by level, so the entries after this key with the same
        // id are exactly the deeper levels. Erasing them makes those levels begin at their start
        // again, while other lists keep counting.
        for (auto it = counters.upper_bound(key); it != counters.end() && it->first.first == key.first;) {
            it = counters.erase(it);
        }
        m_by_paragraph.emplace(paragraph, std::move(*numbering));
    }
}

const ParagraphNumbering* NumberingView::of(const XmlElement* paragraph) const
{
    // Null means the paragraph has no numbering or was not among the body paragraphs. Otherwise
    // the pointer refers to an entry of this view and must not outlive it.
    const auto found = m_by_paragraph.find(paragraph);
    return found == m_by_paragraph.end() ? nullptr : &found->second;
}

// The numbering of one paragraph with `number` holding its level's start.
std::optional<ParagraphNumbering> NumberingView::resolve(const XmlElement* paragraph,
                                                         const DocumentView& document) const
{
    const std::vector<const XmlElement*> chain = document.property_chain(paragraph);
    // The nearest properties win, so `numId` "0" on the paragraph switches off a list its style
    // would give. List and level are looked up separately: a paragraph's own `ilvl` of 1 combines
    // with a style's `numId` of 3 into level 1 of list 3.
    const std::optional<std::string> num_id = first_value(chain, {"numPr", "numId"});
    if (!num_id || *num_id == "0") {
        return std::nullopt;
    }
    const std::optional<std::string> level_text = first_value(chain, {"numPr", "ilvl"});
    // An absent level means 0, whereas one that is present but unreadable stays empty and is
    // rejected by level_numbering.
    const std::optional<std::int64_t> level = level_text ? level_number(level_text) : std::optional<std::int64_t>(0);
    const auto num = m_nums.find(*num_id);
    if (num == m_nums.end()) {
        throw ValueError("paragraph numbering definition is missing");
    }
    const auto abstract = m_abstracts.find(wxml::wattr(wchild(num->second, "abstractNumId"), "val").value_or(""));
    if (abstract == m_abstracts.end()) {
        throw ValueError("abstract numbering definition is missing");
    }
    if (wchild(abstract->second, "numStyleLink") != nullptr) {
        throw ValueError("linked numbering styles are not resolved by this chapter profile");
    }
    ParagraphNumbering numbering = level_numbering(num->second, abstract->second, level);
    // level_numbering never sees the id, so it is filled in here; the constructor needs it as part
    // of the counter key.
    numbering.num_id = *num_id;
    return numbering;
}

bool chinese_counting(const std::optional<std::string>& format)
{
    static const char* const formats[] = {"chineseCounting",           "chineseCountingThousand", "taiwaneseCounting",
                                          "taiwaneseCountingThousand", "japaneseCounting",        "ideographDigital"};
    return format && std::find(std::begin(formats), std::end(formats), *format) != std::end(formats);
}

namespace {

// 一 to 九十九: a ten is 十 (十一, 二十, 二十一).
std::string chinese_number(std::int64_t number)
{
    // Callers must keep to 1 to 99, since 100 would index past the table. The empty first entry
    // lets 20 end in 十 with no digit after it.
    static const char* const digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (number < 10) {
        return digits[number];
    }
    return std::string(number >= 20 ? digits[number / 10] : "") + "十" + digits[number % 10];
}

// A, B, ... Z, AA, BB, ...: the letter repeated once more for every round of the alphabet.
std::string letter_number(std::int64_t number, char first)
{
    // Subtracting one first makes the rounds start at 1, 27, 53: 26 gives one Z, 27 gives AA and
    // 28 gives BB. The upper bound of 780 used by shown_list_number gives thirty letters.
    return std::string(static_cast<std::size_t>((number - 1) / 26 + 1), static_cast<char>(first + (number - 1) % 26));
}

std::string roman_number(std::int64_t number, bool upper)
{
    // The values must stay in falling order with the subtractive pairs in between, because the
    // loop takes the largest that fits: 1994 becomes m, cm, xc, iv.
    static const std::array<std::pair<int, const char*>, 13> parts = {{{1000, "m"},
                                                                       {900, "cm"},
                                                                       {500, "d"},
                                                                       {400, "cd"},
                                                                       {100, "c"},
                                                                       {90, "xc"},
                                                                       {50, "l"},
                                                                       {40, "xl"},
                                                                       {10, "x"},
                                                                       {9, "ix"},
                                                                       {5, "v"},
                                                                       {4, "iv"},
                                                                       {1, "i"}}};
    std::string text;
    for (const auto& [value, letters] : parts) {
        for (; number >= value; number -= value) {
            text += letters;
        }
    }
    if (upper) {
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    }
    return text;
}

std::string full_width_number(std::int64_t number)
{
    std::string text;
    for (const char digit : std::to_string(number)) {
        // U+FF10 to U+FF19.
        text += "\xEF\xBC";
        // The digit is added to the last UTF-8 byte, so 5 gives 0x95. The number must not be
        // negative, as a minus sign would be shifted as if it were a digit.
        text += static_cast<char>(0x90 + (digit - '0'));
    }
    return text;
}

} // namespace

// Each notation applies only within the range its helper can write. Everything else, including an
// unknown format, comes out as plain decimal: 100 in chineseCounting shows as "100", and 0 in
// upperLetter as "0".
std::string shown_list_number(std::int64_t number, const std::optional<std::string>& format)
{
    const std::string code = format.value_or("decimal");
    if (number >= 1 && number <= 99 && chinese_counting(format)) {
        return chinese_number(number);
    }
    if (number >= 1 && number <= 780 && (code == "upperLetter" || code == "lowerLetter")) {
        return letter_number(number, code == "upperLetter" ? 'A' : 'a');
    }
    if (number >= 1 && number <= 3999 && (code == "upperRoman" || code == "lowerRoman")) {
        return roman_number(number, code == "upperRoman");
    }
    if (number >= 0 && code == "decimalFullWidth") {
        return full_width_number(number);
    }
    return std::to_string(number);
}

std::string list_label(const ParagraphNumbering& numbering)
{
    // Placeholders count levels from one, so level 0 looks for "%1": the text "第%1章" with number 3
    // in chineseCounting becomes 第三章.
    const std::string placeholder = base::concat("%", std::to_string(numbering.level + 1));
    const std::string shown = shown_list_number(numbering.number, numbering.format);
    std::string text = numbering.level_text;
    // The search resumes behind the inserted number, so the inserted text is never scanned again.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + shown.size())) {
        text.replace(at, placeholder.size(), shown);
    }
    return text;
}

} // namespace zedo::wps_word_scoring
