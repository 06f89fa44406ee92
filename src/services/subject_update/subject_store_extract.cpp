// Hardened extraction of a release archive: the member set, types, sizes and compression ratios are checked
// against the manifest and the limits before anything is written, and every file is written exclusively and
// checked against its size and SHA-256 as it is inflated.

#include <map>
#include <set>

#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "services/subject_update/subject_store_paths.h"
#include "services/subject_update/subject_update_fs.h"
#include "services/subject_update/subject_update_store.h"

namespace zedo::services {
namespace fs = std::filesystem;
using namespace subject_store;

namespace {

// The upper 16 bits of a member's external attributes can carry a Unix mode, and these octal
// values pick the file type out of it. A mode of 0100644 masked with 0170000 gives 0100000, a
// regular file, while a symbolic link gives 0120000.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegular = 0100000;

// The per-member and the total byte limit get the same value, so a single member may use up the
// whole expansion budget.
formats::ZipOptions zip_options(const SubjectStoreLimits& limits) {
    formats::ZipOptions options;
    options.limits.max_members = limits.max_files;
    options.limits.max_member_bytes = limits.max_expanded_bytes;
    options.limits.max_total_bytes = limits.max_expanded_bytes;
    options.limits.max_ratio = limits.max_compression_ratio;
    // Raising the reader's faults as SubjectPackageError lets extract rethrow them unchanged
    // instead of wrapping them in its generic message.
    options.messages.raise = [](formats::ZipFault, const std::string& message) {
        throw SubjectPackageError("archive refused: " + message);
    };
    // Names equal after case folding are one file on Windows; the reader refuses them as duplicates.
    options.identity = [](std::string_view name) { return base::casefold(name); };
    return options;
}

// The caller passes the same total and names for each member, so the size limit and the alias test
// cover the whole archive. After the last call, names holds the folded member set that extract
// compares with the manifest.
void check_member(const formats::ZipMember& member, const SubjectStoreLimits& limits, std::uint64_t& total,
                  std::set<std::string>& names) {
    if (!base::is_canonical_relative_path(member.name) || member.is_directory()) {
        refuse("archive member name is not a canonical file path: " + member.name);
    }
    if (!names.insert(base::casefold(member.name)).second) refuse("archive members alias after case folding: " + member.name);
    // Type 0 is accepted because an archive written without Unix modes leaves these bits clear.
    const std::uint32_t type = (member.external_attributes >> 16) & kUnixTypeMask;
    if (type != 0 && type != kUnixRegular) refuse("archive member is a link or special file: " + member.name);
    if ((member.flags & 1) != 0) refuse("archive member is encrypted: " + member.name);
    total += member.uncompressed_size;
    if (total > limits.max_expanded_bytes) refuse("archive expands beyond the limit");
    // A member that claims output from zero compressed bytes has no finite ratio and is refused
    // before the ratio is computed. Empty members skip the test.
    if (member.uncompressed_size > 0 &&
        (member.compressed_size == 0 ||
         formats::exceeds_ratio(member.uncompressed_size, member.compressed_size, limits.max_compression_ratio))) {
        refuse("archive member compression ratio is over the limit: " + member.name);
    }
}

// Parent folders are made one level at a time, so each is known to be a plain folder before
// anything is created below it. For "a/b/c.txt" this makes staging/a, then staging/a/b, and
// returns staging/a/b/c.txt without creating the file. The staging folder must already exist.
fs::path destination_of(const fs::path& staging, const std::string& name) {
    fs::path destination = staging;
    const std::vector<std::string> parts = base::split(name, "/");
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        destination /= fs::u8path(parts[i]);
        if (!inside(staging, destination)) refuse("archive member escapes the staging folder: " + name);
        make_safe_folder(destination);
    }
    destination /= fs::u8path(parts.back());
    if (!inside(staging, destination)) refuse("archive member escapes the staging folder: " + name);
    if (occupied(destination)) refuse("archive member destination exists: " + name);
    return destination;
}

void write_member(const formats::ZipArchive& zip, const formats::ZipMember& member, const SubjectUpdateFile& file,
                  const fs::path& destination) {
    subject_fs::ExclusiveFile out(destination);
    base::Sha256 hash;
    std::uint64_t written = 0;
    zip.read(member, [&](std::string_view chunk) {
        written += chunk.size();
        // The count is tested before the write, so a chunk that would pass the declared size never
        // reaches the disk.
        if (written > static_cast<std::uint64_t>(file.bytes)) refuse("archive member writes more than declared: " + file.path);
        out.write(chunk);
        hash.update(chunk);
    });
    out.finish();
    // The test inside the loop only catches excess data; a member that ends early is caught here,
    // together with changed content of the right length.
    if (written != static_cast<std::uint64_t>(file.bytes) || hash.hexdigest() != file.sha256) {
        refuse("archive member differs from the manifest: " + file.path);
    }
}

} // namespace

// Works in two passes: the first checks all members and writes nothing, the second writes them. A
// refusal in the second pass can leave earlier members in staging, since nothing is removed here.
void SubjectUpdateStore::extract(const SubjectUpdateManifest& manifest, const fs::path& archive,
                                 const fs::path& staging) const {
    // The map points into manifest.files and is keyed by folded path, the same folding used for
    // member names, so letter case does not affect the match.
    std::map<std::string, const SubjectUpdateFile*> listed;
    for (const SubjectUpdateFile& file : manifest.files) listed[base::casefold(file.path)] = &file;
    try {
        const formats::ZipArchive zip = formats::ZipArchive::open(archive, zip_options(m_limits));
        if (zip.members().size() > m_limits.max_files) refuse("archive has too many members");
        std::uint64_t total = 0;
        std::set<std::string> names;
        for (const formats::ZipMember& member : zip.members()) check_member(member, m_limits, total, names);
        std::set<std::string> expected;
        for (const auto& entry : listed) expected.insert(entry.first);
        // Comparing whole sets refuses extra and missing members alike, and guarantees that the
        // listed.at lookup below finds its entry.
        if (names != expected) refuse("archive members differ from the manifest files");
        std::set<std::string> extracted;
        for (const formats::ZipMember& member : zip.members()) {
            const SubjectUpdateFile& file = *listed.at(base::casefold(member.name));
            if (member.uncompressed_size != static_cast<std::uint64_t>(file.bytes)) {
                refuse("archive member size differs from the manifest: " + member.name);
            }
            write_member(zip, member, file, destination_of(staging, member.name));
            extracted.insert(base::casefold(member.name));
            step("member");
        }
        if (extracted != expected) refuse("not every manifest file was extracted");
    } catch (const SubjectPackageError&) {
        // Refusals keep their own message; other standard exceptions, such as file system errors,
        // are turned into SubjectPackageError below, so callers handle one type.
        throw;
    } catch (const std::exception& error) {
        refuse(std::string("cannot read the archive: ") + error.what());
    }
}

} // namespace zedo::services
