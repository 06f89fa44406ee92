/*
 * Checks what the subject selector shows and which home page class a subject may open. The
 * selector starts from the built-in profiles and lets installed catalogue rows override them, then
 * turns the installed version into a tag and a short badge. The home tests look a class up by code
 * and compare it with a runtime context that runtime_of builds, with a chosen route family, so
 * that one mismatch can be tried at a time. Expected errors go through expect_runtime_error, which
 * wants a SubjectRuntimeError with the exact text.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/value.h"
#include "shell/catalog_store.h"
#include "shell/subject_directory.h"
#include "shell/subject_home_classes.h"

namespace zedo::shell {
namespace {

using base::Value;

TEST(SelectorCatalog, DefaultCatalogueGivesTwentySubjectsInFourLevels)
{
    const SelectorCatalog selector = build_selector_catalog(normalize_catalog(default_catalog()));
    ASSERT_EQ(selector.subjects.size(), 20u);
    EXPECT_EQ(selector.levels, (std::vector<std::string>{"一级", "二级", "三级", "四级"}));
    EXPECT_EQ(selector.subjects.front().code, "14");
    EXPECT_TRUE(selector.subjects.front().featured);
    EXPECT_EQ(selector.subjects.back().code, "42");
}

TEST(SelectorCatalog, InstalledRowsOverrideMembersButNeverAddSubjectsOrLevels)
{
    Value catalog = Value::map();
    Value rows = Value::list();
    Value renamed = Value::map();
    // Spaces around the code are trimmed before matching. The row gives no level, so subject 66
    // keeps the level of its profile.
    renamed.as_map()["code"] = Value(" 66 ");
    renamed.as_map()["name"] = Value("Python 新名");
    rows.items().push_back(renamed);
    Value moved = Value::map();
    moved.as_map()["code"] = Value("41");
    // This level is outside the four known ones, so a subject moved here drops out of the list
    // instead of opening a new level.
    moved.as_map()["level"] = Value("五级");
    rows.items().push_back(moved);
    // A separate copy, so changing its code does not touch the row already added for 41.
    Value moved42 = moved;
    moved42.as_map()["code"] = Value("42");
    rows.items().push_back(moved42);
    Value extra = Value::map();
    extra.as_map()["code"] = Value("77");
    extra.as_map()["name"] = Value("只在安装目录里");
    extra.as_map()["level"] = Value("一级");
    rows.items().push_back(extra);
    catalog.as_map()["subjects"] = rows;

    const SelectorCatalog selector = build_selector_catalog(catalog);
    ASSERT_EQ(selector.subjects.size(), 18u); // 41 and 42 left the four levels, 77 has no profile
    // The fourth level is gone because moving 41 and 42 left it without subjects.
    EXPECT_EQ(selector.levels, (std::vector<std::string>{"一级", "二级", "三级"}));
    bool found = false;
    for (const Subject& subject : selector.subjects) {
        EXPECT_NE(subject.code, "77");
        if (subject.code == "66") {
            // Without this flag the loop would pass even if subject 66 were missing from the
            // result.
            found = true;
            EXPECT_EQ(subject.name, "Python 新名");
            EXPECT_EQ(subject.level, "二级");
        }
    }
    EXPECT_TRUE(found);
}

TEST(SelectorVersion, BadgesFollowInstalledContentAndCatalogue)
{
    struct Case {
        std::string code;
        std::int64_t installed;
        bool listed;
        std::string tag;
        std::string badge;
    };
    // An installed version above 0 is shown as a number, such as "v3". At 0 a subject with content
    // is built in when the catalogue lists it and waits for download when it does not, as the two
    // rows for 14 show. Subjects 24 and 16 have no content, so being listed makes no difference.
    for (const Case& c : std::vector<Case>{{"14", 3, true, "14-v3", "v3"},
                                           {"24", 0, true, "24-待开放", "待开放"},
                                           {"14", 0, false, "14-待下载", "待下载"},
                                           {"14", 0, true, "14-内置版", "内置"},
                                           {"16", 0, false, "16-待开放", "待开放"}}) {
        SCOPED_TRACE(c.code);
        const SelectorVersion version = selector_version(c.code, c.installed, c.tag, c.listed);
        EXPECT_EQ(version.tag, c.tag);
        EXPECT_EQ(short_version_text(c.code, version.version, version.tag), c.badge);
    }
    EXPECT_EQ(selector_version("24", 0, "", true).release_notes, "该科目资源尚未开放");
    // The tag belongs to subject 15, so it is ignored for 14 and the badge falls back to the
    // built-in text.
    EXPECT_EQ(short_version_text("14", 0, "15-待下载"), "内置");
}

TEST(SubjectHomeClasses, LookupByCode)
{
    EXPECT_EQ(subject_home_class_for(" 66 ").name, "PythonLevel2SubjectHome");
    EXPECT_EQ(subject_home_class_for("24"), UNAVAILABLE_SUBJECT_HOME);
    try {
        subject_home_class_for("99");
        FAIL() << "code 99 has no profile";
    } catch (const SubjectRuntimeError& error) {
        EXPECT_STREQ(error.what(), "subject home is not registered for code 99");
    }
    // Every implemented profile has exactly its own class, and every class names a profile of its family.
    for (const SubjectProfileRow& row : SUBJECT_PROFILES) {
        // The lookup throws for an unregistered code, so the loop also proves that each profile
        // row has a home class.
        const SubjectHomeClass home_class = subject_home_class_for(row.code);
        EXPECT_EQ(home_class.route_family, subject_profile_for(row.code).route_family) << row.code;
        // subject_code is optional, so it is compared only where the class is bound to one
        // subject.
        if (home_class.subject_code) {
            EXPECT_EQ(*home_class.subject_code, row.code);
        }
    }
}

// Takes the real profile of the code but replaces its route family, which lets a test pair a code
// with a family it does not belong to.
SubjectRuntimeContext runtime_of(const std::string& code, const std::string& family)
{
    SubjectRuntimeContext runtime;
    runtime.code = code;
    runtime.profile = subject_profile_for(code);
    runtime.profile.route_family = family;
    return runtime;
}

void expect_runtime_error(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        // FAIL() returns from this helper only, so the calling test goes on with its remaining
        // checks.
        FAIL() << "expected: " << message;
    } catch (const SubjectRuntimeError& error) {
        // message is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(error.what(), message);
    }
}

TEST(SubjectHomeClasses, RuntimeChecks)
{
    const SubjectHomeClass wps = subject_home_class_for("14");
    expect_runtime_error([&] { validate_home_runtime(wps, nullptr); }, "subject home runtime is required");
    const SubjectRuntimeContext foreign_family = runtime_of("14", "ms_level1");
    expect_runtime_error([&] { validate_home_runtime(wps, &foreign_family); },
                         "subject home WpsLevel1SubjectHome requires route family wps_level1, got ms_level1");
    // Subject 15 is given the family that the class requires, so the family check passes and only
    // the code can be refused.
    const SubjectRuntimeContext other_code = runtime_of("15", "wps_level1");
    expect_runtime_error([&] { validate_home_runtime(wps, &other_code); },
                         "subject home WpsLevel1SubjectHome cannot open subject 15");
    const SubjectRuntimeContext unavailable = runtime_of("24", "unavailable");
    EXPECT_NO_THROW(validate_home_runtime(UNAVAILABLE_SUBJECT_HOME, &unavailable));
    const SubjectRuntimeContext own = runtime_of("14", "wps_level1");
    EXPECT_NO_THROW(validate_home_runtime(wps, &own));
    // Home and runtime both belong to 14; only the subject argument differs.
    expect_runtime_error([&] { check_home_subject_argument(wps, std::string("15"), own); },
                         "subject argument does not match runtime 14");
    // Subject 65 has its own wording for the same mismatch.
    const SubjectRuntimeContext ms65 = runtime_of("65", "ms_level2");
    expect_runtime_error([&] { check_home_subject_argument(subject_home_class_for("65"), std::string("14"), ms65); },
                         "subject argument does not match MS65 runtime");
    EXPECT_NO_THROW(check_home_subject_argument(wps, std::string(" 14 "), own));
}

} // namespace
} // namespace zedo::shell
