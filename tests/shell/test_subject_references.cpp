/*
 * Checks which image and folder references a subject's banks may contain, above all the exception
 * that lets subject 65 use images in a folder owned by subject 66. The image tests build a small
 * resource value by hand and pass it straight to check_subject_references, so no loader is
 * involved. The last test registers plain list readers in the shared loader table and loads whole
 * subjects, which shows that references from newly registered loaders pass through the same check.
 */
#include <gtest/gtest.h>

#include "shell/content_root_fixture.h"
#include "shell/subject_asset_checks.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_content.h"
#include "subjects/json_file.h"
#include "support/bank_generators.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::shell;
using namespace zedo::testing::content;

namespace {

// Resources whose choice bank (or, with `in_operation_bank`, an operation bank) names one image.
Value resources_with_image(const std::string& image, bool in_operation_bank = false) {
    // The record is the same wherever it is placed, so a different outcome can come only from the
    // bank that holds it.
    const Value record(zedo::base::Map{{Value("title"), Value("题")}, {Value("question_image"), Value(image)}});
    Value choice = json(R"({"choice_questions": []})");
    Value operations = Value::map();
    if (in_operation_bank) {
        operations.as_map().set(Value("word"), Value::list({record}));
    } else {
        choice.as_map().find("choice_questions")->append(record);
    }
    // The sections not under test are present but empty, so the image is the only reference to be
    // found.
    return Value(zedo::base::Map{{Value("catalog"), Value::map()},
                                 {Value("choice_bank"), choice},
                                 {Value("operation_banks"), operations},
                                 {Value("chapter_banks"), Value::map()}});
}

std::string check65(const fs::path& root, const std::string& image, bool in_operation_bank = false) {
    return message_of([&] { check_subject_references("65", root, resources_with_image(image, in_operation_bank)); });
}

// Reads a bank file of the test root as a plain JSON list; stands in for a loader that a later bank adds.
Value read_list_bank(const BankLoadRequest& request) {
    // The file name goes through _root_path, so this reader refuses non-canonical names as content
    // paths do elsewhere.
    const fs::path path = _root_path(request.content_root, request.file);
    // A missing file counts as an empty bank, which lets subject 14 load below with only some of
    // its bank files written.
    return fs::exists(path) ? zedo::subjects::read_json_document(path) : Value::list();
}

} // namespace

TEST(Legacy65Images, AcceptedOnlyAsRealFilesOfARootWithoutSourceDeclaration) {
    const ContentRoot root;
    const std::string image = "assets/cloud_python66/q1.png";
    // The exception applies to this path, but the file must really exist in the root, so the same
    // call turns to "ok" once it is written.
    EXPECT_EQ(check65(root.path(), image), "legacy65 public choice image is missing from its own content root");
    write_text(root / image, "png");
    EXPECT_EQ(check65(root.path(), image), "ok");
    // Case is ignored when recognising the folder and the file type but not when looking for the
    // file, so a different spelling counts as missing.
    EXPECT_EQ(check65(root.path(), "assets/Cloud_Python66/q1.PNG"),
              "legacy65 public choice image is missing from its own content root");
    // Only choice-bank images of the listed kinds are excepted.
    EXPECT_EQ(check65(root.path(), "assets/cloud_python66/q1.txt"),
              "subject 65 cannot use Python66-owned resource: assets/cloud_python66/q1.txt");
    EXPECT_EQ(check65(root.path(), image, true), "subject 65 cannot use Python66-owned resource: " + image);
    EXPECT_EQ(message_of([&] { check_subject_references("15", root.path(), resources_with_image(image)); }),
              "subject 15 cannot use Python66-owned resource: " + image);

    // This file alone ends the exception: the image is still there, yet the ordinary ownership
    // rule applies again.
    write_text(root / "subjects/catalog_sources.json", "{}");
    EXPECT_EQ(check65(root.path(), image), "subject 65 cannot use Python66-owned resource: " + image);
}

TEST(Legacy65Images, RefusesLinksOnTheWayToTheImage) {
    const ContentRoot root;
    const zedo::testing::TempDir outside;
    write_text(outside / "q1.png", "png");
    fs::create_directories(root / "assets/cloud_python66");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(outside / "q1.png", root / "assets/cloud_python66/q1.png");
    // The link leads to a real file outside the root, so testing for existence alone would have
    // accepted it.
    EXPECT_EQ(check65(root.path(), "assets/cloud_python66/q1.png"), "legacy65 image contains a link/reparse point");

    // Now the image is an ordinary file and a folder above it is the link, so each step of the
    // path has to be checked, not just the last.
    zedo::testing::make_symlink(outside.path(), root / "assets/cloud_python66/linked");
    EXPECT_EQ(check65(root.path(), "assets/cloud_python66/linked/q1.png"),
              "legacy65 image contains a link/reparse point");
}

TEST(SubjectBankLoaderTable, ALaterLoaderServesItsKindAndItsReferencesAreChecked) {
    // A registration replaces the loader of its kind (built or not yet built) with a plain list reader here.
    for (const char* kind : {"wps_basic_operation", "wps_web", "wps_word", "wps_spreadsheet", "wps_presentation",
                             "wps_chapter"}) {
        // The table belongs to the process, so these readers stay registered after this test ends.
        bank_loader_table().register_loader(kind, read_list_bank);
        EXPECT_TRUE(bank_loader_table().supports(kind));
    }
    const ContentRoot root;
    // The choice bank's loader was not replaced, so it needs a complete generated bank and not a
    // plain list.
    write_json(root / "wps_question_bank.json", zedo::testing::make_wps_choice_bank(root.path()));
    write_json(root / "wps_basic_operation_bank.json", json(R"([{"ordinal": 1, "materials_dir": "assets/basic/q1"}])"));
    const Value resources = load_subject_resources("14", root.path(), release_map(), false);
    EXPECT_EQ(resources.get("operation_banks")->get("basic")->items().size(), 1u);
    // No chapter file was written, so the reader returned an empty list and the bank is still
    // present under its key.
    EXPECT_TRUE(resources.get("chapter_banks")->get("office")->items().empty());
    EXPECT_EQ(resources.get("choice_bank")->get("subject_code")->as_text(), "14");

    // Subject 14 may not use a folder of subject 66; subject 66 uses the same folder in its own bank.
    write_json(root / "wps_basic_operation_bank.json",
               json(R"([{"ordinal": 1, "materials_dir": "assets/basic_operation/q1"}])"));
    EXPECT_EQ(message_of([&] { load_subject_resources("14", root.path(), release_map(), false); }),
              "subject 14 cannot use Python66-owned resource: assets/basic_operation/q1");
    // Loads from the same root that has just been refused for 14, so the result depends on the
    // subject and not on the folder's contents.
    const Value python = load_subject_resources("66", root.path(), release_map(), false);
    EXPECT_EQ(python.get("choice_bank")->get("choice_questions")->items()[0].get("question_image")->as_text(),
              "assets/basic_operation/q1.png");
}
