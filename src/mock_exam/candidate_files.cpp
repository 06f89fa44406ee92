/*
 * Maps admission numbers and exam items to folders under one base root and copies source materials
 * into them. The constructor creates and resolves that root first, because the folder lookups
 * compare their own resolved paths with it. Preparing a question checks the admission number and
 * exam number, creates the folder, locates the source and copies in the top-level entries that are
 * not there yet, so a repeated call keeps existing work. Refused names, numbers and paths throw
 * CandidateFileError, while an absent source is only reported in the result.
 */
#include "mock_exam/candidate_files.h"

#include <algorithm>
#include <regex>

#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"
#include "platform/data_folders.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOriginals = "_original_materials";
constexpr const char* kOutsideCandidate = "考生文件夹超出安全目录";
constexpr const char* kOutsideOriginals = "原始素材目录超出安全目录";

[[noreturn]] void fail(const std::string& message)
{
    throw CandidateFileError(message);
}

// Stricter than the check on attempt ids, as no dot is accepted anywhere: "A-1" passes, "A.1" and
// an empty text fail. The result refers to the argument, so it must not outlive it.
const std::string& checked_component(const std::string& text, const char* label)
{
    const bool valid = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!valid)
        fail(std::string(label) + "不合法");
    return text;
}

bool python_section(const Value& item)
{
    const std::string code = item.is_map() && item.get("section_code") != nullptr
                                 ? config_text(*item.get("section_code"))
                                 : std::string();
    return code == "basic_operation" || code == "simple_application" || code == "comprehensive_application";
}

} // namespace

// An absent or unreadable number stays 0, which lies below both ranges and is therefore refused by
// the same tests. Number 5 passes for a Python item and fails for any other; 41 passes for both.
std::int64_t candidate_question_number(const Value& item)
{
    const Value* number = item.is_map() ? item.get("number") : nullptr;
    std::int64_t value = 0;
    if (number != nullptr && number->is_int() && number->small_int())
        value = *number->small_int();
    else if (number != nullptr && number->is_text() && !number->as_text().empty() &&
             number->as_text().find_first_not_of("0123456789") == std::string::npos && number->as_text().size() < 10)
        value = std::stoll(number->as_text());
    if (python_section(item) && (value < 1 || value > 200))
        fail("题号必须在1至200之间");
    if (!python_section(item) && (value < 41 || value > 46))
        fail("题号必须在41至46之间");
    return value;
}

namespace {

// The name a single materials file takes: a Python file named in the title, else its own name.
std::string desired_name(const fs::path& source, const Value& item)
{
    const std::string name = base::path_utf8(source.filename());
    if (base::to_lower(base::path_utf8(source.extension())) != ".py")
        return name;
    // Slashes are not in the pattern, so a match is a bare file name and cannot lead into another
    // folder.
    static const std::regex python_file("[A-Za-z][A-Za-z0-9_-]*\\.py", std::regex::icase);
    const std::string title = item.get("title") != nullptr ? config_text(*item.get("title")) : std::string();
    std::smatch match;
    // The first match is taken: a source "a.py" with the title "修改 Modi1.py" is stored as
    // "Modi1.py".
    return std::regex_search(title, match, python_file) ? match.str() : name;
}

// Recurses depth first and lists each folder before its contents. A failed step throws and leaves
// what was copied so far.
void copy_tree(const fs::path& from, const fs::path& to, Value& copied)
{
    if (fs::is_directory(from)) {
        fs::create_directory(to);
        copied.append(base::path_utf8(to));
        std::vector<fs::path> children;
        for (const auto& entry : fs::directory_iterator(from))
            children.push_back(entry.path());
        // Directory iteration has no defined order; sorting makes the copy order and the reported
        // list repeatable.
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children)
            copy_tree(child, to / child.filename(), copied);
        return;
    }
    // With no copy options an existing destination is an error, so a file is not silently
    // overwritten.
    fs::copy_file(from, to, fs::copy_options::none);
    // The copy takes over the source's modification time instead of showing the moment of copying.
    fs::last_write_time(to, fs::last_write_time(from));
    copied.append(base::path_utf8(to));
}

} // namespace

// A variable that is set but blank counts as unset; otherwise an empty path would become the root.
fs::path default_candidate_root()
{
    const auto configured = platform::process_env("ZEDO_CANDIDATE_ROOT");
    if (configured && !base::strip(*configured).empty())
        return base::_resolved(base::utf8_path(*configured));
    return platform::user_folder(platform::UserFolder::CandidateRoot);
}

