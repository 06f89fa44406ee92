#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "shell/subject_runtime.h"

// The per-subject home classes: which class a subject's home is, and the checks that tie a class to the
// runtime it is built on. The window itself is the home shell; a class is its name, code and route family.
namespace zedo::shell {

/// One home class: `SUBJECT_CODE` (absent for the unavailable home, which accepts any code) and
/// `ROUTE_FAMILY`.
struct SubjectHomeClass {
    std::string_view name;
    std::optional<std::string_view> subject_code;
    std::string_view route_family;

    bool operator==(const SubjectHomeClass&) const = default;
};

/// The seven classes of `SUBJECT_HOME_TYPES`, one per implemented code.
inline constexpr std::array<SubjectHomeClass, 7> SUBJECT_HOME_TYPES{{
    {"WpsLevel1SubjectHome", "14", "wps_level1"},
    {"MsOfficeLevel1SubjectHome", "15", "ms_level1"},
    {"AiLevel1SubjectHome", "18", "ai_level1"},
    {"NetworkLevel3SubjectHome", "35", "network_level3"},
    {"MsOfficeLevel2SubjectHome", "65", "ms_level2"},
    {"PythonLevel2SubjectHome", "66", "python_level2"},
    {"WpsLevel2SubjectHome", "67", "wps_level2"},
}};

/// The home of a subject without content.
inline constexpr SubjectHomeClass UNAVAILABLE_SUBJECT_HOME{"UnavailableSubjectHome", std::nullopt, "unavailable"};

/// The class of a (trimmed) code. Raises SubjectRuntimeError "subject home is not registered for code %s",
/// "implemented home cannot use unavailable profile %s" or "subject home type is missing for code %s".
SubjectHomeClass subject_home_class_for(std::string_view code);

/// `validate_runtime` of a class: a runtime is required, its code must be the class's code when it has one and
/// its profile's route family the class's. Raises SubjectRuntimeError with the home's texts.
void validate_home_runtime(const SubjectHomeClass& home_class, const SubjectRuntimeContext* runtime);

/// The subject argument check of a home built on a runtime: a subject given as well must have the runtime's
/// code ("subject argument does not match runtime %s"; for subject 65 "subject argument does not match MS65
/// runtime").
void check_home_subject_argument(const SubjectHomeClass& home_class, const std::optional<std::string>& subject_code,
                                 const SubjectRuntimeContext& runtime);

} // namespace zedo::shell
