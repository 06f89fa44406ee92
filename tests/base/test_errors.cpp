/*
 * Checks that three of the library's exceptions can be caught as Error, and that the texts and
 * accessors callers read keep their exact forms.
 */
#include <gtest/gtest.h>

#include "base/errors.h"

using namespace zedo::base;

TEST(Errors, HierarchyLetsCallersCatchByFamily)
{
    EXPECT_THROW(throw ValueError("bad"), Error);
    EXPECT_THROW(throw KeyError("k"), Error);
    EXPECT_THROW(throw FileSystemError("gone", "/x"), Error);
    try {
        throw KeyError("missing");
    } catch (const KeyError& error) {
        EXPECT_EQ(error.key(), "missing");
        // what() puts the key in single quotes, while key() returns it bare.
        EXPECT_STREQ(error.what(), "'missing'");
    }
}

TEST(Errors, FileSystemErrorNamesItsPath)
{
    const FileSystemError with_path("cannot open", "/tmp/a");
    // The path follows the message after a colon; without a path no separator is added.
    EXPECT_STREQ(with_path.what(), "cannot open: /tmp/a");
    EXPECT_EQ(with_path.path(), "/tmp/a");
    const FileSystemError without_path("cannot open");
    EXPECT_STREQ(without_path.what(), "cannot open");
}

TEST(Errors, UserFacingErrorKeepsCodeAndChineseMessage)
{
    const UserFacingError error("network_error", "网络连接失败");
    EXPECT_EQ(error.code(), "network_error");
    EXPECT_STREQ(error.what(), "网络连接失败");
}
