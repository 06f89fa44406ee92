/*
 * Runs zedo-cli as a separate process and judges it by its exit status and by pieces of its
 * output. The first tests use the demo content as it is: the subjects validate, the office files
 * can be dumped, and bad requests are refused. The two planted-fault tests copy the demo into a
 * temporary folder, change one thing, expect a refusal with a particular message, and put the
 * original back. The cases share one copy, so an incomplete restoration would disturb those that
 * follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/value.h"
#include "support/run_command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

using zedo::base::Value;
using zedo::testing::run_cli;

namespace {

// Binary mode leaves line endings as they are on disk. A file that cannot be opened gives an empty
// string, not an exception.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string demo_root() {
    return zedo::testing::demo_content_root().string();
}

} // namespace

TEST(CliContentCheck, TheDemoSubjectsPassThePackageValidation) {
    for (const char* code : {"14", "15", "18", "35", "65", "66", "67"}) {
        const auto run = run_cli("content-check " + demo_root() + " " + code);
        EXPECT_EQ(run.status, 0) << run.output;
        // The success line must name the subject asked for, so a valid result for another code
        // would not pass.
        EXPECT_NE(run.output.find(std::string("content-check: subject ") + code + " valid"), std::string::npos)
            << run.output;
    }
    const auto ai = run_cli("content-check " + demo_root() + " 18");
    EXPECT_NE(ai.output.find("choice bank: 200 choice questions"), std::string::npos) << ai.output;
    const auto level2 = run_cli("content-check " + demo_root() + " 67");
    EXPECT_NE(level2.output.find("choice bank: 400 choice questions"), std::string::npos) << level2.output;
    EXPECT_NE(level2.output.find("operation banks: word 15 spreadsheet 15 presentation 15"), std::string::npos)
        << level2.output;
}

TEST(CliContentCheck, TheDemoOfficeFilesAreReadByTheProductReaders) {
    // The generated full answers differ from the materials in what their prompts ask for.
    const std::string folder = demo_root() + "/assets/wps_office_level2/";
    const auto workbook = run_cli("xlsx-dump " + folder + "spreadsheet/Q002/answer/ET.xlsx");
    ASSERT_EQ(workbook.status, 0) << workbook.output;
    // The raw string needs the delimiter x because the text itself contains a closing parenthesis
    // followed by a quote, which would end a plain R"( literal.
    EXPECT_NE(workbook.output.find(R"x("formula":"SUM(B8:D8)")x"), std::string::npos);
    const auto material = run_cli("xlsx-dump " + folder + "spreadsheet/Q002/materials/ET.xlsx");
    ASSERT_EQ(material.status, 0) << material.output;
    // The cell name is searched together with its quotes, so a longer reference such as E30 does
    // not count as E3. The starter workbook must not have this cell.
    EXPECT_EQ(material.output.find(R"("E3")"), std::string::npos);
    const auto deck = run_cli("pptx-dump " + folder + "presentation/Q001/answer/WPP.pptx");
    ASSERT_EQ(deck.status, 0) << deck.output;
    EXPECT_NE(deck.output.find("信息技术的发展总结"), std::string::npos);
    // A docx file is a zip package, so the command takes the name of the part inside it as a
    // second argument.
    const auto document = run_cli("xml-dump " + folder + "word/Q003/answer/WPS.docx word/document.xml");
    ASSERT_EQ(document.status, 0) << document.output;
    EXPECT_NE(document.output.find("center"), std::string::npos) << document.output;
}

TEST(CliContentCheck, PrintsTheRefusal) {
    // A subject that is refused ends with status 1, whereas the call without a subject at the end
    // of this test ends with status 2.
    const auto unknown = run_cli("content-check " + demo_root() + " 16");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("subject does not support update packages"), std::string::npos) << unknown.output;

    const zedo::testing::TempDir empty;
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the command reads it. The folder holds nothing but this map, yet the expected message is
    // about the map and not about the absent content.
    std::ofstream(empty / "map.json") << "{\"schema_version\": 2}";
    const auto broken = run_cli("content-check " + empty.path().string() + " 18 --release-map " +
                                (empty / "map.json").string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("subject release map schema is invalid"), std::string::npos) << broken.output;
    EXPECT_EQ(run_cli("content-check " + demo_root()).status, 2);
}

// Each fault planted once in a copy of the demo: a picture that links out (18), a scoring folder linked out (66),
// a materials folder holding a link (67), a network question without rules (35), an office rule that its own
// full answer fails (67), a network rule of another matcher kind than its blank's, two questions of a bank that
// ask the same, a sitting without a date (35), and a program question scored by its source's words or without
// its starter file (66).
TEST(CliContentCheck, RefusesEachPlantedFault)
{
    namespace fs = std::filesystem;
    const zedo::testing::TempDir dir;
    const fs::path root = dir / "demo";
    // The faults go into a copy, so a test that stops halfway leaves the demo in the source tree
    // untouched.
    fs::copy(demo_root(), root, fs::copy_options::recursive);
    // The link targets lie beside the copied root and not in it, so a link to them leads out of
    // the content folder.
    std::ofstream(dir / "outside.png") << "outside";
    fs::create_directories(dir / "outside_folder");
    std::ofstream(dir / "outside_folder" / "scoring.json") << "{}";

    // One case: the subject to check, the change, its exact reversal, and text that the refusal
    // must contain.
    struct Plant {
        const char* code;
        std::function<void()> plant;
        std::function<void()> undo;
        const char* message;
    };
    const fs::path picture = root / "assets/demo/ai_fill_1.png";
    const fs::path scoring = root / "assets/scoring/python_2/basic_operation/20057";
    const fs::path materials = root / "assets/wps_office_level2/word/Q001/materials";
    const fs::path rules = root / "network_scoring_rules.json";
    // The rules are read before the first fault is planted, so writing this text back undoes any
    // edit of the file. The lambda is called at once, which lets the result be const.
    const std::string rules_text = [&] {
        std::ifstream in(rules);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const fs::path level2 = root / "wps_office_level2_bank.json";
    const std::string level2_text = [&] {
        std::ifstream in(level2);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const fs::path catalog = root / "subject_catalog.json";
    const std::string catalog_text = read_text(catalog);
    const fs::path starter = root / "assets/basic_operation/20054/materials/PY101.py";
    const fs::path python_rules = root / "assets/scoring/python_2/basic_operation/20054/scoring.json";
    const std::string python_rules_text = read_text(python_rules);
    // Edits of one parsed JSON file, written back as the generator writes it.
    const auto edit = [](const fs::path& path, const std::function<void(Value&)>& change) {
        // The file is read to its end before the stream below opens it for writing, because
        // opening it empties it.
        Value value = zedo::base::json::parse(read_text(path));
        change(value);
        std::ofstream(path) << zedo::base::json::dumps_indented(value, false);
    };
    // Returns a reference into the Value passed in, so an assignment through it changes the tree
    // that edit() writes out. The index counts from 0 while the messages count from 1: index 1 is
    // reported as choice_questions #2.
    const auto network_choice = [](Value& catalog, std::size_t index) -> Value& {
        return catalog.as_map().find("network_question_bank")->as_map().find("choice_questions")->items().at(index);
    };
    // The lambdas capture the paths and texts above by reference, so the list must not outlive
    // this scope.
    const std::vector<Plant> plants = {
        {"18",
         [&] {
             // The picture is moved out of the root, so the link can take its name and the checked
             // tree gains no extra file.
             fs::rename(picture, dir / "kept.png");
             zedo::testing::make_symlink(dir / "outside.png", picture);
         },
         [&] {
             // Removing a link leaves its target alone. It has to go first, to free the name for
             // the kept picture.
             fs::remove(picture);
             fs::rename(dir / "kept.png", picture);
         },
         "subject package asset is a link"},
        {"66",
         [&] {
             fs::rename(scoring, dir / "kept_scoring");
             zedo::testing::make_symlink(dir / "outside_folder", scoring);
         },
         [&] {
             // For a link to a folder too, remove() deletes just the link, so outside_folder and
             // its scoring.json remain.
             fs::remove(scoring);
             fs::rename(dir / "kept_scoring", scoring);
         },
         "subject package asset is a link"},
        {"67", [&] { zedo::testing::make_symlink(dir / "outside.png", materials / "extra.png"); },
         [&] { fs::remove(materials / "extra.png"); }, "subject package asset is a link"},
        {"35",
         [&] {
             // Application question 7 loses its rules.
             const std::size_t at = rules_text.find("\"7\": [");
             // The search for the next question starts at the entry found before, so an earlier
             // "8" elsewhere in the file cannot match. Cutting from one key up to the next removes
             // the whole entry with its trailing comma and leaves valid JSON.
             const std::size_t end = rules_text.find("\"8\": [", at);
             std::ofstream(rules) << rules_text.substr(0, at) + rules_text.substr(end);
         },
         [&] { std::ofstream(rules) << rules_text; }, "network question has no scoring rules: 应用题/7"},
        {"67",
         [&] {
             // Writer question 1 asks for 黑体; a rule that expects another font fails its own full answer.
             std::string changed = level2_text;
             // Only the first match is changed, which is enough: one rule that the full answer
             // fails must refuse the subject.
             const std::size_t at = changed.find("\"expected\": \"黑体\"");
             changed.replace(at, std::string("\"expected\": \"黑体\"").size(), "\"expected\": \"楷体\"");
             std::ofstream(level2) << changed;
         },
         [&] { std::ofstream(level2) << level2_text; }, "office question's full answer does not score full: WPSWORD-Q001"},
        // Application question 28 asks for the device by a plain list of names, which refuses "入侵 防护系统".
        {"35",
         [&] {
             edit(rules, [](Value& table) {
                 // Position 6 is the seventh rule of question 28, which the expected message calls
                 // blank 7. The new rule keeps the score of 2, so only its kind is out of place.
                 Value& rule = table.as_map().find("application")->as_map().find("28")->items().at(6);
                 rule = zedo::base::json::parse(
                     R"({"kind": "command_in", "score": 2, "standard": "填“IPS”得2分", "accepted": ["ips", "入侵防护系统"]})");
             });
         },
         [&] { std::ofstream(rules) << rules_text; },
         "network rules are not of the kinds their blanks have:\n  application/28 blank 7: command_in (2), expected match_ips "
         "variant 3 (2)"},
        {"35",
         [&] {
             edit(catalog, [&](Value& value) {
                 // The second question receives the title of the first and keeps its own number,
                 // so the message can name 35001 as the repeat of 35000.
                 network_choice(value, 1).as_map().set("title", *network_choice(value, 0).get("title"));
             });
         },
         [&] { std::ofstream(catalog) << catalog_text; },
         "questions of one bank ask the same:\n  choice_questions #2 (35001) repeats choice_questions #1 (35000)"},
        {"35",
         [&] {
             edit(catalog, [&](Value& value) {
                 // Two sittings are set, and the expected message lists 1 directly after the
                 // question, so 77 must not be reported ahead of it.
                 network_choice(value, 2).as_map().set("exam_sessions", zedo::base::json::parse("[77, 1]"));
             });
         },
         [&] { std::ofstream(catalog) << catalog_text; }, "sittings without a date:\n  choice_questions #3 (35002): 1"},
        // Question 20054 scored by the words of its source alone.
        {"66",
         [&] {
             // The point looks for the words print and input in the source and has nothing that
             // runs the program. The line break within the raw string is plain white space to
             // JSON.
             std::ofstream(python_rules) << R"({"points": [{"point_id": 1, "score": 5, "target_file": "PY101.py",
                 "conditions": ["print", "input"]}]})";
         },
         [&] { std::ofstream(python_rules) << python_rules_text; },
         "program questions not scored by running the program from their starter:\n  basic #1 (20054): no point runs "
         "the program"},
        {"66", [&] { fs::rename(starter, dir / "kept.py"); }, [&] { fs::rename(dir / "kept.py", starter); },
         "program questions not scored by running the program from their starter:\n  basic #1 (20054): the starter folder "
         "lacks PY101.py"},
    };
    bool links_left_out = false;
    for (const Plant& item : plants) {
        SCOPED_TRACE(item.code);
        // The cases that need links are known by their message. Where the system cannot make links
        // they are passed over, and the other cases still run.
        if (std::string(item.message).find("is a link") != std::string::npos &&
            !zedo::testing::symlinks_unavailable().empty()) {
            links_left_out = true;
            continue;
        }
        item.plant();
        const auto refused = run_cli("content-check " + root.string() + " " + item.code);
        // EXPECT lets the test go on after a failure, so undo() is reached and the next case
        // starts from a restored copy. An ASSERT here would return first.
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find(item.message), std::string::npos) << refused.output;
        item.undo();
        // A second run on the restored copy shows that the planted change alone caused the
        // refusal, and that undo() was complete.
        const auto valid = run_cli("content-check " + root.string() + " " + item.code);
        EXPECT_EQ(valid.status, 0) << valid.output;
    }
    // The skip is reported after the loop, so the cases without links have been checked by then. A
    // failure among them still counts as a failure of the test.
    if (links_left_out) {
        GTEST_SKIP() << "the faults planted as links were left out: " << zedo::testing::symlinks_unavailable();
    }
}

// Each way a step can fail to say what to do, planted once in a copy of the demo: a step labelled only "第1步"
// (Word, 15), a character spacing named nowhere (Writer, 14), a font named nowhere (Writer, 67, scored by its rule's expected value), a cell named nowhere
// (spreadsheet, 15, found in the difference of the step's snapshots) and a transition effect named nowhere
// (presentation, 15).
TEST(CliContentCheck, RefusesStepsThatDoNotNameTheirValues)
{
    namespace fs = std::filesystem;
    const zedo::testing::TempDir dir;
    const fs::path root = dir / "demo";
    fs::copy(demo_root(), root, fs::copy_options::recursive);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Replaces the first match, or each one when all is true, in its own copy of the text. The
    // search resumes behind the inserted text: after a match at 10 replaced by 3 bytes it goes on
    // at 13, so a replacement containing the searched text is not replaced again. The searched
    // text must not be empty, since it would match without end.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to, bool all) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
            if (!all)
                break;
        }
        return text;
    };
    struct Plant {
        const char* code;
        // The same replacement is made in each of these files, so a prompt stored in two places
        // cannot keep the value in one of them.
        std::vector<std::string> files;
        std::string from;
        std::string to;
        bool all;
        const char* message;
    };
    // The first case changes a single label, so all is false; the others remove a value wherever
    // the phrase occurs, since one remaining mention could still name it. The messages end with
    // the value that the texts no longer give. In the spacing case that is 0.4厘米, which is about
    // 11.3 points at 72 points to 2.54 centimetres.
    const std::vector<Plant> plants = {
        {"15", {"ms_word_bank.json"}, "\"label\": \"将标题段文字设置为楷体、加粗\"", "\"label\": \"第1步\"", false,
         "word MSWORD-Q001 step Q001-P01: 步骤说明"},
        {"67", {"wps_office_level2_bank.json"}, "设置为黑体", "设置为指定字体", true, "word WPSWORD-Q001: 黑体"},
        // A character spacing checked in points is named in centimetres.
        {"14", {"wps_word_bank.json"}, "该样式居中、字符间距加宽0.4厘米", "该样式居中、字符间距加宽", true,
         "word WPSWORD-Q018 step Q018-P02: 0.4厘米"},
        {"15", {"ms_spreadsheet_bank.json"}, "在 E2 单元格输入", "在表头输入", true,
         "spreadsheet MSEXCEL-Q001 step Q001-P01: E2"},
                // The pages read a presentation prompt from the exact prompts beside the bank.
        {"15", {"ms_presentation_bank.json", "assets/ms_presentation/exact_prompts.json"}, "“淡出”切换效果", "切换效果",
         true, ": 淡出"},
    };
    for (const Plant& item : plants) {
        SCOPED_TRACE(item.message);
        std::vector<std::string> kept;
        for (const std::string& name : item.files) {
            // The originals are stored in the order of item.files, and the loop that restores them
            // pairs the two by index.
            kept.push_back(read(root / name));
            const std::string changed = replaced(kept.back(), item.from, item.to, item.all);
            // If the phrase is no longer in the bank, the replacement changes nothing and no fault
            // is planted. The test stops here with that cause instead of at a confusing missing
            // refusal.
            ASSERT_NE(changed, kept.back());
            std::ofstream(root / name) << changed;
        }
        const auto refused = run_cli("content-check " + root.string() + " " + item.code);
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("office step texts do not name the values their rules check"), std::string::npos)
            << refused.output;
        // The general heading is the same for all cases, so this second search ties the refusal to
        // the question and value changed here.
        EXPECT_NE(refused.output.find(item.message), std::string::npos) << refused.output;
        for (std::size_t i = 0; i < kept.size(); ++i)
            std::ofstream(root / item.files[i]) << kept[i];
    }
    // Three of the five cases edit files of subject 15, so one run at the end shows that those
    // were put back.
    const auto valid = run_cli("content-check " + root.string() + " 15");
    EXPECT_EQ(valid.status, 0) << valid.output;
}
