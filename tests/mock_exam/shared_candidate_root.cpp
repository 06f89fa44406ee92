// A student's practice pages and mock exam work in the same candidate folder, which belongs to that user alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mock_exam/candidate_files.h"
#include "pages/operation_candidate_folder.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace fs = std::filesystem;
using zedo::testing::set_test_env;

namespace {

// The environment of one user whose only per-user setting is the home folder.
void sign_in_as(const fs::path& home)
{
    for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "ZEDO_CANDIDATE_ROOT"}) {
        set_test_env(name, std::nullopt);
    }
    set_test_env("HOME", home.string());
}

fs::path exam_folder(const fs::path& content)
{
    zedo::mock_exam::CandidateFileOptions options;
    options.project_root = content;
    options.startfile = [](const fs::path&) {};
    const zedo::mock_exam::CandidateFileService exam(options);
    return exam.candidate_folder(zedo::mock_exam::DEFAULT_ADMISSION_NO);
}

} // namespace

TEST(SharedCandidateRoot, PracticeAndExamOfOneUserUseOneFolderOfTheirOwn)
{
    const zedo::testing::TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    fs::create_directories(base / "content");
    sign_in_as(base / "ann");
    const zedo::pages::CandidateFolderRules rules = zedo::pages::CandidateFolderRules::system();
    const fs::path practice = zedo::pages::candidate_folder_path("", rules);
    EXPECT_EQ(practice, exam_folder(base / "content"));
    EXPECT_TRUE(zedo::pages::is_safe_candidate_folder(practice, rules));
#ifdef _WIN32
    // On Windows it is the machine's fixed candidate folder on the system drive, whatever the user's home.
    const char* drive = std::getenv("SystemDrive");
    EXPECT_EQ(practice, fs::path(std::string(drive != nullptr ? drive : "C:") + "\\") / "ZEDO_KSWJJ" /
                            zedo::mock_exam::DEFAULT_ADMISSION_NO);
#else
    EXPECT_EQ(practice, base / "ann" / ".local" / "share" / "ZEDO_KSWJJ" / zedo::mock_exam::DEFAULT_ADMISSION_NO);

    // Another user of the same machine gets another folder.
    sign_in_as(base / "bob");
    EXPECT_EQ(zedo::pages::CandidateFolderRules::system().candidate_root.parent_path(),
              base / "bob" / ".local" / "share");
    EXPECT_NE(exam_folder(base / "content"), practice);
#endif
}
