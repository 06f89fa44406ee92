/*
 * Holds the subject profile table to its rules by walking every row and looking each code up again
 * through subject_profile_for. A home_key of "unavailable" is what marks a subject without
 * content, and the same value comes back for unknown or absent codes, so callers get a closed
 * profile instead of an error.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/subject_isolation.h"

using zedo::shell::SUBJECT_PROFILES;
using zedo::shell::subject_profile_for;

TEST(SubjectProfiles, TableCoversTwentyDistinctCodesOfTwoDigits) {
    std::set<std::string_view> codes;
    for (const auto& row : SUBJECT_PROFILES) {
        EXPECT_EQ(row.code.size(), 2u);
        EXPECT_NE(row.code[0], '0');
        codes.insert(row.code);
    }
    // The set drops duplicates, so 20 entries mean that no code occurs twice.
    EXPECT_EQ(codes.size(), 20u);
}

TEST(SubjectProfiles, RealProfilesAreExactlyTheSubjectsWithContent) {
    std::set<std::string_view> real;
    for (const auto& row : SUBJECT_PROFILES) {
        const auto profile = subject_profile_for(row.code);
        if (profile.home_key != "unavailable") {
            real.insert(row.code);
            EXPECT_TRUE(profile.choice_bank_key.has_value()) << row.code;
            // For a subject with content, routing and home page share one key, so changing one in
            // the table means changing the other.
            EXPECT_EQ(profile.route_family, profile.home_key) << row.code;
        }
    }
    // Adding content for another subject means extending this list.
    EXPECT_EQ(real, (std::set<std::string_view>{"14", "15", "18", "35", "65", "66", "67"}));
}

TEST(SubjectProfiles, OnlySubject65BorrowsTheSharedPublicChapter) {
    for (const auto& row : SUBJECT_PROFILES) {
        const auto profile = subject_profile_for(row.code);
        if (row.code == "65") {
            EXPECT_EQ(profile.choice_bank_key, "ms_public_only");
            EXPECT_EQ(profile.allowed_shared_scopes, std::vector<std::string>{"公共基础"});
        } else {
            EXPECT_TRUE(profile.allowed_shared_scopes.empty()) << row.code;
        }
    }
    // Subjects 14 and 15 use the same choice bank, so a change to that key has to be made for
    // both.
    EXPECT_EQ(subject_profile_for("15").choice_bank_key, subject_profile_for("14").choice_bank_key);
}

TEST(SubjectProfiles, LookupTrimsAndFailsClosed) {
    EXPECT_EQ(subject_profile_for(" 66 ").home_key, "python_level2");
    EXPECT_EQ(subject_profile_for(" 66 ").code, "66");

    const auto unknown = subject_profile_for("99");
    // The unknown code is kept in the result so that messages can name it, while everything that
    // would open content stays closed.
    EXPECT_EQ(unknown.code, "99");
    EXPECT_EQ(unknown.home_key, "unavailable");
    EXPECT_EQ(unknown.route_family, "unavailable");
    EXPECT_FALSE(unknown.choice_bank_key.has_value());
    EXPECT_FALSE(zedo::shell::is_registered_subject("99"));

    // No code at all is treated like an unknown one, with an empty code.
    const auto absent = subject_profile_for(std::nullopt);
    EXPECT_EQ(absent.code, "");
    EXPECT_EQ(absent.home_key, "unavailable");
}

TEST(SubjectProfiles, ProfilesWithoutContentDifferOnlyInTheirCode) {
    auto placeholder = subject_profile_for("16");
    for (const auto& row : SUBJECT_PROFILES) {
        auto profile = subject_profile_for(row.code);
        if (profile.home_key == "unavailable") {
            // Overwriting the code takes out the one allowed difference, so the comparison covers
            // all the other fields at once.
            profile.code = placeholder.code;
            EXPECT_EQ(profile, placeholder) << row.code;
        }
    }
}
