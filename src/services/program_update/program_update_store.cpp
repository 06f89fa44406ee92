// The program update store: pointers, tree validation, installation and roll-back.

#include "services/program_update/program_update_store.h"

#include <fstream>
#include <set>
#include <system_error>

#include "base/atomic_json.h"
#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "platform/https_client.h"
#include "services/program_update/program_update_config.h"
#include "services/small_file.h"

namespace zedo::services {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxStateFileBytes = 4u << 20;

// A link fails the check; a path that cannot be examined is an input/output failure.
void require_not_link(const fs::path& path)
{
    // symlink_status examines the path itself, whereas status would follow a link and report its
    // target. The reparse test adds Windows links that are not reported as symlinks, such as
    // junctions.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found) {
        throw base::FileSystemError("cannot examine " + base::path_utf8(path), base::path_utf8(path));
    }
    if (status.type() == fs::file_type::symlink || base::is_reparse_point(path)) {
        throw ProgramUpdateError("program directory/file is a link");
    }
}

// A file above the limit is treated like one that cannot be read and gives nullopt. Malformed JSON
// throws instead, so the callers here wrap this call in a try block.
std::optional<base::Value> read_json_file(const fs::path& path)
{
    const std::optional<std::string> text = read_small_file(path, kMaxStateFileBytes);
    if (!text || text->size() > kMaxStateFileBytes) {
        return std::nullopt;
    }
    return base::json::parse(*text);
}

std::string bootstrap_baseline(const fs::path& install_root, const std::string& fallback)
{
    try {
        const std::optional<base::Value> value = read_json_file(install_root / "program_bootstrap.json");
        const base::Value* version = value && value->is_map() ? value->get("baseline_version") : nullptr;
        if (version != nullptr && version->is_text()) {
            // Called for its exception alone: a text that is not a valid version lands in the
            // handler, and the fallback is used.
            version_tuple(version->as_text());
            return version->as_text();
        }
    } catch (const std::exception&) {
        // An unreadable or malformed bootstrap file is ignored; the constructor's baseline stays.
    }
    return fallback;
}

} // namespace

std::string builtin_update_base()
{
    return ZEDO_PROGRAM_UPDATE_BASE_VALUE;
}

std::string app_entry_name()
{
    return native_release_rules().entry_name;
}

fs::path default_update_data_root(const fs::path& install_root, const platform::EnvLookup& env)
{
    fs::path base;
    try {
        base = platform::local_app_data_base(env);
    } catch (const base::FileSystemError&) {
        base = platform::private_temp_fallback(env);
    }
    // Resolving the path, unifying its separators and lowering its case make different spellings
    // of one folder give the same identity. The first 16 hex digits of its hash, 64 bits, name the
    // data folder, so separate installations keep separate pointers.
    const std::string identity = base::to_lower(base::path_utf8(base::_resolved(install_root).make_preferred()));
    return base / base::utf8_path(platform::kAppFolderName) / "program_updates" /
           base::utf8_path(base::sha256_hex(identity).substr(0, 16));
}

ProgramUpdateStore::ProgramUpdateStore(const fs::path& install_root, ProgramUpdateStoreOptions options)
    : m_install_root(base::_resolved(install_root)), m_options(std::move(options))
{
    // A given data root is made absolute now, so a later change of the working folder does not
    // move it. The bootstrap file in the installation folder takes precedence over the baseline
    // from the options.
    m_data_root = m_options.data_root ? fs::absolute(*m_options.data_root)
                                      : default_update_data_root(m_install_root, m_options.env);
    m_baseline_version = bootstrap_baseline(m_install_root, m_options.baseline_version);
}

// Throws on the first difference and returns normally when the listed files match. The release
// must be verified already, since its sizes and hashes are the reference.
void ProgramUpdateStore::validate_tree(const fs::path& folder, const base::Value& release) const
{
    require_not_link(m_data_root);
    require_not_link(m_data_root / "versions");
    require_not_link(folder);
    for (const base::Value& record : release.get("files")->items()) {
        fs::path path = folder;
        for (const std::string& part : base::split(record.get("path")->as_text(), "/")) {
            path /= base::utf8_path(part);
            // Each level is examined, not just the file: for "lib/a/b.so" these are lib, lib/a and
            // lib/a/b.so. A link at any of them would lead the check to files outside the folder.
            require_not_link(path);
        }
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error || base::Integer(static_cast<unsigned long>(size)) != record.get("bytes")->as_int() ||
            file_hash(path) != record.get("sha256")->as_text()) {
            throw ProgramUpdateError("installed program integrity mismatch");
        }
    }
}

