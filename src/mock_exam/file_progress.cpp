/*
 * Maps a folder or a single file to relative paths with SHA-256 digests and compares a stored map
 * with what is on disk now. A snapshot walks the tree, leaves out links and undeclared temporary
 * names, and hashes each remaining file as raw bytes or, for a package, by its ZIP members. The
 * edit test checks the baseline's shape first, then lets its paths and package list steer a new
 * snapshot, so both sides are hashed by the same rules.
 */
#include "mock_exam/file_progress.h"

#include <algorithm>
#include <set>

#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Matches leftovers of the system, of Python and of editors without regard to case, so that merely
// opening a file does not count as an edit. Folder names are judged by it too.
bool ignored_name(const std::string& name)
{
    const std::string lower = base::to_lower(name);
    for (const char* exact : {"__pycache__", ".pytest_cache", ".ds_store", "desktop.ini", "thumbs.db"}) {
        if (lower == exact)
            return true;
    }
    if (lower.rfind("~$", 0) == 0 || (!lower.empty() && lower.back() == '~'))
        return true;
    for (const char* suffix : {".pyc", ".pyo", ".tmp", ".temp", ".swp", ".swo"}) {
        const std::string_view end(suffix);
        if (lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

// The declared paths and all their parent folders.
std::set<std::string> declared_set(const std::vector<std::string>& include_paths)
{
    std::set<std::string> declared;
    for (std::string path : include_paths) {
        std::replace(path.begin(), path.end(), '\\', '/');
        // For a\b\c.txt the set gets a/b/c.txt, a/b and a. The folders are needed because the walk
        // drops the contents of a skipped folder, so a declared file below __pycache__ would
        // otherwise be lost.
        while (!path.empty()) {
            declared.insert(path);
            const auto slash = path.rfind('/');
            path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
    }
    return declared;
}

// The last component is judged, but the exemption looks up the whole relative path: a declared
// a/x.tmp stays in while b/x.tmp is still skipped.
bool skipped(const std::string& relative, const std::set<std::string>& declared)
{
    const auto slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return ignored_name(name) && !declared.contains(relative);
}

// The file's digest, and whether it is a package digest.
std::pair<std::string, bool> file_digest(const fs::path& file, bool as_package)
{
    if (as_package) {
        // Hashing by members makes the digest independent of compression, timestamps and member
        // order, so saving the same parts again is no change. After the fallback the flag is
        // false, which keeps the path out of the package list.
        try {
            const formats::ZipArchive archive = formats::ZipArchive::open(file, formats::ZipOptions{});
            std::vector<std::pair<std::string, std::string>> members;
            for (const formats::ZipMember& member : archive.members())
                members.emplace_back(member.name, archive.read_all(member));
            return {package_digest(std::move(members)), true};
        } catch (const std::exception&) {
            // An archive that cannot be read is hashed as a plain file.
        }
    }
    return {base::sha256_file_hex(file), false};
}

struct Fingerprint {
    base::Map files;
    Value packages = Value::list();

    void add(const std::string& relative, const fs::path& file, bool as_package)
    {
        auto [digest, package] = file_digest(file, as_package);
        files.set(relative, std::move(digest));
        // A path is listed when its package digest succeeded, not when it was merely requested, so
        // the list tells how the stored digest was made.
        if (package)
            packages.append(relative);
    }
};

void walk_folder(const fs::path& root, const std::set<std::string>& declared, const std::set<std::string>& packages,
                 Fingerprint& print)
{
    // The set spreads a skip downwards: a skipped entry is recorded, so its children find it as
    // their parent and are recorded in turn. This relies on the walk giving a folder before its
    // contents.
    std::set<std::string> skipped_folders;
    for (const base::WalkEntry& entry : base::walk_tree(root)) {
        const auto slash = entry.relative.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : entry.relative.substr(0, slash);
        const bool inside_skipped = !parent.empty() && skipped_folders.contains(parent);
        if (inside_skipped || entry.kind == base::WalkEntry::Kind::Link || skipped(entry.relative, declared)) {
            skipped_folders.insert(entry.relative);
            continue;
        }
        if (entry.kind == base::WalkEntry::Kind::File)
            print.add(entry.relative, entry.path, packages.contains(entry.relative));
    }
}

bool is_digest(const Value& value)
{
    if (!value.is_text() || value.as_text().size() != 64)
        return false;
    return value.as_text().find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

std::string package_digest(std::vector<std::pair<std::string, std::string>> members)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    for (auto& [name, content] : members)
        keyed.emplace_back(std::move(name), base::sha256_hex(content));
    // Sorting follows hashing, so members with the same name are ordered by their content digests
    // and the input order does not matter.
    std::sort(keyed.begin(), keyed.end());
    base::Sha256 digest;
    for (const auto& [name, content_hex] : keyed) {
        digest.update(name);
        digest.update(std::string_view("\0", 1));
        std::string raw;
        // Two hex digits become one byte: "1f" gives 1 * 16 + 15 = 31, and 64 digits give 32 raw
        // bytes.
        for (std::size_t i = 0; i < content_hex.size(); i += 2)
            raw.push_back(static_cast<char>(base::hex_digit_value(content_hex[i]) * 16 +
                                            base::hex_digit_value(content_hex[i + 1])));
        digest.update(raw);
    }
    return digest.hexdigest();
}

std::optional<Value> snapshot_files(const fs::path& path, const std::vector<std::string>& include_paths,
                                    const std::vector<std::string>& package_paths)
{
    try {
        std::error_code error;
        if (path.empty() || base::is_reparse_point(path) || !fs::exists(path, error))
            return std::nullopt;
        const std::set<std::string> declared = declared_set(include_paths);
        std::set<std::string> package_set;
        for (std::string package : package_paths) {
            std::replace(package.begin(), package.end(), '\\', '/');
            package_set.insert(package);
        }
        Fingerprint print;
        if (fs::is_regular_file(path, error)) {
            const std::string name = base::path_utf8(path.filename());
            if (!skipped(name, declared))
                print.add(name, path, package_set.contains(name));
        } else {
            walk_folder(path, declared, package_set, print);
        }
        base::Map snapshot{{"schema_version", 1}, {"files", Value(std::move(print.files))}};
        if (!print.packages.items().empty())
            snapshot.set("packages", std::move(print.packages));
        return Value(std::move(snapshot));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool valid_baseline(const Value& value)
{
    if (!value.is_map())
        return false;
    const Value* version = value.get("schema_version");
    const Value* files = value.get("files");
    if (version == nullptr || !version->is_int() || version->small_int() != 1 || files == nullptr ||
        !files->is_map())
        return false;
    for (const base::MapEntry& entry : files->as_map()) {
        if (!entry.key.is_text() || !is_digest(entry.value))
            return false;
    }
    // The key count refuses unknown extra keys: two keys without packages, three with them. Each
    // listed package must also have its digest in files.
    const Value* packages = value.get("packages");
    if (packages == nullptr)
        return value.as_map().size() == 2;
    if (!packages->is_list() || value.as_map().size() != 3)
        return false;
    return std::all_of(packages->items().begin(), packages->items().end(), [&](const Value& package) {
        return package.is_text() && files->as_map().contains(package.as_text());
    });
}

bool files_edited(const fs::path& path, const Value& baseline, bool include_deleted)
{
    if (!valid_baseline(baseline))
        return false;
    // The baseline's paths are passed as declared, so a recorded file with an ignored name is
    // hashed again, while a new temporary file is no edit.
    std::vector<std::string> declared;
    for (const base::MapEntry& entry : baseline.get("files")->as_map())
        declared.push_back(entry.key.as_text());
    std::vector<std::string> packages;
    if (const Value* listed = baseline.get("packages")) {
        for (const Value& package : listed->items())
            packages.push_back(package.as_text());
    }
    const std::optional<Value> current = snapshot_files(path, declared, packages);
    if (!current)
        return false;
    const base::Map& before = baseline.get("files")->as_map();
    const base::Map& now = current->get("files")->as_map();
    // A package that can no longer be opened gets a plain file digest here, which differs from its
    // package digest and so counts as changed.
    for (const base::MapEntry& entry : now) {
        const Value* old = before.find(entry.key);
        if (old == nullptr || old->as_text() != entry.value.as_text())
            return true;
    }
    if (include_deleted) {
        for (const base::MapEntry& entry : before) {
            if (!now.contains(entry.key))
                return true;
        }
    }
    return false;
}

} // namespace zedo::mock_exam
