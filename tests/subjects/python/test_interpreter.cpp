#include <gtest/gtest.h>

#include "subjects/python/interpreter.h"
#include "subjects/python/operation_scorer.h"
#include "subjects/python/practice_scoring.h"
#include "support/python_standin.h"
#include "support/temp_dir.h"

#include <fstream>
#include <map>

namespace {

using namespace zedo::subjects;
using zedo::testing::write_python_standin;
namespace fs = std::filesystem;

zedo::platform::EnvLookup env_of(std::map<std::string, std::string> values)
{
    // The map is captured by value, so the lookup stays valid after the caller's map is gone. A
    // name outside the map reads as unset, which differs from a variable set to empty text.
    return [values](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
}

InterpreterSearchSettings settings_with(std::map<std::string, std::string> env, fs::path root = {})
{
    InterpreterSearchSettings settings;
    settings.env = env_of(std::move(env));
    settings.installation_root = std::move(root);
    return settings;
}

class PythonInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so without python3 these tests
        // are skipped, not failed.
        if (zedo::testing::system_python3().empty()) {
            GTEST_SKIP() << "python3 is not installed";
        }
    }
    zedo::testing::TempDir m_dir;
};

TEST_F(PythonInterpreterTest, TakesTheFirstCandidateThatReportsVersion35)
{
    const std::string newer = write_python_standin(m_dir / "py36", "3.6.15").string();
    // 3.50.1 starts with the same characters as 3.5, so a plain prefix comparison would wrongly
    // accept it.
    const std::string look_alike = write_python_standin(m_dir / "py350", "3.50.1").string();
    const std::string exam = write_python_standin(m_dir / "py35", "3.5.4").string();
    // The 3.6 candidate is refused and the search goes on to the next variable instead of giving
    // up.
    PythonInterpreterFinder finder(settings_with({{"ZEDO_STUDENT_PYTHON", newer}, {"ZEDO_PYTHON35", exam}}));
    EXPECT_EQ(finder.student_command(), PythonCommand{exam});
    PythonInterpreterFinder refused(settings_with({{"ZEDO_STUDENT_PYTHON", newer}, {"ZEDO_PYTHON35", look_alike}}));
    EXPECT_FALSE(refused.student_command());
}

TEST_F(PythonInterpreterTest, ReadsThePathFileOfTheInstallationOnly)
{
    const std::string exam = write_python_standin(m_dir / "py35").string();
    fs::create_directories(m_dir / "install/assets/runtime");
    // The leading blanks, the quotes and the line end must all be stripped before the path can
    // equal the expected command.
    std::ofstream(m_dir / "install/assets/runtime/python35_path.txt") << "  \"" << exam << "\"\n";
    PythonInterpreterFinder finder(settings_with({}, m_dir / "install"));
    EXPECT_EQ(finder.student_command(), PythonCommand{exam});

    // A content root chosen by the caller (downloaded subject content) cannot name a program to run.
    fs::create_directories(m_dir / "downloaded/assets/runtime");
    std::ofstream(m_dir / "downloaded/assets/runtime/python35_path.txt") << exam;
    PythonOperationScorer scorer(m_dir / "downloaded", std::nullopt, env_of({}));
    EXPECT_FALSE(scorer._student_python_command());
    // The content folder is still the downloaded one; only the environment variable points at the
    // installation, and that is enough for its path file to be read.
    PythonOperationScorer installed(m_dir / "downloaded", std::nullopt,
                                    env_of({{"KARVO_ZEDO_CONTENT_ROOT", (m_dir / "install").string()}}));
    EXPECT_EQ(installed._student_python_command(), PythonCommand{exam});
}