// Returns a version when the envelope verifies and its files are intact, and nullopt for any other
// state, including the empty map that stands for "no version". Each successful call hashes all
// listed files, so it is costly. The folder is derived from the signed version, not from a stored
// path.
std::optional<ProgramVersion> ProgramUpdateStore::read_pointer(const fs::path& file, base::Value* stored) const
{
    try {
        const std::optional<base::Value> envelope = read_json_file(file);
        if (!envelope) {
            return std::nullopt;
        }
        const base::Value release = verify_envelope(*envelope, m_options.public_key);
        const std::string version = release.get("version")->as_text();
        const fs::path folder = m_data_root / "versions" / base::utf8_path(version);
        validate_tree(folder, release);
        if (stored != nullptr) {
            *stored = *envelope;
        }
        return ProgramVersion{version, folder};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Tries the active pointer, then the previous one, then the installed baseline, so a damaged
// version folder leads to the next candidate instead of an error.
ProgramVersion ProgramUpdateStore::current() const
{
    const ProgramVersion baseline{m_baseline_version, m_install_root};
    std::optional<ProgramVersion> pointer = read_pointer(this->pointer());
    if (!pointer) {
        pointer = read_pointer(previous());
    }
    // The baseline wins when it is strictly newer, for example after a reinstallation: with
    // baseline 2.0 and pointer 1.5 the baseline runs. On a tie the pointer's version runs.
    if (pointer && !version_newer(m_baseline_version, pointer->version)) {
        return *pointer;
    }
    return baseline;
}

// Makes the previous version active again if it is intact and is not the one that failed.
// Otherwise the pointers are emptied, and current() falls back to the baseline.
void ProgramUpdateStore::rollback(const std::optional<std::string>& failed_version)
{
    base::Value stored;
    const std::optional<ProgramVersion> previous_pointer = read_pointer(previous(), &stored);
    if (previous_pointer && (!failed_version || previous_pointer->version != *failed_version)) {
        base::atomic_json(pointer(), stored);
        return;
    }
    if (previous_pointer) {
        // Emptying the active pointer alone would not be enough, because current() would then pick
        // the previous one, which here names the failed version. It is therefore cleared first.
        base::atomic_json(previous(), base::Value::map());
    }
    base::atomic_json(pointer(), base::Value::map());
}

void ProgramUpdateStore::_log(const std::exception& error) const
{
    // A failure can come before check_and_update has created the data folder, for instance when no
    // verification key exists, so the folder is made here.
    fs::create_directories(m_data_root);
    std::ofstream out(m_data_root / "update.log", std::ios::binary | std::ios::app);
    out << error_type_name(error) << ": " << error.what() << "\n";
    if (!out) {
        throw base::FileSystemError("cannot write update.log", base::path_utf8(m_data_root / "update.log"));
    }
}

bool ProgramUpdateStore::failed_release(const std::string& version) const
{
    try {
        const std::optional<base::Value> failed = read_json_file(m_data_root / "failed.json");
        const base::Value* named = failed && failed->is_map() ? failed->get("version") : nullptr;
        // The texts must match exactly. A missing file, another structure or malformed JSON means
        // that the release is not known to have failed.
        return named != nullptr && named->is_text() && named->as_text() == version;
    } catch (const std::exception&) {
        return false;
    }
}

// The first matching type wins, and both file system error types share one name. Types without a
// test here, such as the HTTP status and incomplete-read errors, are logged as "Error", so their
// message has to carry the detail.
std::string error_type_name(const std::exception& error)
{
    if (dynamic_cast<const ProgramUpdateError*>(&error) != nullptr)
        return "ProgramUpdateError";
    if (dynamic_cast<const platform::HttpError*>(&error) != nullptr)
        return "HttpError";
    if (dynamic_cast<const base::FileSystemError*>(&error) != nullptr)
        return "FileSystemError";
    if (dynamic_cast<const base::ValueError*>(&error) != nullptr)
        return "ValueError";
    if (dynamic_cast<const fs::filesystem_error*>(&error) != nullptr)
        return "FileSystemError";
    return "Error";
}

} // namespace zedo::services
