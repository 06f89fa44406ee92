#pragma once

// Every test program restores the process environment after each test and each test suite, so a test that sets
// LOCALAPPDATA or a KARVO_* switch cannot leak it into the tests that run after it, in whatever order they run.

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zedo::testing {

/// The process environment by name.
std::map<std::string, std::string> environment_snapshot();

/// Sets and unsets variables until the environment equals `snapshot`.
void restore_environment(const std::map<std::string, std::string>& snapshot);

/// Sets one variable for the rest of the current test (or suite, from SetUpTestSuite); an absent value unsets it.
void set_test_env(const std::string& name, const std::optional<std::string>& value);

/// The listener that snapshots the environment when a test suite and a test start and restores it when they end.
class EnvironmentRestorer : public ::testing::EmptyTestEventListener {
public:
    void OnTestSuiteStart(const ::testing::TestSuite&) override { m_suite = environment_snapshot(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { restore_environment(m_suite); }
    void OnTestStart(const ::testing::TestInfo&) override { m_test = environment_snapshot(); }
    void OnTestEnd(const ::testing::TestInfo&) override { restore_environment(m_test); }

private:
    std::map<std::string, std::string> m_suite;
    std::map<std::string, std::string> m_test;
};

/// Initialises GoogleTest, installs the EnvironmentRestorer and runs every test: the main of each test program.
int run_all_tests(int& argc, char** argv);

} // namespace zedo::testing
