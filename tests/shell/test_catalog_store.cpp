/*
 * Checks how the subject catalog is seeded, merged from several files and normalised. The store
 * tests lay out files in temporary directories, run a load, then inspect the returned Value or the
 * bytes left on disk. The normalisation tests pass inline JSON to normalize_catalog and mostly
 * compare canonical dumps, so the expected strings pin which rows survive and how their fields are
 * rewritten.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "base/json.h"
#include "shell/catalog_store.h"
#include "shell/subject_isolation.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::shell;

namespace {

// std::ofstream does not create directories, so the parents come first. The temporary stream
// closes at the end of its statement, which leaves the file complete before a test loads it;
// binary mode keeps the bytes equal to the string.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// No test creates the second path. A test that needs two populated directories builds its
// CatalogLocation directly.
CatalogLocation location_in(const zedo::testing::TempDir& root) {
    return catalog_location_for(root.path().string(), "/nonexistent");
}

// Wraps the array text in a catalog holding just the network bank and returns the normalised list.
// The result is copied out by value, because the catalog it points into is a temporary that dies
// with the return statement.
Value network_records(const std::string& records) {
    return *normalize_catalog(parse(R"({"network_question_bank": {"choice_questions": )" + records + "}}"))
                .get("network_question_bank")
                ->get("choice_questions");
}

} // namespace

TEST(DefaultCatalog, RowsAgreeWithTheProfileTable) {
    const Value catalog = default_catalog();
    const auto& rows = catalog.get("subjects")->items();
    ASSERT_EQ(rows.size(), SUBJECT_PROFILES.size());
    std::set<std::string> levels;
    for (const auto& level : catalog.get("levels")->items()) {
        levels.insert(level.as_text());
    }
    for (const auto& row : rows) {
        EXPECT_TRUE(is_registered_subject(row.get("code")->as_text())) << row.get("code")->as_text();
        EXPECT_TRUE(levels.count(row.get("level")->as_text())) << row.get("code")->as_text();
    }
    // Normalising twice must equal normalising once, since the default is stored in normalised
    // form and read back by later starts.
    EXPECT_EQ(dumps_canonical(normalize_catalog(catalog)), dumps_canonical(normalize_catalog(normalize_catalog(catalog))));
}

TEST(CatalogStore, FirstStartWritesTheNormalisedDefaultAndReadsItBack) {
    zedo::testing::TempDir root;
    const auto location = location_in(root);
    EXPECT_EQ(location.catalog_path(), location.resource_dir / "subject_catalog.json");
    // The first load also creates the file; the second must read the same content and leave the
    // bytes unchanged.
    const Value first = load_catalog(location);
    const std::string written = read_file(location.catalog_path());
    EXPECT_EQ(written, zedo::base::json::dumps_indented(normalize_catalog(default_catalog()), false));
    EXPECT_EQ(written.back(), '\n');
    const Value second = load_catalog(location);
    EXPECT_EQ(read_file(location.catalog_path()), written);
    EXPECT_EQ(dumps_canonical(first), dumps_canonical(second));
    EXPECT_EQ(first.get("subjects")->items().size(), 20u);
    // No bank file was written here, yet both banks exist: the WPS one with an empty question
    // list, the AI one with six knowledge points.
    EXPECT_TRUE(first.get("wps_question_bank")->get("choice_questions")->items().empty());
    EXPECT_EQ(first.get("ai_question_bank")->get("knowledge_points")->items().size(), 6u);
}

TEST(CatalogStore, BrokenSyncedCopyFallsBackToThePrimary) {
    zedo::testing::TempDir root;
    const auto location = location_in(root);
    write_file(location.catalog_path(), R"({"levels": ["一级"], "subjects": [{"code": "14", "name": "甲", "level": "一级"}]})");
    write_file(location.synced_catalog_path(), "{ not json");
    // A synced copy that does not parse is reported through synced_failure while the primary still
    // supplies the catalog, so the load does not throw.
    const CatalogLoad load = load_catalog_from(location.catalog_path(), location.synced_catalog_path(), location.resource_dir);
    EXPECT_FALSE(load.used_synced);
    EXPECT_FALSE(load.synced_failure.empty());
    EXPECT_EQ(load.catalog.get("subjects")->items()[0].get("name")->as_text(), "甲");
}

TEST(CatalogStore, SyncedCopyIsPreferredAndGetsMissingMockExamBlocks) {
    zedo::testing::TempDir root;
    const auto location = location_in(root);
    write_file(location.catalog_path(), R"({"subjects": [
        {"code": "14", "name": "甲", "level": "一级", "mock_exam": {"enabled": true, "duration_minutes": 90}},
        {"code": "66", "name": "乙", "level": "二级", "mock_exam": {"enabled": true}}]})");
    write_file(location.synced_catalog_path(), R"({"subjects": [
        {"code": "14", "name": "甲新", "level": "一级"},
        {"code": "66", "name": "乙", "level": "二级", "mock_exam": {"enabled": false}}]})");
    const Value catalog = load_catalog(location);
    const auto& rows = catalog.get("subjects")->items();
    EXPECT_EQ(rows[0].get("name")->as_text(), "甲新");
    // Row 14 has no mock_exam in the synced copy and takes the primary's whole block. Row 66
    // brings its own, and its false must win over the primary's true.
    EXPECT_EQ(dumps_canonical(*rows[0].get("mock_exam")), R"({"duration_minutes":90,"enabled":true})");
    EXPECT_EQ(dumps_canonical(*rows[1].get("mock_exam")), R"({"enabled":false})");
}

TEST(CatalogStore, PrimaryThatIsNotJsonFailsTheLoad) {
    zedo::testing::TempDir root;
    const auto location = location_in(root);
    write_file(location.catalog_path(), "[");
    // Unlike a broken synced copy, a broken primary has nothing to fall back on and the error
    // reaches the caller.
    EXPECT_ANY_THROW(load_catalog(location));
}

TEST(CatalogStore, ShippedCopyIsCopiedWhenItIsAnotherFile) {
    zedo::testing::TempDir app;
    zedo::testing::TempDir shipped;
    CatalogLocation location{app.path(), shipped.path()};
    // The space after the closing brace is deliberate: parsing and dumping again would lose it, so
    // the comparison below proves a byte-for-byte copy.
    write_file(shipped / "subject_catalog.json", R"({"levels": ["x"]} )");
    ensure_catalog(location);
    EXPECT_EQ(read_file(location.catalog_path()), R"({"levels": ["x"]} )");
}

TEST(CatalogStore, BanksBesideThePrimaryAreAttached) {
    zedo::testing::TempDir root;
    const auto location = location_in(root);
    write_file(location.catalog_path(), "{}");
    write_file(root / "wps_question_bank.json", R"({"choice_questions": [{"internal_id": 1, "knowledge_point": "计算机基础",
        "title": "t", "options": {"A": "a", "B": "b"}, "correct_answers": "A"}]})");
    write_file(root / "ai_question_bank.json", "not json");
    // The empty path stands for having no synced copy. The malformed AI bank fills its own failure
    // text and does not keep the WPS bank from being attached.
    const CatalogLoad load = load_catalog_from(location.catalog_path(), {}, location.resource_dir);
    EXPECT_EQ(load.catalog.get("wps_question_bank")->get("choice_questions")->items().size(), 1u);
    EXPECT_TRUE(load.wps_bank_failure.empty());
    EXPECT_FALSE(load.ai_bank_failure.empty());
}

TEST(NormalizeCatalog, SubjectRowsAndLevels) {
    // The numeric code 14 becomes text, so the second row repeats it and is dropped. Row 15 goes
    // because its level is blank, and "row" because it is not an object. The mock_exam of row 18
    // is a list and is discarded while the row stays.
    const Value catalog = normalize_catalog(parse(R"({"levels": ["二级", "一级", "二级"], "subjects": [
        {"code": 14, "name": " 甲 ", "level": "一级", "featured": 1},
        {"code": "14", "name": "重复", "level": "一级"},
        {"code": "15", "name": "无级", "level": " "},
        {"code": "18", "name": "丙", "level": "五级", "mock_exam": [1]},
        {"code": "35", "name": "丁", "level": "三级", "template": " t "},
        "row"], "other": 1})"));
    // Listed levels keep their first-seen order without repeats; levels found just in rows follow
    // in row order, here 五级 from row 18 and then 三级 from row 35.
    EXPECT_EQ(dumps_canonical(*catalog.get("levels")), R"(["二级","一级","五级","三级"])");
    EXPECT_EQ(dumps_canonical(*catalog.get("subjects")),
              R"([{"code":"14","featured":true,"level":"一级","name":"甲","template":"standard_choice_bank"},)"
              R"({"code":"18","featured":false,"level":"五级","name":"丙","template":"ai_full_bank"},)"
              R"({"code":"35","featured":false,"level":"三级","name":"丁","template":"t"}])");
    EXPECT_EQ(catalog.get("other"), nullptr);
    EXPECT_EQ(dumps_canonical(*catalog.get("page_templates")), dumps_canonical(page_templates()));
}

TEST(NormalizeCatalog, NetworkRecordRules) {
    const Value records = network_records(R"([
        {"title": "a", "correct_answers": "a；b", "exam_sessions": "76,x", "score": "2.0"},
        {"title": " "},
        {"title": "c", "options": {"A": "x", "G": "g"}, "option_images": {"F": "f.png"}, "knowledge_point": "新点",
         "question_type": " 判断 ", "internal_id": 9}])");
    ASSERT_EQ(records.items().size(), 2u);
    const Value& first = records.items()[0];
    // The full-width semicolon separates answers, which are also upper-cased. Likewise "76,x"
    // keeps just the number, and "2.0" becomes 2.
    EXPECT_EQ(dumps_canonical(*first.get("correct_answers")), R"(["A","B"])");
    EXPECT_EQ(dumps_canonical(*first.get("exam_sessions")), "[76]");
    EXPECT_EQ(dumps_canonical(*first.get("score")), "2");
    EXPECT_EQ(dumps_canonical(*first.get("options")), R"({"A":"","B":"","C":"","D":""})");
    EXPECT_EQ(first.get("internal_id")->as_text(), "35000");
    EXPECT_EQ(dumps_canonical(*first.get("tags")),
              R"({"category":"choice_question","exam_sessions":[76],"knowledge_point":"其他","subject":"三级网络技术"})");
    const Value& second = records.items()[1];
    EXPECT_EQ(second.get("internal_id")->as_text(), "9");
    // Option G is dropped, while F appears with empty text because it has an image. Once some
    // options exist, B to D are not padded, unlike the first record.
    EXPECT_EQ(dumps_canonical(*second.get("options")), R"({"A":"x","F":""})");
    EXPECT_EQ(second.get("question_type")->as_text(), "判断");
    const Value bank = *normalize_catalog(parse(R"({"network_question_bank": {"knowledge_points": [" a ", "a", ""],
        "choice_questions": [{"title": "t", "knowledge_point": "b"}]}})")).get("network_question_bank");
    // Listed points are trimmed and deduplicated, then the point used by a question is appended. A
    // list with nothing but blanks gives the seven defaults instead.
    EXPECT_EQ(dumps_canonical(*bank.get("knowledge_points")), R"(["a","b"])");
    const Value empty = *normalize_catalog(parse(R"({"network_question_bank": {"knowledge_points": [""]}})"))
                             .get("network_question_bank");
    EXPECT_EQ(empty.get("knowledge_points")->items().size(), 7u);
}

TEST(NormalizeCatalog, DefaultIdentifiersCountSkippedRecords) {
    const Value records = network_records(R"([{"title": "a"}, {"analysis": "x"}, {"title": "c"}])");
    ASSERT_EQ(records.items().size(), 2u);
    EXPECT_EQ(records.items()[0].get("internal_id")->as_text(), "35000");
    // The default identifier is 35000 plus the position in the input. The untitled record at
    // position 1 is dropped but still uses up its number, so the third gets 35000 + 2.
    EXPECT_EQ(records.items()[1].get("internal_id")->as_text(), "35002");
}
