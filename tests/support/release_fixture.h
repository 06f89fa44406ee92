#pragma once

// Signed program releases for tests: one RSA key pair made per test program, packages built from named file
// contents, release records that match them, and signed envelopes.

#include <filesystem>
#include <map>
#include <string>

#include "base/value.h"
#include "services/program_update/program_release.h"

namespace zedo::testing {

/// The test program's signing key (made once, 3072 bits) and its public half.
struct ReleaseSigningKey {
    std::string private_pem;
    services::ReleasePublicKey public_key;
};
const ReleaseSigningKey& test_release_key();

/// A file's bytes; empty when it cannot be read.
std::string read_binary(const std::filesystem::path& path);

/// Package member name -> content.
using ReleaseFiles = std::map<std::string, std::string>;

/// A ZIP package holding `files` (deflated).
std::string build_release_package(const ReleaseFiles& files);

/// The release record of a package of `files` for `version` on this build's platform.
base::Value release_record(const std::string& version, const ReleaseFiles& files, const std::string& package);

/// {"release": release, "signature": base64 of its signature with `key`}.
base::Value sign_release(const base::Value& release, const ReleaseSigningKey& key = test_release_key());

/// A release of `files`: the package written to `package_path`, and its signed envelope.
base::Value make_signed_release(const std::string& version, const ReleaseFiles& files,
                                const std::filesystem::path& package_path);

} // namespace zedo::testing
