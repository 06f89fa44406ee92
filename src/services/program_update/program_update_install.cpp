// Installing a verified release: archive checks, extraction into a staging folder, validation and the swap into
// the version folder, then the pointers.

#include "services/program_update/program_update_store.h"

#include <fstream>
#include <set>
#include <system_error>

#include "base/atomic_json.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"

namespace zedo::services {
namespace fs = std::filesystem;

namespace {

// Octal Unix mode values. Masking the mode 0120777 with 0170000 leaves 0120000, a symbolic link;
// 0100644 leaves 0100000, a regular file.
constexpr std::uint32_t kSymlinkMode = 0120000;
constexpr std::uint32_t kFileTypeMask = 0170000;

// One member may use the whole size budget, since the member and total limits are equal. The raise
// hook turns ZIP faults into ProgramUpdateError, the type that the other checks of a release use.
formats::ZipOptions program_zip_options()
{
    formats::ZipOptions options;
    options.limits.max_members = static_cast<std::uint32_t>(kMaxReleaseFiles) + 1;
    options.limits.max_member_bytes = kMaxReleaseBytes;
    options.limits.max_total_bytes = kMaxReleaseBytes;
    options.messages.set(formats::ZipFault::encrypted, "unsafe program ZIP entry");
    // More members than a release may list, or a name twice, can never match the file list.
    options.messages.set(formats::ZipFault::too_many_members, "program ZIP file list mismatch");
    options.messages.set(formats::ZipFault::duplicate_member, "program ZIP file list mismatch");
    options.messages.raise = [](formats::ZipFault, const std::string& message) { throw ProgramUpdateError(message); };
    return options;
}

// The removal of the staging folder whatever way `install` ends.
struct StagingGuard {
    // After a successful swap the staging folder has moved away and the path no longer exists.
    // Exceptions are swallowed because one that left this destructor would terminate the program.
    fs::path path;
    ~StagingGuard()
    {
        try {
            base::remove_tree_no_follow(path);
        } catch (const std::exception&) {
            // A staging folder that cannot be removed is left behind; it is never read again.
        }
    }
};

void require_ordinary_folder(const fs::path& path)
{
    fs::create_directories(path);
    if (base::is_reparse_point(path)) {
        throw ProgramUpdateError("program directory/file is a link");
    }
}

// Compares names without regard to order. The member count is tested as well because a set hides
// repeats: with a and b listed, the members a, b, b give equal sets but 3 against 2.
void check_file_list(const formats::ZipArchive& archive, const base::Value& release)
{
    std::set<std::string> listed;
    for (const base::Value& record : release.get("files")->items()) {
        listed.insert(record.get("path")->as_text());
    }
    std::set<std::string> names;
    for (const formats::ZipMember& member : archive.members()) {
        names.insert(member.name);
    }
    if (archive.members().size() != listed.size() || names != listed) {
        throw ProgramUpdateError("program ZIP file list mismatch");
    }
}

// The returned reference points into the release, which must outlive it. After check_file_list has
// passed, each member name has a record.
const base::Value& record_of(const base::Value& release, const std::string& path)
{
    for (const base::Value& record : release.get("files")->items()) {
        if (record.get("path")->as_text() == path) {
            return record;
        }
    }
    throw ProgramUpdateError("program ZIP file list mismatch");
}

void copy_member(const formats::ZipArchive& archive, const formats::ZipMember& member, const fs::path& target)
{
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw base::FileSystemError("cannot write " + base::path_utf8(target), base::path_utf8(target));
    }
    archive.read(member, [&out](std::string_view chunk) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    });
    // Write errors inside the callback just mark the stream as failed. Closing flushes the
    // remaining buffer, so a full disk may first show here, and the test has to follow the close.
    out.close();
    if (!out) {
        throw base::FileSystemError("cannot write " + base::path_utf8(target), base::path_utf8(target));
    }
    // Executables and shared libraries must stay runnable once extracted.
    fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

} // namespace

