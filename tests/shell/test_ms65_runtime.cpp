/*
 * Checks that subject 65 works on a content root of its own and not on one shared with other
 * subjects. Given a runtime, isolate_ms65_runtime either returns nothing, meaning the present root
 * will do, or a new runtime loaded from the nested operation content.
 * validate_ms65_subject_package makes the same choice of root before it calls a validator. The
 * tests pass lambdas as loader and validator to record which root was asked for and whether they
 * ran at all.
 */
#include <gtest/gtest.h>

#include "shell/content_root_fixture.h"
#include "shell/ms65_runtime.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::shell;
using namespace zedo::testing::content;

namespace {

// A catalogue with subject 65 alone is what marks a root as isolated in these tests.
const char* SINGLE65 = R"({"subjects": [{"code": "65", "name": "二级MS"}]})";

// The catalog given here is just the in-memory one; tests write the file under the root
// separately. Home configuration and state get recognisable content so that a test can see them
// carried over.
SubjectRuntimeContext runtime65(const fs::path& root, const Value& catalog) {
    SubjectRuntimeContext runtime;
    runtime.code = "65";
    runtime.subject.code = "65";
    runtime.profile = subject_profile_for("65");
    runtime.home_config = json(R"({"feature_groups": [{"title": "全真题库"}]})");
    runtime.state = json(R"({"subject_version_info": {"version": "1.0.0"}})");
    runtime.resources = Value(zedo::base::Map{{Value("content_root"), Value(root.string())},
                                              {Value("catalog"), catalog},
                                              {Value("choice_bank"), Value::map()}});
    return runtime;
}

} // namespace

TEST(Ms65Runtime, AnIsolatedRootKeepsItsRuntime) {
    const zedo::testing::TempDir root;
    write_text(root / "subject_catalog.json", SINGLE65);
    const SubjectRuntimeContext runtime = runtime65(root.path(), json(SINGLE65));
    bool loaded = false;
    const auto result = isolate_ms65_runtime(&runtime, [&](std::string_view, const fs::path&) {
        loaded = true;
        return Value::map();
    });
    // An empty result tells the caller to keep its runtime, and the loader must not have run.
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(loaded);
}

TEST(Ms65Runtime, AMixedRootIsReloadedFromTheNestedContent) {
    const ContentRoot root; // its catalogue lists every subject
    const fs::path nested = root / "subjects/ms65/operation_content";
    write_text(nested / "subject_catalog.json", SINGLE65);
    // The in-memory catalogue is the same as in the previous test, so the reload is caused by the
    // catalogue file on disk.
    const SubjectRuntimeContext runtime = runtime65(root.path(), json(SINGLE65));
    fs::path asked;
    const auto result = isolate_ms65_runtime(&runtime, [&](std::string_view code, const fs::path& from) {
        asked = from;
        EXPECT_EQ(code, "65");
        // The loader supplies resources and nothing else. Home configuration and state must
        // therefore come from the old runtime, which itself stays unchanged.
        return Value(zedo::base::Map{{Value("content_root"), Value(from.string())}, {Value("catalog"), json(SINGLE65)}});
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(asked, nested);
    // make_preferred converts the separators to the platform's own, since the nested path was
    // written with forward slashes.
    EXPECT_EQ(result->resources.get("content_root")->as_text(), fs::path(nested).make_preferred().string());
    EXPECT_TRUE(zedo::base::strict_equal(result->home_config, runtime.home_config));
    EXPECT_TRUE(zedo::base::strict_equal(result->state, runtime.state));
    EXPECT_EQ(runtime.resources.get("content_root")->as_text(), root.path().string());

    const auto foreign = [&](std::string_view, const fs::path&) {
        return Value(zedo::base::Map{{Value("catalog"), raw_catalog()}});
    };
    // The loader's result is checked as well: a catalogue that lists other subjects is refused
    // even though it came from the loader.
    EXPECT_EQ(message_of([&] { isolate_ms65_runtime(&runtime, foreign); }),
              "MS65 operation loader returned foreign content");
}

TEST(Ms65Runtime, RefusesOtherSubjectsAndMissingResources) {
    const ContentRoot root;
    SubjectRuntimeContext runtime = runtime65(root.path(), json(SINGLE65));
    // Just runtime.code changes and subject.code stays "65", so the refusal follows from the
    // former. A null runtime gives the same message.
    runtime.code = "15";
    EXPECT_EQ(message_of([&] { isolate_ms65_runtime(&runtime); }), "MS65 operation adapter requires subject 65");
    EXPECT_EQ(message_of([] { isolate_ms65_runtime(nullptr); }), "MS65 operation adapter requires subject 65");
    runtime.code = "65";
    // The code is valid again, so the check gets past the subject and stops at the missing root.
    runtime.resources.as_map().erase(Value("content_root"));
    EXPECT_EQ(message_of([&] { isolate_ms65_runtime(&runtime); }), "MS65 runtime resources are missing");
    // A mixed root without the nested content is not isolated.
    runtime = runtime65(root.path(), json(SINGLE65));
    EXPECT_EQ(message_of([&] { isolate_ms65_runtime(&runtime); }),
              "MS65 operations are not isolated; update its subject content");
}

TEST(Ms65Runtime, PackagesAreValidatedOnTheIsolatedRoot) {
    const ContentRoot root; // its catalogue lists every subject
    const fs::path nested = root / "subjects/ms65/operation_content";
    write_text(nested / "subject_catalog.json", SINGLE65);
    const Value entrypoints = json(R"({"catalog": "subject_catalog.json"})");
    fs::path asked;
    // The validator receives the nested root in place of the one passed in, with the entry points
    // unchanged, and its result is handed back to the caller.
    const Value result = validate_ms65_subject_package(
        root.path(), entrypoints, [&](std::string_view code, const fs::path& from, const Value& given) {
            EXPECT_EQ(code, "65");
            EXPECT_TRUE(zedo::base::strict_equal(given, entrypoints));
            asked = from;
            return json(R"({"validated": true})");
        });
    EXPECT_EQ(asked, nested);
    EXPECT_TRUE(result.get("validated")->as_bool());
    // A mixed root without the nested content never reaches the validator.
    fs::remove_all(root / "subjects");
    bool called = false;
    EXPECT_EQ(message_of([&] {
                  validate_ms65_subject_package(root.path(), entrypoints, [&](auto, const auto&, const auto&) {
                      called = true;
                      return Value::map();
                  });
              }),
              "MS65 operations are not isolated; update its subject content");
    // The refusal has to come before the validator is called, so a mixed root is not validated by
    // accident.
    EXPECT_FALSE(called);
}
