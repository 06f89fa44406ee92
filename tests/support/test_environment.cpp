/*
 * Captures the process environment as a name-to-value map outside Windows and puts it back by
 * applying only the differences. The shared test runner registers a listener that does this around
 * suites and tests. Changes made in a test are therefore undone when it ends, while those made in
 * suite setup last for the suite.
 */
#include "support/test_environment.h"

#include <cstdlib>
#include <optional>

#ifndef _WIN32
extern char** environ;
#endif

namespace zedo::testing {

std::map<std::string, std::string> environment_snapshot()
{
    std::map<std::string, std::string> result;
#ifndef _WIN32
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        // Only the first equals sign splits, so "A=b=c" gives the name A and the value "b=c"; an
        // entry without one is skipped.
        if (equals != std::string::npos) {
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
#endif
    return result;
}

void set_test_env(const std::string& name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

void restore_environment(const std::map<std::string, std::string>& snapshot)
{
    // Work from a copy, because setting or unsetting a variable may move the entries that environ
    // points to.
    const std::map<std::string, std::string> now = environment_snapshot();
    for (const auto& [name, value] : now) {
        if (snapshot.find(name) == snapshot.end()) {
            set_test_env(name, std::nullopt);
        }
    }
    // With A=1 in the snapshot and A=2, B=3 now, the loop above unset B and this one sets A back
    // to 1.
    for (const auto& [name, value] : snapshot) {
        const auto found = now.find(name);
        if (found == now.end() || found->second != value) {
            set_test_env(name, value);
        }
    }
}

// The count is taken by reference because InitGoogleTest removes the flags it recognises. The
// listener list owns the appended listener and deletes it.
int run_all_tests(int& argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentRestorer);
    return RUN_ALL_TESTS();
}

} // namespace zedo::testing
