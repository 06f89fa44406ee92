#include "platform/environment.h"

#include <cstdlib>

#ifdef _WIN32
#include "platform/win_text.h"
#endif

namespace zedo::platform {

std::optional<std::string> process_env(const std::string& name)
{
#ifdef _WIN32
    const wchar_t* value = ::_wgetenv(widen(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return narrow(value);
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

std::optional<std::string> non_blank_env(const EnvLookup& env, const std::string& name)
{
    std::optional<std::string> value = env(name);
    if (!value || value->find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        return std::nullopt;
    }
    return value;
}

} // namespace zedo::platform
