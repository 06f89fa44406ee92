// The questions and colours of the Python exam's operation section: the frozen paper of subject 66 against the
// six catalogue questions of any other paper (positions by the attempt's identities, pictures from the
// question's own folder), and the colour roles under the exam-room theme.

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/catalogue_items.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/reference_theme.h"
#include "support/temp_dir.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "x";
}

std::vector<std::string> texts(const Value& items, const char* key)
{
    std::vector<std::string> out;
    for (const Value& item : items.items())
        out.push_back(mock_exam::member_text(item, key));
    return out;
}

/// An attempt whose question list holds 40 choice identities and then `operations`.
Value attempt_with(const std::vector<std::string>& operations)
{
    Value ids = Value::list();
    for (int i = 0; i < 40; ++i)
        ids.append(base::concat("c", std::to_string(i)));
    for (const std::string& id : operations)
        ids.append(id);
    return Value(base::Map{{"id", "a1"}, {"question_ids", ids}, {"paper", Value::map()}});
}

class OperationSectionItems : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    Value catalog = testing::python_catalog();
    Value config;

    void SetUp() override
    {
        // The second basic record has no identity of its own: it is known by its bank key and index.
        testing::bank_items(catalog, "basic_operation_questions")[1].as_map().set("internal_id", Value());
        config = Value(base::Map{{"_subject_runtime_catalog", catalog},
                                 {"_subject_content_root", dir.path().string()},
                                 {"_mock_exam_paper", Value(base::Map{{"subject_code", "14"}})}});
    }

    Value items(const Value& attempt) { return python_operation_section_items(config, attempt); }
};

TEST_F(OperationSectionItems, ACatalogueTakesItsPositionsFromTheAttemptsIdentities)
{
    const struct {
        const char* name;
        std::vector<std::string> operations; ///< identities after the 40 choice ones
        std::vector<std::string> ids;        ///< expected item ids, questions 41 to 46
    } cases[] = {
        {"no identities: the first records of each bank", {},
         {"b0", "basic_operation_questions-1", "b2", "s10_0", "s15_0", "z0"}},
        {"identities in paper order, one known by bank key and index",
         {"b4", "basic_operation_questions-1", "b0", "s15_1", "s10_0", "z1"},
         {"b4", "basic_operation_questions-1", "b0", "s15_1", "s10_0", "z1"}},
        {"identities beyond the sixth are ignored",
         {"b3", "b2", "b5", "s10_1", "s15_0", "z0", "extra", "z1"},
         {"b3", "b2", "b5", "s10_1", "s15_0", "z0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value list = items(attempt_with(c.operations));
        EXPECT_EQ(texts(list, "id"), c.ids) << c.name;
        EXPECT_EQ(texts(list, "number"), (std::vector<std::string>{"41", "42", "43", "44", "45", "46"})) << c.name;
        EXPECT_EQ(texts(list, "section"), (std::vector<std::string>{"基本操作题", "基本操作题", "基本操作题",
                                                                     "简单应用题", "简单应用题", "综合应用题"}))
            << c.name;
        EXPECT_EQ(python_item_section(list.items()[3]), "simple_application") << c.name;
    }
    // A list that does not reach question 41 carries no operation identities.
    Value short_attempt = attempt_with({});
    short_attempt.as_map().set("question_ids", Value::list({Value("b4"), Value("b3")}));
    EXPECT_EQ(texts(items(short_attempt), "id")[0], "b0");
}

TEST_F(OperationSectionItems, ACataloguePaperNeedsExactlySixQuestions)
{
    const struct {
        const char* name;
        std::vector<std::string> operations;
    } cases[] = {
        {"an identity the bank does not hold", {"b0", "b1", "b2", "s10_0", "s15_0", "gone"}},
        {"an identity of another bank", {"b0", "b1", "s10_1", "s10_0", "s15_0", "z0"}},
        {"fewer identities than questions", {"b0", "b1", "b2"}},
    };
    for (const auto& c : cases) {
        try {
            items(attempt_with(c.operations));
            ADD_FAILURE() << c.name;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), OPERATION_ITEMS_MISSING) << c.name;
        }
    }
    testing::bank_items(catalog, "comprehensive_application_questions").clear();
    config.as_map().set("_subject_runtime_catalog", catalog);
    EXPECT_THROW(items(attempt_with({})), base::ValueError);
}

