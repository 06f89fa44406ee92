/*
 * Builds per-subject runtime contexts from a subject record and a loader callback, then reads
 * banks, catalogue and content root back through the accessor functions. Most tests go through
 * runtime_for, whose loader ignores its arguments and returns the fixed literal in resources_for,
 * so the expected sizes trace back to that literal. Home and Page wrap a context as the holders
 * that accessors take by pointer. Refusals are compared as message text, with "ok" standing for no
 * error. Tests that need a malformed runtime build a good one first and then edit its resources
 * map.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/content_root_fixture.h"
#include "shell/subject_content.h"
#include "shell/subject_runtime.h"
#include "support/source_tree.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::shell;
using namespace zedo::testing::content;
using zedo::base::json::dumps_canonical;

namespace {

// The literal gives one choice question, one web item, one word item and one office chapter. A
// non-empty bank_owner adds subject_code to the choice bank. An empty one leaves the key out
// entirely, which is the unowned case that question_bank_for_subject_code accepts.
Value resources_for(const std::string& bank_owner) {
    Value resources = json(R"({"content_root": "/content/root", "catalog": {"subjects": []},
        "choice_bank": {"choice_questions": [{"title": "题"}]},
        "operation_banks": {"web": [{"ordinal": 1}], "word": [{"id": "MSWORD-Q001"}]},
        "chapter_banks": {"office": [{"id": "CH1"}]}})");
    if (!bank_owner.empty()) {
        resources.as_map().find("choice_bank")->as_map().set(Value("subject_code"), Value(bank_owner));
    }
    return resources;
}

SubjectRuntimeContext runtime_for(const std::string& code, const std::string& bank_owner = "") {
    const Value subject(zedo::base::Map{{Value("code"), Value(" " + code + " ")}, {Value("name"), Value("科目")}});
    return build_subject_runtime(subject, json(R"({"feature_groups": []})"), "/app", fs::path("/content/root"),
                                 [&](std::string_view, const fs::path&) { return resources_for(bank_owner); });
}

// The returned pointer aims into this object's optional, so it lasts only as long as the holder
// and its present runtime do. With no runtime set it is null, which the accessors report as
// missing resources.
struct Home : SubjectRuntimeHolder {
    std::optional<SubjectRuntimeContext> runtime;
    const SubjectRuntimeContext* subject_runtime() const override { return runtime ? &*runtime : nullptr; }
};

// A page may have its own runtime, a home, both or neither. The home link is non-owning, so the
// home must outlive the page.
struct Page : SubjectRuntimeHolder {
    const SubjectRuntimeHolder* home = nullptr;
    std::optional<SubjectRuntimeContext> runtime;
    const SubjectRuntimeContext* subject_runtime() const override { return runtime ? &*runtime : nullptr; }
    const SubjectRuntimeHolder* runtime_home() const override { return home; }
};

Home home_for(const std::string& code, const std::string& bank_owner = "") {
    Home home;
    home.runtime = runtime_for(code, bank_owner);
    return home;
}

} // namespace

TEST(SubjectRuntimeBuild, AssemblesIdentityProfileAndCopies) {
    const SubjectRuntimeContext runtime = runtime_for("15");
    EXPECT_EQ(runtime.code, "15");
    EXPECT_EQ(runtime.subject.name, "科目");
    // The record carries only a code and a name, so this false is a default, and the home key
    // below has to come from the code.
    EXPECT_FALSE(runtime.subject.featured);
    EXPECT_EQ(runtime.profile.home_key, "ms_level1");
    EXPECT_EQ(runtime.namespace_, "subject:15");
    // State lives under the application path, the third build argument, and not under the content
    // root.
    EXPECT_EQ(runtime.state_root, fs::path("/app/workspace/subjects/15"));
    EXPECT_TRUE(runtime.state.as_map().empty());
    EXPECT_TRUE(runtime.home_config.get("feature_groups")->is_list());
}

TEST(SubjectRuntimeBuild, RefusesUnregisteredCodesAndIncompleteResources) {
    // Here the subject has no name and the home configuration is null. The "ok" result at the end
    // of this test shows that neither is required.
    const auto build = [](const std::string& code, const Value& resources) {
        return message_of([&] {
            build_subject_runtime(json(R"({"code": ")" + code + R"("})"), Value(), "/app", fs::path("/root"),
                                  [&](std::string_view, const fs::path&) { return resources; });
        });
    };
    // The resources are complete, so the refusal rests on the code alone.
    EXPECT_EQ(build("99", resources_for("")), "subject runtime is not registered for code 99");
    EXPECT_EQ(build("18", Value::list()), "subject content loader must return a dictionary");
    Value incomplete = resources_for("");
    incomplete.as_map().erase(Value("chapter_banks"));
    EXPECT_EQ(build("18", incomplete), "subject content loader returned incomplete resources");
    // A catalogue may be absent when the runtime is built. The refusal comes later, when
    // catalog_for_home is asked for it.
    Value without_catalog = resources_for("");
    without_catalog.as_map().erase(Value("catalog"));
    EXPECT_EQ(build("18", without_catalog), "ok");
}

TEST(SubjectRuntimeBuild, LoadsRealContentThroughTheRegistry) {
    const fs::path demo = zedo::testing::demo_content_root();
    // The release map comes from the same root as the content and is captured by reference, so it
    // has to exist while the loader runs.
    const Value map = load_subject_release_map(demo / "subject_release_map.json");
    Home home;
    home.runtime = build_subject_runtime(json(R"({"code": "66"})"), Value(), "/app", demo,
                                         [&](std::string_view code, const fs::path& root) {
                                             return load_subject_resources(code, root, map, false);
                                         });
    EXPECT_EQ(content_root_for_home(&home), fs::absolute(demo).lexically_normal());
    EXPECT_EQ(operation_bank_for_home(&home, "basic").items().size(), 6u);
    EXPECT_FALSE(question_bank_for_subject_code("66", std::nullopt, &*home.runtime).get("choice_questions")->items().empty());
}

TEST(SubjectRuntimeAccessors, ChoiceBankFollowsTheProfile) {
    // The resources do hold a choice bank, yet subject 65 refuses it without a chapter or with
    // another chapter. Only 公共基础 opens it, and the padded spelling shows that the chapter is
    // trimmed first.
    const SubjectRuntimeContext ms65 = runtime_for("65");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("65", std::nullopt, &ms65); }),
              "choice bank is not configured for subject 65");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("65", "字处理", &ms65); }),
              "choice bank is not configured for subject 65");
    EXPECT_EQ(question_bank_for_subject_code("65", " 公共基础 ", &ms65).get("choice_questions")->items().size(), 1u);

    // Two different refusals from one runtime: 15 may have a choice bank, so the mismatch with
    // runtime 14 is reported, while 16 has none configured, and that is reported before the
    // runtime's code is compared.
    const SubjectRuntimeContext wps14 = runtime_for("14");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("15", std::nullopt, &wps14); }),
              "subject runtime 14 cannot serve subject 15");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("16", std::nullopt, &wps14); }),
              "choice bank is not configured for subject 16");

    // The runtime matches the requested subject here, but the bank names 14 as its owner, so the
    // bank itself is refused. A bank with no owner key passes.
    const SubjectRuntimeContext foreign = runtime_for("67", "14");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("67", std::nullopt, &foreign); }),
              "choice bank 14 cannot serve subject 67");
    const SubjectRuntimeContext unowned = runtime_for("67");
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("67", std::nullopt, &unowned); }), "ok");

    // Damage is done after the build, because the build would have refused a list as the whole
    // resources value.
    SubjectRuntimeContext broken = runtime_for("18");
    broken.resources.as_map().set(Value("choice_bank"), Value::list());
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("18", std::nullopt, &broken); }),
              "choice bank is missing for subject 18");
    broken.resources = Value::list();
    EXPECT_EQ(message_of([&] { question_bank_for_subject_code("18", std::nullopt, &broken); }),
              "subject runtime resources are missing");
}

TEST(SubjectRuntimeAccessors, BanksAreCopiesOfTheRuntimesOwn) {
    const Home ms15 = home_for("15");
    // Both a nested field and the list itself are changed, so a copy that still shared its inner
    // maps would be caught by the next comparison.
    Value web = operation_bank_for_home(&ms15, "web");
    web.items()[0].as_map().set(Value("ordinal"), Value(99));
    web.append(Value("extra"));
    EXPECT_EQ(dumps_canonical(operation_bank_for_home(&ms15, "web")), R"([{"ordinal":1}])");
    Value chapter = chapter_bank_for_home(&ms15, "office");
    chapter.items().clear();
    EXPECT_EQ(chapter_bank_for_home(&ms15, "office").items().size(), 1u);
    Value bank = question_bank_for_subject_code("15", std::nullopt, &*ms15.runtime);
    bank.as_map().find("choice_questions")->items().clear();
    EXPECT_EQ(question_bank_for_subject_code("15", std::nullopt, &*ms15.runtime).get("choice_questions")->items().size(), 1u);

    // The catalogue is the runtime's own map.
    EXPECT_EQ(&catalog_for_home(&ms15), ms15.runtime->resources.get("catalog"));
}

TEST(SubjectRuntimeAccessors, RefuseWhatTheRuntimeDoesNotHold) {
    Home ms65 = home_for("65");
    // Editing through the arrow changes the runtime held by the home, so the later checks in this
    // test see every earlier removal.
    ms65.runtime->resources.as_map().find("operation_banks")->as_map().erase(Value("web"));
    EXPECT_EQ(message_of([&] { operation_bank_for_home(&ms65, "web"); }), "operation bank web is not configured for subject 65");
    EXPECT_EQ(message_of([&] { chapter_bank_for_home(&ms65, "choice"); }), "chapter bank choice is not configured for subject 65");
    ms65.runtime->resources.as_map().erase(Value("catalog"));
    EXPECT_EQ(message_of([&] { catalog_for_home(&ms65); }), "subject runtime catalog is missing");
    // An empty root counts as missing and is not resolved against the current directory.
    ms65.runtime->resources.as_map().set(Value("content_root"), Value(""));
    EXPECT_EQ(message_of([&] { content_root_for_home(&ms65); }), "subject content root is missing");
    // A holder without a runtime and a null holder give the same message.
    const Home empty;
    EXPECT_EQ(message_of([&] { operation_bank_for_home(&empty, "web"); }), "subject runtime resources are missing");
    EXPECT_EQ(message_of([] { content_root_for_home(nullptr); }), "subject runtime resources are missing");
}

TEST(SubjectRuntimeAccessors, PagesReachTheContentRootOfTheirOwnRuntimeOrTheirHome) {
    const Home home = home_for("18");
    Page page;
    page.home = &home;
    EXPECT_EQ(content_root_for_page(&page), fs::absolute("/content/root")); // on Windows on the current drive
    // The page now has its own runtime, built with the same root as the home. Replacing that root
    // with /page/root is what lets the test tell which of the two was used.
    page.runtime = runtime_for("18");
    page.runtime->resources.as_map().set(Value("content_root"), Value("/page/root"));
    EXPECT_EQ(content_root_for_page(&page), fs::absolute("/page/root"));
    // With neither a runtime nor a home there is nothing to fall back on.
    const Page orphan;
    EXPECT_EQ(message_of([&] { content_root_for_page(&orphan); }), "subject runtime resources are missing");
}

TEST(SubjectRuntimeAccessors, MockExamConfigurationCarriesCopiesOfTheRuntime) {
    const Home home = home_for("15");
    const Value config = json(R"({"enabled": true, "sections": [{"code": "choice"}], "rules": {"a": 1}})");
    Value result = mock_exam_config_for_home(&home, config);
    EXPECT_TRUE(result.get("enabled")->as_bool());
    EXPECT_EQ(result.get(MOCK_RUNTIME_CONTENT_ROOT)->as_text(), fs::absolute("/content/root").string());
    EXPECT_EQ(result.get(MOCK_RUNTIME_OPERATION_BANKS)->get("web")->items().size(), 1u);
    EXPECT_EQ(result.get(MOCK_RUNTIME_CHOICE_BANK)->get("choice_questions")->items().size(), 1u);
    EXPECT_TRUE(result.get(MOCK_RUNTIME_CATALOG)->get("subjects")->is_list());
    // One cleared value came from the configuration and the other from the runtime. Both sources
    // must still hold one item afterwards, so the result shares nothing with either of them here.
    result.as_map().find("sections")->items().clear();
    result.as_map().find(MOCK_RUNTIME_OPERATION_BANKS)->as_map().clear();
    EXPECT_EQ(config.get("sections")->items().size(), 1u);
    EXPECT_EQ(operation_bank_for_home(&home, "web").items().size(), 1u);

    // A missing catalogue turns into an empty map here, where catalog_for_home would raise an
    // error. A null configuration is accepted too.
    SubjectRuntimeContext bare = runtime_for("18");
    bare.resources.as_map().erase(Value("catalog"));
    EXPECT_TRUE(mock_exam_runtime_config(&bare, Value()).get(MOCK_RUNTIME_CATALOG)->as_map().empty());
}
