/*
 * Checks how the launcher's command line is split between its own options and the arguments kept
 * for the application.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "launcher/launcher_options.h"

namespace {

using zedo::launcher::parse_launcher_arguments;

TEST(LauncherOptions, OwnOptionsAreTakenAndEverythingElseIsKeptInOrder)
{
    // Options with a value are tried in both forms: as two arguments (--install-dir) and joined by
    // "=" (--baseline-version). A value that was taken must not show up in app_arguments.
    const auto options =
        parse_launcher_arguments({"C:/docs/file one.txt", "--migrate", "--unknown", "--install-dir", "/opt/zedo", "-x",
                                  "--baseline-version=1.0.9", "--no-launch", "last"});
    EXPECT_TRUE(options.migrate);
    EXPECT_TRUE(options.no_launch);
    ASSERT_TRUE(options.install_dir);
    EXPECT_EQ(*options.install_dir, "/opt/zedo");
    EXPECT_EQ(options.baseline_version, "1.0.9");
    EXPECT_EQ(options.app_arguments, (std::vector<std::string>{"C:/docs/file one.txt", "--unknown", "-x", "last"}));
}

TEST(LauncherOptions, DefaultsAndMissingValues)
{
    const auto options = parse_launcher_arguments({});
    EXPECT_FALSE(options.migrate);
    EXPECT_FALSE(options.install_dir);
    EXPECT_EQ(options.baseline_version, "1.1.4");
    // The option comes last, so no argument is left to serve as its value.
    EXPECT_THROW(parse_launcher_arguments({"--install-dir"}), zedo::base::ValueError);
}

} // namespace
