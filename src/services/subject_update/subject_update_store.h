#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "services/subject_update/subject_update_contracts.h"

// The per-user store of downloaded subject releases: versioned folders, a pointer to the active one, and the
// hardened install that checks, extracts, validates and switches a downloaded archive.
namespace zedo::services {

/// Every archive, layout and validation failure of the store.
class SubjectPackageError : public SubjectUpdateFailure {
public:
    using SubjectUpdateFailure::SubjectUpdateFailure;
    std::string_view type_name() const override { return "SubjectPackageError"; }
};

/// Checks a complete content tree of a subject (code, content folder, entry-point map) and throws when it is
/// not valid. The application passes the content registry's package validation; the store and the update
/// service never look into content themselves.
using SubjectPackageValidator =
    std::function<void(const std::string& subject_code, const std::filesystem::path& content_root,
                       const base::Value& entrypoints)>;

/// Limits of one archive, each at least 1.
struct SubjectStoreLimits {
    std::uint32_t max_files = 20000;
    std::uint64_t max_expanded_bytes = 2147483648ULL;
    std::uint64_t max_compression_ratio = 200;
};

/// Told the name of each install step once it is done ("staged", "member" after each file, "extracted",
/// "validated", "quarantined", "moved", "pointer_written", "switched"); lets a test stop the process at any step.
using SubjectInstallObserver = std::function<void(std::string_view step)>;

/// Versioned subject releases under `data_root`/<code>: `current.json`, `versions/N`, `downloads`.
class SubjectUpdateStore {
public:
    /// Throws base::ValueError for a missing validator or a limit below 1.
    SubjectUpdateStore(std::filesystem::path data_root, SubjectPackageValidator package_validator,
                       SubjectStoreLimits limits = {}, SubjectInstallObserver observer = {});

    /// The store root; the service places its downloads under <root>/<code>/downloads.
    const std::filesystem::path& data_root() const { return m_root; }

    /// Where the service downloads release `version` of a subject (<code>/downloads/release-N.zip), after the
    /// store folders on the way were made safe, so that a planted link never redirects the download.
    std::filesystem::path download_path(const std::string& subject_code, std::int64_t version) const;

    /// Checks the archive against the manifest, extracts it into a hidden staging folder, validates the
    /// content, moves it to `versions/N` and switches `current.json`; returns `versions/N`. The active pointer
    /// and version survive every failure. Throws SubjectPackageError.
    std::filesystem::path install(const SubjectUpdateManifest& manifest, const std::filesystem::path& archive) const;

    /// The folder of the active version when it is complete and valid, else nothing.
    std::optional<std::filesystem::path> resolve_current(const std::string& subject_code) const;

    /// The version number of `resolve_current`, or 0.
    std::int64_t installed_version(const std::string& subject_code) const;

    /// Removes every numbered version folder but the active one and the newest older one, and empties
    /// `downloads`. Hidden staging and quarantine folders stay.
    void cleanup_subject(const std::string& subject_code) const;

private:
    struct Resolved {
        std::filesystem::path folder;
        std::int64_t version = 0;
    };
    std::optional<Resolved> resolve(const std::string& subject_code) const;
    bool pointer_valid(const std::string& code, const base::Value& pointer, const std::filesystem::path& folder) const;
    void extract(const SubjectUpdateManifest& manifest, const std::filesystem::path& archive,
                 const std::filesystem::path& staging) const;
    std::optional<std::filesystem::path> repair(const SubjectUpdateManifest& manifest,
                                                const std::filesystem::path& subject) const;
    void activate(const SubjectUpdateManifest& manifest, const std::filesystem::path& subject,
                  const std::filesystem::path& staging) const;
    void step(std::string_view name) const;

    std::filesystem::path m_root;
    SubjectPackageValidator m_validator;
    SubjectStoreLimits m_limits;
    SubjectInstallObserver m_observer;
};

/// The pointer record (`current.json`) that installing this manifest writes.
base::Value subject_release_pointer(const SubjectUpdateManifest& manifest);

} // namespace zedo::services
