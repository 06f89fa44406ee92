#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/value.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/session/file_system.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::testing {

using Files = std::map<std::string, std::string>;

/// Writes the files below `folder` and returns their declaration (a list of {path, sha256, size}).
base::Value write_snapshot(const std::filesystem::path& folder, const Files& files);

/// Reads a whole file.
std::string read_file(const std::filesystem::path& path);
/// Writes a whole file, creating its folders.
void write_file(const std::filesystem::path& path, const std::string& content);
/// Every file below a folder with its content, by relative path with "/".
Files tree_files(const std::filesystem::path& folder);

/// A content root with one question of ordinal 17 and candidate workbook "ET.xlsx": materials ("base" and
/// data/note.txt), a full answer ("step1 step2") and two practice steps (P01: "base" to "step1", P02: "step1"
/// to "step1 step2"), the registered totals of question 17, and two rules of 100 units ("step1" and "step2").
struct QuestionAssets {
    TempDir temp;
    std::filesystem::path asset_root;
    std::filesystem::path work_root;
    base::Value question;

    QuestionAssets();
    std::filesystem::path materials() const { return asset_root / "q17" / "materials"; }
};

/// Rows for each rule: "correct" when the workbook contains the rule's `expected` text, else "wrong".
base::Value fake_score(const std::string& workbook_path, const base::Value& rules);

/// A file system whose chosen calls fail, and which can run a hook before a tree copy (to play the part of
/// another program that changes the folder meanwhile).
class FaultyFileSystem : public wps_spreadsheet_scoring::SessionFileSystem {
public:
    std::set<int> failing_renames;  ///< 1-based numbers of the rename calls that fail
    int failing_removals = 0;       ///< the next this many remove_tree calls fail
    std::function<void(const std::filesystem::path& from)> before_copy_tree;
    std::set<int> failing_copies;   ///< 1-based numbers of the file copies that fail
    int renames = 0;
    int copies = 0;

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                   const wps_spreadsheet_scoring::TreeLimits* limits) override;
    void remove_tree(const std::filesystem::path& path) override;
};

/// Internal siblings (names beginning with ".考生文件夹.") left in the question root.
std::set<std::string> internal_siblings(const std::filesystem::path& question_root);

} // namespace zedo::testing
