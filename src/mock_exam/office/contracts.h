#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"
#include "mock_exam/exam_profile.h"

// The Level 1 exam shell of subjects 14 and 15: the section contracts, the adapters that name where each
// section's questions come from and whether they are available yet, and the record rules of the adapters.
namespace zedo::mock_exam {

using base::Value;

/// The message of a section whose question type is not available yet.
inline constexpr const char* PENDING_MESSAGE = "题库待接入，完成专项题库后将自动启用";

/// One section of a subject's exam, in exam order.
struct OfficeSectionContract {
    const char* code;
    const char* status;
    const char* adapter;
    const char* bank_adapter;
    std::int64_t default_count;
    std::int64_t points;
};

/// Gives the shipped presentation record of an id, or nothing; the presentation rule compares with it.
using ShippedPresentationLookup = std::function<std::optional<Value>(const std::string& id)>;

/// A source of one section's questions: its readiness and the records it accepts.
struct OfficeAdapter {
    std::string name;
    std::string status; ///< "ready" or "pending"
    std::string message;
    /// Whether a bank record may be drawn; `shipped` serves the presentation rule.
    bool accepts(const Value& record, const ShippedPresentationLookup& shipped) const;
};

/// The six contracts of subject "14" or "15".
const std::vector<OfficeSectionContract>& office_contracts(std::string_view subject_code);

/// The adapter of a bank adapter name; base::KeyError for an unknown name.
const OfficeAdapter& get_wps_adapter(std::string_view name);

/// The section's `bank_adapter`, else its `code`, as text.
std::string resolve_bank_adapter(const Value& section);

/// The six section codes of 14 or 15 (an empty code counts as 14); base::ValueError
/// "unsupported office-suite mock-exam subject: %s" otherwise.
std::vector<std::string> random_exam_section_codes_for_subject(std::string_view subject_code);
/// The nine codes a random draw supports.
const std::vector<std::string>& supported_random_exam_section_codes();

/// A configuration whose sections, duration or total score break the subject's contracts. Its text names the
/// subject and the codes for the logs; a window tells the student "一级Office模拟考试题库结构不完整".
class OfficeProfileMismatchError : public base::ValueError {
public:
    using base::ValueError::ValueError;
};

/// The configuration's profile checked against the subject's contracts (the profile is built when absent);
/// OfficeProfileMismatchError for a mismatch.
ExamProfile validate_office_exam_profile(const Value& config, const std::optional<ExamProfile>& profile = {});

/// The office tool of a section ("wps", "et", "wpp", "word", "excel", "powerpoint"), empty for none.
std::string resolve_wps_tool(std::string_view section_code);

/// A record as a typed tree in compact ASCII JSON, so that 1, 1.0, true and "1" all differ. Throws
/// base::ValueError for a type it cannot encode (and for non-finite floats).
std::string canonical_record(const Value& record);

/// The float's exact hexadecimal form ("0x1.8000000000000p+1").
std::string float_hex(double value);

} // namespace zedo::mock_exam