TEST_F(PythonInterpreterTest, RemembersAMissingInterpreter)
{
    const fs::path later = m_dir / "later35";
    PythonInterpreterFinder finder(settings_with({{"ZEDO_STUDENT_PYTHON", later.string()}}));
    EXPECT_FALSE(finder.student_command());
    write_python_standin(later);
    EXPECT_FALSE(finder.student_command()); // installed while the finder lives: not seen
    PythonInterpreterFinder fresh(settings_with({{"ZEDO_STUDENT_PYTHON", later.string()}}));
    EXPECT_EQ(fresh.student_command(), PythonCommand{later.string()});
}

TEST_F(PythonInterpreterTest, ThePracticeProbeIgnoresTheExitCode)
{
    const std::string failing =
        write_python_standin(m_dir / "py35", "3.5.4\"; exit 3; echo \"").string(); // prints the version, exits 3
    PythonInterpreterFinder operation(settings_with({{"ZEDO_STUDENT_PYTHON", failing}}));
    EXPECT_FALSE(operation.student_command());
    InterpreterSearchSettings practice = settings_with({{"ZEDO_STUDENT_PYTHON", failing}});
    practice.probe_requires_exit_zero = false;
    PythonInterpreterFinder page(practice);
    EXPECT_EQ(page.student_command(), PythonCommand{failing});
}

TEST_F(PythonInterpreterTest, FindsTheLauncherLastAndModuleInterpretersByImport)
{
    fs::create_directories(m_dir / "bin");
    // A launcher stand-in: drops its version selector and behaves as the 3.5 stand-in.
    const std::string inner = write_python_standin(m_dir / "inner35").string();
    std::ofstream(m_dir / "bin/py") << "#!/bin/sh\n[ \"$1\" = \"-3.5\" ] && shift\nexec \"" << inner << "\" \"$@\"\n";
    fs::permissions(m_dir / "bin/py", fs::perms::owner_all);
    PythonInterpreterFinder finder(settings_with({{"PATH", (m_dir / "bin").string()}}));
    // The command has two words here, because the version selector must go along with every later
    // start of the launcher.
    EXPECT_EQ(finder.student_command(), (PythonCommand{(m_dir / "bin/py").string(), "-3.5"}));

    fs::create_directories(m_dir / "modules");
    std::ofstream(m_dir / "modules/fakemod.py") << "VALUE = 1\n";
    const std::string plain = write_python_standin(m_dir / "plain").string();
    const std::string with_module =
        write_python_standin(m_dir / "with", "3.6.0", "export PYTHONPATH=" + (m_dir / "modules").string()).string();
    PythonInterpreterFinder modules(settings_with({{"ZEDO_STUDENT_PYTHON", plain}, {"ZEDO_PYTHON35", with_module}}));
    EXPECT_EQ(modules.command_with_module("fakemod", {plain}), PythonCommand{with_module});
    EXPECT_FALSE(modules.command_with_module("nosuchmodule_zedo", {plain}));
    PythonInterpreterFinder excluded(settings_with({{"ZEDO_PYTHON35", with_module}}));
    EXPECT_FALSE(excluded.command_with_module("fakemod", {with_module}));
}

TEST(PythonRunCommand, AddsTheStartUpProgramOnlyForExactlyTrue)
{
    // The number 1 is not the boolean true, so the script path follows the interpreter words
    // directly.
    const zedo::base::Value plain(zedo::base::Map{{"eof_input_returns_empty", 1}});
    EXPECT_EQ(build_scoring_python_command({"py", "-3.5"}, "/c/a.py", &plain),
              (PythonCommand{"py", "-3.5", "/c/a.py"}));
    const zedo::base::Value eof(zedo::base::Map{{"eof_input_returns_empty", true}});
    PythonCommand command = build_scoring_python_command({"python"}, "/c/a.py", &eof);
    // The size is asserted first because the next lines index up to element 3: interpreter, -c,
    // start-up program, script path.
    ASSERT_EQ(command.size(), 4u);
    EXPECT_EQ(command[1], "-c");
    EXPECT_EQ(command[3], "/c/a.py");
}

} // namespace
