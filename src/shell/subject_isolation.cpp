/*
 * Turns a subject code into its capability profile by a linear search of the built-in table. The
 * profile lookup and the registration test strip the code and share one search, so they agree on
 * what is registered. An unknown code yields the same kind of profile as a row with empty fields,
 * so a caller that must tell them apart has to ask is_registered_subject.
 */
#include "shell/subject_isolation.h"

#include "base/text.h"

namespace zedo::shell {

SubjectProfile make_subject_profile(std::string_view code, std::string_view home_key,
                                    std::optional<std::string> choice_bank_key, std::string_view route_family,
                                    std::vector<std::string> allowed_shared_scopes) {
    SubjectProfile profile;
    profile.code = base::strip(code);
    profile.home_key = home_key.empty() ? std::string(UNAVAILABLE) : std::string(home_key);
    profile.choice_bank_key = std::move(choice_bank_key);
    profile.route_family = route_family.empty() ? std::string(UNAVAILABLE) : std::string(route_family);
    profile.allowed_shared_scopes = std::move(allowed_shared_scopes);
    return profile;
}

namespace {

// Empty table texts become an absent bank or an empty scope list here, because
// make_subject_profile keeps those two as given: row "65" yields one scope, row "14" none.
SubjectProfile profile_from_row(const SubjectProfileRow& row) {
    std::optional<std::string> bank;
    if (!row.choice_bank_key.empty()) {
        bank = std::string(row.choice_bank_key);
    }
    std::vector<std::string> scopes;
    if (!row.shared_scope.empty()) {
        scopes.emplace_back(row.shared_scope);
    }
    return make_subject_profile(row.code, row.home_key, std::move(bank), row.route_family, std::move(scopes));
}

const SubjectProfileRow* find_row(std::string_view trimmed_code) {
    for (const auto& row : SUBJECT_PROFILES) {
        if (row.code == trimmed_code) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

SubjectProfile subject_profile_for(std::optional<std::string_view> code) {
    const std::string trimmed = base::strip(code.value_or(std::string_view{}));
    if (const auto* row = find_row(trimmed)) {
        return profile_from_row(*row);
    }
    return make_subject_profile(trimmed, {}, std::nullopt, {});
}

bool is_registered_subject(std::string_view code) {
    return find_row(base::strip(code)) != nullptr;
}

} // namespace zedo::shell
