// Whether an Office operation question's candidate files were edited, from its operation-state entry.

#include <algorithm>

#include "base/hash.h"
#include "base/text.h"
#include "base/paths.h"
#include "internet_tools/web_files.h"
#include "mock_exam/file_progress.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Treats a value that is not a map, a missing key and a value that is not text alike: all give an
// empty string, so callers test for emptiness only.
std::string text_of(const Value& map, const char* key)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Lowers the path but not the suffix, so the suffix must be given in lower case: "A.DOCX" matches
// ".docx".
bool ends_with_lower(const std::string& path, std::string_view suffix)
{
    const std::string lower = base::to_lower(path);
    return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The digest of a file the internet session writes for the declared text.
std::pair<std::string, bool> web_digest(const std::string& path, const std::string& content)
{
    // The flag tells the caller that the digest covers the document's parts and not the file's
    // bytes, so the path must also be listed under "packages".
    if (ends_with_lower(path, ".docx"))
        return {package_digest(internet_tools::_docx_parts(content)), true};
    // The declared text plays no part for pictures; each one is compared with the same small JPEG.
    if (ends_with_lower(path, ".jpg") || ends_with_lower(path, ".jpeg"))
        return {base::sha256_hex(internet_tools::tiny_jpeg_bytes()), false};
    return {base::sha256_hex(internet_tools::platform_text(content)), false};
}

// The baseline of the declared initial entries (file operations) or files (internet questions).
std::optional<Value> initial_baseline(const Value& payload, const std::string& section_code)
{
    const Value* entries = payload.get(section_code == "web" ? "initial_files" : "initial_entries");
    if (entries == nullptr || !entries->is_list())
        return std::nullopt;
    base::Map files;
    Value packages = Value::list();
    for (const Value& entry : entries->items()) {
        // One unusable entry discards the whole baseline, so a partial list is never compared.
        // This test also covers directories, which are skipped only afterwards.
        if (!entry.is_map() || text_of(entry, "path").empty())
            return std::nullopt;
        if (text_of(entry, "kind") == "directory")
            continue;
        std::string path = text_of(entry, "path");
        // Keys use forward slashes: "a\b.txt" is stored as "a/b.txt".
        std::replace(path.begin(), path.end(), '\\', '/');
        const std::string content = text_of(entry, "content");
        if (section_code == "web") {
            auto [digest, package] = web_digest(path, content);
            files.set(path, digest);
            if (package)
                packages.append(path);
        } else {
            // File operations hash the declared text as it stands, without the conversion applied
            // to internet files.
            files.set(path, base::sha256_hex(content));
        }
    }
    base::Map baseline{{"schema_version", 1}, {"files", Value(std::move(files))}};
    // The key is left out when no file is a package.
    if (!packages.items().empty())
        baseline.set("packages", std::move(packages));
    return Value(std::move(baseline));
}

// Takes the digests from the payload instead of computing them. An empty list gives no baseline
// here, whereas an empty list of initial entries gives one with no files.
std::optional<Value> material_baseline(const Value& payload)
{
    const Value* materials = payload.get("material_files");
    if (materials == nullptr || !materials->is_list() || materials->items().empty())
        return std::nullopt;
    base::Map files;
    for (const Value& entry : materials->items()) {
        if (!entry.is_map() || text_of(entry, "path").empty() || text_of(entry, "sha256").empty())
            return std::nullopt;
        std::string path = text_of(entry, "path");
        std::replace(path.begin(), path.end(), '\\', '/');
        files.set(path, text_of(entry, "sha256"));
    }
    return Value(base::Map{{"schema_version", 1}, {"files", Value(std::move(files))}});
}

} // namespace

// Compares the candidate's files with the first baseline available: the one stored in the state,
// else one derived from the question's payload. Without a usable path or baseline the answer is
// false, meaning not edited.
bool operation_files_edited(const Value& state, const std::optional<fs::path>& workspace,
                            const std::string& section_code, const Value& question)
{
    if (!state.is_map() || !workspace || workspace->empty())
        return false;
    const std::string progress = text_of(state, "file_progress_path");
    const std::string relative = progress.empty() ? text_of(state, "candidate_path") : progress;
    // The leading slash is tested separately because on Windows a path such as "/x" has no drive
    // and does not count as absolute.
    if (relative.empty() || base::utf8_path(relative).is_absolute() || relative.front() == '/' || relative.front() == '\\')
        return false;
    fs::path checked = *workspace / base::utf8_path(relative);
    // A relative path can still contain "..", so the joined path is checked against the workspace
    // as well.
    if (!base::_is_within(*workspace, checked))
        return false;
    // Passed on as true for file operations alone, where removing a file can be part of the task.
    const bool deletions = section_code == "basic_operation";
    const Value* stored = state.get("file_baseline");
    // A stored baseline that is not valid is ignored, and the payload is tried next.
    if (stored != nullptr && valid_baseline(*stored))
        return files_edited(checked, *stored, deletions);
    const Value* payload = question.is_map() ? question.get("payload") : nullptr;
    if (payload == nullptr || !payload->is_map())
        return false;
    if (section_code == "basic_operation" || section_code == "web") {
        const std::optional<Value> baseline = initial_baseline(*payload, section_code);
        return baseline && files_edited(checked, *baseline, deletions);
    }
    const std::optional<Value> baseline = material_baseline(*payload);
    if (!baseline)
        return false;
    // With no progress path, `checked` came from `candidate_path`, so the comparison starts at its
    // parent: "work/a.docx" becomes "work".
    if (progress.empty())
        checked = checked.parent_path();
    return files_edited(checked, *baseline, deletions);
}

} // namespace zedo::mock_exam
