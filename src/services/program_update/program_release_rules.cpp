// The release path rule and the validation of a release record.

#include "services/program_update/program_release.h"

#include <algorithm>
#include <set>

#include "base/hash.h"
#include "base/text.h"

namespace zedo::services {
namespace {

bool is_lower_hex64(const base::Value* value)
{
    // Null counts as a failure, so callers can pass the result of get directly. Upper-case digits
    // are refused, which leaves each hash a single spelling.
    if (value == nullptr || !value->is_text() || value->as_text().size() != 64) {
        return false;
    }
    return std::all_of(value->as_text().begin(), value->as_text().end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An integer that is not a boolean, within [low, high].
bool integer_in(const base::Value* value, long long low, long long high)
{
    if (value == nullptr || !value->is_int()) {
        return false;
    }
    const base::Integer& number = value->as_int();
    // The bounds must fit in a long, which has 32 bits on Windows; the largest one passed in this
    // code, 536870912, does.
    return number >= static_cast<long>(low) && number <= static_cast<long>(high);
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Windows reserves these names whatever the letter case or extension, so only the text before the
// first dot is compared: "NUL.txt" and "Com1.dll" match, "com10" does not.
bool is_device_name(std::string_view part)
{
    const std::string stem = ascii_lower(part.substr(0, part.find('.')));
    static const std::set<std::string> plain = {"con", "prn", "aux", "nul"};
    if (plain.count(stem) != 0) {
        return true;
    }
    return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

bool safe_part(std::string_view part)
{
    if (part.empty() || part == "." || part == ".." || part.find("..") != std::string_view::npos) {
        return false;
    }
    // Windows drops trailing dots and spaces, so "a.dll." and "a.dll" could name the same file.
    // back() needs the emptiness test above to have run first.
    if (part.back() == '.' || part.back() == ' ' || is_device_name(part)) {
        return false;
    }
    // Without the cast, bytes of UTF-8 characters would be negative where char is signed and would
    // be refused as control characters.
    return std::none_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// "libQt6Core.so.6" and "libQt6Core.so.6.4.2": a shared object followed by numeric version parts.
bool versioned_shared_object(std::string_view name)
{
    const std::size_t at = name.find(".so.");
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    for (const std::string& piece : base::split(name.substr(at + 4), ".")) {
        // all_of is true for an empty range, so a name ending in ".so." needs the separate test
        // for an empty piece.
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
    }
    return true;
}

bool admitted_top_level(std::string_view name, const ReleaseRules& rules)
{
    const std::string lower = ascii_lower(name);
    for (const std::string& suffix : rules.top_level_suffixes) {
        // The strict size test refuses a bare ".dll". The name is lowered but the suffix is not,
        // so suffixes in the rules must be lower-case.
        if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    if (std::find(rules.top_level_names.begin(), rules.top_level_names.end(), name) != rules.top_level_names.end()) {
        return true;
    }
    return rules.versioned_shared_objects && versioned_shared_object(name);
}

bool is_entry(std::string_view path, const ReleaseRules& rules)
{
    // Compares the whole path, so a file with the entry's name inside "plugins" does not count as
    // the entry.
    return rules.entry_case_insensitive ? ascii_lower(path) == ascii_lower(rules.entry_name) : path == rules.entry_name;
}

void validate_header(const base::Value& release, const ReleaseRules& rules)
{
    if (!release.is_map() || !integer_in(release.get("schema_version"), 1, 1)) {
        throw ProgramUpdateError("invalid program manifest");
    }
    const base::Value* version = release.get("version");
    if (version == nullptr || !version->is_text()) {
        throw ProgramUpdateError("invalid program version");
    }
    // Called only for its exception. It has to precede the URL test, which builds on the version:
    // "1.2.3" requires "/static/program-updates/1.2.3/package.zip".
    version_tuple(version->as_text());
    const base::Value* platform = release.get("platform");
    if (platform == nullptr || !platform->is_text() || platform->as_text() != rules.platform) {
        throw ProgramUpdateError("wrong program platform");
    }
    const base::Value* url = release.get("archive_url");
    if (url == nullptr || !url->is_text() ||
        url->as_text() != std::string(UPDATE_PATH) + version->as_text() + "/package.zip") {
        throw ProgramUpdateError("invalid program archive URL");
    }
    if (!integer_in(release.get("archive_bytes"), 1, kMaxReleaseBytes) ||
        !is_lower_hex64(release.get("archive_sha256"))) {
        throw ProgramUpdateError("invalid program archive size/hash");
    }
}

} // namespace

const ReleaseRules& windows_release_rules()
{
    // The values are matched to the fields of ReleaseRules by position, so reordering or inserting
    // a field there means changing both rule sets.
    static const ReleaseRules rules{"windows-x86", "KarvoZEDOApp.exe",         true, {".exe", ".dll", ".manifest"}, {},
                                    false,         {"plugins", "translations"}};
    return rules;
}

const ReleaseRules& linux_release_rules()
{
    static const ReleaseRules rules{
        "linux-x86_64", "KarvoZEDOApp", false, {".so"}, {"KarvoZEDOApp"}, true, {"plugins", "translations"}};
    return rules;
}

const ReleaseRules& native_release_rules()
{
#ifdef _WIN32
    return windows_release_rules();
#else
    return linux_release_rules();
#endif
}

std::string core_path(std::string_view path, const ReleaseRules& rules)
{
    // Windows reads a backslash as a separator and a colon as part of a drive or stream name. Both
    // are refused before the split, which knows only "/".
    if (path.empty() || path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) {
        throw ProgramUpdateError("unsafe program path");
    }
    const std::vector<std::string> parts = base::split(path, "/");
    // A leading, trailing or doubled slash leaves an empty part, which safe_part refuses, so
    // absolute paths fail here as well.
    if (!std::all_of(parts.begin(), parts.end(), [](const std::string& part) { return safe_part(part); })) {
        throw ProgramUpdateError("unsafe program path");
    }
    // A lone name must pass the top-level rule, while a longer path is judged by its first folder:
    // "plugins/platforms/x.dll" passes through "plugins", and "data/x.dll" is refused.
    if (parts.size() == 1) {
        if (!admitted_top_level(parts[0], rules)) {
            throw ProgramUpdateError("program release cannot contain subject data");
        }
    } else if (std::find(rules.runtime_folders.begin(), rules.runtime_folders.end(), parts[0]) ==
               rules.runtime_folders.end()) {
        throw ProgramUpdateError("program release cannot contain subject resources");
    }
    return std::string(path);
}

void validate_release(const base::Value& release, const ReleaseRules& rules)
{
    validate_header(release, rules);
    const base::Value* files = release.get("files");
    if (files == nullptr || !files->is_list() || files->size() < 1 || files->size() > kMaxReleaseFiles) {
        throw ProgramUpdateError("invalid program file list");
    }
    std::set<std::string> seen;
    // An arbitrary-precision sum cannot overflow, which matters because a single record's size has
    // no upper limit in the loop.
    base::Integer total = 0;
    bool entry = false;
    for (const base::Value& record : files->items()) {
        const base::Value* path = record.is_map() ? record.get("path") : nullptr;
        if (path == nullptr || !path->is_text()) {
            throw ProgramUpdateError("unsafe program path");
        }
        core_path(path->as_text(), rules);
        // Compared in lower case, because "App.dll" and "app.dll" would overwrite each other on a
        // file system that ignores letter case.
        if (!seen.insert(base::to_lower(path->as_text())).second) {
            throw ProgramUpdateError("duplicate program file");
        }
        const base::Value* bytes = record.get("bytes");
        // Zero is allowed for empty files; a negative size would lower the total and let other
        // files exceed the limit.
        if (bytes == nullptr || !bytes->is_int() || bytes->as_int() < 0 || !is_lower_hex64(record.get("sha256"))) {
            throw ProgramUpdateError("invalid program file record");
        }
        total += bytes->as_int();
        entry = entry || is_entry(path->as_text(), rules);
    }
    // Both conditions concern the whole list and can be judged only after the loop. A total of
    // exactly 536870912 still passes.
    if (total > static_cast<long>(kMaxReleaseBytes) || !entry) {
        throw ProgramUpdateError("missing program entry or excessive release size");
    }
}

std::string file_hash(const std::filesystem::path& path)
{
    return base::sha256_file_hex(path);
}

} // namespace zedo::services
