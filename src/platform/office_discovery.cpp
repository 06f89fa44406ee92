/*
 * Finds the program file behind an office tool's id and returns its path as UTF-8 text, or an
 * empty string if there is none. The id picks a row of a table that differs by platform, and the
 * row's flag picks one of two searches. One tries the search path first and then fixed install
 * folders; the other looks in and below its install folders and, outside Windows, ends with the
 * search path. Variables are read through the caller's lookup.
 */
#include "platform/office_discovery.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/paths.h"

namespace zedo::platform {

namespace {

namespace fs = std::filesystem;

// One row of the tool table. `program` must be lower case, since newest_in_office6 compares it
// with a lower-cased file name.
struct OfficeTool {
    const char* id;
    const char* program;
    bool microsoft;
};

#ifdef _WIN32
constexpr OfficeTool kTools[] = {{"wps", "wps.exe", false},    {"et", "et.exe", false},
                                 {"wpp", "wpp.exe", false},    {"word", "winword.exe", true},
                                 {"excel", "excel.exe", true}, {"powerpoint", "powerpnt.exe", true}};
constexpr char kPathSeparator = ';';
#else
// Three ids share one program here, so they all lead to the same file.
constexpr OfficeTool kTools[] = {{"wps", "wps", false},      {"et", "et", false},
                                 {"wpp", "wpp", false},      {"word", "soffice", true},
                                 {"excel", "soffice", true}, {"powerpoint", "soffice", true}};
constexpr char kPathSeparator = ':';
#endif

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string trimmed_lower(std::string_view text)
{
    // Text of blanks only becomes an empty id, which matches no row; " Word " becomes "word".
    std::size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    std::size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return begin == std::string_view::npos ? std::string() : lower(text.substr(begin, end - begin + 1));
}

std::optional<fs::path> file_in(const fs::path& folder, const char* program)
{
    std::error_code error;
    fs::path candidate = folder / base::utf8_path(program);
    // An empty folder is refused, because the candidate would then be the bare program name,
    // looked up in the current directory. The error code makes an unreadable path count as not
    // found.
    if (!folder.empty() && fs::is_regular_file(candidate, error)) {
        return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> on_search_path(const EnvLookup& env, const char* program)
{
    std::string folders = env("PATH").value_or("");
    std::size_t start = 0;
    // Empty entries are passed through and left to file_in: with ':' as separator, "/a::/b" gives
    // "/a", "" and "/b". The last entry has no separator after it and ends the loop.
    while (start <= folders.size()) {
        std::size_t end = folders.find(kPathSeparator, start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (std::optional<fs::path> found = file_in(base::utf8_path(folder), program)) {
            return found;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

/// Every file named `program` (without case) whose folder is named "office6" (without case), below `root`;
/// links are not followed and unreadable folders are skipped.
std::optional<fs::path> newest_in_office6(const fs::path& root, const char* program)
{
    std::error_code error;
    std::vector<fs::path> matches;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
    // Stepping with an error code ends the walk on a failure without an exception, and the matches
    // found so far still count.
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (lower(base::path_utf8(path.filename())) == program &&
            lower(base::path_utf8(path.parent_path().filename())) == "office6" && it->is_regular_file(error)) {
            matches.push_back(path);
        }
    }
    if (matches.empty()) {
        return std::nullopt;
    }
    // The greatest path in path order wins, with folder names compared as text: "12.1.0" comes
    // before "11.2.0". No file date is read.
    return *std::max_element(matches.begin(), matches.end());
}

std::optional<fs::path> find_microsoft(const OfficeTool& tool, const EnvLookup& env)
{
    // The search path is tried first, so KARVO_MS_OFFICE_DIR matters only when nothing is found
    // there.
    if (std::optional<fs::path> found = on_search_path(env, tool.program)) {
        return found;
    }
    std::vector<fs::path> folders;
    if (std::optional<std::string> configured = non_blank_env(env, "KARVO_MS_OFFICE_DIR")) {
        folders.push_back(base::utf8_path(*configured));
    }
    // The order of the list is the order of preference: the configured folder, then three folders
    // under each variable that is set, seven at most.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        if (std::optional<std::string> base = non_blank_env(env, variable)) {
            fs::path office = base::utf8_path(*base) / "Microsoft Office";
            folders.insert(folders.end(), {office / "root" / "Office16", office / "Office16", office / "Office15"});
        }
    }
    for (const fs::path& folder : folders) {
        if (std::optional<fs::path> found = file_in(folder, tool.program)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_wps(const OfficeTool& tool, const EnvLookup& env)
{
    std::vector<fs::path> folders;
    if (std::optional<std::string> configured = non_blank_env(env, "KARVO_WPS_OFFICE_DIR")) {
        folders.push_back(base::utf8_path(*configured));
    }
    if (std::optional<std::string> local = non_blank_env(env, "LOCALAPPDATA")) {
        folders.push_back(base::utf8_path(*local) / "Kingsoft" / "WPS Office");
    }
    // Each folder is searched directly and then in depth before the next one is tried, so a match
    // anywhere below the configured folder beats the local install.
    for (const fs::path& folder : folders) {
        if (std::optional<fs::path> found = file_in(folder, tool.program)) {
            return found;
        }
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            if (std::optional<fs::path> found = newest_in_office6(folder, tool.program)) {
                return found;
            }
        }
    }
#ifndef _WIN32
    // Linux packages of WPS Office put their launchers on the search path.
    return on_search_path(env, tool.program);
#else
    return std::nullopt;
#endif
}

} // namespace

std::string discover_wps_executable(std::string_view tool_id, const EnvLookup& env)
{
    std::string id = trimmed_lower(tool_id);
    try {
        for (const OfficeTool& tool : kTools) {
            if (id == tool.id) {
                // The first row with this id settles the answer; if its program is missing, no
                // other row is tried.
                std::optional<fs::path> found = tool.microsoft ? find_microsoft(tool, env) : find_wps(tool, env);
                return found ? base::path_utf8(*found) : std::string();
            }
        }
    } catch (const std::exception&) {
        // Discovery answers "not found" rather than failing.
    }
    // Reached for an unknown id or after an exception, so a caller cannot tell these from a
    // program that is not installed.
    return {};
}

} // namespace zedo::platform
