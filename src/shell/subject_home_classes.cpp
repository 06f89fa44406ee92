/*
 * Picks the home class for a subject code and checks that a runtime and an optional subject
 * argument fit that class. The choice compares two tables, the home classes and the subject
 * profiles, and throws when they disagree, so a code given a real route family in one needs its
 * entry in the other.
 */
#include "shell/subject_home_classes.h"

#include <string>

#include "base/text.h"
#include "shell/subject_isolation.h"

namespace zedo::shell {

namespace {

std::optional<SubjectHomeClass> registered_class(std::string_view code)
{
    for (const SubjectHomeClass& home_class : SUBJECT_HOME_TYPES) {
        if (home_class.subject_code == code) {
            return home_class;
        }
    }
    return std::nullopt;
}

} // namespace

SubjectHomeClass subject_home_class_for(std::string_view code)
{
    const std::string trimmed = base::strip(code);
    if (!is_registered_subject(trimmed)) {
        throw SubjectRuntimeError("subject home is not registered for code " + trimmed);
    }
    const SubjectProfile profile = subject_profile_for(trimmed);
    if (const auto home_class = registered_class(trimmed)) {
        // A code with a home class must also have a real route family: "65" passes because its
        // profile says "ms_level2".
        if (profile.route_family == UNAVAILABLE) {
            throw SubjectRuntimeError("implemented home cannot use unavailable profile " + trimmed);
        }
        return *home_class;
    }
    // Code "16" has no class, and its empty route family reads as "unavailable" in the profile, so
    // it gets the unavailable home.
    if (profile.route_family != UNAVAILABLE) {
        throw SubjectRuntimeError("subject home type is missing for code " + trimmed);
    }
    return UNAVAILABLE_SUBJECT_HOME;
}

void validate_home_runtime(const SubjectHomeClass& home_class, const SubjectRuntimeContext* runtime)
{
    if (runtime == nullptr) {
        throw SubjectRuntimeError("subject home runtime is required");
    }
    const std::string name(home_class.name);
    // The unavailable home has no code, so it skips this comparison and is held only to the route
    // family below.
    if (home_class.subject_code && runtime->code != *home_class.subject_code) {
        throw SubjectRuntimeError("subject home " + name + " cannot open subject " + runtime->code);
    }
    if (runtime->profile.route_family != home_class.route_family) {
        throw SubjectRuntimeError("subject home " + name + " requires route family " +
                                  std::string(home_class.route_family) + ", got " + runtime->profile.route_family);
    }
}

void check_home_subject_argument(const SubjectHomeClass& home_class, const std::optional<std::string>& subject_code,
                                 const SubjectRuntimeContext& runtime)
{
    if (!subject_code || base::strip(*subject_code) == runtime.code) {
        return;
    }
    if (home_class.subject_code == "65") {
        throw SubjectRuntimeError("subject argument does not match MS65 runtime");
    }
    throw SubjectRuntimeError("subject argument does not match runtime " + runtime.code);
}

} // namespace zedo::shell
