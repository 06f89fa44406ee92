#pragma once

// setenv and unsetenv for the tests built for Windows, which has neither; the build includes this header in
// every test source there. The C runtime changes its own copy of the environment (getenv) and the process's
// (GetEnvironmentVariable, inherited by child processes) alike. An empty value removes the variable, since
// neither can hold one.
#ifdef _WIN32

#include <stdlib.h>
#include <string>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (overwrite == 0 && getenv(name) != nullptr) {
        return 0;
    }
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// A path's native (wide) text, as `path.c_str()` gives it on Windows; the name is ASCII.
inline int setenv(const char* name, const wchar_t* value, int overwrite)
{
    std::wstring wide_name;
    for (const char* c = name; *c != '\0'; ++c)
        wide_name += static_cast<wchar_t>(*c);
    if (overwrite == 0 && _wgetenv(wide_name.c_str()) != nullptr) {
        return 0;
    }
    return _wputenv_s(wide_name.c_str(), value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name)
{
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

#endif
