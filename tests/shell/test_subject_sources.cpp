/*
 * Checks how a subject's catalogue is found, validated and merged from JSON files under a content
 * root. Each test fills a temporary root with a declaration at subjects/catalog_sources.json and
 * the sources it names, or with a single shared subject_catalog.json, and then loads, hydrates or
 * saves. Once a declaration exists, a subject must come from the source declared for it. Without
 * one, subject 65 is derived from the shared Python bank. PYTHON_SOURCE and PUBLIC_SOURCE are the
 * accepted sources for 66 and 65, and the refused ones are written inline.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/json.h"
#include "shell/catalog_store.h"
#include "shell/source_files.h"
#include "shell/subject_sources.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::shell;

namespace {

// Parent folders are made first because a stream does not create them. Binary mode keeps the bytes
// as given, and the temporary stream closes at the end of its statement, so the file is complete
// before the code under test reads it.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Only the project's own error type is turned into text. Any other exception escapes and fails the
// test, so "ok" means that nothing was thrown.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const zedo::base::Error& error) {
        return error.what();
    }
    return "ok";
}

// All four question collections are present, although three are empty. Presence is what counts: a
// bank with choice_questions alone is refused below.
const char* PYTHON_SOURCE = R"({"subjects": [{"code": "66", "name": "二级Python语言程序设计", "level": "二级", "template": "py"}],
    "page_templates": {"py": {"name": "Python模板"}},
    "python_home": {"feature_groups": [{"title": "全真题库"}]},
    "python_question_bank": {"choice_questions": [{"title": "源题"}], "basic_operation_questions": [],
                             "simple_application_questions": [], "comprehensive_application_questions": []}})";

// The question satisfies both rules for subject 65: its chapter is 公共基础 and its image lies under
// assets/ms_public_foundation.
const char* PUBLIC_SOURCE = R"({"subjects": [{"code": "65", "name": "二级MS Office高级应用与设计", "level": "二级"}],
    "public_foundation_question_bank": {"choice_questions": [{"title": "公共题", "chapter": "公共基础",
        "question_image": "assets/ms_public_foundation/q1.png"}]}})";

// The subjects text is pasted in unquoted, so callers pass a complete JSON object.
void declare(const fs::path& root, const std::string& subjects) {
    write_file(root / "subjects/catalog_sources.json", R"({"schema_version": 1, "subjects": )" + subjects + "}");
}

} // namespace

TEST(SubjectSourceDeclaration, RefusesBrokenDeclarations) {
    // The version must be the integer 1, so true and 1.0 both fail. Paths are compared without
    // regard to case, which makes subjects/A.json and subjects/a.json the same file. A "." segment
    // or a trailing space counts as escaping the root, while a backslash gets a message of its
    // own; the two backslashes in the raw string are one after JSON decoding. A repeated key is an
    // error instead of the last one winning, and a leading byte order mark is accepted.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"schema_version": true, "subjects": {}})", "invalid subject source declaration"},
        {R"({"schema_version": 1.0, "subjects": {}})", "invalid subject source declaration"},
        {R"({"schema_version": 1, "subjects": []})", "invalid subject source declaration"},
        {R"({"schema_version": 1, "subjects": {"06": {"catalog": "a.json"}}})", "invalid declared subject source entry"},
        {R"({"schema_version": 1, "subjects": {"66": {"catalog": "a.json", "x": 1}}})", "invalid declared subject source entry"},
        {R"({"schema_version": 1, "subjects": {"66": {"catalog": "subjects/A.json"}, "65": {"catalog": "subjects/a.json"}}})",
         "declared subject source paths alias"},
        {R"({"schema_version": 1, "subjects": {"66": {"catalog": "subjects/ms65/./x.json"}}})", "subject source path escaped its root"},
        {R"({"schema_version": 1, "subjects": {"66": {"catalog": "subjects/x.json "}}})", "subject source path escaped its root"},
        {R"({"schema_version": 1, "subjects": {"66": {"catalog": "subjects\\x.json"}}})", "subject source path must be canonical and relative"},
        {R"({"schema_version": 1, "schema_version": 1, "subjects": {}})", "duplicate key in subject source JSON"},
        {R"([1])", "subject source must be an object"},
        {"\xEF\xBB\xBF" R"({"schema_version": 1, "subjects": {}})", "ok"},
    };
    for (const auto& [text, message] : cases) {
        // A new root for each case keeps one declaration from affecting the next.
        zedo::testing::TempDir root;
        write_file(root / "subjects/catalog_sources.json", text);
        EXPECT_EQ(message_of([&] { read_source_declaration(root.path()); }), message) << text;
    }
}

TEST(SubjectSources, DeclaredSourcesAreCheckedInOrderAndNeverFallBack) {
    // The rows for 66 fail at successive steps: identity first, then a missing home or bank, then
    // missing collections. Those for 65 go from an extra top-level bank to a question outside 公共基础
    // and then to an image under another subject's folder. Each of these sources passes the
    // earlier checks, so the message shows which step stopped it.
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"66", R"({"subjects": []})", "declared source contains a different subject"},
        {"66", R"({"subjects": [{"code": "65", "name": "x", "level": "二级"}]})", "subject catalog must contain exactly one selected identity"},
        {"66", R"({"subjects": [{"code": "66", "name": "x", "level": "二级"}], "python_home": {}})", "declared Python66 home/bank missing"},
        {"66", R"({"subjects": [{"code": "66", "name": "x", "level": "二级"}], "python_home": {}, "python_question_bank": {"choice_questions": []}})",
         "declared Python66 source must include its complete question collections"},
        {"65", R"({"subjects": [{"code": "65", "name": "x", "level": "二级"}], "public_foundation_question_bank": {"choice_questions": []}, "python_question_bank": {}})",
         "MS65 source must contain only its public foundation bank"},
        {"65", R"({"subjects": [{"code": "65", "name": "x", "level": "二级"}], "public_foundation_question_bank": {"choice_questions": [{"chapter": "字处理"}]}})",
         "MS65 source includes a non-public question"},
        {"65", R"({"subjects": [{"code": "65", "name": "x", "level": "二级"}], "public_foundation_question_bank": {"choice_questions": [{"chapter": "公共基础", "question_image": "assets/cloud_python66/q.png"}]}})",
         "declared MS65 images must belong to its independent asset root"},
        {"65", PUBLIC_SOURCE, "ok"},
        {"66", PYTHON_SOURCE, "ok"},
    };
    for (const auto& [code, source, message] : cases) {
        zedo::testing::TempDir root;
        // For 66 this pastes together {"66": {"catalog": "subjects/own.json"}}.
        declare(root.path(), std::string(R"({")") + code + R"(": {"catalog": "subjects/own.json"}})");
        write_file(root / "subjects/own.json", source);
        // A valid shared catalogue sits beside the declared source. If a bad declared source for
        // 66 fell back to it, the load would succeed and the expected message would not appear.
        write_file(root / "subject_catalog.json", PYTHON_SOURCE);
        EXPECT_EQ(message_of([&] { load_subject_catalog(root.path(), code); }), message) << source;
    }
    zedo::testing::TempDir root;
    // Three separate failures from one declaration: 66 is listed but its file was never written,
    // 65 is not listed, and 6 is rejected for its form before the declaration is consulted for it.
    declare(root.path(), R"({"66": {"catalog": "subjects/absent.json"}})");
    EXPECT_EQ(message_of([&] { load_subject_catalog(root.path(), "66"); }), "declared subject catalog is missing");
    EXPECT_EQ(message_of([&] { load_subject_catalog(root.path(), "65"); }), "subject source is not declared");
    EXPECT_EQ(message_of([&] { load_subject_catalog(root.path(), "6"); }), "invalid subject code");
}

TEST(SubjectSources, WithoutDeclarationSubject65IsDerivedFromTheSharedPythonBank) {
    zedo::testing::TempDir root;
    write_file(root / "subject_catalog.json", R"({"levels": ["一级", "二级"], "subjects": [
        {"code": "65", "name": "二级MS", "level": "二级"}, {"code": "66", "name": "二级Py", "level": "二级"}],
        "python_question_bank": {"choice_questions": [
          {"title": "a", "chapter": "公共基础", "knowledge_point": "数据结构"}, {"title": "b", "chapter": "Python语言"},
          {"title": "c", "chapter": "公共基础", "knowledge_point": "计算机系统"}, {"title": "d", "chapter": "公共基础", "knowledge_point": "数据结构"}]}})");
    // Selecting 65 narrows the levels to the one its subject uses and drops 66 from the subjects.
    const Value selected = load_subject_catalog(root.path(), "65");
    EXPECT_EQ(dumps_canonical(*selected.get("levels")), R"(["二级"])");
    EXPECT_EQ(selected.get("subjects")->items().size(), 1u);
    const Value& bank = *selected.get("public_foundation_question_bank");
    // Questions a, c and d have the chapter 公共基础 and are kept; b belongs to Python语言 and is left
    // out. The three kept questions name 数据结构 twice and 计算机系统 once, so two knowledge points
    // remain.
    EXPECT_EQ(bank.get("choice_questions")->items().size(), 3u);
    EXPECT_EQ(dumps_canonical(*bank.get("knowledge_points")), R"(["数据结构","计算机系统"])");
    EXPECT_EQ(dumps_canonical(*bank.get("chapters")), R"([{"knowledge_points":["数据结构","计算机系统"],"name":"公共基础"}])");
    // The shared bank names no owner, so the code is added while deriving.
    EXPECT_EQ(bank.get("subject_code")->as_text(), "65");
}

TEST(SubjectSources, HydrationProjectsDeclaredSources) {
    zedo::testing::TempDir root;
    declare(root.path(), R"({"66": {"catalog": "subjects/python66.json"}, "65": {"catalog": "subjects/ms65.json"}})");
    write_file(root / "subjects/python66.json", PYTHON_SOURCE);
    write_file(root / "subjects/ms65.json", PUBLIC_SOURCE);
    // The names and levels here are deliberately stale, so whatever is correct afterwards must
    // have come from the declared sources.
    const Value catalog = normalize_catalog(parse(R"({"levels": ["一级"], "subjects": [
        {"code": "66", "name": "旧名", "level": "一级"}, {"code": "65", "name": "旧", "level": "一级"}]})"));
    const Value hydrated = hydrate_subject_sources(catalog, root.path());
    EXPECT_EQ(hydrated.get("subjects")->items()[0].get("name")->as_text(), "二级Python语言程序设计");
    // 二级 arrives with the sources, and the 一级 already in the catalogue is kept even though no
    // subject uses it any longer.
    EXPECT_EQ(dumps_canonical(*hydrated.get("levels")), R"(["一级","二级"])");
    EXPECT_EQ(hydrated.get("python_question_bank")->get("choice_questions")->items()[0].get("title")->as_text(), "源题");
    EXPECT_EQ(dumps_canonical(*hydrated.get("page_templates")->get("py")), R"({"name":"Python模板"})");
    EXPECT_EQ(hydrated.get("public_foundation_question_bank")->get("choice_questions")->items()[0].get("title")->as_text(),
              "公共题");
    // Parsing the same text again gives a reference value. Equality shows that hydration worked on
    // a copy and left nested parts of its input alone.
    EXPECT_EQ(dumps_canonical(catalog), dumps_canonical(normalize_catalog(parse(R"({"levels": ["一级"], "subjects": [
        {"code": "66", "name": "旧名", "level": "一级"}, {"code": "65", "name": "旧", "level": "一级"}]})"))));
}

TEST(SubjectSources, ADeclarationWithoutSubject65FailsACatalogueThatListsIt) {
    zedo::testing::TempDir root;
    declare(root.path(), R"({"66": {"catalog": "subjects/python66.json"}})");
    write_file(root / "subjects/python66.json", PYTHON_SOURCE);
    const Value catalog = normalize_catalog(parse(R"({"subjects": [{"code": "65", "name": "x", "level": "二级"}]})"));
    // The declaration exists, so 65 is not derived as it would be without one; leaving it out is
    // an error.
    EXPECT_EQ(message_of([&] { hydrate_subject_sources(catalog, root.path()); }), "subject source is not declared");
    // Subject 14 is not declared either, yet it passes through unchanged. The declared 66 is not
    // added to a catalogue that does not list it.
    const Value without = normalize_catalog(parse(R"({"subjects": [{"code": "14", "name": "x", "level": "一级"}]})"));
    EXPECT_EQ(dumps_canonical(hydrate_subject_sources(without, root.path())), dumps_canonical(without));
}

TEST(SubjectSources, CreatingTheCatalogueWhenItAppearedMeanwhileLeavesItUntouched) {
    zedo::testing::TempDir root;
    // The existing text is not even JSON. The default catalogue was never read from this file, so
    // saving may only create it, and finding anything there counts as a change.
    write_file(root / "subject_catalog.json", "theirs");
    EXPECT_EQ(message_of([&] { save_catalog(default_catalog(), root / "subject_catalog.json"); }),
              "subject source changed since it was read");
    std::ifstream in(root / "subject_catalog.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
}
