// The check of a Level 1 exam profile against the subject's section contracts.

#include <cmath>

#include "base/errors.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"

namespace zedo::mock_exam {
namespace {

// Holds an exam profile against the contracts of its subject and returns it when they agree. The
// subject comes from the configuration, with "14" when the code is absent or falsy, and it selects
// both the expected section codes and the contracts. Sections are matched by position, so their
// order is part of the contract. Only after they all match are the duration and the total score
// tested, and either kind of failure throws `OfficeProfileMismatchError`.
std::string subject_of(const Value& config)
{
    const Value* code = config.is_map() ? config.get("subject_code") : nullptr;
    return code != nullptr && base::truthy(*code) ? config_text(*code) : "14";
}

// The fallback replaces only an absent or null value. A value that is present but empty is not
// replaced, so an empty status does not count as "ready".
std::string text_or(const Value& section, const char* key, const char* fallback)
{
    const Value* value = section.get(key);
    return value != nullptr && !value->is_null() ? config_text(*value) : fallback;
}

bool matches_contract(const Value& section, const OfficeSectionContract& contract, const std::string& subject)
{
    const std::string code = text_or(section, "code", "");
    const std::string status = text_or(section, "status", "ready");
    const std::string bank = resolve_bank_adapter(section);
    if (text_or(section, "adapter", "") != contract.adapter)
        return false;
    // Subject 15 must repeat the contract's status and bank exactly, while the other branch allows
    // the variations below.
    if (subject == "15") {
        if (status != contract.status || bank != contract.bank_adapter)
            return false;
    } else {
        // These two sections may name the bank adapter of their own code in place of the
        // contract's.
        const bool alternative = (code == "wps_sheet" && bank == "wps_sheet") ||
                                 (code == "wps_presentation" && bank == "wps_presentation");
        if (bank != contract.bank_adapter && !alternative)
            return false;
        const bool wps = code.rfind("wps_", 0) == 0;
        if (!(status == "ready" || (wps && status == "pending")))
            return false;
        // A section cannot be ready while the adapter of its bank is still pending.
        if (status == "ready" && get_wps_adapter(bank).status == "pending")
            return false;
    }
    const auto count = positive_integer(section.get("question_count"));
    if (!count)
        return false;
    // Choice questions earn one point each, so 20 of them make 20 points. The other sections keep
    // the contract's points whatever their count.
    const double points = code == "choice" ? static_cast<double>(*count) : static_cast<double>(contract.points);
    // The score of one question may be a repeating fraction, hence the tolerance: 10 points over 3
    // questions accept 3.3333333 but not 3.33.
    return member_number(section.get("section_score")) == points &&
           std::fabs(member_number(section.get("score_each")) - points / static_cast<double>(*count)) <= 0.000001;
}

[[noreturn]] void mismatch(const std::string& subject, const Value& sections)
{
    std::string codes;
    for (const Value& section : sections.items()) {
        const std::string code = section.is_map() ? text_or(section, "code", "") : "<invalid>";
        codes += (codes.empty() ? "" : ", ") + code;
    }
    throw OfficeProfileMismatchError("subject " + subject + " mock-exam section contract mismatch: " + codes);
}

} // namespace

ExamProfile validate_office_exam_profile(const Value& config, const std::optional<ExamProfile>& given)
{
    const ExamProfile profile = given ? *given : build_exam_profile(config);
    const std::string subject = subject_of(config);
    const std::vector<std::string> expected = random_exam_section_codes_for_subject(subject);
    const std::vector<OfficeSectionContract>& contracts = office_contracts(subject);
    const Value::Items& sections = profile.sections.items();
    // `valid` also guards the loop: unequal lengths keep it from indexing `expected` and
    // `contracts`, and the first mismatch stops it.
    bool valid = sections.size() == expected.size() && sections.size() == contracts.size();
    try {
        for (std::size_t i = 0; valid && i < sections.size(); ++i) {
            valid = sections[i].is_map() && text_or(sections[i], "code", "") == expected[i] &&
                    matches_contract(sections[i], contracts[i], subject);
        }
    } catch (const base::KeyError&) {
        valid = false; // a bank adapter that does not exist
    }
    if (!valid)
        mismatch(subject, profile.sections);
    // The total follows the same rule as the sections: 20 choice questions with contracts of 10
    // and 15 points add up to 45.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < sections.size(); ++i)
        sum += sections[i].get("code")->as_text() == "choice" ? sections[i].get("question_count")->as_int64()
                                                              : contracts[i].points;
    if (profile.duration_minutes <= 0 || profile.total_score != sum)
        throw OfficeProfileMismatchError("Office mock-exam duration or total score mismatch");
    return profile;
}

} // namespace zedo::mock_exam