TEST_F(OperationSectionItems, PicturesComeFromTheQuestionsImagesFolderSortedByName)
{
    const fs::path images = dir / "assets/basic_operation/b0/images";
    for (const char* name : {"b.PNG", "a.jpeg", "Z.gif", "c.Bmp", "d.jpg", "notes.txt", "e.webp"})
        touch(images / name);
    fs::create_directories(images / "f.png"); // a folder is no picture
    touch(dir / "assets/simple_application/b0/images/wrong_section.png");
    const Value list = items(attempt_with({}));
    std::vector<std::string> names;
    for (const Value& path : list.items()[0].get("image_paths")->items())
        names.push_back(fs::path(path.as_text()).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Z.gif", "a.jpeg", "b.PNG", "c.Bmp", "d.jpg"}));
    EXPECT_EQ(fs::path(list.items()[0].get("image_paths")->items()[0].as_text()).parent_path(), images);
    // The record's own picture list is a paper's matter: a catalogue question without a folder shows none.
    EXPECT_TRUE(list.items()[2].get("image_paths")->items().empty());

    // An identity that is no plain folder name looks nowhere outside the section's folder.
    testing::bank_items(catalog, "basic_operation_questions")[0].as_map().set("internal_id", "../b0");
    touch(dir / "assets/b0/images/outside.png");
    config.as_map().set("_subject_runtime_catalog", catalog);
    EXPECT_TRUE(items(attempt_with({})).items()[0].get("image_paths")->items().empty());
}

TEST_F(OperationSectionItems, APaperOfSubject66GivesItsFrozenItemsAndNeverTheCatalogue)
{
    const Value bank = testing::python_catalog();
    const PythonPaperDraw draw = draw_mock_exam(bank, seeded_random(7));
    Value attempt = attempt_with({});
    attempt.as_map().set("paper", build_python_paper_snapshot(bank, draw.question_ids, "random", 1.0, dir.path()));
    const Value list = items(attempt);
    EXPECT_EQ(texts(list, "id"), std::vector<std::string>(draw.question_ids.begin() + 40, draw.question_ids.end()));
    EXPECT_EQ(texts(list, "section_code")[5], "comprehensive_application");

    // The configuration's paper stands in for an attempt without one; a broken frozen paper is an error of its
    // own, not a reason to fall back to the catalogue.
    config.as_map().set("_mock_exam_paper", Value(base::Map{{"subject_code", "66"}, {"questions", Value::list()}}));
    EXPECT_THROW(items(attempt_with({})), PythonPaperError);

    // Without a runtime catalogue the loader's catalogue is used.
    config.as_map().set("_mock_exam_paper", Value::map());
    config.as_map().erase("_subject_runtime_catalog");
    int loads = 0;
    const Value loaded = python_operation_section_items(config, attempt_with({}), [&] {
        ++loads;
        return catalog;
    });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loaded.items().size(), 6u);
}

TEST(OperationSectionColours, TheExamRoomThemeReplacesOnlyItsRoles)
{
    const auto plain = python_operation_colours(nullptr);
    EXPECT_EQ(plain, ui_kit::COLORS());

    const ReferenceRandomTheme& theme = reference_random_theme();
    const auto themed = python_operation_colours(&theme);
    const std::map<std::string, std::string> roles = {
        {"card_background", "white"}, {"secondary_background", "panel_gray"}, {"primary_text", "text"},
        {"text_primary", "text"},     {"border_control", "border_blue_gray"}, {"on_primary", "white"},
        {"border_hover", "selected"}, {"primary_pressed", "tab_blue"},
    };
    ASSERT_EQ(themed.size(), plain.size());
    for (const auto& [role, value] : themed) {
        const auto reference = roles.find(role);
        EXPECT_EQ(value, reference != roles.end() ? theme.colors.at(reference->second) : plain.at(role)) << role;
    }
    // The themed roles really change: the design tokens differ from the exam room's colours.
    EXPECT_NE(themed.at("border_control"), plain.at("border_control"));
    EXPECT_NE(themed.at("primary_pressed"), plain.at("primary_pressed"));
}

} // namespace
} // namespace zedo::mock_exam
