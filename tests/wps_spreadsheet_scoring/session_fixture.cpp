#include "session_fixture.h"

#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "wps_spreadsheet_scoring/result.h"

namespace zedo::testing {

namespace fs = std::filesystem;
using base::Value;

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends
// untouched, so the bytes on disk agree with the size and digest computed from the string.
void write_file(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Maps each regular file's path, relative to the folder and with forward slashes, to its content.
// Folders are not recorded, so an empty one goes unseen, and a missing root throws.
Files tree_files(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[base::generic_path_utf8(fs::relative(entry.path(), folder))] = read_file(entry.path());
        }
    }
    return files;
}

// Writes the files and returns their declarations in the same pass, so the two agree until a test
// alters one of them.
Value write_snapshot(const fs::path& folder, const Files& files)
{
    fs::create_directories(folder);
    Value list = Value::list();
    for (const auto& [path, content] : files) {
        write_file(folder / path, content);
        list.append(Value(base::Map{{Value("path"), Value(path)},
                                    {Value("sha256"), Value(base::sha256_hex(content))},
                                    {Value("size"), Value(static_cast<long>(content.size()))}}));
    }
    return list;
}

namespace {

Value totals(std::initializer_list<long> earned)
{
    Value list = Value::list();
    for (long units : earned) {
        list.append(Value(base::Map{{Value("earned_score_units"), Value(units)},
                                    {Value("maximum_score_units"), Value(200)}}));
    }
    return list;
}

Value rule(const std::string& id, const std::string& step, const std::string& expected)
{
    return Value(base::Map{{Value("id"), Value(id)},
                           {Value("step_id"), Value(step)},
                           {Value("score_units"), Value(100)},
                           {Value("expected"), Value(expected)}});
}

} // namespace

// Both roots are derived from temp, which must be declared before them because members are
// initialised in declaration order.
QuestionAssets::QuestionAssets() : asset_root(temp / "assets"), work_root(temp / "work")
{
    const fs::path q = asset_root / "q17";
    base::Map record;
    record.set("id", Value("WPSSHEET-Q017"));
    record.set("ordinal", Value(17));
    record.set("candidate_workbook", Value("ET.xlsx"));
    record.set("materials_dir", Value("q17/materials"));
    record.set("material_files", write_snapshot(q / "materials", {{"ET.xlsx", "base"}, {"data/note.txt", "n"}}));
    record.set("full_answer_dir", Value("q17/answer"));
    record.set("full_answer_files", write_snapshot(q / "answer", {{"ET.xlsx", "step1 step2"}}));
    Value steps = Value::list();
    // The states form a chain: step 1 goes from "base" to "step1", and step 2 starts from that and
    // ends at "step1 step2", which is also the full answer.
    const std::pair<const char*, const char*> states[] = {{"base", "step1"}, {"step1", "step1 step2"}};
    for (int i = 0; i < 2; ++i) {
        const std::string id = "Q017-P0" + std::to_string(i + 1);
        base::Map step;
        step.set("id", Value(id));
        step.set("step_ids", Value::list({Value("s" + std::to_string(i + 1))}));
        step.set("materials_dir", Value("q17/" + id + "/m"));
        step.set("material_files", write_snapshot(q / id / "m", {{"ET.xlsx", states[i].first}}));
        step.set("answer_dir", Value("q17/" + id + "/a"));
        step.set("answer_files", write_snapshot(q / id / "a", {{"ET.xlsx", states[i].second}}));
        steps.append(Value(std::move(step)));
    }
    record.set("practice_steps", steps);
    // Entries follow step order. The second material and the first answer share the total 83
    // because both workbooks hold "step1".
    record.set("reference_totals", Value(base::Map{{Value("materials"), totals({0, 83})},
                                                   {Value("answers"), totals({83, 200})}}));
    record.set("scoring_rules", Value::list({rule("r1", "s1", "step1"), rule("r2", "s2", "step2")}));
    question = Value(std::move(record));
}

// A rule is met when its expected text occurs anywhere in the workbook: "base" meets neither rule,
// "step1" meets r1, and "step1 step2" meets both.
Value fake_score(const std::string& workbook_path, const Value& rules)
{
    const std::string content = read_file(base::utf8_path(workbook_path));
    Value::Items rows;
    for (const Value& item : rules.items()) {
        const bool found = content.find(item.get("expected")->as_text()) != std::string::npos;
        rows.push_back(wps_spreadsheet_scoring::make_score_row(item, found ? "correct" : "wrong", Value(content)));
    }
    return wps_spreadsheet_scoring::summarize_rows(rows);
}

void FaultyFileSystem::rename(const fs::path& from, const fs::path& to)
{
    // The counter goes up before the lookup, so calls are numbered from 1 and failed ones count
    // too. With {2} the second rename throws before touching the disk and the third goes through.
    if (failing_renames.contains(++renames)) {
        throw base::FileSystemError("injected rename failure", from.string());
    }
    SessionFileSystem::rename(from, to);
}

void FaultyFileSystem::copy_file(const fs::path& from, const fs::path& to)
{
    if (failing_copies.contains(++copies)) {
        throw base::FileSystemError("injected copy failure", from.string());
    }
    SessionFileSystem::copy_file(from, to);
}

void FaultyFileSystem::copy_tree(const fs::path& from, const fs::path& to,
                                 const wps_spreadsheet_scoring::TreeLimits* limits)
{
    // Runs with the source path just before the copy, so a test can change the tree at that
    // moment.
    if (before_copy_tree) {
        before_copy_tree(from);
    }
    SessionFileSystem::copy_tree(from, to, limits);
}

void FaultyFileSystem::remove_tree(const fs::path& path)
{
    // Works as a countdown, unlike the numbered failures above: with 2, the next two removals
    // throw and later ones are carried out.
    if (failing_removals > 0) {
        --failing_removals;
        throw base::FileSystemError("injected removal failure", path.string());
    }
    SessionFileSystem::remove_tree(path);
}

std::set<std::string> internal_siblings(const fs::path& question_root)
{
    std::set<std::string> names;
    if (!fs::exists(question_root)) {
        return names;
    }
    for (const auto& entry : fs::directory_iterator(question_root)) {
        const std::string name = entry.path().filename().string();
        // The dot after the folder name is part of the prefix, and the leading dot keeps the
        // candidate folder itself out of the result.
        if (name.starts_with(".考生文件夹.")) {
            names.insert(name);
        }
    }
    return names;
}

} // namespace zedo::testing