// Expects a fresh staging folder. The name list is compared before anything is written, and each
// member's type and size before that member is written. File hashes are left to validate_tree,
// which install calls next.
void ProgramUpdateStore::extract(const fs::path& archive_path, const base::Value& release,
                                 const fs::path& staging) const
{
    const formats::ZipArchive archive = formats::ZipArchive::open(archive_path, program_zip_options());
    check_file_list(archive, release);
    for (const formats::ZipMember& member : archive.members()) {
        core_path(member.name);
        const base::Value& record = record_of(release, member.name);
        // The Unix mode sits in the upper 16 bits of a ZIP entry's external attributes.
        const bool link = ((member.external_attributes >> 16) & kFileTypeMask) == kSymlinkMode;
        // Bit 0 of the ZIP flags marks an encrypted member. The size stored in the archive must
        // equal the signed one.
        if (link || (member.flags & 1) != 0 ||
            base::Integer(static_cast<unsigned long>(member.uncompressed_size)) != record.get("bytes")->as_int()) {
            throw ProgramUpdateError("unsafe program ZIP entry");
        }
        // The path is built part by part, so "lib/a.so" becomes a file a.so in the folder lib with
        // the platform's own separators.
        fs::path target = staging;
        for (const std::string& part : base::split(member.name, "/")) {
            target /= base::utf8_path(part);
        }
        copy_member(archive, member, target);
    }
}

// Handles three cases: no folder of this version yet, an intact one that is kept, and a damaged
// one that is replaced. Staging must lie beside the target, so that the rename stays on one volume
// and no half-filled version folder appears.
void ProgramUpdateStore::place_version(const fs::path& staging, const fs::path& target,
                                       const base::Value& release) const
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as existing and goes through
    // the checks below.
    if (!fs::exists(fs::symlink_status(target, error))) {
        fs::rename(staging, target);
        return;
    }
    try {
        validate_tree(target, release);
        return; // An intact copy of the same version stays; the staging copy is discarded.
    } catch (const ProgramUpdateError&) {
        // A damaged copy is moved aside below.
    } catch (const base::FileSystemError&) {
        // So is a copy that cannot be read.
    }
    // validate_tree reports a link with the same exception type as damage, so both arrive here. A
    // link is refused instead of being moved aside.
    if (base::is_reparse_point(target)) {
        throw ProgramUpdateError("program directory/file is a link");
    }
    const fs::path quarantine =
        target.parent_path() /
        base::utf8_path(".quarantine-" + release.get("version")->as_text() + "-" + base::uuid4_hex());
    // A folder cannot be renamed onto one that still has content, so the damaged copy has to leave
    // first. If the second rename fails, it gets its old name back and the original error goes on
    // to the caller.
    fs::rename(target, quarantine);
    try {
        fs::rename(staging, target);
    } catch (...) {
        fs::rename(quarantine, target);
        throw;
    }
}

// Repeats the signature and version checks itself, so it does not rely on its caller having made
// them. The pointers are written last: a failure in any earlier step leaves the active version as
// it was.
ProgramVersion ProgramUpdateStore::install(const base::Value& envelope, const fs::path& archive)
{
    const base::Value release = verify_envelope(envelope, m_options.public_key);
    const std::string version = release.get("version")->as_text();
    if (!version_newer(version, current().version)) {
        throw ProgramUpdateError("program release is not newer");
    }
    // The size is compared before the hash, so a truncated archive is rejected without being read.
    // A file that cannot be examined counts as a mismatch too.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(archive, error);
    if (error || base::Integer(static_cast<unsigned long>(size)) != release.get("archive_bytes")->as_int() ||
        file_hash(archive) != release.get("archive_sha256")->as_text()) {
        throw ProgramUpdateError("program archive integrity mismatch");
    }
    // Holds the envelope to fall back to: that of the active pointer if it validates, otherwise
    // that of the previous pointer. read_pointer writes its output on success alone, so the empty
    // map remains when neither is usable.
    base::Value previous_value = base::Value::map();
    if (!read_pointer(pointer(), &previous_value)) {
        read_pointer(previous(), &previous_value);
    }
    require_ordinary_folder(m_data_root);
    require_ordinary_folder(m_data_root / "versions");
    // The guard comes before the folder is created, so a failure in any later step still removes
    // what was extracted.
    const StagingGuard staging{m_data_root / "versions" / base::utf8_path(".staging-" + base::uuid4_hex())};
    fs::create_directory(staging.path);
    extract(archive, release, staging.path);
    // Checks the hashes of the files as they now lie on the disk. Together with the name
    // comparison in extract, this ties the tree to the signed list.
    validate_tree(staging.path, release);
    const fs::path target = m_data_root / "versions" / base::utf8_path(version);
    place_version(staging.path, target, release);
    // The order matters if the process stops between the two writes: the active pointer then still
    // names the old version. Going from 1.1 to 1.2, previous becomes 1.1 first, then the active
    // pointer becomes 1.2.
    base::atomic_json(previous(), previous_value);
    base::atomic_json(pointer(), envelope);
    return ProgramVersion{version, target};
}

} // namespace zedo::services
