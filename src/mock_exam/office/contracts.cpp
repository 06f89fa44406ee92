/*
 * Holds the section tables of both subjects, the table of question sources and the rules by which
 * a source accepts a bank record. A section's bank adapter name, or its code when it has none,
 * leads to an adapter, and the adapter's name then picks the record rule. Presentation records
 * must also equal the shipped record of the same id, which is decided by comparing their canonical
 * texts. The tables are constant and handed out by reference.
 */
#include "mock_exam/office/contracts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

// The points add up to 100: 20 for the choice questions and 10 + 10 + 25 + 20 + 15 for the five
// operation questions. The fourth column is the name to look up among the adapters; for the sheet
// and the presentation it differs from the section's code.
const std::vector<OfficeSectionContract> kSubject14 = {
    {"choice", "ready", "wps_choice", "choice", 20, 20},
    {"basic_operation", "ready", "wps_basic_operation", "basic_operation", 1, 10},
    {"web", "ready", "wps_web", "web", 1, 10},
    {"wps_word", "ready", "wps_word", "wps_word", 1, 25},
    {"wps_sheet", "ready", "wps_sheet", "wps_spreadsheet", 1, 20},
    {"wps_presentation", "ready", "wps_presentation", "wps_presentation_bank", 1, 15},
};

// The first three rows equal those of subject 14. A pending row here has a pending adapter in the
// table below, so the two must change together.
const std::vector<OfficeSectionContract> kSubject15 = {
    {"choice", "ready", "wps_choice", "choice", 20, 20},
    {"basic_operation", "ready", "wps_basic_operation", "basic_operation", 1, 10},
    {"web", "ready", "wps_web", "web", 1, 10},
    {"ms_word", "ready", "ms_word", "ms_word", 1, 25},
    {"ms_excel", "pending", "ms_excel", "ms_excel", 1, 20},
    {"ms_powerpoint", "pending", "ms_powerpoint", "ms_powerpoint", 1, 15},
};

const std::vector<OfficeAdapter>& adapters()
{
    // Built on first use and kept for the whole program, so the references given by
    // `get_wps_adapter` stay valid.
    static const std::vector<OfficeAdapter> table = [] {
        std::vector<OfficeAdapter> list;
        for (const char* name : {"choice", "basic_operation", "web", "wps_word", "wps_spreadsheet",
                                 "wps_presentation_bank", "ms_word"})
            list.push_back({name, "ready", ""});
        // `wps_sheet` and `wps_presentation` are section codes, not the bank names of the
        // contracts. A section without a `bank_adapter` resolves to its code and so finds a
        // pending adapter here instead of a KeyError.
        for (const char* name : {"wps_sheet", "wps_presentation", "ms_excel", "ms_powerpoint"})
            list.push_back({name, "pending", PENDING_MESSAGE});
        return list;
    }();
    return table;
}

