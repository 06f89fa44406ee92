// Every file and folder that the content root provides, read through a link planted in its place: each is moved
// out of a copy of the demo content, linked back, and read by the program's own readers of it, which must refuse
// it (the JSON readers with an error naming the link, the picture readers with no picture). A guard keeps the
// table in step with the content: every entry at the top of the demo content and every folder of its assets has
// a row.

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "app/office_bank_loaders_start.h"
#include "base/paths.h"
#include "internet_tools/bank_loaders.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_web_question_bank.h"
#include "mock_exam/ui/exam_paint.h"
#include "network/question_texts.h"
#include "network/rule_content.h"
#include "shell/catalog_store.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_home.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/presentation_bank.h"
#include "subjects/ms_office/spreadsheet_bank.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/python/interpreter.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/window_icons.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;

/// A reader of the content, and what it did with the planted link: empty when it refused it, else what it did
/// instead. Readers that serve several rows carry a name, so that each reads the content as it ships only once.
struct Reader {
    template <class Read>
    Reader(Read read, std::string reader_name = {}) : run(std::move(read)), name(std::move(reader_name))
    {
    }
    std::string operator()(const fs::path& root) const { return run(root); }
    std::function<std::string(const fs::path&)> run;
    std::string name;
};

// A refusal names the link, or, for the files a question folder declares, says that the path leads out of the
// root: the bank checks resolve the path and meet the link's target outside (a link that stays inside the root is
// refused by the link check of the subject's package after them).
std::string refused(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        const std::string what = error.what();
        for (const char* word : {"链接", "link", "reparse point", "escape"})
            if (what.find(word) != std::string::npos)
                return {};
        return "failed for another reason: " + what;
    }
    return "read it through the link";
}

std::string no_picture(bool none)
{
    return none ? std::string() : "showed the picture through the link";
}

/// The first file of a folder of the demo content, relative to the root.
std::string first_file(const fs::path& root, const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
        if (entry.is_regular_file())
            names.push_back(base::generic_path_utf8(entry.path().lexically_relative(root)));
    std::sort(names.begin(), names.end());
    return names.empty() ? folder : names.front();
}

class ContentLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = new zedo::testing::TempDir();
        fs::copy(zedo::testing::demo_content_root(), work->path() / "root", fs::copy_options::recursive);
        fs::create_directories(work->path() / "outside");
        internet_tools::register_bank_loaders(shell::bank_loader_table());
        register_office_bank_loaders(shell::bank_loader_table());
        release_map = new Value(shell::load_subject_release_map(work->path() / "root" / shell::RELEASE_MAP_NAME));
    }

    static void TearDownTestSuite()
    {
        delete release_map;
        delete work;
    }

    static fs::path root() { return work->path() / "root"; }

    /// The subject's resources as a home opens them.
    static Reader subject(const char* code)
    {
        return Reader(
            [code](const fs::path& at) {
                return refused([&] { shell::load_subject_resources(code, at, *release_map, false); });
            },
            std::string("subject ") + code);
    }

    /// The full check of the subject's content that the selector runs before a subject opens.
    static Reader package(const char* code)
    {
        return Reader(
            [code](const fs::path& at) {
                const Value entrypoints = *release_map->get("subjects")->get(code)->get("entrypoints");
                return refused([&] { shell::validate_subject_package(code, at, entrypoints, *release_map); });
            },
            std::string("package ") + code);
    }

    /// A loader called on the file itself, as the pages and the mock exam call it.
    static Reader file(const std::function<void(const fs::path&)>& load)
    {
        return [load](const fs::path& at) { return refused([&] { load(at); }); };
    }

    /// The catalogue load at start-up: the attached bank `member` reads as empty, with the link as the reason.
    static Reader startup_bank(std::string shell::CatalogLoad::*failure)
    {
        return [failure](const fs::path& at) {
            const shell::CatalogLoad load = shell::load_catalog_from(at / "subject_catalog.json", {}, at);
            return (load.*failure).find("链接") != std::string::npos ? std::string()
                                                                     : "the start-up catalogue took the bank";
        };
    }

    static inline zedo::testing::TempDir* work = nullptr;
    static inline Value* release_map = nullptr;
};

struct Row {
    std::string path; ///< moved out and linked back; a file the demo lacks is made outside first
    std::vector<Reader> readers;
};

