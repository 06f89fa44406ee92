#pragma once

// The per-user store of installed program releases of one installation folder: it fetches, verifies and
// installs signed releases, keeps the `current`/`previous` pointers and rolls a failed release back. The
// installation folder itself is never written.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "platform/environment.h"
#include "services/program_update/program_release.h"

namespace zedo::platform {
class HttpsOpener;
}

namespace zedo::services {

/// The program version to run: its N.N.N text and the folder that holds the application executable.
struct ProgramVersion {
    std::string version;
    std::filesystem::path root;
};

/// One progress report of `check_and_update`: "checking", "retrying", "downloading", "installing" or
/// "offline", with byte counts during downloads (0 otherwise).
struct ProgramUpdateProgress {
    std::string phase;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
};
using ProgramUpdateCallback = std::function<void(const ProgramUpdateProgress&)>;

/// The HTTPS origin of the release server built into the program (ZEDO_PROGRAM_UPDATE_BASE).
std::string builtin_update_base();

/// The name of the application's executable in a version folder on this platform.
std::string app_entry_name();

/// Choices of a store beyond its installation folder. The defaults are the product's.
struct ProgramUpdateStoreOptions {
    /// The update data folder; derived from the installation folder when absent.
    std::optional<std::filesystem::path> data_root;
    /// Replaces the built-in verification key.
    std::optional<ReleasePublicKey> public_key;
    std::string baseline_version = "1.1.4";
    /// The release server's origin ("https://host[:port]").
    std::string origin = builtin_update_base();
    /// Pauses after the first and second transient failure of a fetch.
    std::chrono::milliseconds first_retry_wait{1000};
    std::chrono::milliseconds second_retry_wait{2000};
    /// Where LOCALAPPDATA and the fallbacks are looked up.
    platform::EnvLookup env = platform::process_env;
};

/// The store's update data folder for an installation folder: the per-user local data folder (or its private
/// temporary stand-in) + "KarvoZEDO/program_updates/" + the first 16 hexadecimal digits of the SHA-256 of the
/// lower-cased resolved installation path.
std::filesystem::path default_update_data_root(const std::filesystem::path& install_root,
                                               const platform::EnvLookup& env = platform::process_env);

class ProgramUpdateStore {
public:
    explicit ProgramUpdateStore(const std::filesystem::path& install_root, ProgramUpdateStoreOptions options = {});

    const std::filesystem::path& install_root() const { return m_install_root; }
    const std::filesystem::path& data_root() const { return m_data_root; }
    /// `current.json` and `previous.json` in the data root.
    std::filesystem::path pointer() const { return m_data_root / "current.json"; }
    std::filesystem::path previous() const { return m_data_root / "previous.json"; }
    /// The constructor's baseline, replaced by a valid `baseline_version` of `program_bootstrap.json`.
    const std::string& baseline_version() const { return m_baseline_version; }
    const std::optional<ReleasePublicKey>& public_key() const { return m_options.public_key; }
    const std::string& origin() const { return m_options.origin; }

    /// The active version: a valid pointer not older than the baseline, else the baseline. Re-hashes every file
    /// of each candidate it reads.
    ProgramVersion current() const;

    /// Installs a verified release from its archive and makes it active. ProgramUpdateError or
    /// FileSystemError on any refusal; the pointers change only in the last step.
    ProgramVersion install(const base::Value& envelope, const std::filesystem::path& archive);

    /// Points the store back at the previous release, or at the baseline when the previous one is invalid or
    /// is the failed version itself.
    void rollback(const std::optional<std::string>& failed_version = std::nullopt);

    /// Appends "<type name>: <message>" to `update.log`.
    void _log(const std::exception& error) const;

    /// Fetches the signed release, installs it when it is newer and not recorded as failed, and returns the
    /// version to run. Without `strict` every failure is logged, reported as "offline" and the version that
    /// was active is returned; with `strict` it propagates. `opener` defaults to the real HTTPS client.
    ProgramVersion check_and_update(const ProgramUpdateCallback& progress = {}, platform::HttpsOpener* opener = nullptr,
                                    bool strict = false);

private:
    std::optional<ProgramVersion> read_pointer(const std::filesystem::path& file, base::Value* stored = nullptr) const;
    void validate_tree(const std::filesystem::path& folder, const base::Value& release) const;
    void extract(const std::filesystem::path& archive, const base::Value& release,
                 const std::filesystem::path& staging) const;
    void place_version(const std::filesystem::path& staging, const std::filesystem::path& target,
                       const base::Value& release) const;
    bool failed_release(const std::string& version) const;

    std::filesystem::path m_install_root;
    ProgramUpdateStoreOptions m_options;
    std::filesystem::path m_data_root;
    std::string m_baseline_version;
};

/// The type name under which an error is logged ("ProgramUpdateError", "HttpError", "FileSystemError", ...).
std::string error_type_name(const std::exception& error);

} // namespace zedo::services