// "PREFIX" followed by 001 to 019.
bool numbered_id(const Value* id, std::string_view prefix)
{
    if (id == nullptr || !id->is_text())
        return false;
    const std::string& text = id->as_text();
    // Exactly three characters must follow the prefix: "WPSSHEET-Q007" goes on to the range check,
    // "WPSSHEET-Q7" is refused.
    if (text.size() != prefix.size() + 3 || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = text.substr(prefix.size());
    // Leaves only digits for `std::stoi`, which would otherwise accept a sign or throw.
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::stoi(digits);
    return number >= 1 && number <= 19;
}

// The value must be of integer type; the same amount written as a float or a text is refused.
bool units_are(const Value* units, std::int64_t expected)
{
    return units != nullptr && units->is_int() && units->small_int() == expected;
}

bool ends_with(const std::string& text, std::string_view suffix)
{
    // Strictly longer than the suffix, so a bare ".xlsx" is no file name.
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool plain_name(const Value* value, std::string_view extension, std::string_view forbidden)
{
    if (value == nullptr || !value->is_text())
        return false;
    const std::string& name = value->as_text();
    // A name with blanks at either end is refused, not trimmed. The zero character needs its own
    // search because the `forbidden` literals end before theirs.
    return base::strip(name) == name && ends_with(name, extension) && name.find('\0') == std::string::npos &&
           name.find_first_of(forbidden) == std::string::npos;
}

// Windows reserves these names whatever their case: "com3" is refused, "COM10" and "COM0" are not.
bool reserved_device(const std::string& stem)
{
    const std::string upper = base::to_upper(stem);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

bool safe_presentation_name(const Value* value)
{
    if (!plain_name(value, ".pptx", "/\\:<>\"|?*"))
        return false;
    const std::string& name = value->as_text();
    // One dot only, the one of the extension, so "a.b.pptx" is refused and cutting five characters
    // below leaves the whole stem.
    if (std::count(name.begin(), name.end(), '.') != 1)
        return false;
    // Read as unsigned, so the bytes of Chinese characters in UTF-8 lie above 127 and are not
    // taken for control characters.
    for (const unsigned char c : name) {
        if (c < 32 || c == 127)
            return false;
    }
    return !reserved_device(name.substr(0, name.size() - 5));
}

bool spreadsheet_record(const Value& record)
{
    return record.is_map() && numbered_id(record.get("id"), "WPSSHEET-Q") && units_are(record.get("score_units"), 200) &&
           plain_name(record.get("candidate_workbook"), ".xlsx", "/\\:");
}

bool presentation_record(const Value& record, const ShippedPresentationLookup& shipped)
{
    // Proves that the id is a text, which the dereference in the lookup below relies on.
    if (!record.is_map() || !numbered_id(record.get("id"), "WPSPRESENT-Q") ||
        !units_are(record.get("score_units"), 150) || !safe_presentation_name(record.get("candidate_presentation")))
        return false;
    // Without a lookup there is nothing to compare with, so the record is refused.
    if (!shipped)
        return false;
    const std::optional<Value> reference = shipped(record.get("id")->as_text());
    return reference && canonical_record(*reference) == canonical_record(record);
}

bool choice_record(const Value& record)
{
    const Value* title = record.is_map() ? record.get("title") : nullptr;
    const Value* options = record.is_map() ? record.get("options") : nullptr;
    return title != nullptr && !title->is_null() && !base::strip(config_text(*title)).empty() && options != nullptr &&
           options->is_map() && options->as_map().size() >= 2;
}

// Wraps each value in a list that starts with its type: {"a": 1} becomes ["dict", [["a", ["int",
// "1"]]]]. Without the type, values that print alike would compare as equal.
Value typed(const Value& value)
{
    switch (value.kind()) {
    case base::Kind::Map: {
        std::vector<std::pair<std::string, Value>> pairs;
        for (const base::MapEntry& entry : value.as_map()) {
            if (!entry.key.is_text())
                throw base::ValueError("record keys must be text");
            pairs.emplace_back(entry.key.as_text(), typed(entry.value));
        }
        // Sorted by key, so two maps with the same members in a different order give the same
        // text; lists keep their order.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Value list = Value::list();
        for (auto& [key, item] : pairs)
            list.append(Value::list({Value(key), std::move(item)}));
        return Value::list({Value("dict"), std::move(list)});
    }
    case base::Kind::List: {
        Value items = Value::list();
        for (const Value& item : value.items())
            items.append(typed(item));
        return Value::list({Value("list"), std::move(items)});
    }
    case base::Kind::Text:
        return Value::list({Value("str"), value});
    case base::Kind::Bool:
        return Value::list({Value("bool"), value});
    case base::Kind::Int:
        // Kept as decimal text, so a large integer loses no digits.
        return Value::list({Value("int"), Value(value.as_int().get_str())});
    case base::Kind::Float:
        return Value::list({Value("float"), Value(float_hex(value.as_float()))});
    case base::Kind::Null:
        return Value::list({Value("null")});
    default:
        throw base::ValueError("record value of type " + std::string(value.type_name()) + " cannot be compared");
    }
}

} // namespace

bool OfficeAdapter::accepts(const Value& record, const ShippedPresentationLookup& shipped) const
{
    try {
        if (status != "ready")
            return false;
        if (name == "choice")
            return choice_record(record);
        if (name == "wps_spreadsheet")
            return spreadsheet_record(record);
        if (name == "wps_presentation_bank")
            return presentation_record(record, shipped);
        // A ready adapter without a rule above takes the record unseen.
        return true;
    } catch (const std::exception&) {
        // Any error while checking a record counts as its refusal.
        return false;
    }
}

const std::vector<OfficeSectionContract>& office_contracts(std::string_view subject_code)
{
    if (subject_code == "15")
        return kSubject15;
    if (subject_code == "14" || subject_code.empty())
        return kSubject14;
    throw base::ValueError("unsupported office-suite mock-exam subject: " + std::string(subject_code));
}

const OfficeAdapter& get_wps_adapter(std::string_view name)
{
    for (const OfficeAdapter& adapter : adapters()) {
        if (adapter.name == name)
            return adapter;
    }
    throw base::KeyError(std::string(name));
}

std::string resolve_bank_adapter(const Value& section)
{
    const Value* bank = section.get("bank_adapter");
    // An empty or null `bank_adapter` counts as absent. With no code either, the result is empty
    // text, for which `get_wps_adapter` throws.
    if (bank != nullptr && base::truthy(*bank))
        return config_text(*bank);
    const Value* code = section.get("code");
    return code != nullptr ? config_text(*code) : std::string();
}

std::vector<std::string> random_exam_section_codes_for_subject(std::string_view subject_code)
{
    std::vector<std::string> codes;
    for (const OfficeSectionContract& contract : office_contracts(subject_code))
        codes.emplace_back(contract.code);
    return codes;
}

const std::vector<std::string>& supported_random_exam_section_codes()
{
    // The union of both contract tables: 6 + 6 codes less the three they share.
    static const std::vector<std::string> codes = {"choice",   "basic_operation", "web",      "wps_word",
                                                   "wps_sheet", "wps_presentation", "ms_word", "ms_excel",
                                                   "ms_powerpoint"};
    return codes;
}

// The sheet and the presentation are known by section code and by bank adapter name alike.
std::string resolve_wps_tool(std::string_view section_code)
{
    if (section_code == "wps_word")
        return "wps";
    if (section_code == "wps_sheet" || section_code == "wps_spreadsheet")
        return "et";
    if (section_code == "wps_presentation" || section_code == "wps_presentation_bank")
        return "wpp";
    if (section_code == "ms_word")
        return "word";
    if (section_code == "ms_excel")
        return "excel";
    if (section_code == "ms_powerpoint")
        return "powerpoint";
    return "";
}

std::string canonical_record(const Value& record)
{
    return base::json::dumps_canonical_ascii(typed(record));
}

std::string float_hex(double value)
{
    if (!std::isfinite(value))
        throw base::ValueError("non-finite float cannot be compared");
    const bool negative = std::signbit(value);
    value = std::fabs(value);
    // Zero has no leading 1 to split off, so it is written directly; the sign is kept, which makes
    // -0.0 and 0.0 differ.
    if (value == 0)
        return negative ? "-0x0.0p+0" : "0x0.0p+0";
    int exponent = 0;
    // For 3.0 this gives 0.75 and 2, hence mantissa 1.5 and shown exponent 1; the remaining 0.5
    // fills the digits as 8000000000000.
    const double fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
    int shown = exponent - 1;
    double mantissa = fraction * 2; // [1, 2)
    int lead = 1;
    if (shown < -1022) {
        // Subnormals keep the exponent of the smallest normal and a leading 0.
        mantissa = std::ldexp(value, 1022);
        shown = -1022;
        lead = 0;
    }
    // What is left after the leading digit is below 1 and has at most 52 binary places, so the
    // cast is exact and fits the 13 hexadecimal digits. The smallest subnormal gives 1, shown as
    // "0x0.0000000000001p-1022".
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa - lead, 52));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s0x%d.%013llxp%+d", negative ? "-" : "", lead,
                  static_cast<unsigned long long>(bits), shown);
    return buffer;
}

} // namespace zedo::mock_exam
