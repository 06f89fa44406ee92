#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace zedo::shell {

/// The capability profile of one exam subject: which home, which choice bank, which family of homes and routes,
/// and which shared chapters it may borrow. Profiles are immutable values.
struct SubjectProfile {
    std::string code;
    std::string home_key;
    std::optional<std::string> choice_bank_key;
    std::string route_family;
    std::vector<std::string> allowed_shared_scopes;

    bool operator==(const SubjectProfile&) const = default;
};

/// A cross-subject access that the isolation rules forbid; the message names the subjects or banks involved.
class SubjectIsolationError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// One row of the built-in profile table. An empty `choice_bank_key` grants no bank; an empty `shared_scope`
/// grants no shared chapter.
struct SubjectProfileRow {
    std::string_view code;
    std::string_view home_key;
    std::string_view choice_bank_key;
    std::string_view route_family;
    std::string_view shared_scope;
};

/// The twenty exam codes the system knows. The seven with a real profile are the subjects that have content;
/// the others get the profile that grants nothing.
inline constexpr std::array<SubjectProfileRow, 20> SUBJECT_PROFILES{{
    {"14", "wps_level1", "wps_shared", "wps_level1", ""},
    {"15", "ms_level1", "wps_shared", "ms_level1", ""},
    {"18", "ai_level1", "ai", "ai_level1", ""},
    {"35", "network_level3", "network", "network_level3", ""},
    {"65", "ms_level2", "ms_public_only", "ms_level2", "公共基础"},
    {"66", "python_level2", "python", "python_level2", ""},
    {"67", "wps_level2", "wps_level2", "wps_level2", ""},
    {"16", "", "", "", ""},
    {"17", "", "", "", ""},
    {"24", "", "", "", ""},
    {"28", "", "", "", ""},
    {"29", "", "", "", ""},
    {"61", "", "", "", ""},
    {"63", "", "", "", ""},
    {"64", "", "", "", ""},
    {"36", "", "", "", ""},
    {"38", "", "", "", ""},
    {"39", "", "", "", ""},
    {"41", "", "", "", ""},
    {"42", "", "", "", ""},
}};

/// The home key and route family of a subject without a usable profile.
inline constexpr std::string_view UNAVAILABLE = "unavailable";

/// Builds a profile with its inputs normalised: the code trimmed, an empty home key or route family becomes
/// "unavailable"; the choice-bank key is kept as given.
SubjectProfile make_subject_profile(std::string_view code, std::string_view home_key,
                                    std::optional<std::string> choice_bank_key, std::string_view route_family,
                                    std::vector<std::string> allowed_shared_scopes = {});

/// The profile of an exam code (trimmed; absent counts as empty). A code that is not registered gets a fresh
/// profile that grants nothing. Never fails.
SubjectProfile subject_profile_for(std::optional<std::string_view> code);

/// True when the trimmed code is one of the twenty registered codes.
bool is_registered_subject(std::string_view code);

} // namespace zedo::shell
