/*
 * Follows a subject's content from path rules and the release map, through the catalogue and bank
 * loaders, to the stricter audit of an update package. Tests mostly start from the fixture's valid
 * map, catalogue or root, break one thing and compare the exception text, where "ok" means nothing
 * was thrown. Loading finds its banks through bank_loader_table(), which the whole process shares
 * and which the internet banks join during static initialisation. Several tests change files
 * between calls on one root, so their steps build on each other and cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "base/hash.h"
#include "internet_tools/bank_loaders.h"
#include "shell/content_root_fixture.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_content.h"
#include "support/bank_generators.h"
#include "support/source_tree.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::shell;
using namespace zedo::testing::content;

namespace {

// The Windows-file and internet banks join the loader table as the application's start-up registers them.
[[maybe_unused]] const bool internet_banks_registered =
    (zedo::internet_tools::register_bank_loaders(bank_loader_table()), true);

// Applies one change to the fixture's map and validates the result, so the message belongs to that
// change alone.
std::string release_map_message(const std::function<void(Value&)>& change) {
    Value map = release_map();
    change(map);
    return message_of([&] { validate_subject_release_map(map); });
}

// Returns a reference into the given map, so callers edit or replace the declaration in place. The
// code must already be listed under "subjects", because the lookups are dereferenced without a
// check.
Value& declaration(Value& map, const char* code) {
    return *map.as_map().find("subjects")->as_map().find(code);
}

// Takes the release map from the fixture, not from the root. With verify left false the integrity
// audit is skipped, so tests can use small banks that the audit would refuse.
Value load(const std::string& code, const ContentRoot& root, bool verify = false) {
    return load_subject_resources(code, root.path(), release_map(), verify);
}

} // namespace

TEST(SubjectContentPaths, OnlyCanonicalRelativePathsResolveUnderTheRoot) {
    // The test creates neither this folder nor the accepted file, so resolving a path must work on
    // its text alone.
    const fs::path root = "/content";
    // Three rules have their own messages. An empty path or a backslash is not a POSIX relative
    // path, a leading slash or drive letter is not relative, and an empty, "." or ".." segment or
    // a trailing slash is not canonical.
    const std::pair<std::string, std::string> cases[] = {
        {"assets/a//b.png", "subject content path is not canonical"},
        {"assets/./a.png", "subject content path is not canonical"},
        {"assets/a/", "subject content path is not canonical"},
        {"assets/../../etc/passwd", "subject content path is not canonical"},
        {"/assets/a.png", "subject content path must be relative"},
        {"C:/a.png", "subject content path must be relative"},
        {"assets\\a.png", "subject content path must be a POSIX relative path"},
        {"", "subject content path must be a POSIX relative path"},
        {"assets/a.png", "ok"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(message_of([&] { _root_path(root, path); }), expected) << path;
    }
    EXPECT_EQ(_root_path(root, "assets/a.png"), fs::path("/content/assets/a.png"));
}

TEST(SubjectContentOwnership, Python66FoldersBelongToSubject66Alone) {
    // Ownership ignores case but compares whole folder names: "ASSETS/Cloud_Python66/q1.png" is
    // owned, while "cloud_python66x" only shares a prefix and is not. The folder itself counts as
    // well as what lies in it.
    const std::pair<std::string, bool> cases[] = {
        {"assets/basic_operation/q1", true},          {"assets/basic_operation", true},
        {"ASSETS/Cloud_Python66/q1.png", true},       {"assets/scoring/python_2/1/scoring.json", true},
        {"assets/cloud_python66x/q1.png", false},     {"assets/scoring/python_3/a", false},
    };
    for (const auto& [path, owned] : cases) {
        EXPECT_EQ(message_of([&] { assert_subject_asset_ownership("14", path); }),
                  owned ? "subject 14 cannot use Python66-owned resource: " + path : "ok")
            << path;
        // Subject 66 gets each path back unchanged, owned or not, so the check can be used inline
        // where the path is needed.
        EXPECT_EQ(assert_subject_asset_ownership("66", path), path);
    }
}

TEST(SubjectReleaseMap, RefusesEachBrokenRule) {
    const std::pair<std::function<void(Value&)>, std::string> cases[] = {
        {[](Value& m) { m.as_map().set(Value("schema_version"), Value(2)); }, "subject release map schema is invalid"},
        {[](Value& m) { m.as_map().set(Value("schema_version"), Value(true)); }, "subject release map schema is invalid"},
        {[](Value& m) { m.as_map().find("subjects")->as_map().set(Value("16"), release_map().get("subjects")->get("14")->as_map()); },
         "subject release map does not cover implemented subjects"},
        {[](Value& m) { m.as_map().find("subjects")->as_map().erase(Value("18")); },
         "subject release map does not cover implemented subjects"},
        {[](Value& m) { declaration(m, "18") = Value::list(); }, "subject release declaration must be an object"},
        {[](Value& m) { declaration(m, "18").as_map().set(Value("adapter"), Value("wps_level1")); },
         "subject release adapter does not match registry"},
        {[](Value& m) { declaration(m, "18").as_map().set(Value("catalog_sections"), Value::list()); },
         "subject release catalog_sections is required"},
        {[](Value& m) { declaration(m, "18").as_map().erase(Value("allowed_sources")); },
         "subject release allowed_sources is required"},
        {[](Value& m) { declaration(m, "18").as_map().set(Value("required_files"), json(R"(["a//b.json"])")); },
         "subject content path is not canonical"},
        {[](Value& m) { declaration(m, "14").as_map().set(Value("allowed_sources"), json(R"(["assets/basic_operation/**"])")); },
         "subject 14 cannot use Python66-owned resource: assets/basic_operation"},
        {[](Value& m) { declaration(m, "18").as_map().set(Value("entrypoints"), json(R"({"catalog": "other.json"})")); },
         "subject release entrypoints are invalid"},
        {[](Value& m) { declaration(m, "18").as_map().set(Value("entrypoints"), json(R"({"catalog": "subject_catalog.json", "ai": "ai.json"})")); },
         "subject entrypoint is not a required file"},
    };
    for (const auto& [change, expected] : cases) {
        EXPECT_EQ(release_map_message(change), expected);
    }
    // Subject 66 may declare its own folders, with or without the "/**" suffix.
    EXPECT_EQ(release_map_message([](Value& m) {
                  // The second entry ends in a slash, which _root_path refuses for a content path
                  // but a source folder may have.
                  declaration(m, "66").as_map().set(Value("allowed_sources"),
                                                    json(R"(["assets/basic_operation/**", "assets/cloud_python66/"])"));
              }),
              "ok");
}

TEST(SubjectReleaseMap, LoadsTheDemoContentMap) {
    // Reads the map file of the demo content, not the fixture's release_map(), so an edit to that
    // file can break this test.
    const Value map = load_subject_release_map(zedo::testing::demo_content_root() / "subject_release_map.json");
    EXPECT_EQ(map.get("subjects")->get("18")->get("adapter")->as_text(), "ai_level1");
}

TEST(SubjectContentLoad, CodesWithoutContentOrAdapter) {
    // A registered subject without content gives a placeholder: the code is trimmed, the root is
    // made absolute, and the root need not exist because no bank is read.
    const Value placeholder = load_subject_content(" 16 ", "/no/such/root");
    EXPECT_EQ(placeholder.get("subject_code")->as_text(), "16");
    EXPECT_EQ(placeholder.get("content_root")->as_text(), std::filesystem::absolute("/no/such/root").string());
    EXPECT_TRUE(placeholder.get("operation_banks")->as_map().empty());
    // A code outside the registry gets an error, never a placeholder.
    EXPECT_EQ(message_of([] { load_subject_content("99", "/no/such/root"); }), "unknown subject content code: 99");
}

TEST(SubjectContentLoad, EveryBankKindOfTheLayoutsHasItsLoader) {
    // The WPS spreadsheet loader joins from the composition root (src/app); every other kind that a subject
    // needs loads with the shell and internet tools alone.
    const std::set<std::string_view> pending = {"wps_spreadsheet"};
    for (const char* code : {"14", "15", "18", "35", "65", "66", "67"}) {
        const SubjectBankLayout* layout = subject_bank_layout(code);
        ASSERT_NE(layout, nullptr) << code;
        // A copy of the layout's list, so adding the chapter banks and the choice bank for a
        // single loop leaves the shared layout unchanged.
        std::vector<BankSource> sources = layout->operations;
        sources.insert(sources.end(), layout->chapters.begin(), layout->chapters.end());
        sources.push_back(layout->choice);
        for (const auto& source : sources) {
            // The comparison works both ways. A kind in pending must have no loader and any other
            // kind must have one, so a kind whose loader is registered has to leave pending.
            EXPECT_EQ(bank_loader_table().supports(source.kind), !pending.contains(source.kind))
                << code << " " << source.kind;
        }
    }
    EXPECT_EQ(message_of([] { bank_loader_table().loader_for("no_such_kind"); }), "unsupported bank kind: no_such_kind");
}

TEST(SubjectContentLoad, EachLoaderReadsItsOwnFileAndSpeaksItsOwnErrors) {
    const ContentRoot root;
    // The fixture root holds no office banks, so loading stops at the first bank of subject 14's
    // layout. The error carries the full path, which shows which file was tried.
    EXPECT_EQ(message_of([&] { load("14", root); }), "cannot open file: " + (root / "wps_basic_operation_bank.json").string());
    const fs::path demo = zedo::testing::demo_content_root();
    // With these two banks in place, the next load of subject 14 gets past them and stops at a
    // later bank.
    for (const char* bank : {"wps_basic_operation_bank.json", "wps_web_question_bank.json"}) {
        fs::copy_file(demo / bank, root / bank);
    }
    // An empty catalogue is enough because these loaders take their questions from their own bank
    // file.
    const Value catalog = Value::map();
    for (const auto& [kind, file] : {std::pair{"wps_basic_operation", "wps_basic_operation_bank.json"},
                                     std::pair{"wps_web", "wps_web_question_bank.json"}}) {
        // Calls the loader directly with a hand-made request, so neither the release map nor the
        // reference check takes part and any error comes from the loader alone.
        const Value bank = bank_loader_table().loader_for(kind)({"14", root.path(), file, "", catalog, false});
        EXPECT_EQ(bank.items().size(), 10u) << kind;
    }
    // Subject 14 now reaches its document bank, which this root lacks.
    EXPECT_NE(message_of([&] { load("14", root); }).find("wps_word_bank.json"), std::string::npos);
    // A malformed bank of each office kind is refused by that kind's own validation, from the file the layout names.
    const struct {
        const char* kind;
        const char* file;
        const char* content;
        const char* message;
    } cases[] = {
        {"ms_spreadsheet", "ms_spreadsheet_bank.json", R"({"schema_version": 2})", "MS spreadsheet bank schema is invalid"},
        {"ms_presentation", "ms_presentation_bank.json", R"({"schema_version": 1, "subject_code": "x"})",
         "MS presentation subject code is invalid"},
        {"ms_word", "ms_word_bank.json", R"({"schema_version": 1, "subject_code": "x"})", "MS Word bank must belong to subject 15"},
        {"wps_word", "wps_word_bank.json", R"({"schema_version": 1, "subject_code": "x"})", "WPS word bank must contain 19 or 20 questions"},
        {"wps_presentation", "wps_presentation_bank.json", R"({"schema_version": 1, "subject_code": "x"})", "WPS presentation bank schema is invalid"},
        {"wps_chapter", "wps_chapter_bank.json", R"({"schema_version": 1, "records": 3})", "WPS chapter bank must contain exactly 231 questions"},
    };
    for (const auto& c : cases) {
        // The stream closes at the end of the statement, so the loader sees the complete file.
        std::ofstream(root / c.file) << c.content;
        EXPECT_EQ(message_of([&] {
                      // The request names subject 15 for the WPS kinds too; the expected messages
                      // depend on what the file holds, such as "records": 3 where 231 questions
                      // are needed.
                      bank_loader_table().loader_for(c.kind)({"15", root.path(), c.file, "", catalog, false});
                  }),
                  c.message)
            << c.kind;
    }
}

TEST(SubjectContentLoad, LoadsCatalogueBanksAndChecksTheirReferences) {
    const ContentRoot root;
    const Value python = load("66", root);
    EXPECT_EQ(python.get("content_root")->as_text(), root.path().string());
    EXPECT_EQ(python.get("choice_bank")->get("subject_code")->as_text(), "66");
    EXPECT_EQ(python.get("operation_banks")->get("basic")->items().size(), 1u);
    // A bank without questions stays in the result as an empty list, so callers can look it up
    // without testing for its key.
    EXPECT_TRUE(python.get("operation_banks")->get("simple")->items().empty());
    EXPECT_TRUE(python.get("chapter_banks")->get("choice")->is_list());

    // The network bank's title names an asset, but titles are text and never scanned.
    const Value network = load("35", root);
    EXPECT_EQ(network.get("choice_bank")->get("choice_questions")->items().size(), 1u);

    // The same subject-66 image that subject 66 may use is refused in the network bank.
    Value catalog = raw_catalog();
    // A reference into catalog, so both image changes below edit the same catalogue. Each edit is
    // only in memory until write_json stores it, and load reads the file again every time.
    Value& record = catalog.as_map().find("network_question_bank")->as_map().find("choice_questions")->items()[0];
    record.as_map().set(Value("question_image"), Value("assets/basic_operation/q1.png"));
    write_json(root / "subject_catalog.json", catalog);
    EXPECT_EQ(message_of([&] { load("35", root); }),
              "subject 35 cannot use Python66-owned resource: assets/basic_operation/q1.png");
    // Paths found inside bank records follow the same canonical rule as declared ones, so ".." is
    // refused before it can lead out of the root.
    record.as_map().set(Value("question_image"), Value("assets/../../outside.png"));
    write_json(root / "subject_catalog.json", catalog);
    EXPECT_EQ(message_of([&] { load("35", root); }), "subject content path is not canonical");
}

TEST(SubjectContentLoad, RefusesCataloguesThatDoNotFitTheDeclaration) {
    const ContentRoot root;
    Value catalog = raw_catalog();
    // A second row with code 18 makes the selection ambiguous, and exactly one row must match.
    catalog.as_map().find("subjects")->append(json(R"({"code": "18", "name": "重复"})"));
    write_json(root / "subject_catalog.json", catalog);
    EXPECT_EQ(message_of([&] { load("18", root); }), "subject catalog must contain exactly the selected subject");

    Value map = release_map();
    // The helper load() cannot be used here because it always passes the unchanged map. The file
    // still holds the duplicate row for 18, yet the missing sections are reported, so sections are
    // checked before subject rows. The message lists all that are missing, joined by a comma.
    declaration(map, "18").as_map().set(Value("catalog_sections"), json(R"(["subjects", "ai_x", "ai_y"])"));
    EXPECT_EQ(message_of([&] { load_subject_resources("18", root.path(), map, false); }),
              "subject catalog is missing sections: ai_x, ai_y");
    // Valid JSON, but with a list at the top, so this is refused for its shape and not by the
    // parser.
    write_text(root / "subject_catalog.json", "[1]");
    EXPECT_EQ(message_of([&] { load("18", root); }), "subject JSON entrypoint must contain an object");
}

TEST(SubjectPackage, EntrypointsAreComparedBeforeAnyFileIsRead) {
    // The root does not exist, so a check that read files first would report a missing file.
    // Getting the mismatch message proves the comparison comes earlier.
    const Value extra = json(R"({"catalog": "subject_catalog.json", "extra": "x.json"})");
    EXPECT_EQ(message_of([&] { validate_subject_package("18", "/no/such/root", extra, release_map()); }),
              "subject package entrypoints do not match the release map");
    // Subject 16 is registered but has no content to update, and that is reported ahead of the
    // entrypoint mismatch it also has.
    EXPECT_EQ(message_of([&] { validate_subject_package("16", "/no/such/root", extra, release_map()); }),
              "subject does not support update packages");
    // Entrypoints that match the map let validation go on to the files, where the nonexistent root
    // is at last noticed.
    const Value exact = json(R"({"catalog": "subject_catalog.json"})");
    EXPECT_EQ(message_of([&] { validate_subject_package("18", "/no/such/root", exact, release_map()); }),
              "subject package required file is missing: subject_catalog.json");
}

TEST(SubjectPackage, AuditsTheAiBankAndItsImages) {
    const ContentRoot root;
    const Value entrypoints = json(R"({"catalog": "subject_catalog.json"})");
    // The bank file must be written before validation, because the audit reads it from the root
    // together with the images it names.
    write_json(root / "ai_question_bank.json", zedo::testing::make_ai_question_bank(root.path()));
    const Value resources = validate_subject_package("18", root.path(), entrypoints, release_map());
    EXPECT_EQ(resources.get("choice_bank")->get("choice_questions")->items().size(), 200u);
    EXPECT_EQ(resources.get("choice_bank")->get("subject_code")->as_text(), "18");

    // The bank's JSON stays as it was; removing a single image file is enough to fail the audit.
    fs::remove(root / "assets/ai/fill_2001.png");
    EXPECT_EQ(message_of([&] { validate_subject_package("18", root.path(), entrypoints, release_map()); }),
              "AI question bank integrity validation failed");
    // Loading without verification accepts what the audit refuses.
    EXPECT_EQ(load("18", root).get("choice_bank")->get("choice_questions")->items().size(), 200u);
}

TEST(SubjectPackage, RefusesEmptyCatalogueChoiceBanks) {
    const ContentRoot root;
    Value catalog = raw_catalog();
    // Both banks are emptied in one catalogue, yet each subject reports only its own: 66 gets the
    // general message and 35 the network one.
    catalog.as_map().find("python_question_bank")->as_map().set(Value("choice_questions"), Value::list());
    catalog.as_map().find("network_question_bank")->as_map().set(Value("choice_questions"), Value::list());
    write_json(root / "subject_catalog.json", catalog);
    const Value entrypoints = json(R"({"catalog": "subject_catalog.json"})");
    EXPECT_EQ(message_of([&] { validate_subject_package("66", root.path(), entrypoints, release_map()); }),
              "selected subject choice bank is empty");
    EXPECT_EQ(message_of([&] { validate_subject_package("35", root.path(), entrypoints, release_map()); }),
              "network question bank is empty");
}

TEST(SubjectPackage, ChecksTheLevel2PromptImageDigests) {
    const ContentRoot root;
    write_json(root / "wps_question_bank.json", zedo::testing::make_wps_choice_bank(root.path()));
    // Made without a root, unlike the choice bank above, so its prompt images are named in the
    // JSON but not written to disk. The first validation therefore stops at a missing image.
    Value bank = zedo::testing::make_wps_office_level2_bank();
    write_json(root / "wps_office_level2_bank.json", bank);
    const Value entrypoints = json(R"({"catalog": "subject_catalog.json"})");
    // Validates again from disk on each call, so the checks below see whatever was last written to
    // the root.
    const auto validate = [&] { validate_subject_package("67", root.path(), entrypoints, release_map()); };
    EXPECT_EQ(message_of(validate), "WPS prompt image is missing");

    // Every prompt image of the generated bank shares one digest; give each file the bytes it names.
    const std::string image = zedo::testing::tiny_png_bytes();
    const std::string digest = zedo::base::sha256_hex(image);
    for (const char* component : {"word", "spreadsheet", "presentation"}) {
        // Questions and segments are taken by reference because the new digest must end up in bank
        // itself, which is written out again after the loops.
        for (auto& question : bank.as_map().find("components")->as_map().find(component)->items()) {
            for (auto& segment : question.as_map().find("prompt_segments")->items()) {
                // Prompt segments of other types name no image file, so they are left as
                // generated.
                if (segment.get("type")->as_text() == "image") {
                    segment.as_map().set(Value("sha256"), Value(digest));
                    write_text(root / segment.get("path")->as_text(), image);
                }
            }
        }
    }
    // The digests have changed only in memory so far; without this write the audit would compare
    // the new images with the old digests.
    write_json(root / "wps_office_level2_bank.json", bank);
    const Value resources = validate_subject_package("67", root.path(), entrypoints, release_map());
    EXPECT_EQ(resources.get("operation_banks")->get("word")->items().size(), 15u);

    // The file still exists but its bytes no longer give the recorded digest, which has its own
    // message, distinct from that of a missing image.
    write_text(root / "assets/wps_office_level2/word/Q001/prompt_images/1.png", "changed");
    EXPECT_EQ(message_of(validate), "WPS prompt image digest mismatch");
    // The changed prompt image is still in place, yet the choice bank's failure is what gets
    // reported, so the choice bank is audited before the image digests.
    write_text(root / "wps_question_bank.json", "{}");
    EXPECT_EQ(message_of(validate), "WPS choice bank integrity validation failed");
}
