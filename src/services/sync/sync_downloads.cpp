// The sync client's file side: the device id, the canonical snapshot bytes, and the snapshot and image
// downloads, each checked against its digest before it replaces its target.

#include <algorithm>

#include "base/atomic_file.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/text.h"
#include "services/sync/sync_client.h"

namespace zedo::services::sync {
namespace {

namespace fs = std::filesystem;

// Spelling out the ranges keeps the test independent of the C locale and valid for negative char
// values, unlike isalnum.
bool device_id_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '-';
}

bool ascii_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool lower_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

// Returns the bare file name only for 64 lower-case hexadecimal digits, a dot and a purely
// alphanumeric extension, so the result holds no folder separator and no second dot. A name ending
// in ".png" has 68 characters.
std::optional<std::string> sync_upload_name(std::string_view path)
{
    constexpr std::string_view kFolder = "uploads/sync/";
    if (!path.starts_with(kFolder)) {
        return std::nullopt;
    }
    const std::string_view name = path.substr(kFolder.size());
    // More than 65 characters means at least one after the dot. This test must precede the
    // iterator arithmetic and the access to name[64], which would run past the end of a shorter
    // name.
    const bool digest_ok = name.size() > 65 && std::all_of(name.begin(), name.begin() + 64, lower_hex);
    const bool extension_ok =
        digest_ok && name[64] == '.' && std::all_of(name.begin() + 65, name.end(), ascii_alnum);
    return extension_ok ? std::optional<std::string>(name) : std::nullopt;
}

std::optional<std::string> referenced_sync_file(std::string_view reference)
{
    std::string path(reference);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view rest = path;
    if (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    if (rest.starts_with("assets/")) {
        rest.remove_prefix(7);
    }
    return sync_upload_name(rest);
}

// The final newline is part of what is hashed and counted, so dropping it would make every
// snapshot miss the manifest's digest and size.
std::string canonical_json_bytes(const base::Value& value)
{
    return base::json::dumps_canonical(value) + "\n";
}

std::string load_or_create_device_id(const fs::path& path)
{
    std::string stored;
    try {
        stored = base::read_small_file(path, 4096).value_or("");
    } catch (const std::exception&) {
        stored.clear(); // an unreadable file counts as empty
    }
    const std::string_view id = base::ascii_trim(stored);
    // A stored id that fails these limits is replaced, not repaired. A generated one has 8
    // characters of prefix plus 32 hexadecimal digits, 40 in all, and so passes on the next start.
    if (id.size() >= 24 && id.size() <= 128 && std::all_of(id.begin(), id.end(), device_id_char)) {
        return std::string(id);
    }
    const std::string fresh = "windows-" + base::uuid4_hex();
    // Saved before it is returned: if the write throws, the caller never gets an id that the next
    // start would not find again.
    base::atomic_write_bytes(path, fresh);
    return fresh;
}

std::string SyncClient::download_snapshot(const Manifest& manifest, const fs::path& target)
{
    // The digest is taken over the re-serialised canonical form, not the bytes received, so
    // spacing in the reply has no influence.
    const std::string bytes = canonical_json_bytes(request_json("GET", "/app/sync/snapshot"));
    const std::string digest = base::sha256_hex(bytes);
    // Both tests come before the write, so a mismatch leaves the target as it was.
    if (digest != manifest.snapshot_sha256 || static_cast<std::int64_t>(bytes.size()) != manifest.snapshot_bytes) {
        throw SnapshotIntegrityError("snapshot hash or size does not match manifest");
    }
    base::atomic_write_bytes(target, bytes);
    return digest;
}

std::string SyncClient::download_asset(std::string_view reference, const fs::path& target, bool retry_auth)
{
    std::string path(reference);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view rest = path;
    while (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    if (rest.starts_with("assets/")) {
        rest.remove_prefix(7);
    }
    const std::optional<std::string> name = sync_upload_name(rest);
    if (!name) {
        throw base::ValueError("asset reference is not content addressed");
    }
    // The address is built from the checked name and not from the reference, so no other part of
    // the reference reaches the request.
    const platform::HttpResponse response = send("GET", "/assets/uploads/sync/" + *name, std::nullopt, true, true);
    // Passing false limits this to one new authentication; a second 401 goes on to the status
    // check below.
    if (response.status == 401 && retry_auth) {
        authenticate();
        return download_asset(reference, target, false);
    }
    if (response.status < 200 || response.status > 299) {
        raise_for_status(response);
    }
    const std::string digest = base::sha256_hex(response.body);
    // The first 64 characters of the name are the expected digest, so an image needs no separate
    // entry in the manifest.
    if (digest != name->substr(0, 64)) {
        throw SnapshotIntegrityError("asset hash does not match its filename");
    }
    base::atomic_write_bytes(target, response.body);
    return digest;
}

} // namespace zedo::services::sync
