/*
 * Turns Windows-style path text into host paths and refuses results outside a given folder.
 * safe_relative_parts splits and vets the text, joined appends the parts to the folder, and
 * lies_within compares the outcome with that folder. resolve_inside and join_inside both take this
 * route and differ in whether links are resolved. windows_path_key shares the splitter but only
 * builds a text.
 */
#include "internet_tools/candidate_paths.h"

#include <algorithm>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "internet_tools/record_values.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

/// The parts of a Windows path after its drive: repeated separators and "." parts dropped.
std::vector<std::string> windows_parts(std::string_view text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == '\\' || c == '/') {
            // Skips the empty text between doubled separators and single dots, so `a\\.\b` gives a
            // and b. A ".." part is kept, since safe_relative_parts has to see it to refuse it.
            if (!current.empty() && current != ".") {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty() && current != ".") {
        parts.push_back(current);
    }
    return parts;
}

std::string comparable(const fs::path& path)
{
    std::string text = base::to_lower(path_text(path));
    // Keeps at least one character, so the root "/" does not shrink to an empty text.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
        text.pop_back();
    }
    return text;
}

fs::path joined(const fs::path& folder, const std::vector<std::string>& parts)
{
    // safe_relative_parts puts the marker at the front, so looking there is enough.
    if (!parts.empty() && parts.front() == kRootPart) {
        throw ValueError("path escaped candidate folder");
    }
    fs::path path = folder;
    for (const std::string& part : parts) {
        path /= utf8_path(part);
    }
    return path;
}

} // namespace

std::vector<std::string> safe_relative_parts(const Value& value)
{
    const std::string text = text_of(&value);
    const auto refuse = [&text]() { return ValueError("unsafe relative path: " + base::repr_text(text)); };
    if (text.empty() || text.find('\0') != std::string::npos || base::win_has_drive(text)) {
        throw refuse();
    }
    std::vector<std::string> parts = windows_parts(text);
    // Compares whole parts, so a name such as "a..b" passes.
    if (std::find(parts.begin(), parts.end(), "..") != parts.end()) {
        throw refuse();
    }
    if (base::win_is_rooted(text)) {
        parts.insert(parts.begin(), std::string(kRootPart));
    }
    return parts;
}

fs::path resolved_path(const fs::path& path)
{
    return base::_resolved(path);
}

bool lies_within(const fs::path& folder, const fs::path& path)
{
    const std::string root = comparable(folder);
    const std::string text = base::to_lower(path_text(path));
    if (text == root) {
        return true;
    }
    // The separator closes the folder name: without it `/data/abc` would count as lying within
    // `/data/ab`.
    const std::string prefix = (root.back() == '/' || root.back() == '\\') ? root : root + char(fs::path::preferred_separator);
    return text.rfind(prefix, 0) == 0;
}

fs::path resolve_inside(const fs::path& folder, const Value& value)
{
    const std::vector<std::string> parts = safe_relative_parts(value);
    // The folder is resolved as well; if it is reached through a link, the resolved target would
    // otherwise not start with its text.
    const fs::path root = resolved_path(folder);
    const fs::path target = resolved_path(joined(folder, parts));
    if (!lies_within(root, target)) {
        throw ValueError("path escaped candidate folder");
    }
    return target;
}

fs::path join_inside(const fs::path& folder, const Value& value)
{
    const std::vector<std::string> parts = safe_relative_parts(value);
    const fs::path root = fs::absolute(folder).lexically_normal();
    const fs::path target = fs::absolute(joined(folder, parts)).lexically_normal();
    if (!lies_within(root, target)) {
        throw ValueError("path escaped candidate folder");
    }
    return target;
}

std::string windows_path_key(std::string_view value)
{
    const base::WindowsDrive split = base::win_split_drive(value);
    std::string key = split.drive;
    if (base::win_is_rooted(split.rest)) {
        key += '\\';
    }
    const std::vector<std::string> parts = windows_parts(split.rest);
    // `Sub//.\File.TXT` ends up as `sub\file.txt`, and an empty text as ".".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        key += (i == 0 ? "" : "\\") + parts[i];
    }
    return base::to_lower(key.empty() ? std::string(".") : key);
}

} // namespace zedo::internet_tools
