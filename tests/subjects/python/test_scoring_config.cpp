/*
 * Checks how a question record leads to its scoring rules: first to a folder name, then to a
 * scoring.json path, then to a loaded and checked configuration. Each test that touches files
 * builds its own rules tree in a temporary folder, so the order in which files are written decides
 * which path a lookup finds. The practice lookup is tested apart because it takes a different
 * root, has its own scope order and checks less of the content.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/python/scoring_config.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

using zedo::base::Value;
using namespace zedo::subjects;
namespace fs = std::filesystem;

Value js(const char* text)
{
    return zedo::base::json::parse(text);
}

// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the loader that runs next sees the complete file.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Catches ValueError alone; another exception type escapes and fails the test. The marker text
// makes a missing error show up as a plain mismatch.
std::string load_error(const Value& question, const fs::path& root)
{
    try {
        load_scoring_config(question, root);
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(PythonScoringConfig, NamesTheRulesFolderAfterTheQuestion)
{
    EXPECT_EQ(safe_question_folder("20054/a b"), "20054_a_b");
    // A name made of nothing but dots and underscores leaves nothing usable, so a fixed name
    // stands in.
    EXPECT_EQ(safe_question_folder("._._"), "question");
    EXPECT_EQ(safe_question_folder("题目-1.x"), "题目-1.x");
    zedo::testing::TempDir root;
    const fs::path rules = root.path() / "assets/scoring/python_2";
    // The record's own keys win over its payload's.
    Value question = js(R"({"payload": {"internal_id": "1", "id": "9"}, "internal_id": "7"})");
    EXPECT_EQ(scoring_file_for_question(question, root.path()), rules / "7/scoring.json");
    // An internal_id of 0 counts as absent, so the lookup moves on to id.
    EXPECT_EQ(scoring_file_for_question(js(R"({"internal_id": 0, "id": 12})"), root.path()), rules / "12/scoring.json");
}

TEST(PythonScoringConfig, PrefersAnExistingScopedFileAndNeverAnotherScope)
{
    zedo::testing::TempDir root;
    const fs::path rules = root.path() / "assets/scoring/python_2";
    // The category and the question type disagree on purpose: the category decides the scope. With
    // no scoped file on disk the answer is the path without a scope.
    Value question =
        js(R"({"internal_id": 5, "tags": {"category": "simple_application"}, "question_type": "基本操作题"})");
    EXPECT_EQ(scoring_file_for_question(question, root.path()), rules / "5/scoring.json");
    // A file in the scope of the other kind must not be picked up, even though it is the sole one
    // that exists.
    write(rules / "basic_operation/5/scoring.json", "{}");
    EXPECT_EQ(scoring_file_for_question(question, root.path()), rules / "5/scoring.json");
    write(rules / "simple_application/5/scoring.json", "{}");
    EXPECT_EQ(scoring_file_for_question(question, root.path()), rules / "simple_application/5/scoring.json");
    // A kind from the table names the scope when the category is none.
    Value by_kind = js(R"({"internal_id": 5, "type": "基本操作题"})");
    // Relies on the basic_operation file written above; without it the path would have no scope.
    EXPECT_EQ(scoring_file_for_question(by_kind, root.path()), rules / "basic_operation/5/scoring.json");
}

TEST(PythonScoringConfig, LoadsAndChecksTheConfiguration)
{
    zedo::testing::TempDir root;
    const fs::path file = root.path() / "assets/scoring/python_2/3/scoring.json";
    write(file, R"({"points": [{"score": "2.5"}, {"score": 1}]})");
    Value from_file = load_scoring_config(js(R"({"internal_id": 3})"), root.path());
    EXPECT_EQ(from_file.get("points")->items().size(), 2u);
    // An embedded configuration wins over the file; a null one falls back to it.
    Value embedded =
        load_scoring_config(js(R"({"internal_id": 3, "scoring_config": {"points": [{"score": 4}]}})"), root.path());
    EXPECT_EQ(embedded.get("points")->items().size(), 1u);
    EXPECT_EQ(load_scoring_config(js(R"({"internal_id": 3, "scoring_config": null})"), root.path())
                  .get("points")
                  ->items()
                  .size(),
              2u);
    struct Case {
        const char* config;
        const char* message;
    };
    // Each case fails one check. In the zero-total case both points are valid by themselves, since
    // a score of 0 is allowed and a missing one adds nothing, but the sum is not above 0. In the
    // last case a branch worth 3 exceeds its point worth 2.
    const Case cases[] = {
        {R"({"points": []})", "评分配置缺少有效评分点"},
        {R"([1])", "评分配置缺少有效评分点"},
        {R"({"points": [3]})", "评分点配置无效"},
        {R"({"points": [{"score": -1}]})", "评分点分值无效"},
        {R"({"points": [{"score": "abc"}]})", "评分点分值无效"},
        {R"({"points": [{"score": 0}, {}]})", "评分配置满分必须大于0"},
        {R"({"points": [{"score": 2, "alternative_score_mode": "max", "alternatives": [{"score": 3}]}]})",
         "分支1分值超过评分点满分"},
    };
    for (const Case& c : cases) {
        Value question(zedo::base::Map{{"scoring_config", js(c.config)}});
        EXPECT_EQ(load_error(question, root.path()), c.message) << c.config;
    }
    // Compares just the prefix, because the rest of the message depends on the cause of the
    // failure.
    EXPECT_EQ(load_error(js(R"({"internal_id": 4})"), root.path()).rfind("评分配置无法读取：", 0), 0u);
    write(root.path() / "assets/scoring/python_2/8/scoring.json", "{\"points\": ");
    EXPECT_NE(load_error(js(R"({"internal_id": 8})"), root.path()).find(" ("), std::string::npos);
}

TEST(PythonScoringConfig, ThePracticeLookupAndLoad)
{
    zedo::testing::TempDir root;
    // The page names the folder by internal_id alone and looks in the simple-application scope first.
    Value question = js(R"({"internal_id": "a/b", "id": 9, "type": "基本操作题",
                             "tags": {"category": "simple_application"}})");
    // The root here is the folder that directly holds the scopes, without the
    // assets/scoring/python_2 part used by the other lookup.
    write(root.path() / "simple_application/a_b/scoring.json", R"({"points": []})");
    write(root.path() / "basic_operation/a_b/scoring.json", "{}");
    EXPECT_EQ(practice_scoring_file_for_question(question, root.path()),
              root.path() / "simple_application/a_b/scoring.json");
    EXPECT_FALSE(load_practice_scoring_config(root.path() / "missing.json"));
    // An empty points list loads here, although load_scoring_config refuses the same content.
    EXPECT_TRUE(load_practice_scoring_config(root.path() / "simple_application/a_b/scoring.json"));
    // The byte 0xff cannot occur in UTF-8, so the file exists but cannot be read as text.
    write(root.path() / "bad.json", "\xff");
    try {
        load_practice_scoring_config(root.path() / "bad.json");
        // Reached when the load returns normally; without it a missing exception would let the
        // test pass.
        ADD_FAILURE() << "an unreadable file must raise";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("评分配置文件无法读取：", 0), 0u);
        EXPECT_NE(std::string(error.what()).find("\n\n"), std::string::npos);
    }
}

} // namespace
