// The per-user data folder, the version information shown for a subject, and app_state.json.

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "services/store_recovery.h"
#include "services/subject_update/subject_update_state.h"
#include "support/account_test_helpers.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using zedo::testing::read_file_text;
using zedo::testing::write_file_text;

// Points the state functions at temporary folders, plants files there or lets the functions write
// them, and reads the outcome back. Reading is lenient: missing, broken or foreign data gives
// default values instead of an exception. Saving is strict about the subject code, which must be
// in this set, but it gets past an unreadable file by moving it aside and reporting that through a
// presenter callback.
const std::set<std::string> kCodes = {"14", "18", "66"};

TEST(SubjectUpdateState, DataRoot) {
    // Builds a fake environment lookup. The map is captured by value because the returned function
    // outlives the argument, and an absent name gives nullopt, which differs from a name set to
    // empty text.
    auto env = [](std::map<std::string, std::string> values) {
        return [values](const std::string& name) -> std::optional<std::string> {
            const auto found = values.find(name);
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    };
    EXPECT_EQ(default_update_data_root(env({{"LOCALAPPDATA", "/l"}, {"HOME", "/h"}})), fs::path("/l/KarvoZEDO"));
    // Without the Windows variable the per-user data folder of this system stands in, never a Windows-style path.
    EXPECT_EQ(default_update_data_root(env({{"LOCALAPPDATA", ""}, {"HOME", "/h"}})),
              fs::path("/h/.local/share/KarvoZEDO"));
}

TEST(SubjectUpdateState, VersionInfo) {
    const zedo::testing::TempDir dir;
    const fs::path pointer = dir.path() / "subject_updates" / "18" / "current.json";
    fs::create_directories(pointer.parent_path());
    // The folder exists but has no pointer file yet, which reads as version 0, the built-in
    // content. Spaces around the code are trimmed.
    EXPECT_EQ(load_subject_version_info(dir.path(), " 18 "),
              (SubjectVersionInfo{"18", 0, "18-内置版", "随软件安装的内置题库与资源", ""}));
    write_file_text(pointer, R"({"schema_version": 1, "subject_code": "18", "version": 7, "published_at": " 2026 "})");
    EXPECT_EQ(load_subject_version_info(dir.path(), "18"),
              (SubjectVersionInfo{"18", 7, "18-v7", "已安装的科目题库与资源", "2026"}));
    // None of these may throw or be half used: a boolean version, a pointer for another subject, a
    // list instead of an object, and cut-off JSON all read as version 0.
    for (const char* bad : {R"({"schema_version": 1, "subject_code": "18", "version": true})",
                            R"({"schema_version": 1, "subject_code": "66", "version": 7})", "[]", "{"}) {
        write_file_text(pointer, bad);
        EXPECT_EQ(load_subject_version_info(dir.path(), "18").version, 0) << bad;
    }
}

TEST(SubjectUpdateState, AppState) {
    const zedo::testing::TempDir dir;
    const fs::path path = dir.path() / "app_state.json";
    EXPECT_EQ(load_app_state(path, kCodes).get("selected_subject_code")->as_text(), "");
    save_selected_subject(path, "18", kCodes);
    // Fixes the exact bytes of the file, including the indentation and the final newline.
    EXPECT_EQ(read_file_text(path), "{\n  \"schema_version\": 1,\n  \"selected_subject_code\": \"18\"\n}\n");
    EXPECT_EQ(load_app_state(path, kCodes).get("selected_subject_code")->as_text(), "18");
    // The unknown code is refused before the file is touched, so the earlier choice is still there
    // on the next line.
    EXPECT_THROW(save_selected_subject(path, "99", kCodes), base::ValueError);
    EXPECT_EQ(load_app_state(path, kCodes).get("selected_subject_code")->as_text(), "18");
    // A stored code outside the known set reads as no selection, as can happen when a subject is
    // no longer offered.
    write_file_text(path, R"({"schema_version": 1, "selected_subject_code": "99"})");
    EXPECT_EQ(load_app_state(path, kCodes).get("selected_subject_code")->as_text(), "");
    write_file_text(path, "not json");
    EXPECT_EQ(load_app_state(path, kCodes).get("schema_version")->as_int64(), 1);
}

TEST(SubjectUpdateState, WhatCannotBeReadInTheStateFilesPlaceIsSetAsideAndTold) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string kept; // the kept file's text, or of the file inside a kept folder
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& path) { fs::create_directory(path); write_file_text(path / "x", "inside"); },
         "inside"},
        {"broken JSON", [](const fs::path& path) { write_file_text(path, R"({"schema_version": 1, "sel)"); },
         R"({"schema_version": 1, "sel)"},
        {"not an object", [](const fs::path& path) { write_file_text(path, "[1]"); }, "[1]"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const zedo::testing::TempDir dir;
        const fs::path path = dir.path() / "app_state.json";
        item.make(path);
        std::vector<SetAsideStore> told;
        // The presenter stays set beyond this scope and refers to the local list, so it must be
        // cleared before the list is destroyed at the end of the loop body.
        set_store_notice_presenter([&](const SetAsideStore& notice) { told.push_back(notice); });
        save_selected_subject(path, "18", kCodes);
        set_store_notice_presenter({});
        // Setting the old entry aside does not cost the user the new choice: the save still goes
        // through.
        EXPECT_EQ(load_app_state(path, kCodes).get("selected_subject_code")->as_text(), "18");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().store, path);
        EXPECT_TRUE(told.front().kept.filename().string().starts_with("app_state.json.corrupt-"));
        const fs::path kept = told.front().kept;
        // A folder is kept whole with its contents, so the text is read from the file inside it; a
        // kept file is read directly.
        EXPECT_EQ(read_file_text(fs::is_directory(kept) ? kept / "x" : kept), item.kept);
    }
    // A readable state, even a foreign one, is simply replaced.
    const zedo::testing::TempDir dir;
    const fs::path path = dir.path() / "app_state.json";
    // Schema version 7 is not the one written here, but the file parses as an object, so nothing
    // is set aside or reported.
    write_file_text(path, R"({"schema_version": 7})");
    std::vector<SetAsideStore> told;
    set_store_notice_presenter([&](const SetAsideStore& notice) { told.push_back(notice); });
    save_selected_subject(path, "14", kCodes);
    set_store_notice_presenter({});
    EXPECT_TRUE(told.empty());
    // One entry means that neither a kept copy nor a temporary file remains beside the state file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace zedo::services
