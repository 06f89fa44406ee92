#include "shell/writable_workspace.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"

namespace zedo::shell {

namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& inner, const fs::path& outer)
{
    const auto [mismatch, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch == outer.end();
}

bool nested_either_way(const fs::path& first, const fs::path& second)
{
    return is_within(first, second) || is_within(second, first);
}

// Drops a trailing separator ("/a/b/" → "/a/b") so that component-wise comparison sees no empty last part.
fs::path without_trailing_separator(fs::path path)
{
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

fs::path lexical(const fs::path& path)
{
    return without_trailing_separator(fs::absolute(path).lexically_normal());
}

// True when `path` or one of its existing ancestors is the same file-system object as `folder`.
bool inside_by_identity(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    for (fs::path current = lexical(path); !current.empty(); current = current.parent_path()) {
        if (fs::equivalent(current, folder, error)) {
            return true;
        }
        if (current == current.parent_path()) {
            break;
        }
    }
    return false;
}

std::string normalised_key(const fs::path& path)
{
    std::string key = base::path_utf8(lexical(path));
#ifdef _WIN32
    key = base::to_lower(key);
#endif
    return key;
}

void check_workspace_name(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        throw base::ValueError("workspace name must be one safe path component");
    }
}

void probe_writable(const fs::path& folder)
{
    const fs::path probe = folder / base::utf8_path(".karvo-zedo-write-" + base::uuid4_hex());
#ifdef _WIN32
    std::FILE* file = ::_wfopen(probe.c_str(), L"wx");
#else
    std::FILE* file = std::fopen(probe.c_str(), "wx");
#endif
    if (file == nullptr) {
        throw base::FileSystemError("workspace is not writable", base::path_utf8(folder));
    }
    std::fclose(file);
    fs::remove(probe);
}

} // namespace

bool paths_overlap(const fs::path& first, const fs::path& second)
{
    if (nested_either_way(lexical(first), lexical(second))) {
        return true;
    }
    std::error_code error;
    const fs::path first_resolved = without_trailing_separator(fs::weakly_canonical(lexical(first), error));
    if (!error) {
        const fs::path second_resolved = without_trailing_separator(fs::weakly_canonical(lexical(second), error));
        if (!error && nested_either_way(first_resolved, second_resolved)) {
            return true;
        }
    }
    return inside_by_identity(first, second) || inside_by_identity(second, first);
}

std::vector<fs::path> workspace_candidate_bases(const platform::EnvLookup& env,
                                                const std::optional<fs::path>& temp_fallback)
{
    std::vector<fs::path> bases;
    for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
        const auto value = env(name);
        const std::string trimmed = value ? base::strip(*value) : std::string();
        if (!trimmed.empty()) {
            bases.push_back(base::utf8_path(trimmed));
        }
    }
    if (temp_fallback && !temp_fallback->empty()) {
        bases.push_back(*temp_fallback);
    }
    return bases;
}

// The workspace under one base, or nothing when it overlaps the assets or fails to be made or written.
static std::optional<fs::path> try_candidate(const fs::path& candidate, const fs::path& asset_root)
{
    try {
        if (paths_overlap(candidate, asset_root)) {
            return std::nullopt;
        }
        fs::create_directories(candidate);
        // Checked again on the created folder: a link on the way may have led it into the assets.
        if (paths_overlap(candidate, asset_root)) {
            return std::nullopt;
        }
        probe_writable(candidate);
        return candidate;
    } catch (const fs::filesystem_error&) {
        return std::nullopt; // any file-system failure moves on to the next base
    } catch (const base::Error&) {
        return std::nullopt; // the project's file-system and value errors alike
    }
}

fs::path _external_writable_workspace(const std::string& workspace_name, const fs::path& asset_root,
                                      const std::vector<fs::path>& candidate_bases)
{
    check_workspace_name(workspace_name);
    std::set<std::string> tried;
    for (const fs::path& base_folder : candidate_bases) {
        const fs::path candidate = lexical(base_folder / "KarvoZEDO" / "workspace" / base::utf8_path(workspace_name));
        if (!tried.insert(normalised_key(candidate)).second) {
            continue;
        }
        if (auto workspace = try_candidate(candidate, asset_root)) {
            return *workspace;
        }
    }
    throw base::FileSystemError("no writable workspace is available outside application assets");
}

fs::path external_writable_workspace(const std::string& workspace_name, const fs::path& asset_root,
                                     const platform::EnvLookup& env)
{
    check_workspace_name(workspace_name);
    std::optional<fs::path> temp_fallback;
    try {
        temp_fallback = platform::private_temp_fallback(env);
    } catch (const base::Error&) {
        // No private temporary folder can be named: the environment's bases are the only candidates.
    } catch (const fs::filesystem_error&) {
        // The same when the stand-in folder cannot be made.
    }
    return _external_writable_workspace(workspace_name, asset_root, workspace_candidate_bases(env, temp_fallback));
}

} // namespace zedo::shell