CandidateFileService::CandidateFileService(CandidateFileOptions options)
    : m_project_root(options.project_root ? *options.project_root : shell::catalog_location().resource_dir),
      m_startfile(options.startfile ? std::move(options.startfile) : ShellOpen(platform::shell_open))
{
    const fs::path root = options.base_root ? *options.base_root : default_candidate_root();
    // Created before it is resolved, so the links are followed on a folder that exists.
    fs::create_directories(root);
    m_base_root = base::_resolved(root);
}

// Resolves before comparing, so a link below the root that leads elsewhere is refused. Callers get
// the resolved path, which remove_child relies on when it compares parents.
fs::path CandidateFileService::inside(const fs::path& path, const char* message) const
{
    const fs::path resolved = base::_resolved(path);
    if (!base::_is_within(m_base_root, resolved))
        fail(message);
    return resolved;
}

fs::path CandidateFileService::candidate_folder(const std::string& admission_no) const
{
    return inside(m_base_root / base::utf8_path(checked_component(admission_no, "准考证号")), kOutsideCandidate);
}

// Admission number "A-1" and item 41 give "A-1/41" below the base root.
fs::path CandidateFileService::question_folder(const std::string& admission_no, const Value& item) const
{
    return inside(candidate_folder(admission_no) / base::utf8_path(std::to_string(candidate_question_number(item))),
                  kOutsideCandidate);
}

fs::path CandidateFileService::original_materials_folder(const std::string& admission_no) const
{
    return inside(m_base_root / base::utf8_path(kOriginals) /
                      base::utf8_path(checked_component(admission_no, "准考证号")),
                  kOutsideOriginals);
}

// A relative path is taken from the project root. Normalising only tidies the text, turning
// "data/./41" into "data/41", so the result may name something that does not exist and callers
// test for it.
std::optional<fs::path> CandidateFileService::source_path(const Value& item) const
{
    const Value* raw = item.is_map() ? item.get("raw_materials_folder") : nullptr;
    const std::string text = raw != nullptr && !raw->is_null() ? base::strip(config_text(*raw)) : std::string();
    if (text.empty())
        return std::nullopt;
    const fs::path given = base::utf8_path(text);
    return (given.is_absolute() ? given : m_project_root / given).lexically_normal();
}

// Returns the paths it created, in order; an empty list can mean no source or nothing left to
// copy.
Value CandidateFileService::copy_materials(const fs::path& target, const Value& item) const
{
    Value copied = Value::list();
    const std::optional<fs::path> source = source_path(item);
    std::error_code error;
    if (!source || !fs::exists(*source, error))
        return copied;
    if (fs::is_directory(*source)) {
        std::vector<fs::path> children;
        for (const auto& entry : fs::directory_iterator(*source))
            children.push_back(entry.path());
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children) {
            // Only the top-level name is tested: an existing subfolder is skipped whole, even if
            // files inside it are gone. The link's own status is used, so a dangling link also
            // counts as present.
            if (!fs::exists(fs::symlink_status(target / child.filename())))
                copy_tree(child, target / child.filename(), copied);
        }
    } else {
        const fs::path destination = target / base::utf8_path(desired_name(*source, item));
        if (!fs::exists(fs::symlink_status(destination)))
            copy_tree(*source, destination, copied);
    }
    return copied;
}

// The target folder is created even when the source is absent, so the candidate still has a place
// to work and "missing" tells the caller why it is empty.
Value CandidateFileService::prepare_question(const std::string& admission_no, const Value& item) const
{
    const fs::path target = question_folder(admission_no, item);
    fs::create_directories(target);
    const std::optional<fs::path> source = source_path(item);
    std::error_code error;
    const bool missing = !source || !fs::exists(*source, error);
    Value copied = copy_materials(target, item);
    return Value(base::Map{{"target", base::path_utf8(target)},
                           {"source", source ? Value(base::path_utf8(*source)) : Value()},
                           {"copied", std::move(copied)},
                           {"missing", missing}});
}

std::string candidate_folder_failure_text(const std::string& reason, const std::filesystem::path& folder)
{
    return "无法打开考生文件夹：\n" + reason + "\n路径：" + base::path_utf8(folder);
}

} // namespace zedo::mock_exam