TEST_F(ContentLinks, EveryContentFileReadThroughALinkIsRefused)
{
    ZEDO_REQUIRE_SYMLINKS();
    const auto picture = [](const std::string& relative) -> Reader {
        return [relative](const fs::path& at) { return no_picture(shell::app_image(at, relative).isNull()); };
    };
    const auto preview = [](const std::string& relative) -> Reader {
        return [relative](const fs::path& at) {
            ui_kit::set_asset_root(at);
            return no_picture(!ui_kit::load_preview_photo(Value(relative), 200, 200).has_value());
        };
    };
    const auto exam_art = [](const std::string& relative) -> Reader {
        return [relative](const fs::path& at) { return no_picture(mock_exam::read_exam_art(at / relative).isNull()); };
    };
    const std::vector<Row> rows = {
        {"subject_catalog.json",
         {file([](const fs::path& at) { shell::load_catalog_from(at / "subject_catalog.json", {}, at); }),
          subject("14"), subject("35")}},
        {"subject_release_map.json",
         {file([](const fs::path& at) { shell::load_subject_release_map(at / shell::RELEASE_MAP_NAME); })}},
        {"wps_question_bank.json", {startup_bank(&shell::CatalogLoad::wps_bank_failure), subject("14"), subject("67")}},
        {"ai_question_bank.json", {startup_bank(&shell::CatalogLoad::ai_bank_failure), subject("18")}},
        {"network_scoring_rules.json",
         {file([](const fs::path& at) { network::NetworkRuleContent::load_from_content_root(at); })}},
        {"network_question_texts.json",
         {file([](const fs::path& at) { network::NetworkQuestionTexts::load_from_content_root(at); })}},
        {"wps_basic_operation_bank.json", {subject("14"), file([](const fs::path& at) {
                                               internet_tools::load_wps_basic_operation_bank(
                                                   at / "wps_basic_operation_bank.json");
                                           })}},
        {"wps_web_question_bank.json", {subject("14"), file([](const fs::path& at) {
                                            internet_tools::load_wps_web_question_bank(at /
                                                                                       "wps_web_question_bank.json");
                                        })}},
        {"wps_word_bank.json", {subject("14"), file([](const fs::path& at) {
                                    wps_word_scoring::load_wps_word_bank(at / "wps_word_bank.json");
                                })}},
        {"wps_spreadsheet_bank.json", {subject("14"), file([](const fs::path& at) {
                                           wps_spreadsheet_scoring::load_wps_spreadsheet_bank(
                                               at / "wps_spreadsheet_bank.json");
                                       })}},
        {"wps_presentation_bank.json",
         {subject("14"), file([](const fs::path& at) { wps_presentation_scoring::load_wps_presentation_bank(at); })}},
        {"wps_chapter_bank.json", {subject("14"), file([](const fs::path& at) {
                                       subjects::load_wps_chapter_bank({}, at / "wps_chapter_bank.json");
                                   })}},
        {"wps_office_level2_bank.json", {subject("67"), file([](const fs::path& at) {
                                             subjects::load_wps_office_level2_bank("word",
                                                                                   at / "wps_office_level2_bank.json");
                                         })}},
        {"ms_word_bank.json", {subject("15"), subject("65"), file([](const fs::path& at) {
                                   subjects::load_ms_word_bank(at / "ms_word_bank.json", 28, false);
                               })}},
        {"ms_spreadsheet_bank.json", {subject("15"), subject("65"), file([](const fs::path& at) {
                                          subjects::load_ms_spreadsheet_bank(at / "ms_spreadsheet_bank.json", false);
                                      })}},
        {"ms_presentation_bank.json", {subject("15"), subject("65"), file([](const fs::path& at) {
                                           subjects::load_ms_presentation_bank(at / "ms_presentation_bank.json", false);
                                       })}},
        {"ms_chapter_bank.json", {subject("15"), file([](const fs::path& at) {
                                      subjects::load_ms_chapter_bank({}, at / "ms_chapter_bank.json");
                                  })}},
        {"subjects", {subject("65")}},
        // The pictures of the homes, the exam room and the network figures.
        {"assets/carousel", {picture(first_file(root(), "assets/carousel"))}},
        {"assets/mock_exam", {exam_art(first_file(root(), "assets/mock_exam"))}},
        {first_file(root(), "assets/mock_exam"), {exam_art(first_file(root(), "assets/mock_exam"))}},
        {"assets/dhcp_protocol", {preview(first_file(root(), "assets/dhcp_protocol"))}},
        {first_file(root(), "assets/dhcp_protocol"), {preview(first_file(root(), "assets/dhcp_protocol"))}},
        {"assets/router_config", {preview(first_file(root(), "assets/router_config"))}},
        {"assets/network_application", {preview(first_file(root(), "assets/network_application"))}},
        {"assets/network_management", {preview(first_file(root(), "assets/network_management"))}},
        // Window art and the interpreter's path file, which the demo content does not ship.
        {std::string("assets/") + ui_kit::BRAND_LOGO_FILE, {[](const fs::path& at) {
             return no_picture(ui_kit::read_window_art(at / "assets", ui_kit::BRAND_LOGO_FILE).isNull());
         }}},
        {"assets/runtime/python35_path.txt", {[](const fs::path& at) {
             subjects::InterpreterSearchSettings settings;
             settings.installation_root = at;
             settings.env = [](const std::string&) { return std::optional<std::string>(); };
             // The planted file names itself, a file that exists, as the interpreter.
             const std::string named = base::path_utf8(work->path() / "outside" / "assets/runtime/python35_path.txt");
             for (const subjects::PythonCommand& command : subjects::PythonInterpreterFinder(settings).candidates())
                 if (!command.empty() && command.front() == named)
                     return std::string("took the interpreter named through the link");
             return std::string();
         }}},
        // Question folders, choice pictures and the Python folders: refused by the check before a subject opens.
        {"assets/demo", {package("18")}},
        {"assets/wps_word", {package("14")}},
        {"assets/wps_spreadsheet", {package("14")}},
        {"assets/wps_presentation", {package("14")}},
        {"assets/wps_office_level2", {package("67")}},
        {"assets/ms_word", {package("15")}},
        {"assets/ms_spreadsheet", {package("15")}},
        {"assets/ms_presentation", {package("15"), file([](const fs::path& at) {
                                        subjects::load_ms_presentation_bank(at / "ms_presentation_bank.json", false);
                                    })}},
        {"assets/chapters", {package("14")}},
        {"assets/basic_operation", {package("66")}},
        {"assets/simple_application", {package("66")}},
        {"assets/comprehensive_application", {package("66")}},
        {"assets/scoring", {package("66")}},
    };

    // The guard: a new file or folder of the content needs a row (and a reader that refuses its link).
    std::set<std::string> covered;
    for (const Row& row : rows)
        covered.insert(row.path);
    for (const auto& entry : fs::directory_iterator(zedo::testing::demo_content_root())) {
        const std::string name = base::path_utf8(entry.path().filename());
        if (name != "assets") {
            EXPECT_TRUE(covered.count(name)) << "no row for the content file " << name;
        }
    }
    for (const auto& entry : fs::directory_iterator(zedo::testing::demo_content_root() / "assets")) {
        EXPECT_TRUE(covered.count("assets/" + base::path_utf8(entry.path().filename())))
            << "no row for the content folder assets/" << base::path_utf8(entry.path().filename());
    }

    // Every reader reads the content as it ships, so that a refusal below is the link's doing.
    std::set<std::string> read_once;
    for (const Row& row : rows) {
        if (!fs::exists(root() / base::utf8_path(row.path)))
            continue;
        for (const Reader& read : row.readers) {
            if (!read.name.empty() && !read_once.insert(read.name).second)
                continue;
            const std::string outcome = read(root());
            EXPECT_FALSE(outcome.empty() || outcome.starts_with("failed")) << row.path << ": " << outcome;
        }
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const fs::path inside = root() / base::utf8_path(row.path);
        const fs::path outside = work->path() / "outside" / base::utf8_path(row.path);
        fs::create_directories(outside.parent_path());
        const bool shipped = fs::exists(inside);
        if (shipped) {
            fs::rename(inside, outside);
        } else if (row.path.ends_with(".txt")) {
            fs::create_directories(inside.parent_path());
            std::ofstream(outside) << base::path_utf8(outside) << "\n";
        } else {
            fs::create_directories(inside.parent_path());
            QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(base::path_utf8(outside)), "PNG");
        }
        zedo::testing::make_symlink(outside, inside);
        for (const Reader& read : row.readers)
            EXPECT_EQ(read(root()), "");
        fs::remove(inside);
        if (shipped)
            fs::rename(outside, inside);
    }
}

} // namespace
} // namespace zedo::app
