// The install of a downloaded subject release: archive checks, hardened extraction into a hidden staging
// folder, content validation, the move into `versions/N` and the pointer switch, with repair of a damaged copy
// of the active release and a rollback that keeps the previous state whenever a late step fails.

#include "services/subject_update/subject_update_store.h"

#include <set>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/subject_update/subject_store_paths.h"
#include "services/subject_update/subject_update_fs.h"

namespace zedo::services {
namespace fs = std::filesystem;
using namespace subject_store;

namespace {

// Turns a checked archive into the active release of a subject. install() verifies the archive,
// extracts and validates it in a staging folder, and leaves the visible change to activate(),
// which renames the folder to its version number and then replaces current.json. That last rename
// decides which release is active; up to it, a failure in activate() undoes the move. If the
// version folder is already taken, activate() adopts an intact copy or asks repair() to move a
// damaged one aside. The observer is told of each finished stage through step().
struct SubjectPaths {
    fs::path subject;
    fs::path versions;
    fs::path downloads;
};

SubjectPaths prepare_subject(const fs::path& root, const std::string& code) {
    check_code(code);
    std::error_code error;
    // Makes missing parents of the root as well. The error is not examined here because the loop
    // below handles the root itself.
    fs::create_directories(root, error);
    SubjectPaths paths{root / base::utf8_path(code), root / base::utf8_path(code) / "versions",
                       root / base::utf8_path(code) / "downloads"};
    // Parents come before children, so each folder has been through make_safe_folder before
    // anything is made inside it.
    for (const fs::path& folder : {root, paths.subject, paths.versions, paths.downloads}) {
        make_safe_folder(folder);
    }
    return paths;
}

void check_archive_file(const SubjectUpdateManifest& manifest, const fs::path& archive) {
    std::error_code error;
    const auto size = fs::file_size(archive, error);
    // The error is tested first, since the size means nothing after a failed call. Size and link
    // tests also come before the hash, which has to read the whole archive.
    if (error || subject_fs::is_link(archive) || static_cast<std::int64_t>(size) != manifest.archive_bytes) {
        refuse("archive size differs from the manifest");
    }
    try {
        if (base::sha256_file_hex(archive) != manifest.archive_sha256) refuse("archive SHA-256 differs from the manifest");
    } catch (const base::FileSystemError& failure) {
        refuse(std::string("cannot read archive: ") + failure.what());
    }
}

// The pointer members that identify a release; a repair needs all of them to match the active pointer.
std::string release_identity(const base::Value& pointer) {
    // The publication date and release notes are left out, so a release whose notes were reworded
    // still counts as the same one and can be repaired.
    base::Map identity;
    for (const char* key : {"schema_version", "subject_code", "version", "archive_sha256", "files", "entrypoints"}) {
        const base::Value* value = pointer.get(key);
        // A missing member is entered as an empty value, so both sides list the same keys and can
        // be compared as text.
        identity.set(base::Value(key), value ? *value : base::Value());
    }
    return base::json::dumps_canonical(base::Value(std::move(identity)));
}

} // namespace

// Serves both as the content written to current.json and as the reference that activate() and
// repair() compare with, so a member changed here affects both uses.
base::Value subject_release_pointer(const SubjectUpdateManifest& manifest) {
    base::Value files = base::Value::list();
    for (const SubjectUpdateFile& file : manifest.files) {
        files.append(base::Map{{"path", file.path}, {"bytes", file.bytes}, {"sha256", file.sha256}});
    }
    return base::Value(base::Map{{"schema_version", 1},
                                 {"subject_code", manifest.subject_code},
                                 {"version", manifest.version},
                                 {"published_at", manifest.published_at},
                                 {"release_notes", manifest.release_notes},
                                 {"archive_sha256", manifest.archive_sha256},
                                 {"files", std::move(files)},
                                 {"entrypoints", manifest.entrypoints_value()}});
}

SubjectUpdateStore::SubjectUpdateStore(fs::path data_root, SubjectPackageValidator package_validator,
                                       SubjectStoreLimits limits, SubjectInstallObserver observer)
    : m_root(fs::absolute(data_root)), m_validator(std::move(package_validator)), m_limits(limits),
      m_observer(std::move(observer)) {
    if (!m_validator) throw base::ValueError("subject update store needs a package validator");
    if (m_limits.max_files < 1 || m_limits.max_expanded_bytes < 1 || m_limits.max_compression_ratio < 1) {
        throw base::ValueError("subject update store limits must be at least 1");
    }
}

fs::path SubjectUpdateStore::download_path(const std::string& subject_code, std::int64_t version) const {
    // Preparing the folders is part of asking for the path, so the caller can write the archive
    // there at once. Version 7 gives downloads/release-7.zip.
    return prepare_subject(m_root, subject_code).downloads /
           base::utf8_path("release-" + std::to_string(version) + ".zip");
}

void SubjectUpdateStore::step(std::string_view name) const {
    // An exception from the observer is not caught here. It travels up like a failure of the stage
    // just finished, so an observer can also stop an install.
    if (m_observer) m_observer(name);
}

fs::path SubjectUpdateStore::install(const SubjectUpdateManifest& manifest, const fs::path& archive) const {
    const SubjectPaths paths = prepare_subject(m_root, manifest.subject_code);
    check_archive_file(manifest, archive);
    std::set<std::string> folded;
    for (const SubjectUpdateFile& file : manifest.files) {
        // Paths are compared after case folding, because "Img/a.png" and "img/A.png" would be the
        // same file on a file system that ignores case.
        if (!base::is_canonical_relative_path(file.path) || !folded.insert(base::casefold(file.path)).second) {
            refuse("manifest path is unsafe or listed twice: " + file.path);
        }
    }
    // Placed inside versions so that the later rename stays within one file system. The random
    // part keeps two installs of the same version apart, and the leading dot keeps the name from
    // being a plain version number.
    const fs::path staging =
        paths.versions / base::utf8_path(base::concat(".", std::to_string(manifest.version), "-", base::uuid4_hex(), ".staging"));
    // Removes the staging folder on every way out, including an adopted copy, where the staged
    // files are not needed. Errors are swallowed because a destructor must not throw while another
    // exception is on its way. The guard refers to paths.versions, so paths has to outlive it, as
    // it does by being declared earlier.
    struct StagingGuard {
        const fs::path& versions;
        fs::path path;
        ~StagingGuard() {
            try {
                if (!path.empty()) remove_exact(versions, path);
            } catch (...) {
            }
        }
    } guard{paths.versions, staging};
    make_safe_folder(staging);
    step("staged");
    extract(manifest, archive, staging);
    step("extracted");
    // Validation happens while the content is still in staging; a rejected package never gets a
    // version folder or a pointer.
    try {
        m_validator(manifest.subject_code, staging, manifest.entrypoints_value());
    } catch (const std::exception& error) {
        refuse(std::string("package validation failed: ") + error.what());
    }
    step("validated");
    activate(manifest, paths.subject, staging);
    return paths.versions / base::utf8_path(std::to_string(manifest.version));
}

// Handles three situations at the target. A free name gets the staged folder, an intact copy that
// the active pointer does not name is adopted, and anything else goes to repair(), which refuses
// or clears the name. If current.json names 6 and an intact folder 7 exists, installing 7 only
// switches the pointer.
void SubjectUpdateStore::activate(const SubjectUpdateManifest& manifest, const fs::path& subject,
                                  const fs::path& staging) const {
    const fs::path versions = subject / "versions";
    const fs::path target = versions / base::utf8_path(std::to_string(manifest.version));
    const base::Value pointer = subject_release_pointer(manifest);
    // A complete copy of this release that no pointer names yet is what an install stopped between the move
    // and the pointer switch leaves behind; it is taken as it is instead of blocking every later install.
    bool adopt = false;
    std::optional<fs::path> quarantined;
    if (occupied(target)) {
        const std::optional<base::Value> active = read_json_object(subject / "current.json");
        const bool named = active && release_identity(*active) == release_identity(pointer);
        // The copy is checked against the pointer built from this manifest, not against the one on
        // disk, which names another release or is missing.
        adopt = !named && !subject_fs::is_link(target) && pointer_valid(manifest.subject_code, pointer, target);
        // repair() returns only after it has moved the old folder away, so the target name is free
        // for the rename below.
        if (!adopt) quarantined = repair(manifest, subject);
    }
    bool moved = false;
    // Lies beside current.json, so the final rename replaces it within one folder and a reader
    // finds either the old pointer or the new one.
    const fs::path temp = subject / base::utf8_path("current." + base::uuid4_hex() + ".tmp");
    try {
        if (!adopt) {
            fs::rename(staging, target);
            // Set only after the rename succeeded; the rollback must not delete a target that this
            // call did not put there, such as an adopted copy.
            moved = true;
            subject_fs::sync_folder(versions);
        }
        step("moved");
        {
            subject_fs::ExclusiveFile file(temp);
            file.write(base::json::dumps_indented(pointer, true));
            // Syncing before the rename matters: otherwise a power loss could leave current.json
            // in place with incomplete content.
            file.finish();
        }
        step("pointer_written");
        // This is the switch to the new release. The only call after it in this block is
        // sync_folder, which is noexcept, so the rollback never runs with the new pointer in
        // place.
        fs::rename(temp, subject / "current.json");
        subject_fs::sync_folder(subject);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        // The new folder goes first, because the quarantined one needs the same name back.
        if (moved) remove_exact(versions, target);
        if (quarantined) {
            if (occupied(target))
                refuse("quarantined copy cannot be restored: " + base::path_utf8(*quarantined));
            fs::rename(*quarantined, target, ignored);
        }
        // A SubjectPackageError is passed on unchanged; other errors are wrapped so that the
        // caller learns that activation failed.
        if (dynamic_cast<const SubjectPackageError*>(&error) != nullptr) throw;
        refuse(std::string("cannot activate the release: ") + error.what());
    }
    // Stands outside the try block, so an observer that throws here no longer causes a rollback.
    step("switched");
}

// Moves the target aside only if the active pointer names this very release, the folder holds no
// links and its content no longer matches the pointer. Each refusal comes before the rename and
// leaves the disk as it was. The returned path is what activate() needs to put the old copy back.
std::optional<fs::path> SubjectUpdateStore::repair(const SubjectUpdateManifest& manifest, const fs::path& subject) const {
    const fs::path versions = subject / "versions";
    const fs::path target = versions / base::utf8_path(std::to_string(manifest.version));
    const fs::path pointer_path = subject / "current.json";
    if (subject_fs::is_link(pointer_path)) refuse("current.json is a link");
    const std::optional<base::Value> pointer = read_json_object(pointer_path);
    if (!pointer || release_identity(*pointer) != release_identity(subject_release_pointer(manifest))) {
        refuse("version folder of another release is immutable: " + base::path_utf8(target));
    }
    // symlink_status does not follow links, so a link to a folder is not taken for a folder.
    if (subject_fs::is_link(target) || !fs::is_directory(fs::symlink_status(target))) {
        refuse("version folder is not a plain folder: " + base::path_utf8(target));
    }
    for (const base::WalkEntry& entry : base::walk_tree(target)) {
        if (entry.kind == base::WalkEntry::Kind::Link || subject_fs::is_link(entry.path)) {
            refuse("version folder holds a link: " + entry.relative);
        }
    }
    // Reached by a second install of a release that is active and undamaged; it is refused here,
    // and the staging guard discards the new copy.
    if (pointer_valid(manifest.subject_code, *pointer, target)) refuse("an intact version is never replaced");
    const fs::path quarantine =
        versions / base::utf8_path(".quarantine-" + std::to_string(manifest.version) + "-" + base::uuid4_hex());
    if (!inside(versions, quarantine) || quarantine.parent_path() != versions) refuse("quarantine path is unsafe");
    // Renamed rather than deleted, so that the old copy can return if a later step fails.
    fs::rename(target, quarantine);
    subject_fs::sync_folder(versions);
    step("quarantined");
    return quarantine;
}

} // namespace zedo::services
