#pragma once

// The signed release of the application program: the release record with its file list, the envelope that
// carries its RSA signature, the canonical bytes the signature covers and the rules a release must obey.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::services {

/// Every refusal of a release, an installed tree or a download; the message is the system's own text.
class ProgramUpdateError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// The folder of the release server that holds the envelope and the version packages.
inline constexpr std::string_view UPDATE_PATH = "/static/program-updates/";
/// Largest archive and largest sum of file sizes of one release (512 MiB).
inline constexpr long long kMaxReleaseBytes = 536870912;
/// Most file records of one release.
inline constexpr std::size_t kMaxReleaseFiles = 5000;

/// A release verification key: the RSA modulus as big-endian bytes and the public exponent.
struct ReleasePublicKey {
    std::string modulus;
    unsigned long exponent = 65537;
};

/// The key built into the program (ZEDO_PROGRAM_UPDATE_MODULUS); nothing when the build carries none.
std::optional<ReleasePublicKey> builtin_release_key();
/// Reads a modulus written in hexadecimal digits; ValueError for anything else.
ReleasePublicKey release_key_from_hex(std::string_view modulus_hex, unsigned long exponent = 65537);

/// What this build's releases look like: the platform name, the entry executable and the program files that
/// the release path rule admits. The same rules are available for both platforms so that each can be tested.
struct ReleaseRules {
    std::string platform;
    /// The application's executable at the top level of a version folder.
    std::string entry_name;
    /// Windows compares the entry name without letter case.
    bool entry_case_insensitive = false;
    /// Lower-case suffixes of admitted top-level files.
    std::vector<std::string> top_level_suffixes;
    /// Top-level files admitted by name besides the suffixes (exact letter case).
    std::vector<std::string> top_level_names;
    /// Shared libraries with versioned names ("libfoo.so.6.4") are admitted.
    bool versioned_shared_objects = false;
    /// The runtime folders that may hold sub-folders and files (exact letter case).
    std::vector<std::string> runtime_folders;
};
const ReleaseRules& windows_release_rules();
const ReleaseRules& linux_release_rules();
/// The rules of the platform this program was built for.
const ReleaseRules& native_release_rules();

/// N.N.N as three integers; ProgramUpdateError "invalid program version" for anything else.
std::array<unsigned long long, 3> version_tuple(std::string_view version);
/// True when `candidate` is a newer version than `base` (both N.N.N).
bool version_newer(std::string_view candidate, std::string_view base);

/// The bytes the signature covers: sorted keys, no white space, every non-ASCII character escaped.
std::string canonical_release(const base::Value& release);

/// Verifies the RSASSA-PKCS1-v1_5 SHA-256 signature of the envelope's release with `key` (the built-in key when
/// absent), validates the release and returns it. ProgramUpdateError for every refusal; a build without a key
/// refuses every envelope.
base::Value verify_envelope(const base::Value& envelope, const std::optional<ReleasePublicKey>& key = std::nullopt,
                            const ReleaseRules& rules = native_release_rules());

/// The path unchanged when it obeys the release path rule; ProgramUpdateError otherwise.
std::string core_path(std::string_view path, const ReleaseRules& rules = native_release_rules());

/// Checks every rule of a release record in order; ProgramUpdateError with the first rule broken.
void validate_release(const base::Value& release, const ReleaseRules& rules = native_release_rules());

/// SHA-256 of a file as 64 lower-case hexadecimal digits, read in 1 MiB pieces.
std::string file_hash(const std::filesystem::path& path);

} // namespace zedo::services
