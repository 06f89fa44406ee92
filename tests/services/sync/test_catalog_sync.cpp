/*
 * Builds the catalogue from a cache filled with small snapshots and a base catalogue on disk, then
 * checks the result or the failure message. `store` replaces the cache's content, `build_catalog`
 * merges it with the base file, and `materialize_catalog` also writes the outcome to a
 * destination. The base is read from its file, so a test that changes `base` in memory must call
 * `write_base` before it builds. Inconsistent input fails the whole build, and a file written
 * earlier has to survive that.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "services/sync/catalog_sync.h"
#include "services/sync/sync_cache.h"
#include "shell/catalog_store.h"
#include "support/temp_dir.h"

namespace zedo::services::sync {
namespace {

namespace fs = std::filesystem;
using base::Value;

// Every `store` call passes this digest together with cursor 1, so successive snapshots differ in
// their content alone.
const std::string kDigest(64, 'a');
// Synchronised images are named by 64 hexadecimal characters and an extension.
const std::string kImage = std::string(64, 'c') + ".png";

Value json(const std::string& text)
{
    return base::json::parse(text);
}

// The built-in catalogue with a page template of its own for subject 66, so that keeping it can be seen.
Value base_catalog()
{
    Value catalog = shell::default_catalog();
    // `items()` gives references into the catalogue, so the row is changed in place.
    for (Value& row : catalog.as_map()["subjects"].items()) {
        if (row.get("code")->as_text() == "66") row.as_map().set("template", "python_custom");
    }
    // Defines the template that subject 66 has just been pointed at, so the name does not dangle
    // when the catalogue is normalised.
    catalog.as_map().set("page_templates", json(R"({"python_custom": {"name": "P", "entry": "python"}})"));
    return catalog;
}

class CatalogSyncTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    SyncCache cache = SyncCache::open(dir / CACHE_FILE_NAME);
    // In the fixture `base` means this value, yet `base::json` still finds the namespace, because
    // a name before `::` is looked up among namespaces and types only.
    Value base = base_catalog();
    // Uses `dir`, so it must be declared after it.
    CatalogInputs inputs{dir / "subject_catalog.json", dir / "assets", shell::normalize_catalog};

    void SetUp() override { write_base(); }
    void write_base()
    {
        std::ofstream(inputs.base_catalog_path, std::ios::binary) << base::json::dumps_canonical(base);
    }
    void store(const std::string& snapshot) { cache.replace_snapshot(json(snapshot), Value(1), kDigest); }
    // Only the build's own error type is caught; any other exception fails the test. A build that
    // succeeds returns "built", which matches none of the expected messages.
    std::string failure()
    {
        try {
            build_catalog(cache, inputs);
        } catch (const CatalogMaterializationError& error) {
            return error.what();
        }
        return "built";
    }
    // The reference points into `catalog`, which must outlive it. A missing subject throws, so
    // callers need no null check.
    static const Value& row(const Value& catalog, const std::string& code)
    {
        for (const Value& subject : catalog.get("subjects")->items()) {
            if (subject.get("code")->as_text() == code) return subject;
        }
        throw std::runtime_error("no subject " + code);
    }
};

// The two topics differ on purpose: t1 has its content nested and no `source_id`, while t2 is flat
// and has one. The spaces around the first class name are there to be trimmed.
constexpr const char* kNetworkAndFoundation = R"({
    "subjects": [{"id": "35", "name": "三级网络技术"}, {"id": "65", "name": "二级MS Office高级应用与设计"}],
    "classes": [{"id": "c1", "subject_id": "35", "name": " 路由与交换 "}, {"id": "c2", "subject_id": "65", "name": "数据结构"}],
    "topics": [
        {"id": "t1", "subject_id": "35", "class_id": "c1", "content_json": {"title": "路由器工作在哪一层", "correct_answers": ["B"],
         "options": {"A": "物理层", "B": "网络层"}}},
        {"id": "t2", "source_id": "65001", "subject_id": "65", "class_id": "c2", "title": "栈的特点", "_note": "dropped"}]})";

TEST_F(CatalogSyncTest, UndeliveredPythonSubjectKeepsTheBaseSections)
{
    store(kNetworkAndFoundation);
    const Value catalog = build_catalog(cache, inputs);
    std::string codes;
    for (const Value& subject : catalog.get("subjects")->items()) codes += subject.get("code")->as_text() + " ";
    // Subject 66 is not in the snapshot and comes from the base, after the delivered ones.
    EXPECT_EQ(codes, "35 65 66 ");
    // Each level is listed once, in the order the subjects bring it up: 35 first, then 65 and 66
    // share the second.
    EXPECT_EQ(base::json::dumps_canonical(*catalog.get("levels")), R"(["三级","二级"])");
    EXPECT_TRUE(base::strict_equal(row(catalog, "66"), row(base, "66")));
    EXPECT_TRUE(base::strict_equal(*catalog.get("python_question_bank"), *base.get("python_question_bank")));
    EXPECT_TRUE(base::strict_equal(*catalog.get("python_home"), *base.get("python_home")));
    EXPECT_EQ(catalog.get("page_templates")->get("python_custom")->get("entry")->as_text(), "python");
    const Value& network = *catalog.get("network_question_bank");
    EXPECT_EQ(base::json::dumps_canonical(*network.get("knowledge_points")), R"(["路由与交换"])");
    ASSERT_EQ(network.get("choice_questions")->items().size(), 1u);
    EXPECT_EQ(network.get("choice_questions")->items()[0].get("knowledge_point")->as_text(), "路由与交换");
    EXPECT_EQ(network.get("choice_questions")->items()[0].get("internal_id")->as_text(), "t1");
    const Value& foundation = *catalog.get("public_foundation_question_bank");
    const Value& question = foundation.get("choice_questions")->items().at(0);
    EXPECT_EQ(question.get("chapter")->as_text(), "公共基础");
    // `source_id` wins over the id "t2"; t1 has none and keeps its own id.
    EXPECT_EQ(question.get("internal_id")->as_text(), "65001");
    EXPECT_EQ(question.get("knowledge_point")->as_text(), "数据结构");
    // `get` returns null for an absent key, so the underscore field did not reach the catalogue.
    EXPECT_EQ(question.get("_note"), nullptr);
    EXPECT_EQ(base::json::dumps_canonical(*foundation.get("knowledge_points")), R"(["数据结构"])");
}

TEST_F(CatalogSyncTest, LevelsTemplatesAndFlagsFallBackInOrder)
{
    // Neither base row has a level or a template, so these must come from elsewhere. The flag is
    // the number 1 and has to come out as true.
    base.as_map()["subjects"] = json(R"([{"code": "35", "name": "旧名", "featured": 1}, {"code": "66", "name": "P"}])");
    write_base();
    store(R"({"subjects": [{"id": "35", "name": "三级网络技术"}, {"id": "66", "name": "Python语言"}, {"id": "90", "name": "x"}]})");
    // A changed subject whose payload has no id takes its code from `source_id`.
    cache.apply_changes(json(R"([{"cursor": 2, "entity_type": "subject", "entity_id": "e41", "operation": "upsert",
                                 "revision": 1, "payload": {"source_id": "41", "name": "Engineer"}}])"), Value(2));
    const Value catalog = build_catalog(cache, inputs);
    // 35 gets the level its name begins with. "Engineer" names no level, yet 41 gets 四级 while 90,
    // equally without one, gets 二级, so the code plays a part. Codes 41 and 90 have no template to
    // fall back on and get an empty one.
    const std::tuple<const char*, const char*, const char*, bool> expected[] = {
        {"35", "三级", "standard_choice_bank", true},
        {"66", "二级", "standard_choice_bank", false},
        {"41", "四级", "", false},
        {"90", "二级", "", false},
    };
    for (const auto& [code, level, templ, featured] : expected) {
        const Value& subject = row(catalog, code);
        EXPECT_EQ(subject.get("level")->as_text(), level) << code;
        EXPECT_EQ(subject.get("template")->as_text(), templ) << code;
        EXPECT_EQ(subject.get("featured")->as_bool(), featured) << code;
    }
    // The synchronised name replaces the base's 旧名.
    EXPECT_EQ(row(catalog, "35").get("name")->as_text(), "三级网络技术");
}

TEST_F(CatalogSyncTest, InconsistentTopicsFailTheWholeBuild)
{
    // Subject 66 is left out, so a topic for it counts as hidden, and 24 is present but has no
    // bank. Class c65 belongs to 65, which the class case uses with subject 35.
    const std::string subjects = R"("subjects": [{"id": "35", "name": "三级网络技术"}, {"id": "65", "name": "MS"}, {"id": "24", "name": "C"}],
        "classes": [{"id": "c65", "subject_id": "65", "name": "k"}])";
    // Each topic aims at one message. The first would also fail as hidden, since 66 is not
    // delivered, so it shows that the check for a contradicting subject code comes earlier. In the
    // last, normalisation drops the question with a blank title, and that loss is itself an error.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"id": "t", "subject_id": "66", "content_json": {"subject_code": "35", "title": "q"}})",
         "topic content cannot impersonate another subject"},
        {R"({"id": "t", "subject_id": "66", "title": "q"})", "topic refers to a hidden subject"},
        {R"({"id": "t", "subject_id": "24", "title": "q"})", "subject has no explicit catalog bank mapping"},
        {R"({"id": "t", "subject_id": "35", "content_json": {"bank_name": "python_question_bank", "title": "q"}})",
         "topic bank does not belong to its subject"},
        {R"({"id": "t", "subject_id": "65", "content_json": {"collection": "basic_operation_questions", "title": "q"}})",
         "MS65 sync cannot import Python operation collections"},
        {R"({"id": "t", "subject_id": "35", "content_json": {"collection": "essay_questions", "title": "q"}})",
         "topic uses an unsupported bank or collection"},
        {R"({"id": "t", "subject_id": "35", "content_json": {"collection": "basic_operation_questions", "title": "q"}})",
         "catalog does not support collection basic_operation_questions"},
        {R"({"id": "t", "subject_id": "65", "chapter": "Office操作", "title": "q"})",
         "MS65 topic is outside public foundation scope"},
        {R"({"id": "t", "subject_id": "35", "class_id": "c65", "title": "q"})", "topic class belongs to another subject"},
        {R"({"id": "t", "subject_id": "35", "title": "  "})", "catalog validation discarded synchronized topics"},
    };
    for (const auto& [topic, message] : cases) {
        // Replaces the previous case's snapshot, so the cases do not affect each other.
        store("{" + subjects + R"(, "topics": [)" + topic + "]}");
        EXPECT_EQ(failure(), message) << topic;
    }
    store(R"({"subjects": [{"id": "35", "name": " "}]})");
    // Without this the blank name could be filled from the base row for 35.
    base.as_map()["subjects"] = Value::list();
    write_base();
    EXPECT_EQ(failure(), "subject 35 is missing a name");
    store(R"({"classes": []})");
    EXPECT_EQ(failure(), "snapshot contains no visible subjects");
    // Valid JSON of the wrong kind, while the "{" below does not parse at all. That message ends
    // with the parser's own text, so only its beginning is compared.
    std::ofstream(inputs.base_catalog_path) << "[1]";
    EXPECT_EQ(failure(), "base catalog must be an object");
    std::ofstream(inputs.base_catalog_path) << "{";
    EXPECT_TRUE(failure().starts_with("base catalog is invalid: ")) << failure();
}

TEST_F(CatalogSyncTest, ImagesPointAtDownloadedCopiesAndPythonTopicsFillTheirCollections)
{
    fs::create_directories(inputs.asset_root / "sync");
    // Only `kImage` exists on disk; `missing` is referred to but has no file.
    std::ofstream(inputs.asset_root / "sync" / kImage) << "png";
    const std::string missing = std::string(64, 'd') + ".png";
    // The references are spelt in several ways: with a leading slash, with or without "assets/",
    // and with backslashes. In the raw string `\\` is a JSON escape for a single backslash.
    store(R"({"subjects": [{"id": "66", "name": "二级Python语言程序设计"}],
        "topics": [{"id": "p1", "subject_id": "66", "title_image": "/assets/uploads/sync/)" + kImage + R"(",
                    "content_json": {"title": "打印", "collection": "basic_operation_questions",
                                     "analysis_image": "uploads\\sync\\)" + missing + R"(",
                                     "option_images": {"A": "assets/uploads/sync/)" + kImage + R"(", "B": "pics\\b.png"}}},
                   {"id": "p2", "subject_id": "66", "content_json": {"title": "选择", "options": {"A": "1", "B": "2"},
                    "correct_answers": ["A"]}}]})");
    const Value catalog = build_catalog(cache, inputs);
    const Value& bank = *catalog.get("python_question_bank");
    // p1 goes to the collection it names; p2 names none and lands among the choice questions.
    ASSERT_EQ(bank.get("basic_operation_questions")->items().size(), 1u);
    ASSERT_EQ(bank.get("choice_questions")->items().size(), 1u);
    // The raw bank as built carries the rewritten references (normalisation may reshape records).
    store(R"({"subjects": [{"id": "35", "name": "三级网络技术"}],
        "topics": [{"id": "n1", "subject_id": "35", "title": "q", "question_image": "uploads/sync/)" + kImage + R"(",
                    "analysis_image": "uploads\\sync\\)" + missing + R"(",
                    "option_images": {"A": "/uploads/sync/)" + kImage + R"(", "B": "x\\y.png"}}]})");
    // Copied, not bound to a reference: the catalogue is a temporary and is gone at the end of
    // this statement.
    const Value network = build_catalog(cache, inputs).get("network_question_bank")->get("choice_questions")->items().at(0);
    EXPECT_EQ(network.get("question_image")->as_text(), "assets/sync/" + kImage);
    // The topic has no class, so it gets the general knowledge point.
    EXPECT_EQ(network.get("knowledge_point")->as_text(), "其他");
    EXPECT_EQ(network.get("option_images")->get("A")->as_text(), "assets/sync/" + kImage);
    // Not a synchronised image, so only its backslash is turned: x\y.png becomes x/y.png.
    EXPECT_EQ(network.get("option_images")->get("B")->as_text(), "x/y.png");
}

TEST_F(CatalogSyncTest, MaterialisedFileMatchesItsDigestAndFailuresKeepThePreviousOne)
{
    store(kNetworkAndFoundation);
    // The "out" folder does not exist yet, so writing the file has to create it.
    const fs::path destination = dir / "out" / "subject_catalog.synced.json";
    const std::string digest = materialize_catalog(cache, destination, inputs);
    const std::string bytes = base::read_file_limited(destination, 1u << 24);
    // The digest covers the bytes as written, the final newline included.
    EXPECT_EQ(digest, base::sha256_hex(bytes));
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_TRUE(base::strict_equal(base::json::parse(bytes), build_catalog(cache, inputs)));
    // The topic belongs to subject 66, which this snapshot does not deliver, so the build fails.
    store(R"({"subjects": [{"id": "35", "name": "三级网络技术"}], "topics": [{"id": "t", "subject_id": "66"}]})");
    EXPECT_THROW(materialize_catalog(cache, destination, inputs), CatalogMaterializationError);
    EXPECT_EQ(base::read_file_limited(destination, 1u << 24), bytes);
    // One entry means that neither the successful write nor the failed one left a temporary file
    // beside the catalogue.
    EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace zedo::services::sync
